// `Image`'s pixel methods: transfers between two images and filters on one, each locking the
// destination before the source and unlocking in the opposite order within the call.
#include <cstring>

#include "bindings/calmeth/imaging/cm_image_members.h"
#include "bindings/calmeth/imaging/cm_locked_image.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/memory/cm_structured_pointer.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "common/movenagl/pixel/mgl_pixel_kernels.h"
#include "common/movenagl/pixel/mgl_tone_filter.h"

namespace Calmeth {

namespace image_members {

namespace {

using MovenaGL::MGLImageMemory;
using MovenaGL::MGLImageObject;

// The same value goes to the lock and to its matching unlock. The read-write value 3 includes the
// read bit 1, which the blending methods need because they read the old destination pixels before
// writing.
constexpr uint32_t kLockRead = 1;
constexpr uint32_t kLockReadWrite = 3;
// One byte for each possible value of an 8-bit channel, 0 to 255.
constexpr uint64_t kToneBytes = 256;

// Callers return nullptr at once when this gives null, before any lock is taken or result object
// made.
MGLImageObject *ImageThis(CMContext *ctx, CMObject *self) {
  return ResolveEngineThis<MGLImageObject>(ctx, self, CMThisForm::kPlain, L"Image", nullptr);
}

// Null stands for two cases: the argument holds no engine object, or it holds one that is not an
// image.
MGLImageObject *ImageArgument(const CMNativeArguments &args, uint32_t i) {
  SSystem::SObject *engine = ResolveEngineObject(args.GetObject(i));
  return engine != nullptr ? BSLCast<MGLImageObject>(engine) : nullptr;
}

// A rectangle argument: a structure of 16 bytes copied out, else none (the whole source).
const MovenaGL::MGLRect *RectArgument(const CMNativeArguments &args, uint32_t i, MovenaGL::MGLRect &rect) {
  CMObject *value = args.GetObject(i);
  value = value != nullptr ? value->Dereference() : nullptr;
  // The type is checked after dereferencing, so a reference to a structure works as well as the
  // structure itself. A null value fails the same test.
  if (BSLCast<CMStructuredPointer>(value) == nullptr) return nullptr;
  const uint8_t *at = ViewBytes(value, sizeof rect);
  if (at == nullptr) return nullptr;
  std::memcpy(&rect, at, sizeof rect);
  // The result points into the caller's `rect`, not into script memory, so that variable must stay
  // alive until the kernel has returned.
  return &rect;
}

// Keeps the low 32 bits of the script's 64-bit integer: 0x100000001 becomes 1, and 0xFFFFFFFF
// becomes -1. The fallback is used for offsets that were left out.
int32_t Low32(const CMNativeArguments &args, uint32_t i, int64_t fallback = 0) {
  return static_cast<int32_t>(args.GetInteger(i, fallback));
}

// The steps every two-image method shares: `this` and the source unwrapped (false for a
// missing source), the destination locked before the source; operation(destination, source,
// arguments) gives the engine result.
template <class Operation>
CMObject *TwoImages(CMContext *ctx, CMObject *self, CMObject **arguments, uint32_t count, Operation operation) {
  MGLImageObject *image = ImageThis(ctx, self);
  if (image == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  MGLImageObject *source = ImageArgument(args, 0);
  if (source == nullptr) return ctx->NewBoolean(false);
  // Declaration order is what fixes the lock order. The destructors run in reverse, so the source
  // is unlocked first; swapping these two lines would swap both sequences.
  CMLockedImage destination(image, kLockReadWrite);
  CMLockedImage from(source, kLockRead);
  // Kernels report success as 0, which becomes true here. The return value is built before the
  // destructors run, so the kernel works with both locks held.
  return ctx->NewBoolean(operation(destination.Record(), from.Record(), args) == 0);
}

using Transfer = int32_t (*)(MGLImageMemory *, const MGLImageMemory *, int32_t, int32_t, const MovenaGL::MGLRect *);

// this ← kernel(this, source at (x, y), rectangle).
CMObject *Transferred(CMContext *ctx, CMObject *self, CMObject **arguments, uint32_t count, Transfer kernel) {
  return TwoImages(ctx, self, arguments, count,
                   [kernel](MGLImageMemory *dst, const MGLImageMemory *src, const CMNativeArguments &args) {
                     // Storage for the copied rectangle; it lasts for the whole kernel call below.
                     MovenaGL::MGLRect rect;
                     return kernel(dst, src, Low32(args, 1), Low32(args, 2), RectArgument(args, 3, rect));
                   });
}

int32_t HalfBlend(MGLImageMemory *dst, const MGLImageMemory *src, int32_t x, int32_t y, const MovenaGL::MGLRect *rect) {
  // The loop steps 4 bytes per pixel and averages whole 32-bit words, so other pixel sizes are
  // refused before anything is written. Any nonzero return ends up as false in the script.
  if (dst->info.pitchPixel != 4 || src->info.pitchPixel != 4) return 3;
  MGLImageMemory to, from;
  // The clip applies the offset and rectangle and describes the shared region in `to` and `from`.
  // The loop takes its width and height from `to` alone, so it relies on `from` covering the same
  // size.
  if (MovenaGL::mglClipImageBuffers(&to, &from, dst, src, x, y, rect) != 0) return 1;
  if (to.pixels == nullptr || from.pixels == nullptr) return 3;
  for (uint32_t line = 0; line < to.info.height; ++line) {
    uint8_t *d = to.pixels + static_cast<int64_t>(line) * to.info.pitchLine;
    const uint8_t *s = from.pixels + static_cast<int64_t>(line) * from.info.pitchLine;
    for (uint32_t i = 0; i < to.info.width; ++i) {
      uint32_t a, b;
      std::memcpy(&a, d + 4 * i, 4);
      std::memcpy(&b, s + 4 * i, 4);
      // Averages the four bytes at once, alpha included. Masking with 0x7F drops the bit that each
      // shift would push into the neighbouring byte, and the last term restores the 1 lost when
      // both low bits are set. For 0xFF and 0x01 this is 0x7F + 0x00 + 1 = 0x80; for 3 and 2 it is
      // 1 + 1 + 0 = 2, rounded down.
      const uint32_t half = ((a >> 1) & 0x7F7F7F7Fu) + ((b >> 1) & 0x7F7F7F7Fu) + (a & b & 0x01010101u);
      std::memcpy(d + 4 * i, &half, 4);
    }
  }
  return 0;
}

}  // namespace

CMObject *CopyImage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return Transferred(ctx, self, arguments, count, &MovenaGL::mglCopyImageBuffer);
}

CMObject *BlendImage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return Transferred(ctx, self, arguments, count, &MovenaGL::mglBlendImageBuffer);
}

CMObject *HalfBlendImage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return Transferred(ctx, self, arguments, count, &HalfBlend);
}

