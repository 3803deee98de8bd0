#include "system/string/s_string_array.h"

#include "system/string/wide_name_order.h"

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
  // Compared in stored units: a name above U+FFFF is found again instead of added once more.
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t length = items[i] != nullptr ? items[i]->GetLength() : 0;
    if (CompareStoredName(length != 0 ? items[i]->GetText() : nullptr, length, name) == 0) return i;
  }
  auto *added = new SString;
  added->AssignWide(name != nullptr ? name : L"");
  const int64_t index = Add(added);
  if (index < 0) delete added;
  return index;
}

}  // namespace SSystem
