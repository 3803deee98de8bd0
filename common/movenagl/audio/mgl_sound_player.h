// The platform sound output as the graphics library sees it: a PCM format, the interface of a
// platform sound player, the listener a streamed player asks for data, and MGLSoundPlayer, the
// handle that makes its platform player through the process-wide factory hook on first Open
// and forwards every operation to it.
#pragma once

#include <cstdint>

#include "common/movenagl/window/mgl_error.h"
#include "system/object/s_object.h"

namespace MovenaGL {

struct MGLSoundFormat {
  uint32_t format;  // 0 integer PCM, 1 IEEE float
  uint32_t frequency;
  uint32_t channels;
  uint32_t bitsPerSample;
};
static_assert(sizeof(MGLSoundFormat) == 16);

class MGLSoundPlayerInterface;

class MGLSoundPlayerListener {
 public:
  // Identifies the listener part of classes that answer run-time class queries.
  static const BSLClassRecord kClassRecord;

  virtual ~MGLSoundPlayerListener() = default;
  // Called on the player's feeder thread whenever a streamed player can take more data; the
  // listener answers by calling Write on the player.
  virtual void OnStreamRequest(MGLSoundPlayerInterface *player) = 0;
};

class MGLSoundPlayerInterface : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLSoundPlayerInterface)

 public:
  virtual MGLError Open(const MGLSoundFormat &format) = 0;
  virtual MGLError Close() = 0;
  // The whole sound as one static buffer.
  virtual MGLError WriteStatic(const void *data, uint64_t size) = 0;
  // Streamed output fed through the listener; size 0 keeps the output's queue length.
  virtual MGLError PrepareStream(uint64_t size) = 0;
  // Streamed data: the number of bytes taken (may be fewer than offered).
  virtual uint64_t Write(const void *data, uint64_t size) = 0;
  // Flags: 1 repeats a static buffer endlessly.
  virtual MGLError Play(uint32_t flags) = 0;
  virtual MGLError Stop() = 0;
  virtual MGLError Pause() = 0;
  virtual MGLError Restart() = 0;
  virtual MGLError GetVolume(float *volumes, uint32_t count) = 0;
  virtual MGLError SetVolume(const float *volumes, uint32_t count) = 0;
  virtual bool IsPlaying() = 0;
  virtual bool IsPaused() = 0;
  // Frames played.
  virtual int64_t GetPlayingPosition() = 0;
  // A byte position in the static buffer.
  virtual MGLError SeekPosition(uint64_t position) = 0;
  // The listener set before.
  virtual MGLSoundPlayerListener *SetListener(MGLSoundPlayerListener *listener) = 0;
};

class MGLSoundPlayer : public MGLSoundPlayerInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLSoundPlayer)

 public:
  // The process-wide factory of platform players and its user pointer, read and set under
  // SSystem::ReferenceLock.
  using Factory = MGLSoundPlayerInterface *(*)(void *user);
  static Factory PlatformFactory;
  static void *PlatformFactoryUser;
  // Sets both under the lock.
  static void SetPlatformFactory(Factory factory, void *user);

  MGLSoundPlayer() = default;
  ~MGLSoundPlayer() override;

  MGLError Open(const MGLSoundFormat &format) override;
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

  MGLSoundPlayerInterface *GetPlatformPlayer() const { return platform_; }

 private:
  MGLSoundPlayerListener *listener_ = nullptr;
  MGLSoundPlayerInterface *platform_ = nullptr;
  bool owns_ = false;
};

}  // namespace MovenaGL
