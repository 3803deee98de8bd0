// Name tables: texts kept in the order they were added (an index is stable and can be
// saved) beside an index sorted by text for binary search. BVSStrTagArray borrows its
// texts; BVSStrBufTagArray owns copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/e_num_array.h"
#include "base/e_ptr_array.h"
#include "base/e_wide_string.h"

class BSLFileObject;
class BVSContextServices;

// Entries are stored as wchar_t pointers but never written through.
class BVSStrTagArray : public EPtrObjArray<wchar_t> {
  BSL_DECLARE_RUNTIME_CLASS(BVSStrTagArray)

 public:
  BVSStrTagArray() = default;
  ~BVSStrTagArray() override;

  // Appends the text (not copied; null allowed) and returns its index, or -1 when the
  // array could not grow. A duplicate sorts before the equal texts already there.
  int AddTag(const wchar_t *text);
  // The index of an entry equal to text (null finds an empty text), or -1.
  int FindTag(const wchar_t *text) const;
  // Count, then each text as u32 UTF-16 unit count and units (null as empty). 0, or 1.
  int WriteTags(BSLFileObject *file) const;
  // Adds the saved entries, the texts kept in the context's named strings; an empty text
  // comes back as a null entry. 0, or 1 at the first failed read (entries read stay).
  int ReadTags(BSLFileObject *file, BVSContextServices *context);
  // Forgets every entry and the index but keeps their storage, for a table used again.
  // (RemoveAll is SetLength(0) without the growth bookkeeping: a block's names are emptied
  // once for every block given back.)
  void EmptyKeepingStorage() {
    RemoveAll();
    sorted_.RemoveAll();
    firstUnits_ = 0;
  }

 protected:
  const wchar_t *TextAt(int32_t sortedSlot) const;
  // As AddTag, but the entry waits outside the sorted index until IndexPending: for a table
  // filled far more often than searched. Its index slot is reserved now, so that indexing it
  // later cannot fail. Every entry after the first unindexed one must be added this way.
  int AddTagUnindexed(const wchar_t *text);
  // AddTagUnindexed in line while both the entries and the index slots have room; false
  // (nothing changed) when either would have to grow.
  bool AddTagUnindexedInPlace(const wchar_t *text) {
    const uint32_t index = GetLength();
    if (index >= GetCapacity() || index >= sorted_.GetCapacity()) return false;
    AddWithinCapacity(const_cast<wchar_t *>(text));
    return true;
  }
  // Indexes the entries AddTagUnindexed left out, one after another as AddTag would have.
  void IndexPending() {
    for (uint32_t i = sorted_.GetLength(); i < GetLength(); ++i) InsertIntoIndex(i, GetAt(i));
  }
  // Takes other's sorted index and first-unit bits, for a table that holds the same texts in
  // the same order. False when storage ran out (the index is then empty).
  bool CopyIndexOf(const BVSStrTagArray &other);
  void ClearIndex() {
    sorted_.RemoveAll();
    firstUnits_ = 0;
  }
  // Forgets the entries from `length` on, with their index slots, as if only the first
  // `length` had been added (the first-unit bits may stay set: they only ever skip a search).
  void TruncateTags(uint32_t length) {
    if (sorted_.GetLength() > length) DropIndexFrom(length);
    // Borrowed texts: nothing to destroy.
    ForgetEntriesFrom(length);
  }

 private:
  // The bit standing for a text's first unit (null and "" share the terminator's).
  static uint64_t FirstUnitBit(const wchar_t *text) {
    const auto unit = text != nullptr ? static_cast<uint32_t>(text[0]) : 0u;
    return uint64_t{1} << (unit & 63u);
  }

  // Takes the entries from `length` on out of the index, which covers more than `length`.
  void DropIndexFrom(uint32_t length);
  // Puts entry `index` (already stored) into the sorted index; false when storage ran out.
  bool InsertIntoIndex(uint32_t index, const wchar_t *text);

  ENumArray<int> sorted_;
  // One bit for the first unit (modulo 64) of every text added since the index was last
  // cleared: a lookup whose bit is clear cannot match.
  uint64_t firstUnits_ = 0;
};

class BVSStrBufTagArray : public BVSStrTagArray {
  BSL_DECLARE_RUNTIME_CLASS(BVSStrBufTagArray)

