// Expressions as scripts write them: precedence, short-circuits, members, indexing, calls,
// and the errors a malformed expression raises.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_script.h"
#include "calmeth/values/objects/cm_generic_object.h"
#include "calmeth_fixture.h"
#include "code_dump.h"
#include "system/string/s_parser_error_interface.h"

namespace CalmethTest {
namespace {

using Calmeth::CMObject;

// Counts its calls; answers its first argument plus 100, or 0 without one.
int g_calls = 0;
CMObject *Probe(Calmeth::CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  ++g_calls;
  int64_t v = 0;
  if (count > 0) arguments[0]->GetInteger(v);
  if (thisValue != nullptr) v += 1000;
  return ctx->NewInteger(count > 0 ? v + 100 : v, 7);
}

class Expression : public CalmethTestBase {
 protected:
  Expression() {
    scope_ = ctx_->NewScope();
    ctx_->PushScope(nullptr, scope_, 0, 1, nullptr);
    Set(L"x", 6);
    Set(L"a", 1);
    Set(L"b", 0);
    Set(L"c", 2);
    Define(L"f", new Calmeth::CMFunctionObject(nullptr, &Probe, nullptr));
    auto *object = new Calmeth::CMGenericObject(nullptr);
    ctx_->ReleaseObject(object->DefineMember(ctx_, L"n", ctx_->NewInteger(5, 7)));
    ctx_->ReleaseObject(object->DefineMember(ctx_, L"m", new Calmeth::CMFunctionObject(nullptr, &Probe, nullptr)));
    Define(L"o", object);
    g_calls = 0;
    // Texts are tokenized where no name is bound, as the machine's compile context does.
    compile_ = std::make_unique<Calmeth::CMContext>(machine_, nullptr);
  }
  void Define(const wchar_t *name, CMObject *value) { ctx_->ReleaseObject(scope_->DefineMember(ctx_, name, value)); }
  void Set(const wchar_t *name, int64_t v) { Define(name, ctx_->NewInteger(v, 7)); }

  // The value's text, "!" and the message when one was raised.
  std::string Eval(const char *utf8) {
    Calmeth::CMScript script;
    SSystem::SString text;
    text.AssignUTF8(utf8);
    SSystem::SParserErrorInterface quiet;
    script.ParseString(compile_.get(), text, &quiet);
    Calmeth::CMCodeStream stream(&script);
    CMObject *value = ctx_->EvaluateExpression(stream, 0);
    std::string out = ctx_->GetPendingException() != nullptr ? "!" + PendingMessage() : TextOf(value);
    ctx_->ReleaseObject(value);
    ctx_->ClearPendingException();
    ctx_->SetBoundObject(nullptr);
    return out;
  }

