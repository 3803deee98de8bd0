// Constants as operands: naked immediates take the narrowest range, null pointers and strings
// a temporary register; object mode writes a Load whose form follows the range.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "tests/lindrel/compiler/support/code_bytes.h"
#include "tests/lindrel/compiler/support/recording_compiler.h"

using compilertest::Code;
using compilertest::Hex;
using compilertest::RecordingCompiler;

namespace {

// What LoadConstant returned, null on success, with the operand it filled in.
struct Loaded {
  const char* message;
  BVSTypeInfo operand;
};

// The constant is deleted on return, while the tests go on reading the operand's TypeObject. The
// operand therefore must not depend on the constant that was passed in.
Loaded Load(BVSCompiler& c, BVSObject* constant) {
  std::unique_ptr<BVSObject> owned(constant);
  Loaded out{nullptr, {}};
  out.message = c.LoadConstant(out.operand, constant);
  return out;
}

// The cast is unchecked, so call this only for operands loaded from integer constants.
std::int64_t RangeOf(const BVSTypeInfo& operand) { return static_cast<BVSInteger*>(operand.TypeObject)->GetMask(); }

}  // namespace

// The constants are all made with the full range, so the expected range comes from the value
// alone. 200 is past Int8's 127 and becomes UInt8, while -200 is below -128 and needs Int16. 0 and
// -1 are the two Boolean values, and 1 << 40 fits none of the narrower ranges.
TEST(ConstantLoading, NakedIntegersAreImmediatesOfTheNarrowestRange) {
  const struct {
    std::int64_t value;
    std::int64_t range;
  } rows[] = {
      {0, BVSInteger::kBoolean},       {-1, BVSInteger::kBoolean},     {100, BVSInteger::kInt8},
      {200, BVSInteger::kUInt8},       {-200, BVSInteger::kInt16},     {40000, BVSInteger::kUInt16},
      {-40000, BVSInteger::kInt32},    {4000000000, BVSInteger::kUInt32}, {1LL << 40, BVSInteger::kFull},
  };
  for (const auto& row : rows) {
    RecordingCompiler c;
    c.BeginModule(nullptr, "m");
    c.NakedMode = 1;
    // Measured after BeginModule, so that anything it wrote is not counted as code for the
    // constant.
    const std::uint32_t before = c.Output->GetCodeLength();
    Loaded loaded = Load(c, new BVSInteger(row.value, BVSInteger::kFull));
    ASSERT_EQ(loaded.message, nullptr);
    EXPECT_EQ(RangeOf(loaded.operand), row.range) << row.value;
    EXPECT_EQ(loaded.operand.Flags, BVSTypeInfo::kConstant);
    EXPECT_FALSE(OperandLocation::InRegister(loaded.operand));
    EXPECT_EQ(c.Output->GetCodeLength(), before) << "no code for an immediate";
    EXPECT_EQ(c.TempRegisterCount, 0);
  }
}

// Temporary registers are handed out from 16 upwards: the null pointer gets 16, the string 17, and
// the count ends at 2. The string's operand is a pointer, not a String object.
TEST(ConstantLoading, NakedNullAndStringsTakeATemporaryRegister) {
  RecordingCompiler c;
  c.BeginModule(nullptr, "m");
  c.NakedMode = 1;
  Loaded null = Load(c, MakeTypePointer(nullptr, false));
  ASSERT_EQ(null.message, nullptr);
  EXPECT_EQ(OperandLocation::ValueRegister(null.operand), 16);
  EXPECT_EQ(null.operand.TypeObject->GetKind(), BVSKind::kPointer);
  Loaded text = Load(c, new BVSString(L"ab"));
  ASSERT_EQ(text.message, nullptr);
  EXPECT_EQ(OperandLocation::ValueRegister(text.operand), 17);
  EXPECT_EQ(c.TempRegisterCount, 2);
  ASSERT_EQ(text.operand.TypeObject->GetKind(), BVSKind::kPointer);
  EXPECT_TRUE(c.errors.empty());

  // An array and a reference to an actual Integer are refused through the returned message, not
  // through the error list.
  EXPECT_STREQ(Load(c, new BVSArray).message, "naked モードで不正な定数型です。");
  EXPECT_STREQ(Load(c, MakeTypeReference(new BVSInteger(1))).message, "naked モードで不正な定数型です。");
}

