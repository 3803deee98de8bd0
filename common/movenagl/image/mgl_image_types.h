// The shared vocabulary of image code: the image information record, format codes and flags,
// lock, buffer, memory and normalisation codes, and the rectangle of every image operation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace MovenaGL {

// {x, y, width, height}.
struct MGLRect {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};
static_assert(sizeof(MGLRect) == 16);

// The image information record; scripts see it as "Image.BufferInfo".
struct MGLImageBufferInfo {
  uint32_t format;      // MGLImageFormat code and flags
  uint32_t depth;       // bits per pixel
  uint32_t width;       // pixels (of one eye for side-by-side images)
  uint32_t height;
  int32_t ptOriginX;    // hot spot
  int32_t ptOriginY;
  uint32_t colorClip;   // transparent key with formatFlagClipping
  int32_t pitchPixel;   // bytes from one pixel to the next
  int32_t pitchLine;    // bytes from one row to the next
  uint32_t reserved;
};
static_assert(sizeof(MGLImageBufferInfo) == 40);
static_assert(offsetof(MGLImageBufferInfo, ptOriginX) == 16);
static_assert(offsetof(MGLImageBufferInfo, pitchPixel) == 28);
static_assert(offsetof(MGLImageBufferInfo, reserved) == 36);

enum MGLImageFormat : uint32_t {
  formatDefaultRGBA = 0,
  formatRGB = 1,
  formatGray = 2,
  formatBGR = 3,
  formatYUV = 4,
  formatHSB = 6,
  formatZ = 0x2005,
  formatDepth = 0x12005,
  formatARGB = 0x04000001,
  formatABGR = 0x04000003,
  formatTypeMask = 0xFFFF,
  formatFlagDepth = 0x00010000,
  formatFlagPalette = 0x01000000,
  formatFlagClipping = 0x02000000,
  formatFlagAlpha = 0x04000000,
  formatFlagNoProductOfAlpha = 0x08000000,
  formatFlagSideBySide = 0x10000000,
};

// A colour model with this bit is block-compressed (BC1, 4 bits per pixel).
constexpr uint32_t kFormatBlockCompressed = 0x1000;

enum MGLImageLockFlags : uint32_t {
  lockRead = 1,
  lockWrite = 2,
  lockReadWrite = 3,
};

enum MGLImageNormalizeFlags : int32_t {
  stereoBoth = -1,
  stereoRight = 0,
  stereoLeft = 1,
  normalizeFormatMergeAnimation = 1,
  normalizeFormatCastSize = 2,
  normalizeFormatCastSizeBottom = 4,
  normalizeFormatRelabel = 0x10,  // internal: change the code without converting
  atlasFlagExpandPOT = 1,
};

enum MGLImageBufferFlags : uint64_t {
  bufferOnMemory = 0,
  bufferNoWritable = 0x1,
  bufferNoReadable = 0x2,
  bufferNonPowerOf2 = 0x8,
  bufferForTexture = 0x10,
  bufferForMipmapTexture = 0x20,
  bufferForRenderTarget = 0x40,
  bufferCubeMapTexture = 0x80,
  bufferOnDeviceOnly = 0x100,
  bufferDeviceRenderBuffer = 0x200,
  bufferMultisample = 0x400,
  bufferCompressedTexture = 0x800,
  bufferTexture3D = 0x1000,
  bufferLayeredTexture = 0x2000,  // no script name
  bufferCarried4000 = 0x4000,     // no script name: carried to memory flag 0x100000
  bufferSampleNoSmooth = 0x10000,
  bufferSampleTiling = 0x20000,
  bufferCompressedFormatMask = 0x7F000000,
};

enum MGLImageMemoryFlags : uint64_t {
  memoryTextureLayout = 0x1,
  memoryPowerOf2 = 0x2,
  memoryExactPitch = 0x4,
  memoryNoPixels = 0x8,
  memoryNotReadable = 0x10,
  memoryNotWritable = 0x20,
  memoryMipmap = 0x100,
  memoryCubeMap = 0x200,
  memoryTexture3D = 0x400,
  memoryMultisample = 0x800,
  memoryCubeFaceMask = 0x7000,
  memoryCubeFaceShift = 12,
  memoryDeviceRenderBuffer = 0x8000,
  memoryCompressed = 0x10000,
  memoryNoSmooth = 0x20000,
  memoryTiling = 0x40000,
  memoryLayered = 0x80000,
  memoryCarried100000 = 0x100000,
  memoryCompressedFormatMask = 0x7F000000,
  memoryLayerIndexShift = 32,
};

// Buffer flags to memory flags and back (one fixed mapping).
uint64_t mglMemoryFlagsFromBufferFlags(uint64_t bufferFlags);
// The buffer flags that describe a block; hasPixels false adds bufferOnDeviceOnly.
uint64_t mglBufferFlagsFromMemoryFlags(uint64_t memoryFlags, bool hasPixels);
// The reduced mapping used when texture properties are taken away.
uint64_t mglDenormalizeMemoryFlags(uint64_t bufferFlags);

// Results shared by the image operations.
enum : int32_t {
  kMGLOk = 0,
  kMGLFailed = 1,
  kMGLInvalid = 3,
};

// The smallest power of two >= v (v itself when it is one; 1 for 0).
uint64_t mglNextPowerOfTwo(uint64_t v);

}  // namespace MovenaGL
