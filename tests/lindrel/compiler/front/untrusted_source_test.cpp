// Source text that a game hands the compiler at run time is untrusted: inputs built to make
// the compiler's work grow faster than their length compile or are refused within 2 seconds
// of CPU time and 200 MB of memory, and blocks left open at the end of a module are reported
// instead of taking the rest of the file with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramOptions;
using compilertest::ProgramRun;
using compilertest::RunProgram;

namespace {

// The peak resident size of the process so far, in kB (0 when unknown).
long UntrustedPeakKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// Sanitizer builds run up to ten times slower and keep redzones and freed blocks around; the
// limits are the product's, not theirs.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double kUntrustedSlowdown = 10.0;
constexpr long kUntrustedMemoryGrowth = 3;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr double kUntrustedSlowdown = 10.0;
constexpr long kUntrustedMemoryGrowth = 3;
#else
constexpr double kUntrustedSlowdown = 1.0;
constexpr long kUntrustedMemoryGrowth = 1;
#endif
#else
constexpr double kUntrustedSlowdown = 1.0;
constexpr long kUntrustedMemoryGrowth = 1;
#endif

// Runs the program and checks the CPU time and the growth of the peak memory it took.
ProgramRun UntrustedRunWithinLimits(const std::wstring& source, const ProgramOptions& options = {}) {
  const long peakBefore = UntrustedPeakKilobytes();
  const std::clock_t start = std::clock();
  ProgramRun run = RunProgram(source, options);
  const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  const long grownKilobytes = UntrustedPeakKilobytes() - peakBefore;
  EXPECT_LT(seconds, 2.0 * kUntrustedSlowdown);
  EXPECT_LT(grownKilobytes, 200L * 1024 * kUntrustedMemoryGrowth);
  return run;
}

std::wstring UntrustedRepeated(const std::wstring& text, int count) {
  std::wstring out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

std::wstring UntrustedNestedClasses(int count) {
  std::wstring out;
  for (int i = 0; i < count; ++i) out += L"Class C" + std::to_wstring(i) + L"\n";
  return out + UntrustedRepeated(L"EndClass\n", count);
}

}  // namespace

TEST(UntrustedSource, DeeplyNestedCallsCompileInLinearWork) {
  // Each argument list is read twice (to learn the argument types, then against the chosen
  // function): 50 lines of calls 16 deep once cost 2^16 readings each.
  const std::wstring integers = L"F( " + UntrustedRepeated(L"F( ", 15) + L"0" + UntrustedRepeated(L" )", 16);
  const std::wstring texts = L"G( " + UntrustedRepeated(L"G( ", 15) + L"\"a\"" + UntrustedRepeated(L" )", 16);
  std::wstring source = LR"(
Function Integer F( Integer n )
	Return n + 1
EndFunc
Function String G( String s )
	Return s + "b"
EndFunc
Function Integer main( )
	Integer total := 0
	String text
)";
  for (int i = 0; i < 49; ++i) source += L"\ttotal := total + " + integers + L"\n";
  source += L"\tTrace( total.Format( ) )\n\ttext := " + texts + L"\n\tTrace( text )\n\tReturn 0\nEndFunc\n";
  const ProgramRun run = UntrustedRunWithinLimits(source);
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"784", "a" + std::string(16, 'b')}));
}

TEST(UntrustedSource, NestingAndReplayLimitsRefuseInTime) {
  const struct {
    const char* name;
    std::wstring source;
    const char* firstError;
    int firstLine;
  } rows[] = {
      // Every line replayed by a pass spends the budget: 1,000 lines a pass end after 100 passes.
      {"an endless @For with a 1,000-line body",
       L"Integer n\n@For\n" + UntrustedRepeated(L"n\n", 1000) + L"@Next\nFunction Integer main( )\n\tReturn 0\nEndFunc\n",
       "プリプロセッサの展開回数が上限を超えました。", 1003},
      // Each class block sees the qualified names of every class around it.
      {"500 classes inside each other",
       UntrustedNestedClasses(500) + L"Function Integer main( )\n\tReturn 0\nEndFunc\n",
       "入れ子が深すぎます。", 65},
      {"100,000 If blocks inside each other",
       L"Function Integer main( )\n\tInteger x\n" + UntrustedRepeated(L"\tIf x == 0\n", 100000) +
           UntrustedRepeated(L"\tEndIf\n", 100000) + L"\tReturn 0\nEndFunc\n",
       "入れ子が深すぎます。", 258},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const ProgramRun run = UntrustedRunWithinLimits(row.source);
    ASSERT_FALSE(run.errors.empty());
    EXPECT_EQ(run.errors[0].message, row.firstError);
    EXPECT_EQ(run.errors[0].line, row.firstLine);
  }
}

