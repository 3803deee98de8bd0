// Conversions: naked register loading and the in-place scalar conversions, integer narrowing,
// constant casts, the conversion entry's decisions and codes, and conditions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "tests/lindrel/compiler/expressions/expression_support.h"
#include "tests/lindrel/compiler/support/code_bytes.h"

using compilertest::CodeFrom;
using compilertest::CompileExpression;
using compilertest::Hex;
using compilertest::RecordingCompiler;

namespace {

// Calls the compiler's conversion methods directly, without running a program, and compares the
// emitted bytes as hex, the returned message and the recorded warnings. A Module begins a compiler
// module in object or naked mode and remembers an offset in its output; the small builders below
// make the constant, type and register operands the tests pass in. The conversion methods whose
// result is checked return null on success and the message otherwise. Emitted bytes and warnings
// pile up within one Module, so the order of calls in a test matters, and a fresh Module or a new
// mark separates one check from the next.
struct Module {
  explicit Module(bool naked = false) {
    c.BeginModule(nullptr, "m");
    c.NakedMode = naked ? 1 : 0;
    // Taken last, so that anything BeginModule wrote stays out of what Code() returns.
    start = c.Output->GetCodeLength();
  }
  // Reading does not move the start: a second call returns the earlier bytes again with the new
  // ones behind them, unless Mark() came between.
  std::string Code() { return Hex(CodeFrom(*c.Output, start)); }
  void Mark() { start = c.Output->GetCodeLength(); }
  BVSCompiler::EControlNest* Function() {
    auto* nest = new BVSCompiler::EControlNest;
    nest->Kind = 26;
    c.ControlNests.Add(nest);
    return nest;
  }
  RecordingCompiler c;
  std::uint32_t start = 0;
};

// Differs from Type() only in the kConstant flag: with it the object is a value known at compile
// time, without it the object describes a type.
BVSTypeInfo Constant(BVSObject* value) { return BVSTypeInfo(BVSTypeInfo::kConstant, value); }
BVSTypeInfo Type(BVSObject* type, std::uint32_t flags = 0) { return BVSTypeInfo(flags, type); }

// The integer's value 0 is only a filler; the range is what conversions look at. On a fresh Module
// the first operand lands in r16 and the second in r17, which is why expected codes hold 10 or 11
// as their register byte.
BVSTypeInfo InRegister(RecordingCompiler& c, std::int64_t range) {
  BVSTypeInfo x(0, new BVSInteger(0, range));
  OperandLocation::SetInRegister(x, c.AllocTempRegister());
  return x;
}

// The cast is unchecked, so the operand must already be known to hold a BVSInteger.
std::int64_t ValueOf(const BVSTypeInfo& o) { return static_cast<BVSInteger*>(o.TypeObject)->GetValue(); }

// The element object is a template: it gives the array its element type and adds no element.
BVSArray* ArrayOf(BVSObject* element) {
  auto* array = new BVSArray;
  array->SetTemplate(element);
  return array;
}

}  // namespace

