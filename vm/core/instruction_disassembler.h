// Register-machine code as text, one instruction a line, for looking at what a compiler
// emitted. The mnemonics are the assembler's; registers print as rN (acc, sp and bp by name).
#pragma once

#include <cstdint>
#include <string>

namespace BVSMovena2 {

// The instruction at `at` of code[0, size) as text ("add r16, r17"); returns its length, or
// 0 when the byte there is no register-machine instruction (object level or unassigned) or
// the instruction does not fit in the code (text then names the byte).
uint32_t DisassembleInstruction(const uint8_t *code, uint32_t size, uint32_t at, std::string &text);

// Every instruction of code[begin, end), a line each: offset, bytes and text. Stops at the
// first byte that is no instruction, with a line saying so.
std::string DisassembleRange(const uint8_t *code, uint32_t size, uint32_t begin, uint32_t end);

}  // namespace BVSMovena2