CMObject *ConvertImage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return Transferred(ctx, self, arguments, count, &MovenaGL::mglConvertImageBuffer);
}

CMObject *EnlargeHalfImage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  // The source is the sole argument used: no offset or rectangle is read, and the kernel gets the
  // two whole records.
  return TwoImages(ctx, self, arguments, count, [](MGLImageMemory *dst, const MGLImageMemory *src, const CMNativeArguments &) {
    return MovenaGL::mglEnlargeHalfImageBuffer(dst, src);
  });
}

CMObject *OrthogonalRotate(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return TwoImages(ctx, self, arguments, count,
                   [](MGLImageMemory *dst, const MGLImageMemory *src, const CMNativeArguments &args) {
                     return MovenaGL::mglOrthogonalRotateImageBuffer(dst, src, Low32(args, 1));
                   });
}

CMObject *BlendWithAlphaChannel(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return TwoImages(ctx, self, arguments, count,
                   [](MGLImageMemory *dst, const MGLImageMemory *alpha, const CMNativeArguments &args) {
                     MovenaGL::MGLRect rect;
                     return MovenaGL::mglBlendWithAlphaChannel(dst, alpha, Low32(args, 1), Low32(args, 2), Low32(args, 3),
                                                               Low32(args, 4), RectArgument(args, 5, rect));
                   });
}