TEST(UntrustedSource, TemplatesNamingTheirOwnUnmadeInstanceEndAtTheWorkBudget) {
  // The template's function never comes into being (its header is refused), so every name of
  // the instance in its body instantiates it again: two such names 64 levels deep were 2^64
  // replays of the body before replayed lines spent the budget.
  const std::wstring source =
      L"Template < class T > Function T Twice( T x ) 4\n"
      L"\tIf Twice<Integer>( 6 ) == 6\n"
      L"\tIf Twice<Integer>( 6 ) == 6\n"
      L"EndTemplate\n"
      L"Function Integer main( )\n\tIf Twice<Integer>( 6 ) == 6\n\tEndIf\n\tReturn 0\nEndFunc\n";
  const ProgramRun run = UntrustedRunWithinLimits(source);
  ASSERT_FALSE(run.errors.empty());
  const bool budgetTold = std::any_of(run.errors.begin(), run.errors.end(), [](const auto& e) {
    return e.message == "プリプロセッサの展開回数が上限を超えました。";
  });
  EXPECT_TRUE(budgetTold) << run.Describe();
}

TEST(UntrustedSource, LoopsThatMultiplyTheirTextEndAtTheWorkBudget) {
  // A pass costs what its lines hold and the values it handles: a few kilobytes that replay
  // long lines, large strings or compiled texts without end stop within the limits.
  const std::wstring main = L"Function Integer main( )\n\tInteger n\n";
  const std::wstring end = L"\tReturn 0\nEndFunc\n";
  // S: " + 1" 65,536 times.
  const std::wstring doubled = L"@If 1\n@Local S := \" + 1\"\n@For to 15\n@Let S := S + S\n@Next\n";
  const struct {
    const char* name;
    std::wstring source;
  } rows[] = {
      {"an endless @For of one 2,800-character line",
       main + L"@For\n\tn := n" + UntrustedRepeated(L" + 1", 700) + L"\n@Next\n" + end},
      {"four @For loops inside each other around a long line",
       main + UntrustedRepeated(L"@For to 99\n", 4) + L"\tn := n" + UntrustedRepeated(L" + 1", 150) + L"\n" +
           UntrustedRepeated(L"@Next\n", 4) + end},
      {"an endless comparison of a doubled string", doubled + L"@For\n@If S == S\n@EndIf\n@Next\n@EndIf\n" + main + end},
      {"an endless join of a doubled string",
       doubled + L"@Local T\n@For\n@Let T := S + S\n@Next\n@EndIf\n" + main + end},
      {"an endless @Compile of a doubled string", main + doubled + L"@For\n@Compile \"\\tn := n\" + S\n@Next\n@EndIf\n" + end},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_LT(row.source.size(), 3000u);
    const ProgramRun run = UntrustedRunWithinLimits(row.source);
    ASSERT_FALSE(run.errors.empty());
    EXPECT_NE(run.errors[0].message.find("プリプロセッサの展開回数が上限を超えました。"), std::string::npos)
        << run.errors[0].message;
    // The rest is not compiled: at most the blocks it left open are reported.
    EXPECT_LE(run.errors.size(), 3u) << run.Describe();
  }
}

