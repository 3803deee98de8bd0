/*
 * Pins down the tables that describe instructions and tokens, on which the listings and checks of
 * compiled code rest. Instruction lengths are measured on hand-made word sequences, among them
 * truncated and malformed ones, for which the answer must be 0. The other tests look up single
 * entries and check what holds across a table: distinct mnemonics and ascending codes of the
 * reserved words.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "rxs2/compiler/rxs_token_codes.h"
#include "rxs2/vm/rxs_code_format.h"

using namespace RXS;

namespace {

TEST(RxsCodeFormat, InstructionLengths) {
  struct Row {
    const char *name;
    std::vector<int32_t> code;
    size_t length;  // 0: invalid or cut short
  };
  // With an expanded list the word after the marker counts pairs of two words each: in "call
  // expanded two" the opcode, two operands, marker and count make 5 words, and 2 pairs add 4,
  // hence 9. The huge pair count must be refused without its doubled value overflowing into a
  // length that seems to fit.
  const Row rows[] = {
      {"nop", {VM_NOP}, 1},
      {"const", {VM_CONST, 20, 0}, 3},
      {"const cut short", {VM_CONST, 20}, 0},
      {"addpd", {VM_ADDPD, 0, 20, 0, 40}, 5},
      {"mulp", {VM_MULP, 0, 20, 40}, 4},
      {"incpd", {VM_INCPD, 0, 20, 0}, 4},
      {"decp", {VM_DECP, 0, 20}, 3},
      {"entry", {VM_ENTRY, 8, 20}, 3},
      {"call 0 args", {VM_CALL, 0, 20, 0}, 4},
      {"call 2 args", {VM_CALL, 0, 20, 2, 40, 60}, 6},
      {"call omitted", {VM_CALL, 0, 20, kArgumentsOmitted}, 4},
      {"call expanded none", {VM_CALL, 0, 20, kArgumentsExpanded, 0}, 5},
      {"call expanded two", {VM_CALL, 0, 20, kArgumentsExpanded, 2, 0, 40, 1, 60}, 9},
      {"calld 0 args", {VM_CALLD, 0, 20, 0, 0}, 5},
      {"calld omitted", {VM_CALLD, 0, 20, 0, kArgumentsOmitted}, 5},
      {"calli expanded none", {VM_CALLI, 0, 20, 40, kArgumentsExpanded, 0}, 6},
      {"new 1 arg", {VM_NEW, 0, 20, 1, 40}, 5},
      {"call args past end", {VM_CALL, 0, 20, 3, 40}, 0},
      {"call bad list word", {VM_CALL, 0, 20, -3}, 0},
      {"call negative pairs", {VM_CALL, 0, 20, kArgumentsExpanded, -1}, 0},
      {"call huge pairs", {VM_CALL, 0, 20, kArgumentsExpanded, 0x7fffffff, 0}, 0},
      {"call list missing", {VM_CALL, 0, 20}, 0},
      {"opcode 128", {128}, 0},
      {"opcode -1", {-1}, 0},
  };
  for (const Row &r : rows) {
    // The size of the vector is the limit that the length may not pass, which is what makes the
    // rows that are cut short invalid.
    EXPECT_EQ(InstructionLength(r.code.data(), r.code.size()), r.length) << r.name;
  }
}

TEST(RxsCodeFormat, NamesAndFlagsOfTheTable) {
  EXPECT_STREQ(OpcodeMnemonic(VM_NOP), "nop");
  EXPECT_STREQ(OpcodeMnemonic(VM_JMP), "jmp");
  EXPECT_STREQ(OpcodeMnemonic(VM_ADDPD), "addpd");
  EXPECT_STREQ(OpcodeMnemonic(VM_IDIVPI), "idivpi");
  EXPECT_STREQ(OpcodeMnemonic(VM_MULP), "mulp");
  EXPECT_STREQ(OpcodeMnemonic(VM_DECPD), "decpd");
  EXPECT_STREQ(OpcodeMnemonic(VM_BNOT), "bnot");
  EXPECT_STREQ(OpcodeMnemonic(VM_CALLI), "calli");
  EXPECT_STREQ(OpcodeMnemonic(VM_DEBUGGER), "debugger");
  // An opcode outside the table gives a null pointer, so callers must test before they print.
  EXPECT_EQ(OpcodeMnemonic(-1), nullptr);
  // The flags combine as bits: the 0xA00 of spds is the 0x800 of gpds together with the 0x200 of
  // spie.
  EXPECT_EQ(OpcodeInfo(VM_SPDEH).memberFlags, 0x1200u);
  EXPECT_EQ(OpcodeInfo(VM_SPDS).memberFlags, 0xA00u);
  EXPECT_EQ(OpcodeInfo(VM_SPIS).memberFlags, 0xA00u);
  EXPECT_EQ(OpcodeInfo(VM_GPDS).memberFlags, 0x800u);
  EXPECT_EQ(OpcodeInfo(VM_GPIS).memberFlags, 0x800u);
  EXPECT_EQ(OpcodeInfo(VM_SPIE).memberFlags, 0x200u);
  for (int op : {VM_GPD, VM_SPD, VM_GPI, VM_SPI}) EXPECT_EQ(OpcodeInfo(op).memberFlags, 0u) << op;
  // Every mnemonic is distinct: the listing and the checker tell opcodes by it.
  for (int a = 0; a < kOpcodeCount; ++a)
    for (int b = a + 1; b < kOpcodeCount; ++b)
      EXPECT_STRNE(OpcodeMnemonic(a), OpcodeMnemonic(b)) << a << " " << b;
}

TEST(RxsTokenCodes, ReservedWordsAndTexts) {
  EXPECT_EQ(kReservedWords[0].code, T_NEW);
  EXPECT_EQ(kReservedWords[kReservedWordCount - 1].code, T_INFINITY);
  // Strictly ascending, so a code listed twice fails as well as one out of order.
  for (int i = 1; i < kReservedWordCount; ++i) EXPECT_LT(kReservedWords[i - 1].code, kReservedWords[i].code);
  EXPECT_STREQ(TokenText(T_SHIFT_RIGHT_UNSIGNED_EQUAL), ">>>=");
  EXPECT_STREQ(TokenText(T_BACKSLASH), "\\");
  EXPECT_STREQ(TokenText(T_SYNCHRONIZED), "synchronized");
  // A code without a text of its own still gets a printable string, not a null pointer.
  EXPECT_STREQ(TokenText(390), "unknown");
}

}  // namespace
