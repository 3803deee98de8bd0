#include "common/movenagl/paint/mgl_paint_buffer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "common/movenagl/image/mgl_grow_array.h"
#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/image/mgl_image_replay_guard.h"
#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "common/movenagl/pixel/mgl_pixel_kernels.h"
#include "system/platform/memory_hooks.h"
#include "system/platform/processor_count.h"
#include "system/thread/s_parallel_procedure.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLPaintBuffer, "MovenaGL::MGLPaintBuffer", MGLPaintParameterContext,
                            MGLDrawContextInterface)

namespace {

std::atomic<int64_t> g_parallelPixels{0};  // 0: kParallelPixels

// Bands of rows handed to the workers under the procedure's lock; each worker paints its band
// row by row without it. Rows are independent, so the pixels do not depend on the banding.
class PaintTransformedGenericProc : public SSystem::SParallelProcedure {
 public:
  PaintTransformedGenericProc(const MGLSpanTable &spans, uint8_t *target, int64_t targetPitch,
                              uint8_t *z, int64_t zPitch,
                              void (*paint)(const void *, MGLPaintBuffer::Worker &), const void *owner,
                              uint32_t workers)
      : spans_(spans), target_(target), targetPitch_(targetPitch), z_(z), zPitch_(zPitch),
        paint_(paint), owner_(owner), next_(spans.firstRow),
        band_(MGLPaintBuffer::BandRows(int64_t{spans.lastRow} - spans.firstRow + 1, workers)) {}
  bool FetchWork(void *part) override {
    if (next_ > spans_.lastRow) return false;
    auto &worker = *static_cast<MGLPaintBuffer::Worker *>(part);
    worker.bandFirst = next_;
    worker.bandEnd = std::min<int64_t>(next_ + band_, int64_t{spans_.lastRow} + 1);
    next_ = worker.bandEnd;
    return true;
  }
  void DoWork(void *part) override {
    auto &worker = *static_cast<MGLPaintBuffer::Worker *>(part);
    for (int64_t row = worker.bandFirst; row < worker.bandEnd; ++row) {
      const auto y = static_cast<int32_t>(row);
      int32_t x0, x1;
      if (!spans_.RowRange(y, &x0, &x1)) continue;
      worker.y = y;
      worker.x = x0;
      worker.count = static_cast<uint32_t>(x1 - x0 + 1);
      worker.targetRow = reinterpret_cast<uint32_t *>(target_ + y * targetPitch_) + x0;
      worker.zRow = z_ != nullptr ? reinterpret_cast<float *>(z_ + y * zPitch_) + x0 : nullptr;
      paint_(owner_, worker);
    }
  }

 private:
  const MGLSpanTable &spans_;
  uint8_t *target_;
  int64_t targetPitch_;
  uint8_t *z_;
  int64_t zPitch_;
  void (*paint_)(const void *, MGLPaintBuffer::Worker &);
  const void *owner_;
  int64_t next_;
  int64_t band_;
};

bool FiniteAll(const float *values, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i) {
    if (!std::isfinite(values[i])) return false;
  }
  return true;
}

}  // namespace

void MGLPaintBuffer::SetParallelPixelsForTesting(int64_t pixels) { g_parallelPixels.store(pixels, std::memory_order_relaxed); }

int64_t MGLPaintBuffer::ParallelPixels() {
  const int64_t pixels = g_parallelPixels.load(std::memory_order_relaxed);
  return pixels != 0 ? pixels : kParallelPixels;
}

MGLPaintBuffer::MGLPaintBuffer() {
  flags_ = paintSmoothStretch;
  spans_.lastRow = -1;
}

MGLPaintBuffer::~MGLPaintBuffer() {
  Unlock();
  SSystem::FreeMemory(vertices_);
  SSystem::FreeMemory(spans_.rows);
  SSystem::FreeMemory(stops_);
  for (Worker &worker : workers_) {
    SSystem::FreeMemory(worker.source);
    SSystem::FreeMemory(worker.destination);
    SSystem::FreeMemory(worker.z);
    SSystem::FreeMemory(worker.raw);
    SSystem::FreeMemory(worker.scaledRows.values[0]);
    SSystem::FreeMemory(worker.scaledRows.values[1]);
  }
}

