// Source bytes as the compiler takes them: UTF-8 text without NUL characters. Source files are
// untrusted; bytes that are not such text are refused with the line they stand on, never cut
// short or passed on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rxs2/core/rxs_string.h"

namespace RXS {

struct tRXSSourceFault {
  // 1-based line of the first byte that is refused.
  int32_t Line = 0;
  tRXSString Message;
};

// Decodes the bytes into `text`; false, with the fault, at the first byte sequence that is not
// UTF-8 (of up to three bytes, as the engine's narrow texts are read) or at a NUL.
bool DecodeSourceBytes(std::string_view bytes, std::u16string &text, tRXSSourceFault &fault);
// False, with the fault, when the text holds a NUL: the compiler reads up to the first one, so
// it would end the program early.
bool CheckSourceUnits(std::u16string_view text, tRXSSourceFault &fault);

}  // namespace RXS
