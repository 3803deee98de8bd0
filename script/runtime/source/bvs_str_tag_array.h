// Name tables: texts kept in the order they were added (an index is stable and can be
// saved) beside an index sorted by text for binary search. BVSStrTagArray borrows its
// texts; BVSStrBufTagArray owns copies.
#pragma once

#include <cstdint>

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

 protected:
  const wchar_t *TextAt(int32_t sortedSlot) const;
  void ClearIndex() {
    sorted_.RemoveAll();
    firstUnits_ = 0;
  }

 private:
  // The bit standing for a text's first unit (null and "" share the terminator's).
  static uint64_t FirstUnitBit(const wchar_t *text) {
    const auto unit = text != nullptr ? static_cast<uint32_t>(text[0]) : 0u;
    return uint64_t{1} << (unit & 63u);
  }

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
  // Deletes every copy and empties both arrays; indexes start again at 0. The arrays keep
  // their storage: a block's local names are emptied and filled again for every block.
  void RemoveAll();
  // Becomes an owned copy of other's tags in element order (a null tag as the empty text).
  // False when storage ran out (the tags copied so far stay).
  bool Copy(const BVSStrTagArray &other);

 private:
  // Each copy is one small block holding the text and its terminator.
  static wchar_t *CopyOf(const wchar_t *text);
  static void FreeCopy(wchar_t *copy);
  void FreeCopies();

  EPtrObjArray<wchar_t> copies_;
};
