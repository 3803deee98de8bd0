// Macros, macro variables, literals, expansion and preprocessor loops, driven by source text.
#include <gtest/gtest.h>

#include <string>

#include "lindrel/compiler/text/name_text.h"
#include "lindrel/runtime/setup/member_names.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "tests/lindrel/compiler/support/recording_compiler.h"

using compilertest::RecordingCompiler;

namespace {

// One source text and its expected outcome. X and the error are both checked, so a failing row
// also states how much of its text took effect before or after the error.
struct Row {
  const char* name;
  const wchar_t* source;
  std::int64_t x;            // the symbol X afterwards
  const char* error;         // the first error, or null for none
};

void RunRows(const Row* rows, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const Row& row = rows[i];
    RecordingCompiler c;
    // @Let refuses a symbol that does not exist, as the row with Z shows, so both targets are
    // defined before the source runs. S mostly takes results that the row does not care about.
    c.Define(L"X", 0);
    c.Define(L"S", 0);
    c.Compile(row.source);
    EXPECT_EQ(c.IntegerSymbol(L"X"), row.x) << row.name;
    if (row.error == nullptr) {
      EXPECT_TRUE(c.errors.empty()) << row.name << ": " << c.FirstError();
    } else {
      // Only the first message is compared, so a row may cause further errors: after a refused
      // @For header, for example, its @Next has no loop to close.
      EXPECT_EQ(c.FirstError(), row.error) << row.name;
    }
    // Checked for failing rows too, since an error in a macro, block or loop must not leave its
    // record on the stack.
    EXPECT_EQ(c.MacroNests.GetLength(), 0u) << row.name;
  }
}

}  // namespace

// In the row that passes by reference, v stands for X itself: inc(X) raises X to 1 while the
// returned 0 goes to S. A message from inside a body is prefixed with the macro's name and the
// line within the body, so "f(1): " points at the While directly below the @Macro line. Undefining
// a macro twice reports nothing.
TEST(Macros, DefinitionsAndFunctionMacros) {
  const Row rows[] = {
      {"function macro returns its value", L"@Macro add(a, b)\n@ExitMacro a + b\n@EndMacro\n@Let X := add(2, 3)", 5,
       nullptr},
      {"lines after @ExitMacro are skipped",
       L"@Macro f()\n@ExitMacro 1\n@Let X := 99\n@EndMacro\n@Let X := f() + f()", 2, nullptr},
      {"no value", L"@Macro f()\n@EndMacro\n@Let X := f()", 0, "マクロ関数に返り値がありません。"},
      {"too many arguments", L"@Macro f(a, b)\n@ExitMacro 1\n@EndMacro\n@Let X := f(1, 2, 3)", 0,
       "マクロ関数の引数の数が多すぎます。"},
      {"an unmatched argument name stays unbound", L"@Macro f(a, b)\n@ExitMacro a\n@EndMacro\n@Let X := f(4)", 4,
       nullptr},
      {"@ExitMacro inside an @If of the body ends the expansion",
       L"@Macro f()\n@If 1\n@ExitMacro 7\n@EndIf\n@ExitMacro 9\n@EndMacro\n@Let X := f()", 7, nullptr},
      {"a variable passes by reference", L"@Macro inc(v)\n@Let v := v + 1\n@ExitMacro 0\n@EndMacro\n@Let S := inc(X)",
       1, nullptr},
      {"defined twice", L"@Macro m\n@EndMacro\n@Macro m\n", 0, "マクロ 'm' はすでに定義されています。"},
      {"undefined and defined again", L"@Macro m\n@EndMacro\n@UndefMacro m\n@UndefMacro m\n@Macro m\n@EndMacro", 0,
       nullptr},
      {"arguments not closed", L"@Macro m(a, b\n", 0, "マクロ関数の引数が丸括弧で閉じられていません。"},
      {"bad macro statement", L"@Macro m = 1\n", 0, "@Macro 文の書式が不正です。"},
      {"@EndMacro alone", L"@EndMacro", 0, "@EndMacro に対応する @Macro 文がありません。"},
      {"ordinary statement in a function macro", L"@Macro f()\nWhile 1\n@EndMacro\n@Let X := f()", 0,
       "f(1): マクロ関数内では擬似命令以外は使用できません。"},
      {"@ExitMacro outside", L"@ExitMacro 1", 0, "@ExitMacro 文に対応するマクロブロックがありません。"},
      {"locals", L"@If 1\n@Local a, b := 2\n@Let X := a + b\n@EndIf", 2, nullptr},
      {"local outside", L"@Local a", 0, "@Local 文はマクロブロック内で有効です"},
      {"local twice", L"@If 1\n@Local a\n@Local a\n@EndIf", 0, "マクロ変数 'a' はすでに定義されています。"},
      {"literal", L"@Literal \"T\" := \"40 + \" + \"2\"\n@Let X := T", 42, nullptr},
      {"literal not quoted", L"@Literal T := 1", 0, "リテラル定数名が \" 記号で囲まれていません。"},
      {"literal without :=", L"@Literal \"T\" 1", 0, "文字列式が := 演算子で結び付けられていません。"},
      {"a literal whose value is no string", L"@Literal \"T\" := 1\n@Let X := T", 0,
       "リテラルの評価値が文字列型でありません。"},
  };
  RunRows(rows, sizeof rows / sizeof rows[0]);
}

