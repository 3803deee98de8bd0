// The instruction encoder: register limits, the one-instruction rewrites, memory forms,
// equality with the machine's own encoder, and emitted code run on the machine.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lindrel/compiler/encoder/bvs_execution_image_compiler.h"
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "vm/core/processor_context.h"
#include "tests/lindrel/compiler/support/code_bytes.h"
#include "tests/vm/core/test_assembler.h"
#include "tests/vm/core/test_machine.h"

using compilertest::Code;
using compilertest::Hex;
using Bytes = std::vector<uint8_t>;
using Emit = std::function<const char*(BVSExecutionImageCompiler&)>;

namespace {

// One case of a table: what to emit into a new compiler, and either the refusal it must answer or
// the whole code it must leave. RunRows compares the code only where the message is null, so the
// empty list in a refused row says nothing about bytes.
struct Row {
  const char* name;
  // Answers with the result of its last emitter. Rows that emit several instructions drop the
  // earlier results, so a refusal there shows only through the bytes or the final answer.
  Emit emit;
  const char* message;  // null: success
  Bytes code;
};

// A compiler per row keeps the last-instruction record and the register cache of one case from
// changing the bytes of the next. The checks do not stop the loop, so one run reports every row
// that fails.
void RunRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    BVSExecutionImageCompiler c;
    const char* message = row.emit(c);
    if (row.message == nullptr) {
      EXPECT_EQ(message, nullptr) << row.name << ": " << message;
      EXPECT_EQ(Hex(Code(c)), Hex(row.code)) << row.name;
    } else {
      // An emitter that succeeds where a refusal is due answers null, which is shown as "(none)"
      // and so fails the comparison with a readable text.
      EXPECT_STREQ(message != nullptr ? message : "(none)", row.message) << row.name;
    }
  }
}

// Messages are compared by their full text, so wording changed in the encoder must be changed here
// too. This one refuses a destination, such as 241 for a move or 256 for a mask move.
constexpr const char* kOutput = "内部エラー：出力レジスタ番号が不正です";
constexpr const char* kInput = "内部エラー：入力レジスタ番号が不正です";
// Used where an instruction has just one kind of register operand, such as pop 256 or an indirect
// jump through 128, and also for the target of a memory load.
constexpr const char* kRegister = "内部エラー：レジスタ番号が不正です";
// Covers counts as well as shifts: 128 is refused both as a shift distance and as the length of a
// push range.
constexpr const char* kImm8 = "内部エラー：8ビット即値が不正です";
constexpr const char* kIndex = "内部エラー：インデックスレジスタ番号が不正です";
constexpr const char* kScale = "内部エラー：スケーリングファクタが不正です";

}  // namespace

