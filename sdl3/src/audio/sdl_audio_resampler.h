// Sample-rate conversion by a band-limited polyphase filter (Kaiser-windowed sinc).
//
// The output grid is kept exactly: output frame n lies at input time n * src / dst, held as an
// integer frame index plus a fraction in units of 1 / den (den = dst / gcd(src, dst)). Each
// output frame is a dot product of 2W input frames around that time with one row of a
// precomputed coefficient table (one row per fraction when there are few enough; otherwise a
// finer table whose neighbouring rows are interpolated).
#pragma once

#include <SDL3/SDL_stdinc.h>

#include <memory>
#include <vector>

namespace sdl3 {

class AudioResampler {
 public:
  AudioResampler() = default;

  // Rates in Hz (1..384000). Rebuilds the table when the reduced ratio changes.
  void Configure(int src_rate, int dst_rate);

  bool passthrough() const { return step_ == den_; }
  // W: an output frame at index i (fraction f) reads input frames i - W + 1 .. i + W.
  int half_width() const { return half_width_; }
  Uint32 step() const { return step_; }  // input advance per output frame, in units of 1/den
  Uint32 den() const { return den_; }

  // Writes `frames` output frames of `channels` interleaved floats to `out`, reading input
  // `in` (frame 0 of the buffer) from position `pos` + `frac` / den, and advances the position.
  // The caller guarantees that every input frame read exists.
  void Process(const float *in, int channels, Sint64 &pos, Uint32 &frac, float *out, int frames);

 private:
  const float *Coefficients(Uint32 frac);
  template <int kChannels>
  void Run(const float *in, Sint64 &pos, Uint32 &frac, float *out, int frames);
  void RunAnyChannels(const float *in, int channels, Sint64 &pos, Uint32 &frac, float *out, int frames);

  Uint32 step_ = 1;
  Uint32 den_ = 1;
  int half_width_ = 0;
  int taps_ = 0;
  Uint32 rows_ = 0;          // table rows; den_ when exact, else the interpolated resolution
  bool interpolated_ = false;
  std::shared_ptr<const std::vector<float>> table_;  // rows_ (+1 when interpolated) x taps_
  std::vector<float> scratch_; // interpolated coefficients of the current output frame
};

}  // namespace sdl3
