// The pixel kernels over buffers in machine memory. Each buffer record names its pixels and
// palette by machine address; before a kernel runs, every byte it may touch (all rows and
// columns the record describes, whichever way its pitches point) and the palette's entries
// must lie in their regions, else the record's message and nothing is touched.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "common/movenagl/pixel/mgl_pixel_kernels.h"
#include "common/movenagl/pixel/mgl_tone_filter.h"
#include "bindings/lindrel/natives/binding_memory.h"
#include "bindings/lindrel/natives/graphics_natives.h"
#include "vm/natives/family_support.h"
#include "vm/natives/native_tables.h"

namespace BVSMovena2 {

// An image buffer as machine code describes it.
struct VMImageBuffer {
  // Takes the first 40 bytes, as the asserts on the offsets below require.
  MovenaGL::MGLImageBufferInfo info;
  uint64_t palette;  // machine address of the u32 entries, or 0
  uint64_t pixels;   // machine address of the first (top left) pixel, or 0
};
// Machine code lays this record out itself, so size and offsets are a binary contract: 40 bytes of
// info and two 8-byte addresses make 56. A change to MGLImageBufferInfo that moves them stops the
// build here.
static_assert(sizeof(VMImageBuffer) == 56);
static_assert(offsetof(VMImageBuffer, palette) == 40);
static_assert(offsetof(VMImageBuffer, pixels) == 48);

namespace {

constexpr uint64_t kKernelPaletteBytes = 256 * 4;  // a paletted pixel indexes by its low byte

// The register is 64 bits wide and the result is sign-extended into it, so -1 reads as -1 there
// and not as 4294967295.
void SetKernelResult(ProcessorContext *context, int32_t result) {
  ResultRegister(context) = static_cast<uint64_t>(static_cast<int64_t>(result));
}

// Builds a kernel buffer from the record at `address`. False: the record, its pixel area or
// the palette of a paletted record is not where it claims to be (a null record included).
bool ReadKernelRecord(ProcessorContext *context, uint64_t address, MovenaGL::MGLImageMemory &buffer) {
  const uint8_t *bytes = CheckPointer(context, address, sizeof(VMImageBuffer));
  if (bytes == nullptr) return false;
  VMImageBuffer record;
  // The fields are checked and used from this local copy, so machine code running on another
  // processor cannot change a size or pitch between the check and the kernel. The copy also asks
  // no alignment of the address.
  std::memcpy(&record, bytes, sizeof record);
  // Whatever machine code left in the reserved field does not reach the kernel.
  record.info.reserved = 0;
  uint8_t *pixels = nullptr;
  // Translates the pixel address to a host pointer as well as checking the area. Code that walks
  // the pixels itself, such as ForEachKernelPixel, still tests that pointer for null.
  if (!CheckPixelArea(context, record.info, record.pixels, pixels)) return false;
  uint32_t *palette = nullptr;
  // Two probes tell two cases apart. An address where not even one entry translates counts as no
  // palette; one that translates but has fewer than 1024 bytes behind it fails a paletted record.
  // A palette of 200 entries, 800 bytes at the end of its region, is therefore refused for a
  // paletted format and ignored for others.
  if (record.palette != 0 && CheckPointer(context, record.palette, 4) != nullptr) {
    uint8_t *entries = CheckPointer(context, record.palette, kKernelPaletteBytes);
    const bool paletted = (record.info.format & MovenaGL::formatFlagPalette) != 0;
    if (entries == nullptr && paletted) return false;
    // Palettes are only read for paletted formats; a short one elsewhere is never used.
    if (paletted) palette = reinterpret_cast<uint32_t *>(entries);
  }
  // Written only on success. The buffer points straight into machine memory, so what a kernel
  // writes is seen by machine code with no copy back.
  buffer = MovenaGL::mglMakeImageBuffer(record.info, pixels, palette);
  return true;
}

// An optional rectangle: one that does not translate counts as none.
const MovenaGL::MGLRect *KernelRectangle(ProcessorContext *context, uint64_t address, MovenaGL::MGLRect &rect) {
  // The result points at the caller's rect, which must therefore outlive the kernel call. The
  // values are a copy, so they stay the same during the kernel's run.
  const uint8_t *bytes = CheckPointer(context, address, sizeof rect);
  if (bytes == nullptr) return nullptr;
  std::memcpy(&rect, bytes, sizeof rect);
  return &rect;
}

using KernelCopyFunction = int32_t (*)(MovenaGL::MGLImageMemory *, const MovenaGL::MGLImageMemory *, int32_t,
                                       int32_t, const MovenaGL::MGLRect *);

// (imgDst, imgSrc, x, y, rect) kernels.
template <KernelCopyFunction Kernel>
const wchar_t *CopyKernelNative(ProcessorContext *c, uint64_t *a, const wchar_t *dstMessage,
                                const wchar_t *srcMessage) {
  // Shared body of the kernels with this signature. A returned text reports a bad argument and the
  // kernel has not run; null means it ran, with its own code in the result register. The
  // destination is checked first, so its message wins when both records are bad.
  NativeArguments args(c, a);
  MovenaGL::MGLImageMemory dst{}, src{};
  if (!ReadKernelRecord(c, args[0], dst)) return dstMessage;
  if (!ReadKernelRecord(c, args[1], src)) return srcMessage;
  MovenaGL::MGLRect rect{};
  // The positions arrive in 64-bit slots and only their low 32 bits are used, which keeps negative
  // offsets: 0xFFFFFFFFFFFFFFFF becomes -1.
  SetKernelResult(c, Kernel(&dst, &src, static_cast<int32_t>(args[2]), static_cast<int32_t>(args[3]),
                            KernelRectangle(c, args[4], rect)));
  return nullptr;
}

const wchar_t *KernelNative_Copy(ProcessorContext *c, uint64_t *a) {
  return CopyKernelNative<MovenaGL::mglCopyImageBuffer>(c, a, L"invalid pointer for imgDst of mglCopyImageBuffer",
                                                        L"invalid pointer for imgSrc of mglCopyImageBuffer");
}
const wchar_t *KernelNative_Blend(ProcessorContext *c, uint64_t *a) {
  return CopyKernelNative<MovenaGL::mglBlendImageBuffer>(c, a, L"invalid pointer for imgDst of mglBlendImageBuffer",
                                                         L"invalid pointer for imgSrc of mglBlendImageBuffer");
}
const wchar_t *KernelNative_BlendBack(ProcessorContext *c, uint64_t *a) {
  return CopyKernelNative<MovenaGL::mglBlendBackImageBuffer>(
      c, a, L"invalid pointer for imgDst of mglBlendBackImageBuffer", L"invalid pointer for imgSrc of mglBlendBackImageBuffer");
}
const wchar_t *KernelNative_AdditionalBlend(ProcessorContext *c, uint64_t *a) {
  return CopyKernelNative<MovenaGL::mglAdditionalBlendImageBuffer>(
      c, a, L"invalid pointer for imgDst of mglAdditionalBlendImageBuffer",
      L"invalid pointer for imgSrc of mglAdditionalBlendImageBuffer");
}
const wchar_t *KernelNative_MultiplierBlend(ProcessorContext *c, uint64_t *a) {
  return CopyKernelNative<MovenaGL::mglMultiplierBlendImageBuffer>(
      c, a, L"invalid pointer for imgDst of mglMultiplierBlendImageBuffer",
      L"invalid pointer for imgSrc of mglMultiplierBlendImageBuffer");
}
const wchar_t *KernelNative_Convert(ProcessorContext *c, uint64_t *a) {
  return CopyKernelNative<MovenaGL::mglConvertImageBuffer>(
      c, a, L"invalid pointer for imgDst of mglConvertImageBuffer", L"invalid pointer for imgSrc of mglConvertImageBuffer");
}

const wchar_t *KernelNative_Fill(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MovenaGL::MGLImageMemory buffer{};
  if (!ReadKernelRecord(c, args[0], buffer)) return L"invalid pointer for imgbuf of mglFillImageBuffer";
  // The kernel reads at most four bytes of the fill pixel.
  const uint8_t *value = CheckPointer(c, args[1], 4);
  // Four readable bytes are required whatever the pixel size of the buffer, because the copy below
  // takes them all.
  if (value == nullptr) return L"invalid pointer for pxcmp of mglFillImageBuffer";
  uint8_t pixel[4];
  std::memcpy(pixel, value, sizeof pixel);
  MovenaGL::MGLRect rect{};
  SetKernelResult(c, MovenaGL::mglFillImageBuffer(&buffer, pixel, KernelRectangle(c, args[2], rect)));
  return nullptr;
}

const wchar_t *KernelNative_EnlargeHalf(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MovenaGL::MGLImageMemory dst{}, src{};
  // The two records carry their own sizes and there is no position or rectangle, so this kernel
  // does not fit CopyKernelNative.
  if (!ReadKernelRecord(c, args[0], dst)) return L"invalid pointer for imgDst of mglEnlargeHalfImageBuffer";
  if (!ReadKernelRecord(c, args[1], src)) return L"invalid pointer for imgSrc of mglEnlargeHalfImageBuffer";
  SetKernelResult(c, MovenaGL::mglEnlargeHalfImageBuffer(&dst, &src));
  return nullptr;
}

const wchar_t *KernelNative_OrthogonalRotate(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MovenaGL::MGLImageMemory dst{}, src{};
  if (!ReadKernelRecord(c, args[0], dst)) return L"invalid pointer for imgDst of mglOrthogonalRotateImageBuffer";
  if (!ReadKernelRecord(c, args[1], src)) return L"invalid pointer for imgSrc of mglOrthogonalRotateImageBuffer";
  SetKernelResult(c, MovenaGL::mglOrthogonalRotateImageBuffer(&dst, &src, static_cast<int32_t>(args[2])));
  return nullptr;
}

const wchar_t *KernelNative_ApplyToneFilter(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MovenaGL::MGLImageMemory buffer{};
  if (!ReadKernelRecord(c, args[0], buffer)) return L"invalid pointer for imgbuf of mglApplyToneImageFilter";
  MovenaGL::MGLRect rect{};
  const MovenaGL::MGLRect *area = KernelRectangle(c, args[1], rect);
  // Tables are copied so the kernel reads nothing a concurrent reallocation could move.
  uint8_t tables[4][256];
  // All four start null. A channel whose table is absent or has fewer than 256 readable bytes
  // stays null without a message, so machine code can pass 0 for it.
  const uint8_t *channels[4] = {};
  for (uint32_t i = 0; i < 4; ++i) {
    // Arguments 2 to 5 are the four channel tables. Each has one entry for every value of a byte,
    // so all 256 must be readable.
    if (const uint8_t *table = CheckPointer(c, args[2 + i], 256)) {
      std::memcpy(tables[i], table, 256);
      channels[i] = tables[i];
    }
  }
  SetKernelResult(c, MovenaGL::mglApplyToneImageFilter(&buffer, area, channels[0], channels[1], channels[2],
                                                       channels[3]));
  return nullptr;
}

const wchar_t *KernelNative_BlendWithAlphaChannel(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MovenaGL::MGLImageMemory dst{}, alpha{};
  if (!ReadKernelRecord(c, args[0], dst)) return L"invalid pointer for imgDst of mglBlendWithAlphaChannel";
  if (!ReadKernelRecord(c, args[1], alpha)) return L"invalid pointer for imgAlpha of mglBlendWithAlphaChannel";
  MovenaGL::MGLRect rect{};
  // Arguments 2 to 5 are passed on in their order as 32-bit integers; the rectangle comes last, in
  // argument 6.
  SetKernelResult(c, MovenaGL::mglBlendWithAlphaChannel(&dst, &alpha, static_cast<int32_t>(args[2]),
                                                        static_cast<int32_t>(args[3]), static_cast<int32_t>(args[4]),
                                                        static_cast<int32_t>(args[5]), KernelRectangle(c, args[6], rect)));
  return nullptr;
}

const wchar_t *KernelNative_GaussianBlur(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MovenaGL::MGLImageMemory dst{}, src{}, temp{};
  if (!ReadKernelRecord(c, args[0], dst)) return L"invalid pointer for imgDst of mglGaussianBlur";
  if (!ReadKernelRecord(c, args[1], src)) return L"invalid pointer for imgSrc of mglGaussianBlur";
  // The scratch buffer belongs to the caller and is checked like the others, since it too is
  // handed to the kernel as writable memory.
  if (!ReadKernelRecord(c, args[2], temp)) return L"invalid pointer for imgTemp of mglGaussianBlur";
  double deviation = 0;
  const uint64_t bits = args[3];
  // The argument slot holds the bit pattern of a double, so it is copied and not converted: 1.5
  // arrives as 0x3FF8000000000000, which a numeric cast would turn into about 4.6e18.
  std::memcpy(&deviation, &bits, sizeof deviation);
  // The radius is a 64-bit integer that the kernel limits: one beyond 32 bits is saturated,
  // not cut to its low half.
  const int64_t radius = std::clamp<int64_t>(static_cast<int64_t>(args[4]), INT32_MIN, INT32_MAX);
  // Machine code passes the deviation before the radius, while the kernel takes the radius first.
  SetKernelResult(c, MovenaGL::mglGaussianBlur(&dst, &src, &temp, static_cast<int32_t>(radius),
                                               static_cast<float>(deviation)));
  return nullptr;
}

// Runs `change` over every 32-bit pixel of a buffer with 4-byte pixels; 1 for any other.
template <class PixelChange>
int32_t ForEachKernelPixel(const MovenaGL::MGLImageMemory &buffer, PixelChange change) {
  const MovenaGL::MGLImageBufferInfo &info = buffer.info;
  // The order of these tests decides the answer: a wrong format gives 1 even for an empty buffer,
  // and an empty 32-bit buffer gives 0 even without pixels. Only a buffer with something to change
  // needs a pixel pointer, and lacks it with 3.
  if (info.depth != 32 || info.pitchPixel != 4) return 1;
  if (info.width == 0 || info.height == 0) return 0;
  if (buffer.pixels == nullptr) return 3;
  uint8_t *row = buffer.pixels;
  // Rows are reached by pitchLine and not by width * 4, so padding between rows is left alone.
  for (uint32_t y = 0; y < info.height; ++y, row += info.pitchLine) {
    uint8_t *pixel = row;
    for (uint32_t x = 0; x < info.width; ++x, pixel += 4) change(pixel);
  }
  return 0;
}

const wchar_t *KernelNative_MultiplyRGBAlpha(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MovenaGL::MGLImageMemory buffer{};
  if (!ReadKernelRecord(c, args[0], buffer)) return L"invalid pointer for imgbuf of mglMultiplyImageRGBAlpha";
  SetKernelResult(c, ForEachKernelPixel(buffer, [](uint8_t *pixel) {
                    uint32_t v;
                    std::memcpy(&v, pixel, 4);
                    // Adding 1 lets a shift by 8 stand in for a division by 255: alpha 255 becomes
                    // 256 and leaves colours unchanged, alpha 0 becomes 1 and takes each to 0. For
                    // 0x80FF8040 the factor is 129, giving 255 to 128, 128 to 64 and 64 to 32, so
                    // 0x80804020.
                    const uint32_t alpha = (v >> 24) + 1;
                    // Two channels share one multiplication. Each product is at most 255 * 256 =
                    // 65280, which fits the 16 bits between them, so the lower cannot carry into
                    // the upper; the mask then drops the fraction bits. Alpha itself is put back
                    // unscaled.
                    v = ((((v & 0x00FF00FFu) * alpha) >> 8) & 0x00FF00FFu) |
                        ((((v & 0x0000FF00u) * alpha) >> 8) & 0x0000FF00u) | (v & 0xFF000000u);
                    std::memcpy(pixel, &v, 4);
                  }));
  return nullptr;
}

const wchar_t *KernelNative_MakeGray(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MovenaGL::MGLImageMemory buffer{};
  if (!ReadKernelRecord(c, args[0], buffer)) return L"invalid pointer for imgbuf of mglMakeGrayImageFromRGB";
  SetKernelResult(c, ForEachKernelPixel(buffer, [](uint8_t *pixel) {
                    // The weights add up to 256, so white stays 255 and the result fits a byte.
                    // Pure red, 255 in pixel[2], gives 19125 >> 8 = 74. The fourth byte is not
                    // touched.
                    const auto gray = static_cast<uint8_t>((pixel[2] * 75u + pixel[1] * 149u + pixel[0] * 32u) >> 8);
                    pixel[0] = pixel[1] = pixel[2] = gray;
                  }));
  return nullptr;
}

const wchar_t *KernelNative_PutChannel(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MovenaGL::MGLImageMemory dst{}, src{};
  if (!ReadKernelRecord(c, args[0], dst)) return L"invalid pointer for imgDst of mglPutImageChannelTo";
  // The source record is argument 2, not 1: each buffer is followed by its channel number.
  if (!ReadKernelRecord(c, args[2], src)) return L"invalid pointer for imgSrc of mglPutImageChannelTo";
  MovenaGL::MGLRect rect{};
  const MovenaGL::MGLRect *area = KernelRectangle(c, args[6], rect);
  const auto dstChannel = static_cast<int64_t>(static_cast<int32_t>(args[1]));
  const auto srcChannel = static_cast<int64_t>(static_cast<int32_t>(args[3]));
  // A channel is a byte offset within a pixel, so a 4-byte pixel has 0 to 3. Anything beyond would
  // reach into the neighbouring pixel, and past the checked area at the last one; it answers 3
  // with nothing written.
  if (dstChannel < 0 || dstChannel >= dst.info.pitchPixel || srcChannel < 0 || srcChannel >= src.info.pitchPixel) {
    SetKernelResult(c, 3);
    return nullptr;
  }
  MovenaGL::MGLImageMemory dstView{}, srcView{};
  // The views describe the overlapping part of both buffers after the position and rectangle are
  // applied. A non-zero code goes to machine code as the result, with nothing copied.
  const int32_t clipped = MovenaGL::mglClipImageBuffers(&dstView, &srcView, &dst, &src, static_cast<int32_t>(args[4]),
                                                        static_cast<int32_t>(args[5]), area);
  if (clipped != 0) {
    SetKernelResult(c, clipped);
    return nullptr;
  }
  if (dstView.pixels == nullptr || srcView.pixels == nullptr) {
    SetKernelResult(c, 3);
    return nullptr;
  }
  uint8_t *dstRow = dstView.pixels + dstChannel;
  const uint8_t *srcRow = srcView.pixels + srcChannel;
  // The destination view alone sets the loop bounds, so this relies on the clip giving both views
  // the same size. The pitches stay separate: filling byte 3 of 4-byte pixels from a 1-byte mask
  // steps by 4 on one side and by 1 on the other.
  for (uint32_t y = 0; y < dstView.info.height;
       ++y, dstRow += dstView.info.pitchLine, srcRow += srcView.info.pitchLine) {
    uint8_t *to = dstRow;
    const uint8_t *from = srcRow;
    for (uint32_t x = 0; x < dstView.info.width;
         ++x, to += dstView.info.pitchPixel, from += srcView.info.pitchPixel) {
      *to = *from;
    }
  }
  SetKernelResult(c, 0);
  return nullptr;
}

}  // namespace

void InstallImageKernelNatives() {
  // The names are what the natives are looked up by, so they must match the machine code's
  // spelling exactly. They are string literals and outlive this local table.
  const struct {
    const wchar_t *name;
    SystemCallNative function;
  } rows[] = {
      {L"MovenaGL_mglAdditionalBlendImageBuffer", KernelNative_AdditionalBlend},
      {L"MovenaGL_mglApplyToneImageFilter", KernelNative_ApplyToneFilter},
      {L"MovenaGL_mglBlendBackImageBuffer", KernelNative_BlendBack},
      {L"MovenaGL_mglBlendImageBuffer", KernelNative_Blend},
      {L"MovenaGL_mglBlendWithAlphaChannel", KernelNative_BlendWithAlphaChannel},
      {L"MovenaGL_mglConvertImageBuffer", KernelNative_Convert},
      {L"MovenaGL_mglCopyImageBuffer", KernelNative_Copy},
      {L"MovenaGL_mglEnlargeHalfImageBuffer", KernelNative_EnlargeHalf},
      {L"MovenaGL_mglFillImageBuffer", KernelNative_Fill},
      {L"MovenaGL_mglGaussianBlur", KernelNative_GaussianBlur},
      {L"MovenaGL_mglMakeGrayImageFromRGB", KernelNative_MakeGray},
      {L"MovenaGL_mglMultiplierBlendImageBuffer", KernelNative_MultiplierBlend},
      {L"MovenaGL_mglMultiplyImageRGBAlpha", KernelNative_MultiplyRGBAlpha},
      {L"MovenaGL_mglOrthogonalRotateImageBuffer", KernelNative_OrthogonalRotate},
      {L"MovenaGL_mglPutImageChannelTo", KernelNative_PutChannel},
  };
  for (const auto &row : rows) InstallSystemCallRow(row.name, row.function);
}

}  // namespace BVSMovena2
