// Unary and special operators: the object-mode bytes of the increments, naked folding of
// constants, the register forms, and the word operators on pointers and values.
#include <gtest/gtest.h>

#include <string>

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "tests/lindrel/compiler/expressions/expression_support.h"
#include "tests/lindrel/compiler/support/code_bytes.h"

using compilertest::CodeFrom;
using compilertest::CompileExpression;
using compilertest::Compiled;
using compilertest::Hex;
using compilertest::RecordingCompiler;

namespace {

constexpr char kNotLvalue[] = "インクリメント・デクリメント演算子が左辺値として不正な型に指定されています";
constexpr char kTemporaryAddress[] = "一時オブジェクトへのポインタは評価できません";

// A function with Integer locals a (0) and x (1) and a pointer local p (2) to Int32; the
// image knows the native classes Integer and Real, as the prelude declares them.
struct Function {
  explicit Function(bool naked = false) {
    for (const wchar_t* name : {L"Integer", L"Real"}) {
      auto* info = new BVSClassInfo;
      info->SetFullName(name);
      info->SetName(name);
      info->Flags = BVSClassInfo::kNative;
      image.AddClassInfo(info);
    }
    c.BeginModule(&image, "m");
    c.NakedMode = naked ? 1 : 0;
    start = c.Output->GetCodeLength();
    auto* nest = new BVSCompiler::EControlNest;
    nest->Kind = 26;
    c.ControlNests.Add(nest);
    c.AddLocalVariable(nest, L"a", new BVSTypeInfo(0, new BVSInteger));
    c.AddLocalVariable(nest, L"x", new BVSTypeInfo(0, new BVSInteger));
    c.AddLocalVariable(nest, L"p",
                       new BVSTypeInfo(naked ? BVSTypeInfo::kNaked : 0,
                                       MakeTypePointer(new BVSInteger(0, BVSInteger::kInt32), false)));
  }
  Compiled Run(const wchar_t* text) { return CompileExpression(c, text); }
  // The code written since the module began.
  std::vector<std::uint8_t> Code() { return CodeFrom(*c.Output, start); }
  BVSExecutionImage image;
  RecordingCompiler c;
  std::uint32_t start = 0;
};

std::int64_t ValueOf(const BVSTypeInfo& o) { return static_cast<BVSInteger*>(o.TypeObject)->GetValue(); }
std::int64_t RangeOf(const BVSTypeInfo& o) { return static_cast<BVSInteger*>(o.TypeObject)->GetMask(); }

BVSTypeInfo InRegister(BVSCompiler& c, BVSObject* type) {
  BVSTypeInfo x(0, type);
  OperandLocation::SetInRegister(x, c.AllocTempRegister());
  return x;
}

}  // namespace

TEST(UnaryOperators, ObjectModeIncrementsStoreThroughTheReference) {
  Function f;
  const Compiled postfix = f.Run(L"x++");
  ASSERT_EQ(postfix.message, "");
  // Load x; Load 1 4 -1; UniExOperate 6; Swap 0,0,1; Load 0 4 1; Store 0; Free.
  EXPECT_EQ(Hex(postfix.code),
            "02 01 04 01 00 00 00 02 01 04 FF FF FF FF 10 06 15 00 00 00 00 00 01 00 00 00 "
            "02 00 04 01 00 00 00 03 00 01 ");
  const Compiled prefix = f.Run(L"--x");
  ASSERT_EQ(prefix.message, "");
  EXPECT_EQ(Hex(prefix.code), "02 01 04 01 00 00 00 02 00 04 FF FF FF FF 03 00 ");
  EXPECT_EQ(f.Run(L"-x").code.back(), 1) << "UniOperate with the operator index";
}

TEST(UnaryOperators, IncrementNeedsAnLvalue) {
  for (bool naked : {false, true}) {
    Function f(naked);
    EXPECT_EQ(f.Run(L"++3").message, kNotLvalue) << naked;
    EXPECT_EQ(f.Run(L"3++").message, kNotLvalue) << naked;
  }
}