TEST(NakedScalars, ConstantsLoadFromTheMachinesConstantRegisters) {
  // Each of these values has a register of its own in the machine, so loading it is a single
  // three-byte move: 10 is the destination r16 and the last byte names the constant register.
  const struct {
    std::int64_t value;
    const char* code;
  } integers[] = {
      {0, "90 10 F0 "},          {1, "90 10 F1 "},          {-1, "90 10 F2 "},
      {255, "90 10 F5 "},        {65535, "90 10 F4 "},      {4294967295, "90 10 F3 "},
  };
  for (const auto& row : integers) {
    Module m(true);
    m.c.LoadIntoRegister(16, Constant(new BVSInteger(row.value)));
    EXPECT_EQ(m.Code(), row.code) << row.value;
  }
  // 2 adds to the zero register; the 32-bit minimum and 2^31 take the long move.
  Module small(true);
  small.c.LoadIntoRegister(16, Constant(new BVSInteger(2)));
  Module wide(true);
  wide.c.LoadIntoRegister(16, Constant(new BVSInteger(2147483648)));
  Module minimum(true);
  minimum.c.LoadIntoRegister(16, Constant(new BVSInteger(-2147483648)));
  // The exact bytes are left open here. Three characters are one byte in hex, so this says only
  // that 2 does not use the constant register move.
  EXPECT_NE(small.Code().substr(0, 3), "90 ");
  // Compared with a prefix of equal length, so that the two cannot differ merely because one is
  // longer.
  EXPECT_NE(small.Code(), wide.Code().substr(0, small.Code().size()));
  EXPECT_EQ(wide.Code().substr(0, 3), minimum.Code().substr(0, 3));
  EXPECT_GT(wide.Code().size(), small.Code().size());

  // -0.0 takes the same zero register as the integer 0. Pi is matched with a little room: the next
  // double above it still takes the pi register, while 3.14159265358979, about 3e-15 below, is
  // already too far off and is moved as a real of its own.
  const struct {
    double value;
    const char* code;  // empty: the real move
  } reals[] = {{-0.0, "90 10 F0 "}, {1.0, "90 10 F9 "}, {3.141592653589793, "90 10 FA "},
               {3.1415926535897936, "90 10 FA "}, {3.14159265358979, ""}, {3.14159, ""}};
  for (const auto& row : reals) {
    Module m(true);
    m.c.LoadIntoRegister(16, Constant(new BVSReal(row.value)));
    if (row.code[0] != 0) {
      EXPECT_EQ(m.Code(), row.code) << row.value;
    } else {
      EXPECT_GT(m.Code().size(), std::string("90 10 F0 ").size()) << row.value;
    }
  }
  Module bad(true);
  bad.c.LoadIntoRegister(16, Constant(new BVSString(L"x")));
  // A load has no message to return here: the refusal is found in the compiler's error list, and
  // no bytes may have been written for it.
  EXPECT_EQ(bad.c.FirstError(), "naked モードで評価できない型です");
  EXPECT_EQ(bad.Code(), "");
}

TEST(NakedScalars, MemoryOperandWithIndexAndDestinationAsBaseNeedsNoTemporary) {
  Module m(true);
  BVSTypeInfo element(0, new BVSInteger);
  // Register 16 is both the base of the address and the destination of the load, so the address
  // has to be complete before the destination is overwritten.
  OperandLocation::SetMemory(element, 16, 17, 0, 8);
  // Marks r16 and r17 as taken, since the operand above names them without allocating them; a
  // temporary would otherwise be handed out on top of them.
  m.c.TempRegisterCount = 2;
  m.c.LoadIntoRegister(16, element);
  EXPECT_EQ(m.c.TempRegisterCount, 2);
  EXPECT_TRUE(m.c.errors.empty());
  // With a shift the index is shifted into a temporary that is given back.
  Module shifted(true);
  OperandLocation::SetMemory(element, 16, 17, 3, 0);
  shifted.c.TempRegisterCount = 2;
  shifted.c.LoadIntoRegister(16, element);
  // A count above 2 would mean that the register for the shifted index was never given back.
  EXPECT_EQ(shifted.c.TempRegisterCount, 2);
  EXPECT_TRUE(shifted.c.errors.empty());
}

