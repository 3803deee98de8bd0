// The temporary-register stack of naked code and the value primitives of both back ends.
#include <gtest/gtest.h>

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "tests/lindrel/compiler/expressions/expression_support.h"
#include "tests/lindrel/compiler/support/code_bytes.h"

using compilertest::CodeFrom;
using compilertest::Hex;
using compilertest::RecordingCompiler;

namespace {

// Both messages are compared whole, so a change to the compiler's wording has to be made here too.
const char kTooComplex[] = "計算式が複雑すぎます。レジスタが割り当てられませんでした。";
const char kBadRegisterUse[] = "内部エラー：レジスタの割り当が不正です";

// Runs one compiler in either naked or object mode. The start offset is taken after BeginModule,
// so Bytes( ) shows only what the test itself emitted.
struct Fixture {
  Fixture(bool naked) {
    c.BeginModule(nullptr, "m");
    c.NakedMode = naked ? 1 : 0;
    start = c.Output->GetCodeLength();
  }
  std::string Bytes() { return Hex(CodeFrom(*c.Output, start)); }
  RecordingCompiler c;
  std::uint32_t start = 0;
};

}  // namespace

// Temporaries are numbered from r16, so 112 of them take r16 to r127. The next call reports the
// error yet still returns 128 and raises the count to 113, which keeps later releases in balance.
TEST(TempRegisters, OneHundredTwelveFitAndTheNextIsReportedOnceButStillCounted) {
  Fixture f(true);
  for (int i = 0; i < 112; ++i) EXPECT_EQ(f.c.AllocTempRegister(), 16 + i);
  EXPECT_TRUE(f.c.errors.empty());
  EXPECT_EQ(f.c.AllocTempRegister(), 128);
  ASSERT_EQ(f.c.errors.size(), 1u);
  EXPECT_EQ(f.c.errors[0].message, kTooComplex);
  // Any reported error fails the module, so going on with r128 never reaches an image.
  EXPECT_EQ(f.c.ErrorCount, 1);
  EXPECT_EQ(f.c.TempRegisterCount, 113);
}

// In naked code popping a value releases a temporary, so each of the two calls reports once. The
// count is not allowed to go below zero.
TEST(TempRegisters, ReleasingWithNoneLiveReportsAndStaysAtZero) {
  Fixture f(true);
  f.c.ReleaseTempRegister();
  f.c.PopValue();
  EXPECT_EQ(f.c.TempRegisterCount, 0);
  ASSERT_EQ(f.c.errors.size(), 2u);
  EXPECT_EQ(f.c.errors[0].message, kBadRegisterUse);
}

// In object code values live on the stack and not in registers: each allocation answers 16, the
// count stays 0, and a release with nothing counted is no error, unlike in naked mode.
TEST(TempRegisters, ObjectModeCountsNothing) {
  Fixture f(false);
  EXPECT_EQ(f.c.AllocTempRegister(), 16);
  EXPECT_EQ(f.c.AllocTempRegister(), 16);
  f.c.ReleaseTempRegister();
  EXPECT_EQ(f.c.TempRegisterCount, 0);
  EXPECT_TRUE(f.c.errors.empty());
}

// Position 0 is the top, here r16. The copy takes a fresh register, r17, which then becomes
// position 0 itself.
TEST(TempRegisters, DuplicateCopiesTheNthFromTheTop) {
  Fixture f(true);
  f.c.AllocTempRegister();
  f.c.DuplicateValue(0);
  EXPECT_EQ(f.c.TempRegisterCount, 2);
  EXPECT_EQ(f.c.GetTempRegister(0), 17);
  EXPECT_TRUE(f.c.errors.empty());
  // move r17, r16
  EXPECT_NE(f.Bytes().find("90 "), std::string::npos) << f.Bytes();
}