// The limit depends on the instruction and on the operand's side. A move writes up to 240 but
// reads up to 255, a mask move may write 255, and an indirect call takes 127 while an indirect
// jump refuses 128. A shift right by zero or less succeeds without writing a byte, so a caller
// cannot take success to mean that an instruction was added.
TEST(InstructionEncoder, RegisterLimits) {
  RunRows({
      {"move into a constant register", [](auto& c) { return c.EmitMove(241, 3); }, kOutput, {}},
      {"a move back into a constant register",
       [](auto& c) { c.EmitMove(20, 241); return c.EmitMove(241, 20); }, kOutput, {}},
      {"move into 240 from 255", [](auto& c) { return c.EmitMove(240, 255); }, nullptr, {0x90, 0xF0, 0xFF}},
      {"move from 256", [](auto& c) { return c.EmitMove(1, 256); }, kInput, {}},
      {"maskmove may write 255", [](auto& c) { return c.EmitMaskMove(255, 1, 2); }, nullptr, {0x97, 0xFF, 0x01, 0x02}},
      {"maskmove into 256", [](auto& c) { return c.EmitMaskMove(256, 1, 2); }, kOutput, {}},
      {"push 255", [](auto& c) { return c.EmitPush(255); }, nullptr, {0xDC, 0xFF}},
      {"pop 256", [](auto& c) { return c.EmitPop(256); }, kRegister, {}},
      {"push range from 241", [](auto& c) { return c.EmitPushRange(241, 2); }, kRegister, {}},
      {"push range of 128", [](auto& c) { return c.EmitPushRange(16, 128); }, kImm8, {}},
      {"pop range of 4", [](auto& c) { return c.EmitPopRange(16, 4); }, nullptr, {0xDF, 0x10, 0x04}},
      {"jump through 128", [](auto& c) { return c.EmitJumpIndirect(128); }, kRegister, {}},
      {"call through 127", [](auto& c) { return c.EmitCallIndirect(127); }, nullptr, {0xD5, 0x7F}},
      {"shift by 0 writes nothing", [](auto& c) { return c.EmitShiftRightLogical(1, 2, 0); }, nullptr, {}},
      {"shift by -3 writes nothing", [](auto& c) { return c.EmitShiftRightArithmetic(1, 2, -3); }, nullptr, {}},
      {"shift by 128", [](auto& c) { return c.EmitShiftRightLogical(1, 2, 128); }, kImm8, {}},
      {"shift left by 0 is a move", [](auto& c) { return c.EmitShiftImmediate(1, 2, 0); }, nullptr, {0x90, 0x01, 0x02}},
      {"packed", [](auto& c) { return c.EmitPacked(0x06, 3, 4); }, nullptr, {0xE2, 0x06, 0x03, 0x04}},
      {"unary", [](auto& c) { return c.EmitUnaryOperation(0x9D, 7); }, nullptr, {0x9D, 0x07}},
  });
}

