/*
 * Translates between the flags a caller asks a buffer with and the flags kept on image memory, and
 * rounds sizes up to powers of two. Flags with a direct counterpart go through one shared table in
 * both directions; texture layout, missing pixels and compressed formats are handled by hand
 * around it. The round trip is not exact: a render target comes back as a non-power-of-two
 * texture.
 */
#include "common/movenagl/image/mgl_image_types.h"

namespace MovenaGL {

namespace {

// Buffer flag -> memory flag pairs that map one to one.
struct FlagPair {
  uint64_t buffer;
  uint64_t memory;
};
constexpr FlagPair kDirectPairs[] = {
    {bufferNoReadable, memoryNotReadable},
    {bufferNoWritable, memoryNotWritable},
    {bufferForMipmapTexture, memoryMipmap},
    {bufferCubeMapTexture, memoryCubeMap},
    {bufferTexture3D, memoryTexture3D},
    {bufferMultisample, memoryMultisample},
    {bufferDeviceRenderBuffer, memoryDeviceRenderBuffer},
    {bufferCompressedTexture, memoryCompressed},
    {bufferSampleNoSmooth, memoryNoSmooth},
    {bufferSampleTiling, memoryTiling},
    {bufferLayeredTexture, memoryLayered},
    {bufferCarried4000, memoryCarried100000},
};

}  // namespace

uint64_t mglMemoryFlagsFromBufferFlags(uint64_t buffer) {
  uint64_t memory = 0;
  if ((buffer & (bufferForTexture | bufferForRenderTarget)) != 0) {
    // A render target takes the exact pitch even when bufferNonPowerOf2 is not set.
    memory |= (buffer & (bufferNonPowerOf2 | bufferForRenderTarget)) != 0
                  ? memoryTextureLayout | memoryExactPitch
                  : memoryTextureLayout | memoryPowerOf2;
  }
  if ((buffer & bufferOnDeviceOnly) != 0) {
    memory |= memoryNoPixels | memoryNotReadable | memoryNotWritable;
  }
  for (const FlagPair &pair : kDirectPairs) {
    if ((buffer & pair.buffer) != 0) memory |= pair.memory;
  }
  // The format bits keep their positions, and count just when the compressed flag is set.
  if ((buffer & bufferCompressedTexture) != 0) memory |= buffer & bufferCompressedFormatMask;
  return memory;
}

uint64_t mglBufferFlagsFromMemoryFlags(uint64_t memory, bool hasPixels) {
  uint64_t buffer = 0;
  if ((memory & memoryTextureLayout) != 0) {
    buffer |= bufferForTexture;
    if ((memory & memoryPowerOf2) == 0) buffer |= bufferNonPowerOf2;
  }
  // Decided by the caller's hasPixels; memoryNoPixels is not consulted.
  if (!hasPixels) buffer |= bufferOnDeviceOnly;
  for (const FlagPair &pair : kDirectPairs) {
    if ((memory & pair.memory) != 0) buffer |= pair.buffer;
  }
  if ((memory & memoryCompressed) != 0) buffer |= memory & memoryCompressedFormatMask;
  return buffer;
}

// Leaves out layout, pixel presence and access flags, which the full translation would set.
uint64_t mglDenormalizeMemoryFlags(uint64_t buffer) {
  constexpr FlagPair kReduced[] = {
      {bufferForMipmapTexture, memoryMipmap},   {bufferCubeMapTexture, memoryCubeMap},
      {bufferTexture3D, memoryTexture3D},       {bufferMultisample, memoryMultisample},
      {bufferDeviceRenderBuffer, memoryDeviceRenderBuffer},
      {bufferCompressedTexture, memoryCompressed}, {bufferLayeredTexture, memoryLayered},
      {bufferSampleNoSmooth, memoryNoSmooth},   {bufferSampleTiling, memoryTiling},
  };
  uint64_t memory = 0;
  for (const FlagPair &pair : kReduced) {
    if ((buffer & pair.buffer) != 0) memory |= pair.memory;
  }
  return memory;
}

uint64_t mglNextPowerOfTwo(uint64_t v) {
  if (v <= 1) return 1;
  // Keeps exact powers unchanged: 8 becomes 7, fills to 7 and returns 8, while 5 becomes 4, fills
  // to 7 and gives 8. Above 2^63 the result wraps to 0.
  --v;
  v |= v >> 1;
  v |= v >> 2;
  v |= v >> 4;
  v |= v >> 8;
  v |= v >> 16;
  v |= v >> 32;
  return v + 1;
}

}  // namespace MovenaGL
