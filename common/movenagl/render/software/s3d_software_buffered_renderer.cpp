/*
 * Draws 2D calls at once through renderer_, while clears and 3D primitives are recorded by the
 * buffered base class and replayed into renderer_ later. pending3D_ notes that something may have
 * been recorded since the last replay; Begin2D and CopyBufferFrom test it, so recorded work
 * reaches the target before what follows it. Flush, Finish and DetachTargetImage replay without
 * testing it. Most state setters tell both renderer_ and the base class, since direct drawing and
 * recording each rely on their own copy of the state.
 */
#include "common/movenagl/render/software/s3d_software_buffered_renderer.h"

#include "common/movenagl/render/software/mgl_software_render_device.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DSoftwareBufferedRenderer, "MovenaGL::S3DSoftwareBufferedRenderer",
                            S3DRenderBufferedContext)

S3DSoftwareBufferedRenderer::S3DSoftwareBufferedRenderer() = default;

S3DSoftwareBufferedRenderer::~S3DSoftwareBufferedRenderer() = default;

void S3DSoftwareBufferedRenderer::Replay(bool flushBuffer) {
  // Primitives still being merged have to go into the current buffer first, or the replay below
  // would miss them. flushBuffer decides only whether that buffer is flushed as well.
  if (CurrentBuffer() != nullptr) {
    FlushMergedPrimitives();
    if (flushBuffer) CurrentBuffer()->Flush();
  }
  // Cleared ahead of the early return, so a replay that finds nothing still settles the flag.
  pending3D_ = false;
  bool recorded = false;
  {
    SSystem::SCriticalSection::ScopedLock lock(SSystem::ReferenceLock);
    // Looks for anything worth replaying while holding the lock. The lock ends with this block and
    // is not held by this method during the replay itself.
    recorded = MergedIndexCount() != 0;
    for (int i = 0; i < 3 && !recorded; ++i) {
      const ViewSlot &slot = Slot(i);
      // A slot with only a clear waiting counts too; otherwise a clear with no primitives after it
      // would be lost.
      recorded = slot.clearPending || (slot.buffer != nullptr && !slot.buffer->IsBufferEmpty());
    }
  }
  if (!recorded) return;
  // Counts only the replays that had something to draw.
  ++replays_;
  RenderBuffersTo(&renderer_, 0);
  // The drawing threads may still read the last texture, and the renderer still holds it
  // locked: let go of it before the buffers delete their temporary objects (an atlas reference
  // among them).
  renderer_.IdleWait();
  // The recorded buffers are dropped once drawn, so the next replay does not draw them a second
  // time.
  DiscardBuffers();
}

void S3DSoftwareBufferedRenderer::Begin2D() {
  // Earlier 3D work has to land first, or it would later be drawn over this 2D call. The wait
  // comes before FlushImages so that the drawing is complete by then.
  if (pending3D_) {
    Replay(true);
    renderer_.IdleWait();
    renderer_.FlushImages();
  }
  MGLAffine affine{1, 0, 0, 1, 0, 0};
  S3DRenderParameterContext::CurrentAffine(&affine);
  const int32_t transparency = S3DRenderParameterContext::CurrentTransparency();
  // The affine and transparency are kept by the parameter context, so they are handed to renderer_
  // anew before each 2D draw.
  renderer_.SetPaintTransformation(affine, static_cast<uint32_t>(transparency));
  renderer_.IdleWait();
}

int32_t S3DSoftwareBufferedRenderer::AttachTargetImage(MGLImageObject *target, MGLImageObject *zBuffer,
                                                       const MGLRect *clip) {
  const int32_t result = renderer_.AttachTargetImage(target, zBuffer, clip);
  // The parameter context is told of the target whatever renderer_ answered; the caller gets
  // renderer_'s result.
  S3DRenderParameterContext::AttachTargetImage(target, zBuffer, clip);
  return result;
}