// Operands are written low byte first. The short integer form covers -2147483647 to 2147483647, so
// -2^31 takes the eight-byte form although it would fit in 32 bits. Duplicating position 1 is
// written as the offset -2, and a branch with no target yet carries a zero field.
TEST(ValueEmission, ObjectModeBytes) {
  const struct {
    const char* name;
    void (*emit)(BVSCompiler&);
    const char* bytes;
  } rows[] = {
      {"largest short integer", [](BVSCompiler& c) { c.EmitIntegerConstant(2147483647); }, "02 00 04 FF FF FF 7F "},
      {"smallest short integer", [](BVSCompiler& c) { c.EmitIntegerConstant(-2147483647); }, "02 00 04 01 00 00 80 "},
      {"2^31 is long", [](BVSCompiler& c) { c.EmitIntegerConstant(2147483648LL); },
       "02 00 07 00 00 00 80 00 00 00 00 "},
      {"-2^31 is long", [](BVSCompiler& c) { c.EmitIntegerConstant(-2147483648LL); },
       "02 00 07 00 00 00 80 FF FF FF FF "},
      {"real", [](BVSCompiler& c) { c.EmitRealConstant(1.0); }, "02 00 05 00 00 00 00 00 00 F0 3F "},
      {"new array", [](BVSCompiler& c) { c.EmitNewArray(); }, "02 00 02 "},
      {"operate", [](BVSCompiler& c) { c.EmitOperate(3); }, "0C 03 "},
      {"duplicate 1", [](BVSCompiler& c) { c.DuplicateValue(1); }, "02 01 04 FE FF FF FF "},
      {"pop", [](BVSCompiler& c) { c.PopValue(); }, "01 "},
      {"swap 2", [](BVSCompiler& c) { c.EmitSwap(2); }, "15 00 00 00 00 00 02 00 00 00 "},
      {"address of 16", [](BVSCompiler& c) { c.EmitAddressOf(16); }, "18 10 00 00 00 "},
      {"store plain", [](BVSCompiler& c) { c.EmitStoreOperator(0xFF); }, "03 FF "},
      {"compare <", [](BVSCompiler& c) { c.EmitCompareCode(2); }, "0E 02 "},
      {"naked dereference", [](BVSCompiler& c) { c.EmitNakedDereference(4); }, "1A 04 "},
      {"branch on true, kept", [](BVSCompiler& c) { c.EmitConditionalBranch(true, true); }, "07 03 00 00 00 00 "},
      {"branch on false, kept", [](BVSCompiler& c) { c.EmitConditionalBranch(false, true); }, "07 02 00 00 00 00 "},
      {"branch", [](BVSCompiler& c) { c.EmitBranch(); }, "06 00 00 00 00 "},
  };
  for (const auto& row : rows) {
    // A new compiler for each row keeps one row's bytes and errors out of the next.
    Fixture f(false);
    row.emit(f.c);
    EXPECT_EQ(f.Bytes(), row.bytes) << row.name;
  }
}

// A string constant takes 11 bytes: 7 that are the same for each text, then a 4-byte table index.
// The two uses of "hello" must carry the same index, and "other" a different one.
TEST(ValueEmission, StringConstantsShareOneTableEntry) {
  Fixture f(false);
  f.c.EmitStringConstant(L"hello");
  f.c.EmitStringConstant(L"other");
  f.c.EmitStringConstant(L"hello");
  const std::vector<std::uint8_t> code = CodeFrom(*f.c.Output, f.start);
  ASSERT_EQ(code.size(), 3u * 11);
  EXPECT_EQ(Hex({code.begin(), code.begin() + 7}), "02 00 06 00 00 00 80 ");
  // For i = 2 this takes bytes 29 to 32, the index field of the third constant.
  const auto index = [&](int i) { return std::vector<std::uint8_t>(code.begin() + 11 * i + 7, code.begin() + 11 * i + 11); };
  EXPECT_EQ(index(0), index(2));
  EXPECT_NE(index(0), index(1));
}

TEST(ValueEmission, JumpBackIsRelativeToTheEndOfItsField) {
  Fixture f(false);
  const std::uint32_t target = f.c.Output->GetCodeLength();
  // Each pop is the single byte 01, which puts the jump four bytes past its target.
  for (int i = 0; i < 4; ++i) f.c.PopValue();
  f.c.EmitJumpTo(target);
  // Jump at target+4, its field at target+5: displacement = target - (target+9) = -9.
  EXPECT_EQ(f.Bytes(), "01 01 01 01 06 F7 FF FF FF ");
}

// A constant that has not been loaded holds no register. The temporary allocated first is there to
// catch a wrong release: the count would drop from 1 to 0.
TEST(ValueEmission, DiscardingANakedConstantWritesAndReleasesNothing) {
  Fixture f(true);
  BVSTypeInfo constant(BVSTypeInfo::kConstant, new BVSInteger(5));
  f.c.AllocTempRegister();
  f.c.DiscardOperand(constant);
  EXPECT_EQ(f.c.TempRegisterCount, 1);
  EXPECT_EQ(f.Bytes(), "");
}

