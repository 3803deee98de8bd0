// The order the sprite library keeps its sorted name tables in: unit by unit as unsigned
// character codes, a prefix before the longer names it begins.
#pragma once

#include <string_view>
#include <type_traits>

namespace MovenaGL {

// Negative when `a` sorts before `b`, 0 when they are equal, positive when it sorts after.
template <class Char>
int mglxCompareNames(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  using Unit = std::make_unsigned_t<Char>;
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<Unit>(a[i]), cb = static_cast<Unit>(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

inline int mglxCompareNames(std::wstring_view a, std::wstring_view b) { return mglxCompareNames<wchar_t>(a, b); }
inline int mglxCompareNames(std::u16string_view a, std::u16string_view b) {
  return mglxCompareNames<char16_t>(a, b);
}

}  // namespace MovenaGL