TEST(NakedScalars, IntegerBooleanAndRealConversionsOfConstants) {
  Module m(true);
  // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3, where truncation or rounding to even
  // would give 2 and -2.
  const struct {
    double value;
    std::int64_t integer;
  } rounding[] = {{2.5, 3}, {-2.5, -3}, {2.4, 2}};
  for (const auto& row : rounding) {
    BVSTypeInfo x = Constant(new BVSReal(row.value));
    m.c.ConvertToNakedInteger(x);
    ASSERT_EQ(x.TypeObject->GetKind(), BVSKind::kInteger);
    EXPECT_EQ(ValueOf(x), row.integer) << row.value;
    // The result has to stay a constant, or later steps could no longer fold it.
    EXPECT_NE(x.Flags & BVSTypeInfo::kConstant, 0u);
  }
  BVSTypeInfo seven = Constant(new BVSInteger(7));
  ASSERT_EQ(m.c.ConvertToNakedBoolean(seven), nullptr);
  // Truth is all bits set, not 1, so 7 becomes -1 and the range changes to Boolean with it.
  EXPECT_EQ(ValueOf(seven), -1);
  EXPECT_EQ(static_cast<BVSInteger*>(seven.TypeObject)->GetMask(), BVSInteger::kBoolean);
  BVSTypeInfo text = Constant(new BVSString(L"x"));
  EXPECT_STREQ(m.c.ConvertToNakedBoolean(text), "boolean に変換出来ません");

  // A real always warns, whatever the warning level; NaN is true.
  m.c.WarningLevel = 0;
  BVSTypeInfo nan = Constant(new BVSReal(std::nan("")));
  ASSERT_EQ(m.c.ConvertToNakedBoolean(nan), nullptr);
  EXPECT_EQ(ValueOf(nan), -1);
  // The list belongs to the whole Module, so a count of one also shows that converting the integer
  // 7 above gave no warning.
  ASSERT_EQ(m.c.warnings.size(), 1u);
  EXPECT_EQ(m.c.warnings[0].message, "実数型をブール型に変換しようとしています");

  BVSTypeInfo one = Constant(new BVSInteger(1));
  m.c.ConvertToNakedReal(one);
  ASSERT_EQ(one.TypeObject->GetKind(), BVSKind::kReal);
  EXPECT_EQ(static_cast<BVSReal*>(one.TypeObject)->GetValue(), 1.0);
  // Covers the whole test: conversions of constants happen at compile time and write nothing.
  EXPECT_EQ(m.Code(), "");
}

TEST(NakedScalars, RegisterValuesConvertInPlace) {
  Module m(true);
  // A Boolean in a register already holds -1 or 0, so it needs no instruction.
  BVSTypeInfo boolean = InRegister(m.c, BVSInteger::kBoolean);
  ASSERT_EQ(m.c.ConvertToNakedBoolean(boolean), nullptr);
  EXPECT_EQ(m.Code(), "");
  BVSTypeInfo number = InRegister(m.c, BVSInteger::kInt32);
  ASSERT_EQ(m.c.ConvertToNakedBoolean(number), nullptr);
  EXPECT_EQ(m.Code(), "C0 11 F0 ");  // cmp.ne r17, r240
  // The result replaces the number in its own register, the second one allocated, so no further
  // temporary is taken.
  EXPECT_EQ(OperandLocation::ValueRegister(number), 17);
}

TEST(IntegerNarrowing, RegisterValuesGetOneInstructionOrNone) {
  // A signed target is sign-extended from its width, an unsigned one is masked. Int32 to UInt32
  // needs the mask because a negative value fills the upper half of the register: -1 has to become
  // 4294967295. Where the old range fits into the new one, as with UInt8 to UInt16, nothing is
  // written.
  const struct {
    std::int64_t from, to;
    const char* code;
  } rows[] = {
      {BVSInteger::kInt16, BVSInteger::kInt8, "AD 10 10 "},   // mov.sx.bq
      {BVSInteger::kUInt8, BVSInteger::kUInt16, ""},
      {BVSInteger::kInt32, BVSInteger::kUInt32, "A5 10 F3 "},  // and r, r243
      {BVSInteger::kBoolean, BVSInteger::kInt8, ""},
      {BVSInteger::kFull, BVSInteger::kInt16, "AC 10 10 "},   // mov.sx.wq
      {BVSInteger::kFull, BVSInteger::kUInt8, "A5 10 F5 "},
      {BVSInteger::kUInt64, BVSInteger::kInt32, "AB 10 10 "},  // mov.sx.dq
      {BVSInteger::kInt8, BVSInteger::kFull, ""},
  };
  for (const auto& row : rows) {
    Module m(true);
    // The operand already carries the target range when it is passed in; the range its bits really
    // have comes separately in `source`. Swapping the two would turn a narrowing into a widening
    // and emit nothing.
    BVSTypeInfo value = InRegister(m.c, row.to);
    BVSInteger source(0, row.from);
    ASSERT_EQ(m.c.NarrowNakedInteger(value, 0, &source), nullptr);
    EXPECT_EQ(m.Code(), row.code) << std::hex << row.from << " -> " << row.to;
  }
}

