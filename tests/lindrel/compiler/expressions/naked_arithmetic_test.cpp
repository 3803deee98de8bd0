// Naked integer and real arithmetic: folding of two constants and the one-instruction forms
// for a register and a constant.
#include <gtest/gtest.h>

#include <string>

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "vm/core/processor_context.h"
#include "tests/vm/core/test_machine.h"
#include "tests/lindrel/compiler/expressions/expression_support.h"
#include "tests/lindrel/compiler/support/code_bytes.h"

using compilertest::CodeFrom;
using compilertest::Hex;
using compilertest::RecordingCompiler;

namespace {

// Opens a module with naked mode on and notes where its code starts, so that Code() returns just
// what the tested operation wrote. The tests hand a compiler call one operation on operands made
// by Constant or InRegister, then check the returned message (null for success), the result's
// value, range or register, and the bytes. Some go further and run those bytes on the test machine
// through RunWith. A Naked that is to be checked by its code or register count serves one
// operation, since both add up over its life.
struct Naked {
  Naked() {
    c.BeginModule(nullptr, "m");
    c.NakedMode = 1;
    // Taken after BeginModule, so anything written while the module was opened stays out of
    // Code().
    start = c.Output->GetCodeLength();
  }
  std::vector<std::uint8_t> Code() { return CodeFrom(*c.Output, start); }
  RecordingCompiler c;
  std::uint32_t start = 0;
};

// The operand is typed with the full range whatever its value, so a narrower range on a folded
// result comes from the result's value and not from the operands.
BVSTypeInfo Constant(std::int64_t v) { return BVSTypeInfo(BVSTypeInfo::kConstant, new BVSInteger(v, BVSInteger::kFull)); }

// Only the range of the type object counts here; its value 0 is a placeholder, and flags of 0 keep
// the operand from being folded as a constant.
BVSTypeInfo InRegister(RecordingCompiler& c, std::int64_t range) {
  BVSTypeInfo x(0, new BVSInteger(0, range));
  // The first temporary register of a fresh Naked is 16. The tests that expect the result in
  // register 16, and RunWith, which puts x there, depend on this being the first allocation.
  OperandLocation::SetInRegister(x, c.AllocTempRegister());
  return x;
}

// The casts here and in RangeOf are unchecked: the operand must hold a BVSInteger, so assert that
// the operation succeeded before calling them.
std::int64_t ValueOf(const BVSTypeInfo& o) { return static_cast<BVSInteger*>(o.TypeObject)->GetValue(); }
std::int64_t RangeOf(const BVSTypeInfo& o) { return static_cast<BVSInteger*>(o.TypeObject)->GetMask(); }

}  // namespace

TEST(NakedArithmetic, TwoConstantsFold) {
  const struct {
    std::int64_t a, b;
    std::int32_t op;
    // The expected range is the narrowest that holds the value: 200 + 100 = 300 is past Int8 and
    // gives Int16. Boolean holds 0 and -1, as true is -1, so -9 / 8 = -1 is Boolean while 9 / 8 =
    // 1 needs Int8. Division truncates: -9 / 8 is -1, not -2, and leaves the remainder -1.
    std::int64_t value, range;
  } rows[] = {
      {2, 3, 0, 5, BVSInteger::kInt8},     {200, 100, 0, 300, BVSInteger::kInt16}, {1, 1, 1, 0, BVSInteger::kBoolean},
      {-9, 1, 3, -9, BVSInteger::kInt8},   {-9, 1, 4, 0, BVSInteger::kBoolean},    {-9, 8, 3, -1, BVSInteger::kBoolean},
      {-9, 8, 4, -1, BVSInteger::kBoolean}, {9, 1, 3, 9, BVSInteger::kInt8},       {9, 1, 4, 0, BVSInteger::kBoolean},
      {9, 8, 3, 1, BVSInteger::kInt8},     {9, 8, 4, 1, BVSInteger::kInt8},
  };
  for (const auto& row : rows) {
    Naked n;
    BVSTypeInfo result;
    ASSERT_EQ(n.c.CompileNakedNativeArithmetic(result, Constant(row.a), Constant(row.b), row.op), nullptr);
    EXPECT_EQ(ValueOf(result), row.value) << row.a << " op " << row.op << " " << row.b;
    EXPECT_EQ(RangeOf(result), row.range) << row.a << " op " << row.op << " " << row.b;
    EXPECT_EQ(result.Flags, BVSTypeInfo::kConstant);
    // A folded result lives in its operand description alone; the code must not grow at all.
    EXPECT_TRUE(n.Code().empty());
  }
}