// A literal's name inside a quoted text, of either kind, is text, not the literal.
TEST(Macros, LiteralsInQuotedTextsStay) {
  RecordingCompiler c;
  // Both targets start as strings, because their texts are read back through BVSString below.
  c.Symbols.InsertElement(L"S", new BVSString);
  c.Symbols.InsertElement(L"Q", new BVSString);
  // The value of T is x together with its quotation marks, so a bare T expands to a quoted string
  // and "T" + T becomes "T" + "x". Replacing the quoted T as well would break the expression or
  // change the result.
  c.Compile(L"@Literal \"T\" := \"\\\"x\\\"\"\n@Let S := \"T\" + T\n@Let Q := 'T' + T");
  EXPECT_TRUE(c.errors.empty()) << c.FirstError();
  EXPECT_EQ(NameToUTF8(static_cast<BVSString*>(c.Symbols.FindValue(L"S"))->GetText()), "Tx");
  EXPECT_EQ(NameToUTF8(static_cast<BVSString*>(c.Symbols.FindValue(L"Q"))->GetText()), "Tx");
}

TEST(Macros, RecursionStopsAt128Expansions) {
  RecordingCompiler c;
  c.Define(L"X", 0);
  c.Define(L"S", 0);
  c.Compile(L"@Macro r()\n@Let X := X + 1\n@ExitMacro r()\n@EndMacro\n@Let S := r()");
  EXPECT_EQ(c.IntegerSymbol(L"X"), 128);  // the 129th expansion is refused before its body runs
  // The 128 open expansions pass the one failure on; none adds an error for its own missing value.
  ASSERT_EQ(c.errors.size(), 1u);
  std::string expected;
  // Every open expansion puts its own name and line in front of the message. The inner call stands
  // on the second line of the body, so the prefix is the same at each level.
  for (int i = 0; i < 128; ++i) expected += "r(2): ";
  EXPECT_EQ(c.errors[0].message, expected + "マクロ展開の入れ子が深すぎます。");
  EXPECT_EQ(c.MacroNests.GetLength(), 0u);
}

