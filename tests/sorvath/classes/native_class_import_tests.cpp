/*
 * Feeds hand-written native class descriptions to the import and looks at what the class holds
 * afterwards: data members in two layouts, object members in the prototype or among the statics,
 * functions in the vector or the namespace, operator records and comments. A description is a set
 * of record arrays, each ended by a record of nulls, whose texts for types, defaults and initial
 * values are resolved with the help of a running virtual machine. The fixture therefore starts a
 * real machine, makes it current and records reports. The later tests read the machine's own
 * built-in classes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_native_class_desc.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/classes/l_type_classes.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/operator_table.h"
#include "sorvath/objects/l_generic_obj.h"
#include "sorvath/text/compile_report_hooks.h"
#include "sorvath/types/current_machine.h"
#include "sorvath/types/l_value.h"
#include "sorvath/types/type_class_hooks.h"
#include "sorvath/classes/builtin_class_descs.h"
#include "sorvath/classes/class_maker_hooks.h"
#include "sorvath/vm/l_array_buf_storage.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace {

using Sorvath::LClass;
using Sorvath::LFunctionObj;
using Sorvath::LNativeClassDesc;
using Sorvath::LNativeFuncDesc;
using Sorvath::LNativeOperatorDesc;
using Sorvath::LNativeVarDesc;
using Sorvath::LObjPtr;
using Sorvath::LType;
using Sorvath::LValue;
using Sorvath::LVirtualMachine;

// Code and first text of each report, in the order they came. It sits at namespace scope because
// the hook that fills it can't capture.
std::vector<std::pair<int, std::u32string>> g_errors;

class SorvathNativeImport : public ::testing::Test {
 protected:
  // The fixture's reference outlasts TearDown, so the machine is still there when ReleaseAll runs
  // and goes with the fixture.
  LObjPtr m_vm = LObjPtr::Adopt(new LVirtualMachine());
  LVirtualMachine &vm() { return *static_cast<LVirtualMachine *>(m_vm.Get()); }

  void SetUp() override {
    vm().Initialize();
    Sorvath::g_pCurrentMachine = &vm();
    // The list lives across tests, so it is emptied before the hook can add to it.
    g_errors.clear();
    Sorvath::g_pfnReportError = [](int code, const char32_t *a, const char32_t *) {
      g_errors.emplace_back(code, a != nullptr ? a : U"");
    };
  }
  void TearDown() override {
    // The report hook and the current machine are taken away before ReleaseAll, the class hooks
    // after it, so they are still installed while the machine lets go of its classes.
    Sorvath::g_pfnReportError = nullptr;
    Sorvath::g_pCurrentMachine = nullptr;
    vm().ReleaseAll();
    Sorvath::SetTypeClassHooks({});
    Sorvath::SetClassMakerHooks({});
    Sorvath::g_pfnOnReleaseObject = nullptr;
  }
  // A class registered in the global namespace, derived from base (Object by default).
  LClass *Make(const char32_t *name, LClass *base = nullptr) {
    // The local reference goes at return and the global namespace keeps the class, so the raw
    // pointer handed back is good until the machine is released.
    LObjPtr cls = LObjPtr::Adopt(new LClass(&vm(), vm().m_pGlobal, vm().m_pClassClass, name));
    EXPECT_TRUE(vm().GetGlobal()->AddClassAs(name, cls));
    auto *made = static_cast<LClass *>(cls.Get());
    made->AddSuperClass(base != nullptr ? base : vm().m_pObjectClass);
    return made;
  }
  // Looks the name up among the positions listed for it and returns the nth overload's function,
  // or null when there are fewer. Null is also what tells a test that a function went to the
  // namespace and took no slot.
  static LFunctionObj *SlotOf(LClass *cls, const char32_t *name, size_t nth = 0) {
    const auto *positions = cls->m_vtable.GetLocalFunctionsAs(name);
    if (positions == nullptr || positions->size() <= nth) return nullptr;
    return cls->m_vtable.GetFunctionAt((*positions)[nth]);
  }
};

// A body that does nothing: the tests ask whether a function has a native, not what it does.
void Nop(Sorvath::LContext &) {}

TEST_F(SorvathNativeImport, VariablesLandInTheirLayoutsWithConvertedInitialValues) {
  // Ready values of a type other than the member's, which the import has to convert. 2.9 into an
  // int gives 2, true into an int gives 1, and the int64 7 into a double gives 7.0.
  LValue d29;
  d29.m_type = LType(LType::typeDouble);
  d29.SetDouble(2.9);
  LValue yes;
  yes.m_type = LType(LType::typeBoolean);
  yes.m_value = 1;
  LValue big;
  big.m_type = LType(LType::typeInt64);
  big.SetInt(7);
  // Name, modifiers, type, initial text, initial value and comment. A member here takes its value
  // from the text or from the ready value; flag has neither. The record of nulls ends the array.
  const LNativeVarDesc vars[] = {
      {U"PI", U"public static const", U"double", U"3.14159265358979323846", nullptr, U"円周率"},
      {U"Sunday", U"public static const", U"uint8", U"0", nullptr, nullptr},
      {U"Minus", U"public static", U"int", U"-12", nullptr, nullptr},
      {U"Mask", U"public static", U"int64", U"-0x10", nullptr, nullptr},
      {U"flag", U"public", U"uint8", nullptr, nullptr, nullptr},
      {U"count", U"public", U"int", nullptr, &d29, nullptr},
      {U"on", U"private", U"int", nullptr, &yes, nullptr},
      {U"scale", U"public", U"double", nullptr, &big, nullptr},
      {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  const LNativeClassDesc desc{nullptr, nullptr, vars, nullptr, U"日付のクラスです"};
  LClass *cls = Make(U"DateLike");
  LClass::ImportNativeClassDesc(cls, &desc);
  EXPECT_TRUE(g_errors.empty());
  ASSERT_NE(cls->m_pComment, nullptr);

  Sorvath::LArrangement::Desc pi, sunday, minus;
  ASSERT_TRUE(cls->m_arrangeStatic.GetDescAs(U"PI", pi));
  ASSERT_TRUE(cls->m_arrangeStatic.GetDescAs(U"Sunday", sunday));
  ASSERT_TRUE(cls->m_arrangeStatic.GetDescAs(U"Minus", minus));
  // Statics have a layout of their own: PI fills bytes 0 to 7, so the one-byte Sunday lands at 8.
  EXPECT_EQ(sunday.offset, 8u);
  EXPECT_EQ(sunday.size, 1u);
  EXPECT_EQ(pi.type.m_accMod & LType::modConst, LType::modConst);
  ASSERT_NE(pi.type.m_pComment, nullptr);
  auto statics = cls->m_arrangeStatic.GetBuffer();
  double readPi = 0;
  // Members are read by copying bytes at their offset, which needs no aligned pointer into the
  // buffer.
  std::memcpy(&readPi, statics->data() + pi.offset, 8);
  EXPECT_EQ(readPi, 3.14159265358979323846);
  int32_t readMinus = 0;
  std::memcpy(&readMinus, statics->data() + minus.offset, 4);
  EXPECT_EQ(readMinus, -12);
  Sorvath::LArrangement::Desc mask;
  ASSERT_TRUE(cls->m_arrangeStatic.GetDescAs(U"Mask", mask));
  int64_t readMask = 0;
  std::memcpy(&readMask, statics->data() + mask.offset, 8);
  // The sign applies to the hexadecimal literal: -0x10 is -16, sign-extended over the 8 bytes.
  EXPECT_EQ(readMask, -16);

  Sorvath::LArrangement::Desc flag, count, on, scale;
  ASSERT_TRUE(cls->m_arrange.GetDescAs(U"flag", flag));
  ASSERT_TRUE(cls->m_arrange.GetDescAs(U"count", count));
  ASSERT_TRUE(cls->m_arrange.GetDescAs(U"on", on));
  ASSERT_TRUE(cls->m_arrange.GetDescAs(U"scale", scale));
  // The instance layout starts again at 0, whatever the statics took; count skips from 1 to 4 for
  // its alignment.
  EXPECT_EQ(flag.offset, 0u);
  EXPECT_EQ(count.offset, 4u);
  // The access level is a field within the modifiers, so it is masked out before comparing.
  EXPECT_EQ(on.type.m_accMod & LType::modAccessMask, LType::modPrivate);
  auto instance = cls->m_arrange.GetBuffer();
  int32_t readCount = 0, readOn = 0;
  double readScale = 0;
  std::memcpy(&readCount, instance->data() + count.offset, 4);
  std::memcpy(&readOn, instance->data() + on.offset, 4);
  std::memcpy(&readScale, instance->data() + scale.offset, 8);
  EXPECT_EQ(readCount, 2);
  EXPECT_EQ(readOn, 1);
  EXPECT_EQ(readScale, 7.0);
}

TEST_F(SorvathNativeImport, ObjectVariablesBecomePrototypeElementsOrStatics) {
  // A String is an object and has no place in the byte layouts: name becomes an element of the
  // prototype object, while the static ones belong to the class itself.
  const LNativeVarDesc vars[] = {
      {U"name", U"public", U"String", nullptr, nullptr, nullptr},
      {U"shared", U"public static", U"String", U"null", nullptr, nullptr},
      {U"shared", U"public static", U"String", nullptr, nullptr, nullptr},
      {U"later", U"public static", U"String", U"\"text\" + 1", nullptr, nullptr},
      {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  const LNativeClassDesc desc{nullptr, nullptr, vars, nullptr, nullptr};
  LClass *cls = Make(U"Holder");
  LClass::ImportNativeClassDesc(cls, &desc);
  ASSERT_TRUE(cls->m_pPrototype);
  const LType *element = nullptr;
  const int64_t at = cls->m_pPrototype->FindElementAs(U"name");
  ASSERT_GE(at, 0);
  (void)element;
  const LType *shared = cls->GetObjectTypeAs(U"shared");
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->m_pClass, vm().m_pStringClass);
  // The second "shared" is a double definition; the text folds to a constant.
  const std::vector<std::pair<int, std::u32string>> expected = {{24, U"shared"}};
  // Code 24 comes once, for the repeated name, and the record after it is still imported.
  EXPECT_EQ(g_errors, expected);
  EXPECT_NE(cls->GetObjectTypeAs(U"later"), nullptr);
}

// Initial texts are compiled: constant expressions of any form give the member its value, for
// data members in their layout and for object members as the constant object.
TEST_F(SorvathNativeImport, InitialTextsAreCompiledAsConstantExpressions) {
  // (1 << 4) | 3 is 16 + 3 = 19 and 1.0 / 4 is 0.25. The two calls differ: String.integerOf can be
  // worked out while compiling, Math.random can't.
  const LNativeVarDesc vars[] = {
      {U"Bits", U"public static const", U"int", U"(1 << 4) | 3", nullptr, nullptr},
      {U"Half", U"public static const", U"double", U"1.0 / 4", nullptr, nullptr},
      {U"Epoch", U"public static const", U"DateTime", U"{1970, 2 + 1}", nullptr, nullptr},
      {U"Label", U"public static const", U"String", U"\"ab\" + 12", nullptr, nullptr},
      {U"Five", U"public static const", U"String", U"String.integerOf(5, 3)", nullptr, nullptr},
      {U"Count", U"public static const", U"Integer", U"2 + 3", nullptr, nullptr},
      {U"title", U"public", U"String", U"\"x\"", nullptr, nullptr},
      {U"none", U"public static", U"String", U"null", nullptr, nullptr},
      {U"Later", U"public static", U"Object", U"Math.random(1.0)", nullptr, nullptr},
      {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  const LNativeClassDesc desc{nullptr, nullptr, vars, nullptr, nullptr};
  LClass *cls = Make(U"Constants");
  LClass::ImportNativeClassDesc(cls, &desc);

  Sorvath::LArrangement::Desc bits, half;
  ASSERT_TRUE(cls->m_arrangeStatic.GetDescAs(U"Bits", bits));
  ASSERT_TRUE(cls->m_arrangeStatic.GetDescAs(U"Half", half));
  auto statics = cls->m_arrangeStatic.GetBuffer();
  int32_t readBits = 0;
  double readHalf = 0;
  std::memcpy(&readBits, statics->data() + bits.offset, 4);
  std::memcpy(&readHalf, statics->data() + half.offset, 8);
  EXPECT_EQ(readBits, 19);
  EXPECT_EQ(readHalf, 0.25);
  // A structure takes a brace list, member by member in their order.
  Sorvath::LArrangement::Desc epoch;
  ASSERT_TRUE(cls->m_arrangeStatic.GetDescAs(U"Epoch", epoch));
  // The first value fills a 16-bit member at offset 0 of the structure, the second, 2 + 1, a
  // one-byte member right behind it at offset 2.
  int16_t year = 0;
  std::memcpy(&year, statics->data() + epoch.offset, 2);
  EXPECT_EQ(year, 1970);
  EXPECT_EQ(statics->data()[epoch.offset + 2], 3);

  // Reads a static object member as text. A null reference becomes "(null)", so a missing value
  // can be compared like the others.
  auto text = [&](const char32_t *name) -> std::u32string {
    LObjPtr value = cls->GetObjectAs(name);
    Sorvath::LString out;
    if (value.Get() == nullptr) return U"(null)";
    value->ToString(out);
    return out.Text();
  };
  EXPECT_EQ(text(U"Label"), U"ab12");
  // The second argument sets the number of digits: 5 is padded with zeros to three.
  EXPECT_EQ(text(U"Five"), U"005");
  // Converted to the member's type: the number becomes an Integer object.
  EXPECT_EQ(text(U"Count"), U"5");
  EXPECT_EQ(text(U"none"), U"(null)");
  ASSERT_TRUE(cls->m_pPrototype);
  // title isn't static, so its constant object sits in the prototype, at the position found for
  // its name.
  const int64_t at = cls->m_pPrototype->FindElementAs(U"title");
  ASSERT_GE(at, 0);
  LObjPtr title = LObjPtr::Adopt(cls->m_pPrototype->GetElementAt(static_cast<uint64_t>(at)));
  ASSERT_NE(title.Get(), nullptr);
  Sorvath::LString titleText;
  title->ToString(titleText);
  EXPECT_EQ(titleText.Text(), U"x");
  // A call the compiler may not make at compile time is no constant: the member stays null.
  EXPECT_EQ(text(U"Later"), U"(null)");
  // The report carries the whole text that was no constant. "null" for none is a constant, so that
  // member is null without a report.
  EXPECT_EQ(g_errors, (std::vector<std::pair<int, std::u32string>>{{88, U"Math.random(1.0)"}}));
}

TEST_F(SorvathNativeImport, FunctionRecordsGiveTypedPrototypesInTheVectorOrTheNamespace) {
  // Name, native, a flag, modifiers, return type, arguments, comment and the argument list of a
  // function to take over. The flag comes out as m_bConstCall, apart from the const of the
  // modifiers, which belongs to the prototype.
  const LNativeFuncDesc functions[] = {
      {U"<init>", Nop, 1, U"public", U"void", U"uint8* utf8, long length = -1", U"作ります", nullptr},
      {U"middle", Nop, 1, U"public const", U"String", U"long first, long count = -1", nullptr,
       nullptr},
      {U"split", nullptr, 0, U"public static", U"String[]", U"", nullptr, nullptr},
      {U"asInteger", Nop, 1, U"public const", U"long",
       U"boolean* pHasInteger = null, int radix = 0x10", nullptr, nullptr},
      {nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  const LNativeFuncDesc statics[] = {
      {U"integerOf", Nop, 1, U"public static", U"String", U"long val, int prec = 0", nullptr,
       nullptr},
      {nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  // The first array feeds the function vector, the second the functions of the namespace; the
  // record's own modifiers don't decide between the two.
  const LNativeClassDesc desc{functions, statics, nullptr, nullptr, nullptr};
  LClass *cls = Make(U"Text");
  LClass::ImportNativeClassDesc(cls, &desc);
  EXPECT_TRUE(g_errors.empty());

  LFunctionObj *init = SlotOf(cls, U"<init>");
  ASSERT_NE(init, nullptr);
  const auto &ip = *init->m_spPrototype;
  EXPECT_EQ(ip.m_pThisClass, cls);
  EXPECT_EQ(ip.m_typeReturn.m_pClass, nullptr);
  ASSERT_EQ(ip.m_argList.m_vecArgTypes.size(), 2u);
  // Types in texts resolve to the machine's own classes, so uint8* is the very class that
  // GetPointerClassAs returns for uint8.
  EXPECT_EQ(ip.m_argList.m_vecArgTypes[0].m_pClass, vm().GetPointerClassAs(LType(LType::typeUint8)));
  EXPECT_EQ(ip.m_argList.m_vecArgTypes[1].m_type, LType::typeInt64);
  EXPECT_EQ(ip.m_argList.m_vecArgNames[1]->Text(), U"length");
  // Defaults run parallel to the arguments: utf8 has none, yet it takes the first place so that
  // length's -1 stands at index 1.
  ASSERT_EQ(ip.m_vecDefaults.size(), 2u);
  EXPECT_EQ(ip.m_vecDefaults[1].GetInt(), -1);
  ASSERT_NE(ip.m_pComment, nullptr);
  EXPECT_TRUE(init->m_pfnNative);
  EXPECT_EQ(init->m_bConstCall, 1);

  LFunctionObj *middle = SlotOf(cls, U"middle");
  ASSERT_NE(middle, nullptr);
  EXPECT_TRUE(middle->m_spPrototype->IsConst());
  EXPECT_EQ(middle->m_spPrototype->m_typeReturn.m_pClass, vm().m_pStringClass);

  // A static record in the functions array still takes a slot, with no this-class.
  LFunctionObj *split = SlotOf(cls, U"split");
  ASSERT_NE(split, nullptr);
  EXPECT_EQ(split->m_spPrototype->m_pThisClass, nullptr);
  EXPECT_FALSE(split->m_pfnNative);
  EXPECT_EQ(split->m_spPrototype->m_typeReturn.m_pClass, vm().GetArrayClassAs(vm().m_pStringClass));
  EXPECT_TRUE(split->m_spPrototype->m_argList.m_vecArgTypes.empty());

  LFunctionObj *asInteger = SlotOf(cls, U"asInteger");
  ASSERT_NE(asInteger, nullptr);
  // 0x10 reads as 16. The default null before it is an entry whose object is null.
  EXPECT_EQ(asInteger->m_spPrototype->m_vecDefaults[1].GetInt(), 16);
  EXPECT_EQ(asInteger->m_spPrototype->m_vecDefaults[0].m_pObject.Get(), nullptr);

  // integerOf came from the statics array, so it has no slot and is found through the function
  // list of its name.
  EXPECT_EQ(SlotOf(cls, U"integerOf"), nullptr);
  auto *variation = cls->GetFunctionListAs(U"integerOf");
  ASSERT_NE(variation, nullptr);
  ASSERT_EQ(variation->m_vecFunctions.size(), 1u);
  auto *integerOf = static_cast<LFunctionObj *>(variation->m_vecFunctions[0].Get());
  EXPECT_EQ(integerOf->m_spPrototype->m_pThisClass, nullptr);
  EXPECT_EQ(integerOf->m_spPrototype->m_argList.m_vecArgTypes[1].m_type, LType::typeInt32);
}

TEST_F(SorvathNativeImport, AVirtualArgumentListTakesTheSlotOfThoseTypes) {
  LClass *cls = Make(U"Bag");
  // The type name has to exist before the import, as the text "@Type obj" is resolved against the
  // class.
  cls->AddTypeDefAs(U"@Type", LType(LType::typeObject, 0, vm().m_pStringClass), false, nullptr);
  // The last field names the arguments of the function to replace. By its own types the second add
  // would be an overload, String against Object; with "Object obj" given it takes the first add's
  // slot, and one position is left, now with the String argument.
  const LNativeFuncDesc functions[] = {
      {U"add", Nop, 0, U"public", U"void", U"Object obj", nullptr, nullptr},
      {U"add", Nop, 0, U"public", U"void", U"@Type obj", nullptr, U"Object obj"},
      {nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  const LNativeClassDesc desc{functions, nullptr, nullptr, nullptr, nullptr};
  LClass::ImportNativeClassDesc(cls, &desc);
  const auto *positions = cls->m_vtable.GetLocalFunctionsAs(U"add");
  ASSERT_NE(positions, nullptr);
  ASSERT_EQ(positions->size(), 1u);
  EXPECT_EQ(SlotOf(cls, U"add")->m_spPrototype->m_argList.m_vecArgTypes[0].m_pClass,
            vm().m_pStringClass);
}

TEST_F(SorvathNativeImport, AReplacementKeyReplacesTheInheritedOperatorRecord) {
  // Operands and result travel as 64-bit words. This test looks at the records and doesn't call
  // the function.
  auto eq = [](uint64_t, uint64_t, uint64_t) -> uint64_t { return 1; };
  LClass *a = Make(U"A");
  // Symbol, native, two flags, result type, right operand, comment and replacement key. The right
  // operand is written like an argument and may carry a name, as in "B other" below.
  const LNativeOperatorDesc baseOps[] = {
      {U"==", eq, 1, 1, U"boolean", U"Object", nullptr, nullptr},
      {U"+", eq, 1, 1, U"A", U"long", nullptr, nullptr},
      {nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr},
  };
  const LNativeClassDesc baseDesc{nullptr, nullptr, nullptr, baseOps, nullptr};
  LClass::ImportNativeClassDesc(a, &baseDesc);
  a->CompleteClass();
  // b starts with the operator records it inherits from a, so its own == meets one that compares
  // with Object.
  LClass *b = Make(U"B", a);
  const LNativeOperatorDesc ops[] = {
      {U"==", eq, 1, 1, U"boolean", U"B other", U"比較", U"Object"},
      {U"<=>", eq, 1, 1, U"int", U"B", nullptr, nullptr},
      {nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr},
  };
  const LNativeClassDesc desc{nullptr, nullptr, nullptr, ops, nullptr};
  LClass::ImportNativeClassDesc(b, &desc);
  const int32_t opEq = Sorvath::FindOperatorIndex(U"==");
  ASSERT_EQ(opEq, 11);
  // Counts instead of stopping at the first match: an inherited record left beside the new one
  // would show here.
  int eqRecords = 0;
  for (const auto &record : b->m_vecBinaryOperators) {
    if (record.m_op == opEq) {
      ++eqRecords;
      EXPECT_EQ(record.m_pOwner, b);
      EXPECT_EQ(record.m_typeRight.m_pClass, b);
      EXPECT_EQ(record.m_bKeeps, 1);
      EXPECT_EQ(std::u32string(record.m_pComment), U"比較");
    }
  }
  EXPECT_EQ(eqRecords, 1);
  // The unknown symbol is kept under code -1, which no lookup matches.
  EXPECT_EQ(b->m_vecBinaryOperators.back().m_op, -1);
  // The two new records close the list in the order of their table.
  EXPECT_EQ(b->m_vecBinaryOperators[b->m_vecBinaryOperators.size() - 2].m_op, opEq);
}

TEST_F(SorvathNativeImport, MalformedTextsAreReportedAndTheImportGoesOn) {
  // f uses two type names that don't exist, g and h have broken syntax in their types, arguments
  // or defaults. A function is still made for each.
  const LNativeFuncDesc functions[] = {
      {U"f", Nop, 0, U"public", U"Nowhere", U"int a, Missing b", nullptr, nullptr},
      {U"g", Nop, 0, U"public bogus static", U"Function<int(((", U",,", nullptr, nullptr},
      {U"h", Nop, 0, U"", U"", U"int = 5x", nullptr, nullptr},
      {nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  const LNativeVarDesc vars[] = {
      {U"v", U"public static", U"int", U"garbage", nullptr, nullptr},
      {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  const LNativeClassDesc empty{nullptr, nullptr, nullptr, nullptr, nullptr};
  const LNativeClassDesc desc{functions, nullptr, vars, nullptr, nullptr};
  LClass *cls = Make(U"Broken");
  // Make has already derived the class from Object, so what it inherited is counted before the
  // empty description is imported.
  const size_t inherited = cls->m_vtable.m_vecFunctions.size();
  const size_t operators = cls->m_vecBinaryOperators.size();
  LClass::ImportNativeClassDesc(cls, &empty);
  EXPECT_EQ(cls->m_vtable.m_vecFunctions.size(), inherited);
  EXPECT_EQ(cls->m_vecBinaryOperators.size(), operators);
  EXPECT_EQ(cls->m_pComment, nullptr);
  LClass::ImportNativeClassDesc(cls, &desc);
  EXPECT_NE(SlotOf(cls, U"f"), nullptr);
  EXPECT_NE(SlotOf(cls, U"g"), nullptr);
  EXPECT_NE(SlotOf(cls, U"h"), nullptr);
  // "bogus" ends the modifiers: g is not static.
  EXPECT_EQ(SlotOf(cls, U"g")->m_spPrototype->m_pThisClass, cls);
  // 55 comes twice for the unknown names in f, then 72 for the syntax errors, and 88 last for v,
  // as functions are imported before variables.
  const std::vector<int> codes = [] {
    std::vector<int> out;
    for (const auto &e : g_errors) out.push_back(e.first);
    return out;
  }();
  // The initial value's own errors go to the compiler that reads it; the member keeps its zero.
  EXPECT_EQ(codes, (std::vector<int>{55, 55, 72, 72, 72, 72, 88}));
  Sorvath::LArrangement::Desc v;
  ASSERT_TRUE(cls->m_arrangeStatic.GetDescAs(U"v", v));
  // Starts at -1, so that the 0 read back has to come from the layout.
  int32_t readV = -1;
  std::memcpy(&readV, cls->m_arrangeStatic.GetBuffer()->data() + v.offset, 4);
  EXPECT_EQ(readV, 0);
}

TEST_F(SorvathNativeImport, ATemporaryCompilerTakesTheReportsAndTheCallersReturns) {
  // From here reports go to the current compiler and not to the fixture's recorder.
  Sorvath::InstallCompilerReportHooks();
  Sorvath::LCompiler outer;
  // The import puts a compiler of its own in this place while it works and must set the caller's
  // back afterwards. The unknown type Nowhere makes sure there is something to report, and outer
  // must not count it.
  Sorvath::LCompiler::t_pCurrent = &outer;
  const LNativeFuncDesc functions[] = {
      {U"f", Nop, 0, U"public", U"Nowhere", U"", nullptr, nullptr},
      {nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  const LNativeClassDesc desc{functions, nullptr, nullptr, nullptr, nullptr};
  LClass *cls = Make(U"Quiet");
  LClass::ImportNativeClassDesc(cls, &desc);
  // The narrower entry point has to keep the same promise when called by itself.
  LClass::ImportNativeFunctions(cls, functions);
  EXPECT_EQ(Sorvath::LCompiler::t_pCurrent, &outer);
  EXPECT_EQ(outer.m_nErrorCount, 0u);
  // outer lives on this stack frame, so the pointer can't be left in place past the end of the
  // test.
  Sorvath::LCompiler::t_pCurrent = nullptr;
}

TEST_F(SorvathNativeImport, ImportNativeFunctionsOverridesThroughTheClassModel) {
  LClass *cls = Make(U"Plain");
  const LNativeFuncDesc records[] = {
      {U"run", Nop, 0, U"public", U"int", U"double x", nullptr, nullptr},
      {U"run", Nop, 0, U"public", U"int", U"double y", nullptr, nullptr},
      {nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  // Both records have the same types, so the second overrides the first instead of adding an
  // overload. The argument names are no part of the match, and y shows which prototype stayed.
  LClass::ImportNativeFunctions(cls, records);
  const auto *positions = cls->m_vtable.GetLocalFunctionsAs(U"run");
  ASSERT_NE(positions, nullptr);
  EXPECT_EQ(positions->size(), 1u);
  EXPECT_EQ(SlotOf(cls, U"run")->m_spPrototype->m_argList.m_vecArgNames[0]->Text(), U"y");
}

TEST_F(SorvathNativeImport, TheMachinesBuiltInClassesCarryTheirDescribedMembers) {
  LClass *string = vm().m_pStringClass;
  ASSERT_NE(string->m_pComment, nullptr);
  EXPECT_EQ(string->m_pComment->Text(), U"静的な文字列を保持するクラスです");
  const auto *inits = string->m_vtable.GetLocalFunctionsAs(U"<init>");
  ASSERT_NE(inits, nullptr);
  EXPECT_EQ(inits->size(), 4u);
  ASSERT_NE(SlotOf(string, U"asInteger"), nullptr);
  EXPECT_TRUE(SlotOf(string, U"asInteger")->m_pfnNative);
  ASSERT_NE(string->GetFunctionListAs(U"numberOf"), nullptr);
  // String's "==" replaced Object's identity record rather than sitting beside it.
  int eq = 0;
  for (const auto &record : string->m_vecBinaryOperators) {
    if (record.m_op != Sorvath::FindOperatorIndex(U"==")) continue;
    ++eq;
    EXPECT_EQ(record.m_pOwner, string);
    EXPECT_EQ(record.m_typeRight.m_pClass, string);
  }
  EXPECT_EQ(eq, 1);
  // Object's private finalize is inherited; the generic Array members take Object slots.
  LFunctionObj *finalize = SlotOf(vm().m_pObjectClass, U"finalize");
  ASSERT_NE(finalize, nullptr);
  EXPECT_EQ(finalize->GetAccessLevel(), LType::modPrivate);
  // It is declared without a native and still holds a slot.
  EXPECT_FALSE(finalize->m_pfnNative);
  LFunctionObj *add = SlotOf(vm().m_pArrayClass, U"add");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->m_spPrototype->m_argList.m_vecArgTypes[0].m_pClass, vm().m_pObjectClass);
  EXPECT_NE(SlotOf(vm().m_pClassClass, U"getName"), nullptr);
  // A class obtained through GetPointerClassAs carries native members too, not just the fixed
  // classes of the machine.
  EXPECT_NE(SlotOf(vm().GetPointerClassAs(LType(LType::typeUint8)), U"copyTo"), nullptr);
  EXPECT_NE(SlotOf(vm().m_pThreadClass, U"proceed"), nullptr);
  EXPECT_NE(vm().m_pThreadClass->GetFunctionListAs(U"sleep"), nullptr);
}

// The documentation a class browser shows for the constructors and natives of numbers and
// exceptions: summary, then the parameter (and result) tags.
TEST_F(SorvathNativeImport, NumberAndExceptionMembersCarryTheirDocumentation) {
  // Comments are compared whole, tags and line breaks included, so a change to a description's
  // text has to be made here as well.
  const struct {
    LClass *cls;
    const char32_t *name;
    const char32_t *text;
  } rows[] = {
      {vm().m_pIntegerClass, U"<init>", U"Integer オブジェクトを構築します。\n<param name=\"val\">初期値</param>"},
      {vm().m_pDoubleClass, U"<init>", U"Double オブジェクト構築します。\n<param name=\"val\">初期値</param>"},
      {vm().m_pExceptionClass, U"<init>",
       U"例外オブジェクトを構築します。\n<param name=\"msg\">例外エラーメッセージ</param>"},
      {vm().m_pExceptionClass, U"getThrownSource",
       U"例外が送出されたソースファイル名と行番号を取得します。\n<param name=\"lineNum\">行番号を受け取る "
       U"long</param>\n<return>例外が送出されたソースファイル名。<br/>情報がない場合には null</return>"},
      {vm().m_pNativeObjectClass, U"dispose",
       U"保持しているネイティブオブジェクトを解放します。\n別のオブジェクトが同じエンティティを参照している場合、"
       U"実際にネイティブオブジェクトが解放されるとは限りません。"},
  };
  for (const auto &row : rows) {
    // Takes the first slot listed for the name: where a class has several constructors, it is the
    // first one's text that is compared.
    LFunctionObj *function = SlotOf(row.cls, row.name);
    ASSERT_NE(function, nullptr);
    ASSERT_NE(function->m_spPrototype->m_pComment, nullptr);
    EXPECT_EQ(function->m_spPrototype->m_pComment->Text(), row.text);
  }
  ASSERT_NE(vm().m_pExceptionClass->m_pComment, nullptr);
  EXPECT_EQ(vm().m_pExceptionClass->m_pComment->Text(), U"例外オブジェクトの基底クラスです。");
  ASSERT_NE(vm().m_pNativeObjectClass->m_pComment, nullptr);
  EXPECT_EQ(vm().m_pNativeObjectClass->m_pComment->Text(), U"ネイティブオブジェクトを保持するオブジェクトです。");
  const struct {
    const char32_t *op;
    const char32_t *text;
  } operators[] = {
      {U"==", U"ネイティブオブジェクトが同一エンティティの場合 true を評価します。"},
      {U"!=", U"ネイティブオブジェクトが同一エンティティの場合 false を評価します。"},
  };
  for (const auto &row : operators) {
    const int32_t op = Sorvath::FindOperatorIndex(row.op);
    const char32_t *comment = nullptr;
    for (const auto &record : vm().m_pNativeObjectClass->m_vecBinaryOperators) {
      // Records inherited from a base are in the same list, so the owner is checked too; otherwise
      // a base's == could supply the text. Without a record of its own the comment stays null and
      // the assertion below stops the test.
      if (record.m_op == op && record.m_pOwner == vm().m_pNativeObjectClass) comment = record.m_pComment;
    }
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(std::u32string(comment), row.text);
  }
}

// The Map natives and its copy operator document their cost and their arguments.
TEST_F(SorvathNativeImport, MapMembersCarryTheirDocumentation) {
  const struct {
    const char32_t *name;
    const char32_t *text;
  } rows[] = {
      {U"size", U"辞書配列の要素数を取得します。（計算量 O(1)）"},
      {U"has", U"要素が存在するか判定します。（計算量 O(logN)）\n<param name=\"key\">存在を判定する要素名</param>"},
      {U"find", U"要素の整数指標を取得します。（計算量 O(logN)）\n<param name=\"key\">指標を取得する要素名</param>\n"
                U"<return>要素の整数指標。要素が存在しない場合 -1</return>"},
      {U"keyAt", U"整数指標に対応する要素名を取得します。（計算量 O(1)）"},
      {U"removeAt", U"整数指標に対応する要素を削除します。（計算量 O(N)）\n<param name=\"index\">削除する整数指標</param>\n"
                    U"<return>削除された要素</return>"},
      {U"removeAs", U"要素名に対応する要素を削除します。（計算量 O(N+logN)）\n<param name=\"key\">削除する要素名</param>\n"
                    U"<return>削除された要素</return>"},
  };
  LClass *map = vm().m_pMapClass;
  ASSERT_NE(map, nullptr);
  for (const auto &row : rows) {
    // The names are plain ASCII, so narrowing them one character at a time is enough to label a
    // failure with its row.
    SCOPED_TRACE(std::string(row.name, row.name + std::char_traits<char32_t>::length(row.name)));
    LFunctionObj *function = SlotOf(map, row.name);
    ASSERT_NE(function, nullptr);
    ASSERT_NE(function->m_spPrototype->m_pComment, nullptr);
    EXPECT_EQ(function->m_spPrototype->m_pComment->Text(), row.text);
  }
  const int32_t assign = Sorvath::FindOperatorIndex(U":=");
  const char32_t *comment = nullptr;
  for (const auto &record : map->m_vecBinaryOperators) {
    if (record.m_op == assign && record.m_pOwner == map) comment = record.m_pComment;
  }
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(std::u32string(comment), U"辞書配列の内容を複製します。\n各要素も可能な限り参照の複製ではなく実体を複製します。");
}

// The Array class, its natives and its operators carry their documented texts.
TEST_F(SorvathNativeImport, ArrayMembersCarryTheirDocumentation) {
  const char32_t *adds = U"配列の末尾に追加します。\n<param name=\"obj\">追加するオブジェクト</param>\n"
                         U"<return>追加された要素の指標</return>";
  const struct {
    const char32_t *name;
    const char32_t *text;
  } rows[] = {
      {U"length", U"配列長を取得します。"},
      {U"add", adds},
      {U"push", adds},
      {U"pop", U"配列の末尾から要素を取得し、配列から削除します。"},
      {U"insert", U"要素を挿入します。\n<param name=\"index\">挿入する指標</param><param name=\"obj\">挿入する要素</param>"},
      {U"merge", U"配列を結合します。\n<param name=\"index\">結合する配列を挿入する先頭の指標</param>\n"
                 U"<param name=\"src\">結合する複製元配列</param>\n<param name=\"first\">複製元の src の先頭要素指標</param>\n"
                 U"<param name=\"count\">複製する要素数。マイナスの場合には first 以降のすべての要素が対象になります。</param>"},
      {U"remove", U"要素を削除します。\n<param name=\"index\">削除する要素の指標</param>\n<return>削除された要素</return>"},
      {U"findPtr", U"配列に含まれるエンティティの指標を検索します。\n<param name=\"obj\">検索するエンティティ</param>\n"
                   U"<return>要素の指標。見つからなかった場合には -1</return>"},
      {U"clear", U"配列に含まれるすべての要素を削除します。"},
  };
  LClass *array = vm().m_pArrayClass;
  ASSERT_NE(array, nullptr);
  // The description's own text; the machine's class then takes its short comment instead.
  const Sorvath::LNativeClassDesc *desc = Sorvath::BuiltinClassDesc(LType::typeArray);
  ASSERT_NE(desc, nullptr);
  ASSERT_NE(desc->pwszComment, nullptr);
  EXPECT_EQ(std::u32string(desc->pwszComment), U"配列オブジェクトの基底クラスです。");
  for (const auto &row : rows) {
    SCOPED_TRACE(std::string(row.name, row.name + std::char_traits<char32_t>::length(row.name)));
    LFunctionObj *function = SlotOf(array, row.name);
    ASSERT_NE(function, nullptr);
    ASSERT_NE(function->m_spPrototype->m_pComment, nullptr);
    EXPECT_EQ(function->m_spPrototype->m_pComment->Text(), row.text);
  }
  const struct {
    const char32_t *op;
    const char32_t *text;
  } operators[] = {
      {U":=", U"配列の内容を複製します。\n各要素も可能な限り参照の複製ではなく実体を複製します。"},
      {U"+=", U"配列の末尾に要素を追加します。"},
      {U"<<", U"配列の末尾に要素を追加します。"},
      {U"+", U"配列の末尾に要素を追加した新しい配列を返します。"},
  };
  for (const auto &row : operators) {
    SCOPED_TRACE(std::string(row.op, row.op + std::char_traits<char32_t>::length(row.op)));
    // += and << share a text but are separate operators with separate records, so each symbol is
    // looked up by itself.
    const int32_t op = Sorvath::FindOperatorIndex(row.op);
    const char32_t *comment = nullptr;
    for (const auto &record : array->m_vecBinaryOperators) {
      // Should the array own more than one record for the symbol, the last one's comment is
      // compared.
      if (record.m_op == op && record.m_pOwner == array) comment = record.m_pComment;
    }
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(std::u32string(comment), row.text);
  }
}

}  // namespace