 public:
  BVSStrBufTagArray() = default;
  ~BVSStrBufTagArray() override;

  // Adds an owned copy of the text (null stays a null entry).
  int AddTag(const wchar_t *text);
  // The same answers as BVSStrTagArray::FindTag, through a hash index of the entries: the
  // compiler looks every name it reads up in the local names of each open block. The sorted
  // search answers instead while the index does not cover every entry (entries added through
  // the base class) or two entries are equal (which of them that search meets is its own).
  int FindTag(const wchar_t *text) const;
  // With HashOf(text) already at hand, for a text looked up in several tables; inline, for
  // the compiler's walk over the open blocks' local names.
  int FindTag(const wchar_t *text, uint32_t hash) const {
    if (!IndexCovers()) return BVSStrTagArray::FindTag(text);
    if (indexed_ == 0) return -1;
    const wchar_t *probe = text != nullptr ? text : L"";
    wchar_t *const *texts = GetData();
    const uint32_t mask = slotCount_ - 1;
    // At most half the slots are used: every chain ends at a free slot.
    for (uint32_t at = hash & mask;; at = (at + 1) & mask) {
      const uint64_t slot = slots_[at];
      if (slot == 0) return -1;
      if (static_cast<uint32_t>(slot >> 32) != hash) continue;
      const uint32_t entry = static_cast<uint32_t>(slot) - 1;
      const wchar_t *stored = texts[entry];
      if (SameText(probe, stored != nullptr ? stored : L"")) return static_cast<int>(entry);
    }
  }
  // The hash the index keys a text by (null as the empty text).
  static uint32_t HashOf(const wchar_t *text) {
    uint32_t hash = kHashStart;
    if (text != nullptr) {
      for (; *text != 0; ++text) hash = HashStep(hash, *text);
    }
    return HashEnd(hash);
  }
  // HashOf in steps, for a caller that passes over the characters anyway.
  static constexpr uint32_t kHashStart = 2166136261u;
  static uint32_t HashStep(uint32_t hash, wchar_t c) { return (hash ^ static_cast<uint32_t>(c)) * 16777619u; }
  static uint32_t HashEnd(uint32_t hash) { return hash ^ (hash >> 15); }
  // Deletes every copy and empties both arrays; indexes start again at 0. The arrays keep
  // their storage: a block's local names are emptied and filled again for every block.
  void RemoveAll();
  // Becomes an owned copy of other's tags in element order (a null tag as the empty text).
  // False when storage ran out (the tags copied so far stay).
  bool Copy(const BVSStrTagArray &other);
  // Becomes a copy of other in one pass: the same texts in the same order (null ones stay
  // null), sorted index and hash index, so every lookup answers as other's does, and as
  // adding other's texts one by one would. A class starts its function names with those of
  // its first parent. False when storage ran out (the table is then empty).
  bool CopyTable(const BVSStrBufTagArray &other);

 private:
  // Each copy is one small block holding the text and its terminator.
  static wchar_t *CopyOf(const wchar_t *text);
  static void FreeCopy(wchar_t *copy);
  void FreeCopies();
  bool IndexCovers() const { return !indexUnusable_ && indexed_ == GetLength(); }
  static bool SameText(const wchar_t *a, const wchar_t *b) {
    for (std::size_t i = 0;; ++i) {
      if (a[i] != b[i]) return false;
      if (a[i] == 0) return true;
    }
  }
  // Enters entry `entry` (the next one) into the index, growing it to keep at most half the
  // slots used; marks the index unusable when it cannot grow.
  void IndexEntry(uint32_t entry, uint32_t hash);
  bool GrowIndex();
  void ClearHashIndex();

  EPtrObjArray<wchar_t> copies_;
  // Open addressing: each used slot holds the entry's hash in its high half and the entry
  // plus 1 in its low half; 0 is a free slot. slotCount_ is 0 or a power of two.
  std::unique_ptr<uint64_t[]> slots_;
  uint32_t slotCount_ = 0;
  uint32_t indexed_ = 0;        // entries 0 .. indexed_-1 are in the index
  bool indexUnusable_ = false;  // a duplicate entry or a failed growth, until RemoveAll
};
