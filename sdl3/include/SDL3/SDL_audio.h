/* Audio devices and audio streams: format, channel and rate conversion and mixing. */
#ifndef RUXAL_SDL3_SDL_AUDIO_H
#define RUXAL_SDL3_SDL_AUDIO_H

#include <SDL3/SDL_stdinc.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A format value packs four facts into 16 bits: the sample width in bits in the low byte, then one
   flag each for float, big-endian and signed samples. For example 0x9010 has bits 15 and 12 set
   and 0x10 below, so it is a signed big-endian 16-bit integer format. */
#define SDL_AUDIO_MASK_BITSIZE (0xFFu)
#define SDL_AUDIO_MASK_FLOAT (1u << 8)
#define SDL_AUDIO_MASK_BIG_ENDIAN (1u << 12)
#define SDL_AUDIO_MASK_SIGNED (1u << 15)

/* The three flags must be 0 or 1, as they are shifted without masking and a larger value would
   spill into other bits. With (1, 0, 1, 32) the parts are 0x8000, 0x0100 and 0x20, which give
   0x8120, the value of SDL_AUDIO_F32LE. */
#define SDL_DEFINE_AUDIO_FORMAT(signed, bigendian, flt, size) \
  (((Uint16)(signed) << 15) | ((Uint16)(bigendian) << 12) | ((Uint16)(flt) << 8) | ((size)&SDL_AUDIO_MASK_BITSIZE))

typedef enum SDL_AudioFormat {
  /* Its width bits are zero, so the byte and frame sizes computed from it are 0 and must not be
     used as divisors. */
  SDL_AUDIO_UNKNOWN = 0x0000u,
  SDL_AUDIO_U8 = 0x0008u,
  SDL_AUDIO_S8 = 0x8008u,
  SDL_AUDIO_S16LE = 0x8010u,
  SDL_AUDIO_S16BE = 0x9010u,
  SDL_AUDIO_S32LE = 0x8020u,
  SDL_AUDIO_S32BE = 0x9020u,
  SDL_AUDIO_F32LE = 0x8120u,
  SDL_AUDIO_F32BE = 0x9120u,
  /* native byte order (this layer only targets little-endian machines) */
  SDL_AUDIO_S16 = SDL_AUDIO_S16LE,
  SDL_AUDIO_S32 = SDL_AUDIO_S32LE,
  SDL_AUDIO_F32 = SDL_AUDIO_F32LE
} SDL_AudioFormat;

/* This and the flag tests below return the masked bits, not 0 or 1: SDL_AUDIO_ISSIGNED(0x8010) is
   0x8000. Use them as conditions and don't compare them with true. */
#define SDL_AUDIO_BITSIZE(x) ((x)&SDL_AUDIO_MASK_BITSIZE)
#define SDL_AUDIO_BYTESIZE(x) (SDL_AUDIO_BITSIZE(x) / 8)
#define SDL_AUDIO_ISFLOAT(x) ((x)&SDL_AUDIO_MASK_FLOAT)
#define SDL_AUDIO_ISBIGENDIAN(x) ((x)&SDL_AUDIO_MASK_BIG_ENDIAN)
#define SDL_AUDIO_ISLITTLEENDIAN(x) (!SDL_AUDIO_ISBIGENDIAN(x))
#define SDL_AUDIO_ISSIGNED(x) ((x)&SDL_AUDIO_MASK_SIGNED)
#define SDL_AUDIO_ISINT(x) (!SDL_AUDIO_ISFLOAT(x))
#define SDL_AUDIO_ISUNSIGNED(x) (!SDL_AUDIO_ISSIGNED(x))

typedef Uint32 SDL_AudioDeviceID;

/* The two default ids sit at the very top of the 32-bit range. They stand for whichever device the
   system prefers, in place of the id of one particular device. */
#define SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK ((SDL_AudioDeviceID)0xFFFFFFFFu)
#define SDL_AUDIO_DEVICE_DEFAULT_RECORDING ((SDL_AudioDeviceID)0xFFFFFFFEu)

typedef struct SDL_AudioSpec {
  SDL_AudioFormat format;
  int channels;
  int freq;
} SDL_AudioSpec;