TEST(IntegerNarrowing, ConstantsAreCutAsC) {
  // Cut to the low bits and read back in the new range: 200 - 256 = -56, 300 - 256 = 44, 70000 -
  // 65536 = 4464. Boolean is the exception: 5 is not cut but becomes its truth, -1. For UInt64 the
  // 64 bits are unchanged, so the stored signed value still reads -9.
  const struct {
    std::int64_t value, range, expected;
  } rows[] = {
      {200, BVSInteger::kInt8, -56},       {300, BVSInteger::kUInt8, 44},
      {70000, BVSInteger::kInt16, 4464},   {-1, BVSInteger::kUInt32, 0xFFFFFFFF},
      {5, BVSInteger::kBoolean, -1},       {0, BVSInteger::kBoolean, 0},
      {-9, BVSInteger::kFull, -9},         {-9, BVSInteger::kUInt64, -9},
  };
  for (const auto& row : rows) {
    Module m(true);
    BVSTypeInfo value(BVSTypeInfo::kConstant, new BVSInteger(row.value, row.range));
    BVSInteger source(row.value);
    // The second argument is kConstant here and 0 for the register operands above, in line with
    // the flags of the operand passed.
    ASSERT_EQ(m.c.NarrowNakedInteger(value, BVSTypeInfo::kConstant, &source), nullptr);
    EXPECT_EQ(ValueOf(value), row.expected) << row.value;

  }
}

TEST(ImmediateConversion, RefusalsAndReals) {
  Module m;
  // On success this receives a new object that the caller has to delete before the next conversion
  // overwrites the pointer. The sources live on the stack, and `one` is used again further down,
  // so a conversion must neither keep nor free them.
  BVSObject* out = nullptr;
  BVSReal half(1.5);
  // Real to Integer is refused even as an immediate, while Integer to Real below is accepted.
  EXPECT_STREQ(m.c.ConvertImmediate(&out, Type(new BVSInteger), &half), "Integer へのルーズな変換です");
  BVSInteger one(1);
  ASSERT_EQ(m.c.ConvertImmediate(&out, Type(new BVSReal(0.0, BVSReal::kFloat)), &one), nullptr);
  EXPECT_EQ(static_cast<BVSReal*>(out)->GetValue(), 1.0);
  // The real kind comes from the target type, not from a default.
  EXPECT_EQ(static_cast<BVSReal*>(out)->GetRealKind(), BVSReal::kFloat);
  delete out;
  BVSInteger hundred(100);
  ASSERT_EQ(m.c.ConvertImmediate(&out, Type(new BVSInteger(0, BVSInteger::kInt8)), &hundred), nullptr);
  EXPECT_EQ(static_cast<BVSInteger*>(out)->GetValue(), 100);
  EXPECT_EQ(static_cast<BVSInteger*>(out)->GetMask(), BVSInteger::kInt8);
  delete out;
  BVSInteger big(200);
  ASSERT_EQ(m.c.ConvertImmediate(&out, Type(new BVSInteger(0, BVSInteger::kInt8)), &big), nullptr);
  // A value outside the target's range is no reason to refuse: 200 wraps to -56 as in a narrowing.
  EXPECT_EQ(static_cast<BVSInteger*>(out)->GetValue(), -56);
  delete out;
  // The value would suit the referred type, but an immediate has no storage to refer or point to.
  EXPECT_STREQ(m.c.ConvertImmediate(&out, Type(MakeTypeReference(new BVSInteger)), &one),
               "即値は参照型へ変換できません");
  EXPECT_STREQ(m.c.ConvertImmediate(&out, Type(MakeTypePointer(new BVSInteger, false)), &one),
               "即値はポインタ型へ変換できません");
  BVSString text(L"x");
  EXPECT_STREQ(m.c.ConvertImmediate(&out, Type(new BVSInteger), &text), "Integer へのルーズな変換です");
}

