// Helpers the edit sprite's source files share: the edit's lock for a scope and the
// conversions between the UTF-32 texts of the interface and the UTF-16 units of the model.
#pragma once

#include <cstdint>
#include <string>

#include "common/movenaglx/sprite/edit/mglx_sprite_edit.h"
#include "system/string/s_string.h"

namespace MovenaGL {
namespace EditDetail {

class LockScope {
 public:
  LockScope(MGLSprite *sprite, int32_t line) : sprite_(sprite) {
    sprite_->LockAt(MGLSpriteEdit::kEditLockSource, line, -1);
  }
  ~LockScope() { sprite_->Unlock(); }
  LockScope(const LockScope &) = delete;
  LockScope &operator=(const LockScope &) = delete;

 private:
  MGLSprite *sprite_;
};

// A zero-terminated UTF-32 text as UTF-16 (null is empty; characters past U+10FFFF become
// U+FFFD; a surrogate unit passes as it is, so typed halves of a pair join again).
inline std::u16string FromUTF32(const wchar_t *text) {
  std::u16string out;
  if (text == nullptr) return out;
  for (; *text != 0; ++text) {
    uint32_t c = static_cast<uint32_t>(*text);
    if (c > 0x10FFFF) c = 0xFFFD;
    if (c > 0xFFFF) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

// UTF-16 units as UTF-32 (a pair joins into one character).
inline std::wstring ToUTF32(const char16_t *units, size_t n) {
  std::wstring out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    out.push_back(static_cast<wchar_t>(c));
  }
  return out;
}

inline std::wstring ToUTF32(const std::u16string &units) { return ToUTF32(units.data(), units.size()); }

inline SSystem::SString ToSString(const std::u16string &units) {
  SSystem::SString out;
  if (!units.empty()) out.AssignUTF16(units.data(), static_cast<int64_t>(units.size()));
  return out;
}

inline std::u16string FromSString(const SSystem::SString &text) {
  if (text.GetText() == nullptr || text.GetLength() == 0) return std::u16string();
  return std::u16string(text.GetText(), text.GetLength());
}

inline bool IsBreakUnit(char16_t c) { return c == u'\r' || c == u'\n'; }

}  // namespace EditDetail
}  // namespace MovenaGL