// Temporaries start at 16, so with 112 in use the next one would be number 128, and none is given.
// The failure shows up only in the error list: LoadConstant still returns null, so a caller that
// checks just the message carries on.
TEST(ConstantLoading, NakedRegisterOverflowIsReportedAndCompilationGoesOn) {
  RecordingCompiler c;
  c.BeginModule(nullptr, "m");
  c.NakedMode = 1;
  c.TempRegisterCount = 112;
  Loaded null = Load(c, MakeTypeReference(nullptr));
  EXPECT_EQ(null.message, nullptr);
  ASSERT_EQ(c.errors.size(), 2u);
  EXPECT_EQ(c.errors[0].message, "計算式が複雑すぎます。レジスタが割り当てられませんでした。");
  EXPECT_EQ(c.errors[1].message, "内部エラー：レジスタの割り当が不正です");
}

// Each load is 02 00, a form byte, then the value with its low byte first. An untyped 5 takes form
// 04 with four bytes, while 2^31 and -2^31 both take form 07 with eight. 4000000000 is EE6B2800 in
// hexadecimal and is written 00 28 6B EE. A null reference has a form byte and no value.
TEST(ConstantLoading, ObjectModeLoadForms) {
  const struct {
    const char* what;
    // A function rather than an object, so that a constant exists only once its row runs, and Load
    // then frees it.
    BVSObject* (*make)();
    std::string bytes;
  } rows[] = {
      {"untyped 5", [] { return static_cast<BVSObject*>(new BVSInteger(5)); }, "02 00 04 05 00 00 00 "},
      {"2^31", [] { return static_cast<BVSObject*>(new BVSInteger(1LL << 31)); }, "02 00 07 00 00 00 80 00 00 00 00 "},
      {"-2^31", [] { return static_cast<BVSObject*>(new BVSInteger(-(1LL << 31))); }, "02 00 07 00 00 00 80 FF FF FF FF "},
      {"Uint16 5", [] { return static_cast<BVSObject*>(new BVSInteger(5, BVSInteger::kUInt16)); }, "02 00 0E 05 00 "},
      {"Boolean", [] { return static_cast<BVSObject*>(new BVSInteger(-1, BVSInteger::kBoolean)); }, "02 00 0A FF "},
      {"Int32 -2", [] { return static_cast<BVSObject*>(new BVSInteger(-2, BVSInteger::kInt32)); }, "02 00 0F FE FF FF FF "},
      // A narrow range keeps its own form whatever the value's size.
      {"Uint32 4000000000", [] { return static_cast<BVSObject*>(new BVSInteger(4000000000LL, BVSInteger::kUInt32)); },
       "02 00 10 00 28 6B EE "},
      {"Int16 -2", [] { return static_cast<BVSObject*>(new BVSInteger(-2, BVSInteger::kInt16)); }, "02 00 0D FE FF "},
      {"Int8 -2", [] { return static_cast<BVSObject*>(new BVSInteger(-2, BVSInteger::kInt8)); }, "02 00 0B FE "},
      {"Uint8 200", [] { return static_cast<BVSObject*>(new BVSInteger(200, BVSInteger::kUInt8)); }, "02 00 0C C8 "},
      {"Real 1", [] { return static_cast<BVSObject*>(new BVSReal(1.0)); }, "02 00 05 00 00 00 00 00 00 F0 3F "},
      {"null reference", [] { return MakeTypeReference(nullptr); }, "02 00 01 "},
  };
  for (const auto& row : rows) {
    RecordingCompiler c;
    c.BeginModule(nullptr, "m");
    // The code is compared from here on, leaving out what the module start may have written.
    const std::uint32_t start = c.Output->GetCodeLength();
    Loaded loaded = Load(c, row.make());
    ASSERT_EQ(loaded.message, nullptr) << row.what;
    std::vector<std::uint8_t> code = Code(*c.Output);
    EXPECT_EQ(Hex(std::vector<std::uint8_t>(code.begin() + start, code.end())), row.bytes) << row.what;
    EXPECT_EQ(loaded.operand.Flags, BVSTypeInfo::kConstant) << row.what;
  }
}

