// Whole programs through the runner, as a developer runs them: exit codes, the error lines and
// the time limit.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "sorvath/objects/sorvath_clock.h"
#include "sorvath/objects/sorvath_limits.h"
#include "tools/sorvath_runner/sorvath_runner.h"

namespace {

// Every read moves a millisecond on, so a time limit passes without waiting for it.
std::atomic<int64_t> g_nowMicros{0};
int64_t SteppingClock() { return g_nowMicros.fetch_add(1000); }

std::string Fixture(const char *name) { return std::string(RUXAL_FIXTURE_DIR) + "/sorvath/" + name; }

struct Ran {
  int exitCode;
  std::vector<std::string> errors;
};

Ran RunFixture(const char *name, int64_t timeMs = -1, std::vector<std::string> arguments = {}) {
  SorvathRunner::Options options;
  options.file = Fixture(name);
  options.timeMs = timeMs;
  options.arguments = std::move(arguments);
  Ran ran;
  SorvathRunner::Sinks sinks;
  sinks.err = [&](const std::string &line) { ran.errors.push_back(line); };
  ran.exitCode = SorvathRunner::RunFile(options, sinks);
  return ran;
}

class SorvathRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override { Sorvath::SetSorvathClock(SteppingClock); }
  void TearDown() override { Sorvath::SetSorvathClock(nullptr); }
};

TEST_F(SorvathRunnerTest, ProgramsThatCheckThemselvesEndWithZero) {
  for (const char *name : {"fib.sv", "loops_and_collections.sv", "exceptions.sv", "declarations.sv",
                           "constructors.sv", "operators.sv"}) {
    SCOPED_TRACE(name);
    const Ran ran = RunFixture(name);
    EXPECT_EQ(ran.exitCode, 0);
    for (const auto &line : ran.errors) ADD_FAILURE() << line;
  }
}

TEST_F(SorvathRunnerTest, FailuresExitWithOneAndTheirPlace) {
  struct Row {
    const char *file;
    std::vector<std::string> lines;  // the start of each error line
  } rows[] = {
      {"syntax_error.sv", {Fixture("syntax_error.sv(3:")}},
      // Once, at the place the exception was thrown from: no compile error of the text's end.
      {"uncaught_throw.sv", {Fixture("uncaught_throw.sv:4: String: one is not two\n")}},
      {"uncaught_division.sv", {Fixture("uncaught_division.sv:3: ArithmeticException: ")}},
      {"missing.sv", {"error: '" + Fixture("missing.sv'")}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.file);
    const Ran ran = RunFixture(row.file);
    EXPECT_EQ(ran.exitCode, 1);
    ASSERT_EQ(ran.errors.size(), row.lines.size());
    for (size_t i = 0; i < row.lines.size(); ++i) {
      EXPECT_EQ(ran.errors[i].compare(0, row.lines[i].size(), row.lines[i]), 0) << ran.errors[i];
    }
  }
}

TEST_F(SorvathRunnerTest, TheTimeLimitStopsAnEndlessLoop) {
  const Ran ran = RunFixture("endless_loop.sv", 100);
  EXPECT_EQ(ran.exitCode, 124);
  EXPECT_TRUE(ran.errors.empty());
  // A program that ends within its limit ends normally.
  EXPECT_EQ(RunFixture("loops_and_collections.sv", 1000000).exitCode, 0);
}

// The wait blocks inside a native of the top level, where the limit cannot reach until it
// returns: it must look for the stop itself.
TEST_F(SorvathRunnerTest, TheTimeLimitEndsAWaitInsideAProceed) {
  // Each read a tenth of the limit on: the wait's slices are real, the limit need not be.
  Sorvath::SetSorvathClock([] { return g_nowMicros.fetch_add(10000); });
  auto ran = std::async(std::launch::async, [] { return RunFixture("nested_join.sv", 100); });
  if (ran.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the wait did not see the stop";
    std::_Exit(1);  // the runner's thread is stuck; nothing can join it
  }
  const Ran result = ran.get();
  EXPECT_EQ(result.exitCode, 124);
  EXPECT_TRUE(result.errors.empty());
}

// A task that never waits runs its slices inside the top level's native: each of them must
// look for the stop around it.
TEST_F(SorvathRunnerTest, TheTimeLimitEndsAProceedOfATaskThatNeverWaits) {
  auto ran = std::async(std::launch::async, [] { return RunFixture("endless_task.sv", 100); });
  if (ran.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the task's loop did not see the stop";
    std::_Exit(1);  // the runner's thread is stuck; nothing can join it
  }
  const Ran result = ran.get();
  EXPECT_EQ(result.exitCode, 124);
  EXPECT_TRUE(result.errors.empty());
}