int32_t S3DSoftwareBufferedRenderer::DetachTargetImage() {
  // The order matters: recorded work is replayed and finished while the target is still attached,
  // and only then do both sides let go of it.
  Replay(false);
  renderer_.Finish();
  S3DRenderParameterContext::DetachTargetImage();
  renderer_.DetachTargetImage();
  return 0;
}

void S3DSoftwareBufferedRenderer::SetPaintFlags(uint64_t flags) {
  // Stored on both sides, because 2D calls go to renderer_ directly and do not pass through the
  // parameter context.
  S3DRenderParameterContext::SetPaintFlags(flags);
  renderer_.SetPaintFlags(flags);
}

int32_t S3DSoftwareBufferedRenderer::FillClearTarget(uint32_t argb, uint32_t flags) {
  // The clear goes to the recording base class, so it counts as pending and a following 2D call
  // makes it happen first.
  pending3D_ = true;
  return S3DRenderBufferedContext::FillClearTarget(argb, flags);
}

int32_t S3DSoftwareBufferedRenderer::FillRectangle(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t argb,
                                                   uint32_t flags, double z) {
  // Begin2D must come before the draw: it settles pending 3D work and sets the transformation that
  // renderer_ then uses. The other 2D calls below follow the same pattern.
  Begin2D();
  return renderer_.FillRectangle(x, y, width, height, argb, flags, z);
}

int32_t S3DSoftwareBufferedRenderer::FillPolygon(const float *points, uint32_t count, uint32_t argb, uint32_t flags,
                                                 double z) {
  Begin2D();
  return renderer_.FillPolygon(points, count, argb, flags, z);
}

int32_t S3DSoftwareBufferedRenderer::DrawImage(const MGLPaintParam *param, MGLImageObject *image,
                                               const MGLRect *srcClip) {
  Begin2D();
  return renderer_.DrawImage(param, image, srcClip);
}

int32_t S3DSoftwareBufferedRenderer::DrawMesh(const float *dstMesh, const float *srcMesh, uint32_t widthMesh,
                                              uint32_t heightMesh, const MGLPaintParam *param, MGLImageObject *image,
                                              const MGLRect *srcClip) {
  Begin2D();
  return renderer_.DrawMesh(dstMesh, srcMesh, widthMesh, heightMesh, param, image, srcClip);
}

int32_t S3DSoftwareBufferedRenderer::DrawImageList(uint32_t count, const MGLPaintParam *params,
                                                   MGLImageObject *const *images, const MGLRect *rects) {
  Begin2D();
  return renderer_.DrawImageList(count, params, images, rects);
}

int32_t S3DSoftwareBufferedRenderer::DrawPoints(const float *points, uint32_t count, uint32_t argb, uint32_t flags,
                                                double z) {
  Begin2D();
  return renderer_.DrawPoints(points, count, argb, flags, z);
}

int32_t S3DSoftwareBufferedRenderer::DrawThinLines(const float *points, uint32_t segments, uint32_t argb,
                                                   uint32_t flags, double z) {
  Begin2D();
  return renderer_.DrawThinLines(points, segments, argb, flags, z);
}

// Gradation calls go straight to renderer_, where the fills are drawn. They draw nothing
// themselves, so they do not trigger a replay.
void S3DSoftwareBufferedRenderer::FreeGradation() { renderer_.FreeGradation(); }

int32_t S3DSoftwareBufferedRenderer::SetLinearGradation(const uint32_t *colours, uint32_t count, float x0, float y0,
                                                        float x1, float y1) {
  return renderer_.SetLinearGradation(colours, count, x0, y0, x1, y1);
}

int32_t S3DSoftwareBufferedRenderer::SetRingedGradation(const uint32_t *colours, uint32_t count, float xCenter,
                                                        float yCenter, float startAngle) {
  return renderer_.SetRingedGradation(colours, count, xCenter, yCenter, startAngle);
}

