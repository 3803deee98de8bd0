// Statements as programs run them: the value a program returns, the calls it makes, and the
// message of the exception it leaves pending.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "calmeth/corelib/cm_structured_pointer_class.h"
#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth/interpreter/code/cm_doc_comment.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_script.h"
#include "calmeth/interpreter/context/cm_debug_hook.h"
#include "calmeth/values/array/cm_array.h"
#include "calmeth/values/objects/cm_generic_object.h"
#include "calmeth_fixture.h"
#include "system/string/s_parser_error_interface.h"
#include "system/thread/system_locks.h"
#include "tests/support/system_locks_hold.h"

namespace CalmethTest {
namespace {

using Calmeth::CMObject;

// log(v, ...) appends the texts of its arguments and ";" to the log of the test.
std::string g_log;
// Arguments are dereferenced so that a variable logs the value it holds. A missing argument, a
// null value and a value without a text all show as "null".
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
  // The value matters where a program uses log in an expression. As a case label under switch (1),
  // false does not match, so the label is evaluated, logged and passed over.
  return ctx->NewBoolean(false);
}

// keep(v) holds on to its argument for the test to look at.
CMObject *g_kept = nullptr;
// The previous value's reference is given back before the new one is taken, so g_kept owns at most
// one object at a time. Both the release and AddRef may be handed null: on the first call, or when
// the argument is missing or null.
CMObject *Keep(Calmeth::CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  ctx->ReleaseObject(g_kept);
  g_kept = count > 0 && arguments[0] != nullptr ? arguments[0]->Dereference() : nullptr;
  CMObject::AddRef(g_kept);
  return nullptr;
}

// The implementation of the native functions the programs declare: its argument times the
// callback value.
CMObject *Times(Calmeth::CMContext *ctx, void *value, CMObject *, CMObject **arguments, uint32_t count) {
  // A missing argument counts as 0. The callback value is a plain number carried in a pointer, so
  // with the value 2 and the argument 21 the result is 42.
  int64_t n = 0;
  if (count > 0 && arguments[0] != nullptr) arguments[0]->GetInteger(n);
  return ctx->NewInteger(n * static_cast<int64_t>(reinterpret_cast<intptr_t>(value)), 7);
}

// stop() asks the context to stop, as another thread would.
CMObject *Stop(Calmeth::CMContext *ctx, void *, CMObject *, CMObject **, uint32_t) {
  // Only the code is set and no exception is raised, so a stopped program leaves no pending
  // message and Run gives an empty text.
  ctx->SetCompletionCode(1);
  return nullptr;
}

// synchronized takes the process-wide lock, as in a started engine: the locks come first and
// go last, after the machine and its contexts.
class Statements : private RuxalTest::SystemLocksHold, public CalmethTestBase {
 protected:
  // The log is global and outlives each test, so it is emptied here. Parsing gets a context of its
  // own, which keeps it apart from the scopes and the pending state of ctx_ that the tests look
  // at.
  Statements() {
    g_log.clear();
    compile_ = std::make_unique<Calmeth::CMContext>(machine_, nullptr);
  }

  // Runs the program in a frame of its own: the returned value's text, or "!" and the
  // pending exception's message.
  std::string Run(const char *utf8, CMObject *target = nullptr) {
    // The script is stored in scripts_ before it is parsed and stays there after Run returns,
    // because functions and classes made by this program may be called by a later one.
    Calmeth::CMScript &script = *scripts_.emplace_back(std::make_unique<Calmeth::CMScript>());
    script.SetLineMarkers(lineMarkers_);
    SSystem::SString text;
    text.AssignUTF8(utf8);
    SSystem::SParserErrorInterface quiet;
    // Parsing has to succeed even for the rows with faulty statements. Their errors are raised as
    // exceptions when the statement is reached, which is why such a row can still log what ran
    // before.
    EXPECT_EQ(script.ParseString(compile_.get(), text, &quiet), 0) << utf8;
    Calmeth::CMNamespace *scope = ctx_->NewScope();
    // DefineMember hands back a reference to the new member. It is given up at once, as the scope
    // itself is what keeps the member for the program.
    ctx_->ReleaseObject(scope->DefineMember(ctx_, L"log", new Calmeth::CMFunctionObject(nullptr, &Log, nullptr)));
    ctx_->ReleaseObject(scope->DefineMember(ctx_, L"keep", new Calmeth::CMFunctionObject(nullptr, &Keep, nullptr)));
    ctx_->ReleaseObject(scope->DefineMember(ctx_, L"stop", new Calmeth::CMFunctionObject(nullptr, &Stop, nullptr)));
    // The frame sees the machine's members, as a script's top level does.
    machine_->AddRef();
    ctx_->PushScope(nullptr, machine_, 0, 1, nullptr);
    // The scopes go from the widest to the innermost: the machine, the program's own scope, then
    // the class. A name declared by the program therefore goes into its own scope and not into the
    // machine. The machine and the class get an extra reference before their push, while the new
    // scope is pushed with the one it came with.
    ctx_->PushScope(nullptr, scope, 0, 0, nullptr);
    // A class body sees the class's own members, as the class statement arranges.
    if (target != nullptr) {
      target->AddRef();
      ctx_->PushScope(nullptr, target, 2, 0, nullptr);
    }
    // The depth is taken after the frame is set up. However the program ends, by a return, an
    // exception or a stop, the scopes it opened must be closed again when ExecuteStream comes
    // back.
    const uint32_t depth = ctx_->GetScopeCount();
    Calmeth::CMCodeStream stream(&script);
    ctx_->ExecuteStream(stream, target);
    EXPECT_EQ(ctx_->GetScopeCount(), depth) << utf8;
    std::string out;
    if (ctx_->GetPendingException() != nullptr) {
      out = "!" + PendingMessage();
      // A thrown plain value has no message of its own, so its text stands in: throw 42 shows as
      // "!42".
      if (out == "!") out += TextOf(ctx_->GetPendingException());
    } else {
      // The value is taken out of the context, so this code owns the reference and releases it. A
      // null pointer, as after a bare return, gives an empty text.
      CMObject *value = ctx_->TakeReturnValue();
      out = value != nullptr ? TextOf(value) : "";
      ctx_->ReleaseObject(value);
    }
    // One context serves all the programs of a test. A pending exception or a completion code left
    // behind, such as the 1 that stop() sets, would end the next program before it did anything.
    ctx_->ClearPendingException();
    ctx_->SetCompletionCode(0);
    // This has to come before the scopes are popped, while the program's scope is still certain to
    // exist and its members can be walked.
    ReleaseClosures(scope);
    while (ctx_->GetScopeCount() > 0) ctx_->PopScope();
    return out;
  }