TEST(NakedArithmetic, RealConstantsFoldOnlyTheFourOperations) {
  Naked n;
  BVSTypeInfo result;
  BVSTypeInfo a(BVSTypeInfo::kConstant, new BVSReal(1.5)), b(BVSTypeInfo::kConstant, new BVSReal(2.0));
  ASSERT_EQ(n.c.CompileNakedNativeArithmetic(result, a, b, 2), nullptr);
  EXPECT_EQ(static_cast<BVSReal*>(result.TypeObject)->GetValue(), 3.0);
  // Operation 4, the remainder, has no Real form even for two constants. The failure comes back as
  // the message itself.
  EXPECT_STREQ(n.c.CompileNakedNativeArithmetic(result, a, b, 4), "定義されていない Real 型の演算です。");
}

// The lowest integer divided by -1 stops the machine as a zero divisor does (its registers'
// divide raises the zero-division status), so both fail when folded too; -1 by it folds.
TEST(NakedArithmetic, DivisionByZeroConstantsFail) {
  const struct {
    std::int64_t a, b;
    std::int32_t op;
    // INT64_MIN / -1 would be 2^63, one more than INT64_MAX, so it cannot be represented. The last
    // two rows guard against refusing too much: -1 / INT64_MIN is 0 and INT64_MIN / 1 is
    // INT64_MIN.
    bool fails;
  } rows[] = {
      {1, 0, 3, true},          {1, 0, 4, true},         {INT64_MIN, -1, 3, true},
      {INT64_MIN, -1, 4, true}, {-1, INT64_MIN, 3, false}, {INT64_MIN, 1, 3, false},
  };
  for (const auto& row : rows) {
    Naked n;
    BVSTypeInfo result;
    const char* failed = n.c.CompileNakedNativeArithmetic(result, Constant(row.a), Constant(row.b), row.op);
    EXPECT_EQ(failed != nullptr, row.fails) << row.a << " op " << row.op << " " << row.b;
  }
}

TEST(NakedArithmetic, ARegisterAndAConstantTakeOneImmediateInstruction) {
  const struct {
    const char* name;
    std::int32_t op;
    std::int64_t k;
    // The range tells the compiler whether x can be negative. A UInt32 x needs no rounding step
    // before the shift for x / 8; a full-range x does.
    std::int64_t range;
    const char* bytes;  // expected code as hex, or a prefix when it ends with "*"
  } rows[] = {
      {"x * 3", 2, 3, BVSInteger::kFull, "99 *"},
      {"x * 2^32 is a shift by 32", 2, 4294967296LL, BVSInteger::kFull, "96 *"},
      {"x / 1 writes nothing", 3, 1, BVSInteger::kFull, ""},
      {"x mod 1 is zero", 4, 1, BVSInteger::kFull, "A7 *"},
      {"unsigned x / 8 is one shift", 3, 8, BVSInteger::kUInt32, "95 *"},
      {"signed x / 8 rounds first", 3, 8, BVSInteger::kFull, "95 *"},
      {"unsigned x mod 8 masks", 4, 8, BVSInteger::kUInt32, "94 *"},
      {"signed shift right", 10, 3, BVSInteger::kFull, "95 *"},
      {"unsigned shift right", 10, 3, BVSInteger::kUInt32, "94 *"},
  };
  for (const auto& row : rows) {
    Naked n;
    BVSTypeInfo x = InRegister(n.c, row.range);
    BVSTypeInfo result;
    ASSERT_EQ(n.c.CompileNakedNativeArithmetic(result, x, Constant(row.k), row.op), nullptr) << row.name;
    const std::string expected = row.bytes;
    const std::string got = Hex(n.Code());
    // Hex writes every byte as two digits and a space, so dropping the star from "99 *" leaves "99
    // ", which matches one whole opcode. An empty expectation has to skip this branch: back() is
    // undefined on an empty string, and the exact comparison below then demands that no code was
    // written.
    if (!expected.empty() && expected.back() == '*') {
      EXPECT_EQ(got.substr(0, expected.size() - 1), expected.substr(0, expected.size() - 1)) << row.name << ": " << got;
    } else {
      EXPECT_EQ(got, expected) << row.name;
    }
    EXPECT_TRUE(OperandLocation::InRegister(result)) << row.name;
    // The result takes over the operand's own register, also for x / 1, where no instruction is
    // written.
    EXPECT_EQ(OperandLocation::ValueRegister(result), 16) << row.name;
    // The one register still counted is the one holding the result.
    EXPECT_EQ(n.c.TempRegisterCount, 1) << row.name << ": scratch registers given back";
    EXPECT_TRUE(n.c.errors.empty()) << row.name << ": " << n.c.FirstError();
  }
}

