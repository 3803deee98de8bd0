// The argument forms the sound, audio and media stream classes share: byte buffers given as
// typed pointers (with the bytes they reach), sample formats read from any object with the
// four format members, and per-channel volume arrays.
#pragma once

#include <cstdint>
#include <vector>

#include "common/movenagl/audio/mgl_sound_player.h"

namespace Calmeth {

class CMArray;
class CMContext;
class CMNativeArguments;
class CMObject;

// The most channels a volume array may name: more is refused before anything is allocated.
constexpr int64_t kMaxVolumeChannels = 256;

// A typed-pointer argument over an ArrayBuffer with data: the first byte and how many bytes
// lie from it to the end of what both the pointer's window and the buffer show. Null when the
// argument is no such pointer.
uint8_t *PointerBytes(const CMNativeArguments &args, uint32_t i, uint64_t &reach);

// The members "format", "frequency", "channels" and "bitsPerSample", each cut to 32 bits; a
// missing or non-integer member reads 0.
MovenaGL::MGLSoundFormat ReadSoundFormat(CMContext *ctx, CMObject *object);
// The same members set to the format's fields as "long" values; failures are dropped.
void WriteSoundFormat(CMContext *ctx, CMObject *object, const MovenaGL::MGLSoundFormat &format);
// Bytes of one sample frame; 0 for a format that names none.
uint64_t FrameBytes(const MovenaGL::MGLSoundFormat &format);

// A script array argument, or null.
CMArray *ArrayArgument(const CMNativeArguments &args, uint32_t i);
// The channel count argument: 0 when missing or not an integer; false for a count below 0
// or above kMaxVolumeChannels.
bool ChannelCount(const CMNativeArguments &args, uint32_t i, uint32_t &n);
// Elements 0 to n - 1 as floats; a missing or non-number element gives 0.0.
std::vector<float> ReadVolumes(CMContext *ctx, CMArray *array, uint32_t n);
// Sets elements 0 to n - 1 to the numbers; a failing store is dropped and the next goes on.
void StoreVolumes(CMContext *ctx, CMArray *array, const float *volumes, uint32_t n);

}  // namespace Calmeth
