// The tools' time limit runs its stops on the engine loop's thread: once a stop is forgotten,
// none may still be running on what the tool is about to destroy.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "tools/engine_setup/tool_engine.h"

namespace {

TEST(ToolEngineTimeLimit, ForgettingTheStopsWaitsForOneUnderWay) {
  std::string folder = (std::filesystem::temp_directory_path() / "ruxal_tool_stop_XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  {
    RuxalTools::ToolEngineOptions options;
    options.programFolder = folder;
    options.fontFolder = folder;
    options.timeMs = 500;
    const auto began = std::chrono::steady_clock::now();
    RuxalTools::ToolEngine engine(options);
    std::atomic<bool> entered{false}, returned{false};
    std::atomic<int64_t> enteredAfterMs{-1};
    // Given before the start: the limit counts from the engine's making, and a start-up slowed
    // by a loaded machine may take the whole of it.
    engine.AddTimeLimitStop([&] {
      enteredAfterMs.store(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count());
      entered.store(true);
      // A stop that takes its time, as one reaching a busy machine may.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      returned.store(true);
    });
    std::string error;
    ASSERT_TRUE(engine.Start(error)) << error;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!entered.load() && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(entered.load());
    // Not before the limit; the engine's ticks are whole milliseconds, so one may go missing.
    EXPECT_GE(enteredAfterMs.load(), options.timeMs - 1);
    engine.ClearTimeLimitStops();
    // What the stop reached may go now.
    EXPECT_TRUE(returned.load());
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
