// The conversion pipeline of one audio stream: input queue (floats at the source channel count
// and rate), resampler, channel mapping. Output is float at the destination channel count and
// rate; the stream applies gain and the destination sample format. Not locked: the stream's
// lock guards it.
#pragma once

#include <SDL3/SDL_audio.h>

#include <vector>

#include "sdl3/src/audio/sdl_audio_resampler.h"

namespace sdl3 {

class AudioConverter {
 public:
  AudioConverter(const SDL_AudioSpec &src, const SDL_AudioSpec &dst);

  const SDL_AudioSpec &src() const { return src_; }
  const SDL_AudioSpec &dst() const { return dst_; }

  // New formats. Input queued under a different source channel count or rate is converted
  // first (as if flushed), so nothing already queued changes meaning.
  void SetSpecs(const SDL_AudioSpec &src, const SDL_AudioSpec &dst);

  // Appends whole frames of the source format; false when memory runs out.
  bool Put(const void *data, int frames);
  // Marks the end of the input: the resampler's look-ahead is padded with silence so that
  // every queued frame can be read out. More input after it continues the stream.
  void Flush();
  void Clear();

  // Bytes of input (in the source format) not yet consumed by the output.
  Sint64 QueuedBytes() const;
  // Output frames that can be read now.
  Sint64 AvailableFrames() const;
  // Reads up to `frames` output frames; returns how many were written.
  int Read(float *out, int frames);

 private:
  Sint64 InputFrames() const { return static_cast<Sint64>(input_.size()) / src_.channels; }
  int History() const { return resampler_.half_width() > 0 ? resampler_.half_width() - 1 : 0; }
  Sint64 ResampledAvailable() const;
  void EnsureHistory();
  void Compact();
  void DrainInto(std::vector<float> &sink);

  SDL_AudioSpec src_;
  SDL_AudioSpec dst_;
  AudioResampler resampler_;
  std::vector<float> input_;   // source-channel frames; history, queue, then flush padding
  Sint64 pos_ = 0;             // input frame of the next output frame
  Uint32 frac_ = 0;            // and its fraction, in units of 1 / resampler_.den()
  bool flushed_ = false;
  Sint64 end_ = 0;             // end of the real input while flushed (padding follows)
  std::vector<float> converted_;  // output already converted by a format change, read first
  size_t converted_head_ = 0;
  std::vector<float> scratch_;
};

}  // namespace sdl3
