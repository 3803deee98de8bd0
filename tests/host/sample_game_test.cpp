// The built sample game (build/games/, made from tests/fixtures/games/sample/) run in-process:
// through RunLegacyGame, and as a session whose machine state is read while the looping
// variants run and which is then shut down.
#include <SDL3/SDL_log.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/engine_session.h"
#include "host/include/pdruxal.h"
#include "host/legacy_game_runner.h"
#include "host/legacy_runtime_status.h"
#include "fake_clock.h"
#include "host_test_support.h"
#include "launcher/game_discovery.h"
#include "launcher/game_launch_config.h"
#include "media/media_services.h"
#include "lindrel/runtime/threads/bvs_thread.h"
#include "sdl3/internal/sdl_clock.h"
#include "system/file/url_roots.h"
#include "system/platform/system_paths.h"
#include "system/platform/system_start.h"
#include "tests/system/log_capture.h"

// The plug-in links the URL roots whole; this test names them so that the games find their
// folder.
void (*volatile g_sample_url_roots)() = &SSystem::RegisterURLRoots;

namespace {

using nlohmann::json;
using PDRuxalTez::LegacyStatus;

const std::string kGames = RUXAL_BUILT_GAMES;
constexpr char kMainTrace[] = "LegacyLindrel: RuxalTez sample game: main runs";

// Copies a built game folder into `to` (the game folder is only read, but the tests keep the
// build's copy out of every run).
void CopyGame(const std::string &variant, const std::string &to) {
  std::filesystem::copy(kGames + "/" + variant, to,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

bool Has(const std::vector<std::string> &lines, const std::string &text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string &line) { return line.find(text) != std::string::npos; });
}

// RunLegacyGame on the script thread's behalf, with the folders a session would set.
class SampleGameRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    OLBIN::InstallArchiveServices();
    SSystem::SystemPaths paths;
    paths.storage_root = dir_.Sub("storage");
    paths.local_root = dir_.Sub("local");
    paths.game_root = dir_.Sub("game");
    game_ = paths.game_root;
    ASSERT_TRUE(SSystem::ConfigureSystemPaths(paths));
    SSystem::InitializeEngine();
    SDL_SetLogPriorities(SDL_LOG_PRIORITY_DEBUG);  // "Trace" writes at debug priority
  }
  void TearDown() override {
    LegacyStatus().ResetForRun();
    SSystem::FinalizeEngine();
    SDL_ResetLogPriorities();
  }
  int Run() {
    const ruxal::launcher::GameLaunchConfig config = ruxal::launcher::DiscoverGame(game_, "");
    return PDRuxalTez::RunLegacyGame(L"", &config);
  }

  host_test::TempDir dir_;
  std::string game_;
};

TEST_F(SampleGameRunner, PackedAndLooseSamplesTraceAndExitZeroTwiceInOneProcess) {
  for (const char *variant : {"sample", "sample-loose"}) {
    SCOPED_TRACE(variant);
    std::filesystem::remove_all(game_);
    CopyGame(variant, game_);
    for (int run = 0; run < 2; ++run) {
      ruxal_test::LogCapture log;
      ASSERT_EQ(Run(), 0) << LegacyStatus().RuntimeError();
      EXPECT_EQ(LegacyStatus().RuntimeError(), "");
      const std::vector<std::string> lines = log.Texts();
      EXPECT_TRUE(Has(lines, kMainTrace));
      EXPECT_TRUE(Has(lines, "Legacy VKX loaded: image="));
      EXPECT_TRUE(Has(lines, "Legacy main returned without uncaught error"));
    }
  }
}

TEST_F(SampleGameRunner, AStopDuringTheRunAbortsMainAndEndsItsThreads) {
  CopyGame("sample-looping", game_);
  std::atomic<int> exit{-1};
  std::thread script([&] { exit = Run(); });
  // Running once its two threads are live and it has gone round its loop.
  while ((BVSThread::LiveCount() != 2 || LegacyStatus().StepCount() < 100) && exit == -1) {
    std::this_thread::yield();
  }
  PDRuxalTez::RequestLegacyStop();
  script.join();
  EXPECT_EQ(exit, 6);
  EXPECT_EQ(LegacyStatus().RuntimeError().rfind("main: aborted", 0), 0u) << LegacyStatus().RuntimeError();
  EXPECT_EQ(BVSThread::LiveCount(), 0);
  EXPECT_EQ(LegacyStatus().stop_requested.load(), 0u) << "the stop was for that run only";
}

using host_test::g_fake_ns;
using host_test::kFakeClock;