int32_t S3DSoftwareBufferedRenderer::Flush() {
  // Replays whether or not pending3D_ is set; with nothing recorded, Replay returns early and only
  // the wait and the image flush remain.
  Replay(true);
  renderer_.IdleWait();
  renderer_.FlushImages();
  return 0;
}

int32_t S3DSoftwareBufferedRenderer::Finish() {
  // Unlike Flush, this does not flush the current buffer, and it returns the result of
  // renderer_.Finish.
  Replay(false);
  return renderer_.Finish();
}

int32_t S3DSoftwareBufferedRenderer::CopyBufferFrom(S3DRenderContextInterface *source, uint32_t flags, int32_t x,
                                                    int32_t y, const MGLRect *rect) {
  // The same settling as in Begin2D, so that the copy keeps its place after the recorded 3D work;
  // the paint transformation is not set here.
  if (pending3D_) {
    Replay(true);
    renderer_.IdleWait();
    renderer_.FlushImages();
  }
  return renderer_.CopyBufferFrom(source, flags, x, y, rect);
}

int32_t S3DSoftwareBufferedRenderer::SetProjectionScreen(const float screen[3], double zScale, double pixelAspect) {
  // Told to both sides, with the base class's result returned. The projection, parallax, clip
  // range, fog, shading, environment and border setters follow this pattern.
  renderer_.SetProjectionScreen(screen, zScale, pixelAspect);
  return S3DRenderBufferedContext::SetProjectionScreen(screen, zScale, pixelAspect);
}

int32_t S3DSoftwareBufferedRenderer::SetCamera(const double matrix[9], const double position[3]) {
  const int32_t result = S3DRenderBufferedContext::SetCamera(matrix, position);
  // renderer_ gets the camera only when both parts are given, while the base class is called in
  // either case and its answer is returned.
  if (matrix != nullptr && position != nullptr) renderer_.SetCamera(matrix, position);
  return result;
}

int32_t S3DSoftwareBufferedRenderer::SetParallax(double xParallax, double zFocusRate, double xScreenDelta) {
  renderer_.SetParallax(xParallax, zFocusRate, xScreenDelta);
  return S3DRenderBufferedContext::SetParallax(xParallax, zFocusRate, xScreenDelta);
}

int32_t S3DSoftwareBufferedRenderer::SetZClipRange(double zNear, double zFar) {
  renderer_.SetZClipRange(zNear, zFar);
  return S3DRenderBufferedContext::SetZClipRange(zNear, zFar);
}

int32_t S3DSoftwareBufferedRenderer::SetLightEntries(const Light *entries, uint32_t count) {
  // Lights go to renderer_ alone and are not passed to the base class here; SetShadowMap does the
  // same.
  return renderer_.SetLightEntries(entries, count);
}

int32_t S3DSoftwareBufferedRenderer::SetShadowMap(int32_t lightId, MGLImageObject *depth, const ShadowMapInfo *info,
                                                  MGLImageObject *second) {
  return renderer_.SetShadowMap(lightId, depth, info, second);
}

int32_t S3DSoftwareBufferedRenderer::SetFog(uint32_t colour, double fogNear, double fogFar) {
  renderer_.SetFog(colour, fogNear, fogFar);
  return S3DRenderBufferedContext::SetFog(colour, fogNear, fogFar);
}

int32_t S3DSoftwareBufferedRenderer::EnableFog(bool enable) {
  renderer_.EnableFog(enable);
  return S3DRenderBufferedContext::EnableFog(enable);
}

int32_t S3DSoftwareBufferedRenderer::SetShadingFlag(uint64_t flags) {
  renderer_.SetShadingFlag(flags);
  return S3DRenderBufferedContext::SetShadingFlag(flags);
}

uint32_t S3DSoftwareBufferedRenderer::SetRayTracingParameter(const RayTracingParam *param) {
  renderer_.SetRayTracingParameter(param);
  return S3DRenderBufferedContext::SetRayTracingParameter(param);
}

