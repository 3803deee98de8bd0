// The entries of an image's segment table that execution contexts hold: entry n (16 to 255) refers
// to one context's object-stack elements, so that an address whose top byte is n reaches them.
// Contexts on several threads take and give back entries while others read them, so every access
// goes under one process-wide recursive mutex.
#pragma once

#include <cstdint>
#include <mutex>

class BVSExecutionImage;
class BVSObject;
struct ObjectList;

class ContextSegmentTable {
 public:
  static constexpr uint32_t kFirstContextEntry = 16;
  static constexpr uint32_t kEntryCount = 256;

  // The table of an image (made on first use; kept until the image forgets it).
  static ContextSegmentTable &Of(const BVSExecutionImage *image);
  // Drops the image's table: the image is going away, and a later image at the same address
  // must not find its entries.
  static void Forget(const BVSExecutionImage *image);
  // Guards every table's entries.
  static std::recursive_mutex &Mutex();

  // Makes the first free entry from 16 on refer to the elements; its index, or 0 when every entry
  // is taken.
  uint32_t Take(const ObjectList *elements);
  // Takes this entry when it is free or already refers to the elements, else the first free one;
  // the index or 0.
  uint32_t Claim(uint32_t index, const ObjectList *elements);
  // Frees the entry when it still refers to the elements.
  void Release(uint32_t index, const ObjectList *elements);
  // The elements an entry refers to, or null (entries below 16 and free ones).
  const ObjectList *EntryAt(uint32_t index) const;
  // Object `slot` of entry `index`, or null; reads under the mutex.
  BVSObject *ObjectAt(uint32_t index, uint32_t slot) const;

 private:
  const ObjectList *entries_[kEntryCount] = {};
};
