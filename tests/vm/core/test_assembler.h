// The tests' assembler: one instruction per line ("mnemonic operand, operand"), "name:"
// labels, "//" comments and "bytes 0xFD 0x01" for raw bytes (break, native escape,
// object-level opcodes). Registers are read with ReadRegisterName and every instruction is
// encoded by EncodeInstruction; labels are patched at the tail offset: relative for jump,
// cjump and cnjump, absolute for call, and "@name" (move r, @name) becomes a 64-bit code
// address with the first module's code selector for register jumps and calls.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "vm/core/instruction_encoder.h"

namespace ruxal_test {

struct AssembledProgram {
  std::vector<uint8_t> code;
  std::map<std::string, uint32_t> labels;
  std::string error;  // empty on success: "line N: message"
};

AssembledProgram Assemble(const std::string &source);

// One line's mnemonic and operands, parsed but not encoded (label operands hold 0).
struct ParsedLine {
  std::wstring mnemonic;
  std::vector<BVSMovena2::InstructionOperand> operands;
  std::vector<std::string> labelNames;  // per operand: the label it names, or empty
  std::string error;
};
ParsedLine ParseLine(const std::string &line);

// Wide text of a UTF-8 message string.
std::string ToUtf8(const std::wstring &text);

}  // namespace ruxal_test
