// A game that builds tens of thousands of small filled sprites under the window, waits until a
// frame with them was presented and returns: the build takes steps linear in the number of
// sprites, the host receives that frame, and the session stops soon after main returns (the
// sprites' textures go in one pass of the SDL thread, not one frame each, and a frame still
// being painted then ends at its next sprite).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/image/mgl_image_replay_guard.h"
#include "host/include/pdruxal.h"
#include "host_test_support.h"

namespace {

using ManyClock = std::chrono::steady_clock;

// Sanitizers make each step several times slower: fewer sprites keep the run short, and the
// bounds stay well below what a step per sprite already built would cost.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kSpriteCount = 4000;
#else
constexpr int kSpriteCount = 20000;
#endif
// Build, present and stop each take a third of a second to a second and a half optimised on a
// quiet machine; on two cores with three busy threads per core they took up to 3.3 s, 3.9 s and
// 1.3 s, and the stop 2.05 s beside the whole suite run eight at a time (the build fills every
// sprite; the present is one paint of every sprite on llvmpipe). The stop's bound is the
// host's time-out less a second. A walk over every sprite already added or a frame's wait
// per texture takes many times as long as these.
constexpr long kBuildBoundMs = 6000;
// Built without the lock, the window paints meanwhile and takes its share of the cores, though
// a frame that kept the build waiting leaves it four times the frame's time: 0.66 to 0.72 s on
// three busy cores (load 12, the locked build 0.46 to 0.56 s there), 1.0 to 1.5 s on two cores
// beside the window and sprite suites (locked 0.47 to 0.66 s); a paint between every two steps
// took 30 s.
// The bound keeps the locked bound's margin over the loaded figure.
constexpr long kUnlockedBuildBoundMs = 12000;
constexpr long kPresentBoundMs = 8000;
constexpr long kStopBoundMs = 4000;
// One frame of every sprite, from its start to the next frame's, took 0.45 to 0.75 s
// optimised beside seven other builds on fifteen cores, and 1.01 s once with the window and
// sprite suites running beside it (load 25): the bound keeps the loaded machine's margin the
// present's has. A frame that walks the tree per sprite or waits per texture costs many times it.
constexpr long kFrameBoundMs = 4000;
// A paint holds the tree's lock while it records and replays the frame on the GL side with it
// released: the frame with every sprite and the one after it, at least, replay so. (A step of
// the build then waited at most 0.15 to 0.28 of a frame of every sprite, 0.46 once beside the
// suites, where a paint holding the lock to the end of its replay kept a step waiting for 0.35
// to 0.95 of one: too close to bound, so the figure is only printed.)
constexpr uint64_t kUnlockedReplaysAtLeast = 2;

long MsSince(ManyClock::time_point start) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(ManyClock::now() - start).count());
}

// Where sprite i sits: a grid of 16 x 16 cells 20 pixels apart, 30 across and 20 down, so a
// frame shows a gap of background between cells and below and right of the grid; past 600
// sprites they pile up on the same cells.
constexpr int kCanvasWidth = 640, kCanvasHeight = 480;
constexpr int kCellSide = 16, kCellPitch = 20, kGridColumns = 30, kGridRows = 20;
constexpr std::uint8_t kSpriteColour[3] = {0x33, 0x66, 0xCC};

bool InsideASprite(int x, int y) {
  return x < kGridColumns * kCellPitch && y < kGridRows * kCellPitch && x % kCellPitch < kCellSide &&
         y % kCellPitch < kCellSide;
}

