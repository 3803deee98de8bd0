/*
 * Checks the scope tree that classes and namespaces form: names, members, type aliases, overloads,
 * package records, cloning and disposal. Each test builds scopes through the fixture's helpers,
 * links them with the Add and Declare calls, and reads them back through the lookups. Adding a
 * scope gives it a parent, and full names and outer lookups follow that link upwards. Errors
 * reported by the scopes pass through a global hook into one static list, which the fixture
 * empties before each test. The tests dispose the root scopes they have filled before their local
 * pointers go.
 */
#include "sorvath/objects/l_namespace.h"

#include <gtest/gtest.h>

#include "fake_class_model.h"
#include "sorvath/classes/l_package.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/objects/l_number_obj.h"
#include "sorvath/text/compile_report_hooks.h"
#include "sorvath/vm/l_array_buf_storage.h"

namespace {

using Sorvath::LNamespace;
using Sorvath::LObjPtr;
using Sorvath::LType;

// A scope that is a class, as the class model's classes are.
class ScopeClass : public LNamespace {
 public:
  using LNamespace::LNamespace;
  // The tests use the result only as an address to compare; no LClass object stands behind it.
  Sorvath::LClass *AsClass() override { return reinterpret_cast<Sorvath::LClass *>(this); }
};

struct Reported {
  // Static because the hook is a plain function pointer: the lambda set as the hook can capture
  // nothing, so it needs a place it can reach without the fixture.
  static inline std::vector<std::pair<int, std::u32string>> s_errors;
};

class SorvathNamespace : public sorvath_test::FakeClassModel {
 protected:
  void SetUp() override {
    FakeClassModel::SetUp();
    Reported::s_errors.clear();
    Sorvath::g_pfnReportError = [](int code, const char32_t *text0, const char32_t *) {
      // A null text is recorded as an empty one, since a std::u32string cannot be built from a
      // null pointer.
      Reported::s_errors.emplace_back(code, text0 != nullptr ? text0 : U"");
    };
  }
  void TearDown() override {
    Sorvath::g_pfnReportError = nullptr;
    FakeClassModel::TearDown();
  }
  static LObjPtr Scope(const char32_t *name, bool isClass = true) {
    // Adopt takes over the reference the new object starts with, so the returned pointer is its
    // sole owner. With isClass false the scope is a plain namespace, which has no class to give a
    // class lookup.
    if (isClass) return LObjPtr::Adopt(new ScopeClass(nullptr, LObjPtr(), nullptr, name));
    return LObjPtr::Adopt(new LNamespace(nullptr, LObjPtr(), nullptr, name));
  }
  // The cast is unchecked: the pointer must hold a scope made by Scope.
  static LNamespace *N(const LObjPtr &p) { return static_cast<LNamespace *>(p.Get()); }
  // Builds a function whose prototype has the given types in order. That list is what tells
  // overloads of one name apart.
  static LObjPtr Function(std::vector<LType> args) {
    auto prototype = std::make_shared<Sorvath::LPrototype>();
    for (size_t i = 0; i < args.size(); ++i) prototype->m_argList.SetArgTypeAt(i, args[i]);
    return LObjPtr::Adopt(new Sorvath::LFunctionObj(nullptr, prototype));
  }
};

TEST_F(SorvathNamespace, FullNamesJoinTheNamedScopes) {
  LObjPtr global = Scope(nullptr, false);
  LObjPtr c = Scope(U"C");
  LObjPtr d = Scope(U"D");
  LObjPtr unnamed = Scope(nullptr, false);
  EXPECT_TRUE(N(global)->AddClassAs(U"C", c));
  EXPECT_TRUE(N(c)->AddClassAs(U"D", d));
  EXPECT_TRUE(N(global)->AddClassAs(U"", unnamed));
  EXPECT_EQ(N(global)->GetFullName().Text(), U"");
  EXPECT_EQ(N(c)->GetFullName().Text(), U"C");
  // Built by following the parents: D lies in C, and C in the unnamed global scope, which adds
  // neither text nor a dot.
  EXPECT_EQ(N(d)->GetFullName().Text(), U"C.D");
  EXPECT_EQ(N(unnamed)->GetFullName().Text(), U"");
  Sorvath::LString text;
  EXPECT_TRUE(N(d)->ToString(text));
  EXPECT_EQ(text.Text(), U"C.D");

  EXPECT_EQ(N(global)->FindClassAs(U"C"), N(c)->AsClass());
  EXPECT_EQ(N(d)->FindClassAs(U"C"), N(c)->AsClass());  // from the outer scope
  EXPECT_EQ(N(d)->GetLocalClassAs(U"C"), nullptr);
  EXPECT_EQ(N(global)->GetLocalClassAs(U""), nullptr);  // a namespace, not a class
  EXPECT_EQ(N(d)->GetClassInScopeAs(U"").Get(), unnamed.Get());

  // A scope is never nested in itself or in what it holds.
  EXPECT_FALSE(N(d)->AddClassAs(U"self", d));
  EXPECT_FALSE(N(d)->AddClassAs(U"up", c));
  // The refused additions left the parent of D as it was; had C become a child of D, the parent
  // chain would have no end.
  EXPECT_EQ(N(d)->GetFullName().Text(), U"C.D");
  N(global)->DisposeAllMembers();
}

TEST_F(SorvathNamespace, DoubleDefinitionsAreRefused) {
  LObjPtr scope = Scope(U"S");
  LObjPtr one = LObjPtr::Adopt(new Sorvath::LIntegerObj(nullptr, 1));
  LObjPtr two = LObjPtr::Adopt(new Sorvath::LIntegerObj(nullptr, 2));
  const LType integer(LType::typeObject, 0, s_integer.Get());
  EXPECT_TRUE(N(scope)->DeclareObjectAs(U"x", integer, one));
  // The second declaration differs in both type and value, so the checks below show that neither
  // part of the first is replaced.
  EXPECT_FALSE(N(scope)->DeclareObjectAs(U"x", LType(LType::typeObject), two));
  EXPECT_EQ(N(scope)->GetObjectAs(U"x").Get(), one.Get());
  ASSERT_NE(N(scope)->GetObjectTypeAs(U"x"), nullptr);
  EXPECT_EQ(*N(scope)->GetObjectTypeAs(U"x"), integer);
  EXPECT_EQ(N(scope)->GetObjectTypeAs(U"y"), nullptr);

  LObjPtr inner = Scope(U"I");
  EXPECT_TRUE(N(scope)->DeclareClassAs(U"I", inner));
  EXPECT_FALSE(N(scope)->DeclareClassAs(U"I", Scope(U"I")));
  EXPECT_FALSE(N(scope)->AddClassAs(U"I", Scope(U"I")));
  // Only the Declare calls report: 24 for the object, 25 for the class. AddClassAs refused the
  // same name without an entry, so there is one for I, not two.
  const std::vector<std::pair<int, std::u32string>> expected{{24, U"x"}, {25, U"I"}};
  EXPECT_EQ(Reported::s_errors, expected);
  EXPECT_EQ(N(scope)->GetLocalClassAs(U"I"), N(inner)->AsClass());

  EXPECT_TRUE(N(scope)->AddTypeDefAs(U"T", LType(LType::typeInt32), false, nullptr));
  EXPECT_FALSE(N(scope)->AddTypeDefAs(U"T", LType(LType::typeDouble), false, nullptr));
  // The refused second definition did not overwrite the first: the type is still int32, not
  // double.
  EXPECT_EQ(N(scope)->GetTypeDefAs(U"T")->m_type, LType::typeInt32);
  Sorvath::LGenericTypeDef def;
  def.m_name = U"G";
  EXPECT_TRUE(N(scope)->AddGenericTypeAs(U"G", def));
  EXPECT_FALSE(N(scope)->AddGenericTypeAs(U"G", def));
  EXPECT_EQ(N(scope)->GetGenericTypeAs(U"G")->m_name.Text(), U"G");
  EXPECT_EQ(N(scope)->GetGenericTypeAs(U"H"), nullptr);
  N(scope)->DisposeAllMembers();
}

TEST_F(SorvathNamespace, ADeclaringPackageRecordsWhatItBrings) {
  LObjPtr a = Scope(U"A", false);
  Sorvath::LPackage package;
  LObjPtr withPackage = Scope(U"P");
  LObjPtr without = Scope(U"Q");
  // Q is added while no package is current, so it stays without one; P, added after the next line,
  // is recorded.
  EXPECT_TRUE(N(a)->AddClassAs(U"Q", without));
  Sorvath::LPackage::t_pCurrent = &package;
  EXPECT_TRUE(N(a)->AddClassAs(U"P", withPackage));
  Sorvath::LType::LComment *comment = N(a)->MakeComment(U"doc");
  EXPECT_TRUE(N(a)->AddTypeDefAs(U"T", LType(LType::typeInt32, LType::modConst), true, comment));
  EXPECT_TRUE(N(a)->AddTypeDefAs(U"U", LType(LType::typeInt32), false, nullptr));
  // Cleared before the first ASSERT, which leaves the test on failure; the pointer would otherwise
  // outlive the local package.
  Sorvath::LPackage::t_pCurrent = nullptr;
  EXPECT_EQ(N(without)->m_pPackage, nullptr);
  EXPECT_EQ(N(withPackage)->m_pPackage, &package);
  ASSERT_EQ(package.m_vecClasses.size(), 1u);
  EXPECT_EQ(package.m_vecClasses[0], N(withPackage)->AsClass());
  // T was added with the flag true and U with false, so only T is recorded, and only T gets alias
  // data below.
  ASSERT_EQ(package.m_vecTypeDefs.size(), 1u);
  EXPECT_EQ(package.m_vecTypeDefs[0].name.Text(), U"T");

  const LType *alias = N(a)->GetTypeDefAs(U"T");
  ASSERT_NE(alias->m_pAlias, nullptr);
  // The alias name is the scope's full name joined to its own, A and T giving A.T. In the unnamed
  // global scope below it is just T.
  EXPECT_EQ(alias->m_pAlias->m_name.Text(), U"A.T");
  EXPECT_EQ(alias->m_pAlias->m_pComment, comment);
  EXPECT_EQ(alias->m_pAlias->m_accMod, LType::modConst);
  EXPECT_EQ(N(a)->GetTypeDefAs(U"U")->m_pAlias, nullptr);

  LObjPtr global = Scope(nullptr, false);
  EXPECT_TRUE(N(global)->AddTypeDefAs(U"T", LType(LType::typeInt32), true, nullptr));
  EXPECT_EQ(N(global)->GetTypeDefAs(U"T")->m_pAlias->m_name.Text(), U"T");

  EXPECT_EQ(N(a)->MakeComment(U""), nullptr);
  EXPECT_EQ(N(a)->MakeComment(nullptr), nullptr);
  // Just the comment made from "doc" is listed; empty and null texts made none.
  EXPECT_EQ(N(a)->m_vecComments.size(), 1u);
  N(a)->SetComment(nullptr);
  // Setting a null text still leaves a comment object, an empty one, unlike MakeComment, which
  // returns null.
  ASSERT_NE(N(a)->m_pComment, nullptr);
  EXPECT_TRUE(N(a)->m_pComment->IsEmpty());
  N(a)->DisposeAllMembers();
}

TEST_F(SorvathNamespace, FunctionsOfOneNameAreOverloads) {
  LObjPtr scope = Scope(U"S");
  LObjPtr longF = Function({LType(LType::typeInt64)});
  LObjPtr doubleF = Function({LType(LType::typeDouble)});
  LObjPtr longAgain = Function({LType(LType::typeInt64)});
  // A null result means that the function was added as a new overload and displaced none.
  EXPECT_EQ(N(scope)->AddFunctionAs(U"f", static_cast<Sorvath::LFunctionObj *>(longF.Get())).Get(), nullptr);
  EXPECT_EQ(N(scope)->AddFunctionAs(U"f", static_cast<Sorvath::LFunctionObj *>(doubleF.Get())).Get(), nullptr);
  auto *f = static_cast<Sorvath::LFunctionObj *>(longF.Get());
  EXPECT_EQ(f->m_pNamespace, N(scope));
  EXPECT_EQ(f->GetFullName().Text(), U"S.f");
  // No overload takes int16 or float exactly: the int16 argument goes to the int64 function and
  // the float to the double one.
  EXPECT_EQ(N(scope)->FindFunctionAs(U"f", {LType(LType::typeInt16)}).Get(), longF.Get());
  EXPECT_EQ(N(scope)->FindFunctionAs(U"f", {LType(LType::typeFloat)}).Get(), doubleF.Get());
  EXPECT_EQ(N(scope)->FindFunctionAs(U"g", {}).Get(), nullptr);
  // The argument list equals that of longF, so this replaces it and hands the old function back.
  EXPECT_EQ(N(scope)->AddFunctionAs(U"f", static_cast<Sorvath::LFunctionObj *>(longAgain.Get())).Get(),
            longF.Get());
  Sorvath::LFunctionVariation *list = N(scope)->GetFunctionListAs(U"f");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->m_vecFunctions.size(), 2u);
  // The replacement takes the old function's place at index 0, so the list keeps its order and its
  // size of two.
  EXPECT_EQ(list->m_vecFunctions[0].Get(), longAgain.Get());
  EXPECT_EQ(N(scope)->GetFunctionListAs(U"g"), nullptr);
}