// Each rewrite needs the instruction before it to be the last one recorded and to write the
// register now tested or changed. Comparing with register 240 is the test for zero, so a compare
// followed by it becomes the opposite compare in the same three bytes. Any write in between, even
// of one raw byte, ends the chance, because the earlier instruction no longer stands at the end of
// the code.
TEST(InstructionEncoder, Rewrites) {
  RunRows({
      {"cmp.ne then test for zero is cmp.eq",
       [](auto& c) { c.EmitCompare(5, 6); return c.EmitCompareEqual(5, 240); }, nullptr, {0xC1, 0x05, 0x06}},
      {"cmp.eq then test for zero is cmp.ne",
       [](auto& c) { c.EmitCompareEqual(5, 6); return c.EmitCompareEqual(5, 240); }, nullptr, {0xC0, 0x05, 0x06}},
      {"cmp.lt then test for zero is cmp.ge",
       [](auto& c) { c.EmitCompareLess(5, 6); return c.EmitCompareEqual(5, 240); }, nullptr, {0xC5, 0x05, 0x06}},
      {"cmp.gt then test for zero is cmp.le",
       [](auto& c) { c.EmitCompareGreater(5, 6); return c.EmitCompareEqual(5, 240); }, nullptr, {0xC3, 0x05, 0x06}},
      {"cmp.le is not rewritten",
       [](auto& c) { c.EmitOperation(0xC3, 5, 6); return c.EmitCompareEqual(5, 240); }, nullptr,
       {0xC3, 0x05, 0x06, 0xC1, 0x05, 0xF0}},
      {"a test of another register is not a negation",
       [](auto& c) { c.EmitCompare(5, 6); return c.EmitCompareEqual(7, 240); }, nullptr,
       {0xC0, 0x05, 0x06, 0xC1, 0x07, 0xF0}},
      {"bytes written after the compare stop the rewrite",
       [](auto& c) { c.EmitCompare(5, 6); c.WriteByte(0xFE); return c.EmitCompareEqual(5, 240); }, nullptr,
       {0xC0, 0x05, 0x06, 0xFE, 0xC1, 0x05, 0xF0}},
      {"move folded into add",
       [](auto& c) { c.EmitMove(20, 7); return c.EmitAddImmediate(20, 20, 8); }, nullptr,
       {0x98, 0x14, 0x07, 0x08, 0x00, 0x00, 0x00}},
      {"move folded into add of 0",
       [](auto& c) { c.EmitMove(20, 7); return c.EmitAddImmediate(20, 20, 0); }, nullptr, {0x90, 0x14, 0x07}},
      {"add from another register keeps the move",
       [](auto& c) { c.EmitMove(20, 7); return c.EmitAddImmediate(20, 21, 1); }, nullptr,
       {0x90, 0x14, 0x07, 0x98, 0x14, 0x15, 0x01, 0x00, 0x00, 0x00}},
      {"multiply by 64 is a shift", [](auto& c) { return c.EmitMultiplyImmediate(20, 21, 64); }, nullptr,
       {0x96, 0x14, 0x15, 0x06}},
      {"multiply by 1 is a move", [](auto& c) { return c.EmitMultiplyImmediate(20, 21, 1); }, nullptr,
       {0x90, 0x14, 0x15}},
      {"multiply by 3", [](auto& c) { return c.EmitMultiplyImmediate(20, 21, 3); }, nullptr,
       {0x99, 0x14, 0x15, 0x03, 0x00, 0x00, 0x00}},
      {"multiply by -4", [](auto& c) { return c.EmitMultiplyImmediate(20, 21, -4); }, nullptr,
       {0x99, 0x14, 0x15, 0xFC, 0xFF, 0xFF, 0xFF}},
      {"stack adjustments merge",
       [](auto& c) { c.EmitAddSP(-16); return c.EmitAddSP(-8); }, nullptr, {0x9A, 0xE8, 0xFF, 0xFF, 0xFF}},
      {"WriteOpcode stops the merge",
       [](auto& c) { c.EmitAddSP(-16); c.WriteOpcode(0xFE); return c.EmitAddSP(-8); }, nullptr,
       {0x9A, 0xF0, 0xFF, 0xFF, 0xFF, 0xFE, 0x9A, 0xF8, 0xFF, 0xFF, 0xFF}},
      {"an opcode written with its operands stops it too",
       [](auto& c) {
         const uint8_t operands[2] = {0x01, 0x02};
         c.EmitAddSP(-16);
         // The write starts a new record at 0xFE, so the later adjustment finds no stack
         // adjustment to merge with and -16 and -8 stay separate.
         EXPECT_TRUE(c.TryWriteOpcodeAndBytes(0xFE, operands, 2));
         return c.EmitAddSP(-8);
       },
       nullptr, {0x9A, 0xF0, 0xFF, 0xFF, 0xFF, 0xFE, 0x01, 0x02, 0x9A, 0xF8, 0xFF, 0xFF, 0xFF}},
      {"more than 15 operand bytes are left to the writes one by one",
       [](auto& c) {
         // Sixteen operands are one more than the call accepts.
         const uint8_t operands[16] = {};
         c.EmitAddSP(-16);
         // A refused call writes nothing and leaves the record alone. The two adjustments
         // therefore still meet and merge: -16 and -8 give -24, whose low byte is 0xE8.
         EXPECT_FALSE(c.TryWriteOpcodeAndBytes(0xFE, operands, 16));
         return c.EmitAddSP(-8);
       },
       nullptr, {0x9A, 0xE8, 0xFF, 0xFF, 0xFF}},
  });
}

