#include "system/file/s_match_file_name.h"

namespace SSystem {

namespace {

wchar_t Fold(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 0x20) : c; }

bool SameFolded(wchar_t a, wchar_t b) { return Fold(a) == Fold(b); }

bool RestIs(const wchar_t *p, const wchar_t *text) {
  while (*text != 0) {
    if (*p++ != *text++) return false;
  }
  return *p == 0;
}

// The literal run after a '?' (up to '*', '.', '?' or the end) fits the name from here on.
bool RunFits(const wchar_t *p, const wchar_t *n) {
  for (; *p != 0 && *p != L'*' && *p != L'.' && *p != L'?'; ++p, ++n) {
    if (!SameFolded(*p, *n)) return false;  // a name that ends first differs at its 0
  }
  return true;
}

}  // namespace

bool MatchFileName(const wchar_t *pattern, const wchar_t *name) {
  const wchar_t *p = pattern;
  const wchar_t *n = name;
  while (*p != 0) {
    const wchar_t c = *p++;
    switch (c) {
      case L'?':
        if (!SameFolded(*n, *p) || !RunFits(p, n)) {
          if (*n != 0) ++n;
        }
        continue;
      case L'.':
        if (*n == 0 && RestIs(p, L"*")) return true;
        break;  // otherwise an ordinary character
      case L'*': {
        if (RestIs(p, L".*")) return true;
        if (*n == 0 || *p == 0) return *p == 0;
        const wchar_t *found = n;
        while (*found != 0 && *found != *p) ++found;  // exact: letter case counts here
        if (*found == 0) return false;
        const wchar_t *pp = p;
        const wchar_t *nn = found;
        for (;;) {
          if (*pp == L'*' || *pp == L'?') break;
          if (SameFolded(*pp, *nn)) {
            if (*pp == L'.' || *pp == 0) break;
            ++pp;
            ++nn;
            continue;
          }
          return *pp == L'.' && *nn == 0 && RestIs(pp, L".*");
        }
        n = found;
        continue;
      }
      default:
        break;
    }
    if (!SameFolded(*n, c)) return false;
    ++n;
  }
  return *n == 0;
}

}  // namespace SSystem
