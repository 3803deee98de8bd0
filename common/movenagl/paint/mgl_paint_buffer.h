// The software 2D painter: paints into one attached 32-bit target image and optionally a
// z-buffer of floats, through a per-scan-line pipeline of span stages; large jobs are split
// by rows among up to four workers.
#pragma once

#include <cstdint>

#include "common/movenagl/paint/mgl_draw_context_interface.h"
#include "common/movenagl/paint/mgl_paint_parameter_context.h"
#include "common/movenagl/paint/mgl_paint_span_kernels.h"
#include "common/movenagl/paint/mgl_scaled_rows.h"
#include "common/movenagl/paint/mgl_scan_convert.h"

namespace MovenaGL {

class MGLPaintBuffer : public MGLPaintParameterContext, public MGLDrawContextInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLPaintBuffer)

 public:
  static constexpr uint32_t kMaxWorkers = 4;
  // Jobs above this many pixels are split among the workers. Below it, waking the workers costs
  // more than they save: measured with straight-alpha over and smooth scaling, four workers
  // take longer than the calling thread alone at 256 x 256 pixels and break even at about
  // 512 x 512.
  static constexpr int64_t kParallelPixels = 0x3FFFF;
  // For tests: the threshold the paint buffers use (0: kParallelPixels again).
  static void SetParallelPixelsForTesting(int64_t pixels);

  MGLPaintBuffer();
  ~MGLPaintBuffer() override;

  int32_t AttachTargetImage(MGLImageObject *target, MGLImageObject *zBuffer,
                            const MGLRect *view) override;
  int32_t DetachTargetImage() override;
  int32_t FillClearTarget(uint32_t argb, uint32_t flags) override;
  // The paint buffer fills flat: z is not used.
  int32_t FillRectangle(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t argb,
                        uint32_t flags, double z) override;
  int32_t FillPolygon(const float *points, uint32_t count, uint32_t argb, uint32_t flags,
                      double z) override;
  int32_t DrawImage(const MGLPaintParam *param, MGLImageObject *image,
                    const MGLRect *srcClip) override;
  int32_t Flush() override;
  int32_t Finish() override;

  int32_t DrawPoints(const float *points, uint32_t count, uint32_t argb, uint32_t flags,
                     double z) override;
  int32_t DrawThinLines(const float *points, uint32_t segments, uint32_t argb, uint32_t flags,
                        double z) override;
  void FreeGradation() override;
  int32_t SetLinearGradation(const uint32_t *stops, uint32_t count, float x0, float y0, float x1,
                             float y1) override;
  int32_t SetRingedGradation(const uint32_t *stops, uint32_t count, float xCenter, float yCenter,
                             float startAngle) override;

  // How many workers painted the last span table or rectangle (0: the calling thread alone).
  uint32_t GetLastWorkerCount() const { return lastWorkers_; }

  // One worker's scratch: source, destination and z spans and raw gathered bytes.
  struct Worker {
    uint32_t *source = nullptr;
    uint32_t *destination = nullptr;
    float *z = nullptr;
    uint8_t *raw = nullptr;
    uint32_t capacity = 0;  // entries
    MGLScaledRowCache scaledRows;  // the scaled sampler's kept passes
    // The row handed out to this worker.
    int32_t y = 0, x = 0;
    uint32_t count = 0;
    uint32_t *targetRow = nullptr;
    float *zRow = nullptr;
    const uint8_t *sourceRow = nullptr;
    // The band of rows handed out to this worker: rows bandFirst to bandEnd - 1.
    int64_t bandFirst = 0, bandEnd = 0;
  };
  // Rows in a band handed to a worker at once: a few bands per worker, so the workers share
  // the procedure's lock once per band instead of once per row and still finish together.
  static int64_t BandRows(int64_t rows, uint32_t workers) {
    const int64_t band = rows / (int64_t{workers} * 4);
    return band < 1 ? 1 : band;
  }
  // The threshold in force (kParallelPixels unless a test set another).
  static int64_t ParallelPixels();

 protected:
  // The locked images, for a 3D renderer that draws into the same target: pixel (0, 0) of
  // each image and its line pitch; null while nothing is locked.
  uint8_t *LockedTargetBase() const { return targetPixels_; }
  int32_t LockedTargetPitch() const { return targetInfo_.pitchLine; }
  uint8_t *LockedZBase() const { return zPixels_; }
  int32_t LockedZPitch() const { return zInfo_.pitchLine; }
  MGLImageObject *LockedTargetImage() const { return lockedTarget_; }
  MGLImageObject *LockedZImage() const { return lockedZ_; }
  const MGLRect &PaintViewPort() const { return viewPort_; }
  void MarkPaintWritten() {
    targetWritten_ = lockedTarget_ != nullptr;
    zWritten_ = lockedZ_ != nullptr;
  }

 private:
  void Unlock();
  bool GrowScratch(uint32_t width, uint32_t height);
  // Configures the pipeline; answers whether stages other than the blends are present.
  bool PreparePipeline(uint32_t flags, uint32_t sourceFormat, uint32_t sourceDepth,
                       MGLImageObject *image, uint32_t transparency, uint32_t colour, float z);
  void SetColourGenerator(uint32_t argb);
  MGLScanClip Clip() const;
  // An ARGB colour as the target stores it (the conversions a painted span takes).
  uint32_t TargetPixelOf(uint32_t argb) const;
  bool TransformPoints(const float *points, uint32_t count, const MGLAffine *linear, float tx,
                       float ty);
  // Points the sampler at scaledColumns_ when the smooth source of the span table is only
  // scaled and each source row serves at least one target row.
  void PrepareScaledColumns();
  void PaintSpanTable();
  void PaintRowSpan(Worker &worker) const;
  void PaintSourceRow(Worker &worker, bool simple) const;
  int32_t DrawImageUntransformed(uint32_t flags, MGLImageObject *image, const MGLRect &source,
                                 int32_t x, int32_t y);
  int32_t DrawImageTransformed(uint32_t flags, const MGLPaintParam &param, MGLImageObject *image,
                               const MGLRect &source, const MGLAffine &linear, float tx, float ty);
  uint32_t *TargetRow(int32_t y, int32_t x) const;
  float *ZRow(int32_t y, int32_t x) const;

  MGLImageBufferInfo targetInfo_{};
  MGLImageBufferInfo zInfo_{};
  uint8_t *targetPixels_ = nullptr;  // based at the image's origin
  uint8_t *zPixels_ = nullptr;
  bool targetWritten_ = false;
  bool zWritten_ = false;
  MGLImageObject *lockedTarget_ = nullptr;
  MGLImageObject *lockedZ_ = nullptr;
  // The locked images' memory, held apart from the locks: a script may end the painter's lock
  // and release the image, and the painter must still paint into live pixels until it detaches.
  struct PixelHold {
    MGLImageMemory *block = nullptr;
    void *pixels = nullptr;
  };
  static PixelHold HoldPixels(MGLImageObject *image);
  static void DropPixels(PixelHold &hold);
  PixelHold targetHold_{};
  PixelHold zHold_{};

  MGLPaintState state_{};
  float *vertices_ = nullptr;
  uint32_t vertexCapacity_ = 0;
  MGLSpanTable spans_{};
  MGLScaledColumns scaledColumns_;
  uint32_t *stops_ = nullptr;
  uint32_t stopCapacity_ = 0;
  uint32_t gradationKind_ = 0;
  uint32_t stopCount_ = 0;
  float gradOriginX_ = 0, gradOriginY_ = 0, gradStepX_ = 0, gradStepY_ = 0, ringStart_ = 0;
  uint32_t workerCount_ = 1;
  Worker workers_[kMaxWorkers];
  uint32_t lastWorkers_ = 0;
  bool simpleRows_ = false;
};

}  // namespace MovenaGL
