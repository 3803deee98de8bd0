// Constructor initialiser lists: the order of construction (parents, then own members, in
// declaration order), the list's errors, and names that are no part of the class.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "tests/lindrel/compiler/declarations/naked_classes.h"
#include "tests/lindrel/compiler/support/recording_compiler.h"

using compilertest::RecordingCompiler;
using declarationtest::AddFunction;
using declarationtest::NakedClass;
using declarationtest::TypeOf;
using Linker = BVSExecutionImageLinker;
using P = BVSPrototypeInfo;

namespace {

struct Fixture {
  BVSExecutionImage image;
  RecordingCompiler c;
  BVSClassInfo* x = nullptr;

  // X : P, Q with members a (A), n (Integer), b (B); P, Q, A, B have constructors.
  Fixture() {
    c.BeginModule(&image, "m");
    c.WarningLevel = 0;
    BVSClassInfo* p = Constructible(L"P");
    BVSClassInfo* q = Constructible(L"Q");
    BVSClassInfo* a = Constructible(L"A");
    BVSClassInfo* b = Constructible(L"B");
    p->AddMemberVariable(L"inherited", new BVSTypeInfo(0, new BVSInteger));
    x = NakedClass(image, L"X", {q, p});
    x->AddMemberVariable(L"a", new BVSTypeInfo(0, TypeOf(a)));
    x->AddMemberVariable(L"n", new BVSTypeInfo(0, new BVSInteger));
    x->AddMemberVariable(L"b", new BVSTypeInfo(0, TypeOf(b)));
    EXPECT_EQ(AddFunction(x, L"X", P::kNakedCall), nullptr);
    P constructor;
    BVSSourceStream head(L"X::X( ) naked");
    EXPECT_EQ(c.ParsePrototype(constructor, head), nullptr);
    EObjArray<EWideString> names;
    EXPECT_EQ(c.BeginFunction(x, *x->FindOwnMemberFunction(constructor), names, 0), nullptr);
  }
  BVSClassInfo* Constructible(const wchar_t* name) {
    BVSClassInfo* k = NakedClass(image, name);
    EXPECT_EQ(AddFunction(k, name, P::kNakedCall), nullptr);
    return k;
  }
  const char* Run(const wchar_t* list) {
    BVSSourceStream stream(list);
    return c.CompileConstructorInitializers(x, stream);
  }
  // The functions called, in code order.
  std::vector<std::wstring> Calls() const {
    std::vector<std::pair<std::uint32_t, std::wstring>> at;
    for (const auto* element : c.Output->GetNamedList(Linker::kFunctionNames)) {
      for (std::uint32_t i = 0; i < element->GetValue()->GetLength(); ++i) {
        at.emplace_back(element->GetValue()->GetAt(i), element->GetTag().GetText());
      }
    }
    std::sort(at.begin(), at.end());
    std::vector<std::wstring> names;
    for (const auto& [offset, name] : at) names.push_back(name);
    return names;
  }
};

}  // namespace

TEST(ConstructorInitializers, PartsAreConstructedInDeclarationOrder) {
  for (const wchar_t* list : {L"", L": b( ), P( )"}) {
    Fixture f;
    const char* m = f.Run(list);
    ASSERT_EQ(m, nullptr) << m << " / " << f.c.FirstError();
    EXPECT_EQ(f.Calls(), (std::vector<std::wstring>{L"Q::Q", L"P::P", L"A::A", L"B::B"}));
    EXPECT_EQ(f.c.TempRegisterCount, 0);
  }
}

TEST(ConstructorInitializers, ListErrors) {
  struct Row {
    const wchar_t* list;
    const char* message;
    bool emitted;
  };
  const Row rows[] = {
      {L": ( 1 )", "構築関数のパラメータに名前がありません", false},
      {L": b( ), b( )", "b が二重に指定されています", false},
      {L": n 1", "構築関数のパラメータが見つかりません", false},
      {L": n( 1", "'(' に対応する ')' が見つかりません", false},
      {L": inherited( 1 )", "inherited は不正な構築要素名です", true},
  };
  for (const Row& row : rows) {
    Fixture f;
    const char* m = f.Run(row.list);
    ASSERT_NE(m, nullptr) << row.message;
    EXPECT_STREQ(m, row.message);
    EXPECT_EQ(!f.Calls().empty(), row.emitted) << row.message;
  }
}

// A parent instantiated from a template is named in the list by the template's name alone.
TEST(ConstructorInitializers, TemplateParentIsNamedWithoutItsArguments) {
  BVSExecutionImage image;
  RecordingCompiler c;
  c.BeginModule(&image, "m");
  c.WarningLevel = 0;
  BVSClassInfo* base = NakedClass(image, L"Base<Integer>");
  base->SetName(L"Base");
  ASSERT_EQ(AddFunction(base, L"Base", P::kNakedCall), nullptr);
  BVSClassInfo* y = NakedClass(image, L"Y", {base});
  ASSERT_EQ(AddFunction(y, L"Y", P::kNakedCall), nullptr);
  P constructor;
  BVSSourceStream head(L"Y::Y( ) naked");
  ASSERT_EQ(c.ParsePrototype(constructor, head), nullptr);
  EObjArray<EWideString> names;
  ASSERT_EQ(c.BeginFunction(y, *y->FindOwnMemberFunction(constructor), names, 0), nullptr);
  BVSSourceStream list(L": Base( )");
  const char* m = c.CompileConstructorInitializers(y, list);
  EXPECT_EQ(m, nullptr) << m;
}