// The end of the program aborts the thread, whose native runs the task's slices.
TEST_F(SorvathRunnerTest, TheEndOfTheProgramStopsAThreadProceedingATaskThatNeverWaits) {
  auto ran = std::async(std::launch::async, [] { return RunFixture("endless_task_on_thread.sv"); });
  if (ran.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the thread's task did not see the abort";
    std::_Exit(1);
  }
  const Ran result = ran.get();
  EXPECT_EQ(result.exitCode, 0);
  for (const auto &line : result.errors) ADD_FAILURE() << line;
}

// On the real clock: the stop is posted from the runner's watcher thread and meets the loop
// within a turn, however few jumps the turns make.
TEST(SorvathRunnerTimeLimit, LoopsWithCostlyTurnsStopWithinATurnOfTheLimit) {
  constexpr int64_t kLimitMs = 200;
  // 100 ms, and one turn with room for a sanitizer build.
  constexpr int64_t kSlackMs = 100 + 200;
  for (const char *name : {"costly_turns_copy.sv", "costly_turns_grow.sv", "costly_turns_machines.sv"}) {
    SCOPED_TRACE(name);
    const auto begin = std::chrono::steady_clock::now();
    auto ran = std::async(std::launch::async, [name] { return RunFixture(name, kLimitMs); });
    if (ran.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "the loop did not see the stop";
      std::_Exit(1);  // the runner's thread is stuck; nothing can join it
    }
    const Ran result = ran.get();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
    EXPECT_EQ(result.exitCode, 124);
    EXPECT_TRUE(result.errors.empty());
    EXPECT_GE(took.count(), kLimitMs);
    EXPECT_LT(took.count(), kLimitMs + kSlackMs);
  }
}

// The file the runner is given is held to the source limit of included files: one byte past
// it and the file is refused as unreadable, before it is read whole.
TEST_F(SorvathRunnerTest, TheFileIsHeldToTheSourceLimit) {
  FILE *file = std::fopen(Fixture("fib.sv").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::fseek(file, 0, SEEK_END);
  const auto size = static_cast<uint64_t>(std::ftell(file));
  std::fclose(file);
  Sorvath::SorvathLimits limits;
  limits.maxSourceBytes = size - 1;
  Sorvath::SetSorvathLimits(limits);
  const Ran refused = RunFixture("fib.sv");
  EXPECT_EQ(refused.exitCode, 1);
  ASSERT_EQ(refused.errors.size(), 1u);
  EXPECT_EQ(refused.errors[0].rfind("error: '" + Fixture("fib.sv'"), 0), 0u) << refused.errors[0];
  limits.maxSourceBytes = size;
  Sorvath::SetSorvathLimits(limits);
  EXPECT_EQ(RunFixture("fib.sv").exitCode, 0);
}

TEST_F(SorvathRunnerTest, TheWordsAfterTheFileAreTheProgramsArguments) {
  const Ran ran = RunFixture("arguments.sv", -1, {"one", "二", ""});
  EXPECT_EQ(ran.exitCode, 0);
  for (const auto &line : ran.errors) ADD_FAILURE() << line;
  // The program checks what it was given.
  EXPECT_EQ(RunFixture("arguments.sv", -1, {"one", "two", ""}).exitCode, 1);
  EXPECT_EQ(RunFixture("arguments.sv", -1, {"one", "二"}).exitCode, 1);
}

TEST(SorvathRunnerTool, ConsolePrintsGoToStandardOutputAsTheyAre) {
  const std::string command = std::string(RUXAL_SORVATH_TOOL) + " " + Fixture("console_lines.sv") + " </dev/null";
  FILE *pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[256];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = pclose(pipe);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF\nline 2\n");
}

TEST(SorvathRunnerCommandLine, OptionsComeBeforeTheFile) {
  struct Row {
    std::vector<std::string> words;
    bool ok;
    int64_t timeMs;
    size_t arguments;
    const char *said;  // before the usage line, when refused
  } rows[] = {
      {{"a.sv"}, true, -1, 0, ""},
      {{"--time-ms", "50", "a.sv", "--time-ms", "x"}, true, 50, 2, ""},
      {{}, false, -1, 0, ""},
      {{"--time-ms"}, false, -1, 0, "ruxal_sorvath: --time-ms takes a whole number of at least 0\n"},
      {{"--time-ms", "-5", "a.sv"}, false, -1, 0, "ruxal_sorvath: --time-ms takes a whole number of at least 0\n"},
      {{"--verbose", "a.sv"}, false, -1, 0, "ruxal_sorvath: unknown option '--verbose'\n"},
  };
  for (const Row &row : rows) {
    SorvathRunner::Options options;
    std::string error;
    EXPECT_EQ(SorvathRunner::ParseCommandLine(row.words, options, error), row.ok);
    if (row.ok) {
      EXPECT_EQ(options.timeMs, row.timeMs);
      EXPECT_EQ(options.arguments.size(), row.arguments);
    } else {
      EXPECT_EQ(error, std::string(row.said) + "usage: ruxal_sorvath [OPTION...] FILE [ARG...]");
    }
  }
}

}  // namespace