// A void operand has no unary operator; naked code has none for an operand without class
// information either. In object mode the logical not of a dynamic value is a Boolean, the
// other operators keep the operand's type.
TEST(UnaryOperators, OperandsWithoutAClass) {
  for (bool naked : {false, true}) {
    Function f(naked);
    BVSTypeInfo result;
    EXPECT_STREQ(f.c.CompileUnaryOperator(result, BVSTypeInfo(), 1), "不正な単項演算子です。") << naked;
  }
  Function naked(true);
  BVSTypeInfo result;
  EXPECT_STREQ(naked.c.CompileUnaryOperator(result, BVSTypeInfo(0, new BVSReference()), 1),
               "naked モードでクラス情報の見つからない単項演算子です");
  EXPECT_TRUE(naked.Code().empty());

  Function object;
  const BVSTypeInfo dynamic(0, new BVSReference());
  BVSTypeInfo negated, inverted;
  ASSERT_EQ(object.c.CompileUnaryOperator(negated, dynamic, 1), nullptr);
  EXPECT_EQ(negated.TypeObject->GetKind(), BVSKind::kReference);
  ASSERT_EQ(object.c.CompileUnaryOperator(inverted, dynamic, 3), nullptr);
  ASSERT_EQ(inverted.TypeObject->GetKind(), BVSKind::kInteger);
  EXPECT_EQ(RangeOf(inverted), BVSInteger::kBoolean);
  EXPECT_EQ(inverted.Flags, 0u);
  EXPECT_EQ(Hex(object.Code()), "0D 01 0D 03 ");
}

TEST(UnaryOperators, NakedConstantsFoldAndNarrow) {
  const struct {
    std::int32_t index;
    std::int64_t value, range, expected, expectedRange;
  } rows[] = {
      {1, 200, BVSInteger::kUInt8, -200, BVSInteger::kInt16},
      {3, 0, BVSInteger::kBoolean, -1, BVSInteger::kBoolean},
      {3, 7, BVSInteger::kInt8, 0, BVSInteger::kBoolean},
      {2, 5, BVSInteger::kInt8, -6, BVSInteger::kInt8},
      {0, 70000, BVSInteger::kInt32, 70000, BVSInteger::kInt32},
  };
  for (const auto& row : rows) {
    Function f(true);
    const BVSTypeInfo constant(BVSTypeInfo::kConstant, new BVSInteger(row.value, row.range));
    BVSTypeInfo result;
    ASSERT_EQ(f.c.CompileUnaryOperator(result, constant, row.index), nullptr) << row.index << " " << row.value;
    EXPECT_EQ(ValueOf(result), row.expected) << row.index << " " << row.value;
    EXPECT_EQ(RangeOf(result), row.expectedRange) << row.index << " " << row.value;
    EXPECT_EQ(result.Flags, BVSTypeInfo::kConstant);
    EXPECT_TRUE(f.Code().empty()) << "a constant writes nothing";
  }
}

TEST(UnaryOperators, NakedRegisterForms) {
  const struct {
    const char* name;
    bool real;
    std::int32_t index;
    const char* message;
    const char* opcode;  // first byte written, or "" for none
  } rows[] = {
      {"+x", false, 0, "", ""},
      {"-x", false, 1, "", "9C"},
      {"not x", false, 2, "", "9D"},
      {"lnot x", false, 3, "", "C1"},
      {"-r", true, 1, "", "9E"},
      {"+r", true, 0, "", ""},
      {"lnot r", true, 3, "実数型に未定義の単項演算子です。", ""},
  };
  for (const auto& row : rows) {
    Function f(true);
    BVSTypeInfo value = InRegister(f.c, row.real ? static_cast<BVSObject*>(new BVSReal(0.0)) : new BVSInteger);
    BVSTypeInfo result;
    const char* m = f.c.CompileUnaryOperator(result, value, row.index);
    EXPECT_EQ(std::string(m != nullptr ? m : ""), row.message) << row.name;
    if (m != nullptr) continue;
    const std::string code = Hex(f.Code());
    EXPECT_EQ(code.substr(0, 2), row.opcode) << row.name << ": " << code;
    EXPECT_EQ(OperandLocation::ValueRegister(result), 16) << row.name;
    if (row.index == 3) { EXPECT_EQ(RangeOf(result), BVSInteger::kBoolean) << row.name; }
  }
}

TEST(UnaryOperators, NakedPointersStepByTheirPointeeAndNegateOnlyLogically) {
  Function f(true);
  BVSTypeInfo pointer = InRegister(f.c, MakeTypePointer(new BVSInteger(0, BVSInteger::kInt32), false));
  BVSTypeInfo result;
  EXPECT_STREQ(f.c.CompileUnaryOperator(result, pointer, 1), "実数型に未定義の単項演算子です。");
  ASSERT_EQ(f.c.CompileUnaryOperator(result, pointer, 3), nullptr);
  EXPECT_EQ(RangeOf(result), BVSInteger::kBoolean);

  // p++ on a pointer to Int32 adds 4 and leaves the old value in the pointer's register.
  Function g(true);
  const Compiled increment = g.Run(L"p++");
  ASSERT_EQ(increment.message, "") << g.c.FirstError();
  const std::string code = Hex(increment.code);
  EXPECT_NE(code.find("98 "), std::string::npos) << code;
  EXPECT_NE(code.find("04 00 00 00 "), std::string::npos) << code;
  EXPECT_EQ(OperandLocation::ValueRegister(increment.operand), 16);
  EXPECT_EQ(g.c.TempRegisterCount, 1);
  EXPECT_TRUE(g.c.errors.empty()) << g.c.FirstError();
}

