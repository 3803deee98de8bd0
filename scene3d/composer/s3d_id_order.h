// The order of the composer's id tables (resources, styles, compositions, registries): UTF-16
// units compared as unsigned numbers, a prefix before the longer text, no case folding. A null
// text is the empty text.
#pragma once

#include <cstdint>

#include "system/string/s_string.h"

namespace MovenaGL {

inline int32_t CompareComposerIds(const SSystem::SString &a, const SSystem::SString &b) {
  const uint32_t n = a.GetLength() < b.GetLength() ? a.GetLength() : b.GetLength();
  const char16_t *x = a.GetText();
  const char16_t *y = b.GetText();
  for (uint32_t i = 0; i < n; ++i) {
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  }
  if (a.GetLength() == b.GetLength()) return 0;
  return a.GetLength() < b.GetLength() ? -1 : 1;
}

// The UTF-16 form of a wide id; null gives the empty text.
inline SSystem::SString ComposerId(const wchar_t *id) {
  return SSystem::SString(id != nullptr ? id : L"");
}

// The first index whose id is not below `id` (binary search over a table of `count` ids read
// through `idAt`); `found` tells whether that entry's id equals.
template <class IdAt>
uint64_t LowerBoundComposerId(uint64_t count, const SSystem::SString &id, IdAt idAt, bool &found) {
  uint64_t lo = 0, hi = count;
  while (lo < hi) {
    const uint64_t mid = lo + (hi - lo) / 2;
    if (CompareComposerIds(idAt(mid), id) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  found = lo < count && CompareComposerIds(idAt(lo), id) == 0;
  return lo;
}

}  // namespace MovenaGL
