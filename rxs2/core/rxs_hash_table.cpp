#include "rxs2/core/rxs_hash_table.h"

namespace RXS {

uint32_t HashText(const char16_t *text, size_t length) {
  uint32_t h = 0;
  auto step = [&h](char16_t unit) {
    h += uint16_t(unit);
    h += h << 10;
    h ^= h >> 6;
  };
  // Four units a round: the keys looked up are mostly short, and the loop's own test and step
  // cost as much as a unit's mixing.
  const char16_t *p = text, *end = text + length;
  for (; end - p >= 4; p += 4) {
    step(p[0]);
    step(p[1]);
    step(p[2]);
    step(p[3]);
  }
  for (; p != end; ++p) step(*p);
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
