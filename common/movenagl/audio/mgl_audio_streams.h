// The read interfaces over decoded audio and video: the static PCM of a player held in
// memory (with a listener that sees the PCM sent to the output), and pull streams of the
// decoded samples and pictures.
#pragma once

#include <cstdint>

#include "common/movenagl/audio/mgl_sound_player.h"
#include "system/object/s_object.h"

namespace MovenaGL {

class MGLAudioBufferReader;
struct MGLImageBufferInfo;
class MGLMediaOptionalInfo;

class MGLAudioBufferListener {
 public:
  virtual ~MGLAudioBufferListener() = default;
  // A streamed sound starts playing.
  virtual void OnBufferStart(MGLAudioBufferReader *reader) = 0;
  // A playing sound is stopped.
  virtual void OnBufferStop(MGLAudioBufferReader *reader) = 0;
  // Every piece of streamed PCM the sound player took.
  virtual void OnBufferWrite(MGLAudioBufferReader *reader, const void *pcm, uint64_t bytes) = 0;
};

class MGLAudioBufferReader : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLAudioBufferReader)

 public:
  // 0, or 1 when nothing is open.
  virtual int32_t GetBufferFormat(MGLSoundFormat &format) = 0;
  // Bytes of PCM held in memory; 0 unless the sound is held whole.
  virtual uint64_t GetBufferLength() = 0;
  virtual uint64_t ReadBuffer(void *destination, uint64_t offset, uint64_t count) = 0;
  // True when the sound is held whole in memory.
  virtual bool SetBufferListener(MGLAudioBufferListener *listener) = 0;
};

class MGLAudioInputStream : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLAudioInputStream)

 public:
  // 0, or 1 when nothing is open.
  virtual int32_t GetAudioFormat(MGLSoundFormat &format) = 0;
  virtual int32_t GetAudioOptinalInfo(MGLMediaOptionalInfo &info) = 0;
  virtual int64_t GetAudioLength() = 0;
  // Samples read; `remainder` receives the bytes that did not make a whole sample.
  virtual uint64_t ReadAudio(void *destination, uint64_t samples, uint64_t *remainder = nullptr) = 0;
  // 0, or 1 when nothing can seek.
  virtual int32_t SeekAudio(uint64_t sample) = 0;
};

class MGLVideoInputStream : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLVideoInputStream)

 public:
  // The buffer description of the current picture; 1 when there is none.
  virtual int32_t GetImageFormat(MGLImageBufferInfo &info) = 0;
  virtual int32_t GetVideoOptinalInfo(MGLMediaOptionalInfo &info) = 0;
  // Frames.
  virtual int64_t GetVideoLength() = 0;
  // Milliseconds.
  virtual int64_t GetVideoDuration() = 0;
  // Copies the current picture into the caller's buffer (converting to its format), then
  // moves on to the next frame; the copy's result, or 1 when there is no picture.
  virtual int32_t ReadFrame(const MGLImageBufferInfo &info, void *pixels) = 0;
  virtual int32_t SeekFrame(int64_t frame) = 0;
};

}  // namespace MovenaGL
