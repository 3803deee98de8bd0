/*
 * Joins surrogate pairs, held as two wide units, into single characters. Both constructors share
 * Join, but the one for wide text first looks for a pair and without one keeps the caller's
 * pointer, so that text must then outlive the object.
 */
#include "bindings/calmeth/lindrel/cm_lindrel_text.h"

#include <cstdint>

namespace Calmeth {

namespace {

bool IsHigh(uint32_t u) { return u >= 0xD800 && u < 0xDC00; }
bool IsLow(uint32_t u) { return u >= 0xDC00 && u < 0xE000; }

template <class Unit>
void Join(const Unit *units, size_t count, std::wstring &out) {
  out.clear();
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const auto u = static_cast<uint32_t>(units[i]);
    if (IsHigh(u) && i + 1 < count && IsLow(static_cast<uint32_t>(units[i + 1]))) {
      const auto low = static_cast<uint32_t>(units[++i]);
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The increment above has already
      // stepped over the low unit.
      out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00)));
    } else {
      out.push_back(static_cast<wchar_t>(u));
    }
  }
}

}  // namespace

CMLindrelText::CMLindrelText(const wchar_t *units) : text_(units) {
  if (units == nullptr) return;
  size_t count = 0;
  bool paired = false;
  for (; units[count] != 0; ++count) {
    // Reading one unit ahead stays inside the text: after the last unit comes the zero, which is
    // not a low surrogate.
    paired |= IsHigh(static_cast<uint32_t>(units[count])) && IsLow(static_cast<uint32_t>(units[count + 1]));
  }
  if (!paired) return;
  Join(units, count, joined_);
  text_ = joined_.c_str();
}

CMLindrelText::CMLindrelText(const SSystem::SString &text) {
  if (text.IsNull()) return;
  Join(text.GetText(), text.GetLength(), joined_);
  text_ = joined_.c_str();
}

}  // namespace Calmeth
