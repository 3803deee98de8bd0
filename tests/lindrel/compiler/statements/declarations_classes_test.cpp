// Class, Structure, Union and Namespace blocks, access statements, Using and Friend, and
// member functions declared and defined in class blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/e_memory_file.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "tests/lindrel/compiler/statements/declarations_support.h"

using compilertest::Module;
using Errors = std::vector<std::string>;

namespace {

// Namespaces, structures and unions are found here too, and a class inside a namespace is found
// under its scoped name, such as N::A.
BVSClassInfo* Class(Module& m, const wchar_t* name) { return m.image.FindClassInfo(name); }

}  // namespace

TEST(ClassStatements, ParentsInWrittenOrderWithTheirAccess) {
  Module m;
  ASSERT_EQ(m.Errors(L"Class B\nEndClass\nClass C\nEndClass\nClass D\nEndClass\n"
                     L"Class A : Public B, Private C, Protected D\nEndClass"),
            Errors{});
  BVSClassInfo* a = Class(m, L"A");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->ParentClasses.GetLength(), 3u);
  // Comparing pointers shows that the parent entry refers to the class info registered in the
  // image, not to another one of the same name.
  EXPECT_EQ(a->ParentClasses.GetAt(0)->Class, Class(m, L"B"));
  // Public is stored as 0, Private as 0x200 and Protected as 0x100.
  EXPECT_EQ(a->ParentClasses.GetAt(0)->Access, 0u);
  EXPECT_EQ(a->ParentClasses.GetAt(1)->Access, 0x200u);
  EXPECT_EQ(a->ParentClasses.GetAt(2)->Access, 0x100u);
  // -1 means that no block is open, so every EndClass has closed its own.
  EXPECT_EQ(m.c.CurrentBlock, -1);
}

// The complete error list is compared, so a refusal must not cause follow-on errors. Rows with a
// refused header therefore stop there: no block opens, and an EndClass would be reported as
// unmatched. A wrong end statement leaves the open block alone, so in the row with EndNamespace
// the EndClass after it still matches.
TEST(ClassStatements, Refusals) {
  const struct {
    const wchar_t* text;
    Errors errors;
  } cases[] = {
      {L"Class B\nEndClass\nClass A : B", {"B は親クラスの不正なアクセススコープ指定です。"}},
      {L"Class A : Public X", {"X は定義されていないクラスです。"}},
      {L"Class A\nVariable Integer n\nEndClass\nClass A", {"既に定義されているクラスを再定義しようとしています。"}},
      {L"Class 1A", {"クラス名に不正な文字が使用されています。"}},
      {L"Class A\nx := 1\nEndClass", {"Class ブロック内で不正な文です。"}},
      {L"Public", {"Public 文が Class 外で記述されています。"}},
      {L"Namespace N\nProtected\nEndNamespace", {"Protected 文が Class 外で記述されています。"}},
      {L"Union U\nPrivate\nEndUnion", {"Private 文が Class 外で記述されています。"}},
      {L"Class A\nEndNamespace\nEndClass", {"EndNamespace 文が Namespace 文と対応していません。"}},
      {L"EndClass", {"EndClass 文が Class 文と対応していません。"}},
      {L"Using N", {"Using 文は Namespace 指定のみ対応しています"}},
      {L"Using Namespace Nowhere", {"Nowhere は定義されていない名前空間です"}},
      {L"Friend Class A", {"Friend 文が Class 外で記述されています。"}},
      {L"Class A\nFriend Class Nobody\nEndClass", {"Nobody は定義されていないクラス名です"}},
  };
  for (const auto& c : cases) {
    Module m;
    // Copying character by character is enough for the failure text, because the sources are plain
    // ASCII.
    EXPECT_EQ(m.Errors(c.text), c.errors) << std::string(c.text, c.text + std::wcslen(c.text));
  }
}