TEST_F(SorvathNamespace, ClonesShareMembersAndDisposalReachesNestedScopes) {
  LObjPtr outer = Scope(U"O");
  LObjPtr nested = Scope(U"N");
  LObjPtr deeper = Scope(U"D");
  N(outer)->AddClassAs(U"N", nested);
  N(nested)->AddClassAs(U"D", deeper);
  LObjPtr member = LObjPtr::Adopt(new Sorvath::LIntegerObj(nullptr, 5));
  N(outer)->DeclareObjectAs(U"m", LType(LType::typeObject), member);
  N(outer)->m_arrangeStatic.AddMember(U"s", LType(LType::typeInt32), 1);
  auto buffer = N(outer)->m_arrangeStatic.GetBuffer();
  // The temporary pointer drops its reference at the end of the statement, so the scope must hold
  // one of its own.
  N(outer)->AddFunctionAs(U"f", static_cast<Sorvath::LFunctionObj *>(Function({}).Get()));
  // Operator functions are counted: a scope without any is not searched for one.
  N(outer)->AddFunctionAs(U"operator +", static_cast<Sorvath::LFunctionObj *>(Function({}).Get()));
  N(outer)->AddFunctionAs(U"operator +", static_cast<Sorvath::LFunctionObj *>(Function({LType(LType::typeInt64)}).Get()));
  // Names are counted, not functions: the two overloads of "operator +" make one.
  EXPECT_EQ(N(outer)->m_nOperatorNames.load(), 1u);

  LObjPtr copy = LObjPtr::Adopt(N(outer)->Clone());
  auto *clone = dynamic_cast<LNamespace *>(copy.Get());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetObjectAs(U"m").Get(), member.Get());
  EXPECT_EQ(clone->GetClassAs(U"N").Get(), nested.Get());
  // The clone shares the static storage itself, not a copy of its bytes.
  EXPECT_EQ(clone->m_arrangeStatic.m_spBuffer, buffer);
  EXPECT_EQ(clone->GetFunctionListAs(U"f")->m_vecFunctions[0].Get(),
            N(outer)->GetFunctionListAs(U"f")->m_vecFunctions[0].Get());
  EXPECT_EQ(clone->m_nOperatorNames.load(), 1u);

  LObjPtr target = Scope(U"T");
  N(target)->AssignNamespace(*N(outer));
  EXPECT_EQ(N(target)->GetObjectAs(U"m").Get(), member.Get());
  EXPECT_EQ(N(target)->GetClassAs(U"N").Get(), nested.Get());
  // Assignment brings over the members and the operator count but leaves the target its own name.
  EXPECT_EQ(N(target)->m_name.Text(), U"T");
  EXPECT_EQ(N(target)->m_nOperatorNames.load(), 1u);

  clone->Dispose();
  EXPECT_EQ(N(deeper)->GetFullName().Text(), U"D");  // the shared nested scopes were disposed
  // The nested scopes are shared, so disposing the clone also cut their parent links for the
  // source and the target.
  EXPECT_EQ(N(nested)->GetParent(), nullptr);
  EXPECT_EQ(clone->GetObjectAs(U"m").Get(), nullptr);
  EXPECT_NE(clone->GetClassAs(U"N").Get(), nullptr);  // still listed
  EXPECT_EQ(clone->m_arrangeStatic.m_spBuffer, nullptr);
  EXPECT_EQ(clone->m_nOperatorNames.load(), 0u);
  EXPECT_EQ(N(outer)->GetObjectAs(U"m").Get(), member.Get());  // the source keeps its own
  N(outer)->DisposeAllMembers();
  // DisposeAllMembers also empties the class list, whereas after Dispose the clone still listed N.
  EXPECT_EQ(N(outer)->GetClassAs(U"N").Get(), nullptr);
  N(target)->DisposeAllMembers();
}

}  // namespace