void MGLPaintBuffer::Unlock() {
  if (lockedTarget_ != nullptr) lockedTarget_->UnlockBuffer(targetWritten_ ? lockReadWrite : lockRead);
  if (lockedZ_ != nullptr) lockedZ_->UnlockBuffer(zWritten_ ? lockReadWrite : lockRead);
  DropPixels(targetHold_);
  DropPixels(zHold_);
  lockedTarget_ = lockedZ_ = nullptr;
  targetPixels_ = zPixels_ = nullptr;
  targetWritten_ = zWritten_ = false;
}

MGLPaintBuffer::PixelHold MGLPaintBuffer::HoldPixels(MGLImageObject *image) {
  PixelHold hold;
  hold.block = image->GetImageMemory();
  if (hold.block == nullptr) return hold;
  MGLImageMemory::AddReference(hold.block);  // keeps a system-memory copy the lock used too
  hold.pixels = MGLImageMemory::AddPixelReference(hold.block);
  return hold;
}

void MGLPaintBuffer::DropPixels(PixelHold &hold) {
  MGLImageMemory::ReleasePixelReference(hold.pixels);
  if (hold.block != nullptr) {
    // The last hold may be the painter's: a frame replaying from the block finishes first.
    mglWaitUntilImageMemoryUndrawn(hold.block);
    MGLImageMemory::Release(hold.block);
  }
  hold = {};
}

int32_t MGLPaintBuffer::DetachTargetImage() {
  Unlock();
  target_ = nullptr;
  zBuffer_ = nullptr;
  return 0;
}

bool MGLPaintBuffer::GrowScratch(uint32_t width, uint32_t height) {
  uint32_t capacity = spans_.rowCapacity;
  if (!mglGrowArray(&spans_.rows, &capacity, height)) return false;
  spans_.rowCapacity = capacity;
  workerCount_ = static_cast<uint32_t>(std::clamp(SSystem::GetLogicalProcessorCount(), 1, 4));
  for (uint32_t i = 0; i < workerCount_; ++i) {
    Worker &w = workers_[i];
    if (width <= w.capacity) continue;
    uint32_t c = w.capacity;
    uint32_t c1 = c, c2 = c, c3 = c, c4 = c;
    if (!mglGrowArray(&w.source, &c1, width) || !mglGrowArray(&w.destination, &c2, width) || !mglGrowArray(&w.z, &c3, width)) return false;
    uint64_t rawNeeded = uint64_t{width} * 4;
    if (!mglGrowArray(&w.raw, &c4, rawNeeded)) return false;
    // The scaled sampler's passes cover whole groups of eight columns.
    uint32_t c5 = w.scaledRows.capacity, c6 = c5;
    const uint64_t groupedWidth = (uint64_t{width} + 7) & ~uint64_t{7};
    if (!mglGrowArray(&w.scaledRows.values[0], &c5, groupedWidth) || !mglGrowArray(&w.scaledRows.values[1], &c6, groupedWidth)) {
      return false;
    }
    w.scaledRows.capacity = std::min(c5, c6);
    w.capacity = std::min({c1, c2, c3});
  }
  return true;
}

