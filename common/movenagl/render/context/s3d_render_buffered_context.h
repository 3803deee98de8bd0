// A render context that records instead of drawing: every 3D primitive and every 2D paint call
// of a frame goes into a render buffer per parallax view, small primitives are merged into one
// list, and the renderer derived from it replays the buffers into a drawing context when the
// frame ends.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "common/movenagl/paint/mgl_draw_context_interface.h"
#include "common/movenagl/render/buffer/s3d_primitive_merger.h"
#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "common/movenagl/render/context/s3d_render_parameter_context.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "system/thread/s_critical_section.h"

namespace MovenaGL {

class S3DRenderBufferedContext : public S3DRenderParameterContext, public MGLDrawContextInterface {
  BSL_DECLARE_RUNTIME_CLASS(S3DRenderBufferedContext)

 public:
  struct ViewSlot {
    S3DRenderBuffer *buffer = nullptr;  // owned
    // A clear is recorded on the drawing thread and replayed on the GL thread while the next
    // frame may already record: the colour and flags are stored before the flag is raised.
    std::atomic<bool> clearPending{false};
    std::atomic<uint32_t> clearColour{0};
    std::atomic<uint64_t> clearFlags{0};
  };

  // Render flag of a primitive list that is never merged.
  static constexpr uint32_t renderNoMerge = 2;
  // Merged batches stay below this many indices.
  static constexpr uint64_t kMergeIndexLimit = 4095;
  // Vertices one 2D call may produce.
  static constexpr uint64_t kMax2DVertices = uint64_t{1} << 24;

  // initialView: the parallax view the context starts in (-1 single view, 0 right, 1 left).
  explicit S3DRenderBufferedContext(int32_t initialView = stereoViewAuto);
  ~S3DRenderBufferedContext() override;

  // A new, empty buffer; renderers may make buffers of their own kind.
  virtual S3DRenderBuffer *CreateRenderBuffer();

  // 2D painting.
  int32_t PushTransformation() override;
  int32_t PopTransformation() override;
  int32_t ResetTransformation() override;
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

  // Vector drawing.
  int32_t DrawPoints(const float *points, uint32_t count, uint32_t argb, uint32_t flags, double z) override;
  int32_t DrawThinLines(const float *points, uint32_t segments, uint32_t argb, uint32_t flags, double z) override;
  void FreeGradation() override;
  int32_t SetLinearGradation(const uint32_t *colours, uint32_t count, float x0, float y0, float x1,
                             float y1) override;
  int32_t SetRingedGradation(const uint32_t *colours, uint32_t count, float xCenter, float yCenter,
                             float startAngle) override;

  // 3D recording.
  int32_t SetShadingFlag(uint64_t flags) override;
  int32_t AttachCustomShader(S3DCustomShader *shader) override;
  S3DCustomShader *GetCustomShader() override;
  int32_t AppendMatrixTransformation(const double *matrix, const double *position, const Color3D *colour,
                                     uint32_t transparency) override;
  int32_t SetMatrixTransformation(const double *matrix, const double *position, const Color3D *colour,
                                  uint32_t transparency) override;
  int32_t SetCustomShaderUniform(const wchar_t *name, uint32_t kind, const void *data, uint64_t count) override;
  int32_t ResetCustomShaderUniform() override;
  int32_t SetOffsetBorderColor(uint32_t colour) override;
  int32_t SetOffsetBorderCoefficient(float a, float b) override;
  int32_t SetOptionalFeature(int32_t feature, int32_t param1, const void *data, uint64_t size) override;
  int32_t GetOptionalFeature(int32_t feature, int32_t param1, void *out, uint64_t size) override;
  int32_t AddIndexedPrimitiveList(S3DMaterial *material, uint32_t flags, int32_t type, uint64_t indexCount,
                                  uint64_t vertexCount, const float *positions, const float *normals,
                                  const float *texCoords, const uint32_t *colours, const uint32_t *indices) override;
  int32_t AddVertexBuffer(S3DMaterial *material, uint32_t flags, S3DVertexBufferInterface *buffer, int64_t firstMesh,
                          int64_t endMesh, uint64_t instanceCount, const float *instanceMatrices,
                          const Color3D *instanceColours) override;