// x - spent, spent below the copy of x: the copy's move goes, and the difference is made in
// spent, from acc where spent is a call's result still there.
TEST(InstructionEncoder, ADifferenceFromACopyIsMadeInTheLowerRegister) {
  // Computes r3 - r16 into r16. Register 17 gets the copy of x and is not written in the final
  // code, so it must not be read afterwards.
  const auto subtract = [](BVSExecutionImageCompiler& c) {
    c.EmitMove(17, 3);
    // Turns the boolean answer into the form RunRows expects. No row lists "not made", so a
    // difference that is not made fails its row.
    return c.SubtractFromMovedCopy(17, 16) ? nullptr : "not made";
  };
  // Two forms are possible. If acc (register 0) still equals r16, x is moved over r16 and acc
  // subtracted. Otherwise r16 is negated and x added: with x = 10 and spent = 4, -4 + 10 = 6. The
  // second form is needed once acc or r16 has been written, and also after a position is handed
  // out or a join noted, as control may then arrive with another value in acc.
  RunRows({
      {"a call's result still in acc", [&](auto& c) { c.EmitMove(16, 0); return subtract(c); }, nullptr,
       {0x90, 0x10, 0x00, 0x90, 0x10, 0x03, 0xA1, 0x10, 0x00}},
      {"with a load between", [&](auto& c) {
         c.EmitMove(16, 0);
         // A load that writes neither acc nor register 16, so the equality of the two outlives it.
         // It is written in one call because asking for the code size here would itself hand out a
         // position and force the longer form.
         const uint8_t load[6] = {0x00, 0x05, 0x10, 0x00, 0x00, 0x00};
         EXPECT_TRUE(c.TryWriteOpcodeAndBytes(0x88, load, 6));
         return subtract(c);
       },
       nullptr, {0x90, 0x10, 0x00, 0x88, 0x00, 0x05, 0x10, 0x00, 0x00, 0x00, 0x90, 0x10, 0x03, 0xA1, 0x10, 0x00}},
      {"acc written since", [&](auto& c) { c.EmitMove(16, 0); c.EmitOperation(0xA0, 0, 4); return subtract(c); },
       nullptr, {0x90, 0x10, 0x00, 0xA0, 0x00, 0x04, 0x9C, 0x10, 0xA0, 0x10, 0x03}},
      {"the result changed since", [&](auto& c) { c.EmitMove(16, 0); c.EmitOperation(0xA0, 16, 5); return subtract(c); },
       nullptr, {0x90, 0x10, 0x00, 0xA0, 0x10, 0x05, 0x9C, 0x10, 0xA0, 0x10, 0x03}},
      {"a position handed out since", [&](auto& c) { c.EmitMove(16, 0); c.GetCodeSize(); return subtract(c); },
       nullptr, {0x90, 0x10, 0x00, 0x9C, 0x10, 0xA0, 0x10, 0x03}},
      {"a join noted since", [&](auto& c) { c.EmitMove(16, 0); c.NoteJoin(); return subtract(c); }, nullptr,
       {0x90, 0x10, 0x00, 0x9C, 0x10, 0xA0, 0x10, 0x03}},
      {"spent from another register", [&](auto& c) { c.EmitMove(16, 6); return subtract(c); }, nullptr,
       {0x90, 0x10, 0x06, 0x9C, 0x10, 0xA0, 0x10, 0x03}},
  });
}

// After a merge both callers hold the same operand, so patching through either offset replaces the
// sum and not just that caller's share.
TEST(InstructionEncoder, MergedStackAdjustmentsReturnOneOperand) {
  BVSExecutionImageCompiler c;
  uint32_t first = 0, second = 0;
  ASSERT_EQ(c.EmitAddSP(-16, &first), nullptr);
  ASSERT_EQ(c.EmitAddSP(-8, &second), nullptr);
  // The opcode stands at 0 and its four-byte operand at 1. The second call adds no instruction and
  // so gives the same offset.
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(second, 1u);
  EXPECT_EQ(static_cast<int32_t>(c.ReadDword(first)), -24);
}

namespace {

// Builds an operand for the address base + (index << shift) + displacement. The integer range sets
// the access width, and an index of -1 means that there is none.
BVSTypeInfo MemoryOperand(int64_t range, int32_t base, int32_t index, int32_t shift, int32_t displacement) {
  BVSTypeInfo operand(0, new BVSInteger(0, range));
  OperandLocation::SetMemory(operand, base, index, shift, displacement);
  return operand;
}

}  // namespace

