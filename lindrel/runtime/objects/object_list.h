// The plain list of object pointers that serves as a call's argument list (element 0 is the
// receiver) and as element storage. Growth never throws: a list that cannot grow stays as it
// was and the operation reports failure.
#pragma once

#include <cstdint>
#include <climits>

class BVSObject;

struct ObjectList {
  BVSObject **items = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;
  // Growth counts against the script heap; a list the machine cannot do without (the object
  // stack, bounded by the call depth) is counted but never refused by it.
  bool heapExempt = false;

  ObjectList() = default;
  ObjectList(const ObjectList &) = delete;
  ObjectList &operator=(const ObjectList &) = delete;
  // Frees the item buffer only; the elements belong to whoever filled the list. In line for
  // the lists that hold no buffer (a member's arguments standing on a handler's frame).
  ~ObjectList() {
    if (items != nullptr || capacity != 0) Clear();
  }

  BVSObject *GetAt(uint32_t index) const { return index < count ? items[index] : nullptr; }
  // Appends; the new index, or -1 when the list could not grow.
  int32_t Add(BVSObject *object) {
    if (count < capacity && count < INT32_MAX) [[likely]] {
      items[count] = object;
      return static_cast<int32_t>(count++);
    }
    return AddGrowing(object);
  }
  // Stores at index, growing with null slots; the object that was there is deleted. False
  // when the list could not grow.
  bool SetAt(uint32_t index, BVSObject *object);
  // Deletes every element and frees the buffer.
  void DeleteAll();
  // Frees the buffer without deleting the elements.
  void Clear();

  // Growth rule shared with the object stack: (capacity + capacity/2 + 7) rounded down to a
  // multiple of 8, or the needed length rounded up to a multiple of 8 when that is larger.
  static uint64_t GrownCapacity(uint32_t capacity, uint64_t needed);

 private:
  int32_t AddGrowing(BVSObject *object);
  bool Grow(uint64_t needed);

 public:
  // Room for `needed` elements; in line while there is room already (every call pushes its
  // return address after asking).
  bool Reserve(uint64_t needed) { return needed <= capacity || Grow(needed); }
};