TEST(Macros, DoublingExpansionsEndAtTheBudget) {
  RecordingCompiler c;
  // The chain is only 41 deep, well under the limit of 128 nested expansions, so nothing but the
  // budget can end this run in reasonable time.
  c.ExpansionBudget = 5000;
  c.Define(L"X", 0);
  c.Define(L"S", 0);
  // Each macro calls the one below it twice: 2^40 expansions, 41 deep.
  std::wstring source = L"@Macro d0()\n@Let X := X + 1\n@ExitMacro 1\n@EndMacro\n";
  for (int k = 1; k <= 40; ++k) {
    const std::wstring self = L"d" + std::to_wstring(k), below = L"d" + std::to_wstring(k - 1);
    source += L"@Macro " + self + L"()\n@ExitMacro " + below + L"() + " + below + L"()\n@EndMacro\n";
  }
  c.Compile((source + L"@Let S := d40()").c_str());
  ASSERT_EQ(c.errors.size(), 1u);
  // The message is searched for rather than compared whole, because its prefixes depend on which
  // macros were open when the budget ran out.
  EXPECT_NE(c.errors[0].message.find("プリプロセッサの展開回数が上限を超えました。"), std::string::npos);
  // This is an upper bound: only d0 raises X, while expansions of the macros above it leave it
  // alone.
  EXPECT_LE(c.IntegerSymbol(L"X"), 5000);
}

// A statement macro that returns no value has taken the statement, and one that returns 1 declines
// it. For "bump X", @arg[0] is X, so the compiled text is "@Let X := X + 1". In the row that turns
// the hook off, the hook still runs for "@Let S := 0" and for the line that sets @preprocess to 0,
// which gives 2; the two lines after that pass without it.
TEST(Macros, StatementMacrosAndTheLineHook) {
  const Row rows[] = {
      {"a statement macro takes its statement",
       L"@Let @macromode := 1\n@Macro bump \"bump (%t)\"\n@Compile \"@Let \" + @arg[0] + \" := \" + @arg[0] + \" + 1\"\n"
       L"@EndMacro\nbump X\nbump X",
       2, nullptr},
      {"a declining macro leaves the statement",
       L"@Let @macromode := 1\n@Macro bump \"bump (%t)\"\n@ExitMacro 1\n@EndMacro\nbump X", 0,
       "このステートメントはまだ使用できません。"},
      {"a declining macro hands the statement to the next one",
       L"@Let @macromode := 1\n@Macro a1 \"bump (%t)\"\n@ExitMacro 1\n@EndMacro\n"
       L"@Macro a2 \"bump (%t)\"\n@Compile \"@Let \" + @arg[0] + \" := \" + @arg[0] + \" + 1\"\n@EndMacro\nbump X",
       1, nullptr},
      {"a macro whose symbol is 0 is ignored",
       L"@Let @macromode := 1\n@Macro bump \"bump (%t)\"\n@Let X := 5\n@EndMacro\n@Let bump := 0\nbump X", 0,
       "このステートメントはまだ使用できません。"},
      {"statement macros need mode bit 0",
       L"@Macro bump \"bump (%t)\"\n@Let X := 5\n@EndMacro\nbump X", 0, "このステートメントはまだ使用できません。"},
      {"the line hook rewrites every line",
       L"@Macro @preprocess\n@ExitMacro \"@Let X := X + 10\"\n@EndMacro\n@Let @macromode := 1\nanything\nat all", 20,
       nullptr},
      {"a hook without text drops lines",
       L"@Macro @preprocess\n@EndMacro\n@Let @macromode := 1\n@Let X := 5\nWhile 1", 0, nullptr},
      {"setting @preprocess to 0 turns the hook off",
       L"@Macro @preprocess\n@Let X := X + 1\n@ExitMacro @arg[0]\n@EndMacro\n@Let @macromode := 1\n@Let S := 0\n"
       L"@Let @preprocess := 0\n@Let S := 1\n@Let S := 2",
       2, nullptr},
      {"an undefined hook is not run",
       L"@Macro @preprocess\n@EndMacro\n@UndefMacro @preprocess\n@Let @macromode := 1\n@Let X := 5", 5, nullptr},
  };
  RunRows(rows, sizeof rows / sizeof rows[0]);
}

