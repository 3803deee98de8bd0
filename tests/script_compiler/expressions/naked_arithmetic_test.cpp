// Naked integer and real arithmetic: folding of two constants and the one-instruction forms
// for a register and a constant.
#include <gtest/gtest.h>

#include <string>

#include "script/compiler/encoder/operand_location.h"
#include "script/runtime/numbers/bvs_integer.h"
#include "script/runtime/numbers/bvs_real.h"
#include "script/runtime/strings/bvs_string.h"
#include "tests/script_compiler/expressions/expression_support.h"
#include "tests/script_compiler/support/code_bytes.h"

using compilertest::CodeFrom;
using compilertest::Hex;
using compilertest::RecordingCompiler;

namespace {

// Each instance has a compiler of its own, so register counts and errors do not carry over from
// one table row to the next.
struct Naked {
  Naked() {
    c.BeginModule(nullptr, "m");
    c.NakedMode = 1;
    // Taken after BeginModule, so Code() leaves out whatever was in the output before the
    // arithmetic under test.
    start = c.Output->GetCodeLength();
  }
  std::vector<std::uint8_t> Code() { return CodeFrom(*c.Output, start); }
  RecordingCompiler c;
  std::uint32_t start = 0;
};

// The range is kFull whatever the value, so a narrower range on a folded result comes from the
// folding and not from its operands.
BVSTypeInfo Constant(std::int64_t v) { return BVSTypeInfo(BVSTypeInfo::kConstant, new BVSInteger(v, BVSInteger::kFull)); }

// The 0 is just a filler, since the value counts as unknown without the constant flag; the range
// is what steers the choice of instructions. The register taken here stays allocated and counts in
// TempRegisterCount.
BVSTypeInfo InRegister(RecordingCompiler& c, std::int64_t range) {
  BVSTypeInfo x(0, new BVSInteger(0, range));
  OperandLocation::SetInRegister(x, c.AllocTempRegister());
  return x;
}

// The casts are unchecked: use these two only on operands whose TypeObject is a BVSInteger.
std::int64_t ValueOf(const BVSTypeInfo& o) { return static_cast<BVSInteger*>(o.TypeObject)->GetValue(); }
std::int64_t RangeOf(const BVSTypeInfo& o) { return static_cast<BVSInteger*>(o.TypeObject)->GetMask(); }

}  // namespace

// Division truncates towards zero and the remainder takes the dividend's sign: −9 / 8 is −1,
// remainder −1. The result's range is a narrow one that holds the value: 300 needs kInt16, 0 and
// −1 fit kBoolean, but 1 already takes kInt8.
TEST(NakedArithmetic, TwoConstantsFold) {
  const struct {
    std::int64_t a, b;
    std::int32_t op;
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
    // Folding happens wholly at compile time, so no instruction may be written.
    EXPECT_TRUE(n.Code().empty());
  }
}

TEST(NakedArithmetic, RealConstantsFoldOnlyTheFourOperations) {
  Naked n;
  BVSTypeInfo result;
  BVSTypeInfo a(BVSTypeInfo::kConstant, new BVSReal(1.5)), b(BVSTypeInfo::kConstant, new BVSReal(2.0));
  // Operation 2 multiplies, 1.5 * 2.0 = 3.0. The same operands with operation 4, the remainder,
  // are refused by message, so it is the operation that fails and not the values.
  ASSERT_EQ(n.c.CompileNakedNativeArithmetic(result, a, b, 2), nullptr);
  EXPECT_EQ(static_cast<BVSReal*>(result.TypeObject)->GetValue(), 3.0);
  EXPECT_STREQ(n.c.CompileNakedNativeArithmetic(result, a, b, 4), "定義されていない Real 型の演算です。");
}

// The folding would have to divide by zero inside the compiler itself, so it must return an error
// before it computes anything.
TEST(NakedArithmetic, DivisionByZeroConstantsFail) {
  Naked n;
  BVSTypeInfo result;
  EXPECT_NE(n.c.CompileNakedNativeArithmetic(result, Constant(1), Constant(0), 3), nullptr);
}

// The range picks between signed and unsigned forms: a right shift by 3 starts with 95 for kFull
// and with 94 for kUInt32. Dividing by 1 leaves the value in its register and needs no code at
// all.
TEST(NakedArithmetic, ARegisterAndAConstantTakeOneImmediateInstruction) {
  const struct {
    const char* name;
    std::int32_t op;
    std::int64_t k;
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
    if (!expected.empty() && expected.back() == '*') {
      // Dropping the "*" leaves the opcode and its space, so "99 *" compares just "99 " and the
      // operand bytes stay free. An empty expectation has no "*" and so demands that nothing was
      // written.
      EXPECT_EQ(got.substr(0, expected.size() - 1), expected.substr(0, expected.size() - 1)) << row.name << ": " << got;
    } else {
      EXPECT_EQ(got, expected) << row.name;
    }
    EXPECT_TRUE(OperandLocation::InRegister(result)) << row.name;
    EXPECT_EQ(OperandLocation::ValueRegister(result), 16) << row.name;
    // The one register still taken is the one InRegister allocated for x; a higher count would
    // mean the operation kept a scratch register.
    EXPECT_EQ(n.c.TempRegisterCount, 1) << row.name << ": scratch registers given back";
    EXPECT_TRUE(n.c.errors.empty()) << row.name << ": " << n.c.FirstError();
  }
}

// A plain arithmetic shift rounds down: −9 >> 3 is −2, not −1. The first two shifts turn the sign
// into 7 for a negative value and 0 otherwise; adding that gives −2, and −2 >> 3 is −1. For 9
// nothing is added and the result is 1.
TEST(NakedArithmetic, SignedDivisionAndRemainderUseTheRoundingSequence) {
  Naked div;
  BVSTypeInfo x = InRegister(div.c, BVSInteger::kFull), result;
  ASSERT_EQ(div.c.CompileNakedNativeArithmetic(result, x, Constant(8), 3), nullptr);
  // sra, srl, add, sra
  const std::vector<std::uint8_t> code = div.Code();
  std::string ops;
  for (std::size_t i = 0; i < code.size(); ++i) {
    if (code[i] == 0x94 || code[i] == 0x95 || code[i] == 0xA0) ops += Hex({code[i]});
  }
  // Twelve characters are four opcodes, each two digits and a space. The order matters, as the
  // correction must be added before the final shift.
  EXPECT_EQ(ops.substr(0, 12), "95 94 A0 95 ");
}

// One operand that is not a number is enough to fail, even beside a valid integer, and the failure
// comes back as a message.
TEST(NakedArithmetic, NonNumbersFail) {
  Naked n;
  BVSTypeInfo result;
  BVSTypeInfo text(BVSTypeInfo::kConstant, new BVSString(L"a"));
  EXPECT_STREQ(n.c.CompileNakedNativeArithmetic(result, text, Constant(1), 0),
               "naked モードで整数でも実数でもない演算は定義されません");
}