  // Functions defined in a scope close over it; counting alone never frees such a cycle, so
  // the program's scope drops its functions' closures when the program is done.
  void ReleaseClosures(Calmeth::CMNamespace *scope) {
    for (uint32_t i = 0; i < scope->GetMemberCount(); ++i) {
      CMObject *member = scope->GetMemberValueAt(i);
      CMObject *target = member != nullptr ? member->Dereference() : nullptr;
      // Only functions held directly by the scope are handled here. Methods sit inside their
      // classes, and the destructor lets go of those through classes_.
      if (target != nullptr && target->GetKind() == Calmeth::kKindFunction) {
        static_cast<Calmeth::CMFunctionObject *>(target)->ReleaseClosures();
      }
      ctx_->ReleaseObject(member);
    }
  }

  struct Row {
    const char *source;
    const char *result;  // returned text, or "!" and the message
    const char *log;
  };
  // Each row starts with an empty log and a new program scope, but the machine, the context and
  // the classes declared on them are shared. What a row changes in a class, such as a static
  // counter, is seen by the rows after it.
  void RunRows(const Row *rows, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      g_log.clear();
      EXPECT_EQ(Run(rows[i].source), rows[i].result) << rows[i].source;
      EXPECT_EQ(g_log, rows[i].log) << rows[i].source;
    }
  }

  ~Statements() override {
    // The release needs ctx_, which belongs to the base and is still alive in this body. The
    // pointer is then set to null because it is global: the next test's first keep() would
    // otherwise release the same object again.
    ctx_->ReleaseObject(g_kept);
    g_kept = nullptr;
    // Methods close over the scopes their class body ran in, the machine among them: the
    // classes let go of their members first, as a machine's teardown does.
    for (Calmeth::CMClass *cls : classes_) cls->ReleaseMembers();
  }
  // The array is borrowed from g_kept, so the pointer holds only until the next program calls
  // keep().
  Calmeth::CMArray *KeptArray() { return BSLCast<Calmeth::CMArray>(g_kept); }

  // A registered class, set up, deriving from base when given.
  Calmeth::CMClass *DeclareClass(const wchar_t *name, Calmeth::CMClass *base) {
    auto *cls = new Calmeth::CMClass(ctx_->GetCachedClass(Calmeth::kCachedClass), name);
    machine_->RegisterClass(cls, true);
    // The class is registered first and the creator's reference dropped afterwards, so the machine
    // is what keeps it alive. The pointers returned here and stored in classes_ own nothing.
    Calmeth::CMObject::ReleaseDirect(cls);
    // The base is set before Initialize, so the class already knows what it derives from when it
    // is set up.
    if (base != nullptr) cls->SetBaseClass(ctx_, base);
    cls->Initialize(ctx_);
    classes_.push_back(cls);
    return cls;
  }

  // Class bodies keep pointers into their scripts: the scripts live as long as the test.
  std::vector<std::unique_ptr<Calmeth::CMScript>> scripts_;
  std::vector<Calmeth::CMClass *> classes_;
  bool lineMarkers_ = false;  // as a machine in debug mode compiles
  // Declared last, so it is destroyed first, while the scripts it parsed and the machine it was
  // made for still exist.
  std::unique_ptr<Calmeth::CMContext> compile_;
};