// An arithmetic shift alone rounds down: -9 >> 3 is -2. The first two shifts turn the sign into a
// bias, 7 for a negative x and 0 otherwise, so -9 + 7 = -2 and the last shift gives -1, the
// truncated quotient.
TEST(NakedArithmetic, SignedDivisionAndRemainderUseTheRoundingSequence) {
  Naked div;
  BVSTypeInfo x = InRegister(div.c, BVSInteger::kFull), result;
  ASSERT_EQ(div.c.CompileNakedNativeArithmetic(result, x, Constant(8), 3), nullptr);
  // sra, srl, add, sra
  const std::vector<std::uint8_t> code = div.Code();
  std::string ops;
  for (std::size_t i = 0; i < code.size(); ++i) {
    // Keeps the opcodes of the sequence in the order they appear and drops the register numbers
    // and shift counts between them.
    if (code[i] == 0x94 || code[i] == 0x95 || code[i] == 0xA0) ops += Hex({code[i]});
  }
  // Twelve characters are four opcodes of two digits and a space.
  EXPECT_EQ(ops.substr(0, 12), "95 94 A0 95 ");
}

TEST(NakedArithmetic, NonNumbersFail) {
  Naked n;
  BVSTypeInfo result;
  // The text is a constant and the other operand an integer, so it is the operand's type that
  // makes the operation fail.
  BVSTypeInfo text(BVSTypeInfo::kConstant, new BVSString(L"a"));
  EXPECT_STREQ(n.c.CompileNakedNativeArithmetic(result, text, Constant(1), 0),
               "naked モードで整数でも実数でもない演算は定義されません");
}

namespace {

// Runs the code written since the module began with r16 = x; the value left in r16.
std::int64_t RunWith(Naked& n, std::int64_t x) {
  std::vector<std::uint8_t> code = n.Code();
  // The fragment has no end of its own; this byte stops the machine with the kBreak status
  // expected below. It is added to a copy, so the compiler's output stays as it was.
  code.push_back(0xFD);
  ruxal_test::TestMachine machine;
  machine.Load(code);
  // The casts to unsigned here and back on return keep the bit pattern, so negative values pass
  // through unchanged.
  machine.registers[16] = static_cast<std::uint64_t>(x);
  EXPECT_EQ(machine.Run(), BVSMovena2Processor::Status::kBreak);
  return static_cast<std::int64_t>(machine.registers[16]);
}

BVSTypeInfo Typed(RecordingCompiler& c, std::int64_t range) { return InRegister(c, range); }

std::uint8_t FirstOpcode(Naked& n) {
  const std::vector<std::uint8_t> code = n.Code();
  // Empty code gives 0, which fails the opcode comparison instead of reading past the end.
  return code.empty() ? 0 : code[0];
}

}  // namespace

TEST(NakedArithmetic, DivisionAndRemainderByPowersOfTwoRunRight) {
  // x / 1 is x and x mod 1 is 0 for negative x too; x / 8 and x mod 8 round toward zero.
  const struct {
    std::int32_t op;
    std::int64_t k, x, expected;
  } rows[] = {
      {3, 1, -9, -9}, {4, 1, -9, 0}, {3, 8, -9, -1}, {4, 8, -9, -1},
      {3, 1, 9, 9},   {4, 1, 9, 0},  {3, 8, 9, 1},   {4, 8, 9, 1},
  };
  for (const auto& row : rows) {
    Naked n;
    BVSTypeInfo x = InRegister(n.c, BVSInteger::kFull);
    BVSTypeInfo result;
    ASSERT_EQ(n.c.CompileNakedNativeArithmetic(result, x, Constant(row.k), row.op), nullptr);
    // RunWith loads and reads register 16 only, so a result anywhere else would make the run
    // meaningless.
    ASSERT_EQ(OperandLocation::ValueRegister(result), 16);
    EXPECT_EQ(RunWith(n, row.x), row.expected) << row.x << " op " << row.op << " " << row.k;
  }
}