int32_t MGLPaintBuffer::AttachTargetImage(MGLImageObject *target, MGLImageObject *zBuffer,
                                          const MGLRect *view) {
  DetachTargetImage();
  if (target == nullptr) return 3;
  target->NormalizeToTexture(bufferNonPowerOf2);
  if (zBuffer != nullptr) zBuffer->NormalizeToTexture(bufferNonPowerOf2);
  target_ = target;
  zBuffer_ = zBuffer;
  MGLImageBufferInfo info{};
  target->GetImageInfo(&info);
  if (!IntersectView(view, info.width, info.height, &viewPort_)) {
    DetachTargetImage();
    return 1;
  }
  MGLImageBufferInfo locked{};
  auto *pixels = static_cast<uint8_t *>(target->LockBuffer(&locked, lockReadWrite, &viewPort_));
  if (pixels == nullptr) {
    DetachTargetImage();
    return 1;
  }
  lockedTarget_ = target;
  targetHold_ = HoldPixels(target);
  if ((locked.format & kFormatBlockCompressed) != 0 || locked.pitchPixel != 4 || locked.depth != 32) {
    DetachTargetImage();
    return 1;
  }
  targetInfo_ = locked;
  targetPixels_ = pixels - int64_t{viewPort_.y} * locked.pitchLine - int64_t{viewPort_.x} * locked.pitchPixel;
  targetInfo_.width = info.width;
  targetInfo_.height = info.height;
  if (zBuffer != nullptr) {
    MGLImageBufferInfo zFull{};
    zBuffer->GetImageInfo(&zFull);
    auto *z = static_cast<uint8_t *>(zBuffer->LockBuffer(&zInfo_, lockReadWrite, &viewPort_));
    if (z == nullptr) {
      DetachTargetImage();
      return 1;
    }
    lockedZ_ = zBuffer;
    zHold_ = HoldPixels(zBuffer);
    // The z-buffer must cover the view port with one float per pixel.
    if (zInfo_.pitchPixel != 4 || zInfo_.width != static_cast<uint32_t>(viewPort_.width) ||
        zInfo_.height != static_cast<uint32_t>(viewPort_.height)) {
      DetachTargetImage();
      return 1;
    }
    zPixels_ = z - int64_t{viewPort_.y} * zInfo_.pitchLine - int64_t{viewPort_.x} * zInfo_.pitchPixel;
    zInfo_.width = zFull.width;
    zInfo_.height = zFull.height;
  }
  targetWritten_ = zWritten_ = false;
  spans_.rowBase = viewPort_.y;
  if (!GrowScratch(static_cast<uint32_t>(viewPort_.width), static_cast<uint32_t>(viewPort_.height))) {
    DetachTargetImage();
    return 1;
  }
  return 0;
}

int32_t MGLPaintBuffer::Flush() {
  if (lockedTarget_ != nullptr) lockedTarget_->FlushBuffer(targetWritten_ ? uint32_t{lockWrite} : 0u);
  if (lockedZ_ != nullptr) lockedZ_->FlushBuffer(zWritten_ ? uint32_t{lockWrite} : 0u);
  targetWritten_ = zWritten_ = false;
  return 0;
}

int32_t MGLPaintBuffer::Finish() { return Flush(); }

uint32_t *MGLPaintBuffer::TargetRow(int32_t y, int32_t x) const {
  return reinterpret_cast<uint32_t *>(targetPixels_ + int64_t{y} * targetInfo_.pitchLine) + x;
}

float *MGLPaintBuffer::ZRow(int32_t y, int32_t x) const {
  if (zPixels_ == nullptr) return nullptr;
  return reinterpret_cast<float *>(zPixels_ + int64_t{y} * zInfo_.pitchLine) + x;
}

MGLScanClip MGLPaintBuffer::Clip() const {
  return MGLScanClip{viewPort_.x, viewPort_.y, viewPort_.x + viewPort_.width - 1,
                     viewPort_.y + viewPort_.height - 1};
}

uint32_t MGLPaintBuffer::TargetPixelOf(uint32_t argb) const {
  // The conversions a painted ARGB colour takes on its way into the target: the colour space
  // (ARGB to ABGR, grey, ...), then the stored depth.
  uint32_t pixel = argb;
  if ((targetInfo_.format & formatTypeMask) != (formatARGB & formatTypeMask)) {
    if (MGLPixelRowKernel convert = mglSelectColorConverter(targetInfo_.format, formatARGB)) {
      convert(&pixel, &pixel, 1);
    }
  }
  if (targetInfo_.pitchPixel != 4) {
    if (MGLPixelRowKernel pack = mglSelectPacker(targetInfo_.format, targetInfo_.depth)) {
      uint32_t stored = 0;
      pack(&stored, &pixel, 1);
      pixel = stored;
    }
  }
  return pixel;
}

