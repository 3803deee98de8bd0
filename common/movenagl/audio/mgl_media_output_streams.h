// The write interfaces of media sinks: decoded PCM and decoded pictures handed to whatever
// encodes or stores them. The engine itself ships no sink; scripts reach one through these.
#pragma once

#include <cstdint>

#include "common/movenagl/audio/mgl_sound_player.h"
#include "system/object/s_object.h"

namespace MovenaGL {

struct MGLImageBufferInfo;
class MGLMediaOptionalInfo;

class MGLAudioOutputStream : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLAudioOutputStream)

 public:
  // samples: the announced total in sample frames, -1 when unknown. The information, when
  // given, lives only for the call: a sink copies what it keeps. 0 on success.
  virtual int32_t PrepareAudio(const MGLSoundFormat &format, int64_t samples, const MGLMediaOptionalInfo *info) = 0;
  // The format of the last successful PrepareAudio; 1 before one. Callers size their buffers
  // by it.
  virtual int32_t GetPreparedFormat(MGLSoundFormat &format) = 0;
  // Sample frames taken.
  virtual uint64_t WriteAudio(const void *source, uint64_t samples) = 0;
};

class MGLVideoOutputStream : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLVideoOutputStream)

 public:
  // The frame format, the frame count and the duration (in the sink's unit); 0 on success.
  virtual int32_t PrepareVideo(const MGLImageBufferInfo &format, int64_t frames, int64_t duration,
                               const MGLMediaOptionalInfo *info) = 0;
  // One picture from the caller's locked buffer; 0 on success.
  virtual int32_t WriteFrame(const MGLImageBufferInfo &info, const void *pixels) = 0;
};

}  // namespace MovenaGL
