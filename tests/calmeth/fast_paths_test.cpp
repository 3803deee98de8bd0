// The interpreter's quick ways against what the general way gives, through whole programs:
// appends kept in a String's own text, names found through the registry's index, numbers
// held in values the free lists recycle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calmeth/corelib/cm_exception_class.h"
#include "program_fixture.h"
#include "system/memory/script_limits.h"
#include "tests/system/log_capture.h"

namespace CalmethTest {
namespace {

class FastPaths : public ProgramTest {};

TEST_F(FastPaths, AppendingToAStringLeavesEveryOtherHolderWithItsText) {
  const Row rows[] = {
      // Only the variable holds the String: it grows in place, the program sees the sum.
      {R"(String s = "ab"; s += "c"; s += 1; return s;)", "abc1"},
      {R"(String s = "x"; s += s; s += s; return s;)", "xxxx"},
      // Another variable, an array element, a map value, a caller's argument keep the old text.
      {R"(String s = "ab"; String t = s; s += "c"; return t + "|" + s;)", "ab|abc"},
      {R"(String s = "a"; var a = new Array(); a.push(s); s += "b"; return a[0] + "|" + s;)", "a|ab"},
      // A var names the String itself: an append changes it for every name of it.
      {R"(var s = "ab"; var t = s; s += "c"; return t + "|" + s;)", "abc|abc"},
      // An array literal holds the variable, and sees what it holds.
      {R"(String s = "a"; var a = [s]; s += "b"; return a[0] + "|" + s;)", "ab|ab"},
      {R"(String s = "a"; var m = {k: s}; s += "b"; return m.k + "|" + s;)", "a|ab"},
      {R"(function f(String p) { p += "!"; return p; } String s = "a"; String r = f(s); return s + "|" + r;)",
       "a|a!"},
      // A new variable after the append holds the grown text, not the first one.
      {R"(String s = "a"; s += "b"; String t = s; s += "c"; return t + "|" + s;)", "ab|abc"},
      // The same String under two names: the append is a new String, the two no longer meet.
      {R"(String s = "a"; String t = s; s += "b"; return s === t;)", "false"},
      {R"(const String s = "a"; s += "b"; return s;)", "!const オブジェクトへの代入です"},
  };
  RunRows(rows, std::size(rows));
}

// A text literal that an operator only reads is read where it stands: every evaluation still
// gives the program a text of its own, an operator that fails leaves the rest of the
// expression unread, and the literal is the same next round.
TEST_F(FastPaths, TextLiteralsReadInPlaceStayTheirOwn) {
  const Row rows[] = {
      {R"(String s = ""; for (long i = 0; i < 3; i++) { String t = "ab" + i; t.setString("z"); s += t + ("ab" + i); }
          return s;)",
       "zab0zab1zab2"},
      {R"(String s = ""; for (long i = 0; i < 2; i++) { var t = "ab"; s += t; t.setString("q"); s += t; } return s;)",
       "abqabq"},
      {R"(String s = ""; for (long i = 0; i < 2; i++) { var t = "ab" == "ab" ? "ab" : "x"; s += t; t.setString("q"); }
          return s;)",
       "abab"},
      {R"(long n = 5; var v = "k"; return n + "x" + n + v + "1" + 2 * 3;)", "5x5k16"},
      {R"(String a = "q"; return "" + (a + "r" == "qr") + ("b" > "a") + ("B" < "a") + (a != "q") + ("ab" * 2 + "|");)",
       "truetruetruefalseabab|"},
      {R"(String r = "x"; try { r = "abc" - "a" + "never"; } catch (Exception e) { return r + ":" + e; } return r;)",
       "x:未定義の - 演算子です"},
      // Appended: to a String held alone, to one held twice, to a number, to nothing.
      {R"(String s = ""; String k = ""; for (long i = 0; i < 3; i++) { s += "ab"; k = s; k += "!"; } return s + "|" + k;)",
       "ababab|ababab!"},
      {R"(var s = "q"; var t = s; long n = 4; for (long i = 0; i < 2; i++) { t += "r"; n += "5"; } return s + t + n;)",
       "qqrr455"},
      {R"(String s = null; String r = ""; for (long i = 0; i < 2; i++) { try { s += "x"; r += s; } catch (Exception e) { r += e; } }
          return r;)",
       "+= 演算子は評価されませんでした+= 演算子は評価されませんでした"},
  };
  RunRows(rows, std::size(rows));
}