// A session on the built-in services (the launcher and the script runtime).
class SampleGameSession : public ::testing::Test {
 protected:
  void SetUp() override { sdl3::SetClockSourceForTesting(&kFakeClock); }
  void TearDown() override {
    if (handle_ != nullptr) pdruxal_destroy(handle_);
    sdl3::SetClockSourceForTesting(nullptr);
  }
  void Start(const std::string &variant) {
    CopyGame(variant, roots_.game);
    pdruxal_config config = roots_.Config();
    handle_ = pdruxal_create(&config, nullptr, nullptr);
    ASSERT_NE(handle_, nullptr) << pdruxal_error(nullptr);
    ASSERT_EQ(pdruxal_start(handle_), 0) << pdruxal_error(handle_);
  }
  json State() {
    std::vector<char> buffer(1 << 20);
    const int n = pdruxal_copy_machine_state_json(handle_, 0, buffer.data(), buffer.size());
    EXPECT_GT(n, 0);
    return n > 0 ? json::parse(std::string(buffer.data(), static_cast<std::size_t>(n))) : json();
  }
  // The document once `ready` holds for it (the game is on its own thread; no clock to move).
  // A game that ends first fails the test instead of leaving it waiting.
  json StateWhen(const std::function<bool(json &)> &ready) {
    for (;;) {
      json doc = State();
      if (ready(doc)) return doc;
      pdruxal_info_record info;
      pdruxal_info(handle_, &info);
      if (info.running == 0) {
        ADD_FAILURE() << "the game ended: " << LegacyStatus().RuntimeError();
        return doc;
      }
      std::this_thread::yield();
    }
  }
  static bool Mounted(json &doc, const std::string &archive) {
    for (json &entry : doc["io"]["mountedArchives"]) {
      if (entry.is_string() && entry.get<std::string>().find(archive) != std::string::npos) return true;
    }
    return false;
  }
  static int SubThreadEntries(json &doc) {
    int n = 0;
    for (json &frame : doc["execution"]["callStack"]) {
      if (frame["label"].get<std::string>().rfind("subthread_", 0) == 0) ++n;
    }
    return n;
  }
  // The game ignores the quit request; at the end of the grace period the stop reaches its
  // context, and main ends as aborted.
  void ExpectAbortedAfterTheGrace() {
    const Uint64 asked = g_fake_ns.load();
    EXPECT_EQ(pdruxal_shutdown(handle_, 60000), 0) << pdruxal_error(handle_);
    EXPECT_GE(g_fake_ns.load() - asked, 3000 * 1'000'000ull) << "the grace period passed first";
    pdruxal_info_record info;
    pdruxal_info(handle_, &info);
    EXPECT_EQ(info.exitCode, 6);
    EXPECT_EQ(LegacyStatus().RuntimeError().rfind("main: aborted", 0), 0u) << LegacyStatus().RuntimeError();
  }

  host_test::Roots roots_;
  pdruxal_session *handle_ = nullptr;
};

TEST_F(SampleGameSession, LoopingGameShowsItsThreadsAndArchiveThenStopsAfterTheGrace) {
  Start("sample-looping");
  json doc = StateWhen([](json &d) {
    return d["capture"]["safepoint"] == "tick_boundary" && d["engineSpecific"]["subThreadCount"] == 2 &&
           SubThreadEntries(d) == 2 && Mounted(d, "extra.kva");
  });
  EXPECT_EQ(doc["capture"]["status"], "ok");
  json &engine = doc["engineSpecific"];
  EXPECT_EQ(engine["imageSize"], LegacyStatus().image_code_size.load());
  EXPECT_GT(engine["imageSize"].get<std::uint64_t>(), 0u);
  EXPECT_EQ(engine["entryPoint"], LegacyStatus().image_entry.load());
  EXPECT_EQ(engine["classCount"], LegacyStatus().image_classes.load());
  EXPECT_LT(doc["execution"]["programCounter"].get<std::uint64_t>(), engine["imageSize"].get<std::uint64_t>());
  ExpectAbortedAfterTheGrace();
}

// WaitTime sleeps in slices, but a pause asked for during one wakes it and parks the context
// there: the state copy takes the safepoint and shows a game that waits, not a hung one.
TEST_F(SampleGameSession, AGameInWaitTimeIsReportedWaitingNotHung) {
  ASSERT_TRUE(host_test::BuildGame(roots_, R"(Include "lindrel_prelude.lin"
Prototype native Integer WaitTime( ... )
Function Integer main( String argument )
	Trace( "waiting game: main runs" )
	While true
		WaitTime( 2000 )
	EndWhile
	Return 0
EndFunc
)"));
  pdruxal_config config = roots_.Config();
  handle_ = pdruxal_create(&config, nullptr, nullptr);
  ASSERT_NE(handle_, nullptr) << pdruxal_error(nullptr);
  ASSERT_EQ(pdruxal_start(handle_), 0) << pdruxal_error(handle_);
  json doc = StateWhen([](json &d) { return d["execution"]["activeLabel"] == "suspend"; });
  for (int copy = 0; copy < 8; ++copy) {
    if (copy > 0) doc = State();
    EXPECT_EQ(doc["capture"]["status"], "ok") << copy;
    EXPECT_EQ(doc["capture"]["safepoint"], "tick_boundary") << copy;
    EXPECT_EQ(doc["execution"]["phase"], "waiting") << copy;
  }
  ExpectAbortedAfterTheGrace();
}

TEST_F(SampleGameSession, HungGameIsReportedFromTheCachedFactsAndTheNextRunStartsClean) {
  // Main sleeps 5 s at a time: the safepoint cannot be taken while it does. The clock is held,
  // or the host loop's delays would run the sleeps out between two looks.
  host_test::g_fake_held.store(true);
  Start("sample-hung");
  json doc = StateWhen([](json &d) {
    return d["capture"]["status"] == "timed_out_engine_hung" && d["engineSpecific"]["subThreadCount"] == 2;
  });
  host_test::g_fake_held.store(false);
  EXPECT_EQ(doc["capture"]["safepoint"], "cached");
  EXPECT_TRUE(Mounted(doc, "extra.kva"));
  ExpectAbortedAfterTheGrace();
  pdruxal_destroy(handle_);
  handle_ = nullptr;

  std::filesystem::remove_all(roots_.game);
  Start("sample");
  pdruxal_info_record info;
  do {
    std::this_thread::yield();
    pdruxal_info(handle_, &info);
  } while (info.running != 0);
  EXPECT_EQ(info.exitCode, 0) << pdruxal_error(handle_);
  EXPECT_TRUE(State()["io"]["mountedArchives"].empty());
}

}  // namespace