CMObject *FillImage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLImageObject *image = ImageThis(ctx, self);
  if (image == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  // The cast keeps the bit pattern, so a script value of -1 fills with 0xFFFFFFFF.
  const uint32_t argb = static_cast<uint32_t>(args.GetInteger(0, 0));
  CMLockedImage locked(image, kLockReadWrite);
  MovenaGL::MGLRect rect;
  const MovenaGL::MGLRect *area = RectArgument(args, 1, rect);
  return ctx->NewBoolean(MovenaGL::mglFillImageBuffer(locked.Record(), &argb, area) == 0);
}

CMObject *MultiplyImageRGBAlpha(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLImageObject *image = ImageThis(ctx, self);
  if (image == nullptr) return nullptr;
  CMLockedImage locked(image, kLockReadWrite);
  const MGLImageMemory *record = locked.Record();
  // The arithmetic below expects alpha in the top byte of a 4-byte word, so both the depth and the
  // pixel step are tested.
  if (record->info.depth != 32 || record->info.pitchPixel != 4) return ctx->NewBoolean(false);
  // An image without rows has nothing to multiply and counts as success; null pixels with rows
  // left to process give false.
  if (record->pixels == nullptr) return ctx->NewBoolean(record->info.height == 0);
  for (uint32_t line = 0; line < record->info.height; ++line) {
    uint8_t *row = record->pixels + static_cast<int64_t>(line) * record->info.pitchLine;
    for (uint32_t i = 0; i < record->info.width; ++i) {
      uint32_t w;
      std::memcpy(&w, row + 4 * i, 4);
      // Adding 1 lets a shift by 8 replace a division by 255. Alpha 255 gives 256 and leaves
      // colours unchanged, alpha 0 gives 1 and turns every colour into 0, and alpha 128 turns 200
      // into 200 * 129 >> 8 = 100.
      const uint32_t m = (w >> 24) + 1;
      // Red and blue are scaled in one multiplication because they lie 16 bits apart: the largest
      // product, 0xFF * 256 = 0xFF00, stays inside its own 16 bits. Green is scaled separately,
      // and the alpha byte is carried over as it was.
      w = (w & 0xFF000000u) | ((((w & 0x00FF00FFu) * m) >> 8) & 0x00FF00FFu) | ((((w & 0x0000FF00u) * m) >> 8) & 0x0000FF00u);
      std::memcpy(row + 4 * i, &w, 4);
    }
  }
  return ctx->NewBoolean(true);
}

// A tone table must hold its 256 entries; a shorter view is no table (the identity).
CMObject *FilterToneTable(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLImageObject *image = ImageThis(ctx, self);
  if (image == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  CMLockedImage locked(image, kLockReadWrite);
  MovenaGL::MGLRect rect;
  // The rectangle is looked up only when a fifth argument was passed; otherwise the filter
  // receives a null area.
  const MovenaGL::MGLRect *area = count >= 5 ? RectArgument(args, 4, rect) : nullptr;
  const uint8_t *tables[4];
  // Each table is resolved on its own, so a script can supply one channel's table and leave the
  // others out.
  for (uint32_t i = 0; i < 4; ++i) tables[i] = ViewBytes(args.GetObject(i), kToneBytes);
  return ctx->NewBoolean(
      MovenaGL::mglApplyToneImageFilter(locked.Record(), area, tables[0], tables[1], tables[2], tables[3]) == 0);
}

CMObject *MakeToneFilter(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  const CMNativeArguments args(arguments, count);
  uint8_t *table = ViewBytes(args.GetObject(0), kToneBytes);
  // A null argument and a view shorter than 256 bytes both end here, before anything is written.
  if (table == nullptr) return RaiseOnce(ctx, L"Image.makeToneFilter 引数が null です", L"NullPointerException");
  // The table is built in local storage and copied over once complete, so the engine function does
  // not work on script memory directly.
  uint8_t made[kToneBytes];
  MovenaGL::mglMakeToneFilter(made, Low32(args, 1), static_cast<uint32_t>(Low32(args, 2)));
  std::memcpy(table, made, kToneBytes);
  return nullptr;
}

}  // namespace image_members

}  // namespace Calmeth
