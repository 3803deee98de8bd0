// Expression statements and Return in both code forms.
#include <string>

#include "tests/lindrel/compiler/statements/flow_fixture.h"
#include "tests/lindrel/compiler/support/whole_program.h"

using flowtest::FlowFixture;
using flowtest::Hex;

TEST(FlowReturns, NakedExpressionStatementsAndReturnValue) {
  FlowFixture f(true);
  f.Local(L"a");
  f.Local(L"b");
  ASSERT_EQ(f.Lines({L"a := 6"}), "");
  ASSERT_EQ(f.Lines({L"b := a * 7"}), "");
  ASSERT_EQ(f.Lines({L"a := b + 2"}), "");
  ASSERT_EQ(f.Lines({L"Return a"}), "");
  EXPECT_EQ(f.c.TempRegisterCount, 0);
  EXPECT_EQ(f.Run(), 44);
  EXPECT_EQ(f.Function()->BranchReturned, 1);
}

TEST(FlowReturns, LegacyForms) {
  struct Case {
    const wchar_t* head;
    const wchar_t* line;
    std::string bytes;  // the tail the Return wrote
  };
  const Case cases[] = {
      {L"Integer f()", L"Return 1", "02 00 04 01 00 00 00 10 06 12 01 "},
      {L"void f()", L"Return", "12 00 "},
      {L"Reference f()", L"Return", "02 00 04 00 00 00 00 12 01 "},
  };
  for (const Case& k : cases) {
    FlowFixture f(false, k.head);
    f.c.Options &= ~BVSCompiler::kStrictType;  // a pure Reference result may return nothing
    ASSERT_EQ(f.Lines({k.line}), "") << Hex(f.Body());
    const std::string body = Hex(f.Body());
    EXPECT_EQ(body.substr(body.size() - std::min(body.size(), k.bytes.size())), k.bytes);
  }
}

TEST(FlowReturns, Refusals) {
  {
    FlowFixture f(false, L"Integer f()");
    EXPECT_EQ(f.Lines({L"Return"}), "返り値が記述されていません。");
  }
  {
    FlowFixture f(true, L"Integer f()");
    EXPECT_EQ(f.Lines({L"Return Leave"}), "naked モードで return leave が指定されています");
  }
  {
    FlowFixture f(false, L"Integer f()");
    f.c.CloseControlNest(nullptr);
    EXPECT_EQ(f.Lines({L"Return 1"}), "Return 文に対応する Function 文が見つかりません。");
  }
}

TEST(FlowReturns, FunctionsWithoutDeclaredResultReturnLoosely) {
  // Without a prototype a plain Return gives the integer 0, and every form leaves with the
  // loose return (Leave marks its own); naked code has no loose return at all.
  struct Case {
    bool naked;
    const wchar_t* line;
    std::string message;
    std::string bytes;  // the tail the Return wrote
  };
  const Case cases[] = {
      {false, L"Return", "", "02 00 04 00 00 00 00 09 00 "},
      {false, L"Return Leave", "", "02 00 04 00 00 00 00 09 02 "},
      {false, L"Return 7", "", "02 00 04 07 00 00 00 09 00 "},
      {true, L"Return 7", "naked モードでルーズなリターン文です", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(NameToUTF8(k.line) + (k.naked ? " (naked)" : " (legacy)"));
    FlowFixture f(k.naked);
    f.Function()->Prototype = nullptr;
    EXPECT_EQ(f.Lines({k.line}), k.message);
    if (k.bytes.empty()) continue;
    const std::string body = Hex(f.Body());
    EXPECT_EQ(body.substr(body.size() - std::min(body.size(), k.bytes.size())), k.bytes) << body;
  }
}

TEST(FlowReturns, ExpressionStatementRefusesLeftoverText) {
  FlowFixture f(true);
  f.Local(L"a");
  EXPECT_NE(f.Lines({L"a := 1 2"}), "");
}

TEST(FlowReturns, NakedReturnOfADeclaredLocal) {
  // The declared local's operand is a reference whose target is the stored type: loading
  // it must not read the type object it replaces.
  FlowFixture f(true);
  ASSERT_EQ(f.Lines({L"Integer s", L"s := 2", L"Return s"}), "");
  EXPECT_EQ(f.Run(), 2);
}

// A Return the compiler refuses still ends its path: the author is told the refusal, at its
// line, and nothing more (the function's end finds its Return).
TEST(FlowReturns, ARefusedReturnIsTheOnlyError) {
  const struct {
    const char* name;
    const wchar_t* function;
    int line;
    const char* message;
  } rows[] = {
      {"a naked zero divisor", L"Function Integer F( ) naked\n\tReturn 5 / 0\nEndFunc\n", 2, "零除算エラー。\n"},
      {"an unknown name in naked code", L"Function Integer F( ) naked\n\tReturn zz\nEndFunc\n", 2,
       "定義されていない変数名 'zz' が指定されています。"},
      {"an unknown name in object code", L"Function Integer F( )\n\tReturn zz\nEndFunc\n", 2,
       "定義されていない変数名 'zz' が指定されています。"},
      {"one branch of two", L"Function Integer F( Integer k ) naked\n\tIf k\n\t\tReturn 1 % 0\n\tElse\n\t\tReturn 2\n\tEndIf\nEndFunc\n",
       3, "零除算エラー。\n"},
  };
  for (const auto& row : rows) {
    const compilertest::ProgramRun run =
        compilertest::RunProgram(std::wstring(row.function) + L"Function Integer main( )\n\tReturn 0\nEndFunc\n");
    ASSERT_EQ(run.errors.size(), 1u) << row.name << "\n" << run.Describe();
    EXPECT_EQ(run.errors[0].line, row.line) << row.name;
    EXPECT_EQ(run.errors[0].message, row.message) << row.name;
  }
}