TEST(UntrustedSource, BlocksLeftOpenAtTheEndAreReported) {
  const std::wstring main = L"Function Integer main( )\n\tReturn 0\nEndFunc\n";
  const struct {
    const char* name;
    std::wstring source;
    std::vector<std::string> errors;
  } rows[] = {
      {"@Macro", L"@Macro Hold\n" + main, {"@Macro ブロックが閉じられていません。"}},
      {"@For", L"@For to 1\n" + main, {"@For ブロックが閉じられていません。"}},
      {"@If taken", L"@If 1\n" + main, {"@If ブロックが閉じられていません。"}},
      {"@Else skipped, inside an @If", L"@If 1\n@If 1\n@Else\n" + main,
       {"@If ブロックが閉じられていません。", "@If ブロックが閉じられていません。"}},
      {"Template", L"Template < class T > Class Box\n" + main, {"Template ブロックが閉じられていません。"}},
  };
  ProgramOptions options;
  options.prelude = false;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const ProgramRun run = RunProgram(row.source, options);
    std::vector<std::string> errors;
    for (const auto& e : run.errors) errors.push_back(e.message);
    EXPECT_EQ(errors, row.errors);
  }
}

// Naked types whose members share members: thirty unions, each with two members of the one
// before, reach the first 2^30 ways, and the same shape in classes doubles the size at every
// level. Asking whether a class needs its constructor or destructor called walked every way
// (minutes for one local); filling the initial image of each class walked them too. Now each
// question asks a class once, and a class whose image would take more than 16 MB, or many
// more member visits than it has bytes, is refused.
TEST(UntrustedSource, NakedTypesSharingMembersAreRefusedInTime) {
  const auto levels = [](const wchar_t* open, const wchar_t* access, const wchar_t* close) {
    std::wstring text = std::wstring(open) + L" K0\n" + access + L"\tInteger v\n" + close + L"\n";
    for (int i = 1; i <= 30; ++i) {
      const std::wstring previous = L"K" + std::to_wstring(i - 1);
      text += open + (L" K" + std::to_wstring(i)) + L"\n" + access + L"\t" + previous + L" a\n\t" + previous + L" b\n" + close + L"\n";
    }
    return text;
  };
  const std::wstring program = LR"(
Function Integer Go( ) naked
	Try
		K30 k
		k.a.b.v := 1
	Catch ( ... )
	EndTry
	Return 0
EndFunc
Function Integer main( )
	Go( )
	Return 0
EndFunc
)";
  const struct {
    const char* name;
    std::wstring source;
    int firstLine;
  } rows[] = {
      // K19 holds 2^19 views of K0's eight bytes.
      {"unions", levels(L"Union", L"", L"EndUnion"), 3 + 4 * 19},
      // K21 is 16 MB, K22 the first class refused.
      {"classes", levels(L"Class Naked", L"Public\n", L"EndClass"), 4 + 5 * 22},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const ProgramRun run = UntrustedRunWithinLimits(row.source + program);
    ASSERT_FALSE(run.errors.empty());
    EXPECT_EQ(run.errors[0].message, "naked クラスの構成が大きすぎます。");
    EXPECT_EQ(run.errors[0].line, row.firstLine);
  }
}

// A class template whose member body lacks its EndFunc: the instance reports the open body, and
// the lines after the use are compiled as main's own (they once went into the deleted body).
TEST(UntrustedSource, TemplateMemberBodyLeftOpenIsReportedAtTheUse) {
  const std::wstring source =
      L"Template < class T > Class Box\n"
      L"Public\n"
      L"\tFunction Integer Size( )\n"
      L"\t\tReturn 1\n"
      L"EndClass\n"
      L"EndTemplate\n"
      L"Function Integer main( )\n"
      L"\tBox<Integer> a\n"
      L"\tBox<Integer> b\n"
      L"\tReturn 7\n"
      L"EndFunc\n";
  ProgramOptions options;
  options.prelude = false;
  const ProgramRun run = RunProgram(source, options);
  std::vector<std::string> errors;
  for (const auto& e : run.errors) errors.push_back(e.message);
  const std::vector<std::string> expected = {"テンプレートのインスタンス化 : Box<Integer>",
                                             "Function ブロックが閉じられていません。"};
  EXPECT_EQ(errors, expected);
}
