/*
 * Keeps strings in insertion order, their numbers sorted by name in an index, and a hash table
 * leading from each name to the number that stands first among its equals. Add appends a string,
 * then InsertIntoIndex finds its place by binary search and updates the hash. Find asks the hash,
 * but searches the index while it is marked stale or after the hash failed to grow. Code that
 * changes strings in place must call MarkStale; the next Add or RebuildIndex then builds index and
 * hash anew.
 */
#include "system/string/s_sorted_string_array.h"

#include <new>
#include <utility>

namespace SSystem {

namespace {

// Units as numbers, a proper prefix first; a null string is empty.
int CompareUnits(const char16_t *a, uint32_t aLength, const char16_t *b, uint32_t bLength) {
  const uint32_t n = aLength < bLength ? aLength : bLength;
  for (uint32_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  if (aLength == bLength) return 0;
  return aLength < bLength ? -1 : 1;
}

int CompareElement(const SString *element, const char16_t *name, uint32_t length) {
  if (element == nullptr) return length == 0 ? 0 : -1;
  return CompareUnits(element->GetText(), element->GetLength(), name, length);
}

// FNV-1a taken over whole 16-bit units; the multiplication wraps. Zero length gives the starting
// value, so a null string and an empty one share a hash, as they also compare equal.
uint32_t HashUnits(const char16_t *units, uint32_t length) {
  uint32_t hash = 2166136261u;
  for (uint32_t i = 0; i < length; ++i) hash = (hash ^ units[i]) * 16777619u;
  return hash;
}

uint32_t HashElement(const SString *element) {
  return element == nullptr ? HashUnits(nullptr, 0) : HashUnits(element->GetText(), element->GetLength());
}

}  // namespace

int32_t SSortedStringArray::Add(SString *text) {
  // The binary search for the new string's place needs a sorted index, so a stale one is rebuilt
  // first.
  if (stale) RebuildIndex();
  // Numbers are handed out as int32_t, with -1 for failure, so the count stops at INT32_MAX.
  if (elements.count >= INT32_MAX || elements.Add(text) < 0) {
    delete text;
    return -1;
  }
  const int32_t number = static_cast<int32_t>(elements.count - 1);
  if (!InsertIntoIndex(number)) {
    // Keep elements and index in step: the string goes again.
    elements.SetLength(elements.count - 1);
    return -1;
  }
  return number;
}

void SSortedStringArray::RebuildIndex() {
  if (!stale) return;
  stale = 0;
  // Setting only the count keeps the storage for the insertions that follow.
  index.count = 0;
  ClearSlots();
  for (uint32_t number = 0; number < elements.count; ++number) {
    InsertIntoIndex(static_cast<int32_t>(number));
  }
}

// Stops at the first equal name it meets, not the leftmost. With five names of which places 1 to 3
// are equal, the first middle is 2, so a further equal string goes in at 2, between its equals.
uint32_t SSortedStringArray::SearchPlace(const SString &text) const {
  int64_t low = 0;
  int64_t high = static_cast<int64_t>(index.count) - 1;
  while (low <= high) {
    const int64_t middle = (low + high) / 2;
    const int c = CompareElement(elements.items[index.items[middle]], text.GetText(), text.GetLength());
    if (c > 0) {
      high = middle - 1;
    } else if (c < 0) {
      low = middle + 1;
    } else {
      return static_cast<uint32_t>(middle);
    }
  }
  return static_cast<uint32_t>(low);
}

bool SSortedStringArray::InsertIntoIndex(int32_t number) {
  const SString *text = elements.items[number];
  const SString empty;
  uint32_t place = SearchPlace(text != nullptr ? *text : empty);
  if (place > index.count) place = index.count;
  if (!index.InsertAt(place, 1)) return false;
  index.items[place] = number;
  // An equal name placed before keeps its number as the one found.
  if (hashed && (place == 0 || CompareElement(elements.items[index.items[place - 1]],
                                              text != nullptr ? text->GetText() : nullptr,
                                              text != nullptr ? text->GetLength() : 0) != 0)) {
    HashFirstOfName(number);
  }
  return true;
}

void SSortedStringArray::HashFirstOfName(int32_t number) {
  // At most half full: 16 slots take eight names and the ninth doubles them. The free slots are
  // what ends the probe loops here and in Find.
  if (2 * (hashedNames + 1) > slotCount && !GrowSlots()) {
    // ClearSlots sets `hashed` to true, so the flag must be turned off after it.
    ClearSlots();
    hashed = false;
    return;
  }
  const SString *text = elements.items[number];
  const uint32_t hash = HashElement(text);
  const uint32_t mask = slotCount - 1;
  for (uint32_t s = hash & mask;; s = (s + 1) & mask) {
    Slot &slot = slots[s];
    if (slot.numberPlusOne == 0) {
      slot = Slot{hash, static_cast<uint32_t>(number) + 1};
      ++hashedNames;
      return;
    }
    if (slot.hash == hash &&
        CompareElement(elements.items[slot.numberPlusOne - 1], text != nullptr ? text->GetText() : nullptr,
                       text != nullptr ? text->GetLength() : 0) == 0) {
      // The name is already hashed, but the new string was placed ahead of its equals, so its
      // number takes over the slot and the name count stays.
      slot.numberPlusOne = static_cast<uint32_t>(number) + 1;
      return;
    }
  }
}

bool SSortedStringArray::GrowSlots() {
  const uint32_t grown = slotCount == 0 ? 16 : 2 * slotCount;
  // Doubling 2^31 slots wraps to 0, which counts as failure here.
  if (grown <= slotCount) return false;
  // The trailing parentheses zero the slots, which marks them all free.
  std::unique_ptr<Slot[]> fresh(new (std::nothrow) Slot[grown]());
  if (fresh == nullptr) return false;
  const uint32_t mask = grown - 1;
  for (uint32_t i = 0; i < slotCount; ++i) {
    if (slots[i].numberPlusOne == 0) continue;
    // The stored hash places the entry without reading its string, and since each name has one
    // slot, no names need comparing.
    uint32_t s = slots[i].hash & mask;
    while (fresh[s].numberPlusOne != 0) s = (s + 1) & mask;
    fresh[s] = slots[i];
  }
  slots = std::move(fresh);
  slotCount = grown;
  return true;
}

// An empty table is complete for an empty index, hence `hashed` goes back to true; slots are
// allocated again when the next name is hashed.
void SSortedStringArray::ClearSlots() {
  slots.reset();
  slotCount = 0;
  hashedNames = 0;
  hashed = true;
}

int32_t SSortedStringArray::Find(const char16_t *name, uint32_t length) const {
  if (stale || !hashed) return SearchIndex(name, length);
  // Before the first name there is no slot to probe, and the mask would be useless.
  if (slotCount == 0) return -1;
  const uint32_t hash = HashUnits(name, length);
  const uint32_t mask = slotCount - 1;
  for (uint32_t s = hash & mask;; s = (s + 1) & mask) {
    const Slot &slot = slots[s];
    if (slot.numberPlusOne == 0) return -1;
    // Different names can share a hash, so the text decides.
    if (slot.hash == hash && CompareElement(elements.items[slot.numberPlusOne - 1], name, length) == 0) {
      return static_cast<int32_t>(slot.numberPlusOne - 1);
    }
  }
}

int32_t SSortedStringArray::SearchIndex(const char16_t *name, uint32_t length) const {
  // The first place whose name is not smaller.
  uint32_t low = 0, high = index.count;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (CompareElement(elements.items[index.items[middle]], name, length) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low < index.count && CompareElement(elements.items[index.items[low]], name, length) == 0) {
    return index.items[low];
  }
  return -1;
}

int32_t SSortedStringArray::Find(const wchar_t *name) const {
  // A null name is looked up as the empty string and can match an empty or a null element.
  SString text(name != nullptr ? name : L"");
  return Find(text.GetText(), text.GetLength());
}

void SSortedStringArray::RemoveAll() {
  elements.DeleteAll();
  index.Free();
  stale = 0;
  ClearSlots();
}

}  // namespace SSystem