// The counter starts at 0 and the limit is included, so "to 3" makes four rounds: X is 4, S is 0 +
// 1 + 2 + 3 = 6, and X ends at 40. With step -3 the rounds add 10 + 7 + 4 + 1 = 22. An error in
// the body ends the whole loop, which is why the failing line leaves X at 1. After a refused
// header the body is compiled once as ordinary lines.
TEST(PreprocessorLoops, Iterations) {
  const Row rows[] = {
      {"to 3 runs 0 to 3", L"@For to 3\n@Let X := X + 1\n@Let S := S + @I\n@Next\n@If S == 6\n@Let X := X * 10\n@EndIf",
       40, nullptr},
      {"as n := 10 while n > 0 step -3",
       L"@For as n := 10 while n > 0 step -3\n@Let X := X + n\n@Next", 22, nullptr},
      {"by is the step statement itself", L"@For as n := 1 while n < 100 by n := n * 2\n@Let X := X + 1\n@Next", 7,
       nullptr},
      {"nested loops", L"@For as i to 1\n@For as j to 2\n@Let X := X + 1\n@Next\n@Next", 6, nullptr},
      {"locals are fresh per iteration", L"@For to 2\n@Local a := 1\n@Let X := X + a\n@Next", 3, nullptr},
      {"@ExitMacro ends a loop", L"@For\n@Let X := X + 1\n@If X == 3\n@ExitMacro\n@EndIf\n@Next", 3, nullptr},
      {"a failing line", L"@For to 1\n@Let X := X + 1\n@Let Z := 1\n@Next", 1,
       "@For(2): 定数式の中で使用できないシンボル 'Z' があります。"},
      {"a local twice in one iteration", L"@For to 1\n@Local a := 1\n@Local a := 2\n@Let X := X + a\n@Next", 0,
       "@For(2): マクロ変数 'a' はすでに定義されています。"},
      {"@Next alone", L"@Next", 0, "@Next に対応する @For 文がありません。"},
      {"a failed header leaves no loop", L"@For item |\n@Let X := 1\n@Next", 1, "配列式が指定されていません。"},
      {"element without array", L"@For item |\n@Next", 0, "配列式が指定されていません。"},
      {"bad header", L"@For )\n@Next", 0, "@For 構文が不正です。"},
  };
  RunRows(rows, sizeof rows / sizeof rows[0]);
}

TEST(PreprocessorLoops, OverTheElementsOfAnArray) {
  // The loop's condition asks the array for its length: the runtime's member names must exist.
  const bool built = BVSRuntime::MemberNames(BVSRuntime::MemberTable::kArray) == nullptr;
  // The tables are shared by the whole process, so they are built only if nobody has done so yet,
  // and built remembers who has to delete them.
  if (built) BVSRuntime::BuildMemberTables();
  // @Local needs an enclosing macro block, hence the @If 1 around each row. Appending digits also
  // checks the order: 4, then 45, then 456. With the counter k the rounds give 0 and then 0 * 10 +
  // 1 = 1.
  const Row rows[] = {
      {"every element in turn", L"@If 1\n@Local list := { 4, 5, 6 }\n@For item | list\n@Let X := X * 10 + item\n@Next\n@EndIf",
       456, nullptr},
      {"an empty array runs no body", L"@If 1\n@Local list := { }\n@For item | list\n@Let X := X + 1\n@Next\n@EndIf", 0,
       nullptr},
      {"the counter still counts", L"@If 1\n@Local list := { 4, 5 }\n@For item | list as k\n@Let X := X * 10 + k\n@Next\n@EndIf",
       1, nullptr},
  };
  RunRows(rows, sizeof rows / sizeof rows[0]);
  // Tables that existed before this test stay in place for whoever built them.
  if (built) BVSRuntime::DeleteMemberTables();
}

TEST(PreprocessorLoops, EndlessLoopsEndAtTheBudget) {
  RecordingCompiler c;
  c.ExpansionBudget = 1000;
  c.Define(L"X", 0);
  c.Compile(L"@For\n@Let X := X + 1\n@Next");
  ASSERT_EQ(c.errors.size(), 1u);
  // Unlike the error of a body line, this message has no "@For" prefix.
  EXPECT_EQ(c.errors[0].message, "プリプロセッサの展開回数が上限を超えました。");
  // Each round uses one unit of the budget, so the body runs exactly 1000 times before the next
  // round is refused.
  EXPECT_EQ(c.IntegerSymbol(L"X"), 1000);
  EXPECT_EQ(c.MacroNests.GetLength(), 0u);
}
