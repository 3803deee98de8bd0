// The disassembler reads every form of the instruction table back as assembler text, and stops
// at a byte that is no register-machine instruction or an instruction cut by the end of code.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vm/core/instruction_disassembler.h"

using BVSMovena2::DisassembleInstruction;
using BVSMovena2::DisassembleRange;

TEST(Disassembler, ReadsEachForm) {
  // Immediates are stored lowest byte first: F8 FF FF FF reads as -8. Jump offsets count from the
  // end of the instruction, so the 5-byte jump with offset -5 shows target 0x0, and the 6-byte
  // cnjump with offset 0x0A shows 0x10. A call prints its raw offset instead, 0x12 as 18.
  const struct {
    const char *what;
    std::vector<std::uint8_t> bytes;
    const char *text;
  } rows[] = {
      {"none", {0xD8}, "ret"},
      {"one register", {0x9C, 0x10}, "neg r16"},
      {"two registers, named", {0x90, 0x09, 0x08}, "move bp, sp"},
      {"register and constant register", {0xA0, 0x10, 0xF1}, "add r16, r241"},
      {"shift by an immediate", {0x95, 0x10, 0x03, 0x03}, "sra r16, r3, 3"},
      {"negative imm32", {0x98, 0x10, 0x09, 0xF8, 0xFF, 0xFF, 0xFF}, "add r16, bp, -8"},
      {"imm64", {0x9B, 0x11, 0x43, 0x42, 0x0F, 0, 0, 0, 0, 0}, "move r17, 0xF4243"},
      {"relative jump shows its target", {0xD0, 0xFB, 0xFF, 0xFF, 0xFF}, "jump -> 0x0"},
      {"conditional jump", {0xD2, 0x10, 0x0A, 0, 0, 0}, "cnjump r16, -> 0x10"},
      {"call keeps its offset", {0xD4, 0x12, 0, 0, 0}, "call 18"},
      {"register block", {0xDE, 0x10, 0x03}, "push r16, 3"},
      {"frame load", {0x88, 0x00, 0x01, 0xF0, 0xFF, 0xFF, 0xFF}, "load.64 r1, [bp - 16]"},
      {"frame store, indexed", {0x8B, 0x60, 0x10, 0x11, 0x08, 0, 0, 0}, "store.64 [bp + r16<<3 + 8], r17"},
      {"general load, scaled index", {0x83, 0x80 | (2 << 3) | 1, 0x85, 0x04, 0x10, 0, 0, 0},
       "load.int32 r4, [r2 + r5<<3 + 16]"},
      {"general store, base only", {0x84, 7 | (3 << 3), 0x05}, "store.uint8 [r3], r5"},
      {"extension", {0xE1, 0x03, 0x10, 0x11}, "fsqrt r16, r17"},
  };
  for (const auto &row : rows) {
    std::string text;
    // The return value is the instruction's length. Each row holds exactly one instruction, so it
    // must equal the row's size.
    EXPECT_EQ(DisassembleInstruction(row.bytes.data(), static_cast<std::uint32_t>(row.bytes.size()), 0, text),
              row.bytes.size())
        << row.what;
    EXPECT_EQ(text, row.text) << row.what;
  }
}

TEST(Disassembler, StopsWhereNoInstructionIs) {
  // Three different reasons to stop, each with its own wording; the cut row has 3 bytes of the 10
  // that opcode 0x9B takes in the imm64 row above.
  const struct {
    const char *what;
    std::vector<std::uint8_t> bytes;
    const char *text;
  } rows[] = {
      {"object-level opcode", {0x06}, "(object-level opcode 0x6)"},
      {"unassigned opcode", {0x8C}, "(unassigned opcode 0x8C)"},
      {"cut by the end", {0x9B, 0x10, 0x01}, "(0x9B cut by the end of code)"},
  };
  for (const auto &row : rows) {
    std::string text;
    // A length of 0 is the sign to stop, yet the text is still filled in, with the reason.
    EXPECT_EQ(DisassembleInstruction(row.bytes.data(), static_cast<std::uint32_t>(row.bytes.size()), 0, text), 0u)
        << row.what;
    EXPECT_EQ(text, row.text) << row.what;
  }
  // A listing names each offset and stops at the first such byte.
  const std::vector<std::uint8_t> code = {0xFE, 0x06, 0xD8};
  // The one-byte FE is listed and 06 is listed as the stopping place. The D8 after it would read
  // as ret, so finding no ret shows that the listing ended there.
  const std::string listing = DisassembleRange(code.data(), 3, 0, 3);
  EXPECT_NE(listing.find("00000000  FE"), std::string::npos) << listing;
  EXPECT_NE(listing.find("00000001  06"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("ret"), std::string::npos) << listing;
}
