// The interface of every audio player of the engine: the audio player handle, the decoding
// player and, through the media player interface, the movie players. Scripts, skins, scene
// items and the scenario kernel hold their players through it.
#pragma once

#include <cstdint>

#include "common/movenagl/window/mgl_error.h"
#include "system/object/s_object.h"

namespace SSystem {
class SEnvironmentInterface;
class SFileInterface;
class SSharableMutex;
}  // namespace SSystem

namespace MovenaGL {

class MGLAudioInputStream;

class MGLAudioPlayerInterface : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLAudioPlayerInterface)

 public:
  // Open modes. The decoding player compares the whole value: anything other than 0 to 3
  // acts as modeOpenDynamicRead.
  static constexpr int64_t modeOpenAuto = 0;
  static constexpr int64_t modeOpenStatic = 1;
  static constexpr int64_t modeOpenAutoStatic = 2;
  static constexpr int64_t modeOpenDynamicOnMemory = 3;
  static constexpr int64_t modeOpenDynamicRead = 4;
  static constexpr int64_t modeOpenMask = 255;

  // 0 success, non-zero failure unless said otherwise.
  virtual MGLError Open(const wchar_t *path, int64_t mode, SSystem::SEnvironmentInterface *environment) = 0;
  // With `ownsFile` the player deletes the file when it no longer needs it.
  virtual MGLError Create(SSystem::SFileInterface *file, bool ownsFile, int64_t mode) = 0;
  // A new player of the same kind on the same sound, owned by the caller.
  virtual MGLAudioPlayerInterface *ClonePlayer() = 0;
  virtual MGLError Close() = 0;
  // No flag is defined; callers pass 0.
  virtual MGLError Play(uint64_t flags) = 0;
  virtual MGLError Stop() = 0;
  // Negative points: the sound's own loop points or its whole length.
  virtual MGLError SetLoop(bool loop, int64_t loopStart, int64_t loopEnd) = 0;
  virtual MGLError Pause() = 0;
  virtual MGLError Restart() = 0;
  virtual MGLError GetVolume(float *volumes, uint32_t count) = 0;
  // One volume per channel, 1.0 full.
  virtual MGLError SetVolume(const float *volumes, uint32_t count) = 0;
  virtual bool IsPlaying() = 0;
  virtual bool IsPaused() = 0;
  virtual uint32_t GetSampleFrequency() = 0;
  // Samples per channel.
  virtual int64_t GetTotalLength() = 0;
  virtual int64_t GetPosition() = 0;
  virtual void SeekPosition(int64_t position) = 0;
  virtual MGLAudioInputStream *GetAudioStream() = 0;
  virtual void ReleaseAudioStream(MGLAudioInputStream *stream) = 0;
  virtual void SetSharableMutex(SSystem::SSharableMutex *mutex) = 0;
};

}  // namespace MovenaGL
