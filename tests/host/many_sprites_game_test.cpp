// A game that builds tens of thousands of small visible sprites under the window, asks for a
// frame with them and returns: the build takes steps linear in the number of sprites, and the
// session stops soon after main returns (the sprites' textures go in one pass of the SDL
// thread, not one frame each, and a frame still being painted then ends at its next sprite).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "common/movenagl/image/mgl_image_memory.h"
#include "host/include/pdruxal.h"
#include "host_test_support.h"

namespace {

using ManyClock = std::chrono::steady_clock;

// Sanitizers make each step several times slower: fewer sprites keep the run short, and the
// bounds stay well below what a step per sprite already built would cost.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSpriteCount = 4000;
#else
constexpr int kSpriteCount = 20000;
#endif
// Each about a third of a second to a second optimised, on a quiet machine or a loaded one: the
// bounds leave room for a loaded two-core machine (measured there at 1.7 s and 0.9 s with three
// busy threads per core), while a walk over every sprite already added, a frame's wait per
// texture or a frame of every sprite painted to its end takes several times as long.
constexpr long kBuildBoundMs = 4000;
constexpr long kStopBoundMs = 2000;

long MsSince(ManyClock::time_point start) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(ManyClock::now() - start).count());
}

// The sprites are a global array's, so they go when the game's globals do, after main.
std::string ManySpritesProgram(int count) {
  std::ostringstream program;
  program << R"(Include "lindrel_prelude.lin"
Variable shared Window screen
Array all

Function Integer main( String argument )
	If screen.CreateDisplay( "many sprites" ) != 0
		Return 1
	EndIf
	Integer start := GetCurrentTime( )
	screen.Lock( )
	Integer i := 0
	While i < )"
          << count << R"(
		Reference s := new Sprite
		If s.CreateSprite( 1, 16, 16 ) != 0
			Return 3
		EndIf
		s.MovePosition( ( i % 40 ) * 16, ( ( i / 40 ) % 30 ) * 16 )
		s.SetVisible( 1 )
		screen.AddSprite( 0, s )
		all.Push( s )
		i := i + 1
	EndWhile
	screen.Unlock( )
	Trace( "built " + ( GetCurrentTime( ) - start ).Format( ) + " ms" )
	If screen.UpdateWindow( ) != 0
		Return 2
	EndIf
	Return 0
EndFunc
)";
  return program.str();
}

class ManySpritesGame : public ::testing::Test {
 protected:
  void TearDown() override {
    if (handle_ != nullptr) pdruxal_destroy(handle_);
  }

  bool Build(const std::string &source) { return host_test::BuildGame(roots_, source); }

  // The time the line holding `text` arrived, or false when none has yet.
  bool LoggedAt(const std::string &text, ManyClock::time_point *at, std::string *line) {
    std::lock_guard<std::mutex> lock(log_.mutex);
    for (size_t i = 0; i < log_.lines.size(); ++i) {
      if (log_.lines[i].second.find(text) == std::string::npos) continue;
      *at = arrivals_.size() > i ? arrivals_[i] : ManyClock::now();
      *line = log_.lines[i].second;
      return true;
    }
    return false;
  }

  std::string Log() { return log_.Text(); }
  void Run(int count, long *built, long *stop);

  static void Callback(void *user, int32_t level, const char *text) {
    auto *self = static_cast<ManySpritesGame *>(user);
    host_test::LogCapture::Callback(&self->log_, level, text);
    std::lock_guard<std::mutex> lock(self->log_.mutex);
    self->arrivals_.resize(self->log_.lines.size(), ManyClock::now());
  }

  host_test::Roots roots_;
  host_test::LogCapture log_;
  std::vector<ManyClock::time_point> arrivals_;  // under log_.mutex, one per line
  pdruxal_session *handle_ = nullptr;
};

// Runs the game with `count` sprites to its end: the build's time as the game measured it and
// the time from main's return to the end of the game.
void ManySpritesGame::Run(int count, long *built, long *stop) {
  ASSERT_TRUE(Build(ManySpritesProgram(count)));
  // The game's Trace lines are debug-level.
  setenv("RUXALTEZ_LOG_PRIORITY", "debug", 1);
  pdruxal_config config = roots_.Config();
  handle_ = pdruxal_create(&config, &ManySpritesGame::Callback, this);
  ASSERT_NE(handle_, nullptr) << pdruxal_error(nullptr);
  ASSERT_EQ(pdruxal_start(handle_), 0) << pdruxal_error(handle_);
  const ManyClock::time_point started = ManyClock::now();

  // main returns after its frame; the session then ends by itself.
  const long deadline = 60000;
  pdruxal_info_record info{};
  for (;;) {
    pdruxal_info(handle_, &info);
    if (info.running == 0) break;
    ASSERT_LT(MsSince(started), deadline) << "the game did not end\n" << Log();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const ManyClock::time_point ended = ManyClock::now();
  EXPECT_EQ(info.exitCode, 0) << pdruxal_error(handle_) << "\n" << Log();

  ManyClock::time_point at;
  std::string line;
  ASSERT_TRUE(LoggedAt("LegacyLindrel: built ", &at, &line)) << Log();
  *built = std::strtol(line.c_str() + line.find("built ") + 6, nullptr, 10);
  ManyClock::time_point returned;
  ASSERT_TRUE(LoggedAt("Legacy main returned", &returned, &line)) << Log();
  *stop = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(ended - returned).count());
  std::printf("%d sprites: built %ld ms, stopped %ld ms after main returned\n", count, *built, *stop);
}

TEST_F(ManySpritesGame, BuildsDrawsAndStopsWithinBounds) {
  long built = -1, stop = -1;
  ASSERT_NO_FATAL_FAILURE(Run(kSpriteCount, &built, &stop));
  EXPECT_LT(built, kBuildBoundMs);
  EXPECT_LT(stop, kStopBoundMs) << "from main's return to the end of the game";
}

// The largest case, by hand (--gtest_also_run_disabled_tests): too slow for every run.
TEST_F(ManySpritesGame, DISABLED_AHundredThousandSpritesStopWithinTheTimeOut) {
  long built = -1, stop = -1;
  ASSERT_NO_FATAL_FAILURE(Run(100000, &built, &stop));
  EXPECT_LT(stop, 5000) << "the host's time-out";
  EXPECT_LE(MovenaGL::mglGetImageMemoryStatistics().peak, static_cast<int64_t>(MovenaGL::kDefaultImageMemoryBudget));
}

}  // namespace