TEST(NakedArithmetic, SignedRemaindersByPowersOfTwoMatchTheDivision) {
  // Every mask width, the masks the machine holds in constant registers among them, against
  // the processor's own truncating remainder; the extremes included.
  const std::int64_t divisors[] = {2, 4, 8, 256, 65536, 4294967296LL, std::int64_t{1} << 62};
  // The values lie on and beside the mask edges: -256 mod 256 is 0, while -65537 mod 65536 and
  // -4294967297 mod 4294967296 are both -1. A plain mask would give a positive remainder for these
  // last two.
  const std::int64_t values[] = {0, 1, -1, 9, -9, 255, -255, -256, 65537, -65537, INT64_MAX, INT64_MIN,
                                 INT64_MIN + 1, -4294967297LL};
  for (const std::int64_t k : divisors) {
    for (const std::int64_t x : values) {
      Naked n;
      BVSTypeInfo r = InRegister(n.c, BVSInteger::kFull);
      BVSTypeInfo result;
      ASSERT_EQ(n.c.CompileNakedNativeArithmetic(result, r, Constant(k), 4), nullptr);
      ASSERT_EQ(OperandLocation::ValueRegister(result), 16);
      // C++ truncates as well, so x % k takes the sign of x. The divisors are all 2 or more, which
      // keeps INT64_MIN % -1, undefined in C++, out of the loop.
      EXPECT_EQ(RunWith(n, x), x % k) << x << " mod " << k;
    }
  }
}

