// Calmeth programs over Lindrel objects: elements and members read as new wrappers, operators
// computed by the Lindrel classes, member functions called in the Lindrel context, and the
// view's own refusals.
#include <thread>

#include "bindings/calmeth/lindrel/cm_lindrel_func_object.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "tests/bindings/calmeth/lindrel/lindrel_view_fixture.h"

namespace CalmethBindingsTest {
namespace {

using Calmeth::CMLindrelFuncObject;
using Calmeth::CMLindrelObject;
using Calmeth::CMObject;

TEST_F(LindrelViewTest, ProgramsReadConvertAndOperateThroughTheView) {
  const Row rows[] = {
      {"return g.count;", "3"},
      {"return g.menu[1];", "Load"},
      {"return g.count + 4;", "7"},
      {"return g.count * g.count;", "9"},
      {"return -g.count;", "-3"},
      {"return ~g.count;", "-4"},
      // Lindrel has one shift right: both spellings extend the sign.
      {"return g.negative >> 2;", "-2"},
      {"return g.negative >>> 2;", "-2"},
      {"return g.count <= g.count;", "true"},
      {"return g.count > 5;", "false"},
      {"return g.count == 3;", "true"},
      {"return g.title + \"!\";", "Title!"},
      {"return g.title.GetLength();", "5"},
      {"return g.menu.GetLength();", "3"},
      {"return g.menu[0].GetLength() + g.menu[2].GetLength();", "9"},
      {"return g.count < [1];", "!変換できないオブジェクトです"},
      {"return g.count + [1];", "!変換できないオブジェクトです"},
      {"return g.title.Find([1]);", "!関数引数が不正です"},
      {"return g.count / 0;", "!零除算エラー。\n"},
      {"return g.nothing;", "!nothing メンバが見つかりません"},
  };
  RunRows(rows, sizeof rows / sizeof rows[0]);
  // Operators work on copies: the Lindrel values are as they were.
  EXPECT_EQ(count_->GetValue(), 3);
  EXPECT_EQ(std::wstring(title_->GetText()), L"Title");
}

TEST_F(LindrelViewTest, AssignmentIncrementAndElementStoresChangeTheLindrelObjects) {
  EXPECT_EQ(Run("++g.count; return g.count;"), "4");
  EXPECT_EQ(count_->GetValue(), 4);
  EXPECT_EQ(Run("g.count = 10; return g.count;"), "10");
  EXPECT_EQ(count_->GetValue(), 10);
  EXPECT_EQ(Run("g.menu[1] = g.menu[2]; return g.menu[1];"), "Quit");
  EXPECT_EQ(std::wstring(static_cast<BVSString *>(menu_->Elements().items[1])->GetText()), L"Quit");
  EXPECT_EQ(Run("g.title = [1]; return 0;"), "!変換できないオブジェクトです");

  // Stores of the view itself take wrappers only.
  CMObject *stored = g_->GetMember(Ctx(), L"numbers")->Dereference();
  auto *numbers = BSLCast<CMLindrelObject>(stored);
  ASSERT_NE(numbers, nullptr);
  EXPECT_EQ(numbers->SetElement(Ctx(), 0, Ctx()->NewInteger(5, 7)), nullptr);
  EXPECT_EQ(TakePending(), "配列要素に代入できません");
  EXPECT_EQ(numbers->SetMember(Ctx(), L"x", nullptr), nullptr);
  EXPECT_EQ(TakePending(), "配列要素に代入できません");
  CMObject *result = numbers->SetElement(Ctx(), 1, Wrap(count_));
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(static_cast<BVSInteger *>(numbers_->Elements().items[1])->GetValue(), 10);
  EXPECT_EQ(TakePending(), "");
  Ctx()->ReleaseObject(result);
  Ctx()->ReleaseObject(numbers);
}

TEST_F(LindrelViewTest, MembersAreWrappersFunctionValuesOrNothing) {
  CMObject *variable = g_->GetMember(Ctx(), L"title");
  EXPECT_NE(BSLCast<CMLindrelObject>(variable), nullptr);
  auto *title = BSLCast<CMLindrelObject>(variable);
  CMObject *function = title->GetMember(Ctx(), L"GetLength");
  ASSERT_NE(BSLCast<CMLindrelFuncObject>(function), nullptr);
  EXPECT_EQ(function->GetKind(), Calmeth::kKindFunction);
  EXPECT_EQ(static_cast<CMLindrelFuncObject *>(function)->GetTarget(), title_);
  EXPECT_EQ(title->GetMember(Ctx(), L"NoSuchMember"), nullptr);
  EXPECT_EQ(TakePending(), "");
  // A String is no array: its length is the view's "unbounded".
  EXPECT_EQ(title->GetLength(), 0x7FFFFFFFu);
  EXPECT_EQ(std::wstring(g_->GetElementName(0)), L"menu");
  EXPECT_EQ(g_->GetElementName(99), nullptr);
  EXPECT_EQ(g_->DefineMember(Ctx(), L"x", Ctx()->NewInteger(1, 7)), nullptr);
  EXPECT_EQ(TakePending(), "メンバの作成は禁止されています");
  EXPECT_EQ(g_->RemoveMember(Ctx(), L"count"), nullptr);
  EXPECT_EQ(TakePending(), "メンバの削除は禁止されています");
  Ctx()->ReleaseObject(function);
  Ctx()->ReleaseObject(variable);
}

TEST_F(LindrelViewTest, AHashIsReadByKeyAndReadingAMissingKeyDoesNotGrowIt) {
  BVSHash hash;
  hash.SetIntegerAt(L"level", 9);
  EXPECT_EQ(RunWith(L"h", &hash, "return h.level * 2;"), "18");
  EXPECT_EQ(RunWith(L"h", &hash, "return h.unknown;"), "!unknown メンバが見つかりません");
  EXPECT_EQ(hash.GetCount(), 1u);
  EndMachine();
}

TEST_F(LindrelViewTest, AStoreAddsAMissingKeyToAHashAndARefusedStoreAddsNone) {
  BVSHash hash;
  hash.SetIntegerAt(L"level", 9);
  const struct {
    const char *source;
    const char *expected;
    uint32_t count;  // the hash's entries afterwards
  } rows[] = {
      {"h[\"gamma\"] = 42; return h.gamma;", "42", 2},
      {"h.delta = h.level + 1; return h[\"delta\"];", "10", 3},
      {"h.title = \"text\"; return h.title;", "text", 4},
      {"h.bad = [1]; return 0;", "!変換できないオブジェクトです", 4},
      {"h[\"bad\"] = [1]; return 0;", "!変換できないオブジェクトです", 4},
      {"return h.bad;", "!bad メンバが見つかりません", 4},
  };
  for (const auto &row : rows) {
    EXPECT_EQ(RunWith(L"h", &hash, row.source), row.expected) << row.source;
    EXPECT_EQ(hash.GetCount(), row.count) << row.source;
  }
  // What is not a hash takes no new member.
  EXPECT_EQ(Run("g.menu.extra = 1; return 0;"), "!extra メンバが見つかりません");
  EndMachine();
}

TEST_F(LindrelViewTest, AFunctionValueCalledWithoutAWrapperAsThisIsRefused) {
  EXPECT_EQ(Run("var f = g.title.GetLength; return f();"), "!this オブジェクトが不正です");
}

TEST_F(LindrelViewTest, AWrapperUsedOffItsContextsThreadRaisesAndEndsLater) {
  CMLindrelObject *count = Wrap(count_);
  CMObject *element = nullptr;
  std::string message;
  std::thread other([&] {
    Calmeth::CMContext ctx(machine_, nullptr);
    element = count->GetMember(&ctx, L"count");
    CMObject *pending = ctx.GetPendingException();
    SSystem::SString text;
    if (pending != nullptr) pending->ToText(text);
    message = Utf8(text);
    ctx.ClearPendingException();
    // The last reference ends here: its temporary waits for the context's thread.
    CMObject::ReleaseDirect(count);
  });
  other.join();
  EXPECT_EQ(element, nullptr);
  EXPECT_EQ(message, "Lindrel オブジェクトは作成したスレッド以外から使用できません");
  EXPECT_NE(count_->GetReferrers(), nullptr);
  CMLindrelObject::ReleaseDeferred(&context_);
  EXPECT_EQ(count_->GetReferrers(), nullptr);
}

TEST_F(LindrelViewTest, AWrapperKeptByACalmethThreadIsGoneOnceTheMachineEnds) {
  EXPECT_EQ(Run("class Keeper implements Runnable { Object kept = null; function run() { while (true) Thread.sleep(5); } }\n"
                "var k = new Keeper(); k.kept = g.menu; var t = new Thread(k); t.start(); k = null; return 1;"),
            "1");
  // Listed from its start on: the machine's end waits for it even before its first step.
  EXPECT_EQ(machine_->GetRunningThreadCount(), 1u);
  EXPECT_NE(menu_->GetReferrers(), nullptr);
  EndMachine();
  CMLindrelObject::ReleaseDeferred(&context_);
  EXPECT_EQ(menu_->GetReferrers(), nullptr);
}

}  // namespace
}  // namespace CalmethBindingsTest
