// The platform sound player on SDL: interleaved PCM of one format converted to 32-bit float,
// scaled by per-channel volumes and queued into one SDL audio stream on the default playback
// device, kept filled by a feeder thread of its own. A static sound is handed over whole and
// queued piece by piece (optionally looping), also by the device's mix itself when the stream
// runs short; a streamed sound asks its listener for data.
#pragma once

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
  // Closes the output. On the player's own feeder thread (a listener releasing its player) the
  // thread is let go and frees the output when it ends.
  ~MGLSDLSoundPlayer() override;

  MGLError Open(const MGLSoundFormat &format) override;
  // 1 only on the player's own feeder thread.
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
  // Output states not yet freed (tests wait for a let-go feeder thread to free its output).
  static int LiveOutputsForTesting();
  // While held, no feeder thread queues or refills anything: only what the host's pull itself
  // queues reaches the device (a starved feeder, made certain).
  static void HoldFeedersForTesting(bool held);

 private:
  MGLSoundPlayerListener *listener_ = nullptr;
  std::shared_ptr<SDLSoundOutput> output_;
};

}  // namespace MovenaGL