TEST(NakedArithmetic, TwoRegistersTypeTheirResult) {
  // With these options a product keeps its operands' type: Int8 * Int8 stays Int8 instead of
  // widening to Int16, with the same opcode.
  const std::int64_t cLike =
      BVSCompiler::kCStyleCast | BVSCompiler::kCStyleBasicType | BVSCompiler::kCompatibleInt32 | BVSCompiler::kDefaultNaked;
  const struct {
    const char* name;
    std::int64_t left, right;
    std::int32_t op;
    bool cOptions;
    // Width and signedness of both operands choose the opcode: Uint32 / Uint32 takes BA, Int32 /
    // Int8 takes BB, and Int32 / Uint32 takes A3, as Int16 / Integer does.
    std::uint8_t opcode;
    // The result's range can be wider than both operands. Int8 * Int8 reaches -128 * -128 = 16384
    // and needs Int16; Int32 mod Uint8 runs from -254 to 254 and needs Int16 too. A Boolean
    // divisor can be -1, so Uint32 / Boolean can reach -4294967295, which takes the full range.
    std::int64_t range;
  } rows[] = {
      {"Int8 * Int8", BVSInteger::kInt8, BVSInteger::kInt8, 2, false, 0xB9, BVSInteger::kInt16},
      {"Int8 * Int8, C-like", BVSInteger::kInt8, BVSInteger::kInt8, 2, true, 0xB9, BVSInteger::kInt8},
      {"Int32 * Uint32", BVSInteger::kInt32, BVSInteger::kUInt32, 2, false, 0xA2, BVSInteger::kFull},
      {"Uint16 * Uint8", BVSInteger::kUInt16, BVSInteger::kUInt8, 2, false, 0xB8, BVSInteger::kUInt32},
      // A quotient takes the wider of its operands' widths: a narrower divisor does not cut it.
      {"Int32 / Int8", BVSInteger::kInt32, BVSInteger::kInt8, 3, false, 0xBB, BVSInteger::kInt32},
      {"Int8 / Int32", BVSInteger::kInt8, BVSInteger::kInt32, 3, false, 0xBB, BVSInteger::kInt32},
      {"Uint16 / Uint8", BVSInteger::kUInt16, BVSInteger::kUInt8, 3, false, 0xBA, BVSInteger::kUInt16},
      {"Integer / Int16", BVSInteger::kFull, BVSInteger::kInt16, 3, false, 0xBB, BVSInteger::kFull},
      {"Uint16 / Int16", BVSInteger::kUInt16, BVSInteger::kInt16, 3, false, 0xBB, BVSInteger::kInt32},
      {"Uint32 / Uint32", BVSInteger::kUInt32, BVSInteger::kUInt32, 3, false, 0xBA, BVSInteger::kUInt32},
      {"Int16 / Integer", BVSInteger::kInt16, BVSInteger::kFull, 3, false, 0xA3, BVSInteger::kFull},
      {"Int32 mod Uint8", BVSInteger::kInt32, BVSInteger::kUInt8, 4, false, 0xBD, BVSInteger::kInt16},
      {"Uint8 mod Int16", BVSInteger::kUInt8, BVSInteger::kInt16, 4, false, 0xBD, BVSInteger::kInt16},
      {"Int32 >> Integer", BVSInteger::kInt32, BVSInteger::kFull, 10, false, 0xA9, BVSInteger::kInt32},
      {"Uint32 >> Int8", BVSInteger::kUInt32, BVSInteger::kInt8, 10, false, 0xA8, BVSInteger::kUInt32},
      {"Int8 + Int32", BVSInteger::kInt8, BVSInteger::kInt32, 0, false, 0xA0, BVSInteger::kInt32},
      // The mixed-sign corners of the multiplication, quotient and remainder tables.
      {"Uint32 * Int8", BVSInteger::kUInt32, BVSInteger::kInt8, 2, false, 0xA2, BVSInteger::kFull},
      {"Uint16 * Int8", BVSInteger::kUInt16, BVSInteger::kInt8, 2, false, 0xB9, BVSInteger::kInt32},
      {"Int32 / Uint32", BVSInteger::kInt32, BVSInteger::kUInt32, 3, false, 0xA3, BVSInteger::kInt32},
      {"Uint8 / Int32", BVSInteger::kUInt8, BVSInteger::kInt32, 3, false, 0xBB, BVSInteger::kFull},
      {"Int32 / Boolean", BVSInteger::kInt32, BVSInteger::kBoolean, 3, false, 0xBB, BVSInteger::kInt32},
      {"Uint32 / Boolean", BVSInteger::kUInt32, BVSInteger::kBoolean, 3, false, 0xBB, BVSInteger::kFull},
      {"Int16 mod Uint32", BVSInteger::kInt16, BVSInteger::kUInt32, 4, false, 0xA4, BVSInteger::kFull},
      {"Uint16 mod Boolean", BVSInteger::kUInt16, BVSInteger::kBoolean, 4, false, 0xBD, BVSInteger::kInt8},
  };
  for (const auto& row : rows) {
    Naked n;
    if (row.cOptions) n.c.Options |= static_cast<std::uint32_t>(cLike);
    // Left and right are made in separate statements so that left surely gets register 16; as
    // arguments of one call their order would be unspecified.
    const BVSTypeInfo left = Typed(n.c, row.left);
    const BVSTypeInfo right = Typed(n.c, row.right);
    BVSTypeInfo result;
    ASSERT_EQ(n.c.EmitNakedArithmetic(result, left, right, row.op), nullptr) << row.name;
    EXPECT_EQ(FirstOpcode(n), row.opcode) << row.name << ": " << Hex(n.Code());
    EXPECT_EQ(RangeOf(result), row.range) << row.name;
    EXPECT_EQ(OperandLocation::ValueRegister(result), 16) << row.name;
    // Two registers were taken; the right operand's is given back and the left one holds the
    // result.
    EXPECT_EQ(n.c.TempRegisterCount, 1) << row.name;
  }
  Naked n;
  BVSTypeInfo result;
  // Operator 8 is refused for integers, so it does not matter here which operand gets which
  // register.
  EXPECT_STREQ(n.c.EmitNakedArithmetic(result, Typed(n.c, BVSInteger::kFull), Typed(n.c, BVSInteger::kFull), 8),
               "naked モードで定義されない整数の演算子です");
}