  CMObject *scope_;
  std::unique_ptr<Calmeth::CMContext> compile_;
};

TEST_F(Expression, PrecedenceAsScriptsRelyOnIt) {
  struct Row {
    const char *source;
    const char *value;
  } rows[] = {
      {"1 + 2 * 3", "7"},
      {"10 - 4 - 3", "3"},
      {"x & 1 << 2", "0"},       // (x & 1) << 2
      {"(x & 1) << 2", "0"},
      {"x & (1 << 2)", "4"},
      {"1 | 2 ^ 3", "0"},        // (1 | 2) ^ 3
      {"a ? b : c ? 7 : 9", "9"},  // (a ? b : c) ? 7 : 9
      {"1 < 2 == 1 < 2", "true"},
      {"-x + 1", "-5"},
      {"!0", "true"},
      {"1, 2, 3", "3"},
      {"null === null", "true"},
      {"undefined === null", "true"},
  };
  for (const Row &row : rows) EXPECT_EQ(Eval(row.source), row.value) << row.source;
}

TEST_F(Expression, AssignmentsChainToTheRight) {
  EXPECT_EQ(Eval("a = b = c"), "2");
  EXPECT_EQ(Eval("a + b"), "4");
  EXPECT_EQ(Eval("x++"), "6");
  EXPECT_EQ(Eval("x"), "7");
  EXPECT_EQ(Eval("-x++"), "-7");
  EXPECT_EQ(Eval("x += 2"), "10");
}

TEST_F(Expression, ShortCircuitsEvaluateOneSide) {
  EXPECT_EQ(Eval("b && f()"), "false");
  EXPECT_EQ(g_calls, 0);
  EXPECT_EQ(Eval("a || f()"), "true");
  EXPECT_EQ(g_calls, 0);
  EXPECT_EQ(Eval("a && f(5)"), "true") << "a Boolean, whatever f returns";
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(Eval("b ? f(1) : f(2)"), "102");
  EXPECT_EQ(g_calls, 2);
}

// The side not taken is passed over whole when it holds a cast: its operand goes with it.
TEST_F(Expression, SidesNotTakenPassOverCasts) {
  const struct {
    const char *source, *value;
  } rows[] = {
      {"a ? x : (int)c", "6"},
      {"b ? (int)c : x", "6"},
      {"a ? x : (long)-c * 2", "6"},
      {"b ? (int)!a : (int)c", "2"},
      {"b && (int)f(1) > 0", "false"},
      {"a || (int)f(1) > 0", "true"},
  };
  for (const auto &row : rows) EXPECT_EQ(Eval(row.source), row.value) << row.source;
  EXPECT_EQ(g_calls, 0);
}

TEST_F(Expression, MembersIndexingAndCalls) {
  EXPECT_EQ(Eval("o.n"), "5");
  EXPECT_EQ(Eval("o[\"n\"]"), "5");
  EXPECT_EQ(Eval("o[\"missing\"]"), "null") << "a missing key gives null";
  EXPECT_EQ(Eval("o.missing"), "!missing メンバが見つかりません");
  EXPECT_EQ(Eval("o.m(1)"), "1101") << "called on o";
  EXPECT_EQ(Eval("f(2)"), "102") << "a plain call has no this";
  EXPECT_EQ(Eval("null.n"), "!null ポインタに対して n メンバを参照しています");
  EXPECT_EQ(PendingClassName(), "");
}

TEST_F(Expression, MalformedExpressionsRaise) {
  struct Row {
    const char *source;
    const char *message;
  } rows[] = {
      {"", "!数式の解釈中に文末に到達しました"},
      {"(Integer)", "!数式の解釈中に文末に到達しました"},
      {"1 +", "!数式の解釈中に文末に到達しました"},
      {"nothing + 1", "!未定義シンボル 'nothing'"},
      {"1 2", "!数式の書式エラー：項間に演算子がありません"},
      {"* 2", "!* 演算子には左辺が必要です"},
      {"1 ~ 2", "!数式の書式エラー：二項演算子の用法が不正です"},
      {"a ? b", "!数式の書式エラー：? に対応する : が見つかりません"},
      {"o.", "!数式の書式エラー：メンバが指定されていません"},
      {"x(1)", "!関数ではないオブジェクトの関数の呼び出しです"},
      {"x { }", "!数式の書式エラー：{} 括弧が不正です"},
      {"this", "!this は存在しません"},
      {"if", "!数式中に不正な予約語が含まれています"},
  };
  for (const Row &row : rows) EXPECT_EQ(Eval(row.source), row.message) << row.source;
}

TEST_F(Expression, CastsAndTypes) {
  EXPECT_EQ(Eval("(Integer) 5"), "5");
  // String's explicit cast takes any value's text form.
  EXPECT_EQ(Eval("(String) 12"), "12");
  EXPECT_EQ(Eval("(Integer) new HashMap()"), "!HashMap から Integer へキャストできません");
  EXPECT_EQ(Eval("int[] === int[]"), "true") << "one array class per element class";
}

TEST_F(Expression, DeepNestingRaisesInsteadOfOverflowing) {
  std::string deep;
  for (int i = 0; i < 200000; ++i) deep += "a=";
  deep += "1";
  EXPECT_EQ(Eval(deep.c_str()), "!式の入れ子が深すぎます");
}

TEST_F(Expression, ExecuteSeesTheMachineAndThis) {
  ctx_->ReleaseObject(machine_->DefineMember(ctx_, L"version", ctx_->NewInteger(5, 7)));
  ctx_->PopScope();  // only the entry's own frame
  Calmeth::CMScript script;
  SSystem::SParserErrorInterface quiet;
  SSystem::SString text(L"version >= 3 && version < 10 && this.n == 5");
  script.ParseString(compile_.get(), text, &quiet);
  Calmeth::CMCodeStream stream(&script);
  auto *self = new Calmeth::CMGenericObject(nullptr);
  ctx_->ReleaseObject(self->DefineMember(ctx_, L"n", ctx_->NewInteger(5, 7)));
  CMObject *value = ctx_->Execute(stream, self);
  EXPECT_EQ(TextOf(value), "true");
  ctx_->ReleaseObject(value);
  EXPECT_EQ(ctx_->GetScopeCount(), 0u);
  EXPECT_EQ(ctx_->GetCurrentThis(), nullptr);
  EXPECT_EQ(self->GetReferenceCount(), 1);
  ctx_->ReleaseObject(self);
}

}  // namespace
}  // namespace CalmethTest
