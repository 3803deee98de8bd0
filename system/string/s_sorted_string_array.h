// Strings kept in the order they were added, each with a stable number, plus an index of
// the numbers in name order for look-up by name. Names compare unit by unit as numbers; a
// proper prefix sorts first. The table of a compiled image's class names and symbols and
// the machine's module and import tables are built on it.
#pragma once

#include <cstdint>
#include <memory>

#include "system/string/s_int_array.h"
#include "system/string/s_string.h"
#include "system/string/s_string_array.h"

namespace SSystem {

class SSortedStringArray {
 public:
  SSortedStringArray() = default;
  SSortedStringArray(const SSortedStringArray &) = delete;
  SSortedStringArray &operator=(const SSortedStringArray &) = delete;

  // Stores the string (the array takes it) and returns its number, the former count; -1
  // when the array cannot grow (the string is then deleted). Equal names get numbers of
  // their own, next to each other in the index.
  int32_t Add(SString *text);
  // Rebuilds the index when code has marked it stale after changing strings in place.
  void RebuildIndex();
  void MarkStale() { stale = 1; }

  // The number of a string equal to `name` (the lowest-placed in name order), or -1.
  int32_t Find(const char16_t *name, uint32_t length) const;
  int32_t Find(const wchar_t *name) const;

  uint32_t GetCount() const { return elements.count; }
  // The string with that number (null outside the array).
  SString *GetAt(uint32_t number) const {
    return number < elements.count ? elements.items[number] : nullptr;
  }
  // Deletes every string and empties the index.
  void RemoveAll();

  SStringArray elements;  // in insertion order; an element's number is its position
  SIntArray index;        // element numbers in name order
  uint8_t stale = 0;      // set when strings were changed in place

 private:
  // Where `number`'s string belongs in the index: a place of an equal name, or the
  // insertion place.
  uint32_t SearchPlace(const SString &text) const;
  bool InsertIntoIndex(int32_t number);
  int32_t SearchIndex(const char16_t *name, uint32_t length) const;

  // The names hashed beside the index, so that a look-up compares one name, not a dozen:
  // open addressing, the number + 1 of each name's lowest-placed string (0: free), a power of
  // two long and at most half full. Only while `hashed` is it complete; when it cannot grow
  // the index is searched instead.
  struct Slot {
    uint32_t hash;
    uint32_t numberPlusOne;
  };
  void HashFirstOfName(int32_t number);
  bool GrowSlots();
  void ClearSlots();
  std::unique_ptr<Slot[]> slots;
  uint32_t slotCount = 0;
  uint32_t hashedNames = 0;
  bool hashed = true;
};

}  // namespace SSystem
