// The platform sound player on SDL: interleaved PCM of one format converted to 32-bit float,
// scaled by per-channel volumes and queued into one SDL audio stream on the default playback
// device. One feeder thread keeps every open output filled, in turn. A static sound is handed
// over whole and queued piece by piece (optionally looping), also by the device's mix itself
// when the stream runs short; a streamed sound asks its listener for data on the feeder.
// At most GetPlayingLimit() outputs play at once; past it Play refuses.
#pragma once

#include <cstdint>
#include <memory>

#include "common/movenagl/audio/mgl_sound_player.h"

namespace MovenaGL {

struct SDLSoundOutput;

class MGLSDLSoundPlayer : public MGLSoundPlayerInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLSDLSoundPlayer)

 public:
  // The platform factory the session installs; the argument is ignored. Null when out of memory.
  static MGLSoundPlayerInterface *Create(void *user);

  MGLSDLSoundPlayer();
  // Closes the output. Inside the player's own refill callback (a listener releasing its
  // player) the output is left to the feeder, which releases its stream when the callback
  // returns, within the notification the engine's end waits for.
  ~MGLSDLSoundPlayer() override;

  MGLError Open(const MGLSoundFormat &format) override;
  // 1 only inside the player's own refill callback.
  MGLError Close() override;
  MGLError WriteStatic(const void *data, uint64_t size) override;
  MGLError PrepareStream(uint64_t size) override;
  uint64_t Write(const void *data, uint64_t size) override;
  MGLError Play(uint32_t flags) override;
  MGLError Stop() override;
  MGLError Pause() override;
  MGLError Restart() override;
  MGLError GetVolume(float *volumes, uint32_t count) override;
  MGLError SetVolume(const float *volumes, uint32_t count) override;
  bool IsPlaying() override;
  bool IsPaused() override;
  int64_t GetPlayingPosition() override;
  MGLError SeekPosition(uint64_t position) override;
  MGLSoundPlayerListener *SetListener(MGLSoundPlayerListener *listener) override;

  // The queue target in frames (what PrepareStream and Open set).
  uint64_t GetQueueTargetFrames();
  // Playing outputs allowed at once, process-wide; Play answers 1 past it (logged once a
  // second with the number of refusals). Lowering it stops nothing that already plays.
  static constexpr uint32_t kDefaultPlayingLimit = 64;
  static void SetPlayingLimit(uint32_t limit);
  static uint32_t GetPlayingLimit();
  // Outputs playing now.
  static uint32_t PlayingOutputs();

  // Output states not yet freed (tests wait for the feeder to free a let-go output).
  static int LiveOutputsForTesting();
  // While held, the feeder queues and refills nothing: only what the host's pull itself
  // queues reaches the device (a starved feeder, made certain).
  static void HoldFeedersForTesting(bool held);

  // For a program on a clock of its own, which steps the audio output itself (the "stepped"
  // SDL output): while stepped, the feeder thread leaves every output alone and FeedStep, called
  // after each step of the output, gives each open output its turn on the caller's thread, so
  // that a static sound is found drained in the same step that played its last frame.
  static void SetFeederStepped(bool stepped);
  static void FeedStep();

 private:
  MGLSoundPlayerListener *listener_ = nullptr;
  std::shared_ptr<SDLSoundOutput> output_;
};

}  // namespace MovenaGL
