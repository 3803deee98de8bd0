/*
 * Turns queued input into float output on demand. Put appends samples as floats; Read hands out
 * what converted_ holds, then resamples at the source channel count and maps channels last. The
 * next output frame sits at pos_ plus frac_ within input_, so whatever adds or removes frames at
 * the front must shift pos_ and end_ by the same amount. The last half_width() frames stay
 * unreadable until Flush, which SetSpecs calls itself when a new source channel count or rate
 * meets queued input.
 */
#include "sdl3/src/audio/sdl_audio_converter.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "sdl3/src/audio/sdl_audio_format.h"

namespace sdl3 {
namespace {

// Channel counts differ: mono is copied to the first two outputs, stereo to mono is averaged,
// otherwise channels are matched by position and missing ones are silent.
void MapChannels(const float *in, int in_ch, float *out, int out_ch, int frames) {
  for (int i = 0; i < frames; ++i, in += in_ch, out += out_ch) {
    if (in_ch == 1) {
      for (int c = 0; c < out_ch; ++c) out[c] = c < 2 ? in[0] : 0.0f;
    } else if (out_ch == 1) {
      // Only the first two source channels count here: 0.8 and 0.2 give 0.5.
      out[0] = (in[0] + in[1]) * 0.5f;
    } else {
      for (int c = 0; c < out_ch; ++c) out[c] = c < in_ch ? in[c] : 0.0f;
    }
  }
}

}  // namespace

AudioConverter::AudioConverter(const SDL_AudioSpec &src, const SDL_AudioSpec &dst) : src_(src), dst_(dst) {
  // Clear sizes the silent history from the resampler's half width, so Configure has to come
  // first.
  resampler_.Configure(src_.freq, dst_.freq);
  Clear();
}

void AudioConverter::SetSpecs(const SDL_AudioSpec &src, const SDL_AudioSpec &dst) {
  if (dst.channels != dst_.channels) {
    // Output converted for the old layout no longer fits the new one.
    converted_.clear();
    converted_head_ = 0;
  }
  // A new destination only changes the output grid; the queued input stays as it is.
  const Uint32 old_den = resampler_.den();
  dst_ = dst;
  resampler_.Configure(src_.freq, dst_.freq);
  // The fraction is rescaled to the new denominator, rounding down: 30 of 100 becomes 15 of 50.
  frac_ = static_cast<Uint32>(static_cast<Uint64>(frac_) * resampler_.den() / old_den);
  EnsureHistory();

  if (src.channels == src_.channels && src.freq == src_.freq) {
    src_ = src;  // the queue holds floats, so a new sample format changes nothing queued
    return;
  }
  // A new source layout: what is queued was recorded in the old one, so convert it now.
  if ((flushed_ ? end_ : InputFrames()) > pos_) {
    // dst_ already holds the new destination, so the drained frames have the channel count of what
    // is left in converted_. They go behind it because it is older audio.
    Flush();
    std::vector<float> drained;
    DrainInto(drained);
    converted_.insert(converted_.end(), drained.begin(), drained.end());
  }
  src_ = src;
  resampler_.Configure(src_.freq, dst_.freq);
  input_.clear();
  // With pos_ at 0, EnsureHistory puts a full window of silence before the first new frame.
  pos_ = 0;
  frac_ = 0;
  flushed_ = false;
  end_ = 0;
  EnsureHistory();
}

// A new pair of rates can need a longer history. If 31 frames are needed and pos_ is 15, 16 silent
// frames go in front and pos_ becomes 31, still naming the same input frame.
void AudioConverter::EnsureHistory() {
  const Sint64 need = History() - pos_;
  if (need <= 0) return;
  input_.insert(input_.begin(), static_cast<size_t>(need) * src_.channels, 0.0f);
  pos_ += need;
  end_ += need;
}

bool AudioConverter::Put(const void *data, int frames) {
  if (frames <= 0) return true;
  try {
    if (flushed_) {
      // Drops the flush padding, so the new frames directly follow the last real one.
      input_.resize(static_cast<size_t>(end_) * src_.channels);
      flushed_ = false;
    }
    Compact();
    // Measured after Compact, which may have shortened the queue.
    const size_t old = input_.size();
    const size_t samples = static_cast<size_t>(frames) * src_.channels;
    input_.resize(old + samples);
    AudioSamplesToFloat(src_.format, data, input_.data() + old, samples);
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

void AudioConverter::Flush() {
  if (flushed_) return;
  // Taken before the padding is added; a second flush returns early, or it would count padding as
  // real input.
  end_ = InputFrames();
  input_.resize(input_.size() + static_cast<size_t>(resampler_.half_width()) * src_.channels, 0.0f);
  flushed_ = true;
}

void AudioConverter::Clear() {
  input_.assign(static_cast<size_t>(History()) * src_.channels, 0.0f);
  pos_ = History();
  frac_ = 0;
  flushed_ = false;
  end_ = 0;
  converted_.clear();
  converted_head_ = 0;
}

Sint64 AudioConverter::QueuedBytes() const {
  const Sint64 real = flushed_ ? end_ : InputFrames();
  // A position past the real end counts as nothing queued.
  const Sint64 frames = std::max<Sint64>(0, real - pos_);
  const Sint64 converted = static_cast<Sint64>(converted_.size() - converted_head_) / dst_.channels;
  return frames * SDL_AUDIO_FRAMESIZE(src_) + converted * SDL_AUDIO_FRAMESIZE(dst_);
}

Sint64 AudioConverter::ResampledAvailable() const {
  const Sint64 limit = flushed_ ? end_ : InputFrames() - resampler_.half_width();
  if (limit <= pos_) return 0;
  const Sint64 span = (limit - pos_) * resampler_.den() - frac_;
  // Rounds up, since an output frame counts if it starts before the limit. With den() 1, step() 2,
  // frac_ 0 and 5 input frames, outputs start at 0, 2 and 4: (5 + 1) / 2 = 3.
  return (span + resampler_.step() - 1) / resampler_.step();
}

Sint64 AudioConverter::AvailableFrames() const {
  return static_cast<Sint64>(converted_.size() - converted_head_) / dst_.channels + ResampledAvailable();
}

int AudioConverter::Read(float *out, int frames) {
  int done = 0;
  if (converted_head_ < converted_.size()) {
    const int have = static_cast<int>((converted_.size() - converted_head_) / dst_.channels);
    const int n = std::min(have, frames);
    std::memcpy(out, converted_.data() + converted_head_, sizeof(float) * static_cast<size_t>(n) * dst_.channels);
    converted_head_ += static_cast<size_t>(n) * dst_.channels;
    if (converted_head_ == converted_.size()) {
      converted_.clear();
      converted_head_ = 0;
    }
    done = n;
  }
  // One call can draw on both sources: with 100 converted frames and 256 wanted, up to 156 are
  // resampled.
  const int n = static_cast<int>(std::min<Sint64>(frames - done, ResampledAvailable()));
  if (n > 0) {
    float *dst = out + static_cast<size_t>(done) * dst_.channels;
    if (src_.channels == dst_.channels) {
      resampler_.Process(input_.data(), src_.channels, pos_, frac_, dst, n);
    } else {
      scratch_.resize(static_cast<size_t>(n) * src_.channels);
      resampler_.Process(input_.data(), src_.channels, pos_, frac_, scratch_.data(), n);
      MapChannels(scratch_.data(), src_.channels, dst, dst_.channels, n);
    }
    done += n;
    Compact();
  }
  return done;
}

void AudioConverter::DrainInto(std::vector<float> &sink) {
  const Sint64 n = ResampledAvailable();
  if (n <= 0) return;
  sink.resize(static_cast<size_t>(n) * dst_.channels);
  std::vector<float> tmp(static_cast<size_t>(n) * src_.channels);
  resampler_.Process(input_.data(), src_.channels, pos_, frac_, tmp.data(), static_cast<int>(n));
  if (src_.channels == dst_.channels)
    sink.assign(tmp.begin(), tmp.end());
  else
    MapChannels(tmp.data(), src_.channels, sink.data(), dst_.channels, static_cast<int>(n));
}

void AudioConverter::Compact() {
  // Frames before the history window are no longer read; drop them once they are the bulk.
  const Sint64 drop = std::min(pos_ - History(), InputFrames());
  // Erasing moves the rest of the buffer, so small drops wait: 1000 of 3000 frames stay, 1500 of
  // 3000 go.
  if (drop <= 0 || (drop < 4096 && drop * 2 < InputFrames())) return;
  input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(drop * src_.channels));
  pos_ -= drop;
  end_ -= drop;
}

}  // namespace sdl3
