/*
 * Turns raw sample bytes into floats and back, and vets formats and specs before use. The two
 * converters switch once on the format and then loop, with Load and Store handling multi-byte
 * integers and big-endian floats, and Clamp coming before each rounding to an integer. No state is
 * kept between calls. Neither converter reports an error, so an unsupported format has to be
 * caught beforehand by the checks.
 */
#include "sdl3/src/audio/sdl_audio_format.h"

#include <SDL3/SDL_error.h>

#include <cmath>
#include <cstring>

namespace sdl3 {
namespace {

// Copies bytes instead of casting the pointer, so p needs no alignment. Little-endian data is
// taken as it stands, which relies on a little-endian host.
template <typename T>
T Load(const Uint8 *p, bool big_endian) {
  T v;
  if (!big_endian) {
    std::memcpy(&v, p, sizeof v);
  } else {
    Uint8 tmp[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) tmp[i] = p[sizeof(T) - 1 - i];
    std::memcpy(&v, tmp, sizeof v);
  }
  return v;
}

template <typename T>
void Store(Uint8 *p, T v, bool big_endian) {
  if (!big_endian) {
    std::memcpy(p, &v, sizeof v);
  } else {
    Uint8 tmp[sizeof(T)];
    std::memcpy(tmp, &v, sizeof v);
    for (size_t i = 0; i < sizeof(T); ++i) p[i] = tmp[sizeof(T) - 1 - i];
  }
}

// Clamped to -1..1 with NaN as 0, so that the integer conversions below stay in range.
inline float Clamp(float x) {
  // Only NaN differs from itself; both comparisons below would be false for it and let it through.
  if (!(x == x)) return 0.0f;
  return x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x);
}

}  // namespace

bool IsSupportedAudioFormat(SDL_AudioFormat format) {
  switch (format) {
    case SDL_AUDIO_U8:
    case SDL_AUDIO_S8:
    case SDL_AUDIO_S16LE:
    case SDL_AUDIO_S16BE:
    case SDL_AUDIO_S32LE:
    case SDL_AUDIO_S32BE:
    case SDL_AUDIO_F32LE:
    case SDL_AUDIO_F32BE:
      return true;
    default:
      return false;
  }
}

bool ValidateAudioSpec(const SDL_AudioSpec *spec, const char *name) {
  if (!spec) return SDL_InvalidParamError(name);
  if (!IsSupportedAudioFormat(spec->format)) return SDL_SetError("Unsupported audio format");
  // The lower bounds of 1 matter to the stream code, which divides by the frame size and the rate.
  if (spec->channels < 1 || spec->channels > kMaxAudioChannels) return SDL_SetError("Invalid channel count");
  if (spec->freq < 1 || spec->freq > kMaxAudioFrequency) return SDL_SetError("Invalid sample rate");
  return true;
}

void AudioSamplesToFloat(SDL_AudioFormat format, const void *src, float *dst, size_t samples) {
  const Uint8 *p = static_cast<const Uint8 *>(src);
  const bool be = SDL_AUDIO_ISBIGENDIAN(format) != 0;
  switch (format) {
    case SDL_AUDIO_U8:
      for (size_t i = 0; i < samples; ++i) dst[i] = (static_cast<int>(p[i]) - 128) * (1.0f / 128.0f);
      break;
    case SDL_AUDIO_S8:
      for (size_t i = 0; i < samples; ++i) dst[i] = static_cast<Sint8>(p[i]) * (1.0f / 128.0f);
      break;
    case SDL_AUDIO_S16LE:
    case SDL_AUDIO_S16BE:
      for (size_t i = 0; i < samples; ++i) dst[i] = Load<Sint16>(p + 2 * i, be) * (1.0f / 32768.0f);
      break;
    case SDL_AUDIO_S32LE:
    case SDL_AUDIO_S32BE:
      // Scaled in double, which holds every 32-bit integer exactly, so the only rounding is the
      // cast to float.
      for (size_t i = 0; i < samples; ++i)
        dst[i] = static_cast<float>(Load<Sint32>(p + 4 * i, be) * (1.0 / 2147483648.0));
      break;
    case SDL_AUDIO_F32LE:
      std::memcpy(dst, p, samples * sizeof(float));
      break;
    case SDL_AUDIO_F32BE:
      for (size_t i = 0; i < samples; ++i) dst[i] = Load<float>(p + 4 * i, true);
      break;
    default:
      // An unsupported format still fills dst, with silence.
      std::memset(dst, 0, samples * sizeof(float));
      break;
  }
}

void AudioSamplesFromFloat(SDL_AudioFormat format, const float *src, void *dst, size_t samples) {
  Uint8 *p = static_cast<Uint8 *>(dst);
  const bool be = SDL_AUDIO_ISBIGENDIAN(format) != 0;
  switch (format) {
    case SDL_AUDIO_U8:
      for (size_t i = 0; i < samples; ++i) {
        // 1.0 gives 128 + 128 = 256, one past the top, hence the cap; -1.0 gives 0 and 0.0 gives
        // 128.
        long v = std::lrintf(Clamp(src[i]) * 128.0f) + 128;
        p[i] = static_cast<Uint8>(v > 255 ? 255 : v);
      }
      break;
    case SDL_AUDIO_S8:
      for (size_t i = 0; i < samples; ++i) {
        long v = std::lrintf(Clamp(src[i]) * 128.0f);
        p[i] = static_cast<Uint8>(static_cast<Sint8>(v > 127 ? 127 : v));
      }
      break;
    case SDL_AUDIO_S16LE:
    case SDL_AUDIO_S16BE:
      for (size_t i = 0; i < samples; ++i) {
        long v = std::lrintf(Clamp(src[i]) * 32768.0f);
        Store<Sint16>(p + 2 * i, static_cast<Sint16>(v > 32767 ? 32767 : v), be);
      }
      break;
    case SDL_AUDIO_S32LE:
    case SDL_AUDIO_S32BE:
      for (size_t i = 0; i < samples; ++i) {
        // 1.0 scales to 2147483648, one more than Sint32 holds, hence the 64-bit value and the
        // cap; -1.0 fits exactly.
        long long v = std::llrint(static_cast<double>(Clamp(src[i])) * 2147483648.0);
        Store<Sint32>(p + 4 * i, static_cast<Sint32>(v > 2147483647LL ? 2147483647LL : v), be);
      }
      break;
    case SDL_AUDIO_F32LE:
      // Floats are not clamped, so a mix above 1.0 keeps its value.
      std::memcpy(p, src, samples * sizeof(float));
      break;
    case SDL_AUDIO_F32BE:
      for (size_t i = 0; i < samples; ++i) Store<float>(p + 4 * i, src[i], true);
      break;
    default:
      break;
  }
}

}  // namespace sdl3

// 0x80 is 128, the U8 code for 0.0; the other supported formats have all-zero bytes there.
extern "C" int SDL_GetSilenceValueForFormat(SDL_AudioFormat format) { return format == SDL_AUDIO_U8 ? 0x80 : 0x00; }