TEST(SpecialOperators, SizeofInNakedModeIsAConstant) {
  Function f(true);
  const Compiled pointer = f.Run(L"sizeof p");
  ASSERT_EQ(pointer.message, "");
  EXPECT_EQ(ValueOf(pointer.operand), 8);
  EXPECT_TRUE(pointer.code.empty());

  BVSTypeInfo variable(BVSTypeInfo::kNaked, MakeTypeReference(new BVSInteger(0, BVSInteger::kInt32)));
  OperandLocation::SetMemory(variable, 9, -1, 0, -8);
  BVSTypeInfo result;
  ASSERT_EQ(f.c.CompileSpecialOperator(result, variable, 2), nullptr);
  EXPECT_EQ(ValueOf(result), 4);
  EXPECT_EQ(RangeOf(result), BVSInteger::kInt8) << "narrowed like any constant";
  EXPECT_EQ(result.Flags, BVSTypeInfo::kConstant);
}

TEST(SpecialOperators, MessagesOfTheWordOperators) {
  const struct {
    bool naked;
    const wchar_t* text;
    const char* message;
  } rows[] = {
      {false, L"&3", kTemporaryAddress},
      {true, L"&3", kTemporaryAddress},
      {false, L"typeof p", "ポインタへの typeof です"},
      {true, L"typeof x", "naked モードで動的な typeof 演算子です"},
      {false, L"*x", "ポインタでない型への '*' アドレス参照です"},
      {true, L"deselect x", "naked モードでポインタ以外への deselect 演算子です"},
      {false, L"deselect 3", "参照型でないオブジェクトは Deselect できません。"},
  };
  for (const auto& row : rows) {
    Function f(row.naked);
    EXPECT_EQ(f.Run(row.text).message, row.message) << static_cast<int>(row.text[0]) << " naked " << row.naked;
  }
}

// The address of an Array is refused; deleting through a pointer to an Array warns and still
// frees it.
TEST(SpecialOperators, ArraysAsOperandsOfTheWordOperators) {
  for (bool naked : {false, true}) {
    Function f(naked);
    auto* nest = f.c.ControlNests.GetAt(0);
    f.c.AddLocalVariable(nest, L"arr", new BVSTypeInfo(0, new BVSArray));
    f.c.AddLocalVariable(nest, L"q", new BVSTypeInfo(naked ? BVSTypeInfo::kNaked : 0, MakeTypePointer(new BVSArray, false)));
    EXPECT_EQ(f.Run(L"&arr").message, "Array オブジェクトへのポインタは評価できません") << naked;
    const Compiled freed = f.Run(L"deselect q");
    EXPECT_EQ(freed.message, "") << naked;
    ASSERT_EQ(f.c.warnings.size(), 1u) << naked;
    EXPECT_EQ(f.c.warnings[0].message, "配列ポインタに対して deselect が使用されています");
  }
}

TEST(SpecialOperators, ObjectModeCodes) {
  Function f;
  const Compiled address = f.Run(L"&x");
  ASSERT_EQ(address.message, "");
  EXPECT_EQ(Hex(address.code), "02 01 04 01 00 00 00 18 00 00 00 00 ");
  ASSERT_EQ(address.operand.TypeObject->GetKind(), BVSKind::kPointer);

  const Compiled type = f.Run(L"typeof x");
  EXPECT_EQ(Hex(type.code).substr(21), "10 03 ");
  EXPECT_EQ(type.operand.TypeObject->GetKind(), BVSKind::kString);

  const Compiled size = f.Run(L"sizeof x");
  EXPECT_EQ(Hex(size.code).substr(21), "10 02 ") << "the size of an object value is taken at run time";

  const Compiled pointee = f.Run(L"*p");
  ASSERT_EQ(pointee.message, "");
  EXPECT_EQ(Hex(pointee.code).substr(21), "1A 0F ") << "NakedDereference with the Int32 storage code";
}