int32_t S3DSoftwareBufferedRenderer::SetEnvironmentMappingImage(MGLImageObject *image, uint32_t flags) {
  renderer_.SetEnvironmentMappingImage(image, flags);
  return S3DRenderBufferedContext::SetEnvironmentMappingImage(image, flags);
}

int32_t S3DSoftwareBufferedRenderer::SetEnvironmentMappingMatrix(const float matrix[12]) {
  renderer_.SetEnvironmentMappingMatrix(matrix);
  return S3DRenderBufferedContext::SetEnvironmentMappingMatrix(matrix);
}

int32_t S3DSoftwareBufferedRenderer::SetOffsetBorderColor(uint32_t colour) {
  renderer_.SetOffsetBorderColor(colour);
  return S3DRenderBufferedContext::SetOffsetBorderColor(colour);
}

int32_t S3DSoftwareBufferedRenderer::SetOffsetBorderCoefficient(float a, float b) {
  renderer_.SetOffsetBorderCoefficient(a, b);
  return S3DRenderBufferedContext::SetOffsetBorderCoefficient(a, b);
}

int32_t S3DSoftwareBufferedRenderer::GetRenderingCapacity(RenderingCapacity *capacity) {
  const int32_t result = renderer_.GetRenderingCapacity(capacity);
  // The kind is overwritten only after renderer_ has answered 0, so a failed query leaves the
  // record as renderer_ left it.
  if (result == 0) capacity->kind = 3;
  return result;
}

int32_t S3DSoftwareBufferedRenderer::SetRenderingBufferSize(uint32_t size) {
  // Here the result comes from renderer_ and that of the base class is dropped, the reverse of the
  // state setters above.
  S3DRenderBufferedContext::SetRenderingBufferSize(size);
  return renderer_.SetRenderingBufferSize(size);
}

// Only passed on: starting or ending a 3D pass neither replays anything nor touches pending3D_.
int32_t S3DSoftwareBufferedRenderer::Begin3DRenderer(uint64_t flags) { return renderer_.Begin3DRenderer(flags); }

int32_t S3DSoftwareBufferedRenderer::End3DRenderer(uint64_t flags) { return renderer_.End3DRenderer(flags); }

// This is the first device in the software list, not necessarily the one whose NewRenderer made
// this object; it is null when no software device exists.
S3DRenderDevice *S3DSoftwareBufferedRenderer::GetRenderDeviceObject() { return MGLSoftwareRenderDevice::GetHead(); }

int32_t S3DSoftwareBufferedRenderer::AddIndexedPrimitiveList(S3DMaterial *material, uint32_t flags, int32_t type,
                                                             uint64_t indexCount, uint64_t vertexCount,
                                                             const float *positions, const float *normals,
                                                             const float *texCoords, const uint32_t *colours,
                                                             const uint32_t *indices) {
  // Set before recording and whatever the base class answers. If nothing was recorded after all,
  // the next Replay finds that out and returns early.
  pending3D_ = true;
  return S3DRenderBufferedContext::AddIndexedPrimitiveList(material, flags, type, indexCount, vertexCount, positions,
                                                           normals, texCoords, colours, indices);
}

int32_t S3DSoftwareBufferedRenderer::AddVertexBuffer(S3DMaterial *material, uint32_t flags,
                                                     S3DVertexBufferInterface *buffer, int64_t firstMesh,
                                                     int64_t endMesh, uint64_t instanceCount,
                                                     const float *instanceMatrices, const Color3D *instanceColours) {
  // A vertex buffer is recorded like an indexed list, so it too must be replayed before the next
  // 2D draw.
  pending3D_ = true;
  return S3DRenderBufferedContext::AddVertexBuffer(material, flags, buffer, firstMesh, endMesh, instanceCount,
                                                   instanceMatrices, instanceColours);
}

}  // namespace MovenaGL
