// The Hash's entry list: entries {key, owned element} in ascending key order, every position
// 0 to count-1 holding one. Positions are what scripts see (integer subscripts, GetTagName,
// OrderIndex), so the order is kept exactly; the storage makes keyed access and insertion cheap
// all the same:
// - the ordered list is a row of chunks of at most kChunkLimit entries each, with the first
//   position of every chunk kept beside it: a new key shifts one chunk, not the whole list;
// - a hash index (open addressing, linear probing) finds a key's entry without comparing texts
//   along a bisection; the entry knows its chunk and where it was last seen there, so its
//   position is the chunk's first position plus its place.
// Key order: code by code as signed 32-bit values, the end of a key counting as code 0 (a key
// ends at its first zero code, for the order and for the index alike).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "base/e_tag_sort_array.h"
#include "base/e_wide_string.h"
#include "lindrel/runtime/objects/bvs_object.h"

struct BVSHashChunk;

// One entry: a copy of the key and the element it owns (none is allowed), with what the
// index and the chunk row keep of it.
class BVSHashEntry : public ETaggedElement<EWideString, BVSObject> {
 public:
  BVSHashEntry(const wchar_t *key, uint32_t length, BVSObject *value) : ETaggedElement(key, length, value) {}

 private:
  friend class BVSHashEntries;
  uint64_t hash_ = 0;
  uint32_t length_ = 0;  // the key's codes up to its first zero code, the part the index reads
  BVSHashChunk *chunk_ = nullptr;
  // Where it was last seen in its chunk: a keyed find's position without a scan of the chunk
  // while nothing before it has moved. Only a hint (checked against the chunk, so that an
  // insertion need not renumber the entries after it); relaxed atomic, as readers on other
  // script threads set it.
  mutable std::atomic<uint32_t> slotHint_{0};
};

class BVSHashEntries {
 public:
  using Element = BVSHashEntry;
  static constexpr uint32_t kChunkLimit = 256;

  BVSHashEntries() = default;
  ~BVSHashEntries() { RemoveAll(); }
  BVSHashEntries(const BVSHashEntries &) = delete;
  BVSHashEntries &operator=(const BVSHashEntries &) = delete;

  uint32_t GetLength() const { return count_; }
  // The entry at a position; null when the position is not below the count.
  Element *GetAt(uint32_t position) const;
  // The key's entry (null when absent; a null key is the empty key), its position through
  // `position` when given and present.
  Element *FindElement(const wchar_t *key, int *position = nullptr) const;
  // The key's entry, made without element when absent; its position through `position` when
  // given. Null when storage could not be had.
  Element *FindOrInsertElement(const wchar_t *key, int *position);
  // The position of an entry the list holds.
  uint32_t PositionOf(const Element *entry) const;
  // The key's position when present, else the position at which it would be inserted.
  uint32_t FindInsertPosition(const wchar_t *key) const;
  // Removes (and deletes) the key's entry; false when absent.
  bool RemoveElement(const wchar_t *key);
  // Removes (and deletes) the entry at a position below the count.
  void RemoveAt(uint32_t position);
  // Puts a new entry at a position not above the count; the caller keeps the key order and
  // the keys unique. Null (entry not taken) when storage could not be had.
  Element *InsertAt(uint32_t position, Element *entry);
  // Appends an entry whose key sorts after every key held (the caller checks).
  Element *Add(Element *entry) { return InsertAt(count_, entry); }
  // Room in the chunk row for count entries (the index grows as entries come: a count read
  // from a file is not trusted with a large block); false when it could not be had.
  bool Reserve(uint32_t count);
  // Deletes every entry, the last first, and frees the storage.
  void RemoveAll();

  // The order of the list (negative, zero, positive).
  static int CompareKeys(const wchar_t *a, const wchar_t *b);

 private:
  struct Slot {
    Element *entry;
    uint64_t hash;
  };
  struct Place {
    uint32_t chunk;
    uint32_t slot;
  };

  // The key's hash, read four codes a step; `length` gets its codes up to the first zero,
  // `codes` every code of it or-ed together (the sign bit tells a key with a negative code).
  static uint64_t HashKey(const wchar_t *key, uint32_t &length, uint32_t &codes);
  // Notes a held key's codes (as HashKey gave them).
  void NoteCodes(uint32_t codes) {
    if ((codes & 0x80000000u) != 0) negativeCodes_ = true;
  }
  // The index slot holding the key (of `length` codes) entry, or the empty slot where it
  // would go.
  uint32_t Probe(const wchar_t *key, uint32_t length, uint64_t hash) const;
  bool IndexAdd(Element *entry);
  void IndexRemove(Element *entry);
  bool GrowIndex(uint32_t needed);

  // Sets chunk and place of the chunk's entries from `from` to before `to` (they moved there).
  static void Renumber(BVSHashChunk *chunk, uint32_t from, uint32_t to);
  // Notes the last key of chunk k (which holds entries).
  void NoteLast(uint32_t k);
  Place Locate(uint32_t position) const;
  // The first position of chunk k (below the chunk count), counted from the chunks before it
  // when a change has made it unknown.
  uint32_t StartOf(uint32_t k) const;
  // The starts of chunk k and after it are no longer known (a chunk before them changed).
  void ForgetStartsFrom(uint32_t k);
  // Where a key that is not held goes. While no key held has a negative code the order is
  // plain text order, so the keys between two that share a prefix with the key share it too:
  // each bisection step then compares from the shorter of its bounds' shared prefixes on.
  Place SortedPlace(const wchar_t *key) const;
  // Inserts into the ordered list (the index is the caller's); false when out of memory.
  bool PlaceEntry(Place place, Element *entry);
  void TakeOut(Place place);

  std::vector<BVSHashChunk *> chunks_;
  // The first position of each chunk, known for the chunks below startsKnown_: a new key
  // makes the starts after its chunk unknown instead of counting each of them up, and they
  // are counted again, once, when a position there is asked for. Readers on other script
  // threads that share a hash nobody changes may count them at the same time: the counts are
  // read and written as relaxed atomics, their extent published with release and acquire.
  mutable std::vector<uint32_t> starts_;
  mutable std::atomic<uint32_t> startsKnown_{0};
  // The text of each chunk's last key: the search for a new key's chunk reads it without
  // reading the chunk and its entry first.
  std::vector<const wchar_t *> lasts_;
  std::vector<Slot> index_;       // a power of two in size, at most half full
  uint32_t count_ = 0;
  // Whether a key with a negative code was ever held since the list was last emptied whole:
  // with such codes the order's code differences can wrap, so the keys between two bounds
  // need not share the bounds' prefix.
  bool negativeCodes_ = false;
  // The chunk of the last positional access: walks in position order find theirs at once.
  // Relaxed atomic: readers on other script threads may share a hash that nobody changes.
  mutable std::atomic<uint32_t> cursor_{0};
};
