#include "system/string/s_sorted_string_array.h"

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

}  // namespace

int32_t SSortedStringArray::Add(SString *text) {
  if (stale) RebuildIndex();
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
  index.count = 0;
  for (uint32_t number = 0; number < elements.count; ++number) {
    InsertIntoIndex(static_cast<int32_t>(number));
  }
}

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
  return true;
}

int32_t SSortedStringArray::Find(const char16_t *name, uint32_t length) const {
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
  SString text(name != nullptr ? name : L"");
  return Find(text.GetText(), text.GetLength());
}

void SSortedStringArray::RemoveAll() {
  elements.DeleteAll();
  index.Free();
  stale = 0;
}

}  // namespace SSystem