TEST(InstructionEncoder, OpcodesWithOperandsKeepEveryByteInRoomAndAcrossGrowth) {
  // Every operand count, at every distance from the end of the storage: in room, exactly
  // filling it and past it (the buffer grows). Each instruction starts the record and lands
  // byte for byte after the code before it.
  BVSExecutionImageCompiler c;
  Bytes expected;
  // Runs on across instructions and wraps after 255, so neighbouring bytes differ and a byte lost,
  // doubled or shifted shows in the comparison.
  uint8_t next = 1;
  // A round writes 16 opcodes and 0 + 1 + ... + 15 = 120 operand bytes, 136 in all, so forty
  // rounds reach 5440 bytes.
  for (int round = 0; round < 40; ++round) {
    for (uint32_t count = 0; count <= 15; ++count) {
      uint8_t operands[15];
      for (uint32_t i = 0; i < count; ++i) operands[i] = next++;
      // The opcode tells the operand count, from 0x80 for none to 0x8F for fifteen.
      const uint8_t opcode = static_cast<uint8_t>(0x80 + count);
      // Taken before the write, this is where the opcode must land and what the record must then
      // name.
      const uint32_t at = c.GetCodeSize();
      ASSERT_TRUE(c.TryWriteOpcodeAndBytes(opcode, operands, count)) << round << " " << count;
      expected.push_back(opcode);
      expected.insert(expected.end(), operands, operands + count);
      ASSERT_EQ(c.GetLastInstruction().offset, static_cast<int32_t>(at)) << round << " " << count;
      // The record keeps the place but not the opcode byte, so a later emitter does not mistake
      // these bytes for an instruction it can rewrite.
      ASSERT_EQ(c.GetLastInstruction().opcode, -1);
      ASSERT_EQ(c.GetCodeSize(), expected.size());
      ASSERT_EQ(c.GetCode().GetLength(), static_cast<int32_t>(expected.size()));
      // The whole code is compared after each write, so bytes damaged while the buffer grows are
      // reported at the write that caused it.
      ASSERT_EQ(Hex(Code(c)), Hex(expected)) << round << " " << count;
    }
  }
}

// The opcode is 0x80 plus the mode for a load and 0x84 plus the mode for a store. Modes 1 and 3
// carry a displacement, modes 2 and 3 an index.
TEST(InstructionEncoder, MemoryForms) {
  RunRows({
      {"uint16 load at [r3 + r4 << 2 + 8]",
       [](auto& c) {
         // The second byte joins shift, base and width: 2 << 6 | 3 << 3 | 6 = 0x9E. Index 4,
         // register 17 and the displacement follow.
         const BVSTypeInfo op = MemoryOperand(BVSInteger::kUInt16, 3, 4, 2, 8);
         int32_t reg = 17;
         return c.EmitLoad(reg, op, false, 0, false);
       },
       nullptr, {0x83, 0x9E, 0x04, 0x11, 0x08, 0x00, 0x00, 0x00}},
      {"int32 store at [r5] plus an extra displacement",
       [](auto& c) { return c.EmitStoreInstruction(200, MemoryOperand(BVSInteger::kInt32, 5, -1, 0, 0), false, 12, false); },
       nullptr, {0x85, 0x29, 0xC8, 0x0C, 0x00, 0x00, 0x00}},
      {"base 20 with a displacement moves into the index",
       [](auto& c) {
         int32_t reg = 1;
         // Asked for in mode 1, it comes out as 0x83, which is mode 3: register 20 goes into the
         // index byte, as 0x14, and the displacement stays 4.
         return c.EncodeMemoryOperand(false, 1, 6, reg, 20, 4, 0, 0, false);
       },
       nullptr, {0x83, 0x7E, 0x14, 0x01, 0x04, 0x00, 0x00, 0x00}},
      {"base 20 with an index",
       [](auto& c) {
         int32_t reg = 1;
         // The index byte is already taken by register 3, so base 20 has nowhere to move and is
         // refused.
         return c.EncodeMemoryOperand(false, 2, 0, reg, 20, 0, 3, 0, false);
       },
       "内部エラー：メモリアクセスのベースレジスタが不正です", {}},
      {"load into 128",
       [](auto& c) {
         int32_t reg = 128;
         return c.EncodeMemoryOperand(false, 0, 0, reg, 3, 0, 0, 0, false);
       },
       kRegister, {}},
      {"store from 255",
       [](auto& c) {
         int32_t reg = 255;
         // A store only reads its register, so it accepts 255, while a load refuses 128 as its
         // target.
         return c.EncodeMemoryOperand(true, 0, 0, reg, 3, 0, 0, 0, false);
       },
       nullptr, {0x84, 0x18, 0xFF}},
      {"scale 4", [](auto& c) { int32_t reg = 1; return c.EncodeMemoryOperand(false, 2, 0, reg, 3, 0, 4, 4, false); },
       kScale, {}},
      {"index 128", [](auto& c) { int32_t reg = 1; return c.EncodeMemoryOperand(false, 2, 0, reg, 3, 0, 128, 0, false); },
       kIndex, {}},
      {"negative base", [](auto& c) { int32_t reg = 1; return c.EncodeMemoryOperand(false, 0, 0, reg, -1, 0, 0, 0, false); },
       "内部エラー：ベースレジスタが不正です", {}},
      {"mode 4", [](auto& c) { int32_t reg = 1; return c.EncodeMemoryOperand(false, 4, 0, reg, 3, 0, 0, 0, false); },
       "内部エラー：アドレッシング・モードが不正です", {}},
      {"address held in a register",
       [](auto& c) {
         BVSTypeInfo op(0, new BVSInteger(0, 0xFF));
         // The register holds the address itself, and it too travels in the index byte: 30 is
         // 0x1E, behind the mode 2 opcode 0x82.
         OperandLocation::SetInRegister(op, 30);
         int32_t reg = 2;
         return c.EmitLoad(reg, op, false, 0, false);
       },
       nullptr, {0x82, 0x7F, 0x1E, 0x02}},
      {"an operand without address",
       [](auto& c) {
         // Has a type but no location, so the load has no address to encode and must refuse rather
         // than guess one.
         BVSTypeInfo op(0, new BVSInteger(0, 0xFF));
         int32_t reg = 2;
         return c.EmitLoad(reg, op, false, 0, false);
       },
       "内部エラー：アドレッシング情報がありません", {}},
  });
}