// A class that derived from itself left an image no reader takes; an empty class declared
// ahead may be named as a parent of its own parent. As with any refused parent, no block opens.
TEST(ClassStatements, AParentThatMakesTheClassItsOwnAncestorIsRefusedAndTheImageReadsBack) {
  // In the second row A is only declared when B derives from it, so accepting B as a parent of A
  // would close the circle A, B, A. The refused header opens no block, which is why its end
  // statement gives the second error.
  const struct {
    const wchar_t* text;
    const wchar_t* refused;
    Errors errors;
  } cases[] = {
      {L"Class Q : Public Q\nEndClass", L"Q", {"Q を親クラスにすると、クラスが自分自身から派生します。", "EndClass 文が Class 文と対応していません。"}},
      {L"DeclareType A As Class\nClass B : Public A\nEndClass\nClass A : Public B\nEndClass",
       L"A",
       {"B を親クラスにすると、クラスが自分自身から派生します。", "EndClass 文が Class 文と対応していません。"}},
      {L"Structure S : S\nEndStruct", L"S", {"S を親クラスにすると、クラスが自分自身から派生します。", "EndStruct 文が Structure 文と対応していません。"}},
  };
  for (const auto& c : cases) {
    const std::string text(c.text, c.text + std::wcslen(c.text));
    Module m;
    EXPECT_EQ(m.Errors(c.text), c.errors) << text;
    ASSERT_NE(Class(m, c.refused), nullptr) << text;
    // The refused link must not stay in the class info, or the image written below would still
    // contain the circle.
    EXPECT_EQ(Class(m, c.refused)->ParentClasses.GetLength(), 0u) << text;
    ASSERT_EQ(m.c.EndModule(0), nullptr) << text;
    EMemoryFile file;
    file.SetBufferLength(256);
    ASSERT_EQ(m.image.WriteExecution(&file), 0) << text;
    // Writing leaves the position behind the image, so reading has to start from the beginning
    // again.
    file.Seek(0, BSLFileObject::kSeekBegin);
    BVSExecutionImage read;
    EXPECT_EQ(read.ReadExecution(&file), 0) << text;
  }
}

TEST(ClassStatements, NamesFlagsAndMemberAccess) {
  Module m;
  ASSERT_EQ(m.Errors(L"Namespace N\nClass A\nVariable Integer hidden\nPublic\nVariable Integer shown\nEndClass\n"
                     L"EndNamespace\nClass Naked K\nEndClass\nClass Native String\nEndClass"),
            Errors{});
  BVSClassInfo* a = Class(m, L"N::A");
  ASSERT_NE(a, nullptr);
  // The info stores the bare name; the scope appears only in the name it is looked up by.
  EXPECT_EQ(a->Name, L"A");
  EXPECT_EQ(Class(m, L"N")->Flags, 0x2000004u);
  const auto access = [&](const wchar_t* member) {
    // A member's tag in MemberNames is also its index in MemberTypes. The mask keeps just the
    // access bits, so other flags of the member cannot disturb the comparison.
    return a->MemberTypes.GetAt(static_cast<std::uint32_t>(a->MemberNames.FindTag(member)))->Flags & 0x300u;
  };
  EXPECT_EQ(access(L"hidden"), 0x200u);  // a class's members start private
  EXPECT_EQ(access(L"shown"), 0u);
  EXPECT_EQ(Class(m, L"K")->Flags, 0x8000000u);
  EXPECT_EQ(Class(m, L"String")->Flags, 0x80000000u);
  // The class is also entered as a type name, under its scoped name; a negative tag would mean
  // that it is absent.
  EXPECT_GE(m.c.TypeNames.FindTag(L"N::A"), 0);

  Module defaulted;
  // With this option a plain class gets the same flag as one declared Naked. It has to be set
  // before the text is compiled.
  defaulted.c.Options |= BVSCompiler::kDefaultNaked;
  ASSERT_EQ(defaulted.Errors(L"Class P\nEndClass"), Errors{});
  EXPECT_EQ(Class(defaulted, L"P")->Flags, 0x8000000u);
}

TEST(ClassStatements, UsingAddsANamespaceOnceAndFriendsAreRecorded) {
  Module m;
  ASSERT_EQ(m.Errors(L"Namespace N\nEndNamespace\nUsing Namespace N\nUsing Namespace N\n"
                     L"Class F\nEndClass\nClass A\nFriend Class F\nEndClass"),
            Errors{});
  // The second Using of the same namespace is accepted without an error but must not add another
  // entry. The list holds pointers, so the loop compares the texts they point to.
  std::uint32_t count = 0;
  for (const EWideString* name : m.c.UsingNamespaces) count += *name == L"N" ? 1 : 0;
  EXPECT_EQ(count, 1u);
  EXPECT_TRUE(Class(m, L"A")->IsFriendClass(L"F"));
}

