// The CPU rasteriser of the software mode: a complete render context that keeps every 3D
// parameter (parameter context) and paints 2D into the same target (paint buffer). Triangle
// lists are transformed to camera space, lit per vertex by the embedded shader, clipped at the
// near plane, projected, scan-converted into spans and filled by the span stages. The calling
// thread draws together with workers that start on pooled stock threads on demand, one per
// further processor, and end after one millisecond without work. With more than one thread the
// view's lines are cut into bands of sixteen; a thread takes a whole band of a job and draws every
// triangle reaching it, in order, over that band's lines only. So no two threads ever write one
// pixel, each pixel sees the triangles in their order, and the picture does not depend on the
// number of threads; threads meet once a job, not once a triangle.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "common/movenagl/paint/mgl_scan_convert.h"
#include "common/movenagl/render/context/s3d_render_parameter_context.h"
#include "common/movenagl/render/geometry/mgl_vertex_geometry.h"
#include "common/movenagl/render/software/s3d_rendering_shader.h"
#include "common/movenagl/render/software/s3d_software_pixel_stages.h"
#include "media/s_stack_buffer.h"
#include "system/thread/s_critical_section.h"
#include "system/thread/s_signal_event.h"

namespace MovenaGL {

class S3DSoftwareRenderer : public S3DRenderParameterContext, public MGLPaintBuffer {
  BSL_DECLARE_RUNTIME_CLASS(S3DSoftwareRenderer)

 public:
  S3DSoftwareRenderer();
  ~S3DSoftwareRenderer() override;

  // Paint interface (both bases lead here).
  MGLImageObject *GetTargetImage() override { return S3DRenderParameterContext::target_; }
  MGLImageObject *GetTargetZBuffer() override { return S3DRenderParameterContext::zBuffer_; }
  int32_t GetViewPort(MGLRect *view) override { return S3DRenderParameterContext::GetViewPort(view); }
  int32_t AttachTargetImage(MGLImageObject *target, MGLImageObject *zBuffer, const MGLRect *clip) override;
  int32_t DetachTargetImage() override;
  int32_t AppendTransformation(const MGLAffine &affine, uint32_t transparency) override;
  int32_t SetTransformation(const MGLAffine &affine, uint32_t transparency) override;
  int32_t CurrentAffine(MGLAffine *affine) override { return MGLPaintBuffer::CurrentAffine(affine); }
  int32_t CurrentTransparency() override { return S3DRenderParameterContext::CurrentTransparency(); }
  int32_t PushTransformation() override;
  int32_t PopTransformation() override;
  int32_t ResetTransformation() override;
  void SetPaintFlags(uint64_t flags) override;
  uint64_t GetPaintFlags() override { return S3DRenderParameterContext::GetPaintFlags(); }
  int32_t FillClearTarget(uint32_t argb, uint32_t flags) override;
  int32_t FillRectangle(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t argb, uint32_t flags,
                        double z) override;
  int32_t FillPolygon(const float *points, uint32_t count, uint32_t argb, uint32_t flags, double z) override;
  int32_t DrawImage(const MGLPaintParam *param, MGLImageObject *image, const MGLRect *srcClip) override;
  int32_t DrawMesh(const float *dstMesh, const float *srcMesh, uint32_t widthMesh, uint32_t heightMesh,
                   const MGLPaintParam *param, MGLImageObject *image, const MGLRect *srcClip) override;
  int32_t DrawImageList(uint32_t count, const MGLPaintParam *params, MGLImageObject *const *images,
                        const MGLRect *rects) override;
  int32_t Flush() override;
  int32_t Finish() override;
  int32_t DrawPoints(const float *points, uint32_t count, uint32_t argb, uint32_t flags, double z) override;
  int32_t DrawThinLines(const float *points, uint32_t segments, uint32_t argb, uint32_t flags,
                        double z) override;

  // 3D.
  int32_t CopyBufferFrom(S3DRenderContextInterface *source, uint32_t flags, int32_t x, int32_t y,
                         const MGLRect *rect) override;
  int32_t SetCamera(const double matrix[9], const double position[3]) override;
  int32_t SetLightEntries(const Light *entries, uint32_t count) override;
  int32_t SetFog(uint32_t colour, double fogNear, double fogFar) override;
  int32_t EnableFog(bool enable) override;
  int32_t GetRenderingCapacity(RenderingCapacity *capacity) override;
  int32_t SetRenderingBufferSize(uint32_t size) override;
  int32_t Begin3DRenderer(uint64_t flags) override;
  int32_t End3DRenderer(uint64_t flags) override;
  S3DRenderDevice *GetRenderDeviceObject() override;
  int32_t AddIndexedTriangleList(S3DMaterial *material, uint32_t flags, uint32_t triangleCount,
                                 uint32_t vertexCount, const float *positions, const float *normals,
                                 const float *texCoords, const uint32_t *colours, const uint32_t *indices) override;
  int32_t AddTriangleStrip(S3DMaterial *material, uint32_t flags, uint32_t triangleCount, const float *positions,
                           const float *normals, const float *texCoords, const uint32_t *colours) override;
  int32_t AddIndexedPrimitiveList(S3DMaterial *material, uint32_t flags, int32_t type, uint64_t indexCount,
                                  uint64_t vertexCount, const float *positions, const float *normals,
                                  const float *texCoords, const uint32_t *colours, const uint32_t *indices) override;
  int32_t AddVertexBuffer(S3DMaterial *material, uint32_t flags, S3DVertexBufferInterface *buffer, int64_t firstMesh,
                          int64_t endMesh, uint64_t instanceCount, const float *instanceMatrices,
                          const Color3D *instanceColours) override;