// What the emitters write is what the machine's assembler writes for the same line.
TEST(InstructionEncoder, SameBytesAsTheAssembler) {
  // Each line pairs assembler text with the emitter call that must give the same bytes. Register
  // numbers are passed plainly, so the base written as bp is 9 in the call.
  const struct {
    const char* line;
    Emit emit;
  } rows[] = {
      {"move r20, r7", [](auto& c) { return c.EmitMove(20, 7); }},
      {"add r3, r4, -5", [](auto& c) { return c.EmitAddImmediate(3, 4, -5); }},
      {"mul r3, r4, 7", [](auto& c) { return c.EmitMultiplyImmediate(3, 4, 7); }},
      {"sra r3, r4, 9", [](auto& c) { return c.EmitShiftRightArithmetic(3, 4, 9); }},
      {"maskmove r1, r2, r3", [](auto& c) { return c.EmitMaskMove(1, 2, 3); }},
      {"add.sp -32", [](auto& c) { return c.EmitAddSP(-32); }},
      {"move r16, 0x123456789", [](auto& c) { return c.EmitMoveImmediate(16, 0x123456789); }},
      {"cvt.i2f r1, r2", [](auto& c) { return c.EmitConvertIntegerToReal(1, 2); }},
      {"cmp.gt r1, r2", [](auto& c) { return c.EmitCompareGreater(1, 2); }},
      {"xor r1, r2", [](auto& c) { return c.EmitXor(1, 2); }},
      {"push r16, 4", [](auto& c) { return c.EmitPushRange(16, 4); }},
      {"neg r9", [](auto& c) { return c.EmitUnaryOperation(0x9C, 9); }},
      {"load.int16 r3, [r4 + r5 << 2 + 8]",
       [](auto& c) { int32_t reg = 3; return c.EncodeMemoryOperand(false, 3, 2, reg, 4, 8, 5, 2, false); }},
      {"store.uint8 [bp + r7 << 3 + 4], r2",
       [](auto& c) { int32_t reg = 2; return c.EncodeMemoryOperand(true, 3, 7, reg, 9, 4, 7, 3, false); }},
      {"store [r12], r1", [](auto& c) { int32_t reg = 1; return c.EncodeMemoryOperand(true, 0, 0, reg, 12, 0, 0, 0, false); }},
      {"ret", [](auto& c) { return c.EmitReturn(); }},
  };
  for (const auto& row : rows) {
    const ruxal_test::AssembledProgram program = ruxal_test::Assemble(row.line);
    // Checked first, so a line the assembler rejects is not reported as an encoder difference.
    ASSERT_EQ(program.error, "") << row.line;
    BVSExecutionImageCompiler c;
    ASSERT_EQ(row.emit(c), nullptr) << row.line;
    EXPECT_EQ(Hex(Code(c)), Hex(program.code)) << row.line;
  }
}