int32_t MGLPaintBuffer::FillClearTarget(uint32_t argb, uint32_t flags) {
  if (targetPixels_ != nullptr && (flags == 0 || (flags & clearTargetColor) != 0)) {
    MGLImageMemory buffer = mglMakeImageBuffer(targetInfo_, targetPixels_);
    // The colour is ARGB whatever the target stores, as every other paint operation takes it.
    const uint32_t pixel = TargetPixelOf(argb);
    mglFillImageBuffer(&buffer, &pixel, &viewPort_);
    targetWritten_ = true;
  }
  if (zPixels_ != nullptr && (flags == 0 || (flags & clearTargetZBuffer) != 0)) {
    MGLImageMemory buffer = mglMakeImageBuffer(zInfo_, zPixels_);
    const uint32_t far = 0x7F000000;
    mglFillImageBuffer(&buffer, &far, &viewPort_);
    zWritten_ = true;
  }
  return 0;
}

bool MGLPaintBuffer::PreparePipeline(uint32_t flags, uint32_t sourceFormat, uint32_t sourceDepth,
                                     MGLImageObject *image, uint32_t transparency, uint32_t colour,
                                     float z) {
  MGLPaintState &s = state_;
  // As unsigned: anything past 256 (negative values included) is invisible.
  int32_t t = transparency > 256 ? 256 : static_cast<int32_t>(transparency);
  if (Top() != nullptr) t = 256 - (((256 - Top()->transparency) * (256 - t)) >> 8);
  s.transparency = t;
  s.zOrder = z;
  s.colour = colour;
  s.fixup = s.sourceConverter = s.destinationReader = s.writeBack = nullptr;
  s.apply1 = s.apply2 = nullptr;
  s.blend = s.blend2 = nullptr;
  s.zReadCopy = false;
  s.scaledColumns = nullptr;
  uint32_t effective = sourceFormat;
  if ((effective & kFormatBlockCompressed) != 0) {
    effective = (effective & formatFlagAlpha) != 0 ? formatARGB : formatRGB;
  }
  const bool alpha = (effective & formatFlagAlpha) != 0;
  if ((effective & 0xFF) != formatGray &&
      (!alpha || (effective & formatTypeMask) != (targetInfo_.format & formatTypeMask))) {
    s.fixup = mglSelectColorConverter(targetInfo_.format, effective);
  }
  s.sourceConverter = (sourceFormat & kFormatBlockCompressed) != 0 ? nullptr : mglSelectUnpacker(effective, sourceDepth);
  if (targetInfo_.pitchPixel != 4) {
    s.destinationReader = mglSelectUnpacker(targetInfo_.format, targetInfo_.depth);
    s.writeBack = mglSelectPacker(targetInfo_.format, targetInfo_.depth);
  }
  const uint32_t applyMode = (flags >> paintApplyShifter) & 0xFF;
  switch (applyMode) {
    case 0x80: s.apply1 = &PaintSpans::ColorAdd; break;
    case 0x82: s.apply1 = &PaintSpans::ColorMul; break;
    case 0x88: s.apply1 = &PaintSpans::AlphaMul; break;
    case 0x89: s.apply1 = &PaintSpans::ColorMask; break;
    default: break;
  }
  if (applyMode != 0x88 && (effective & formatFlagNoProductOfAlpha) != 0) {
    s.apply2 = s.apply1;
    s.apply1 = &PaintSpans::AlphaMul;
  }
  if ((sourceFormat & formatFlagPalette) != 0) {
    std::fill(s.palette, s.palette + 256, 0u);
    if (image != nullptr) image->GetPaletteTable(s.palette, 256);
    s.apply2 = s.apply1;
    s.apply1 = &PaintSpans::PaletteLookup;
  }
  MGLSpanBlend function = nullptr;
  const uint32_t functionMode = flags >> paintFunctionShifter;
  if (flags > 0xFFFFFF) {
    switch (functionMode & 0xF) {
      case 0x0: function = &PaintSpans::Add; break;
      case 0x1: function = &PaintSpans::Sub; break;
      case 0x2: function = &PaintSpans::Mul; break;
      case 0x3: function = &PaintSpans::Div; break;
      case 0x4: function = &PaintSpans::Max; break;
      case 0x5: function = &PaintSpans::Min; break;
      case 0x6: function = &PaintSpans::Screen; break;
      case 0x8: function = &PaintSpans::Move; break;
      case 0x9: function = &PaintSpans::MultipleByAlpha; break;
      case 0xA: function = &PaintSpans::DstAlphaMask; break;
      default: break;
    }
  }
  const bool zTest = zPixels_ != nullptr && (flags & paintWithZOrder) != 0;
  bool tables = false;
  if (function != nullptr || zTest) {
    s.blend = function;
    if (t != 0) {
      if (function == &PaintSpans::Move) {
        s.blend = &PaintSpans::TranslucentMove;
      } else if (s.apply1 == nullptr) {
        s.apply1 = &PaintSpans::Opacity;
      } else {
        s.apply2 = &PaintSpans::Opacity;
      }
      tables = true;
    }
    if (zTest) {
      if (function != nullptr) {
        s.blend2 = &PaintSpans::ZTestedCopy;
      } else {
        s.blend = &PaintSpans::ZTestedOver;
      }
      if ((flags & paintWithZOrderNoWrite) != 0) {
        s.zReadCopy = true;
      } else {
        zWritten_ = true;
      }
    }
  } else if (!alpha) {
    s.blend = t == 0 ? &PaintSpans::OpaqueCopy : &PaintSpans::TableLerp;
    tables = t != 0;
  } else {
    s.blend = t == 0 ? &PaintSpans::PremultipliedOver : &PaintSpans::TranslucentOver;
  }
  if (tables) {
    for (int i = 0; i < 256; ++i) {
      s.opacity[i] = static_cast<uint8_t>((i * (256 - t)) >> 8);
      s.transparent[i] = static_cast<uint8_t>((i * t) >> 8);
    }
  }
  targetWritten_ = true;
  return s.fixup != nullptr || s.apply1 != nullptr || s.destinationReader != nullptr || s.zReadCopy;
}