  // Waits until no thread draws from either span table, then lets the texture go.
  void IdleWait();
  // Paints the paint buffer's transformation record and the parameter context's node with one
  // affine and transparency (the buffered renderer's 2D sequence).
  void SetPaintTransformation(const MGLAffine &affine, uint32_t transparency);
  // Flushes the locked images with their written flags and clears the flags.
  void FlushImages() { MGLPaintBuffer::Flush(); }

  S3DRenderingShader &Shader() { return shader_; }
  uint64_t JobMemoryBlockSize() const { return jobMemory_.GetBufferUnitSize(); }
  size_t WorkerRecordCount() const { return workers_.size(); }
  int32_t RunningWorkerCount() const { return runningWorkers_.load(); }
  size_t QueuedJobCount();

 private:
  struct Job {
    Job *next;
    uint64_t triangleCount;
    SurfaceAttribute surface;
    MGLImageObject *texture;  // the colour layer's image, or null
    MGLImageObject *alphaMap;  // the alpha layer's image when the surface maps alpha, or null
    int32_t opacity;
    MGLVector4 *positions;
    MGLVector4 *normals;
    float *texCoords;   // two per vertex, or null
    uint32_t *colours;  // two per vertex, or null
    uint32_t *indices;  // three per triangle
  };

  // What every drawing thread reads of the job being drawn. Written under `lock_` before the
  // job's claim word is published; not changed until every band group of the job is drawn.
  struct DrawFrame {
    const Job *job = nullptr;
    S3DSoftwareSpanSetup stage;
    uint64_t surfaceFlags = 0;
    bool colours = false;
    float zNear = 0, focal = 0, cx = 0, cy = 0;
    MGLRect view{};
    uint8_t *targetBase = nullptr;
    int32_t targetPitch = 0;
    uint8_t *depthBase = nullptr;  // null without z-buffer
    int32_t depthPitch = 0;
    uint32_t groupCount = 1;
  };

  // The bands first ... last (from the view's top) a triangle's lines may lie in; first > last
  // when it has none.
  struct TriangleBands {
    uint32_t first, last;
  };

  // One thread's set-up triangle: its stage record with the plane values, and its lines.
  struct TriangleSpans {
    S3DSoftwareSpanSetup setup;
    MGLSpanTable spans{};
    std::vector<MGLSpanRow> rows;
    float q0 = 0;
    int32_t firstLine = 0, lastLine = -1;
  };

  // A drawing thread's own record, on cache lines of its own.
  struct alignas(64) Worker {
    S3DSoftwareRenderer *renderer = nullptr;
    std::vector<uint32_t> colours;
    std::vector<uint32_t> pairs;
    std::vector<float> depths;
    TriangleSpans triangle;
    std::atomic<bool> running{false};
    // Cleared by the worker's thread as its very last access to the renderer.
    std::atomic<bool> alive{false};
    SSystem::SSignalEvent exitEvent;
  };

  static void WorkerMain(void *data);
  // The drawing thread: takes the queued jobs one after the other and draws bands of
  // each with the workers. Returns when the queue is empty and every pixel has been written.
  void DrawJobs(Worker &worker);
  // Takes and draws bands of the job of `generation` while some are left; true when it drew one.
  bool DrawGroups(Worker &worker, uint64_t generation);
  void DrawGroup(Worker &worker, uint32_t group);
  bool StartNextJobLocked();
  bool ChooseStagesLocked(Job *job);
  void FinishJobLocked();
  // Finds the bands each triangle of the current job may reach, for the groups to skip the rest.
  void FindTriangleBandsLocked();
  // Sets a triangle up for its lines down to lastLine; false when it has none there.
  bool SetUpTriangle(TriangleSpans &triangle, uint64_t index, int32_t lastLine);
  void DrawLines(const TriangleSpans &triangle, Worker &worker, uint32_t group);
  void StartWorkersLocked();
  void StopWorkers();
  void PrepareLights();
  void DrainIfAttached();

  S3DRenderingShader shader_;
  SSystem::SCriticalSection lock_;
  SSystem::SSignalEvent wakeEvent_;
  SSystem::SStackBuffer jobMemory_{4096};
  std::vector<Light> lightsInView_;
  MGLNormalScratch normalScratch_;
  std::vector<uint32_t> stripIndices_;
  Job *jobHead_ = nullptr;
  Job *jobTail_ = nullptr;
  Job *currentJob_ = nullptr;
  DrawFrame frame_;
  // The job being drawn, its band-group count and the next group to take: generation << 32 |
  // group count << 16 | next group. Threads take groups by exchanging it.
  alignas(64) std::atomic<uint64_t> claim_{0};
  alignas(64) std::atomic<uint32_t> groupsDone_{0};
  alignas(64) std::atomic<bool> jobActive_{false};
  uint32_t generation_ = 0;
  std::vector<TriangleBands> triangleBands_;
  S3DSoftwareSpanSetup stage_;
  uint64_t surfaceFlags_ = 0;
  bool jobHasColours_ = false;
  MGLImageBufferInfo textureInfo_{};
  const uint8_t *texturePixels_ = nullptr;
  MGLImageObject *boundTexture_ = nullptr;
  MGLImageBufferInfo alphaInfo_{};
  const uint8_t *alphaPixels_ = nullptr;
  MGLImageObject *boundAlpha_ = nullptr;
  std::vector<Worker *> workers_;
  std::atomic<bool> stopWorkers_{false};
  std::atomic<int32_t> runningWorkers_{0};
  SSystem::SSignalEvent workerExitEvent_;
  bool in3D_ = false;
  bool attached_ = false;
};

}  // namespace MovenaGL