  // Render context.
  int32_t SetCamera(const double matrix[9], const double position[3]) override;
  int32_t GetRenderingCapacity(RenderingCapacity *capacity) override;
  int32_t SelectParallaxView(int32_t view) override;
  int32_t SetRenderingBufferSize(uint32_t size) override;

  // Replays the frame into target; records whose material has any of excludeMask's shading
  // flags are skipped.
  int32_t RenderBuffersTo(S3DRenderContextInterface *target, uint64_t excludeMask);
  // Clears every view buffer, the pending clears and the temporary objects.
  void DiscardBuffers();
  // Records the merge batch into the current buffer; 1 when there was a batch but no buffer.
  int32_t FlushMergedPrimitives();
  // The custom shaders attached so far were deleted: the recording state, its stack and every
  // record forget them (recording thread).
  void ForgetCustomShaders();

  // Whether everything recorded since StartGuardedRecording stays valid without the recording
  // thread's lock until it is replayed: fills with the context's own materials and images,
  // whose blocks the replay guard keeps (mgl_image_replay_guard.h). Other materials, vertex
  // buffers, custom shaders and their uniforms, optional features and other targets are not.
  void StartGuardedRecording() { unguarded_ = false; }
  bool RecordedOnlyGuardedWork() const { return !unguarded_; }

  // What tests and renderers look at.
  const ViewSlot &Slot(int index) const { return slots_[index]; }
  S3DRenderBuffer *CurrentBuffer() const { return currentBuffer_; }
  // Read under the merge lock: the GL side of a buffered renderer flushes the batch as well.
  uint64_t MergedIndexCount() const;
  uint32_t GradationMode() const { return gradationMode_; }

 protected:
  // The colours of count vertices at points from argb and the gradation.
  void ComputeGradationColors(const float *points, uint64_t count, uint32_t argb, uint32_t flags);
  S3DMaterial *SelectFillMaterial(uint32_t flags);
  void NoteUnguardedRecord() { unguarded_ = true; }

 private:
  enum class Primitive2D { fill, points, lines };
  int32_t Record2DPrimitive(Primitive2D kind, const float *points, uint64_t pointCount, uint32_t argb,
                            uint32_t flags, double z);
  int32_t MergePrimitive(S3DMaterial *material, uint32_t flags, int32_t type, uint64_t indexCount,
                         uint64_t vertexCount, const float *positions, const float *normals, const float *texCoords,
                         const uint32_t *colours, const uint32_t *indices);
  void SetupPaintTransformation(S3DRenderBuffer *buffer, const MGLPaintParam *param);
  // Records the textured triangles in the scratch arrays the way DrawImage and DrawMesh do.
  int32_t RecordImageTriangles(const MGLPaintParam *param, S3DMaterial *material, bool smoothing,
                               uint64_t triangleCount, uint64_t vertexCount, int32_t shapeResult);
  void ApplyPendingClear(S3DRenderContextInterface *target, ViewSlot &slot, bool drop);
  void SelectSlot(int32_t view);

  ViewSlot slots_[3];
  ViewSlot *currentSlot_ = nullptr;
  S3DRenderBuffer *currentBuffer_ = nullptr;
  std::vector<MGLVector4> positions_;
  std::vector<float> texCoords_;
  std::vector<Color3D> colours_;
  std::vector<uint32_t> indices_;
  S3DMaterial depthMaterial_;
  S3DMaterial noDepthMaterial_;
  S3DMaterial noDepthWriteMaterial_;
  uint32_t gradationMode_ = 0;
  std::vector<uint32_t> gradationTable_;
  float gradationOrigin_[2] = {0, 0};
  float gradationStep_[2] = {0, 0};
  float gradationOffset_ = 0;
  S3DPrimitiveMerger merger_;
  mutable SSystem::SCriticalSection mergeLock_;
  uint32_t mergedFlags_ = 0;
  bool unguarded_ = true;
  // Inside the image paths' own list records, whose materials belong to marked images.
  int32_t imageRecording_ = 0;
};

}  // namespace MovenaGL
