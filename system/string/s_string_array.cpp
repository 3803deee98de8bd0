#include "system/string/s_string_array.h"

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

}  // namespace SSystem
