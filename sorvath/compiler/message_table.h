// The texts of the compiler's diagnostics and the machine's run-time errors, by code; "%(0)"
// and "%(1)" stand for the first and second argument.
#pragma once

#include <cstdint>

namespace Sorvath {

inline constexpr uint64_t kMessageCount = 179;

// The empty text for a code outside the table.
const char32_t *MessageText(uint64_t code);

}  // namespace Sorvath