// The sprites are a global array's, so they go when the game's globals do, after main; locked,
// the build runs under screen.Lock( ), so no frame starts before it ends. Each
// frame paints the whole tree, so the first frame to start after the build shows every sprite,
// and the frame after it starts only once that one was presented: main returns after the
// second start.
std::string ManySpritesProgram(int count, bool locked) {
  std::ostringstream program;
  program << R"(Include "lindrel_prelude.lin"
Class Rect
Public
	Integer left
	Integer top
	Integer right
	Integer bottom
EndClass

Variable shared Window screen
Array all

Function Integer main( String argument )
	If screen.CreateDisplay( "many sprites" ) != 0
		Return 1
	EndIf
	Rect whole
	whole.left := 0
	whole.top := 0
	whole.right := )"
          << kCellSide - 1 << R"(
	whole.bottom := )"
          << kCellSide - 1 << R"(
	Integer start := GetCurrentTime( )
	)" << (locked ? "screen.Lock( )" : "") << R"(
	Integer i := 0
	Integer longest := 0
	While i < )"
          << count << R"(
		Integer stepStart := GetCurrentTime( )
		Reference s := new Sprite
		If s.CreateSprite( 1, )"
          << kCellSide << ", " << kCellSide << R"( ) != 0
			Return 3
		EndIf
		If s.FillRect( whole, 4281558732 ) != 0
			Return 4
		EndIf
		s.MovePosition( ( i % )"
          << kGridColumns << " ) * " << kCellPitch << ", ( ( i / " << kGridColumns << " ) % " << kGridRows
          << " ) * " << kCellPitch << R"( )
		s.SetVisible( 1 )
		screen.AddSprite( 0, s )
		all.Push( s )
		Integer step := GetCurrentTime( ) - stepStart
		If step > longest
			longest := step
		EndIf
		i := i + 1
	EndWhile
	)" << (locked ? "screen.Unlock( )" : "") << R"(
	Integer built := GetCurrentTime( )
	Trace( "built " + ( built - start ).Format( ) + " ms" )
	Trace( "longest step " + longest.Format( ) + " ms" )
	Integer frames := 0
	Integer shown := 0
	While frames < 2
		If screen.SyncTimePaint( 30000 ) != 0
			Return 2
		EndIf
		If frames == 0
			shown := GetCurrentTime( )
		EndIf
		screen.AsyncTimePaint( )
		frames := frames + 1
	EndWhile
	Trace( "presented " + ( GetCurrentTime( ) - built ).Format( ) + " ms" )
	Trace( "painted " + ( GetCurrentTime( ) - shown ).Format( ) + " ms" )
	Return 0
EndFunc
)";
  return program.str();
}

// What one run measured, in milliseconds: the build as the game timed it and the longest of
// its steps (what a step waited for a paint), from the build's end to the frame with the
// sprites presented and that frame itself (from its start to the next's), and from main's
// return to the end of the game.
struct Figures {
  long built = -1, presented = -1, stop = -1, longestStep = -1, painted = -1;
  // The frames the window replayed with the tree's lock released.
  uint64_t unlockedReplays = 0;
};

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
  long LoggedMs(const std::string &text);
  void Run(int count, bool locked, Figures *figures);
  void ExpectTheSpritesInTheLastFrame();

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

// The figure the game traced after `text`.
long ManySpritesGame::LoggedMs(const std::string &text) {
  ManyClock::time_point at;
  std::string line;
  if (!LoggedAt("LegacyLindrel: " + text, &at, &line)) {
    ADD_FAILURE() << "no line \"" << text << "\"\n" << Log();
    return -1;
  }
  return std::strtol(line.c_str() + line.find(text) + text.size(), nullptr, 10);
}

// Runs the game with `count` sprites to its end.
void ManySpritesGame::Run(int count, bool locked, Figures *figures) {
  ASSERT_TRUE(Build(ManySpritesProgram(count, locked)));
  // The game's Trace lines are debug-level.
  setenv("RUXALTEZ_LOG_PRIORITY", "debug", 1);
  pdruxal_config config = roots_.Config();
  config.canvas_width = kCanvasWidth;
  config.canvas_height = kCanvasHeight;
  handle_ = pdruxal_create(&config, &ManySpritesGame::Callback, this);
  ASSERT_NE(handle_, nullptr) << pdruxal_error(nullptr);
  const uint64_t replaysBefore = MovenaGL::mglUnlockedReplayCount();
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

  figures->unlockedReplays = MovenaGL::mglUnlockedReplayCount() - replaysBefore;
  figures->built = LoggedMs("built ");
  figures->presented = LoggedMs("presented ");
  figures->longestStep = LoggedMs("longest step ");
  figures->painted = LoggedMs("painted ");
  ManyClock::time_point returned;
  std::string line;
  ASSERT_TRUE(LoggedAt("Legacy main returned", &returned, &line)) << Log();
  figures->stop = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(ended - returned).count());
  std::printf("%d sprites: built %ld ms (longest step %ld ms), presented %ld ms later (its frame %ld ms), stopped %ld ms "
              "after main returned; %llu frames replayed without the lock\n",
              count, figures->built, figures->longestStep, figures->presented, figures->painted, figures->stop,
              static_cast<unsigned long long>(figures->unlockedReplays));
}

