#include "rxs2/core/rxs_hash_table.h"

namespace RXS {

namespace {

// The hash's steps over `length` units; with NoteZero, whether one of them is zero as well, in
// the same pass.
template <bool NoteZero>
inline uint32_t HashUnits(const char16_t *text, size_t length, bool *zero) {
  uint32_t h = 0;
  // The least unit seen: a compare and a move a unit, no branch.
  uint32_t least = 0xFFFFu;
  for (size_t i = 0; i < length; ++i) {
    const uint32_t unit = uint16_t(text[i]);
    if constexpr (NoteZero) least = unit < least ? unit : least;
    h += unit;
    h += h << 10;
    h ^= h >> 6;
  }
  if constexpr (NoteZero) *zero = least == 0;
  h += h << 3;
  h ^= h >> 11;
  h += h << 15;
  return h ? h : 0xFFFFFFFFu;
}

}  // namespace

uint32_t HashText(const char16_t *text, size_t length) { return HashUnits<false>(text, length, nullptr); }

uint32_t HashTextNotingZero(const char16_t *text, size_t length, bool &zero) {
  return HashUnits<true>(text, length, &zero);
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
