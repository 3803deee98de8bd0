/*
 * Checks how script functions are looked up, overridden, hidden, named and grouped, with no script
 * being compiled. A Sig describes a signature, MakeFunction turns it into a function object with
 * its own prototype, and the tests put such objects into an LVirtualFunctionTable or an
 * LFunctionVariation. Lookups answer with a slot index, or -1 when nothing fits, so the order in
 * which functions are added decides the expected numbers. Access levels rise from 1 for public to
 * 3 for private, and 4 marks a function hidden from callers at level 3.
 */
#include "sorvath/objects/l_function_obj.h"

#include <gtest/gtest.h>

#include "fake_class_model.h"
#include "sorvath/classes/l_prototype.h"

namespace {

using Sorvath::LFunctionObj;
using Sorvath::LObjPtr;
using Sorvath::LPrototype;
using Sorvath::LType;
using Sorvath::LVirtualFunctionTable;
using sorvath_test::FakeClass;

LType T(int kind) { return LType(kind); }

struct Sig {
  std::vector<LType> args;
  uint32_t access = LType::modPublic;
  Sorvath::LClass *thisClass = nullptr;
  LType result = LType(LType::typeInt32);
  size_t defaults = 0;  // trailing arguments with defaults
};

// The last sig.defaults parameters get a typed entry in m_vecDefaults, which marks them as
// optional; the entries before them stay untyped. With two arguments and one default the loop
// starts at 2 - 1 = 1. sig.defaults must not exceed the number of arguments: the unsigned
// subtraction would wrap to a huge start and no entry would be marked.
LObjPtr MakeFunction(const Sig &sig) {
  auto prototype = std::make_shared<LPrototype>();
  prototype->m_accMod = sig.access;
  prototype->m_pThisClass = sig.thisClass;
  prototype->m_typeReturn = sig.result;
  for (size_t i = 0; i < sig.args.size(); ++i) prototype->m_argList.SetArgTypeAt(i, sig.args[i]);
  prototype->m_vecDefaults.resize(sig.args.size());
  for (size_t i = sig.args.size() - sig.defaults; i < sig.args.size(); ++i) {
    prototype->m_vecDefaults[i].m_type = sig.args[i];
  }
  return LObjPtr::Adopt(new LFunctionObj(nullptr, prototype));
}

// The cast is unchecked and the pointer borrowed, so p must hold a function and outlive the use of
// the result.
LFunctionObj *F(const LObjPtr &p) { return static_cast<LFunctionObj *>(p.Get()); }

class SorvathFunctions : public sorvath_test::FakeClassModel {};

TEST_F(SorvathFunctions, OverloadsPreferTheExactMatchThenTheFirstThatConverts) {
  FakeClass base{LType::typeObject, &s_object};
  FakeClass derived{LType::typeObject, &base};
  FakeClass other{LType::typeObject, &s_object};
  struct Row {
    const char *name;
    std::vector<Sig> declared;
    std::vector<LType> call;
    const FakeClass *cls;
    uint32_t level;
    int64_t expected;
  };
  // In the second row an int16 matches neither int64 nor double exactly, so slot 0 wins by coming
  // first. In the row about the base, slot 0 would convert too, but it belongs to an unrelated
  // class, so slot 1 of the base is taken; the last row shows that such a class still serves when
  // nothing nearer fits.
  const Row rows[] = {
      {"exact beats earlier conversion", {{{T(LType::typeDouble)}}, {{T(LType::typeInt32)}}},
       {T(LType::typeInt32)}, nullptr, 1, 1},
      {"first conversion wins", {{{T(LType::typeInt64)}}, {{T(LType::typeDouble)}}},
       {T(LType::typeInt16)}, nullptr, 1, 0},
      {"a default fills the missing argument",
       {{{T(LType::typeInt32), T(LType::typeInt32)}, LType::modPublic, nullptr, T(5), 1}},
       {T(LType::typeInt32)}, nullptr, 1, 0},
      {"a missing argument without default", {{{T(LType::typeInt32), T(LType::typeInt32)}}},
       {T(LType::typeInt32)}, nullptr, 1, -1},
      {"too many arguments", {{{T(LType::typeInt32)}}},
       {T(LType::typeInt32), T(LType::typeInt32)}, nullptr, 1, -1},
      {"above the caller's level", {{{T(LType::typeInt32)}, LType::modPrivate}},
       {T(LType::typeInt32)}, nullptr, 1, -1},
      {"at the caller's level", {{{T(LType::typeInt32)}, LType::modPrivate}},
       {T(LType::typeInt32)}, nullptr, 3, 0},
      {"the base's before any other class's",
       {{{T(LType::typeInt64)}, LType::modPublic, other.Get()},
        {{T(LType::typeInt64)}, LType::modPublic, base.Get()}},
       {T(LType::typeInt16)}, &derived, 1, 1},
      {"any class at last",
       {{{T(LType::typeInt64)}, LType::modPublic, other.Get()}},
       {T(LType::typeInt16)}, &derived, 1, 0},
  };
  for (const Row &row : rows) {
    LVirtualFunctionTable table;
    // The temporary owner made here ends with the statement, so the table must hold its own
    // reference for the lookup that follows.
    for (const Sig &sig : row.declared) table.AddFunction(U"f", F(MakeFunction(sig)));
    const Sorvath::LClass *cls = row.cls != nullptr ? const_cast<FakeClass *>(row.cls)->Get() : nullptr;
    EXPECT_EQ(table.FindFunctionOverloadAs(U"f", row.call, cls, row.level), row.expected) << row.name;
  }
  LVirtualFunctionTable table;
  table.AddFunction(U"f", F(MakeFunction({{T(LType::typeInt32)}})));
  // FindVirtualFunction wants the exact argument types: an int16 does not reach f(int32), though
  // an overload lookup accepts conversions.
  EXPECT_EQ(table.FindVirtualFunction(U"f", {T(LType::typeInt16)}, nullptr, 1), -1);
  EXPECT_EQ(table.FindVirtualFunction(U"f", {T(LType::typeInt32)}, nullptr, 1), 0);
  EXPECT_EQ(table.FindFunctionOverloadAs(U"g", {}, nullptr, 1), -1);
}

TEST_F(SorvathFunctions, AnOverrideReplacesTheSameSignatureAndHidesAnotherReturnType) {
  LVirtualFunctionTable table;
  LObjPtr inherited = MakeFunction({{T(LType::typeInt32)}});
  table.AddFunction(U"f", F(inherited));
  LObjPtr other = MakeFunction({{T(LType::typeDouble)}});
  table.AddFunction(U"f", F(other));

  LObjPtr same = MakeFunction({{T(LType::typeInt32)}});
  // Arguments and return type both agree with slot 0, so the slot is reused. The replaced function
  // comes back to the caller, and indexes already handed out stay good.
  auto [slot, replaced] = table.OverrideFunction(U"f", F(same), nullptr, false);
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(replaced.Get(), inherited.Get());
  EXPECT_EQ(table.GetFunctionAt(0), F(same));

  // The arguments equal those of slot 1 but the return type differs, so nothing is replaced: the
  // function is appended as slot 2 and slot 1 is raised to level 4.
  LObjPtr retyped = MakeFunction({{T(LType::typeDouble)}, LType::modPublic, nullptr, T(LType::typeInt64)});
  auto [newSlot, none] = table.OverrideFunction(U"f", F(retyped), nullptr, false);
  EXPECT_EQ(newSlot, 2);
  EXPECT_EQ(none.Get(), nullptr);
  EXPECT_EQ(table.GetFunctionAt(1)->GetAccessLevel(), 4u);  // hidden
  EXPECT_EQ(F(other)->GetAccessLevel(), 1u);                // as a copy: the original keeps its level
  EXPECT_EQ(F(retyped)->m_iVariation, 2);
  // Slot 1 takes a double too and comes first, but its level 4 is above the caller's 3, so the
  // search goes on to slot 2.
  EXPECT_EQ(table.FindVirtualFunction(U"f", {T(LType::typeDouble)}, nullptr, 3), 2);

  auto [absent, nothing] = table.OverrideFunction(U"g", F(MakeFunction({{}})), nullptr, true);
  // Slots 0 to 2 are taken, so a name with nothing to override gets slot 3. Added with true as the
  // last argument, it does not appear among the local functions of its name.
  EXPECT_EQ(absent, 3);
  EXPECT_EQ(table.GetLocalFunctionsAs(U"g"), nullptr);
}

TEST_F(SorvathFunctions, InheritedPrivatesAreHiddenInTheDerivedTableOnly) {
  LVirtualFunctionTable base;
  LObjPtr secret = MakeFunction({{}, LType::modPrivate});
  base.AddFunction(U"secret", F(secret));
  LVirtualFunctionTable derived(base);
  // The derived table was copied from the base and began with the same function. Raising the level
  // in place would hide it in the base as well, so the base must still report 3 and find it.
  derived.MakeInheritedPrivate();
  EXPECT_EQ(base.GetFunctionAt(0)->GetAccessLevel(), 3u);
  EXPECT_EQ(derived.GetFunctionAt(0)->GetAccessLevel(), 4u);
  EXPECT_EQ(base.FindFunctionOverloadAs(U"secret", {}, nullptr, 3), 0);
  EXPECT_EQ(derived.FindFunctionOverloadAs(U"secret", {}, nullptr, 3), -1);
}

TEST_F(SorvathFunctions, NamesAndTypeTexts) {
  FakeClass foo{LType::typeObject, &s_object};
  foo.name = U"Outer.Foo";
  LObjPtr ctor = MakeFunction({{}, LType::modPublic, foo.Get()});
  F(ctor)->m_name = U"<init>";
  // For a constructor the print name is the last part of the class name, while GetFullName keeps
  // the stored name. Without a class there is nothing to put in its place, so "<init>" is printed
  // as it is.
  EXPECT_EQ(F(ctor)->GetPrintName().Text(), U"Foo");
  EXPECT_EQ(F(ctor)->GetFullPrintName().Text(), U"Outer.Foo.Foo");
  EXPECT_EQ(F(ctor)->GetFullName().Text(), U"Outer.Foo.<init>");
  LObjPtr loose = MakeFunction({{}});
  F(loose)->m_name = U"<init>";
  EXPECT_EQ(F(loose)->GetPrintName().Text(), U"<init>");
  EXPECT_EQ(F(loose)->GetFullName().Text(), U"<init>");

  LPrototype plain;
  plain.m_typeReturn = T(LType::typeInt32);
  EXPECT_EQ(plain.m_argList.GetArgListString().Text(), U"");
  EXPECT_EQ(plain.GetTypeString().Text(), U"int()");
  // Index 1 is set before index 0: the list grows to fit the index, and the text follows the
  // positions, not the order of the calls.
  plain.m_argList.SetArgTypeAt(1, T(LType::typeDouble));
  plain.m_argList.SetArgTypeAt(0, T(LType::typeInt32));
  EXPECT_EQ(plain.GetTypeString().Text(), U"int(int,double)");
  plain.m_captureList.SetArgTypeAt(0, T(LType::typeInt64));
  plain.m_pThisClass = foo.Get();
  plain.m_accMod = LType::modConst;
  // The parts come in a fixed order: return type, arguments, captures in brackets, modifiers, then
  // the class. An empty capture list leaves no brackets, as the shorter texts above show.
  EXPECT_EQ(plain.GetTypeString().Text(), U"int(int,double)[long]const Outer.Foo");

  Sorvath::LArgumentListType list;
  list.SetArgTypeAt(2, T(LType::typeInt8));
  // Types and names are separate lists that grow on their own: three types here, but two names. A
  // null name is stored as an empty string object, while the skipped index 0 stays a null pointer.
  list.SetArgNameAt(1, nullptr);
  EXPECT_EQ(list.m_vecArgTypes[0], LType());
  ASSERT_EQ(list.m_vecArgNames.size(), 2u);
  EXPECT_EQ(list.m_vecArgNames[0], nullptr);
  EXPECT_TRUE(list.m_vecArgNames[1]->IsEmpty());
}

TEST_F(SorvathFunctions, VariationsReplaceTheSameArgumentsAndCopiesKeepTheirPlace) {
  Sorvath::LFunctionVariation variation;
  LObjPtr first = MakeFunction({{T(LType::typeInt32)}});
  LObjPtr second = MakeFunction({{T(LType::typeDouble)}});
  LObjPtr again = MakeFunction({{T(LType::typeInt32)}, LType::modPublic, nullptr, T(LType::typeDouble)});
  EXPECT_EQ(variation.AddFunction(F(first)).Get(), nullptr);
  EXPECT_EQ(variation.AddFunction(F(second)).Get(), nullptr);
  EXPECT_EQ(F(second)->m_iVariation, 1);
  // A variation compares the arguments alone, so the different return type does not stop the
  // replacement, unlike in OverrideFunction. The new function takes over index 0 from the old one,
  // which is handed back.
  EXPECT_EQ(variation.AddFunction(F(again)).Get(), first.Get());
  EXPECT_EQ(F(again)->m_iVariation, 0);
  EXPECT_EQ(variation.m_vecFunctions[0].Get(), again.Get());

  F(second)->m_name = U"g";
  F(second)->m_vecCaptures.resize(2);
  LObjPtr copy = LObjPtr::Adopt(F(second)->Clone());
  EXPECT_EQ(F(copy)->m_name.Text(), U"g");
  EXPECT_EQ(F(copy)->m_iVariation, 1);
  // The clone shares the prototype instead of copying it, so a change made through one function's
  // prototype is seen by the other.
  EXPECT_EQ(F(copy)->m_spPrototype, F(second)->m_spPrototype);
  EXPECT_EQ(F(copy)->m_vecCaptures.size(), 2u);
  // Dispose drops the copy's prototype and captures but leaves its name readable.
  F(copy)->Dispose();
  EXPECT_EQ(F(copy)->m_spPrototype, nullptr);
  EXPECT_TRUE(F(copy)->m_vecCaptures.empty());
  EXPECT_EQ(F(copy)->m_name.Text(), U"g");
}

}  // namespace