TEST(StructureStatements, FlagsParentsAndRefusals) {
  Module m;
  ASSERT_EQ(m.Errors(L"Structure Naked S\nEndStruct\nStructure P\nEndStruct\nStructure Q\nEndStruct\n"
                     L"Structure T : P, Q\nEndStruct\nUnion U\nEndUnion"),
            Errors{});
  // The value combines the 0x8000000 that Naked also gives a class with 0x20000000, which a
  // structure adds.
  EXPECT_EQ(Class(m, L"S")->Flags, 0x28000000u);
  EXPECT_EQ(Class(m, L"U")->Flags, 0xC000000u);
  BVSClassInfo* t = Class(m, L"T");
  ASSERT_EQ(t->ParentClasses.GetLength(), 2u);
  // Parents of a structure are written without an access word and are recorded like Public ones,
  // with 0.
  EXPECT_EQ(t->ParentClasses.GetAt(1)->Access, 0u);

  Module defaulted;
  defaulted.c.Options |= BVSCompiler::kDefaultNaked;
  ASSERT_EQ(defaulted.Errors(L"Structure S\nEndStruct"), Errors{});
  EXPECT_EQ(Class(defaulted, L"S")->Flags, 0x28000000u);

  // The row that closes a union with EndStruct yields one error only: the union stays open, so the
  // EndUnion after it still matches.
  const struct {
    const wchar_t* text;
    Errors errors;
  } cases[] = {
      {L"Class C\nEndClass\nStructure S : C", {"C は構造体ではありません。"}},
      {L"Structure S : P", {"P は定義されていない構造体です。"}},
      {L"Structure S\nx := 1\nEndStruct", {"Structure ブロック内で不正な文です。"}},
      {L"Union U\nEndStruct\nEndUnion", {"EndStruct 文が Structure 文と対応していません。"}},
      {L"Union U\nVariable Integer a\nEndUnion\nUnion U", {"既に定義されている共用体を再定義しようとしています。"}},
  };
  for (const auto& c : cases) {
    Module each;
    EXPECT_EQ(each.Errors(c.text), c.errors) << std::string(c.text, c.text + std::wcslen(c.text));
  }
}

TEST(MemberFunctions, DeclaredInTheBlockDefinedOutside) {
  Module m;
  m.c.WarningLevel = 0;
  ASSERT_EQ(m.Errors(L"Class A\nPublic\nPrototype void f( Integer n )\nEndClass\n"
                     L"Function void A::f( Integer n )\nEndFunc"),
            Errors{});
  // A body defined outside its class is found in the module's code, while the bodies written
  // inside class blocks in the tests below are looked up in InlineFunctions.
  EXPECT_NE(m.c.ModuleCode.FindFunction(L"A::f"), nullptr);
  // The refused definitions stop after their header line, and each must yield exactly one error.
  // The declared return type and the abstract mark are checked against the prototype; the two
  // inline rows fail on their own header.
  const struct {
    const wchar_t* text;
    Errors errors;
  } cases[] = {
      {L"Class A\nPrototype Integer f()\nEndClass\nFunction String A::f()", {"返り値の型が一致しません。"}},
      {L"Class A\nPrototype void f() abstract\nEndClass\nFunction void A::f()", {"abstract 関数の実体を定義しようとしています。"}},
      {L"Class A\nFunction void A::f()", {"インライン関数名に名前空間が含まれています"}},
      {L"Class A\nFunction void f() abstract", {"インライン関数に abstract が指定されています"}},
  };
  for (const auto& c : cases) {
    Module each;
    each.c.WarningLevel = 0;
    EXPECT_EQ(each.Errors(c.text), c.errors) << std::string(c.text, c.text + std::wcslen(c.text));
  }
}

// A template instance's block (its class name holds '<') takes a body written under the
// instance's own scoped name; any other class block refuses it.
TEST(MemberFunctions, AnInstanceBlockTakesABodyUnderItsScopedName) {
  Module m;
  m.c.WarningLevel = 0;
  // Declaring b creates the instance for Integer. T is replaced in the scoped name of the body
  // too, so Box<T>::Get becomes Box<Integer>::Get and matches the instance's class name.
  EXPECT_EQ(m.Errors(L"Template < class T > Class Box\nPublic\nFunction Integer Box<T>::Get()\nReturn 7\nEndFunc\n"
                     L"EndClass\nEndTemplate\nFunction Integer main()\nBox<Integer> b\nInteger n := b.Get()\n"
                     L"Return n\nEndFunc"),
            Errors{});
  EXPECT_NE(m.c.InlineFunctions.FindValue(L"Box<Integer>::Get"), nullptr);
}

TEST(MemberFunctions, BodiesInTheBlockWaitForTheClassEnd) {
  Module m;
  m.c.WarningLevel = 0;
  ASSERT_EQ(m.Errors(L"Class A\nPublic\nFunction void f()\nEndFunc\nVariable Integer n\nEndClass"), Errors{});
  // Compiled at EndClass, after the member declared below it.
  EXPECT_NE(m.c.InlineFunctions.FindValue(L"A::f"), nullptr);
  // A wrong statement in the body is reported at EndClass, with the line it was written on.
  Module bad;
  bad.c.WarningLevel = 0;
  // The returned errors are ignored here, because the test is about the reported position and not
  // about the wording.
  bad.Errors(L"Class A\nFunction void f()\nUndefinedThing\nEndFunc\nEndClass");
  bool atItsLine = false;
  for (const compilertest::Report& r : bad.c.errors) atItsLine = atItsLine || r.line == 3;
  EXPECT_TRUE(atItsLine);
}
