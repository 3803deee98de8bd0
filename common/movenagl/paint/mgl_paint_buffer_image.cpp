// DrawImage of the software painter: the untransformed path copies rows through the
// pipeline; the transformed path scans the clip polygon and samples the source per pixel.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "common/movenagl/paint/mgl_scan_convert.h"
#include "system/thread/s_parallel_procedure.h"

namespace MovenaGL {

namespace {

// Infinity or NaN in a single coefficient fails the test. DrawImage runs it on the parameter's
// matrix and again after the stack's matrix is multiplied in, because a product of finite floats
// can still overflow.
bool FiniteAffine(const MGLAffine &a) {
  return std::isfinite(a.a11) && std::isfinite(a.a21) && std::isfinite(a.a12) &&
         std::isfinite(a.a22) && std::isfinite(a.a13) && std::isfinite(a.a23);
}

// A 16.16 coefficient, truncated and limited to 32 bits.
int32_t Fixed(double v) {
  const double scaled = v * 65536.0;
  // The negated comparison is also true for NaN, which therefore becomes the lower limit instead
  // of reaching a cast with an undefined result. Within the limits, 0.5 gives 32768 and -1.5 gives
  // -98304.
  if (!(scaled > -2147483647.0)) return -2147483647;
  if (scaled > 2147483647.0) return 2147483647;
  return static_cast<int32_t>(scaled);
}

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. The clamp keeps the cast defined
// for huge values, and its bounds lie outside the 32-bit range, so the caller's own clamp still
// decides the final limit.
int64_t RoundClamped(double v) {
  return static_cast<int64_t>(std::clamp(std::round(v), -4.0e9, 4.0e9));
}

// Shares the rows of one untransformed image among workers. FetchWork moves the common next_
// forward and writes the band into the worker; DoWork then reads only that band and fields fixed
// at construction, so it needs no lock.
class PaintRectRowsProc : public SSystem::SParallelProcedure {
 public:
  using Paint = void (*)(const void *, MGLPaintBuffer::Worker &);
  PaintRectRowsProc(int32_t x, int32_t y, uint32_t width, uint32_t rows, uint8_t *target,
                    int64_t targetPitch, uint8_t *z, int64_t zPitch, const uint8_t *source,
                    int64_t sourcePitch, Paint paint, const void *owner, uint32_t workers)
      : x_(x), y_(y), width_(width), rows_(rows), target_(target), targetPitch_(targetPitch), z_(z),
        zPitch_(zPitch), source_(source), sourcePitch_(sourcePitch), paint_(paint), owner_(owner),
        band_(MGLPaintBuffer::BandRows(rows, workers)) {}
  // Bands of rows under the lock; the rows of a band are painted without it.
  bool FetchWork(void *part) override {
    // For 1000 rows and four workers a band is 1000 / 16 = 62 rows: sixteen full bands are handed
    // out, then one of the last 8 rows, cut short by the minimum.
    if (next_ >= rows_) return false;
    auto &w = *static_cast<MGLPaintBuffer::Worker *>(part);
    w.bandFirst = next_;
    w.bandEnd = std::min<int64_t>(next_ + band_, rows_);
    next_ = w.bandEnd;
    return true;
  }
  void DoWork(void *part) override {
    auto &w = *static_cast<MGLPaintBuffer::Worker *>(part);
    for (int64_t row = w.bandFirst; row < w.bandEnd; ++row) {
      w.x = x_;
      w.y = y_ + static_cast<int32_t>(row);
      w.count = width_;
      // The line pitch counts bytes, so it is applied before the cast, while x_ counts pixels and
      // is added after it.
      w.targetRow = reinterpret_cast<uint32_t *>(target_ + (y_ + row) * targetPitch_) + x_;
      w.zRow = z_ != nullptr ? reinterpret_cast<float *>(z_ + (y_ + row) * zPitch_) + x_ : nullptr;
      // The source was locked at the clipped rectangle, so its rows count from 0 and y_ must not
      // be added as it is for the target.
      w.sourceRow = source_ + row * sourcePitch_;
      paint_(owner_, w);
    }
  }

