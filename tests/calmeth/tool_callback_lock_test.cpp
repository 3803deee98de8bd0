// A timer that takes the window's lock and keeps it, through the tool as a script author runs
// it: the lock goes back at the end of each call, so the frames after the top level end and the
// window goes; and a timer that takes it and then loops for ever is stopped at the time limit,
// the run ending within the stop margin of it. The tool is killed if it outlives that by far,
// so that a hang fails the test rather than the run.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/stop_margin.h"

namespace CalmethTest {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int status = -1;  // the exit status; -1 when it did not exit (killed)
  int64_t ms = 0;
  std::string out;
};

ToolRun RunCalmethTool(const std::string &arguments) {
  // --preserve-status: the tool's own time-out (124) is never mistaken for the kill's.
  const std::string command =
      std::string("timeout --preserve-status -s KILL 30 ") + RUXAL_CALMETH_TOOL + " " + arguments + " 2>/dev/null";
  ToolRun run;
  run.ms = RuxalTest::ElapsedMs([&] {
    FILE *pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return;
    char chunk[256];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) run.out.append(chunk, got);
    const int status = ::pclose(pipe);
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  });
  return run;
}

// The window `w` with a timer whose handler is `handler`.
std::string TimerProgram(const std::string &handler) {
  return "class Taker extends SpriteTimer { int n = 0; function onTimer(s, t) { " + handler +
         " return true; } }\n"
         "WindowSprite w = new WindowSprite();\nTaker tk = new Taker(); w.addTimer(tk);\n"
         "w.createDisplay(\"m\", 0, 64, 48);\nreturn 0;\n";
}

class CalmethToolCallbackLock : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("ruxal_calmeth_lock_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string Write(const char *name, const std::string &program) {
    const fs::path path = folder_ / name;
    std::ofstream(path) << program;
    return path.string();
  }
  fs::path folder_;
};

TEST_F(CalmethToolCallbackLock, ALockATimerKeepsGoesBackAndTheFramesEnd) {
  const std::string keeper =
      Write("keeper.cm", TimerProgram("w.lock(); n = n + 1; if (n == 1) System.console().printf(\"locked\\n\");"));
  const ToolRun kept = RunCalmethTool("--frames 3 " + keeper);
  EXPECT_EQ(kept.status, 0);
  EXPECT_EQ(kept.out, "locked\n");
}

TEST_F(CalmethToolCallbackLock, ATimerThatTakesTheLockAndLoopsEndsWithinTheStopMargin) {
  // The same run without the loop and the lock: what set-up and teardown take.
  const ToolRun plain = RunCalmethTool("--frames 3 " + Write("plain.cm", TimerProgram("n = n + 1;")));
  ASSERT_EQ(plain.status, 0);
  // The limit stops the loop; the level it took goes back with the call. It lies past twice
  // the plain run, so that the timer has begun on a machine slow to set the tool up.
  const int64_t limitMs = std::max<int64_t>(500, 2 * plain.ms);
  const std::string spinner = Write(
      "spinner.cm", TimerProgram("w.lock(); System.console().printf(\"spinning\\n\"); while (1 == 1) { }"));
  const ToolRun spun = RunCalmethTool("--time-ms " + std::to_string(limitMs) + " --frames 100000 " + spinner);
  EXPECT_EQ(spun.status, 124);
  EXPECT_EQ(spun.out, "spinning\n");
  EXPECT_GE(spun.ms, limitMs);
  EXPECT_LT(spun.ms, limitMs + RuxalTest::kStopMarginMs + plain.ms);
}

}  // namespace
}  // namespace CalmethTest