TEST_F(Statements, SimpleStatementsDeclarationsAndReturn) {
  // The two rows that change a in a finally block pin down when a value is taken: both return and
  // throw fix it before the block runs, so the result is 1 and not 2. An int declared without a
  // value logs 0, even between two that have one.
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
      {"var o = \"lock\"; static synchronized (o) { log(1); } return 2;", "2", "1;"},
      {"else log(1);", "!予約語が無効です", ""},
      {"var f() { var a = 1; try { return a; } finally { a = 2; } } return f();", "1", ""},
      {"var a = 1; try { try { throw a; } finally { a = 2; } } catch (e) { return e; }", "1", ""},
      {"const var c = 1; c = 2;", "!const オブジェクトへの代入です", ""},
      {"class A { static void f() { log(1); } } A.f();", "", "1;"},
      {"void v;", "!void 変数は定義できません", ""},
      {"int;", "!定義名が記述されていません", ""},
      {"int a b = 2;", "!変数の初期値と次の変数が ',' で区切られていません", ""},
      {"int a = 1, ;", "!変数定義で、',' の後に変数名がありません", ""},
      {"int a = 1; int a = 2;", "!a は二重定義です", ""},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(Statements, ConditionalsAndLoops) {
  // The row with int n in the loop body logs 1 and 2, not 1 and 3, because each round makes a new
  // n. In the last row the loop also visits keys added while it runs: a adds x1, x1 adds x2, and
  // at x2 the counter has reached 3, so nothing more is added. The calls to f and g, which are not
  // defined, show that a branch not taken is not evaluated.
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
      {"var h = { a: 1 }; int n = 0; for (k in h) { log(k); if (++n < 3) h[\"x\" + n] = n; }", "", "a;x1;x2;"},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(Statements, SwitchFallsThroughUntilBreak) {
#define BLOCK " { case 1: log(1); case 2: log(2); case 3: log(3); break; default: log(0); }"
  // In the row with log in its labels, the first label is evaluated and does not match, then case
  // 1 matches and control falls through to the last body. The log lacks an 8, so labels behind the
  // match are not evaluated. The break inside the for loop leaves only the switch, and the log
  // call after it still runs.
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

TEST_F(Statements, ScriptFunctionsBindParametersAndReturn) {
  // The first row is (1 + 5) * 100 + (1 + 2) = 603, so it shows the default used and then
  // replaced. With the untyped default array, g changes the one shared array and gives 1, then 5,
  // while b += 1 on an untyped number leaves the default at 2. A const method sees its own object
  // as const, so via() may not call m().
  const Row rows[] = {
      {"int add(int a, int b = 5) { return a + b; } return add(1) * 100 + add(1, 2);", "603", ""},
      {"int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); } return fib(20);", "6765", ""},
      {"void f(int x) { x = 9; } int a = 1; f(a); return a;", "1", ""},
      // A typed parameter given a variable that holds null is a null pointer, not a fresh value.
      {"int g(String s) { return s == null ? 7 : 3; } String t = null; return g(t);", "7", ""},
      {"int f(int x = 3) { x += 1; return x; } f(); return f();", "4", ""},
      {"var f(a, b = 2) { return b; } log(f(1), f(1, 7));", "", "2,7;"},
      {"var f(a, b = 2) { b += 1; return b; } f(1); return f(1);", "3", ""},
      // A typed parameter gets a copy of its default; an untyped one the default itself.
      {"int f(Array x = [1]) { int r = x[0]; x[0] = 5; return r; } var g(x = [1]) { var r = x[0]; x[0] = 5; "
       "return r; } log(f(), f(), g(), g());",
       "", "1,1,1,5;"},
      {"class A { int m() { return 1; } } const A a = new A(); return a.m();",
       "!const ポインタから非 const な関数を呼び出しています", ""},
      {"class A { int v = 3; int m() { return 1; } const int get() { return v; } const int via() { return m(); } }"
       " const A a = new A(); log(a.get()); a.via();",
       "!const ポインタから非 const な関数を呼び出しています", "3;"},
      // Outside a class a second overload is a second definition of the name.
      {"int f(String s) { return 1; } int f(int i) { return 2; }", "!f は二重定義です", ""},
      {"void f(int a) { log(a); } f(1, 2);", "!関数の呼び出しで引数がプロトタイプに一致しません", ""},
      {"void f() { break; } f(); log(1);", "!break 文が反復文の内側にありません", ""},
      {"void f() { continue; } f();", "!continue 文が反復文の内側にありません", ""},
      {"int f() { return \"x\"; } f();", "!String から int へキャストできません", ""},
      {"void f() { for (int i = 0; i < 5; i++) { if (i == 2) return; log(i); } log(9); } f();", "", "0;1;"},
      {"int f() { while (true) { switch (1) { case 1: break; } return 4; } } return f();", "4", ""},
      {"void f() { int local = 1; } f(); return local;", "!未定義シンボル 'local'", ""},
      {"int g = 5; int f() { return g; } return f();", "5", ""},
      {"void f(int a int b) {}", "!引数が ',' で区切られていません", ""},
      {"void f(int a);", "!関数の実装がありません", ""},
      {"log(1 ; 2);", "!引数の書式が不正です", ""},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(Statements, AFunctionReadsTheLocalsItClosedOverAfterTheirFrameEnded) {
  // The variable n belongs to a call of make that is over by the time next runs. It goes from 10
  // to 11 and then to 12, so both calls work on the same kept variable and not on a copy.
  const Row rows[] = {
      {"var make(int start) { int n = start; int next() { n += 1; return n; } return next; }"
       " var c = make(10); c(); return c();",
       "12", ""},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(Statements, RecursionWithoutEndRaisesInsteadOfExhaustingTheStack) {
  // Endless calls are stopped by the limit on nested expressions, while the chain below meets a
  // separate limit on nested statements. Both must raise a script exception, since running out of
  // native stack would end the whole test process.
  EXPECT_EQ(Run("int f(int n) { return f(n + 1); } return f(0);"), "!式の入れ子が深すぎます");
  // Statements nest without brackets as deep as the text goes.
  std::string chain;
  for (int i = 0; i < 100000; ++i) chain += "if (1) ";
  chain += "return 1;";
  EXPECT_EQ(Run(chain.c_str()), "!文の入れ子が深すぎます");
}

TEST_F(Statements, TryCatchesByClassAndFinallyRunsLast) {
  // The result is dropped: the call is made for its effect on the machine, before the rows name
  // IOException in their catch clauses.
  machine_->GetExceptionClass(L"IOException");
  // A return or a throw inside finally replaces what the try block was leaving with, so the
  // results are 2 and "b". A continue there does not replace a pending break: the loop ends after
  // one round with i at 1. The return inside g(), called from a finally block, stays within g and
  // leaves the pending 1 alone.
  const Row rows[] = {
      {"int x; try { throw 1; } catch (e) { x = e; } return x;", "1", ""},
      {"try { throw 1; log(0); } catch (e) { log(e); } finally { log(2); } log(3);", "", "1;2;3;"},
      {"try { null.f(); } catch (IOException e) { log(1); }", "!null ポインタに対して f メンバを参照しています", ""},
      {"try { null.f(); } catch (IOException e) { log(1); } catch (NullPointerException e) { log(2); }"
       " catch (e) { log(3); }",
       "", "2;"},
      {"try { null.f(); } catch (Exception e) { log(1); }", "", "1;"},
      {"try { throw \"a\"; } finally { throw \"b\"; }", "!b", ""},
      {"try { throw \"a\"; } finally { log(1); }", "!a", "1;"},
      {"int f() { try { return 1; } finally { log(9); } } return f();", "1", "9;"},
      {"int f() { try { return 1; } finally { return 2; } } return f();", "2", ""},
      {"int i = 0; for (;;) { i++; try { break; } finally { continue; } } return i;", "1", ""},
      {"int g() { log(5); return 0; } int f() { try { return 1; } finally { g(); } } return f();", "1", "5;"},
      {"try { throw 1; } catch { log(1); }", "!1", ""},
      {"try { throw 1; } catch () { log(1); }", "!1", ""},
      // The faulty clause's own error does not stand in for the value it was tried for.
      {"try { throw 1; } catch () { log(1); } finally { log(2); }", "!1", "2;"},
      {"try { log(1); } catch (e) { log(2); }", "", "1;"},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(Statements, WithPutsAnObjectsMembersInScope) {
  auto *point = new Calmeth::CMGenericObject(nullptr);
  ctx_->ReleaseObject(point->DefineMember(ctx_, L"x", ctx_->NewInteger(1, 7)));
  // The object is defined on the machine and not in a program's scope, so every row can name it,
  // and a value one row assigns to point.x is still there for the next.
  ctx_->ReleaseObject(machine_->DefineMember(ctx_, L"point", point));
  // Assigning y inside the block reaches the outer variable because point has no such member. A
  // variable declared inside is gone after the block, so t is unknown there.
  const Row rows[] = {
      {"with (point) { x = 5; } return point.x;", "5", ""},
      {"int y = 1; with (point) { y = 2; var t = 3; } return y;", "2", ""},
      {"with (point) { var t = 1; } return t;", "!未定義シンボル 't'", ""},
      {"with point;", "!with 文が不正です", ""},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(Statements, SynchronizedHoldsTheMonitorForItsBody) {
  // The nested row shows that a thread may enter a monitor it already holds. wait(-1) tells
  // whether the monitor is held without waiting: a holder gets as far as the complaint about the
  // negative time, while anyone else is told that the monitor is not owned.
  const Row rows[] = {
      {"var o = \"lock\"; synchronized (o) { synchronized (o) { log(1); } } return 2;", "2", "1;"},
      {"synchronized (null) { log(1); }", "!synchronized 文に null が指定されています", ""},
      {"var o = \"lock\"; int f() { synchronized (o) { return 3; } } f(); synchronized (o) { return 4; }", "4", ""},
      // A synchronized method holds its object's monitor while it runs, and only then.
      {"class C { synchronized int f() { wait(-1); return 1; } } C c = new C(); return c.f();",
       "!タイムアウト時間が負数です", ""},
      {"class C { synchronized int f() { return 1; } } C c = new C(); c.f(); c.wait(-1); return 0;",
       "!オブジェクトモニタを所有していません", ""},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(Statements, ClassBodiesDeclareMethodsStaticsAndInstanceVariables) {
  Calmeth::CMClass *base = DeclareClass(L"Base", nullptr);
  // The body runs with the class as its target, so n becomes a variable of each instance and count
  // and made belong to the class. Two overloads of made share one name.
  ASSERT_EQ(Run("int n = 3; static int count = 0; int who() { return 1; } int twice(int x) { return x * 2; }"
                " Base() { count += 1; }"
                " static int made() { return count; } static int made(int k) { return count * k; }",
                base),
            "");
  Calmeth::CMClass *derived = DeclareClass(L"Derived", base);
  ASSERT_EQ(Run("int who() { return super.who() + 10; } int twice(String s) { return 0; }", derived), "");
  // The rows depend on their order. The first creates two objects and gives 3 * 10 + 5 = 35, as
  // setting a.n leaves b.n at 3. The second creates a third object, so count is 3 and the result
  // is 3 * 10 + 3 * 2 = 36. The call d.twice(4) gives 8 because the String overload in Derived
  // does not hide the inherited int one.
  const Row rows[] = {
      {"var a = new Base(); var b = new Base(); a.n = 5; return b.n * 10 + a.n;", "35", ""},
      // The two of the row before count too.
      {"new Base(); return Base.made() * 10 + Base.made(2);", "36", ""},
      {"var d = new Derived(); return d.who();", "11", ""},
      {"var d = new Derived(); return d.twice(4);", "8", ""},
      {"var d = new Derived(); return d.twice(\"s\");", "0", ""},
      {"var a = new Base(); return a.missing();", "!missing メンバが見つかりません", ""},
      {"var a = new Base(1);", "!構築関数の呼び出しで引数がプロトタイプに一致しません", ""},
  };
  RunRows(rows, std::size(rows));
  // A static function may not take the name of a static variable; the variable stays.
  EXPECT_EQ(Run("static int count() { return 1; }", base), "!関数名が重複しています");
  // Multiplying by 0 makes the result independent of how many objects the rows created, while the
  // name must still stand for a number.
  EXPECT_EQ(Run("return Base.count * 0;"), "0");
  // The derived overload stands before the inherited one.
  Calmeth::CMFunctionObject *twice = derived->FindMethodFunction(L"twice");
  ASSERT_NE(twice, nullptr);
  // One function object carries both overloads, the class's own and the inherited one. The order
  // counts, as prototype 0 has to be the one owned by Derived.
  ASSERT_EQ(twice->GetPrototypeCount(), 2u);
  EXPECT_EQ(twice->GetPrototype(0)->ownerClass, derived);
  // FindMethodFunction hands out a reference, which is given back once the prototypes have been
  // looked at.
  ctx_->ReleaseObject(twice);
}

TEST_F(Statements, NewLiteralsAndFunctionValues) {
  // The keys of the literal { a: 1, (1 + 2): "v" } come out with 3 before a, so the loop does not
  // follow the written order. Each evaluation of a function literal has its own prototype: a and b
  // keep 1 and 2, giving 12. In the deep copy row a.x = 3 touches neither b nor the prototype, so
  // the result is 1 * 10 + 1 = 11.
  const Row rows[] = {
      {"var a = [1, 2, \"x\"]; return a[2];", "x", ""},
      {"var a = [1, 2,]; log(a); return a[1];", "2", "[1,2];"},
      {"var h = { a: 1, (1 + 2): \"v\", }; for (k in h) log(k, h[k]);", "", "3,v;a,1;"},
      {"var h = { a 1 };", "!連想配列キーが ':' で値と区切られていません", ""},
      // Something other than "," after an element ends either literal with an error.
      {"var a = [1; 2];", "!配列要素が ',' が区切られていません", ""},
      {"var h = { a: 1; b: 2 };", "!連想配列要素が ',' が区切られていません", ""},
      {"var f = function (int x) { return x + 1; }; return f(2);", "3", ""},
      {"var f = function (x) : int { return x; }; return f(\"s\");", "!String から int へキャストできません", ""},
      {"var f = function (x) : { return x; }; return f(\"s\");", "s", ""},  // no class after ":"
      // A value that is no class is put back: it stands where the body should.
      {"var v = 3; var f = function (x) : v { return x; };", "!関数の実装がありません", ""},
      {"function make() { var n = 4; return function () { n += 1; return n; }; } var g = make(); g(); return g();",
       "6", ""},
      // Made in a method, a literal keeps that call's this: its members stay in reach after it.
      {"class Tally { var n = 5; function reader() { return function () { return n; }; } }"
       " var f = new Tally().reader(); return f();",
       "5", ""},
      {"function make() { return function () {}; } var a = make(); var b = make(); a.prototype.w = 1;"
       " b.prototype.w = 2; return a.prototype.w * 10 + b.prototype.w;",
       "12", ""},
      {"var f = function { };", "!関数に引数がありません", ""},
      {"var f = function () ;", "!関数の実装がありません", ""},
      // The parameter parser's own message is the one raised.
      {"var f = function (int int) { };", "!引数名が指定されていません", ""},
      // "->" names the class the body runs in: its private members are in reach.
      {"class Vault { private var secret = 7; } var peek = function (o) -> Vault { return o.secret; };"
       " return peek(new Vault());",
       "7", ""},
      {"class Safe { private var secret = 7; } var look = function (o) { return o.secret; };"
       " return look(new Safe());",
       "!secret は保護されたメンバです", ""},
      {"var k = 0; var add = function () { k += 5; }; add(); add(); return k;", "10", ""},
      {"var P = function (v) { this.v = v; }; P.prototype.w = 2; var o = new P(7); return o.v * 10 + o.w;",
       "72", ""},
      {"var plain = { w: 1 }; var o = new plain; for (k in o) log(k); return 2;", "2", ""},
      // Each new object is a deep copy of the prototype; a value the function returns stands instead.
      {"var P = function () {}; P.prototype.x = 1; var a = new P(); a.x = 3; var b = new P();"
       " return b.x * 10 + P.prototype.x;",
       "11", ""},
      {"var P = function () { this.x = 1; return 5; }; return new P();", "5", ""},
      {"var o = new 5;", "!new 演算子の型指定が不正です", ""},
      {"var f = function () {}; var o = new f[2];", "!new で配列型の指定が不正です", ""},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(Statements, NewArraysAndTypedArrayLiterals) {
  Calmeth::CMClass *integer = ctx_->GetCachedClass(Calmeth::kCachedInt);
  ASSERT_EQ(Run("keep(new int[3][4]);"), "");
  ASSERT_NE(KeptArray(), nullptr);
  // For int[3][4] the limit of the outer array is its first length, 3, and its elements are typed
  // as int[], the array class one level above int.
  EXPECT_EQ(KeptArray()->GetLimit(), 3u);
  EXPECT_EQ(KeptArray()->GetElementClass(), machine_->GetArrayClass(integer, 1));
  ASSERT_EQ(Run("keep(new int[]);"), "");
  // Without a length the array gets the largest positive 32-bit value as its limit, so it is in
  // effect open-ended, and its elements are plain ints.
  EXPECT_EQ(KeptArray()->GetLimit(), 0x7FFFFFFFu);
  EXPECT_EQ(KeptArray()->GetElementClass(), integer);

  ASSERT_EQ(Run("keep([\"a\", \"b\"]);"), "");
  EXPECT_EQ(Utf8(KeptArray()->GetClass()->GetFullName()), "String[]");
  ASSERT_EQ(Run("keep([1, \"b\"]);"), "");
  // A literal gets an element class only when its elements agree on one. A number beside a text
  // has none in common, and neither has a number beside a call that returns nothing.
  EXPECT_EQ(KeptArray()->GetElementClass(), nullptr);
  ASSERT_EQ(Run("void nothing() {} keep([1, nothing()]);"), "");
  EXPECT_EQ(KeptArray()->GetElementClass(), nullptr);
  ASSERT_EQ(Run("keep([]);"), "");
  EXPECT_EQ(KeptArray()->GetElementCount(), 0u);
}

TEST_F(Statements, PrivateMembersAreReachableOnlyFromTheirClassesCode) {
  Calmeth::CMClass *box = DeclareClass(L"Box", nullptr);
  // The methods that take another object are there to show that access goes by the class whose
  // code is running, not by the object: peek and peekByName read the secret of a different Box.
  ASSERT_EQ(Run("private int secret = 4; int peek(other) { return other.secret; } int own() { return secret; }"
                " int peekByName(other) { return other[\"secret\"]; }",
                box),
            "");
  const Row rows[] = {
      {"var a = new Box(); return a.own();", "4", ""},
      {"var a = new Box(); var b = new Box(); return a.peek(b);", "4", ""},
      {"var a = new Box(); return a.secret;", "!secret は保護されたメンバです", ""},
      // A member reached by a text index is checked as the same member after ".".
      {"var a = new Box(); return a[\"secret\"];", "!secret は保護されたメンバです", ""},
      {"var a = new Box(); var b = new Box(); return a.peekByName(b);", "4", ""},
      {"Box a = new Box(); long n = 0; for (long i = 0; i < 3; i++) { n += a[\"secret\"]; } return n;",
       "!secret は保護されたメンバです", ""},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(Statements, AStopRequestEndsEveryLoopUpToTheEntryPoint) {
  // The empty results show that a stop raises no exception, and the empty logs that it leaves the
  // caller as well as the loop. In the last row the continue in the finally block must not start
  // the loop again, or the test would not end.
  const Row rows[] = {
      {"void f() { while (true) { stop(); } } f(); log(1);", "", ""},
      // A stopping thread runs no more script, finally blocks neither.
      {"void g() { log(2); } void f() { try { stop(); } finally { log(1); } g(); } f(); log(3);", "", ""},
      {"for (;;) { try { stop(); } finally { continue; } }", "", ""},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(Statements, LiteralsAndTypeArgumentsTakeTheDerivedClasses) {
  auto className = [&](const char *program) {
    EXPECT_EQ(Run(program), "") << program;
    // A program may keep a class itself, as with keep(HashMap<String>), or a value, as with a
    // literal. The first is named directly and the second through its class, so both forms can be
    // compared by the same text.
    Calmeth::CMClass *cls = g_kept == nullptr                             ? nullptr
                            : g_kept->GetKind() == Calmeth::kKindClass ? static_cast<Calmeth::CMClass *>(g_kept)
                                                                       : g_kept->GetClass();
    return cls != nullptr ? Utf8(cls->GetFullName()) : std::string("-");
  };
  // The map literal is typed by its values only when they share a class: two texts give
  // HashMap<String>, while a text and a number, or no entry at all, give the plain HashMap.
  EXPECT_EQ(className("keep({ a: \"x\", b: \"y\" });"), "HashMap<String>");
  EXPECT_EQ(className("keep({ a: \"x\", b: 1 });"), "HashMap");
  EXPECT_EQ(className("keep({});"), "HashMap");
  EXPECT_EQ(className("keep(function () {});"), "Function<void,Object>");
  EXPECT_EQ(className("keep(HashMap<String>);"), "HashMap<String>");
  EXPECT_EQ(className("keep(Function<void, Object, int, String>);"), "Function<void,Object,int,String>");
  // One type argument is filled up with Object as the second, which gives the same class name as
  // the literal function () {} above.
  EXPECT_EQ(className("keep(Function<void>);"), "Function<void,Object>");
  // Without a closing ">" the "<" is a comparison again.
  EXPECT_EQ(Run("return HashMap < String;"), "!未定義の < 演算子です");
  EXPECT_EQ(className("HashMap<String> m = { a: \"x\" }; keep(m);"), "HashMap<String>");
  // Two evaluations of one literal give two function values.
  EXPECT_EQ(Run("var make = function () { return function () {}; }; return make() == make();"), "false");
}

TEST_F(Statements, StructureBodiesDeclareFields) {
  // The steps are those of DeclareClass with a structure class in its place. It is added to
  // classes_ too, so that the destructor lets go of its members with the others.
  auto *structure = new Calmeth::CMStructuredPointerClass(ctx_->GetCachedClass(Calmeth::kCachedClass), L"Pair");
  machine_->RegisterClass(structure, true);
  CMObject::ReleaseDirect(structure);
  structure->Initialize(ctx_);
  classes_.push_back(structure);
  ASSERT_EQ(Run("int a = 7; int v[4]; static int shared = 2;", structure), "");
  const Calmeth::CMStructuredPointerClass::FieldEntry *a = structure->FindField(L"a");
  const Calmeth::CMStructuredPointerClass::FieldEntry *v = structure->FindField(L"v");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(TextOf(a->initialValue), "7");
  // The size covers the whole array: four ints of 4 bytes make 16.
  EXPECT_EQ(v->size, 16u);
  // A static variable takes no room in the structure, so it is not among the fields. It is still
  // reached through the class name.
  EXPECT_EQ(structure->FindField(L"shared"), nullptr);
  EXPECT_EQ(Run("return Pair.shared;"), "2");
  const Row rows[] = {
      {"int w[2] = 3;", "!構造体メンバの初期値が記述されています", ""},
      {"int m[2][2];", "!構造体メンバに多次元配列は使用できません", ""},
      {"int n[\"x\"];", "!構造体メンバの配列長が不正です", ""},
  };
  // Each row runs as a further body of the same structure, so the rows use new field names. Only
  // the message is compared here; the log column is not read.
  for (const Row &row : rows) EXPECT_EQ(Run(row.source, structure), row.result) << row.source;
}

TEST_F(Statements, DocumentationCommentsGoToTheVariablesTheyDescribe) {
  Calmeth::CMClass *cls = DeclareClass(L"Documented", nullptr);
  // A comment that opens a line documents what follows; one behind a statement documents it.
  ASSERT_EQ(Run("/** first */ static int a, b;\n/** third */ static int c;\nstatic int d; // fourth\n", cls), "");
  auto docOf = [&](const wchar_t *name) {
    CMObject *member = cls->GetMember(ctx_, name);
    auto *doc = member != nullptr ? static_cast<const Calmeth::CMDocComment *>(member->GetDeclarationNote()) : nullptr;
    // The member's reference is given back before the comment is read. That works because the
    // class still holds the member, and with it the note that doc points to.
    ctx_->ReleaseObject(member);
    return doc != nullptr ? Utf8(doc->GetText()) : std::string("-");
  };
  // The checks search within the text and do not compare all of it, so they do not depend on how
  // the comment's marks or spaces are kept. The comment before a also stands for b, as both come
  // from one declaration.
  EXPECT_NE(docOf(L"a").find("first"), std::string::npos);
  EXPECT_NE(docOf(L"b").find("first"), std::string::npos);
  EXPECT_NE(docOf(L"c").find("third"), std::string::npos);
  EXPECT_NE(docOf(L"d").find("fourth"), std::string::npos);
}

TEST_F(Statements, ADebugHookHearsScriptBodiesEnteredAndLeft) {
  // Entered with the parameters bound; left at the caller's place, but not by an exception.
  struct Heard {
    std::string events;
  } heard;
  Calmeth::CMDebugHook hook;
  hook.user = &heard;
  // The callbacks capture nothing and reach the event list through user. Looking up a from inside
  // the callback is what proves that the parameter is already bound: the first call shows in1=1.
  // For g, which has no parameters, the lookup finds nothing and the event is just in0.
  hook.functionEntered = [](void *user, Calmeth::CMContext *ctx, Calmeth::CMFunctionPrototype *prototype) {
    CMObject *a = ctx->FindSymbol(L"a");
    static_cast<Heard *>(user)->events += "in" + std::to_string(prototype->GetParameterCount()) +
                                          (a != nullptr ? "=" + TextOf(a) : "") + ";";
    ctx->ReleaseObject(a);
  };
  hook.functionLeft = [](void *user, Calmeth::CMContext *, Calmeth::CMScript *script, uint64_t index) {
    static_cast<Heard *>(user)->events += "out@" + (script != nullptr ? std::to_string(index) : "?") + ";";
  };
  ctx_->SetDebugHook(&hook);
  const char *program =
      "function f(a) { return a; }\n"
      "function g() { return missing(); }\n"
      "log(f(1));\n"
      "try { g(); } catch (Exception e) {}\n"
      "return f(2);\n";
  EXPECT_EQ(Run(program), "2");
  // Left at the caller's place: just behind the argument it evaluated last.
  const std::string text(program);
  // The offset 3 leads from the f to the closing bracket of f(1), which is where the caller stands
  // once the argument has been read.
  const std::string first = std::to_string(text.find("f(1)") + 3);
  const std::string last = std::to_string(text.find("f(2)") + 3);
  // There is no out event after in0 because g is left by the exception that missing() raises. The
  // native log function does not appear either, as only script bodies are reported.
  EXPECT_EQ(heard.events, "in1=1;out@" + first + ";in0;in1=2;out@" + last + ";");
  // The same program runs again without the hook to show that it falls silent and that the result
  // does not depend on it.
  ctx_->SetDebugHook(nullptr);
  heard.events.clear();
  EXPECT_EQ(Run(program), "2");
  EXPECT_EQ(heard.events, "");
}

TEST_F(Statements, ADebugHookHearsEachMarkedStatementOnce) {
  std::string heard;
  Calmeth::CMDebugHook hook;
  hook.user = &heard;
  hook.lineReached = [](void *user, Calmeth::CMContext *, Calmeth::CMScript *script, uint64_t index) {
    *static_cast<std::string *>(user) += (script != nullptr ? std::to_string(index) : "?") + ";";
  };
  ctx_->SetDebugHook(&hook);
  const std::string program = "int a = 1;\nwhile (a < 3) {\n  a++;\n}\nreturn a;\n";
  // Turns a piece of the program into the event expected for it. The program is plain ASCII, so an
  // offset in this string is also the character index the hook reports. It finds the first
  // occurrence, so each piece must be one that first appears at its statement.
  const auto at = [&](const char *text) { return std::to_string(program.find(text)) + ";"; };
  EXPECT_EQ(Run(program.c_str()), "3");
  EXPECT_EQ(heard, "");  // no markers without the debug mode
  // The flag takes effect when a script is compiled. Run compiles the text anew on each call, so
  // the same program now carries the markers.
  lineMarkers_ = true;
  EXPECT_EQ(Run(program.c_str()), "3");
  // The while statement is reported once and not again for each test of its condition. The body
  // runs for a = 1 and a = 2, which gives the two a++ events.
  EXPECT_EQ(heard, at("int") + at("while") + at("a++") + at("a++") + at("return"));
}

TEST_F(Statements, ClassStatementsRecordTheirCommentAndTheNativeForm) {
  Calmeth::CMClass *outer = DeclareClass(L"Outer", nullptr);
  // A forward declaration's comment stays until the body's declaration brings its own.
  ASSERT_EQ(Run("/** early */ class A;\n/** body */ class A {}\n/** only */ class B;\nclass B {}\n"
                "class native N {}\nclass P {}\n/** shape */ struct S { int x; }\n",
                outer),
            "");
  auto of = [&](const wchar_t *name) {
    CMObject *member = outer->GetMember(ctx_, name);
    auto *cls = member != nullptr && member->GetKind() == Calmeth::kKindClass ? static_cast<Calmeth::CMClass *>(member) : nullptr;
    // The class is returned after its reference is given back, so the pointer is borrowed and
    // relies on outer still holding the member.
    ctx_->ReleaseObject(member);
    return cls;
  };
  auto docOf = [&](const wchar_t *name) {
    Calmeth::CMClass *cls = of(name);
    const Calmeth::CMDocComment *doc = cls != nullptr ? cls->GetDocRecord() : nullptr;
    return doc != nullptr ? Utf8(doc->GetText()) : std::string("-");
  };
  EXPECT_NE(docOf(L"A").find("body"), std::string::npos);
  EXPECT_NE(docOf(L"B").find("only"), std::string::npos);
  EXPECT_NE(docOf(L"S").find("shape"), std::string::npos);
  // P stands right behind another class and has no comment of its own, so the dash shows that no
  // comment from a neighbour was taken for it.
  EXPECT_EQ(docOf(L"P"), "-");
  ASSERT_NE(of(L"N"), nullptr);
  EXPECT_TRUE(of(L"N")->IsNativeClass());
  EXPECT_FALSE(of(L"P")->IsNativeClass());
}

TEST_F(Statements, NativeDeclarationsTakeTheirImplementationFromTheEntryTable) {
  auto entry = [&](const wchar_t *name, intptr_t factor) {
    // An entry is 16 bytes: the callback's address in the first 8 and the value passed to it in
    // the last 8. This layout takes pointers to be 8 bytes wide.
    uint8_t payload[16];
    Calmeth::CMNativeCallback callback = &Times;
    std::memcpy(payload, &callback, 8);
    std::memcpy(payload + 8, &factor, 8);
    machine_->SetEntry(name, payload);
  };
  // A method's entry is named with its class in front, a free function's by its bare name. The
  // entries are set before the programs declare the functions, so the declarations can find them.
  entry(L"Tool.twice", 2);
  entry(L"thrice", 3);
  Calmeth::CMClass *tool = DeclareClass(L"Tool", nullptr);
  // The method unbound has no entry, and an abstract method has no implementation at all.
  // Declaring them raises nothing; the error comes only when they are called, with the same
  // message for both.
  ASSERT_EQ(Run("native int twice(int x); native static int unbound(int x); abstract int todo();", tool), "");
  // The argument is multiplied by the factor of the entry: 21 * 2 = 42 for the method and 5 * 3 =
  // 15 for the free function, so each declaration found its own entry.
  const Row rows[] = {
      {"return new Tool().twice(21);", "42", ""},
      {"native int thrice(int x); return thrice(5);", "15", ""},
      {"return new Tool().todo();", "!純粋仮想関数を呼び出しています", ""},
      {"return Tool.unbound(1);", "!純粋仮想関数を呼び出しています", ""},
  };
  RunRows(rows, std::size(rows));
}

}  // namespace
}  // namespace CalmethTest
