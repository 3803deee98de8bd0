// Whole programs through the runner, as a developer runs them: exit codes, the error lines
// and the time limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "sdl3/internal/sdl_clock.h"
#include "runner_program.h"
#include "tools/calmeth_runner/calmeth_runner.h"

namespace CalmethTest {
namespace {

// Calls RunFile and ParseCommandLine inside the test process and compares exit codes and error
// text with the expected ones. Fixture programs are read from their folder, while the top-level
// loop cases hand their source to RunProgramText, which writes it to a temporary file first. The
// time-limit test puts a counted clock in place of SDL's, so it has to take that clock out again
// before it ends. The counter is atomic, so reads and delays may come from different threads.
std::atomic<uint64_t> g_runnerNowNs{0};
Uint64 RunnerNow() { return g_runnerNowNs.load(); }
// Time moves only here: a wait returns at once and advances the counter by its full length, so the
// test spends no real time waiting.
void RunnerDelay(Uint64 ns) { g_runnerNowNs.fetch_add(ns); }
const sdl3::ClockSource kRunnerClock = {RunnerNow, RunnerDelay};

std::string Fixture(const char *name) { return std::string(RUXAL_FIXTURE_DIR) + "/calmeth/" + name; }

// arguments.cm runs twice to show that the words after the file reach the program: two words give
// 0, one word gives 2.
TEST(Runner, WholeProgramsExitWithTheirResult) {
  struct Row {
    const char *file;
    std::vector<std::string> arguments;
    int exitCode;
    const char *errors;  // the start of stderr after the fixture folder's path
  } rows[] = {
      {"return_seven.cm", {}, 7, ""},
      {"return_wraps.cm", {}, 3, ""},
      {"recursion.cm", {}, 0, ""},
      {"closures.cm", {}, 0, ""},
      {"nested_functions.cm", {}, 0, ""},
      {"arrays.cm", {}, 0, ""},
      {"inheritance.cm", {}, 0, ""},
      {"exceptions.cm", {}, 0, ""},
      {"statements.cm", {}, 0, ""},
      {"functions.cm", {}, 0, ""},
      {"import_main.cm", {}, 0, ""},
      {"arguments.cm", {"one", "two"}, 0, ""},
      {"arguments.cm", {"one"}, 2, ""},
      {"uncaught_throw.cm", {}, 1, "uncaught_throw.cm:3:"},
      {"syntax_error.cm", {}, 1, "syntax_error.cm:"},
      {"missing.cm", {}, 1, "missing.cm:0:0: '"},
  };
  for (const Row &row : rows) {
    CalmethRunner::Options options;
    options.file = Fixture(row.file);
    options.arguments = row.arguments;
    std::string errors;
    EXPECT_EQ(CalmethRunner::RunFile(options, errors), row.exitCode) << row.file << "\n" << errors;
    const std::string prefix = std::string(RUXAL_FIXTURE_DIR) + "/calmeth/" + row.errors;
    // No expected text means no error output at all, which the prefix cannot express because it
    // still holds the folder's path.
    if (*row.errors == 0) {
      EXPECT_EQ(errors, "") << row.file;
    } else {
      // compare stops at the end of errors, so output shorter than the prefix counts as a
      // mismatch.
      EXPECT_EQ(errors.compare(0, prefix.size(), prefix), 0) << row.file << "\n" << errors;
    }
  }
}

// A file's top level has a namespace of its own in front of the machine's members: names used
// from its loops, round after round, mean its own variables, then the block's that shadow them
// for a round, then the machine's members behind it (each program exits 0 when they do).
TEST(Runner, TopLevelLoopsFindEachNameWhereItNowStands) {
  // In the third row, even rounds append 1 and odd rounds append 7 then 1, so s goes 1, 171, 1711,
  // 171171. In the first, no arguments are passed, so n grows by 1 a round.
  const struct {
    const char *name;
    const char *source;
  } rows[] = {
      {"the machine's member behind the top level",
       "long n = 0; for (long i = 0; i < 3; i++) { n += arguments.length() + 1; } return n == 3 ? 0 : 1;"},
      {"a top-level variable before the class of its name",
       "var Math = 3; String s = \"\"; for (long i = 0; i < 3; i++) { s += Math; } return s == \"333\" ? 0 : 1;"},
      {"a block's variable in some rounds only",
       "long x = 1; long s = 0; for (long i = 0; i < 4; i++) { if (i % 2 == 1) { long x = 7; s = s * 10 + x; }"
       " s = s * 10 + x; } return s == 171171 ? 0 : 1;"},
      {"a top-level variable given new values",
       "String t = \"a\"; String s = \"\"; for (long i = 0; i < 3; i++) { s += t; t = t + i; } return s == \"aa0a01\" ? 0 : 1;"},
  };
  for (const auto &row : rows) {
    const RunnerResult result = RunProgramText(row.source);
    EXPECT_EQ(result.exitCode, 0) << row.name << "\n" << result.errors;
  }
}

TEST(Runner, AnUncaughtThrowNamesItsLineAndText) {
  CalmethRunner::Options options;
  options.file = Fixture("uncaught_throw.cm");
  std::string errors;
  EXPECT_EQ(CalmethRunner::RunFile(options, errors), 1);
  // back() needs at least one character, so an empty text ends the test here.
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back(), '\n');
  EXPECT_EQ(errors.substr(errors.size() - 4), ": x\n") << errors;
  // With the final newline checked above, a count of one means the whole report is a single line.
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1);
}