// Unlike in object code, each constant lands in a temporary of its own, so two of them leave two
// live.
TEST(ValueEmission, NakedConstantsTakeAFreshTemporary) {
  Fixture f(true);
  f.c.EmitIntegerConstant(7);
  f.c.EmitStringConstant(L"x");
  EXPECT_EQ(f.c.TempRegisterCount, 2);
  EXPECT_TRUE(f.c.errors.empty()) << f.c.FirstError();
}

// Once r16 holds the computed address, the old base and the displacement of -16 must be cleared,
// or they would be applied a second time. The operand then owns one temporary, which
// ReleaseOperandRegisters gives back.
TEST(OperandRegisters, AMemoryOperandBecomesItsAddressInARegister) {
  Fixture f(true);
  BVSTypeInfo operand(0, new BVSInteger(0));
  OperandLocation::SetMemory(operand, 9, -1, 0, -16);
  f.c.AllocOperandRegister(operand);
  EXPECT_TRUE(OperandLocation::InRegister(operand));
  EXPECT_FALSE(OperandLocation::IsMemory(operand));
  EXPECT_EQ(OperandLocation::ValueRegister(operand), 16);
  EXPECT_EQ(OperandLocation::BaseRegister(operand), -1);
  EXPECT_EQ(OperandLocation::Displacement(operand), 0);
  EXPECT_EQ(f.c.TempRegisterCount, 1);
  f.c.ReleaseOperandRegisters(operand);
  EXPECT_EQ(f.c.TempRegisterCount, 0);
}

// After loading, the value is found in r16, so the mark has to go or later code would still treat
// the operand as an unloaded constant. A second call must not take another register, since a
// single release is due.
TEST(OperandRegisters, AConstantLosesItsConstantMark) {
  Fixture f(true);
  BVSTypeInfo operand(BVSTypeInfo::kConstant, new BVSInteger(1234567));
  f.c.AllocOperandRegister(operand);
  EXPECT_EQ(operand.Flags & BVSTypeInfo::kConstant, 0u);
  EXPECT_EQ(OperandLocation::ValueRegister(operand), 16);
  f.c.AllocOperandRegister(operand);  // already in a register: nothing more
  EXPECT_EQ(f.c.TempRegisterCount, 1);
}

// The second argument picks the address form, 0 to 3: base alone, with displacement, with index,
// with both; -1 stands for no index. The form shows in the first byte, 80 to 83. With r20 as base,
// form 1 comes out as 83, because the register has moved to the index field (14 hex) beside the
// displacement 16.
TEST(ValueEmission, NakedWordLoadsAndStores) {
  const struct {
    const char* name;
    void (*emit)(BVSCompiler&);
    const char* bytes;
  } rows[] = {
      {"load r3 from [r5]", [](BVSCompiler& c) { c.EmitLoadIndirect(3, 0, 5, 0, -1); }, "80 28 03 "},
      {"load r3 from [r5 + 24]", [](BVSCompiler& c) { c.EmitLoadIndirect(3, 1, 5, 24, -1); }, "81 28 03 18 00 00 00 "},
      {"load r3 from [r5 + r6]", [](BVSCompiler& c) { c.EmitLoadIndirect(3, 2, 5, 0, 6); }, "82 28 06 03 "},
      {"load r3 from [r5 + r6 + 8]", [](BVSCompiler& c) { c.EmitLoadIndirect(3, 3, 5, 8, 6); }, "83 28 06 03 08 00 00 00 "},
      // A base above r15 does not fit the base field: it goes in as the index, with no base.
      {"load r0 from [r20 + 16]", [](BVSCompiler& c) { c.EmitLoadIndirect(0, 1, 20, 16, -1); }, "83 78 14 00 10 00 00 00 "},
      {"store r16 to [r17]", [](BVSCompiler& c) { c.EmitStoreIndirect(16, 17); }, "86 78 11 10 "},
  };
  for (const auto& row : rows) {
    Fixture f(true);
    row.emit(f.c);
    EXPECT_EQ(f.Bytes(), row.bytes) << row.name;
    EXPECT_TRUE(f.c.errors.empty()) << row.name << ": " << f.c.FirstError();
  }
  // The encoder's refusal becomes the compile error of the line; nothing is written.
  Fixture bad(true);
  // Form 4 is the first value past the four used above.
  bad.c.EmitLoadIndirect(3, 4, 5, 0, -1);
  ASSERT_EQ(bad.c.errors.size(), 1u);
  EXPECT_EQ(bad.c.errors[0].message, "内部エラー：アドレッシング・モードが不正です");
  EXPECT_EQ(bad.Bytes(), "");
}
