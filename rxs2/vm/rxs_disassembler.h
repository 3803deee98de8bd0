// A readable listing of compiled code, one line per instruction, with the source lines that
// produced them as comments in between.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace RXS {

class tRXSInterCodeContext;

// Lists the instructions in [start, end); an end of 0 or less, or past the code, means the
// end of the code.
void Disassemble(tRXSInterCodeContext &context, int32_t start, int32_t end,
                 const std::function<void(const std::u16string &)> &output);

}  // namespace RXS
