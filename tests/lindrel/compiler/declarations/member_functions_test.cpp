// Member prototypes in class blocks: constructors, destructors, namespace members, access,
// naked and native flags, duplicates.
#include <gtest/gtest.h>

#include <string>

#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"
#include "tests/lindrel/compiler/support/recording_compiler.h"

using compilertest::RecordingCompiler;
using P = BVSPrototypeInfo;

namespace {

struct Fixture {
  BVSExecutionImage image;
  RecordingCompiler c;
  BVSCompiler::EControlNest nest;

  explicit Fixture(std::uint32_t classFlags) {
    auto* info = new BVSClassInfo;
    info->SetName(L"K");
    info->SetFullName(L"N::K");
    info->Flags = classFlags;
    image.AddClassInfo(info);
    c.BeginModule(&image, "m");
    c.WarningLevel = 0;
    nest.Kind = 14;
    nest.ScopeName = L"N::K";
  }
  BVSClassInfo* Class() { return image.FindClassInfo(L"N::K"); }
  std::string Declare(P& prototype, const wchar_t* head, bool skip = false) {
    BVSSourceStream stream(head);
    const char* parsed = c.ParsePrototype(prototype, stream);
    if (parsed != nullptr) return std::string("parse: ") + parsed;
    const char* m = c.DeclareMemberFunction(prototype, nest, skip);
    return m != nullptr ? m : "";
  }
};

}  // namespace

TEST(MemberFunctions, HeadsInClassesOfEachKind) {
  const struct {
    std::uint32_t classFlags;
    const wchar_t* head;
    const char* message;
    std::uint32_t set;
    std::uint32_t clear;
  } rows[] = {
      {0, L"Integer f( )", "", P::kMember | P::kVirtual, P::kStatic},
      {0, L"static Integer f( )", "", P::kStatic, P::kMember},
      {BVSClassInfo::kNamespace, L"Integer f( )", "", P::kStatic, P::kMember},
      {0, L"void K( )", "", P::kMember, P::kVirtual},
      {0, L"Integer K( )", "構築関数に返り値が定義されています。", 0, 0},
      {BVSClassInfo::kNamespace, L"void K( )", "名前空間の構築関数は定義できません", 0, 0},
      {0, L"virtual void ~K( )", "", 0, P::kVirtual},
      {BVSClassInfo::kNakedClass, L"virtual void ~K( )", "", P::kVirtual | P::kNakedCall, 0},
      {BVSClassInfo::kNakedClass, L"void ~K( Integer a )", "消滅関数に引数が定義されています。", 0, 0},
      {0, L"Integer ~K( )", "消滅関数に返り値が定義されています。", 0, 0},
      {BVSClassInfo::kNakedClass, L"Integer f( ) naked objected", "parse: 関数修飾子として naked と objected は同時に指定することは出来ません。", 0, 0},
      {BVSClassInfo::kNakedClass, L"Integer f( ) objected", "", 0, P::kNakedCall},
      {0, L"Integer f( Integer a, ... )", "可変長引数が定義されています。", 0, 0},
      {0, L"Integer f( Integer a, ... ) naked", "", P::kVariadic | P::kNakedCall, 0},
      {BVSClassInfo::kNative, L"Integer f( Integer a, ... )", "", P::kNative, 0},
      {BVSClassInfo::kNative, L"Integer operator + ( Integer a )", "", 0, P::kNative},
      {0, L"native Integer f( )", "メンバ関数の Native 指定は無効です。", 0, 0},
      {0, L"Integer mod( )", "演算子がユーザー定義名に使用されています。", 0, 0},
  };
  for (const auto& row : rows) {
    Fixture f(row.classFlags);
    P prototype;
    const std::string what = NameToUTF8(row.head) + " in class flags " + std::to_string(row.classFlags);
    EXPECT_EQ(f.Declare(prototype, row.head), row.message) << what;
    if (row.message[0] != 0) continue;
    EXPECT_EQ(prototype.Flags & row.set, row.set) << what;
    EXPECT_EQ(prototype.Flags & row.clear, 0u) << what;
    EXPECT_EQ(NameToUTF8(prototype.FullName.GetText()), "N::K::" + NameToUTF8(prototype.Name.GetText())) << what;
  }
}

TEST(MemberFunctions, AccessWordAndDuplicates) {
  Fixture f(0);
  f.nest.Access = 0x200;
  P first;
  ASSERT_EQ(f.Declare(first, L"Integer f( Integer a )"), "");
  EXPECT_EQ(first.Flags & 0x300u, 0x200u);
  f.Class()->BuildInheritance();
  ASSERT_EQ(f.Class()->DefineMemberFunction(first), nullptr);
  P again;
  EXPECT_EQ(f.Declare(again, L"Integer f( Integer a )"), "既に同名・同一引数の関数が定義されています。");
  P body;
  EXPECT_EQ(f.Declare(body, L"Integer f( Integer a )", true), "") << "a body in the block marks its own entry";
  P other;
  EXPECT_EQ(f.Declare(other, L"Integer f( Real a )"), "");

  Fixture missing(0);
  missing.nest.ScopeName = L"Other";
  P lost;
  EXPECT_EQ(missing.Declare(lost, L"Integer f( )"), "内部エラー：クラス情報が見つかりません。");
}
