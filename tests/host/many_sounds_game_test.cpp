// A game that plays 500 short sounds through the host's audio pull: past the cap on playing
// outputs Play answers 1 and the game waits for a place, every sound is started and ends, and
// the session stops soon after main returns; nothing deadlocks on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/include/pdruxal.h"
#include "host_test_support.h"

namespace {

using SoundClock = std::chrono::steady_clock;

constexpr int kSampleRate = 48000;
constexpr int kToneMs = 250;
// Well above the few seconds the whole game takes (8 rounds of a quarter-second tone), even
// under the sanitizers on a loaded machine.
constexpr long kGameBoundMs = 30000;
constexpr long kStopBoundMs = 8000;

long MsSince(SoundClock::time_point start) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(SoundClock::now() - start).count());
}

// A 16-bit stereo tone, as a plain RIFF wave file.
void WriteTone(const std::string &path) {
  const uint32_t frames = kSampleRate * kToneMs / 1000;
  const uint32_t dataBytes = frames * 4;
  std::vector<int16_t> samples(frames * 2);
  for (uint32_t i = 0; i < frames; ++i) samples[2 * i] = samples[2 * i + 1] = (i / 50) % 2 ? 3000 : -3000;
  std::ofstream out(path, std::ios::binary);
  auto word = [&](uint32_t v, int bytes) {
    for (int b = 0; b < bytes; ++b) out.put(static_cast<char>((v >> (8 * b)) & 0xFF));
  };
  out.write("RIFF", 4);
  word(36 + dataBytes, 4);
  out.write("WAVEfmt ", 8);
  word(16, 4);
  word(1, 2);  // PCM
  word(2, 2);
  word(kSampleRate, 4);
  word(kSampleRate * 4, 4);
  word(4, 2);
  word(16, 2);
  out.write("data", 4);
  word(dataBytes, 4);
  out.write(reinterpret_cast<const char *>(samples.data()), dataBytes);
}

// Every sound is started in turn; a refused Play is tried again once some output has ended.
// The sounds are globals, so they are released after main with the rest of the game.
constexpr char kManySoundsProgram[] = R"(Include "lindrel_prelude.lin"
Resource sounds[ 500 ]

Function Integer PlayingNow( )
	Integer n := 0
	Integer j := 0
	While j < 500
		If sounds[ j ].IsPlaying( ) != 0
			n := n + 1
		EndIf
		j := j + 1
	EndWhile
	Return n
EndFunc

Function Integer main( String argument )
	Integer i := 0
	While i < 500
		If sounds[ i ].LoadSound( "tone.wav" ) != 0
			Trace( "sounds: cannot load " + i.Format( ) )
			Return 1
		EndIf
		i := i + 1
	EndWhile
	Integer refused := 0
	Integer first := -1
	i := 0
	While i < 500
		If sounds[ i ].Play( ) == 0
			i := i + 1
		Else
			If refused == 0
				first := PlayingNow( )
				Trace( "sounds: first refusal at " + i.Format( ) + " with " + first.Format( ) + " playing" )
			EndIf
			refused := refused + 1
			Sleep( 5 )
		EndIf
	EndWhile
	While PlayingNow( ) != 0
		Sleep( 5 )
	EndWhile
	Trace( "sounds: all 500 played, " + refused.Format( ) + " refusals" )
	Return 0
EndFunc
)";

class ManySoundsGame : public ::testing::Test {
 protected:
  void TearDown() override {
    if (handle_ != nullptr) pdruxal_destroy(handle_);
  }

  // The first line holding `text`, when one has arrived.
  bool Logged(const std::string &text, std::string *line = nullptr, SoundClock::time_point *at = nullptr) {
    std::lock_guard<std::mutex> lock(log_.mutex);
    for (size_t i = 0; i < log_.lines.size(); ++i) {
      if (log_.lines[i].second.find(text) == std::string::npos) continue;
      if (line != nullptr) *line = log_.lines[i].second;
      if (at != nullptr) *at = arrivals_.size() > i ? arrivals_[i] : SoundClock::now();
      return true;
    }
    return false;
  }

  static void Callback(void *user, int32_t level, const char *text) {
    auto *self = static_cast<ManySoundsGame *>(user);
    host_test::LogCapture::Callback(&self->log_, level, text);
    std::lock_guard<std::mutex> lock(self->log_.mutex);
    self->arrivals_.resize(self->log_.lines.size(), SoundClock::now());
  }

  host_test::Roots roots_;
  host_test::LogCapture log_;
  std::vector<SoundClock::time_point> arrivals_;  // under log_.mutex, one per line
  pdruxal_session *handle_ = nullptr;
};

TEST_F(ManySoundsGame, FiveHundredSoundsAllPlayAndTheSessionStops) {
  ASSERT_TRUE(host_test::BuildGame(roots_, kManySoundsProgram));
  WriteTone(roots_.game + "/tone.wav");
  setenv("RUXALTEZ_LOG_PRIORITY", "debug", 1);  // the game's Trace lines are debug-level
  pdruxal_config config = roots_.Config(kSampleRate);
  handle_ = pdruxal_create(&config, &ManySoundsGame::Callback, this);
  ASSERT_NE(handle_, nullptr) << pdruxal_error(nullptr);
  ASSERT_EQ(pdruxal_start(handle_), 0) << pdruxal_error(handle_);
  const SoundClock::time_point started = SoundClock::now();

  // No output plays on until the host pulls: nothing is pulled before the first refusal, so
  // the outputs playing then are exactly those the cap lets play. From then on the host pulls
  // as a device would, by the wall clock.
  bool pulling = false;
  SoundClock::time_point pulledFrom;
  long framesPulled = 0;
  std::vector<int16_t> mix(2 * kSampleRate / 10);
  pdruxal_info_record info{};
  for (;;) {
    pdruxal_info(handle_, &info);
    if (info.running == 0) break;
    ASSERT_LT(MsSince(started), kGameBoundMs) << "the game did not end\n" << log_.Text();
    if (!pulling && Logged("sounds: first refusal")) {
      pulling = true;
      pulledFrom = SoundClock::now();
    }
    if (pulling) {
      long due = MsSince(pulledFrom) * (kSampleRate / 1000) - framesPulled;
      while (due > 0) {
        const int frames = static_cast<int>(std::min<long>(due, static_cast<long>(mix.size() / 2)));
        pdruxal_mix_audio(handle_, mix.data(), frames);
        framesPulled += frames;
        due -= frames;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const SoundClock::time_point ended = SoundClock::now();
  EXPECT_EQ(info.exitCode, 0) << pdruxal_error(handle_) << "\n" << log_.Text();

  std::string line;
  ASSERT_TRUE(Logged("sounds: first refusal at 64 with 64 playing", &line)) << log_.Text();
  SoundClock::time_point returned;
  ASSERT_TRUE(Logged("Legacy main returned", nullptr, &returned)) << log_.Text();
  ASSERT_TRUE(Logged("sounds: all 500 played", &line)) << log_.Text();
  const long stop = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(ended - returned).count());
  EXPECT_LT(stop, kStopBoundMs) << "from main's return to the end of the game";
  EXPECT_EQ(pdruxal_shutdown(handle_, 5000), 0) << pdruxal_error(handle_);
  std::printf("%s; game %ld ms, stopped %ld ms after main returned\n", line.c_str(), MsSince(started), stop);
}

}  // namespace
