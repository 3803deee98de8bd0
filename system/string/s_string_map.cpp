#include "system/string/s_string_map.h"

#include <new>

#include "system/string/wide_name_order.h"

namespace SSystem {

int32_t SStringMap::CompareName(const SString &stored, const wchar_t *sought) {
  // In the units the name is stored as: a name above U+FFFF is found again (and set once).
  return CompareStoredName(stored, sought);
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
