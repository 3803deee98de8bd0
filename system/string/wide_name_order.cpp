#include "system/string/wide_name_order.h"

namespace SSystem {

int32_t CompareStoredName(const char16_t *units, uint32_t length, const wchar_t *name) {
  static const wchar_t kEmptyName[] = L"";
  const wchar_t *next = name != nullptr ? name : kEmptyName;
  // A character above U+FFFF is compared as its surrogate pair; `pending` holds the low half.
  uint32_t pending = 0;
  for (uint32_t i = 0;; ++i) {
    uint32_t unit = 0;
    bool searchedEnds = false;
    if (pending != 0) {
      unit = pending;
      pending = 0;
    } else if (*next == 0) {
      searchedEnds = true;
    } else {
      // The same units SString makes of a wide text (a code past U+10FFFF is U+FFFD there).
      uint32_t c = static_cast<uint32_t>(*next++);
      if (c > 0x10FFFF) c = 0xFFFD;
      if (c < 0x10000) {
        unit = c;
      } else {
        unit = (0xD800 + ((c - 0x10000) >> 10)) & 0xFFFF;
        pending = 0xDC00 + (c & 0x3FF);
      }
    }
    const bool storedEnds = i >= length;
    if (storedEnds || searchedEnds) {
      if (storedEnds && searchedEnds) return 0;
      return storedEnds ? -1 : 1;
    }
    const uint32_t stored = units[i];
    if (stored != unit) return stored < unit ? -1 : 1;
  }
}

}  // namespace SSystem