TEST(ConversionEntry, VoidAbstractAndIntegerToPointer) {
  Module m;
  // A BVSTypeInfo without an object stands for void, both as a target and as a source.
  BVSTypeInfo r;
  const BVSTypeInfo five = Constant(new BVSInteger(5));
  EXPECT_EQ(m.c.CompileCast(r, BVSTypeInfo(), five, BVSCompiler::ConvertExplicit), nullptr);
  // An explicit cast to void succeeds and leaves a result without a type.
  EXPECT_EQ(r.TypeObject, nullptr);
  EXPECT_STREQ(m.c.CompileCast(r, BVSTypeInfo(), five, 0), "void 型へは型変換できません");
  EXPECT_STREQ(m.c.CompileCast(r, Type(new BVSInteger), BVSTypeInfo(), 0), "void 型から型変換できません");

  // null converts to any pointer; an integer only with a cast, which writes LinearAddress.
  const BVSTypeInfo pointer = Type(MakeTypePointer(new BVSInteger, false));
  // Null is written as a constant untyped Reference; the constant 0 in the next call counts as
  // null too, but 5 does not.
  EXPECT_EQ(m.c.CompileCast(r, pointer, Constant(MakeTypeReference(nullptr)), 0), nullptr);
  EXPECT_EQ(m.c.CompileCast(r, pointer, Constant(new BVSInteger(0)), 0), nullptr);
  EXPECT_STREQ(m.c.CompileCast(r, pointer, five, 0), "整数からポインタ型へ変換できません");
  // Leaves out whatever the null conversions above wrote, so that only the byte of the explicit
  // cast is compared.
  m.Mark();
  EXPECT_EQ(m.c.CompileCast(r, pointer, five, BVSCompiler::ConvertExplicit), nullptr);
  EXPECT_EQ(m.Code(), "19 ");

  // In naked mode null is a zero register.
  Module naked(true);
  ASSERT_EQ(naked.c.CompileCast(r, pointer, Constant(new BVSInteger(0)), 0), nullptr);
  EXPECT_EQ(naked.Code(), "90 10 F0 ");
  // Null still needs a register of its own, the first temporary, because later code expects the
  // pointer's value in one.
  EXPECT_EQ(OperandLocation::ValueRegister(r), 16);

  // Naked code has no abstract Reference, and a const array gives only a pointer to const.
  EXPECT_STREQ(naked.c.CompileCast(r, Type(MakeTypeReference(nullptr)), five, 0), "naked モードで抽象型へ変換出来ません");
  const BVSTypeInfo constArray = Type(ArrayOf(new BVSInteger), BVSTypeInfo::kNaked | BVSTypeInfo::kConst);
  EXPECT_STREQ(naked.c.CompileCast(r, pointer, constArray, 0), "const な配列をポインタに変換出来ません");
  // The second argument of MakeTypePointer makes the pointee const; that alone turns the refusal
  // above into a success.
  EXPECT_EQ(naked.c.CompileCast(r, Type(MakeTypePointer(new BVSInteger, true)), constArray, 0), nullptr);
}

TEST(ConversionEntry, UntypedReferencesAndContainers) {
  Module strict;
  BVSTypeInfo r;
  const BVSTypeInfo any = Type(MakeTypeReference(nullptr));
  EXPECT_STREQ(strict.c.CompileCast(r, Type(new BVSInteger), any, 0), "純粋 Reference 型からInteger へ変換しています。");
  Module loose;
  // Strict type is on in a new Module, so the loose case has to clear it.
  loose.c.Options &= ~BVSCompiler::kStrictType;
  EXPECT_EQ(loose.c.CompileCast(r, Type(new BVSInteger), any, 0), nullptr);
  Module naked(true);
  naked.c.Options &= ~BVSCompiler::kStrictType;
  // Clearing strict type does not help in naked mode. Only the refusal is checked, not its text.
  EXPECT_NE(naked.c.CompileCast(r, Type(new BVSInteger), any, 0), nullptr);

  // Arrays of different element types only as a cast.
  const BVSTypeInfo integers = Type(ArrayOf(new BVSInteger));
  const BVSTypeInfo reals = Type(ArrayOf(new BVSReal));
  EXPECT_STREQ(strict.c.CompileCast(r, reals, integers, 0), "Integer[] から Real[] へ型変換できません。");
  EXPECT_EQ(strict.c.CompileCast(r, reals, integers, BVSCompiler::ConvertExplicit), nullptr);

  // An Array variable copied into an Array value takes the value (UniExOperate 6).
  strict.Mark();
  EXPECT_EQ(strict.c.CompileCast(r, integers, Type(MakeTypeReference(ArrayOf(new BVSInteger))), 0), nullptr);
  EXPECT_EQ(strict.Code(), "10 06 ");
}