 private:
  int32_t x_, y_;
  uint32_t width_;
  int64_t rows_;
  uint8_t *target_;
  int64_t targetPitch_;
  uint8_t *z_;
  int64_t zPitch_;
  const uint8_t *source_;
  int64_t sourcePitch_;
  Paint paint_;
  const void *owner_;
  int64_t band_;
  int64_t next_ = 0;
};

}  // namespace

// Combines position, matrix and transformation stack into one linear part and one offset, sets up
// the pipeline, clips the source, then picks the row copy or the sampling path. Returns 3 for
// missing arguments, no attached pixels or non-finite coordinates, 1 when the image gives no
// information, and 0 when nothing is left to paint.
int32_t MGLPaintBuffer::DrawImage(const MGLPaintParam *param, MGLImageObject *image,
                                  const MGLRect *srcClip) {
  if (param == nullptr || image == nullptr || targetPixels_ == nullptr) return 3;
  uint32_t flags = param->nFlags | static_cast<uint32_t>(flags_);
  // An image that forbids smoothing overrides a request for it, because the smooth tests here and
  // in DrawImageTransformed require this flag to be clear.
  if ((image->GetBufferFlags() & bufferSampleNoSmooth) != 0) flags |= paintUnsmoothStretch;
  double px = param->ptPaintX, py = param->ptPaintY;
  // Positions are then in 16.16 form: 98304 means 1.5 pixels.
  if ((flags & paintFixedPosition) != 0) {
    px /= 65536.0;
    py /= 65536.0;
  }
  const MGLAffine a = param->pAffine != nullptr ? *param->pAffine : kMGLIdentityAffine;
  if (!FiniteAffine(a)) return 3;
  MGLAffine linear{a.a11, a.a21, a.a12, a.a22, 0, 0};
  double tx = px + a.a13, ty = py + a.a23;
  // The stack's top acts after the image's own matrix, so the offset has to pass through it too:
  // with a scale of 2 and an offset of 10, a tx of 5 becomes 20. The copies x and y are needed
  // because ty is computed after tx has been overwritten.
  if (Top() != nullptr) {
    const MGLAffine &s = Top()->affine;
    linear = mglMultiplyAffine(MGLAffine{s.a11, s.a21, s.a12, s.a22, 0, 0}, linear);
    const double x = tx, y = ty;
    tx = s.a11 * x + s.a12 * y + s.a13;
    ty = s.a21 * x + s.a22 * y + s.a23;
  }
  if (!FiniteAffine(linear) || !std::isfinite(tx) || !std::isfinite(ty)) return 3;
  bool transformed = mglIsAffineTransformed(linear);
  MGLImageBufferInfo info{};
  if (image->GetImageInfo(&info) != 0) return 1;
  // This has to precede both drawing paths: they read the converter and the other stages it leaves
  // in state_.
  PreparePipeline(flags, info.format, info.depth, image,
                                     static_cast<uint32_t>(param->nTransparency),
                                     param->rgbColorParam, param->zOrder);
  const bool smooth = (flags & paintSmoothStretch) != 0 && (flags & paintUnsmoothStretch) == 0;
  // An unscaled smooth image still needs sampling when it sits between pixels. Positions count in
  // steps of 1/128: 1.5 gives 192, remainder 64, and is sampled; 3.005 gives 384, remainder 0, and
  // is copied as if at 3. The clamp keeps the casts within 64 bits.
  if (smooth && !transformed) {
    const double gx = std::clamp(tx * 128.0, -9.0e15, 9.0e15), gy = std::clamp(ty * 128.0, -9.0e15, 9.0e15);
    transformed = static_cast<int64_t>(gx) % 128 != 0 || static_cast<int64_t>(gy) % 128 != 0;
  }
  // The source rectangle: srcClip within the image.
  int64_t sx = 0, sy = 0, sr = int64_t{info.width} - 1, sb = int64_t{info.height} - 1;
  // Right and bottom are inclusive and computed in 64 bits so that x + width cannot overflow. A
  // clip at x = -4 of width 10 on a 64 pixel wide image leaves columns 0 to 5.
  if (srcClip != nullptr) {
    sx = std::max<int64_t>(srcClip->x, 0);
    sy = std::max<int64_t>(srcClip->y, 0);
    sr = std::min<int64_t>(sr, int64_t{srcClip->x} + srcClip->width - 1);
    sb = std::min<int64_t>(sb, int64_t{srcClip->y} + srcClip->height - 1);
  }
  if (sr < sx || sb < sy) return 0;
  const MGLRect source{static_cast<int32_t>(sx), static_cast<int32_t>(sy),
                       static_cast<int32_t>(sr - sx + 1), static_cast<int32_t>(sb - sy + 1)};
  const bool blockCompressed = (info.format & kFormatBlockCompressed) != 0;
  const bool shaped = (flags & paintPolygonShaped) != 0 && param->pVertices != nullptr;
  // The row copy needs packed pixels and a plain rectangle, so block-compressed images and polygon
  // shapes take the sampling path even under an identity matrix.
  if (!transformed && !blockCompressed && !shaped) {
    return DrawImageUntransformed(flags, image, source, static_cast<int32_t>(std::clamp<int64_t>(RoundClamped(tx), INT32_MIN, INT32_MAX)),
                                  static_cast<int32_t>(std::clamp<int64_t>(RoundClamped(ty), INT32_MIN, INT32_MAX)));
  }
  return DrawImageTransformed(flags, *param, image, source, linear, static_cast<float>(tx),
                              static_cast<float>(ty));
}

int32_t MGLPaintBuffer::DrawImageUntransformed(uint32_t, MGLImageObject *image, const MGLRect &source,
                                               int32_t x, int32_t y) {
  // Clips the destination to the view port, then moves the source by the same amount. With x = -3,
  // a view starting at 0, source.x = 10 and width 8, columns 0 to 4 are painted from source
  // columns 13 to 17. Only that part is locked.
  const int64_t left = std::max<int64_t>(x, viewPort_.x);
  const int64_t top = std::max<int64_t>(y, viewPort_.y);
  const int64_t right = std::min<int64_t>(int64_t{x} + source.width - 1, int64_t{viewPort_.x} + viewPort_.width - 1);
  const int64_t bottom = std::min<int64_t>(int64_t{y} + source.height - 1, int64_t{viewPort_.y} + viewPort_.height - 1);
  if (right < left || bottom < top) return 0;
  const MGLRect locked{static_cast<int32_t>(source.x + (left - x)), static_cast<int32_t>(source.y + (top - y)),
                       static_cast<int32_t>(right - left + 1), static_cast<int32_t>(bottom - top + 1)};
  MGLImageBufferInfo li{};
  auto *pixels = static_cast<const uint8_t *>(image->LockBuffer(&li, lockRead, &locked));
  if (pixels == nullptr) return 1;
  // Rows are read as packed pixels of the depth class: the layout must hold them.
  const int32_t bytes = li.depth >= 32 ? 4 : static_cast<int32_t>(li.depth / 8);
  const bool converted = state_.sourceConverter != nullptr;
  // Without a converter the rows are used directly as 32-bit pixels, hence the demand for a pixel
  // pitch of 4. The line pitch matters only from the second row on; with several rows, one too
  // short for the width, or negative, is refused.
  if (li.depth < 8 || li.depth > 39 || li.pitchPixel < bytes || (!converted && li.pitchPixel != 4) ||
      (li.height > 1 && int64_t{li.width} * li.pitchPixel > li.pitchLine)) {
    image->UnlockBuffer(lockRead);
    return 3;
  }
  // Without stages besides the blends, each row is one blend call on the source row itself.
  simpleRows_ = !converted && state_.fixup == nullptr && state_.apply1 == nullptr &&
                state_.destinationReader == nullptr && !state_.zReadCopy;
  const uint32_t width = li.width, rows = li.height;
  // The lambda captures nothing, so it converts to the plain function pointer the procedure
  // stores; the painter itself travels as the owner argument.
  auto paint = [](const void *owner, Worker &w) {
    const auto *self = static_cast<const MGLPaintBuffer *>(owner);
    self->PaintSourceRow(w, self->simpleRows_);
  };
  lastWorkers_ = 0;
  // At the default threshold of 262143 pixels, a 512 x 512 image (262144) is split and a 256 x 256
  // one is not.
  if (uint64_t{width} * rows > static_cast<uint64_t>(ParallelPixels()) && workerCount_ > 1) {
    PaintRectRowsProc procedure(static_cast<int32_t>(left), static_cast<int32_t>(top), width, rows,
                                targetPixels_, targetInfo_.pitchLine, zPixels_, zInfo_.pitchLine,
                                pixels, li.pitchLine, paint, this, workerCount_);
    void *parts[kMaxWorkers];
    // Each part is a different Worker, so no two threads share scratch spans or row fields.
    for (uint32_t i = 0; i < workerCount_; ++i) parts[i] = &workers_[i];
    procedure.ExecuteParallel(parts, workerCount_);
    lastWorkers_ = workerCount_;
  } else {
    Worker &w = workers_[0];
    for (uint32_t r = 0; r < rows; ++r) {
      w.x = static_cast<int32_t>(left);
      w.y = static_cast<int32_t>(top + r);
      w.count = width;
      w.targetRow = TargetRow(w.y, w.x);
      w.zRow = ZRow(w.y, w.x);
      w.sourceRow = pixels + int64_t{r} * li.pitchLine;
      paint(this, w);
    }
  }
  image->UnlockBuffer(lockRead);
  return 0;
}

int32_t MGLPaintBuffer::DrawImageTransformed(uint32_t flags, const MGLPaintParam &param,
                                             MGLImageObject *image, const MGLRect &source,
                                             const MGLAffine &linear, float tx, float ty) {
  MGLImageBufferInfo li{};
  // The whole image is locked; the source rectangle is applied later, through the source pointer
  // or, for block-compressed data, the sampling offset. From here on, the early returns must
  // unlock too.
  auto *pixels = static_cast<const uint8_t *>(image->LockBuffer(&li, lockRead, nullptr));
  if (pixels == nullptr) return 1;
  const bool blockCompressed = (li.format & kFormatBlockCompressed) != 0;
  const int32_t bytes = static_cast<int32_t>(std::min<uint32_t>(li.depth, 32) / 8);
  if (!blockCompressed && (li.depth < 8 || li.depth > 39 || li.pitchPixel < bytes)) {
    image->UnlockBuffer(lockRead);
    return 3;
  }
  const float corners[8] = {0, 0, static_cast<float>(source.width), 0, static_cast<float>(source.width),
                            static_cast<float>(source.height), 0, static_cast<float>(source.height)};
  const float *polygon = corners;
  uint32_t count = 4;
  if ((flags & paintPolygonShaped) != 0) {
    if (param.pVertices == nullptr || param.countVertex < 3) {
      image->UnlockBuffer(lockRead);
      return 3;
    }
    polygon = param.pVertices;
    count = param.countVertex;
  }
  // Writes the mapped points into vertices_, which the centre adjustment and the scan below read.
  if (!TransformPoints(polygon, count, &linear, tx, ty)) {
    image->UnlockBuffer(lockRead);
    return 3;
  }
  // Pixels are covered where their centres lie inside, as OpenGL covers them.
  for (uint32_t i = 0; i < 2 * count; ++i) vertices_[i] = mglPixelCentrePosition(vertices_[i]);
  if (!mglScanPolygon(&spans_, vertices_, count, Clip())) {
    image->UnlockBuffer(lockRead);
    return 0;
  }
  // Inverts the matrix, as sampling runs from target to source. A scale of 2 has determinant 4, so
  // i11 = 2 / 4 = 0.5, stored as 32768: half a texel per pixel. A nearly singular matrix is
  // multiplied by its tiny determinant instead, which avoids dividing by about zero.
  const double det = double{linear.a11} * linear.a22 - double{linear.a21} * linear.a12;
  const double f = std::fabs(det) > 1e-8 ? 1.0 / det : det;
  const double i11 = linear.a22 * f, i21 = -linear.a21 * f, i12 = -linear.a12 * f, i22 = linear.a11 * f;
  MGLPaintState &s = state_;
  s.i11 = Fixed(i11);
  s.i21 = Fixed(i21);
  s.i12 = Fixed(i12);
  s.i22 = Fixed(i22);
  s.smooth = (flags & paintSmoothStretch) != 0 && (flags & paintUnsmoothStretch) == 0;
  // The source position of pixel (x, y)'s centre: the nearest texel is the one it falls in;
  // smooth sampling weighs the texels whose centres (u + 0.5) surround it, half a texel back.
  const bool bilinear = !blockCompressed && bytes == 4 && li.pitchPixel == 4 && s.smooth;
  const double texelCentre = bilinear ? 0.5 : 0.0;
  // With a scale of 2 and tx = 10, u0 is -9.5 * 0.5 = -4.75. Pixel 10 then samples at 0.25 and
  // pixel 11 at 0.75, both in texel 0, and pixel 12 at 1.25, in texel 1.
  const double u0 = (0.5 - tx) * i11 + (0.5 - ty) * i12 - texelCentre;
  const double v0 = (0.5 - tx) * i21 + (0.5 - ty) * i22 - texelCentre;
  s.tx = Fixed(u0);
  s.ty = Fixed(v0);
  s.sourcePitchLine = li.pitchLine;
  s.sourcePitchPixel = li.pitchPixel;
  s.sourceBytes = bytes;
  if (blockCompressed) {
    // Whole blocks: the rectangle's offset moves the sampling instead of the pointer.
    s.source = pixels;
    s.sourceWidth = static_cast<int32_t>(li.width);
    s.sourceHeight = static_cast<int32_t>(li.height);
    s.tx = Fixed(u0 + source.x);
    s.ty = Fixed(v0 + source.y);
    s.generator = &PaintSpans::SampleBlockCompressed;
  } else {
    // Starting at the rectangle's corner makes source coordinate (0, 0) agree with the corners
    // array above.
    s.source = pixels + int64_t{source.y} * li.pitchLine + int64_t{source.x} * li.pitchPixel;
    s.sourceWidth = source.width;
    s.sourceHeight = source.height;
    s.generator = bilinear ? &PaintSpans::SampleBilinear : &PaintSpans::SampleNearest;
  }
  // Needs both the span table and the sampler's state, so it comes after them and before painting.
  // The unlock comes last because state_ points into the locked pixels.
  PrepareScaledColumns();
  PaintSpanTable();
  image->UnlockBuffer(lockRead);
  return 0;
}

}  // namespace MovenaGL