// The host's last frame shows the sprite colour on every cell and the background everywhere
// else: a frame cut at main's return, or one painted before the build, fails here.
void ManySpritesGame::ExpectTheSpritesInTheLastFrame() {
  int w = 0, h = 0, stride = 0;
  std::uint64_t sequence = 0;
  const auto *pixels = static_cast<const std::uint8_t *>(pdruxal_frame(handle_, &w, &h, &stride, &sequence));
  ASSERT_NE(pixels, nullptr) << "no frame reached the host\n" << Log();
  ASSERT_EQ(w, kCanvasWidth);
  ASSERT_EQ(h, kCanvasHeight);
  // Background is whatever lies in the corner no sprite covers; it must not be the sprites'.
  const std::uint8_t *corner = pixels + static_cast<std::size_t>((h - 1) * stride + (w - 1) * 4);
  const std::uint8_t background[3] = {corner[0], corner[1], corner[2]};
  ASSERT_FALSE(std::equal(background, background + 3, kSpriteColour)) << "the whole frame is the sprites' colour";
  long wrong = 0;
  std::string first;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint8_t *p = pixels + static_cast<std::size_t>(y * stride + x * 4);
      const std::uint8_t *want = InsideASprite(x, y) ? kSpriteColour : background;
      if (std::equal(want, want + 3, p)) continue;
      if (wrong++ == 0) {
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(p[0]) + " " +
                std::to_string(p[1]) + " " + std::to_string(p[2]) + (InsideASprite(x, y) ? ", a sprite's" : ", background");
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "frame " << sequence << ": first " << first;
}

// Built under screen.Lock( ) and the natural way, without it, while the window paints: a paint
// of the whole tree between every two steps of the build would take many times the bound.
class ManySpritesBuild : public ManySpritesGame, public ::testing::WithParamInterface<bool> {};

TEST_P(ManySpritesBuild, BuildsDrawsAndStopsWithinBounds) {
  Figures figures;
  ASSERT_NO_FATAL_FAILURE(Run(kSpriteCount, GetParam(), &figures));
  ExpectTheSpritesInTheLastFrame();
  EXPECT_LT(figures.built, GetParam() ? kBuildBoundMs : kUnlockedBuildBoundMs);
  EXPECT_LT(figures.presented, kPresentBoundMs) << "from the build's end to the frame with the sprites presented";
  EXPECT_LT(figures.painted, kFrameBoundMs) << "one frame of every sprite";
  // Every frame of sprites alone may replay without the lock; one that silently keeps it (a
  // draw noted as unsafe to replay unlocked, a producer that refuses) holds the script again.
  EXPECT_GE(figures.unlockedReplays, kUnlockedReplaysAtLeast) << "frames replayed with the tree's lock released";
  EXPECT_LT(figures.stop, kStopBoundMs) << "from main's return to the end of the game";
}

INSTANTIATE_TEST_SUITE_P(LockedOrNot, ManySpritesBuild, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return std::string(info.param ? "Locked" : "Unlocked");
                         });

// The largest case, by hand (--gtest_also_run_disabled_tests): too slow for every run.
TEST_F(ManySpritesGame, DISABLED_AHundredThousandSpritesStopWithinTheTimeOut) {
  Figures figures;
  ASSERT_NO_FATAL_FAILURE(Run(100000, true, &figures));
  ExpectTheSpritesInTheLastFrame();
  EXPECT_LT(figures.stop, 5000) << "the host's time-out";
  EXPECT_LE(MovenaGL::mglGetImageMemoryStatistics().peak, static_cast<int64_t>(MovenaGL::kDefaultImageMemoryBudget));
}

}  // namespace
