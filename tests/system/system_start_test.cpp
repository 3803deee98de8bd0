/*
 * Checks how the system library and the engine above it start and end by counting. The first start
 * locks the paths, creates the global locks and logs a report; nested starts only count, and the
 * end that brings the count back to zero tears down. The engine tests swap StartHooks for steps
 * that write their names to g_steps, so the order can be compared. Counts, locks, paths and hooks
 * are global, so each test has to leave them balanced for the next.
 */
#include "system/platform/system_start.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "log_capture.h"
#include "port/android/android_port.h"
#include "system/platform/system_info.h"
#include "system/platform/system_paths.h"
#include "system/thread/system_locks.h"

namespace {

using namespace SSystem;

// A failed ASSERT leaves only this helper, not the test that called it. The paths must be unlocked
// at this point.
void Configure() {
  SystemPaths paths;
  paths.storage_root = "/s";
  paths.local_root = "/l";
  ASSERT_TRUE(ConfigureSystemPaths(paths));
}

TEST(SystemStartTest, InitializeWithoutPathsThrowsAndCountsNothing) {
  ResetSystemPathsForTesting();
  try {
    Initialize();
    FAIL() << "expected a runtime error";
  } catch (const std::runtime_error &error) {
    EXPECT_STREQ(error.what(), "ConfigureSystemPaths must precede RuxalTez initialization");
  }
  // The refusal has to come before the count goes up, or a later successful start would pass for a
  // nested one.
  EXPECT_EQ(GetSystemStartCount(), 0);
  EXPECT_EQ(ReferenceLock, nullptr);
}

TEST(SystemStartTest, OnlyTheFirstStartAndLastEndWork) {
  Configure();
  Initialize();
  Initialize();
  EXPECT_EQ(GetSystemStartCount(), 2);
  ASSERT_NE(ReferenceLock, nullptr);
  ASSERT_NE(SystemLock, nullptr);
  SCriticalSection *lock = ReferenceLock;
  Finalize();
  EXPECT_EQ(GetSystemStartCount(), 1);
  // Comparing with the saved pointer shows that the lock was neither destroyed nor created anew.
  EXPECT_EQ(ReferenceLock, lock);  // still up
  EXPECT_FALSE(ConfigureSystemPaths(SystemPaths{"", "/s", "/l", "", "", "", ""}));
  Finalize();
  EXPECT_EQ(GetSystemStartCount(), 0);
  EXPECT_EQ(ReferenceLock, nullptr);
  EXPECT_EQ(SystemLock, nullptr);
  // The paths may change again, and an extra end only counts.
  EXPECT_TRUE(ConfigureSystemPaths(SystemPaths{"", "/s2", "/l", "", "", "", ""}));
  {
    ruxal_test::LogCapture log;
    Finalize();
    EXPECT_TRUE(log.Texts().empty());  // no second tear-down
  }
  EXPECT_EQ(GetSystemStartCount(), -1);
  // The start that balances the extra end only counts too; the paths it locked are let go.
  Initialize();
  EXPECT_EQ(GetSystemStartCount(), 0);
  // The count went from -1 to 0, so no matching end is due; another Finalize would make it -1
  // again. The lock on the paths is therefore released by hand.
  UnlockSystemPaths();
}

TEST(SystemStartTest, WritesTheStartupReportInOrder) {
  Configure();
  ruxal_test::LogCapture log;
  Initialize();
  const std::vector<std::string> lines = log.Texts();
  const char *patterns[] = {
      R"(SSystem::Initialize)",
      R"(current time: \d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} UTC[+-]\d{2}:\d{2} [+-]\d{2}:\d{2})",
      R"(CPU family: 3)",
      R"(CPU features: 0x[0-9a-f]{8})",
      R"(logical processors: [1-9]\d*)",
      R"(system memory info;)",
      R"(  total physical: [1-9]\d* \[MB\])",
      R"(  avail physical: \d+ \[MB\])",
      R"(  total virtual: \d+ \[MB\])",
      R"(  avail virtual: \d+ \[MB\])",
  };
  // Stops the test on a different line count, as the loop indexes both lists with the same i.
  ASSERT_EQ(lines.size(), std::size(patterns));
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(patterns[i]))) << lines[i];
  }
  for (const ruxal_test::LogLine &line : log.Lines()) {
    EXPECT_EQ(line.category, SDL_LOG_CATEGORY_APPLICATION);
    EXPECT_EQ(line.priority, SDL_LOG_PRIORITY_INFO);
  }
  EXPECT_EQ(SystemInfo.platformCode, 0x02000000u);
  EXPECT_EQ(SystemInfo.platformVariant, 0x02000010u);
  EXPECT_EQ(SystemInfo.fixedValue, 64);
  Finalize();
  EXPECT_EQ(log.Texts().back(), "SSystem::Finalize");
}