// The constant is declared UInt64 but its operand comes back with the full range. A null pointer,
// which naked mode accepts, is refused here.
TEST(ConstantLoading, ObjectModeLargeValueKeepsAFullRangeAndStringsAreReferenced) {
  RecordingCompiler c;
  c.BeginModule(nullptr, "m");
  Loaded wide = Load(c, new BVSInteger(1LL << 40, BVSInteger::kUInt64));
  ASSERT_EQ(wide.message, nullptr);
  EXPECT_EQ(RangeOf(wide.operand), BVSInteger::kFull);
  Loaded text = Load(c, new BVSString(L"hello"));
  ASSERT_EQ(text.message, nullptr);
  EXPECT_EQ(text.operand.TypeObject->GetKind(), BVSKind::kString);
  EXPECT_EQ(NameToUTF8(static_cast<BVSString*>(text.operand.TypeObject)->GetText()), "hello");
  EXPECT_STREQ(Load(c, MakeTypePointer(nullptr, false)).message, "不正な定数型です。");
}

// The same class is loaded twice, and only the image's symbol table changes in between. Unlike the
// other object-mode loads, the operand is not flagged constant, and its type refers to the class
// by name.
TEST(ConstantLoading, ObjectModeStructureIsLoadedByNameOrByItsSymbol) {
  RecordingCompiler c;
  BVSExecutionImage image;
  c.BeginModule(&image, "m");
  BVSClassInfo info;
  info.SetName(L"Point");
  info.SetFullName(L"Point");
  const std::uint32_t start = c.Output->GetCodeLength();
  Loaded loaded = Load(c, new BVSStructure(&info));
  ASSERT_EQ(loaded.message, nullptr);
  std::vector<std::uint8_t> code = Code(*c.Output);
  // The form byte sits at start + 2, so at least three new bytes must exist before it is read.
  ASSERT_GE(code.size(), start + 3u);
  EXPECT_EQ(code[start + 2], 0) << "form 0: the class name";
  EXPECT_EQ(loaded.operand.Flags, 0u);
  EXPECT_EQ(loaded.operand.TypeObject->GetKind(), BVSKind::kByName);

  // Once the image has a symbol of that name, the class is loaded by that symbol.
  image.RegisterSymbol(L"Point");
  const std::uint32_t symbol = image.FindSymbol(L"Point");
  // With the next check, this makes sure that the symbol lies between 0 and 0x7FFFFFFE before it
  // is compared with the written code.
  ASSERT_LT(static_cast<std::int32_t>(symbol), 0x7FFFFFFF);
  ASSERT_GE(static_cast<std::int32_t>(symbol), 0);
  const std::uint32_t again = c.Output->GetCodeLength();
  Loaded bySymbol = Load(c, new BVSStructure(&info));
  ASSERT_EQ(bySymbol.message, nullptr);
  code = Code(*c.Output);
  // Two opening bytes, the form byte and a four-byte symbol make seven.
  ASSERT_EQ(code.size(), again + 7u);
  EXPECT_EQ(code[again + 2], 9) << "form 9: the class's symbol";
  std::uint32_t written = 0;
  // Rebuilds the symbol with the low byte first: the byte at again + 3 is bits 0 to 7, and the one
  // at again + 6 is bits 24 to 31.
  for (int i = 0; i < 4; ++i) written |= static_cast<std::uint32_t>(code[again + 3 + i]) << (8 * i);
  EXPECT_EQ(written, symbol);
}