void MGLPaintBuffer::SetColourGenerator(uint32_t argb) {
  MGLPaintState &s = state_;
  s.solid = argb;
  s.gradationKind = gradationKind_;
  s.stops = stops_;
  s.stopCount = stopCount_;
  s.originX = gradOriginX_;
  s.originY = gradOriginY_;
  s.stepX = gradStepX_;
  s.stepY = gradStepY_;
  s.ringStart = ringStart_;
  s.generator = gradationKind_ == 1 ? &PaintSpans::Linear
                : gradationKind_ == 2 ? &PaintSpans::Ringed
                                      : &PaintSpans::Solid;
}

// One row of the span pipeline: generate, fix up, read the target, apply, blend, write back.
void MGLPaintBuffer::PaintRowSpan(Worker &w) const {
  const MGLPaintState &s = state_;
  const uint32_t n = w.count;
  uint32_t *source = w.source;
  // A straight-alpha source row is premultiplied on its way into the scratch span.
  const bool premultiplyOnCopy = w.sourceRow != nullptr && s.sourceConverter == nullptr &&
                                 s.fixup == nullptr && s.apply1 == &PaintSpans::AlphaMul;
  if (premultiplyOnCopy && s.apply2 == nullptr && s.blend == &PaintSpans::PremultipliedOver && s.blend2 == nullptr &&
      s.destinationReader == nullptr) {
    // Straight alpha over a 32-bit target: premultiply and blend in one walk of the span.
    PaintSpans::PremultiplyOver(w.targetRow, reinterpret_cast<const uint32_t *>(w.sourceRow), n);
    return;
  }
  if (w.sourceRow == nullptr && s.scaledColumns != nullptr && s.fixup == nullptr && s.apply1 == nullptr &&
      s.blend == &PaintSpans::PremultipliedOver && s.blend2 == nullptr && s.destinationReader == nullptr) {
    // A scaled source laid over a 32-bit target: each sample goes over as it is made.
    PaintSpans::SampleScaledOver(s, w.scaledRows, w.targetRow, w.x, w.y, n);
    return;
  }
  if (w.sourceRow == nullptr) {
    if (s.scaledColumns != nullptr) {
      PaintSpans::SampleScaled(s, w.scaledRows, source, w.x, w.y, n);
    } else {
      s.generator(s, source, w.raw, w.x, w.y, n);
    }
  } else if (s.sourceConverter != nullptr) {
    s.sourceConverter(source, w.sourceRow, n);
  } else if (premultiplyOnCopy) {
    mglMultiplyAlpha(source, w.sourceRow, n);
  } else {
    std::memcpy(source, w.sourceRow, size_t{n} * 4);
  }
  if (s.fixup != nullptr) s.fixup(source, source, n);
  uint32_t *destination = w.targetRow;
  if (s.destinationReader != nullptr) {
    s.destinationReader(w.destination, w.targetRow, n);
    destination = w.destination;
  }
  float *z = w.zRow;
  if (s.zReadCopy && z != nullptr) {
    std::memcpy(w.z, z, size_t{n} * 4);
    z = w.z;
  }
  if (s.apply1 != nullptr) {
    if (!premultiplyOnCopy) s.apply1(s, source, n);
    if (s.apply2 != nullptr) s.apply2(s, source, n);
  }
  if (s.blend != nullptr) s.blend(s, destination, source, z, n);
  if (s.blend2 != nullptr) s.blend2(s, destination, source, z, n);
  if (s.writeBack != nullptr) s.writeBack(w.targetRow, destination, n);
}

