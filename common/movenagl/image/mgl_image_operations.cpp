// Whole-image operations: pixel reads, clones, the two-image kernels under the lock
// protocol, in-place premultiplication, and filled shape masks.
#include <cmath>
#include <cstring>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_multi_image.h"
#include "common/movenagl/paint/mgl_scan_convert.h"
#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "common/movenagl/pixel/mgl_pixel_kernels.h"
#include "common/movenagl/pixel/mgl_tone_filter.h"

namespace MovenaGL {

namespace {

// Shape masks: eight sub-pixels per pixel and axis; the 1-bit mask keeps within the limits
// of any decoded picture.
constexpr int64_t kShapeSubPixels = 8;
// In sub-pixels, so at eight per pixel a shape may be at most 4096 pixels wide or high.
constexpr int64_t kShapeMaxSide = 32768;
// Also in sub-pixels: divided by the 64 in one pixel this leaves 1048576 pixels, for example a
// shape of 1024 by 1024.
constexpr int64_t kShapeMaxPixels = 0x4000000;

// Destination locked for reading and writing, source for reading; both unlocked afterwards
// (destination last), also when the kernel failed.
template <typename Kernel>
int32_t WithLockedPair(MGLImageObject *dst, MGLImageObject *src, Kernel kernel) {
  // A null dst ends here, but a null src or a failed lock does not: the kernel still runs, with
  // null pixels on that side, so each kernel must cope with that itself.
  if (dst == nullptr) return 3;
  MGLImageBufferInfo di{}, si{};
  void *d = dst->LockBuffer(&di, lockReadWrite, nullptr);
  void *s = src != nullptr ? src->LockBuffer(&si, lockRead, nullptr) : nullptr;
  MGLImageMemory dm = mglMakeImageBuffer(di, d), sm = mglMakeImageBuffer(si, s);
  const int32_t result = kernel(&dm, &sm);
  // A lock that gave null is not open, so it gets no unlock; the flags repeat those the lock was
  // taken with.
  if (s != nullptr) src->UnlockBuffer(lockRead);
  if (d != nullptr) dst->UnlockBuffer(lockReadWrite);
  return result;
}

// Clips both areas; 3 when nothing with pixels is left.
int32_t ClipPair(MGLImageMemory *dv, MGLImageMemory *sv, MGLImageMemory *dst, MGLImageMemory *src, int32_t x,
                 int32_t y, const MGLRect *rect) {
  // Catches the failed locks that WithLockedPair lets through, before the clipping looks at the
  // areas.
  if (dst->pixels == nullptr || src->pixels == nullptr) return 3;
  if (const int32_t clipped = mglClipImageBuffers(dv, sv, dst, src, x, y, rect)) return clipped;
  // An empty overlap counts as an invalid argument here, not as a success that drew nothing. After
  // 0 the callers loop over dv's width and height for both views and test no bounds again.
  if (dv->pixels == nullptr || sv->pixels == nullptr || dv->info.width == 0 || dv->info.height == 0) return 3;
  return 0;
}

// Draws the outline eight times enlarged into a temporary 1-bit mask, then lets
// mglMakeCoverageImageBuffer turn that mask into the 8-bit gray destination. The destination is
// made anew at the size of the shape, and origin tells the caller where its top left pixel lies in
// the coordinates of the points.
int32_t FilledShape(MGLImageObject *destination, float origin[2], const float *points, uint32_t count,
                    float gridStep, bool bezier) {
  // A polygon needs three points to enclose an area, a bezier path four; count is in points, so
  // the array holds twice as many floats.
  if (destination == nullptr || points == nullptr || count < (bezier ? 4u : 3u)) return 3;
  if (!std::isfinite(gridStep) || gridStep <= 0.0f) return 3;
  float minX = points[0], minY = points[1], maxX = points[0], maxY = points[1];
  for (uint32_t i = 0; i < count; ++i) {
    const float px = points[2 * i], py = points[2 * i + 1];
    // Has to be tested point by point: fmin and fmax pass over a NaN, so the bounds would look
    // normal while the bad coordinate still reached the mask.
    if (!std::isfinite(px) || !std::isfinite(py)) return 3;
    minX = std::fmin(minX, px);
    maxX = std::fmax(maxX, px);
    minY = std::fmin(minY, py);
    maxY = std::fmax(maxY, py);
  }
  // The corner is rounded down to a multiple of gridStep, also for negative values: with step 4, a
  // minX of 10.3 gives 8 and a minX of -1 gives -4.
  const float ox = std::floor(minX / gridStep) * gridStep, oy = std::floor(minY / gridStep) * gridStep;
  // Filled in before the size is judged, so origin can be changed even when the call then returns
  // 3.
  if (origin != nullptr) {
    origin[0] = ox;
    origin[1] = oy;
  }
  // The extra 1 leaves room for the last, partly covered pixel: from 8 to a maxX of 20.6 the width
  // is round(13.6) = 14, and the mask is 112 wide.
  const double w = std::round(double{maxX} - ox + 1.0), h = std::round(double{maxY} - oy + 1.0);
  const double maskW = w * kShapeSubPixels, maskH = h * kShapeSubPixels;
  // Written as a negated conjunction so that a NaN size fails too. It must come before the casts
  // below, since converting a double outside the range of uint32_t is undefined.
  if (!(maskW >= 1 && maskH >= 1 && maskW <= kShapeMaxSide && maskH <= kShapeMaxSide &&
        maskW * maskH <= double(kShapeMaxPixels)))
    return 3;
  const auto width = static_cast<uint32_t>(w), height = static_cast<uint32_t>(h);
  MGLImageBufferInfo info{};
  info.format = formatGray;
  info.depth = 8;
  info.width = width;
  info.height = height;
  if (const int32_t result = destination->CreateBuffer(&info, 0, 1, 0)) return result;
  MGLMultiImage mask;
  MGLImageBufferInfo maskInfo{};
  maskInfo.format = formatGray;
  maskInfo.depth = 1;
  maskInfo.width = width * kShapeSubPixels;
  maskInfo.height = height * kShapeSubPixels;
  // The destination already has its new buffer at this point, so a failure from here on leaves it
  // resized but without the shape.
  if (const int32_t result = mask.CreateBuffer(&maskInfo, 0, 1, 0)) return result;
  MGLImageBufferInfo mi{};
  auto *bits = static_cast<uint8_t *>(mask.LockBuffer(&mi, lockReadWrite, nullptr));
  if (bits == nullptr) return 1;
  // The line pitch comes from the lock, because a row of 1-bit pixels may be padded beyond its
  // width.
  const MGLBitMask bitMask{bits, static_cast<int32_t>(mi.width), static_cast<int32_t>(mi.height), mi.pitchLine};
  std::vector<float> scaled(2 * size_t{count});
  for (uint32_t i = 0; i < count; ++i) {
    // Moves the point to the mask's corner, then enlarges it: x 10.3 with a corner at 8 becomes
    // 18.4 sub-pixels.
    scaled[2 * i] = (points[2 * i] - ox) * kShapeSubPixels;
    scaled[2 * i + 1] = (points[2 * i + 1] - oy) * kShapeSubPixels;
  }
  if (bezier) {
    mglFillMaskBezierPath(bitMask, scaled.data(), count);
  } else {
    for (uint32_t i = 2; i < count; ++i) {
      // A fan around the first point: five points give the triangles 0-1-2, 0-2-3 and 0-3-4.
      const float triangle[6] = {scaled[0], scaled[1], scaled[2 * i - 2], scaled[2 * i - 1], scaled[2 * i], scaled[2 * i + 1]};
      mglFillMaskTriangle(bitMask, triangle);
    }
  }
  MGLImageBufferInfo di{};
  void *d = destination->LockBuffer(&di, lockReadWrite, nullptr);
  MGLImageMemory dm = mglMakeImageBuffer(di, d), sm = mglMakeImageBuffer(mi, bits);
  // The mask is still locked here, as bits must stay valid while the coverage is made. A failed
  // destination lock gives 1 but goes on to the unlock of the mask.
  const int32_t result = d != nullptr ? mglMakeCoverageImageBuffer(&dm, &sm) : 1;
  if (d != nullptr) destination->UnlockBuffer(lockReadWrite);
  mask.UnlockBuffer(lockReadWrite);
  return result;
}

}  // namespace

// Reads the stored value of one pixel without converting it. Any failure, an outside position
// included, gives 1 and leaves value untouched.
int32_t MGLImage::GetPixel(MGLImageObject *image, uint32_t *value, int32_t x, int32_t y) {
  if (image == nullptr || value == nullptr) return 1;
  MGLImageBufferInfo info{};
  const auto *pixels = static_cast<const uint8_t *>(image->LockBuffer(&info, lockReadWrite, nullptr));
  if (pixels == nullptr) return 1;
  int32_t result = 1;
  const uint32_t bytes = info.depth / 8;
  // The cast turns a negative coordinate into a huge one, so one comparison checks both ends.
  // Depths below a whole byte, such as the 1-bit mask, are refused.
  if (static_cast<uint32_t>(x) < info.width && static_cast<uint32_t>(y) < info.height && info.depth % 8 == 0 &&
      bytes >= 1 && bytes <= 4) {
    const uint8_t *p = pixels + int64_t{y} * info.pitchLine + int64_t{x} * info.pitchPixel;
    uint32_t v = 0;
    // The lowest address becomes the lowest byte whatever the machine's byte order: the bytes 10
    // 20 30 40 (hex) give 0x40302010, and a 16-bit pixel fills just the low half.
    for (uint32_t i = 0; i < bytes; ++i) v |= uint32_t(p[i]) << (8 * i);
    *value = v;
    result = 0;
  }
  image->UnlockBuffer(lockReadWrite);
  return result;
}

// Takes the raw value from GetPixel, widens it with the unpacker for the depth and then converts
// the colour format. A step for which no kernel is found is skipped, and the value passes on as it
// is.
int32_t MGLImage::GetPixelARGB(MGLImageObject *image, uint32_t *argb, int32_t x, int32_t y) {
  uint32_t raw = 0;
  if (argb == nullptr || GetPixel(image, &raw, x, y) != 0) return 1;
  MGLImageBufferInfo info{};
  if (const int32_t result = image->GetImageInfo(&info)) return result;
  uint32_t value = raw;
  if (MGLPixelRowKernel unpack = mglSelectUnpacker(info.format, info.depth)) unpack(&value, &raw, 1);
  if (MGLPixelRowKernel convert = mglSelectColorConverter(formatARGB, info.format)) {
    // A copy, so that the kernel does not read and write the same variable.
    const uint32_t in = value;
    convert(&value, &in, 1);
  }
  *argb = value;
  return 0;
}

// Makes a single-frame image from plain image memory: buffer first, then palette, pixels and
// origin, since the later steps need the buffer to exist.
int32_t MGLImage::CreateCloneBuffer(MGLImageObject *destination, const MGLImageMemory *source, uint64_t bufferFlags) {
  if (destination == nullptr || source == nullptr) return 3;
  if (const int32_t result = destination->CreateBuffer(&source->info, bufferFlags, 1, 0)) return result;
  if ((source->info.format & formatFlagPalette) && source->palette != nullptr)
    destination->SetPaletteTable(source->palette, 256);
  MGLImageBufferInfo di{};
  if (void *d = destination->LockBuffer(&di, lockWrite, nullptr)) {
    MGLImageMemory dm = mglMakeImageBuffer(di, d);
    mglCopyImageBuffer(&dm, source, 0, 0, nullptr);
    destination->UnlockBuffer(lockWrite);
  }
  destination->SetImageOrigin(source->info.ptOriginX, source->info.ptOriginY);
  return 0;
}

int32_t MGLImage::DuplicateImage(MGLImageObject *destination, MGLImageObject *source, uint64_t bufferFlags) {
  if (destination == nullptr || source == nullptr) return 3;
  const uint32_t frames = source->GetFrameCount();
  MGLImageBufferInfo info{};
  source->GetImageInfo(&info);
  if (const int32_t result = destination->CreateBuffer(&info, bufferFlags, frames, source->GetTotalTime()))
    return result;
  const int32_t sides = (info.format & formatFlagSideBySide) ? 2 : 1;
  for (uint32_t i = 0; i < frames; ++i) {
    for (int32_t side = 0; side < sides; ++side) {
      // Must precede the lock, which shows the selected frame. The source needs no selection, as
      // ReadFrameBuffer is given frame and side and writes straight into the locked destination in
      // the layout di describes.
      destination->SelectFrame(i, side);
      MGLImageBufferInfo di{};
      if (void *d = destination->LockBuffer(&di, lockReadWrite, nullptr)) {
        source->ReadFrameBuffer(&di, d, i, side);
        destination->UnlockBuffer(lockReadWrite);
      }
    }
  }
  // The loop leaves the last frame selected, so the copy is set back to its start.
  destination->SelectFrame(0, 0);
  return 0;
}

int32_t MGLImage::CopyImage(MGLImageObject *dst, MGLImageObject *src, int32_t x, int32_t y, const MGLRect *rect) {
  return WithLockedPair(dst, src, [&](MGLImageMemory *d, MGLImageMemory *s) { return mglCopyImageBuffer(d, s, x, y, rect); });
}
int32_t MGLImage::BlendImage(MGLImageObject *dst, MGLImageObject *src, int32_t x, int32_t y, const MGLRect *rect) {
  return WithLockedPair(dst, src, [&](MGLImageMemory *d, MGLImageMemory *s) { return mglBlendImageBuffer(d, s, x, y, rect); });
}
int32_t MGLImage::BlendBackImage(MGLImageObject *dst, MGLImageObject *src, int32_t x, int32_t y, const MGLRect *rect) {
  return WithLockedPair(dst, src,
                        [&](MGLImageMemory *d, MGLImageMemory *s) { return mglBlendBackImageBuffer(d, s, x, y, rect); });
}
int32_t MGLImage::BlendAddImage(MGLImageObject *dst, MGLImageObject *src, int32_t x, int32_t y, const MGLRect *rect) {
  return WithLockedPair(
      dst, src, [&](MGLImageMemory *d, MGLImageMemory *s) { return mglAdditionalBlendImageBuffer(d, s, x, y, rect); });
}
int32_t MGLImage::BlendMulImage(MGLImageObject *dst, MGLImageObject *src, int32_t x, int32_t y, const MGLRect *rect) {
  return WithLockedPair(
      dst, src, [&](MGLImageMemory *d, MGLImageMemory *s) { return mglMultiplierBlendImageBuffer(d, s, x, y, rect); });
}
int32_t MGLImage::ConvertImage(MGLImageObject *dst, MGLImageObject *src, int32_t x, int32_t y, const MGLRect *rect) {
  return WithLockedPair(dst, src,
                        [&](MGLImageMemory *d, MGLImageMemory *s) { return mglConvertImageBuffer(d, s, x, y, rect); });
}
int32_t MGLImage::BlendWithAlphaChannel(MGLImageObject *dst, MGLImageObject *alpha, int32_t coefficient,
                                        int32_t intercept, int32_t x, int32_t y, const MGLRect *rect) {
  return WithLockedPair(dst, alpha, [&](MGLImageMemory *d, MGLImageMemory *s) {
    return mglBlendWithAlphaChannel(d, s, coefficient, intercept, x, y, rect);
  });
}
int32_t MGLImage::EnlargeHalfImage(MGLImageObject *dst, MGLImageObject *src) {
  return WithLockedPair(dst, src, [](MGLImageMemory *d, MGLImageMemory *s) { return mglEnlargeHalfImageBuffer(d, s); });
}
int32_t MGLImage::OrthogonalRotate(MGLImageObject *dst, MGLImageObject *src, int32_t angle) {
  return WithLockedPair(dst, src,
                        [&](MGLImageMemory *d, MGLImageMemory *s) { return mglOrthogonalRotateImageBuffer(d, s, angle); });
}

int32_t MGLImage::HalfBlendImage(MGLImageObject *dst, MGLImageObject *src, int32_t x, int32_t y, const MGLRect *rect) {
  return WithLockedPair(dst, src, [&](MGLImageMemory *d, MGLImageMemory *s) {
    // The loop below works on whole 32-bit pixels, so both images must have four bytes per pixel.
    if (d->info.pitchPixel != 4 || s->info.pitchPixel != 4) return 3;
    MGLImageMemory dv, sv;
    if (const int32_t clipped = ClipPair(&dv, &sv, d, s, x, y, rect)) return clipped;
    for (uint32_t row = 0; row < dv.info.height; ++row) {
      auto *dp = reinterpret_cast<uint32_t *>(dv.pixels + int64_t{row} * dv.info.pitchLine);
      const auto *sp = reinterpret_cast<const uint32_t *>(sv.pixels + int64_t{row} * sv.info.pitchLine);
      for (uint32_t i = 0; i < dv.info.width; ++i) {
        const uint32_t a = dp[i], b = sp[i];
        // Averages four bytes at once, alpha included, rounding down. Each byte is halved first,
        // the 0x7F mask removing the bit that slid in from its neighbour, and the lost 1 is given
        // back when both were odd: 3 and 5 give 1 + 2 + 1 = 4. 255 with 255 gives 255, so nothing
        // carries over.
        dp[i] = (a & b & 0x01010101u) + ((a >> 1) & 0x7F7F7F7Fu) + ((b >> 1) & 0x7F7F7F7Fu);
      }
    }
    return 0;
  });
}

int32_t MGLImage::PutImageChannelTo(MGLImageObject *dst, int32_t dstChannel, MGLImageObject *src, int32_t srcChannel,
                                    int32_t x, int32_t y, const MGLRect *rect) {
  return WithLockedPair(dst, src, [&](MGLImageMemory *d, MGLImageMemory *s) {
    // A channel is a byte offset inside the pixel, so a pitch of 4 allows 0 to 3. The two images
    // may differ in pitch.
    if (srcChannel < 0 || dstChannel < 0 || srcChannel >= s->info.pitchPixel || dstChannel >= d->info.pitchPixel)
      return 3;
    MGLImageMemory dv, sv;
    if (const int32_t clipped = ClipPair(&dv, &sv, d, s, x, y, rect)) return clipped;
    for (uint32_t row = 0; row < dv.info.height; ++row) {
      uint8_t *dp = dv.pixels + int64_t{row} * dv.info.pitchLine + dstChannel;
      const uint8_t *sp = sv.pixels + int64_t{row} * sv.info.pitchLine + srcChannel;
      for (uint32_t i = 0; i < dv.info.width; ++i, dp += dv.info.pitchPixel, sp += sv.info.pitchPixel) *dp = *sp;
    }
    return 0;
  });
}

int32_t MGLImage::PutImageMAddChannelTo(MGLImageObject *dst, int32_t dstChannel, MGLImageObject *src,
                                        uint32_t coefficients, int32_t x, int32_t y, const MGLRect *rect) {
  return WithLockedPair(dst, src, [&](MGLImageMemory *d, MGLImageMemory *s) {
    // Tested before the cast, which would turn -1 into a huge offset.
    if (dstChannel < 0) return 3;
    return mglPutImageMAddChannelTo(d, static_cast<uint32_t>(dstChannel), s, &coefficients, x, y, rect);
  });
}

int32_t MGLImage::MultiplyImageRGBAlpha(MGLImageObject *image) {
  if (image == nullptr) return 1;
  MGLImageBufferInfo info{};
  auto *pixels = static_cast<uint8_t *>(image->LockBuffer(&info, lockReadWrite, nullptr));
  if (pixels == nullptr) return 1;
  int32_t result = 1;
  if (info.depth == 32 && info.pitchPixel == 4) {
    for (uint32_t row = 0; row < info.height; ++row) {
      auto *p = reinterpret_cast<uint32_t *>(pixels + int64_t{row} * info.pitchLine);
      for (uint32_t i = 0; i < info.width; ++i) {
        // Alpha plus one runs from 1 to 256, so the division by 255 becomes a shift: alpha 255
        // keeps a colour, alpha 0 clears it, and 200 at alpha 127 gives 200 * 128 >> 8 = 100.
        const uint32_t v = p[i], a = (v >> 24) + 1;
        // Green is scaled apart from red and blue so the products have room; the masks drop the
        // fractions, and alpha is kept. A second call would darken the colours again.
        p[i] = (((v & 0xFF00u) * a >> 8) & 0xFF00u) | (((v & 0xFF00FFu) * a >> 8) & 0xFF00FFu) | (v & 0xFF000000u);
      }
    }
    result = 0;
  }
  image->UnlockBuffer(lockReadWrite);
  return result;
}

// Fills a new ARGB image of the gray image's size with the one colour, then applies the gray image
// to it as a mask.
int32_t MGLImage::CreateColorImageFromGrayscale(MGLImageObject *destination, MGLImageObject *gray, uint32_t argb) {
  if (gray == nullptr || destination == nullptr) return 3;
  MGLImageBufferInfo grayInfo{};
  if (gray->GetImageInfo(&grayInfo) != 0) grayInfo.width = grayInfo.height = 0;
  MGLImageBufferInfo info{};
  info.format = formatARGB;
  info.depth = 32;
  info.width = grayInfo.width;
  info.height = grayInfo.height;
  destination->CreateBuffer(&info, 0, 1, 0);
  MGLImageBufferInfo di{};
  if (void *d = destination->LockBuffer(&di, lockReadWrite, nullptr)) {
    MGLImageMemory dm = mglMakeImageBuffer(di, d);
    mglFillImageBuffer(&dm, &argb, nullptr);
    // The fill's lock is closed before WithLockedPair opens its own on the same image.
    destination->UnlockBuffer(lockReadWrite);
  }
  return WithLockedPair(destination, gray,
                        [](MGLImageMemory *d, MGLImageMemory *s) { return mglMultiplyMaskImageBuffer(d, s, 0, 0, nullptr); });
}

int32_t MGLImage::CreateFilledPolygonShape(MGLImageObject *destination, float origin[2], const float *points,
                                           uint32_t count, float gridStep) {
  return FilledShape(destination, origin, points, count, gridStep, false);
}

int32_t MGLImage::CreateFilledBezierShape(MGLImageObject *destination, float origin[2], const float *points,
                                          uint32_t count, float gridStep) {
  return FilledShape(destination, origin, points, count, gridStep, true);
}

}  // namespace MovenaGL
