// Proof that a finished context's code is what the machine may run unchecked: instructions
// tile the code, opcodes are known, registers lie in the frame, data operands in the data
// area and jumps land on instruction starts. For tests and fuzzing; the machine trusts the
// code generator instead.
#pragma once

#include <string>

namespace RXS {

class tRXSInterCodeContext;

// Empty when the code is sound; else the first fault, with its code index.
std::string CheckFinishedCode(const tRXSInterCodeContext &context);

}  // namespace RXS