void MGLPaintBuffer::PaintSourceRow(Worker &w, bool simple) const {
  if (simple) {
    state_.blend(state_, w.targetRow, reinterpret_cast<const uint32_t *>(w.sourceRow), w.zRow, w.count);
    if (state_.blend2 != nullptr) {
      state_.blend2(state_, w.targetRow, reinterpret_cast<const uint32_t *>(w.sourceRow), w.zRow, w.count);
    }
    return;
  }
  PaintRowSpan(w);
}

void MGLPaintBuffer::PrepareScaledColumns() {
  MGLPaintState &s = state_;
  s.scaledColumns = nullptr;
  // Reduced rows would pass across more source rows than the plain sampler reads.
  if (s.generator != &PaintSpans::SampleBilinear || s.i21 != 0 || s.i12 != 0 || s.i22 < -65536 || s.i22 > 65536) return;
  int64_t lowest = INT32_MAX, highest = INT32_MIN;
  for (int32_t y = spans_.firstRow; y <= spans_.lastRow; ++y) {
    int32_t x0, x1;
    if (!spans_.RowRange(y, &x0, &x1)) continue;
    lowest = std::min<int64_t>(lowest, x0);
    highest = std::max<int64_t>(highest, x1);
  }
  if (highest < lowest) return;
  const auto count = static_cast<uint32_t>(highest - lowest + 1);
  // Every worker's passes must hold the columns' groups (the view port bounds the spans).
  for (uint32_t i = 0; i < workerCount_; ++i) {
    if (workers_[i].scaledRows.capacity < ((uint64_t{count} + 7) & ~uint64_t{7})) return;
  }
  if (!scaledColumns_.Build(static_cast<int32_t>(lowest), count, s.i11, s.tx, s.sourceWidth)) return;
  for (uint32_t i = 0; i < workerCount_; ++i) workers_[i].scaledRows.Forget();
  s.scaledColumns = &scaledColumns_;
}

