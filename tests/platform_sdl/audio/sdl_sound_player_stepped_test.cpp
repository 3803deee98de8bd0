// The SDL sound player fed in steps, on the "stepped" output, as a tool on a clock of its own
// drives it: a static sound ends in the step that plays its last frame, and a listener that
// closes or frees its player inside a step's turn is treated as inside its own callback.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/sdl/audio/mgl_sdl_sound_player.h"
#include "sdl3/internal/sdl_stepped_audio.h"
#include "system/thread/system_locks.h"

namespace {

using MovenaGL::MGLSDLSoundPlayer;

constexpr uint64_t kNsPerMs = 1000000;
const MovenaGL::MGLSoundFormat kMono8k{0, 8000, 1, 16};

class SteppedSoundPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
    SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "stepped");
    ASSERT_TRUE(SDL_Init(SDL_INIT_AUDIO)) << SDL_GetError();
    MGLSDLSoundPlayer::SetFeederStepped(true);
  }
  void TearDown() override {
    MGLSDLSoundPlayer::SetFeederStepped(false);
    SDL_Quit();
    SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
  }
  static void Step(uint64_t ms) {
    sdl3::StepSteppedAudio(ms * kNsPerMs);
    MGLSDLSoundPlayer::FeedStep();
  }
};

class ClosingListener : public MovenaGL::MGLSoundPlayerListener {
 public:
  void OnStreamRequest(MovenaGL::MGLSoundPlayerInterface *player) override {
    if (closeResult == -5) closeResult = player->Close();
  }
  int closeResult = -5;
};

class FreeingListener : public MovenaGL::MGLSoundPlayerListener {
 public:
  void OnStreamRequest(MovenaGL::MGLSoundPlayerInterface *player) override {
    if (freed) return;
    freed = true;
    delete player;
  }
  bool freed = false;
};

}  // namespace

// 50 ms of sound (400 frames at 8000 Hz): still playing after 49 ms of steps, ended by the step
// that plays its last frame, with every frame counted.
TEST_F(SteppedSoundPlayer, StaticSoundEndsInTheStepThatPlaysItsLastFrame) {
  MGLSDLSoundPlayer player;
  ASSERT_EQ(player.Open(kMono8k), 0);
  const std::vector<int16_t> pcm(400, 1000);
  ASSERT_EQ(player.WriteStatic(pcm.data(), pcm.size() * 2), 0);
  ASSERT_EQ(player.Play(0), 0);
  for (int i = 0; i < 7; ++i) Step(7);
  EXPECT_TRUE(player.IsPlaying());
  EXPECT_EQ(player.GetPlayingPosition(), 392);
  Step(1);
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_EQ(player.GetPlayingPosition(), 400);
}

// Inside a step's turn the listener is in its own callback: Close is refused rather than waiting
// for itself, and a player freed there is freed by the step.
TEST_F(SteppedSoundPlayer, ListenerInsideAStepIsInItsOwnCallback) {
  {
    MGLSDLSoundPlayer player;
    ClosingListener listener;
    ASSERT_EQ(player.Open(kMono8k), 0);
    player.SetListener(&listener);
    ASSERT_EQ(player.PrepareStream(0), 0);
    ASSERT_EQ(player.Play(0), 0);
    Step(10);
    EXPECT_EQ(listener.closeResult, 1);
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_EQ(player.SetListener(nullptr), &listener);
  }
  FreeingListener listener;
  auto *player = static_cast<MGLSDLSoundPlayer *>(MGLSDLSoundPlayer::Create(nullptr));
  ASSERT_NE(player, nullptr);
  ASSERT_EQ(player->Open(kMono8k), 0);
  player->SetListener(&listener);
  ASSERT_EQ(player->PrepareStream(0), 0);
  ASSERT_EQ(player->Play(0), 0);
  Step(10);
  EXPECT_TRUE(listener.freed);
  EXPECT_EQ(MGLSDLSoundPlayer::LiveOutputsForTesting(), 0);
}
