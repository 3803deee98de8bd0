// Statements as programs run them: the value a program returns, the calls it makes, and the
// message of the exception it leaves pending.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_script.h"
#include "calmeth/values/objects/cm_generic_object.h"
#include "calmeth_fixture.h"
#include "system/string/s_parser_error_interface.h"

namespace CalmethTest {
namespace {

using Calmeth::CMObject;

// log(v, ...) appends the texts of its arguments and ";" to the log of the test.
std::string g_log;
CMObject *Log(Calmeth::CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    SSystem::SString text;
    CMObject *value = arguments[i] != nullptr ? arguments[i]->Dereference() : nullptr;
    if (value == nullptr || !value->ToText(text)) text = SSystem::SString(L"null");
    SSystem::SByteArray bytes;
    const char *utf8 = text.GetUTF8(bytes);
    g_log += (i > 0 ? "," : "");
    g_log += utf8 != nullptr ? utf8 : "";
  }
  g_log += ";";
  return ctx->NewBoolean(false);
}

class Statements : public CalmethTestBase {
 protected:
  Statements() {
    g_log.clear();
    compile_ = std::make_unique<Calmeth::CMContext>(machine_, nullptr);
  }

  // Runs the program in a frame of its own: the returned value's text, or "!" and the
  // pending exception's message.
  std::string Run(const char *utf8) {
    Calmeth::CMScript script;
    SSystem::SString text;
    text.AssignUTF8(utf8);
    SSystem::SParserErrorInterface quiet;
    EXPECT_EQ(script.ParseString(compile_.get(), text, &quiet), 0) << utf8;
    Calmeth::CMNamespace *scope = ctx_->NewScope();
    ctx_->ReleaseObject(scope->DefineMember(ctx_, L"log", new Calmeth::CMFunctionObject(nullptr, &Log, nullptr)));
    ctx_->PushScope(nullptr, scope, 0, 1, nullptr);
    const uint32_t depth = ctx_->GetScopeCount();
    Calmeth::CMCodeStream stream(&script);
    ctx_->ExecuteStatements(stream, nullptr);
    EXPECT_EQ(ctx_->GetScopeCount(), depth) << utf8;
    std::string out;
    if (ctx_->GetPendingException() != nullptr) {
      out = "!" + PendingMessage();
      if (out == "!") out += TextOf(ctx_->GetPendingException());
    } else {
      CMObject *value = ctx_->TakeReturnValue();
      out = value != nullptr ? TextOf(value) : "";
      ctx_->ReleaseObject(value);
    }
    ctx_->ClearPendingException();
    ctx_->SetCompletionCode(0);
    while (ctx_->GetScopeCount() > 0) ctx_->PopScope();
    return out;
  }

  struct Row {
    const char *source;
    const char *result;  // returned text, or "!" and the message
    const char *log;
  };
  void RunRows(const Row *rows, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      g_log.clear();
      EXPECT_EQ(Run(rows[i].source), rows[i].result) << rows[i].source;
      EXPECT_EQ(g_log, rows[i].log) << rows[i].source;
    }
  }

  std::unique_ptr<Calmeth::CMContext> compile_;
};

TEST_F(Statements, SimpleStatementsDeclarationsAndReturn) {
  const Row rows[] = {
      {"int x = 1; int y = 2; return x + y", "3", ""},
      {";; return 5;", "5", ""},
      {"return;", "", ""},
      {"int a = 1, b, c = a; log(a, b, c);", "", "1,0,1;"},
      {"var v = \"s\"; v = 4; return v;", "4", ""},
      {"throw 42;", "!42", ""},
      {"log(1); return 2; log(3);", "2", "1;"},
      {"public static int x;", "!static は不正な修飾です", ""},
      {"private protected int y = 3; return y;", "!y はプライベートなメンバ参照です", ""},
      {"static 5;", "!アクセス修飾子が無効です", ""},
      {"else log(1);", "!予約語が無効です", ""},
      {"void v;", "!void 変数は定義できません", ""},
      {"int;", "!定義名が記述されていません", ""},
      {"int a b = 2;", "!変数の初期値と次の変数が ',' で区切られていません", ""},
      {"int a = 1, ;", "!変数定義で、',' の後に変数名がありません", ""},
      {"int a = 1; int a = 2;", "!a は二重定義です", ""},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(Statements, ConditionalsAndLoops) {
  const Row rows[] = {
      {"int x = 1; if (x) log(1); else log(2);", "", "1;"},
      {"int x = 0; if (x) log(1); else if (x == 0) log(2); else log(3);", "", "2;"},
      {"if (false) return f(); log(1);", "", "1;"},
      {"if (false) int x = g(); log(1);", "", "1;"},
      {"int i = 0; while (i < 3) i++; log(i);", "", "3;"},
      {"int i = 0; while (true) { if (++i > 4) break; if (i % 2) continue; log(i); }", "", "2;4;"},
      {"int i = 0; do { log(i); i++; } while (i < 2);", "", "0;1;"},
      {"do { log(1); } while (false)", "!do ～ while 文末のセミコロンがありません", ""},
      {"do log(1);", "!do ～ while 文の構文エラーです", ""},
      {"for (int i = 0; i < 3; i++) { log(i); } return i;", "!未定義シンボル 'i'", "0;1;2;"},
      {"for (;;) { log(1); break; }", "", "1;"},
      {"int i; for (i = 0; i < 3; i++) { continue; } return i;", "3", ""},
      {"for (int i = 0; i < 2; i++) { int n; n += i + 1; log(n); }", "", "1;2;"},
      {"for (int i = 0; i < 3; i++) for (int j = 0; j < 3; j++) { if (j == 1) break; log(i, j); }", "",
       "0,0;1,0;2,0;"},
      {"while (1) return 9;", "9", ""},
      {"if log(1);", "!if 文の条件式がありません", ""},
      {"while log(1);", "!while 文の構文エラーです", ""},
      {"for log(1);", "!for 文の構文エラーです", ""},
      {"for (1 in x) {}", "!for in 文の反復変数名が不正です", ""},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(Statements, SwitchFallsThroughUntilBreak) {
#define BLOCK " { case 1: log(1); case 2: log(2); case 3: log(3); break; default: log(0); }"
  const Row rows[] = {
      {"switch (2)" BLOCK, "", "2;3;"},
      {"switch (9)" BLOCK, "", "0;"},
      {"switch (5) { case 1: log(1); }", "", ""},
      {"switch (1) { case 1 log(1); }", "!数式の解釈中に文末に到達しました", ""},
      {"switch (1) { case log(7): log(1); case 1: log(2); case log(8): log(3); }", "", "7;2;3;"},
      {"for (int i = 0; i < 2; i++) { switch (i) { case 0: break; } log(i); }", "", "0;1;"},
      {"switch 1;", "!switch 文評価式がありません", ""},
      {"switch (1) log(1);", "!switch 文ブロックがありません", ""},
  };
#undef BLOCK
  RunRows(rows, std::size(rows));
}

}  // namespace
}  // namespace CalmethTest