void MGLPaintBuffer::PaintSpanTable() {
  lastWorkers_ = 0;
  if (spans_.lastRow < spans_.firstRow) return;
  if (spans_.pixelCount > ParallelPixels() && workerCount_ > 1) {
    for (uint32_t i = 0; i < workerCount_; ++i) workers_[i].sourceRow = nullptr;
    PaintTransformedGenericProc procedure(
        spans_, targetPixels_, targetInfo_.pitchLine, zPixels_, zInfo_.pitchLine,
        [](const void *owner, Worker &w) { static_cast<const MGLPaintBuffer *>(owner)->PaintRowSpan(w); },
        this, workerCount_);
    void *parts[kMaxWorkers];
    for (uint32_t i = 0; i < workerCount_; ++i) parts[i] = &workers_[i];
    procedure.ExecuteParallel(parts, workerCount_);
    lastWorkers_ = workerCount_;
    return;
  }
  Worker &w = workers_[0];
  w.sourceRow = nullptr;
  for (int32_t y = spans_.firstRow; y <= spans_.lastRow; ++y) {
    int32_t x0, x1;
    if (!spans_.RowRange(y, &x0, &x1)) continue;
    w.y = y;
    w.x = x0;
    w.count = static_cast<uint32_t>(x1 - x0 + 1);
    w.targetRow = TargetRow(y, x0);
    w.zRow = ZRow(y, x0);
    PaintRowSpan(w);
  }
}

bool MGLPaintBuffer::TransformPoints(const float *points, uint32_t count, const MGLAffine *linear,
                                     float tx, float ty) {
  if (!mglGrowArray(&vertices_, &vertexCapacity_, uint64_t{count} * 2)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const float x = points[2 * i], y = points[2 * i + 1];
    if (linear != nullptr) {
      vertices_[2 * i] = linear->a11 * x + linear->a12 * y + tx;
      vertices_[2 * i + 1] = linear->a21 * x + linear->a22 * y + ty;
    } else {
      vertices_[2 * i] = x + tx;
      vertices_[2 * i + 1] = y + ty;
    }
  }
  return FiniteAll(vertices_, uint64_t{count} * 2);
}

int32_t MGLPaintBuffer::FillRectangle(int32_t x, int32_t y, int32_t width, int32_t height,
                                      uint32_t argb, uint32_t flags, double z) {
  const float right = static_cast<float>(int64_t{x} + width);
  const float bottom = static_cast<float>(int64_t{y} + height);
  const float points[8] = {static_cast<float>(x), static_cast<float>(y), right, static_cast<float>(y),
                           right, bottom, static_cast<float>(x), bottom};
  return FillPolygon(points, 4, argb, flags, z);
}

int32_t MGLPaintBuffer::FillPolygon(const float *points, uint32_t count, uint32_t argb, uint32_t flags,
                                    double) {
  if (points == nullptr || count < 3 || (argb == 0 && gradationKind_ == 0)) return 3;
  if (targetPixels_ == nullptr) return 1;
  const MGLAffine *affine = Top() != nullptr ? &Top()->affine : nullptr;
  if (!TransformPoints(points, count, affine, affine ? affine->a13 : 0, affine ? affine->a23 : 0)) return 3;
  if (!mglScanPolygon(&spans_, vertices_, count, Clip())) return 0;
  SetColourGenerator(argb);
  PreparePipeline(flags | static_cast<uint32_t>(flags_), formatARGB, 32, nullptr, 0, 0, 0.0f);
  PaintSpanTable();
  return 0;
}