// A sum that only the expression holds is grown by the next "+": what the operands' other
// holders see stays as it was.
TEST_F(FastPaths, SumsGrownInPlaceLeaveTheirOperandsAlone) {
  const Row rows[] = {
      {R"(String a = "x"; String b = a + "y" + "z"; return a + "|" + b;)", "x|xyz"},
      {R"(var arr = ["p"]; String c = arr[0] + "q" + "r"; return arr[0] + "|" + c;)", "p|pqr"},
      {R"(var m = new HashMap(); m.put("k", "v"); String c = m.get("k") + "w" + 1; return m.get("k") + "|" + c;)",
       "v|vw1"},
      {R"(function f() { String s = "m"; return s; } String r = f() + "n" + "o"; return r + "|" + f();)", "mno|m"},
      {R"(function pair() { String s = "m"; var get = function() { return s; }; return get; }
          var get = pair(); String r = get() + "n" + "o"; return get() + "|" + r;)",
       "m|mno"},
      {R"(String s = ""; for (long i = 0; i < 3; i++) { String t = s + i + ","; s = t + t; } return s;)",
       "0,0,1,0,0,1,2,0,0,1,0,0,1,2,"},
  };
  RunRows(rows, std::size(rows));
}

// A call takes its values straight for a few arguments and through an array past them: the
// callee sees the same either way.
TEST_F(FastPaths, CallsSeeEveryArgumentWhateverTheirNumber) {
  const Row rows[] = {
      {"function f(a, b, c, d, e, g, h, k) { return \"\" + a + b + c + d + e + g + h + k; } return f(1, 2, 3, 4, 5, 6, 7, 8);",
       "12345678"},
      {"function f(a, b, c, d, e, g, h, k, m) { return \"\" + a + k + m; } return f(1, 2, 3, 4, 5, 6, 7, 8, 9);", "189"},
      {"function f(a, b = 7) { return \"\" + a + b; } String s = \"x\"; return f(s) + f(s, null);", "x7xnull"},
      {"function f(long a) { return a; } return f(1, 2);", "!関数の呼び出しで引数がプロトタイプに一致しません"},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(FastPaths, AppendsBuildTheTextThatJoiningBuilds) {
  EXPECT_EQ(Run(R"(String a = ""; String b = "";
                  for (long i = 0; i < 200; i++) { a += "," + i; b = b + "," + i; }
                  return "" + (a == b) + a.length();)"),
            "true690");
}

TEST_F(FastPaths, AnAppendPastTheLengthLimitRaises) {
  const SSystem::ScriptLimits saved = SSystem::GetScriptLimits();
  SSystem::ScriptLimits small = saved;
  small.maxStringUnits = 8;
  SSystem::SetScriptLimits(small);
  SSystem::ResetScriptLimitNotes();
  ruxal_test::LogCapture log;
  const Row rows[] = {
      {R"(String s = "abcdef"; s += "xyz"; return s;)", "!メモリが不足しています。"},
      {R"(String s = "abcdef"; s += "xy"; return s;)", "abcdefxy"},
      // A sum grown by the next "+" meets the limit as a new sum would.
      {R"(String s = "abcd"; String t = s + "ef" + "gh"; return t;)", "abcdefgh"},
      {R"(String s = "abcd"; String t = s + "ef" + "ghi"; return t;)", "!メモリが不足しています。"},
  };
  RunRows(rows, std::size(rows));
  SSystem::SetScriptLimits(saved);
  // The same text as a full heap gives: the log names the limit that was met.
  std::vector<std::string> notes;
  for (const std::string &line : log.Texts()) {
    if (line.find("limit reached") != std::string::npos) notes.push_back(line);
  }
  EXPECT_EQ(notes, std::vector<std::string>{"Calmeth: Script string length limit reached (8)"});
}

// Classes made while the machine runs, and a name registered a second time, are found by
// every later lookup: a program's type names and the machine's own.
TEST_F(FastPaths, LateClassesAreFoundAndTheLastOfANameWins) {
  EXPECT_EQ(machine_->FindClass(L"ProbeException"), nullptr);
  Calmeth::CMClass *first = machine_->GetExceptionClass(L"ProbeException");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(machine_->FindClass(L"ProbeException"), first);
  auto *second = new Calmeth::CMExceptionClass(machine_->GetMainContext()->GetCachedClass(Calmeth::kCachedClass),
                                               L"ProbeException");
  machine_->RegisterClass(second, true);
  Calmeth::CMObject::ReleaseDirect(second);
  second->SetBaseClass(machine_->GetMainContext(), machine_->FindClass(L"Exception"));
  second->Initialize(machine_->GetMainContext());
  EXPECT_EQ(machine_->FindClass(L"ProbeException"), second);
  EXPECT_EQ(Run(R"(try { throw new ProbeException("late"); } catch (ProbeException e) {)"
                R"( return "" + (e instanceof ProbeException) + e; } return "missed";)"),
            "truelate");
}

// A statement that opens with a name that is no type goes on from what the name was found
// to be: indexing, calls of functions and of this's methods, member steps, assignments, and
// the nesting bound all behave as in any other expression.
TEST_F(FastPaths, StatementsOpeningWithANameActOnWhatItNames) {
  const Row rows[] = {
      {"var a = [1, 2]; a[0] = a[1] + 5; a[1]++; return \"\" + a[0] + a[1];", "73"},
      {"class C { int v = 1; function bump() { v = v + 1; } function run() { bump(); bump(); return v; } }"
       " return new C().run();",
       "3"},
      {"var m = {n: 1}; m.n = m.n + 1; m.n += 2; return m.n;", "4"},
      {"var t = 0; function f() { t += 1; return t; } f(); f(); t = t * 10; return t;", "20"},
      {"long s = 0; for (long i = 1; i <= 10; i++) { s = s + i; } s; return s;", "55"},
      {"undefinedName = 3; return 1;", "!未定義シンボル 'undefinedName'"},
      {"var x = 1; x 2; return x;", "!数式の書式エラー：項間に演算子がありません"},
      {"function r(long d) { r(d + 1); } r(0); return 1;", "!式の入れ子が深すぎます"},
      // A block's scope is passed over while empty and searched once it holds a variable.
      {"long s = 0; long y = 100; for (long i = 0; i < 3; i++) { s = s + y; long y = i * 10; s = s + y; } return s;",
       "330"},
  };
  RunRows(rows, std::size(rows));
}

// Scopes, argument lists and member tables come back from the free lists with the entries
// and slots they had: every reuse starts empty and under its own names.
TEST_F(FastPaths, RecycledScopesAndArgumentListsStartEmpty) {
  const Row rows[] = {
      {"function f(long a) { return a; } function g(long b, long c) { return b * 10 + c; }"
       " String r = \"\"; for (long i = 0; i < 3; i++) { r += \"\" + f(i) + g(i, 1) + \",\"; } return r;",
       "01,111,221,"},
      {"function d(long a = 5, long b = 6) { return a * 10 + b; } d(1, 2); d(3); return \"\" + d() + d(7);", "5676"},
      {"function h(long x) { long y = x + 1; if (true) { long z = y + 1; x = z; } return x; }"
       " long t = 0; for (long i = 0; i < 4; i++) { t = t + h(i); } return t;",
       "14"},
      {"function a1() { long secret = 1; return secret; } function b1() { return secret; } a1(); return b1();",
       "!未定義シンボル 'secret'"},
      {"String s = \"\"; for (long i = 0; i < 3; i++) { var m = {}; if (i == 0) m.a = 1; if (i == 2) m.b = 2;"
       " s += \"\" + (m.a == null) + (m.b == null) + \";\"; } return s;",
       "falsetrue;truetrue;truefalse;"},
  };
  RunRows(rows, std::size(rows));
}

// A name's class is kept with the code that names it; a class defined by a later script, or
// registered by the host, is seen by the same code at its next run.
TEST_F(FastPaths, CodeSeesClassesDefinedAfterItFirstRan) {
  Calmeth::CMContext *ctx = machine_->GetMainContext();
  auto run = [&](const wchar_t *source) {
    Calmeth::CMScript *script = machine_->CompileScript(ctx, source, L"late.cm");
    std::string out = script == nullptr ? "!!" : "";
    if (Calmeth::CMObject *pending = ctx->GetPendingException()) {
      SSystem::SString text;
      pending->ToText(text);
      out = "!" + Utf8(text);
    } else if (ctx->GetCompletionCode() == 2 && ctx->GetReturnValue() != nullptr) {
      SSystem::SString text;
      ctx->GetReturnValue()->ToText(text);
      out = Utf8(text);
    }
    ctx->ClearPendingException();
    ctx->SetCompletionCode(0);
    return out;
  };
  ASSERT_EQ(run(L"function probe() { for (long i = 0; i < 3; i++) { Later x = null; } return \"declared\"; }\n"
                L"function fault() { return new ProbeFault(\"x\") instanceof Exception; }"),
            "");
  EXPECT_EQ(run(L"return probe();"), "!未定義シンボル 'Later'");
  EXPECT_EQ(run(L"return fault();"), "!new 演算子の型指定が不正です");
  // Only the registry changes here, only the machine's members next.
  ASSERT_NE(machine_->GetExceptionClass(L"ProbeFault"), nullptr);
  EXPECT_EQ(run(L"return fault();"), "true");
  EXPECT_EQ(run(L"return probe();"), "!未定義シンボル 'Later'");
  ASSERT_EQ(run(L"class Later { }"), "");
  EXPECT_EQ(run(L"return probe();"), "declared");
}

// A name run again in a loop is found where the walk through the scopes would find it now:
// after a declaration that shadows it, in a deeper frame, through this, past a private member.
TEST_F(FastPaths, NamesRunAgainFindWhatTheScopesHoldNow) {
  const Row rows[] = {
      // Shadowed from the middle of a loop body, in every round anew.
      {R"(function f() { long x = 1; long s = 0;
          for (long i = 0; i < 3; i++) { s = s * 10 + x; long x = i + 5; s = s * 10 + x; }
          return s; } return f();)",
       "151617"},
      // An inner loop's body shadows an outer body's variable; the outer one is seen after it.
      {R"(function f() { long s = 0;
          for (long j = 0; j < 2; j++) {
            long v = 1;
            for (long i = 0; i < 2; i++) { s = s * 10 + v; long v = 7; s = s * 10 + v; }
            s = s * 10 + v;
          }
          return s; } return f();)",
       "1717117171"},
      // One use reached with and without a declaration before it in the same block.
      {R"(function f() { long x = 1; long s = 0;
          for (long k = 0; k < 4; k++) { switch (k % 2) { case 1: long x = 9; case 0: s = s * 10 + x; } }
          return s; } return f();)",
       "1919"},
      // The same names in frames of other depths.
      {R"(function fib(long n) { if (n < 2) return n; long a = fib(n - 1); return a + fib(n - 2); }
          function g() { long s = 0; for (long i = 0; i < 3; i++) { s = s * 1000 + fib(15 + i); } return s; }
          return g();)",
       "610988597"},
      {R"(function f(long n) { long s = 0; for (long i = 0; i < n; i++) { s = s + n; } return s; }
          function g() { long t = 0; for (long i = 1; i <= 3; i++) { t = t * 100 + f(i); } return t; }
          return g();)",
       "10409"},
      // A member of this, then a local of the same name.
      {R"(class C { long x = 3; long m() { long s = 0; for (long i = 0; i < 2; i++) { s = s * 10 + x; long x = 8;
            s = s * 10 + x; } return s; } }
          return new C().m();)",
       "3838"},
  };
  RunRows(rows, std::size(rows));
}

}  // namespace
}  // namespace CalmethTest
