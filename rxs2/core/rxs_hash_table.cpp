#include "rxs2/core/rxs_hash_table.h"

namespace RXS {

uint32_t HashText(const char16_t *text, size_t length) {
  uint32_t h = 0;
  for (size_t i = 0; i < length; ++i) {
    h += uint16_t(text[i]);
    h += h << 10;
    h ^= h >> 6;
  }
  h += h << 3;
  h ^= h >> 11;
  h += h << 15;
  return h ? h : 0xFFFFFFFFu;
}

uint32_t HashString(const tRXSVariantString *s) {
  if (!s) return 0;
  return HashText(s->Text(), s->Length);
}

bool KeysEqual(const tRXSVariantString *a, const tRXSVariantString *b) {
  if (a == b) return true;
  if (!a || !b || a->Length != b->Length) return false;
  return std::memcmp(a->Text(), b->Text(), size_t(a->Length) * 2) == 0;
}

}  // namespace RXS