int32_t MGLPaintBuffer::DrawPoints(const float *points, uint32_t count, uint32_t argb, uint32_t flags,
                                   double) {
  if (argb == 0 && gradationKind_ == 0) return 3;
  if (targetPixels_ == nullptr || points == nullptr) return 0;
  SetColourGenerator(argb);
  PreparePipeline(flags | static_cast<uint32_t>(flags_), formatARGB, 32, nullptr, 0, 0, 0.0f);
  const MGLAffine *affine = Top() != nullptr ? &Top()->affine : nullptr;
  Worker &w = workers_[0];
  w.sourceRow = nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    float p[2];
    const float x = points[2 * i], y = points[2 * i + 1];
    p[0] = affine ? affine->a11 * x + affine->a12 * y + affine->a13 : x;
    p[1] = affine ? affine->a21 * x + affine->a22 * y + affine->a23 : y;
    if (!std::isfinite(p[0]) || !std::isfinite(p[1])) continue;
    const double px = std::round(p[0]), py = std::round(p[1]);
    if (px < viewPort_.x || py < viewPort_.y || px > viewPort_.x + viewPort_.width - 1.0 ||
        py > viewPort_.y + viewPort_.height - 1.0) {
      continue;
    }
    w.x = static_cast<int32_t>(px);
    w.y = static_cast<int32_t>(py);
    w.count = 1;
    w.targetRow = TargetRow(w.y, w.x);
    w.zRow = ZRow(w.y, w.x);
    PaintRowSpan(w);
  }
  return 0;
}

int32_t MGLPaintBuffer::DrawThinLines(const float *points, uint32_t segments, uint32_t argb,
                                      uint32_t flags, double) {
  if (argb == 0 && gradationKind_ == 0) return 3;
  if (targetPixels_ == nullptr || points == nullptr || segments == 0) return 0;
  SetColourGenerator(argb);
  PreparePipeline(flags | static_cast<uint32_t>(flags_), formatARGB, 32, nullptr, 0, 0, 0.0f);
  const MGLAffine *affine = Top() != nullptr ? &Top()->affine : nullptr;
  auto transform = [affine](const float *p, float out[2]) {
    out[0] = affine ? affine->a11 * p[0] + affine->a12 * p[1] + affine->a13 : p[0];
    out[1] = affine ? affine->a21 * p[0] + affine->a22 * p[1] + affine->a23 : p[1];
  };
  for (uint32_t i = 0; i < segments; ++i) {
    float a[2], b[2];
    transform(points + 2 * i, a);
    transform(points + 2 * i + 2, b);
    uint32_t skip = i > 0 ? 1u : 0u;
    if (points[2 * i + 2] == points[0] && points[2 * i + 3] == points[1]) skip |= 2;
    if (mglScanThinLine(&spans_, a[0], a[1], b[0], b[1], Clip(), skip)) PaintSpanTable();
  }
  return 0;
}

void MGLPaintBuffer::FreeGradation() { gradationKind_ = 0; }

int32_t MGLPaintBuffer::SetLinearGradation(const uint32_t *stops, uint32_t count, float x0, float y0,
                                           float x1, float y1) {
  if (stops == nullptr || count == 0 || !std::isfinite(x0) || !std::isfinite(y0) ||
      !std::isfinite(x1) || !std::isfinite(y1) || !mglGrowArray(&stops_, &stopCapacity_, count)) {
    return 3;
  }
  std::memcpy(stops_, stops, size_t{count} * 4);
  stopCount_ = count;
  gradOriginX_ = x0;
  gradOriginY_ = y0;
  const double dx = double{x1} - x0, dy = double{y1} - y0;
  const double length2 = dx * dx + dy * dy;
  gradStepX_ = static_cast<float>(length2 > 0 ? dx * (count - 1) / length2 : dx);
  gradStepY_ = static_cast<float>(length2 > 0 ? dy * (count - 1) / length2 : dy);
  gradationKind_ = 1;
  return 0;
}

int32_t MGLPaintBuffer::SetRingedGradation(const uint32_t *stops, uint32_t count, float xc, float yc,
                                           float angle) {
  if (stops == nullptr || count == 0 || !std::isfinite(xc) || !std::isfinite(yc) ||
      !std::isfinite(angle) || !mglGrowArray(&stops_, &stopCapacity_, count)) {
    return 3;
  }
  std::memcpy(stops_, stops, size_t{count} * 4);
  stopCount_ = count;
  gradOriginX_ = xc;
  gradOriginY_ = yc;
  const double m = std::floor(angle / (2 * M_PI));
  ringStart_ = static_cast<float>((2 * m + 4) * M_PI - angle);
  gradationKind_ = 2;
  return 0;
}

}  // namespace MovenaGL