TEST(Runner, TheTimeLimitStopsAnEndlessLoop) {
  sdl3::SetClockSourceForTesting(&kRunnerClock);
  CalmethRunner::Options options;
  options.file = Fixture("endless_loop.cm");
  options.timeMs = 200;
  std::string errors;
  EXPECT_EQ(CalmethRunner::RunFile(options, errors), 124);
  // The counter starts at 0 and the limit is 200 ms, so at least 200,000,000 ns must have been
  // waited through.
  EXPECT_GE(g_runnerNowNs.load(), 200u * SDL_NS_PER_MS);
  // The checks above are EXPECT, not ASSERT, so a failed one still reaches this reset.
  sdl3::SetClockSourceForTesting(nullptr);
}

TEST(Runner, OptionsComeBeforeTheFile) {
  struct Row {
    // Options end at the first word that is not one: in the second row the later "--time-ms" and
    // "x" are the program's two arguments, and "x" is not read as a number.
    std::vector<std::string> words;
    bool ok;
    // -1 is what stays when no limit is given.
    int64_t timeMs;
    size_t arguments;
    const char *said;  // before the usage line, when refused
  } rows[] = {
      {{"a.cm"}, true, -1, 0, ""},
      {{"--time-ms", "50", "a.cm", "--time-ms", "x"}, true, 50, 2, ""},
      {{}, false, -1, 0, ""},
      {{"--time-ms"}, false, -1, 0, "ruxal_calmeth: --time-ms takes a whole number of at least 0\n"},
      {{"--time-ms", "-5", "a.cm"}, false, -1, 0, "ruxal_calmeth: --time-ms takes a whole number of at least 0\n"},
      {{"--verbose", "a.cm"}, false, -1, 0, "ruxal_calmeth: unknown option '--verbose'\n"},
  };
  for (const Row &row : rows) {
    CalmethRunner::Options options;
    std::string error;
    EXPECT_EQ(CalmethRunner::ParseCommandLine(row.words, options, error), row.ok) << row.words.size();
    if (row.ok) {
      EXPECT_EQ(options.timeMs, row.timeMs);
      EXPECT_EQ(options.arguments.size(), row.arguments);
    } else {
      EXPECT_EQ(error, std::string(row.said) + "usage: ruxal_calmeth [OPTION...] FILE [ARG...]");
    }
  }
}

}  // namespace
}  // namespace CalmethTest
