// Engine text (wide, UTF-32 on this platform) to and from script strings.
#pragma once

#include <string>

#include "sorvath/text/l_string.h"

namespace Sorvath {

class LContext;

// A new string object as the result; a null text gives the empty string.
void ReturnEngineText(LContext &context, const wchar_t *text);
// The script text as the engine reads it (up to a first zero character).
inline const wchar_t *EngineTextOf(const LString &text) {
  static_assert(sizeof(wchar_t) == sizeof(char32_t), "engine text is UTF-32 here");
  return reinterpret_cast<const wchar_t *>(text.Text().c_str());
}

}  // namespace Sorvath
