// Sample formats: validation and conversion between a device or stream format and the float
// samples everything is mixed and resampled in.
#pragma once

#include <SDL3/SDL_audio.h>

#include <cstddef>

namespace sdl3 {

constexpr int kMaxAudioChannels = 8;
constexpr int kMaxAudioFrequency = 384000;

bool IsSupportedAudioFormat(SDL_AudioFormat format);

// Checks a spec for use by a stream or device; false with the error set.
bool ValidateAudioSpec(const SDL_AudioSpec *spec, const char *name);

// `samples` samples of `format` at `src` to floats in -1..1 (integers scaled by 2^(bits-1)).
void AudioSamplesToFloat(SDL_AudioFormat format, const void *src, float *dst, size_t samples);

// Floats to `format`; integer formats are clamped to their range, NaN becomes silence.
void AudioSamplesFromFloat(SDL_AudioFormat format, const float *src, void *dst, size_t samples);

}  // namespace sdl3
