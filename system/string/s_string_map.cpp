#include "system/string/s_string_map.h"

#include <new>

namespace SSystem {

int32_t SStringMap::CompareName(const SString &stored, const wchar_t *sought) {
  const char16_t *units = stored.GetText();
  const uint32_t length = stored.GetLength();
  uint32_t i = 0;
  for (; i < length; ++i) {
    const uint32_t wanted = sought ? static_cast<uint32_t>(sought[i]) : 0;
    if (wanted == 0) {
      return 1;  // the sought name ended first
    }
    if (units[i] != wanted) {
      return units[i] < wanted ? -1 : 1;
    }
  }
  return sought && sought[i] != 0 ? -1 : 0;
}

int64_t SStringMap::Find(const wchar_t *name) const {
  int64_t lo = 0, hi = static_cast<int64_t>(count) - 1;
  while (lo <= hi) {
    const int64_t mid = (lo + hi) / 2;
    const int32_t order = CompareName(items[mid]->name, name);
    if (order == 0) {
      return mid;
    }
    if (order > 0) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  return -1;
}

SString *SStringMap::GetValue(const wchar_t *name) const {
  const int64_t index = Find(name);
  return index < 0 ? nullptr : items[index]->value;
}

int64_t SStringMap::SetValue(const wchar_t *name, SString *value) {
  int64_t lo = 0, hi = static_cast<int64_t>(count) - 1;
  while (lo <= hi) {
    const int64_t mid = (lo + hi) / 2;
    const int32_t order = CompareName(items[mid]->name, name);
    if (order == 0) {
      delete items[mid]->value;
      items[mid]->value = value;
      return mid;
    }
    if (order > 0) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  Entry *entry = new Entry;
  entry->name.AssignWide(name);
  entry->value = value;
  if (!InsertAt(static_cast<uint32_t>(lo), entry)) {
    delete entry;
    throw std::bad_alloc();
  }
  return lo;
}

void SStringMap::RemoveAll() {
  for (uint32_t i = 0; i < count; ++i) {
    delete items[i];
  }
  Free();
}

}  // namespace SSystem