/* Takes a spec, not a pointer to one, and evaluates it twice, so the argument must have no side
   effects. Stereo SDL_AUDIO_S16 gives 2 * 2 = 4 bytes. */
#define SDL_AUDIO_FRAMESIZE(x) (SDL_AUDIO_BYTESIZE((x).format) * (x).channels)

typedef struct SDL_AudioStream SDL_AudioStream;

/* Both amounts are in bytes, not sample frames; divide by the frame size of the stream's source
   format to get frames. */
typedef void(SDLCALL *SDL_AudioStreamCallback)(void *userdata, SDL_AudioStream *stream, int additional_amount,
                                               int total_amount);

/* Drivers */
int SDL_GetNumAudioDrivers(void);
const char *SDL_GetAudioDriver(int index);
const char *SDL_GetCurrentAudioDriver(void);

/* Devices */
SDL_AudioDeviceID SDL_OpenAudioDevice(SDL_AudioDeviceID devid, const SDL_AudioSpec *spec);
void SDL_CloseAudioDevice(SDL_AudioDeviceID devid);
bool SDL_GetAudioDeviceFormat(SDL_AudioDeviceID devid, SDL_AudioSpec *spec, int *sample_frames);
bool SDL_PauseAudioDevice(SDL_AudioDeviceID devid);
bool SDL_ResumeAudioDevice(SDL_AudioDeviceID devid);
bool SDL_AudioDevicePaused(SDL_AudioDeviceID devid);
bool SDL_BindAudioStream(SDL_AudioDeviceID devid, SDL_AudioStream *stream);
void SDL_UnbindAudioStream(SDL_AudioStream *stream);
SDL_AudioDeviceID SDL_GetAudioStreamDevice(SDL_AudioStream *stream);

/* Streams */
SDL_AudioStream *SDL_CreateAudioStream(const SDL_AudioSpec *src_spec, const SDL_AudioSpec *dst_spec);
bool SDL_GetAudioStreamFormat(SDL_AudioStream *stream, SDL_AudioSpec *src_spec, SDL_AudioSpec *dst_spec);
bool SDL_SetAudioStreamFormat(SDL_AudioStream *stream, const SDL_AudioSpec *src_spec, const SDL_AudioSpec *dst_spec);
float SDL_GetAudioStreamGain(SDL_AudioStream *stream);
bool SDL_SetAudioStreamGain(SDL_AudioStream *stream, float gain);
bool SDL_PutAudioStreamData(SDL_AudioStream *stream, const void *buf, int len);
int SDL_GetAudioStreamData(SDL_AudioStream *stream, void *buf, int len);
int SDL_GetAudioStreamAvailable(SDL_AudioStream *stream);
int SDL_GetAudioStreamQueued(SDL_AudioStream *stream);
bool SDL_FlushAudioStream(SDL_AudioStream *stream);
bool SDL_ClearAudioStream(SDL_AudioStream *stream);
bool SDL_PauseAudioStreamDevice(SDL_AudioStream *stream);
bool SDL_ResumeAudioStreamDevice(SDL_AudioStream *stream);
bool SDL_AudioStreamDevicePaused(SDL_AudioStream *stream);
bool SDL_LockAudioStream(SDL_AudioStream *stream);
bool SDL_UnlockAudioStream(SDL_AudioStream *stream);
bool SDL_SetAudioStreamGetCallback(SDL_AudioStream *stream, SDL_AudioStreamCallback callback, void *userdata);
void SDL_DestroyAudioStream(SDL_AudioStream *stream);
/* Combines opening a device, creating a stream and binding the two. As in SDL3, the device starts
   paused, so nothing plays until SDL_ResumeAudioStreamDevice is called. */
SDL_AudioStream *SDL_OpenAudioDeviceStream(SDL_AudioDeviceID devid, const SDL_AudioSpec *spec,
                                           SDL_AudioStreamCallback callback, void *userdata);

/* Unsigned 8-bit samples are centred on 0x80, so clearing a buffer with zeros is silent only for
   the other formats. */
int SDL_GetSilenceValueForFormat(SDL_AudioFormat format);

#ifdef __cplusplus
}
#endif

#endif