TEST(SystemStartTest, ReportsTheZoneOffsetWithItsSign) {
  const char *zone = std::getenv("TZ");
  // The value is copied because setenv may invalidate the pointer from getenv. Afterwards zone
  // only tells whether the variable was set.
  const std::string savedZone = zone != nullptr ? zone : "";
  // POSIX counts offsets westward, so 3:30 here means 210 minutes behind UTC.
  setenv("TZ", "XST3:30", 1);
  tzset();
  Configure();
  ruxal_test::LogCapture log;
  Initialize();
  const std::vector<std::string> texts = log.Texts();
  // Ending and restoring the zone come before the checks, so a failed ASSERT cannot leave the
  // changed zone to later tests.
  Finalize();
  if (zone != nullptr) {
    setenv("TZ", savedZone.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_NE(texts[1].find(" UTC-03:30 -03:-30"), std::string::npos) << texts[1];
}

TEST(SystemInfoTest, CpuFeatureWordAndSdkLevel) {
  EXPECT_EQ(ComposeCpuFeatureWord(true, true, true, true), 0x3au);
  // Only the last argument differs from the call above, so it alone decides the SSE3 bit.
  EXPECT_EQ(ComposeCpuFeatureWord(true, true, true, false) & kCpuFeatureSSE3, 0u);
  // Text that is not wholly a non-negative number gives 0: 21x is not read as 21.
  struct Row {
    const char *value;
    int32_t level;
  } rows[] = {{"34", 34}, {"0", 0}, {"-3", 0}, {"abc", 0}, {"", 0}, {"21x", 0}};
  for (const Row &row : rows) {
    ruxal::port::SetSystemProperty("ro.build.version.sdk", std::string(row.value));
    EXPECT_EQ(ReadAndroidSdkLevel(), row.level) << row.value;
  }
}

// Global, so that the hook lambdas can reach it without a capture.
std::vector<std::string> g_steps;
#define STEP(name) [] { g_steps.push_back(name); }

CleanupRecord g_first{nullptr, [](CleanupRecord *) { g_steps.push_back("cleanup first"); }};
CleanupRecord g_second{nullptr, [](CleanupRecord *) { g_steps.push_back("cleanup second"); }};

TEST(SystemStartTest, EngineStartRunsTheInstalledStepsInOrder) {
  Configure();
  const SystemStartHooks installed = StartHooks;  // what the libraries set up at load
  StartHooks = {};
  StartHooks.install_heap = STEP("heap");
  StartHooks.create_thread_keys = STEP("thread keys");
  StartHooks.register_url_roots = STEP("url roots");
  StartHooks.release_dependents = STEP("dependents");
  StartHooks.stop_stock_threads = STEP("stock threads");
  StartHooks.free_large_blocks = STEP("large blocks");
  StartHooks.forget_environment = STEP("environment");
  StartHooks.release_url_roots = STEP("release url roots");
  StartHooks.release_thread_local_storage = STEP("thread storage");
  StartHooks.delete_thread_keys = STEP("delete thread keys");
  StartHooks.remove_heap = STEP("remove heap");
  // This nested start is why one InitializeEngine leaves the system count at 2: one from the
  // engine and one from here.
  StartHooks.initialize_runtime = [] {
    g_steps.push_back("runtime");
    Initialize();  // the run time starts the system library once more
  };
  StartHooks.setup_codec_tables = STEP("codec tables");
  StartHooks.register_image_codecs = STEP("image codecs");
  StartHooks.create_audio_decoders = STEP("audio decoders");
  StartHooks.open_standard_streams = STEP("standard streams");
  StartHooks.create_audio_lock = STEP("audio lock");
  StartHooks.release_fonts = STEP("fonts");
  StartHooks.destroy_codecs = STEP("destroy codecs");
  StartHooks.close_standard_streams = STEP("close streams");
  StartHooks.destroy_audio_lock = STEP("destroy audio lock");
  // This step only records its name and calls no Finalize, so FinalizeEngine itself must take the
  // count from 2 to 0.
  StartHooks.finalize_runtime = STEP("finalize runtime");

  EXPECT_EQ(InitializeEngine(), 0);
  EXPECT_EQ(GetSystemStartCount(), 2);
  EXPECT_EQ(GetEngineStartCount(), 1);
  EXPECT_EQ(InitializeEngine(), 0);  // nested: counts only
  EXPECT_EQ(GetSystemStartCount(), 3);
  RegisterCleanup(&g_first);
  RegisterCleanup(&g_second);
  FinalizeEngine();
  EXPECT_EQ(GetSystemStartCount(), 2);
  // Compared after a nested start and its end, so the list also proves that neither of them ran a
  // step.
  const std::vector<std::string> started = {
      "heap", "thread keys", "url roots", "runtime", "codec tables", "image codecs",
      "audio decoders", "standard streams", "audio lock"};
  EXPECT_EQ(g_steps, started);
  g_steps.clear();
  FinalizeEngine();
  EXPECT_EQ(GetSystemStartCount(), 0);
  EXPECT_EQ(GetEngineStartCount(), 0);
  // Cleanups run in reverse order of registration. The large blocks are freed twice, the second
  // time after the URL roots are released.
  const std::vector<std::string> ended = {
      "fonts", "destroy codecs", "close streams", "destroy audio lock", "finalize runtime",
      "cleanup second", "cleanup first", "dependents", "stock threads", "large blocks",
      "environment", "release url roots", "large blocks", "thread storage",
      "delete thread keys", "remove heap"};
  EXPECT_EQ(g_steps, ended);
  // The checks in this body are all EXPECT, which do not return, so a failed one still reaches the
  // restore.
  StartHooks = installed;
}

TEST(SystemStartTest, EngineStartWithoutHooksKeepsTheCountsBalanced) {
  Configure();
  const SystemStartHooks installed = StartHooks;
  StartHooks = {};
  InitializeEngine();
  // No runtime hook adds a second start here, so the count is 1 and the end must take back just
  // that one.
  EXPECT_EQ(GetSystemStartCount(), 1);
  FinalizeEngine();
  EXPECT_EQ(GetSystemStartCount(), 0);
  EXPECT_EQ(ReferenceLock, nullptr);
  StartHooks = installed;
}

}  // namespace