TEST(NakedArithmetic, ComparisonsFoldOrCompareInRegisters) {
  Naked folded;
  BVSTypeInfo result;
  ASSERT_EQ(folded.c.EmitNakedCompare(result, Constant(3), Constant(5), 2), nullptr);
  // True is -1, all bits set, and its range is Boolean.
  EXPECT_EQ(ValueOf(result), -1);
  EXPECT_EQ(RangeOf(result), BVSInteger::kBoolean);
  EXPECT_EQ(result.Flags, BVSTypeInfo::kConstant);
  EXPECT_TRUE(folded.Code().empty());

  // Unsigned greater-than: cmp.c with the operands exchanged, then a move back.
  Naked greater;
  const BVSTypeInfo a = Typed(greater.c, BVSInteger::kUInt32);
  ASSERT_EQ(greater.c.EmitNakedCompare(result, a, BVSTypeInfo(BVSTypeInfo::kConstant, new BVSInteger(3, BVSInteger::kUInt8)), 4),
            nullptr);
  const std::string code = Hex(greater.Code());
  // Hex 10 and 11 are registers 16 and 17. The constant 3 sits in 17, the exchanged comparison 3 <
  // x leaves its answer there, and the move brings it to 16. The sequence is searched for, not
  // compared whole, because loading the constant comes before it.
  EXPECT_NE(code.find("C6 11 10 90 10 11 "), std::string::npos) << code;
  EXPECT_EQ(RunWith(greater, 5), -1);
  Naked again;
  ASSERT_EQ(again.c.EmitNakedCompare(result, Typed(again.c, BVSInteger::kUInt32),
                                     BVSTypeInfo(BVSTypeInfo::kConstant, new BVSInteger(3, BVSInteger::kUInt8)), 4),
            nullptr);
  // 2 > 3 is false; together with the run on 5 this shows that the operands were exchanged the
  // right way round.
  EXPECT_EQ(RunWith(again, 2), 0);
}

TEST(PointerArithmetic, OffsetsFoldIntoMemoryOperands) {
  const auto pointerTo = [](BVSObject* pointee) {
    BVSTypeInfo p(BVSTypeInfo::kNaked, MakeTypePointer(pointee, false));
    // The pointer operand starts with base register 9, no index register (-1), shift 0 and
    // displacement -16.
    OperandLocation::SetMemory(p, 9, -1, 0, -16);
    return p;
  };
  {
    Naked n;
    BVSTypeInfo index = InRegister(n.c, BVSInteger::kFull);
    BVSTypeInfo result;
    ASSERT_EQ(n.c.EmitPointerArithmetic(result, pointerTo(new BVSInteger(0, BVSInteger::kInt32)), index, 0, 12), nullptr);
    EXPECT_EQ(OperandLocation::IndexRegister(result), 16);
    // An Int32 takes 4 bytes, so the index is scaled by a shift of 2 inside the memory operand and
    // no instruction is needed.
    EXPECT_EQ(OperandLocation::IndexShift(result), 2);
    EXPECT_TRUE(n.Code().empty());
  }
  {
    Naked n;
    BVSTypeInfo result;
    ASSERT_EQ(n.c.EmitPointerArithmetic(result, pointerTo(new BVSInteger(0, BVSInteger::kInt16)), Constant(3), 1, 12),
              nullptr);
    // An Int16 takes 2 bytes: -16 - 3 * 2 = -22.
    EXPECT_EQ(OperandLocation::Displacement(result), -22) << "minus 3 Int16 elements";
  }
  {
    Naked n;
    BVSTypeInfo result;
    EXPECT_STREQ(n.c.EmitPointerArithmetic(result, pointerTo(new BVSInteger), Constant(3), 2, 12),
                 "ポインタへの不正な演算子です");
  }
}

TEST(PointerArithmetic, ComparingWithNullUsesTheZeroRegister) {
  Naked n;
  BVSTypeInfo p = InRegister(n.c, BVSInteger::kFull);
  // Changes the type to a pointer while the operand stays in the register it was given.
  p.SetTypeObject(MakeTypePointer(new BVSInteger, false));
  BVSTypeInfo result;
  ASSERT_EQ(n.c.EmitPointerCompare(result, p, Constant(0), 1), nullptr);
  // 10 is register 16 and F0 the zero register: null is compared directly, without loading a
  // constant into another register.
  EXPECT_EQ(Hex(n.Code()), "C1 10 F0 ");
  EXPECT_EQ(n.c.TempRegisterCount, 1);
  // Among these integer constants 0 stands for null; 5 is not taken as a pointer.
  EXPECT_STREQ(n.c.EmitPointerCompare(result, p, Constant(5), 1), "ポインタの比較対象がポインタでありません");
  // The operands are the valid pair from above, so it is operator 2 that is refused.
  EXPECT_STREQ(n.c.EmitPointerCompare(result, p, Constant(0), 2), "不正なポインタの比較演算子です");
}