TEST(InstructionEncoder, JumpsReturnTheirDisplacementAndSettleTheCache) {
  BVSExecutionImageCompiler c;
  int32_t reg = 30;
  // The slot is not stored yet: the value is copied into register 1, which now stands for the slot
  // at -8, and memory is out of date until the entry is written back.
  ASSERT_EQ(c.AccessFrameSlot(true, false, 0, reg, -8, 0, 0, false), nullptr);  // dirty cache entry
  uint32_t at = 0;
  ASSERT_EQ(c.EmitConditionalJump(4, 0, &at), nullptr);  // leaves the cache alone
  // The three-byte move comes first, then the opcode at 3 and the tested register at 4, which puts
  // the displacement at 5.
  EXPECT_EQ(at, 5u);
  // The write-back must come before the jump, since code placed after the jump would not run on
  // this path and the frame would keep its old value.
  ASSERT_EQ(c.EmitJump(0, &at), nullptr);  // writes the slot back first
  EXPECT_EQ(Hex(Code(c)), Hex({0x90, 0x01, 0x1E, 0xD3, 0x04, 0, 0, 0, 0, 0x8A, 0x00, 0x01, 0xF8, 0xFF, 0xFF, 0xFF,
                               0xD0, 0, 0, 0, 0}));
  // The write-back takes offsets 9 to 15 and the jump opcode 16.
  EXPECT_EQ(at, 17u);
  // Once written back the entry is also given up, so code after the jump cannot rely on register 1
  // for the slot.
  EXPECT_EQ(c.GetRegisterCache()[1].mapped, 0);
}

// Emitted code runs on the machine: the rewrites keep what the code computes.
TEST(InstructionEncoder, EmittedCodeRunsOnTheMachine) {
  BVSExecutionImageCompiler c;
  ASSERT_EQ(c.EmitMoveImmediate(16, 5), nullptr);
  ASSERT_EQ(c.EmitMoveImmediate(17, 6), nullptr);
  ASSERT_EQ(c.EmitMove(18, 16), nullptr);
  ASSERT_EQ(c.EmitCompareLess(18, 17), nullptr);      // 5 < 6: all ones
  // Rewrites the compare above into 5 >= 6, which is false and gives the same 0 as negating all
  // ones.
  ASSERT_EQ(c.EmitCompareEqual(18, 240), nullptr);    // not: 0 (as cmp.ge)
  ASSERT_EQ(c.EmitMove(19, 17), nullptr);
  ASSERT_EQ(c.EmitAddImmediate(19, 19, 100), nullptr);  // 106, the move folded
  ASSERT_EQ(c.EmitMove(20, 16), nullptr);
  ASSERT_EQ(c.EmitMultiplyImmediate(20, 20, 8), nullptr);  // 40 by a shift
  ASSERT_EQ(c.EmitMultiplyImmediate(21, 17, -3), nullptr);  // -18
  uint32_t skip = 0;
  // The displacement is 0 for now because the target is not yet written; skip receives its place
  // for the patch.
  ASSERT_EQ(c.EmitConditionalNotJump(18, 0, &skip), nullptr);  // r18 is 0: jumps
  ASSERT_EQ(c.EmitMoveImmediate(22, 1), nullptr);
  // A displacement counts from the end of its own four bytes, hence skip + 4. The result is the
  // length of the move being jumped over.
  c.PatchDword(skip, c.GetCodeSize() - (skip + 4));
  // Stops the machine, which then reports kBreak; the code has no return.
  ASSERT_EQ(c.WriteOpcode(0xFD), nullptr);

  ruxal_test::TestMachine machine;
  machine.Load(Code(c));
  // A marker: it survives only if the jump is taken, since the skipped move would set the register
  // to 1.
  machine.registers[22] = 77;
  EXPECT_EQ(machine.Run(), BVSMovena2Processor::Status::kBreak);
  EXPECT_EQ(machine.registers[18], 0u);
  EXPECT_EQ(machine.registers[19], 106u);
  EXPECT_EQ(machine.registers[20], 40u);
  // Registers are unsigned, so the product 6 * -3 has to be read back as signed.
  EXPECT_EQ(static_cast<int64_t>(machine.registers[21]), -18);
  EXPECT_EQ(machine.registers[22], 77u);
}