TEST(ConversionEntry, DynamicCastsNeedAReferenceAndNoArray) {
  const BVSTypeInfo integer = Type(new BVSInteger);
  const BVSTypeInfo integerReference = Type(MakeTypeReference(new BVSInteger));
  const BVSTypeInfo arrayReference = Type(MakeTypeReference(ArrayOf(new BVSInteger)));
  struct Row {
    const char* name;
    bool naked;
    // The rows hold references, not copies, so the operands they name have to be declared before
    // the table and outlive the loop.
    const BVSTypeInfo& target;
    const BVSTypeInfo& source;
    std::uint32_t options;
    const char* message;  // null: accepted
  } rows[] = {
      {"to a value", false, integer, integer, 0, "dynamic_cast は参照型で受け取らなければなりません。"},
      {"to a value bound as a reference", false, integer, integer, BVSCompiler::ConvertAsReference, nullptr},
      {"to an array", false, arrayReference, integer, 0, "配列型へ dynamic_cast することは出来ません。"},
      {"from an array", false, integerReference, arrayReference, 0, "配列型を dynamic_cast することは出来ません。"},
      {"in naked mode", true, integerReference, integer, 0, "naked モードで dynamic_cast することは出来ません"},
      {"to a reference", false, integerReference, integer, 0, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Module m(row.naked);
    BVSTypeInfo r;
    // ConvertAsReference, added by one row, is what lets a plain value type be the target of a
    // dynamic cast.
    const char* message = m.c.CompileCast(r, row.target, row.source, BVSCompiler::ConvertDynamic | row.options);
    if (row.message == nullptr) {
      EXPECT_EQ(message, nullptr);
      // Six characters are two bytes; what follows the check is left open.
      EXPECT_EQ(m.Code().substr(0, 6), "10 05 ") << "the run-time check";
    } else {
      EXPECT_STREQ(message, row.message);
      // A refusal has to come before the first byte is written, or the output would keep half a
      // cast.
      EXPECT_EQ(m.Code(), "");
    }
  }
}

TEST(ConversionEntry, NakedNumbersNarrowAndLooseFitsWarn) {
  Module m(true);
  // Set here so that the warning checked below does not depend on the default level.
  m.c.WarningLevel = 2;
  BVSTypeInfo r;
  BVSTypeInfo wide = InRegister(m.c, BVSInteger::kInt16);
  ASSERT_EQ(m.c.CompileCast(r, Type(new BVSInteger(0, BVSInteger::kInt8)), wide, 0), nullptr);
  // The value is sign-extended within r16, from the low eight bits, without a second register.
  EXPECT_EQ(m.Code(), "AD 10 10 ");
  ASSERT_EQ(m.c.warnings.size(), 1u);
  EXPECT_EQ(m.c.warnings[0].message, "int16 から int8 への型変換はルーズな型変換です。");

  // A constant is cut at compile time and stays a constant.
  m.Mark();
  ASSERT_EQ(m.c.CompileCast(r, Type(new BVSInteger(0, BVSInteger::kUInt8)), Constant(new BVSInteger(300)),
                            BVSCompiler::ConvertExplicit),
            nullptr);
  EXPECT_EQ(ValueOf(r), 44);
  EXPECT_NE(r.Flags & BVSTypeInfo::kConstant, 0u);
  EXPECT_EQ(m.Code(), "");
}

TEST(BooleanConditions, ConstantsWarnOnceAndFold) {
  Module m;
  BVSTypeInfo five = Constant(new BVSInteger(5));
  ASSERT_EQ(m.c.CheckBooleanOperand(five, false), nullptr);
  EXPECT_EQ(ValueOf(five), -1);
  EXPECT_EQ(static_cast<BVSInteger*>(five.TypeObject)->GetMask(), BVSInteger::kBoolean);
  ASSERT_EQ(m.c.warnings.size(), 1u);
  EXPECT_EQ(m.c.warnings[0].message, "暗黙の変換：Integer を Boolean に変換します。");
  // Both are still plain Integers, but their bits already are those of false and true, so nothing
  // is worth a warning. The count stays at the one given for 5.
  for (const std::int64_t plain : {0, -1}) {
    BVSTypeInfo value = Constant(new BVSInteger(plain));
    ASSERT_EQ(m.c.CheckBooleanOperand(value, false), nullptr);
  }
  EXPECT_EQ(m.c.warnings.size(), 1u);
}

TEST(BooleanConditions, KindsByModeAndOption) {
  // Under strict type a Real or an Array is refused outright, while a String or an untyped
  // Reference passes with a warning. The explicit flag silences the String's warning, and without
  // strict type a Real passes quietly.
  const struct {
    bool naked, strict, explicitFlag;
    // Each row makes its operand only when its turn comes. A lambda converts to this pointer only
    // if it returns exactly BVSObject*, hence the casts in the rows.
    BVSObject* (*make)();
    const char* message;
    const char* warning;
  } rows[] = {
      {false, false, false, [] { return static_cast<BVSObject*>(new BVSReal); }, "", ""},
      {false, true, false, [] { return static_cast<BVSObject*>(new BVSReal); }, "Boolean に変換できません。", ""},
      {true, true, false, [] { return static_cast<BVSObject*>(new BVSReal); }, "Boolean に変換できません。", ""},
      {false, true, false, [] { return static_cast<BVSObject*>(ArrayOf(new BVSInteger)); }, "Boolean に変換できません。", ""},
      {false, true, false, [] { return static_cast<BVSObject*>(new BVSString); }, "", "暗黙の変換：String を Boolean に変換します。"},
      {false, true, true, [] { return static_cast<BVSObject*>(new BVSString); }, "", ""},
      {false, true, false, [] { return MakeTypeReference(nullptr); }, "", "動的な変換：Reference を Boolean に変換します。"},
  };
  for (const auto& row : rows) {
    Module m(row.naked);
    if (!row.strict) m.c.Options &= ~BVSCompiler::kStrictType;
    BVSTypeInfo operand(0, row.make());
    const char* got = m.c.CheckBooleanOperand(operand, row.explicitFlag);
    // Null, meaning success, is turned into an empty string so that both outcomes fit one
    // comparison.
    EXPECT_EQ(std::string(got != nullptr ? got : ""), row.message);
    // Only the first warning is compared, but a row with an empty text fails on any warning.
    EXPECT_EQ(m.c.warnings.empty() ? "" : m.c.warnings[0].message, row.warning);
  }
}

TEST(BooleanConditions, NakedIntegersAndPointersCompareWithZero) {
  Module m(true);
  BVSTypeInfo number = InRegister(m.c, BVSInteger::kInt32);
  ASSERT_EQ(m.c.CheckBooleanOperand(number, false), nullptr);
  // The number is compared with the zero register and replaced in place by -1 or 0.
  EXPECT_EQ(m.Code(), "C0 10 F0 ");
  EXPECT_EQ(m.c.warnings.size(), 1u);
  // A Boolean already holds -1 or 0: no compare, no warning.
  Module flag(true);
  BVSTypeInfo boolean = InRegister(flag.c, BVSInteger::kBoolean);
  ASSERT_EQ(flag.c.CheckBooleanOperand(boolean, false), nullptr);
  EXPECT_EQ(flag.Code(), "");
  EXPECT_TRUE(flag.c.warnings.empty());

  Module compatible(true);
  // With these options together the warning goes away, but the compare must stay: the branch still
  // needs a real truth value.
  compatible.c.Options |= BVSCompiler::kCStyleCast | BVSCompiler::kCStyleBasicType | BVSCompiler::kCompatibleInt32 |
                          BVSCompiler::kDefaultNaked;
  BVSTypeInfo quiet = InRegister(compatible.c, BVSInteger::kInt32);
  ASSERT_EQ(compatible.c.CheckBooleanOperand(quiet, false), nullptr);
  EXPECT_EQ(compatible.Code(), "C0 10 F0 ");
  EXPECT_TRUE(compatible.c.warnings.empty());

  Module pointer(true);
  BVSTypeInfo p(BVSTypeInfo::kNaked, MakeTypePointer(new BVSInteger, false));
  OperandLocation::SetInRegister(p, pointer.c.AllocTempRegister());
  ASSERT_EQ(pointer.c.CheckBooleanOperand(p, false), nullptr);
  EXPECT_EQ(pointer.Code(), "C0 10 F0 ");
  // Testing a pointer for null is ordinary use, so unlike an integer it gives no warning.
  EXPECT_TRUE(pointer.c.warnings.empty());

  // Object mode: a pointer gets UniExOperate 1; a naked pointer operand one LinearAddress.
  Module object;
  BVSTypeInfo q(BVSTypeInfo::kNaked, MakeTypePointer(new BVSInteger, false));
  object.c.ResolveNakedPointerOperand(q);
  // Clearing the flag records that the address was converted; left set, the operand would still
  // pass for a naked one.
  EXPECT_EQ(q.Flags & BVSTypeInfo::kNaked, 0u);
  ASSERT_EQ(object.c.CheckBooleanOperand(q, false), nullptr);
  // Both steps are in this text: 19 from resolving the operand, 10 01 from the condition.
  EXPECT_EQ(object.Code(), "19 10 01 ");
  BVSTypeInfo n(BVSTypeInfo::kNaked, new BVSInteger);
  object.c.ResolveNakedPointerOperand(n);
  // A naked number is no pointer, so the call leaves its flag alone and adds no code; the text
  // below is the same as before.
  EXPECT_NE(n.Flags & BVSTypeInfo::kNaked, 0u);
  EXPECT_EQ(object.Code(), "19 10 01 ");
  // Through a reference the pointer itself is the operand: one LinearAddress as well.
  Module linked;
  BVSTypeInfo r(BVSTypeInfo::kNaked, MakeTypeReference(MakeTypePointer(new BVSInteger, false)));
  linked.c.ResolveNakedPointerOperand(r);
  EXPECT_EQ(r.Flags & BVSTypeInfo::kNaked, 0u);
  // The reference is taken off the type along with the flag, leaving the pointer as the operand's
  // type.
  EXPECT_EQ(r.TypeObject->GetKind(), BVSKind::kPointer);
  EXPECT_EQ(linked.Code(), "19 ");
}

TEST(CastExpressions, NamedAndCStyleCasts) {
  Module m;
  m.c.Options &= ~BVSCompiler::kStrictType;
  compilertest::Compiled r = CompileExpression(m.c, L"static_cast<Real>( 1 )");
  // An empty message means the expression compiled, and only then is the operand's type worth
  // reading.
  ASSERT_EQ(r.message, "");
  EXPECT_EQ(r.operand.TypeObject->GetKind(), BVSKind::kReal);
  EXPECT_EQ(CompileExpression(m.c, L"static_cast Real").message, "static_cast に '<' 記号が見つかりません。");
  EXPECT_EQ(CompileExpression(m.c, L"static_cast<Real> 1").message, "static_cast に '(' 記号が見つかりません。");

  // "( type ) value" is a cast only under "c style cast".
  m.c.Options |= BVSCompiler::kCStyleCast;
  r = CompileExpression(m.c, L"(Real) 2");
  ASSERT_EQ(r.message, "");
  EXPECT_EQ(r.operand.TypeObject->GetKind(), BVSKind::kReal);
  // With the option on, parentheses around something that is no type must still just group, or
  // this would be read as casting +1.
  r = CompileExpression(m.c, L"(2) + 1");
  ASSERT_EQ(r.message, "");
  m.c.Options &= ~BVSCompiler::kCStyleCast;
  // Without the option the same text must fail; which message it gives is left open.
  EXPECT_NE(CompileExpression(m.c, L"(Real) 2").message, "");

  Module naked(true);
  // The expression parser has its own wording for this refusal, different from the one CompileCast
  // returns in naked mode.
  EXPECT_EQ(CompileExpression(naked.c, L"dynamic_cast<Integer>( 1 )").message,
            "naked モードで dynamic_cast はサポートされません");
}
