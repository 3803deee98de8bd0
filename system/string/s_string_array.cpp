#include "system/string/s_string_array.h"

#include "system/string/s_string_map.h"

namespace SSystem {

void SStringArray::Assign(const SStringArray &other) {
  if (this == &other) return;
  SetLength(other.count);
  if (count != other.count) return;
  for (uint32_t i = 0; i < other.count; ++i) {
    if (other.items[i] == nullptr) continue;
    SString *copy = new SString(*other.items[i]);
    delete items[i];
    items[i] = copy;
  }
}

int64_t SStringArray::AddCopy(const SString &text) {
  auto *copy = new SString(text);
  int64_t index = Add(copy);
  if (index < 0) delete copy;
  return index;
}

int64_t SStringArray::FindOrAdd(const wchar_t *name) {
  for (uint32_t i = 0; i < count; ++i) {
    const SString empty;
    if (SStringMap::CompareName(items[i] != nullptr ? *items[i] : empty, name ? name : L"") == 0) return i;
  }
  auto *added = new SString;
  added->AssignWide(name != nullptr ? name : L"");
  const int64_t index = Add(added);
  if (index < 0) delete added;
  return index;
}

}  // namespace SSystem