// A run ending in a copy into a cached register, made on that register itself: where the run
// reads the register before anything but its copy writes the temporary (a square, a first
// operation from the register), and not where a read comes after such a write (the temporary
// then holds another value than the register would).
TEST(InstructionEncoder, RunsReadingTheirTargetAreRenamedOnlyWhileTheCopyHoldsIt) {
  // Both copies go and the work is done on register 2 itself, so register 16 is no longer written.
  // With r2 = 5 and r3 = 7 the first row gives 25 and then 4 either way, because the square reads
  // register 2 while it still equals its copy.
  RunRows({
      {"a square and its remainder made on the local",
       [](auto& c) {
         c.EmitMove(16, 2);
         c.EmitOperation(0xA2, 16, 2);
         c.EmitOperation(0xA4, 16, 3);
         c.EmitMove(2, 16);
         c.DropSpentCopies();
         return nullptr;
       },
       nullptr, {0xA2, 0x02, 0x02, 0xA4, 0x02, 0x03}},
      {"a run whose first operation reads the local",
       [](auto& c) {
         // Reads register 2 in the same instruction that first writes the temporary. Renamed, it
         // reads the old value before replacing it, so r2 * 3 - r3 is unchanged.
         c.EmitMultiplyImmediate(16, 2, 3);
         c.EmitOperation(0xA1, 16, 3);
         c.EmitMove(2, 16);
         c.DropSpentCopies();
         return nullptr;
       },
       nullptr, {0x99, 0x02, 0x02, 0x03, 0x00, 0x00, 0x00, 0xA1, 0x02, 0x03}},
  });
  // Runs that must stay as emitted, because renaming would change their result.
  const struct {
    const char* name;
    std::function<void(BVSExecutionImageCompiler&)> emit;
    std::size_t length;  // the bytes as emitted, every instruction kept
  } kept[] = {
      {"the local read after its copy was written",
       [](auto& c) {
         c.EmitMove(16, 2);
         c.EmitOperation(0xA0, 16, 3);
         // With r2 = 5 and r3 = 3 the temporary goes 5, 8, 3. Made on register 2, the sum would
         // overwrite the 5 and this step would give 8 - 8 = 0.
         c.EmitOperation(0xA1, 16, 2);
         c.EmitMove(2, 16);
       },
       12},
      {"the local read in a run that does not start with its copy",
       [](auto& c) {
         c.EmitMultiplyImmediate(16, 2, 3);
         // With r2 = 5 this is 15 - 5 = 10, but on register 2 itself it would be 15 - 15 = 0.
         c.EmitOperation(0xA1, 16, 2);
         c.EmitMove(2, 16);
       },
       13},
  };
  for (const auto& row : kept) {
    // The same instructions go into two images and only one is asked to drop copies, so the other
    // shows what must remain.
    BVSExecutionImageCompiler plain, dropped;
    row.emit(plain);
    row.emit(dropped);
    dropped.DropSpentCopies();
    EXPECT_EQ(Hex(Code(dropped)), Hex(Code(plain))) << row.name;
    // Guards the comparison above: if an emitter itself folded one of the instructions, both
    // images would still agree but the case would no longer be tested. The first run is four
    // instructions of three bytes, the second 7 + 3 + 3.
    EXPECT_EQ(Code(plain).size(), row.length) << row.name << ": " << Hex(Code(plain));
  }
}
