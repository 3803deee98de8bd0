/*
 * Puts a handle in front of an inner render context and passes drawing, camera, light and
 * recording calls on to it. State such as the transformation stack lives in the inner context; the
 * handle itself keeps only the images attached through it and two image handles for showing the
 * inner context's own. Images mostly arrive as handles and are resolved to the object behind them
 * before the inner context sees them. AttachContext and AttachRenderDevice replace the inner
 * context while callers keep the same handle. Without an inner context the calls do nothing and
 * return a fixed value, usually 1 for failure. No lock is taken here.
 */
#include "common/movenagl/render/context/s3d_render_context.h"

#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/render/context/mgl_render_context_factory.h"
#include "common/movenagl/render/context/mgl_render_mode.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "system/platform/trace.h"

namespace MovenaGL {

// The record points at the interface's record, which makes the base class reachable from it;
// GetClassName and GetRuntimeClass both read this one object.
const BSLClassRecord S3DRenderContext::kClassRecord{"MovenaGL::S3DRenderContext",
                                                    &S3DRenderContextInterface::kClassRecord, nullptr};
const BSLClassRecord *S3DRenderContext::GetRuntimeClass() const { return &kClassRecord; }
const char *S3DRenderContext::GetClassName() const { return kClassRecord.name; }

// Its own classes first; any other class is the inner context's, so that a cast of the handle
// to a renderer class reaches the renderer.
bool S3DRenderContext::IsKindOf(const BSLClassRecord *cls) const {
  // Tested first so that a question about the handle's own classes is answered even when there is
  // no inner context.
  if (BSLRuntimeClassDetail::KindOf<S3DRenderContext, S3DRenderContextInterface>(this, cls)) return true;
  // The comparison with this stops a handle that was attached to itself from calling IsKindOf on
  // itself without end.
  return inner_ != nullptr && inner_ != this && inner_->IsKindOf(cls);
}

// Follows the same order as IsKindOf, so a class that is reported there can also be cast to. A
// pointer that comes from the inner context points into that object, not into the handle, and
// dangles once AttachContext or the destructor deletes it. Cast again after a change of renderer.
void *S3DRenderContext::DynamicCast(const BSLClassRecord *cls) {
  if (void *own = BSLRuntimeClassDetail::Cast<S3DRenderContext, S3DRenderContextInterface>(this, cls)) return own;
  return inner_ != nullptr && inner_ != this ? inner_->DynamicCast(cls) : nullptr;
}

// The default mode is read once, here: changing it later affects handles made afterwards, not this
// one. Relaxed order is enough to read the mode value itself, but it makes no other data written
// by the setting thread visible.
S3DRenderContext::S3DRenderContext()
    : inner_(mglCreateRenderContext(mglDefaultRenderMode.load(std::memory_order_relaxed))), ownsInner_(true) {}

S3DRenderContext::~S3DRenderContext() {
  // No detach of a half-ended handle: an image ending with the inner context tells nobody here.
  attachedTarget_ = nullptr;
  attachedZBuffer_ = nullptr;
  // The watches are emptied before the inner context is deleted, because its images may end during
  // that delete and EmptyShowingHandle would then work on a handle in destruction.
  shownTarget_ = nullptr;
  shownZBuffer_ = nullptr;
  // An inner context that is not owned is left to its owner; only the pointer is dropped.
  if (ownsInner_) delete inner_;
  inner_ = nullptr;
}

// Takes ownership of inner, so the caller must not delete it afterwards. Null is accepted and
// leaves an empty handle whose calls return their fixed values. The attached images are forgotten
// because they were given to the old context; the new one has to be given its target through
// AttachTargetImage. No other call may be running in the old context, since it is deleted at once.
void S3DRenderContext::AttachContext(S3DRenderContextInterface *inner) {
  // Attaching the context that is already inside must not delete it, or the next line would store
  // a dangling pointer.
  if (ownsInner_ && inner_ != inner) delete inner_;
  inner_ = inner;
  ownsInner_ = true;
  attachedTarget_ = nullptr;
  attachedZBuffer_ = nullptr;
}

// Tells two kinds of null apart. A null handle is a legal "no image": it returns null with failed
// false and no trace. A handle with no object behind it also returns null, but is traced and sets
// failed. Callers that pass null for failed cannot see the difference and go on with a null image.
MGLImageObject *S3DRenderContext::ImageObjectOf(MGLImageObject *handle, const char *message, bool *failed) {
  if (failed != nullptr) *failed = false;
  if (handle == nullptr) return nullptr;
  MGLImageObject *object = handle->GetImageObject();
  if (object == nullptr) {
    // The message goes through "%s" so that a percent sign in it is never read as a format. It
    // brings its own line end.
    SSystem::Trace("%s", message);
    if (failed != nullptr) *failed = true;
  }
  return object;
}

// Returns the handle even when object is null, so the caller gets an empty handle instead of a
// null pointer. The watch is set along with the handle, which lets EmptyShowingHandle clear the
// handle when the image goes away.
MGLImageObject *S3DRenderContext::ShowInHandle(MGLImage *handle, MGLImageEndWatch *shown, MGLImageObject *object) {
  *shown = object;
  handle->Attach(object, false);
  return handle;
}

// owner must be the S3DRenderContext that holds the watch, as it is cast back without a check. The
// address of the watch picks the handle: &shownTarget_ empties targetHandle_, any other address
// empties zBufferHandle_. A third watch would therefore need its own case here.
void S3DRenderContext::EmptyShowingHandle(void *owner, MGLImageEndWatch *shown) {
  auto *self = static_cast<S3DRenderContext *>(owner);
  (shown == &self->shownTarget_ ? self->targetHandle_ : self->zBufferHandle_).Attach(nullptr, false);
}

// An attached image comes back as the very pointer the caller passed in. Otherwise the inner
// context is asked anew on each call and its image shown in the shared targetHandle_, so a later
// call can change what an earlier returned pointer shows.
MGLImageObject *S3DRenderContext::GetTargetImage() {
  if (attachedTarget_ != nullptr) return attachedTarget_;
  return ShowInHandle(&targetHandle_, &shownTarget_, inner_ != nullptr ? inner_->GetTargetImage() : nullptr);
}

MGLImageObject *S3DRenderContext::GetTargetZBuffer() {
  if (attachedZBuffer_ != nullptr) return attachedZBuffer_;
  return ShowInHandle(&zBufferHandle_, &shownZBuffer_, inner_ != nullptr ? inner_->GetTargetZBuffer() : nullptr);
}

// The caller's handles are stored for GetTargetImage and GetTargetZBuffer, while the inner context
// gets the objects behind them. A handle without an object is traced and passed on as null, and
// the inner context's result decides the outcome.
int32_t S3DRenderContext::AttachTargetImage(MGLImageObject *target, MGLImageObject *zBuffer, const MGLRect *view) {
  attachedTarget_ = target;
  attachedZBuffer_ = zBuffer;
  MGLImageObject *t =
      ImageObjectOf(target, "failed to GetImageObject for target at S3DRenderContext::AttachTargetImage\n", nullptr);
  MGLImageObject *z =
      ImageObjectOf(zBuffer, "failed to GetImageObject for z buffer at S3DRenderContext::AttachTargetImage\n", nullptr);
  return inner_ != nullptr ? inner_->AttachTargetImage(t, z, view) : 1;
}

// Once the stored handles are cleared, GetTargetImage and GetTargetZBuffer show the inner
// context's own images again.
int32_t S3DRenderContext::DetachTargetImage() {
  attachedTarget_ = nullptr;
  attachedZBuffer_ = nullptr;
  return inner_ != nullptr ? inner_->DetachTargetImage() : 1;
}

int32_t S3DRenderContext::DrawImage(const MGLPaintParam *param, MGLImageObject *image, const MGLRect *srcClip) {
  bool failed = false;
  MGLImageObject *object = ImageObjectOf(image, "failed to GetImageObject at S3DRenderContext::DrawImage\n", &failed);
  // A null image still reaches the inner context, because ImageObjectOf does not count it as
  // failed; only a handle without an object ends the call here.
  if (failed || inner_ == nullptr) return 1;
  return inner_->DrawImage(param, object, srcClip);
}

int32_t S3DRenderContext::DrawMesh(const float *dstMesh, const float *srcMesh, uint32_t widthMesh,
                                   uint32_t heightMesh, const MGLPaintParam *param, MGLImageObject *image,
                                   const MGLRect *srcClip) {
  // The missing space of this message is kept: logs are matched against it.
  MGLImageObject *object = ImageObjectOf(image, "failed to GetImageObjectat S3DRenderContext::DrawMesh\n", nullptr);
  // Unlike DrawImage, an image that could not be resolved does not end the call: the mesh is
  // passed on with a null image after the trace.
  return inner_ != nullptr ? inner_->DrawMesh(dstMesh, srcMesh, widthMesh, heightMesh, param, object, srcClip) : 1;
}

// Both maps are resolved without a trace, so a handle without an object looks to the inner context
// just like no map at all.
int32_t S3DRenderContext::SetShadowMap(int32_t lightId, MGLImageObject *depth, const ShadowMapInfo *info,
                                       MGLImageObject *second) {
  if (inner_ == nullptr) return 1;
  MGLImageObject *d = depth != nullptr ? depth->GetImageObject() : nullptr;
  MGLImageObject *s = second != nullptr ? second->GetImageObject() : nullptr;
  return inner_->SetShadowMap(lightId, d, info, s);
}

int32_t S3DRenderContext::SetEnvironmentMappingImage(MGLImageObject *image, uint32_t flags) {
  if (inner_ == nullptr) return 1;
  return inner_->SetEnvironmentMappingImage(image != nullptr ? image->GetImageObject() : nullptr, flags);
}

int32_t S3DRenderContext::AddVertexBuffer(S3DMaterial *material, uint32_t flags, S3DVertexBufferInterface *buffer,
                                          int64_t firstMesh, int64_t endMesh, uint64_t instanceCount,
                                          const float *instanceMatrices, const Color3D *instanceColours) {
  if (inner_ == nullptr) return 1;
  // The inner context gets what GetRenderBuffer returns, not the buffer object the caller holds; a
  // null buffer stays null.
  S3DVertexBufferInterface *storage = buffer != nullptr ? buffer->GetRenderBuffer() : nullptr;
  return static_cast<S3DRenderBufferInterface *>(inner_)->AddVertexBuffer(
      material, flags, storage, firstMesh, endMesh, instanceCount, instanceMatrices, instanceColours);
}

// Offers the device to the present inner context first. If that returns 0 it stays, with its
// state. If it returns 1 for a real device, the device makes a new renderer, which replaces it,
// and the result is 0. A null device never leads to a replacement: the inner context's result is
// returned, or 1 when there is none.
int32_t S3DRenderContext::AttachRenderDevice(S3DRenderDevice *device) {
  if (inner_ != nullptr) {
    const int32_t result = inner_->AttachRenderDevice(device);
    if (device == nullptr || result == 0) return result;
  } else if (device == nullptr) {
    return 1;
  }
  // The old inner context stays until the device has given a new one.
  S3DRenderContextInterface *renderer = device->NewRenderer();
  if (renderer == nullptr) return 1;
  // Deletes the refused context when it is owned and forgets the attached images. Neither step
  // here copies camera, lights or transformations across.
  AttachContext(renderer);
  return 0;
}

int32_t S3DRenderContext::GetViewPort(MGLRect *view) {
  return inner_ != nullptr ? inner_->GetViewPort(view) : 1;
}

int32_t S3DRenderContext::AppendTransformation(const MGLAffine &affine, uint32_t transparency) {
  return inner_ != nullptr ? inner_->AppendTransformation(affine, transparency) : 1;
}

int32_t S3DRenderContext::SetTransformation(const MGLAffine &affine, uint32_t transparency) {
  return inner_ != nullptr ? inner_->SetTransformation(affine, transparency) : 1;
}

int32_t S3DRenderContext::CurrentAffine(MGLAffine *affine) {
  return inner_ != nullptr ? inner_->CurrentAffine(affine) : 1;
}

// The 0 returned without an inner context cannot be told from a real transparency of 0.
int32_t S3DRenderContext::CurrentTransparency() {
  return inner_ != nullptr ? inner_->CurrentTransparency() : 0;
}

// The stack belongs to the inner context. If that is replaced between a push and its pop, the pop
// meets the new context's stack, so keep such pairs clear of AttachRenderDevice.
int32_t S3DRenderContext::PushTransformation() {
  return inner_ != nullptr ? inner_->PushTransformation() : 1;
}

int32_t S3DRenderContext::PopTransformation() {
  return inner_ != nullptr ? inner_->PopTransformation() : 1;
}

int32_t S3DRenderContext::ResetTransformation() {
  return inner_ != nullptr ? inner_->ResetTransformation() : 1;
}

// Has no result: without an inner context the flags are lost and GetPaintFlags keeps returning 0.
void S3DRenderContext::SetPaintFlags(uint64_t flags) {
  if (inner_ != nullptr) inner_->SetPaintFlags(flags);
}

uint64_t S3DRenderContext::GetPaintFlags() {
  return inner_ != nullptr ? inner_->GetPaintFlags() : 0;
}

int32_t S3DRenderContext::FillClearTarget(uint32_t argb, uint32_t flags) {
  return inner_ != nullptr ? inner_->FillClearTarget(argb, flags) : 1;
}

int32_t S3DRenderContext::FillRectangle(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t argb, uint32_t flags, double z) {
  return inner_ != nullptr ? inner_->FillRectangle(x, y, width, height, argb, flags, z) : 1;
}

int32_t S3DRenderContext::FillPolygon(const float *points, uint32_t count, uint32_t argb, uint32_t flags, double z) {
  return inner_ != nullptr ? inner_->FillPolygon(points, count, argb, flags, z) : 1;
}

int32_t S3DRenderContext::DrawImageList(uint32_t count, const MGLPaintParam *params, MGLImageObject *const *images, const MGLRect *rects) {
  return inner_ != nullptr ? inner_->DrawImageList(count, params, images, rects) : 1;
}

int32_t S3DRenderContext::Flush() {
  return inner_ != nullptr ? inner_->Flush() : 1;
}

int32_t S3DRenderContext::Finish() {
  return inner_ != nullptr ? inner_->Finish() : 1;
}

int32_t S3DRenderContext::CopyBufferFrom(S3DRenderContextInterface *source, uint32_t flags, int32_t x, int32_t y, const MGLRect *rect) {
  return inner_ != nullptr ? inner_->CopyBufferFrom(source, flags, x, y, rect) : 1;
}

int32_t S3DRenderContext::AttachMultiTargetImages(MGLImageObject *const *images, uint32_t count) {
  return inner_ != nullptr ? inner_->AttachMultiTargetImages(images, count) : 1;
}

// count is not written when there is no inner context, so test the returned pointer before reading
// it.
MGLImageObject **S3DRenderContext::GetMultiTargetImages(uint64_t *count) {
  return inner_ != nullptr ? inner_->GetMultiTargetImages(count) : nullptr;
}

int32_t S3DRenderContext::AttachCustomShader(S3DCustomShader *shader) {
  return inner_ != nullptr ? inner_->AttachCustomShader(shader) : 1;
}

S3DCustomShader *S3DRenderContext::GetCustomShader() {
  return inner_ != nullptr ? inner_->GetCustomShader() : nullptr;
}

int32_t S3DRenderContext::SetProjectionScreen(const float screen[3], double zScale, double pixelAspect) {
  return inner_ != nullptr ? inner_->SetProjectionScreen(screen, zScale, pixelAspect) : 1;
}

int32_t S3DRenderContext::GetProjectionScreen(float screen[3], double *zScale, double *pixelAspect) {
  return inner_ != nullptr ? inner_->GetProjectionScreen(screen, zScale, pixelAspect) : 1;
}

// Returns 0 without an inner context, where the neighbouring calls return 1, and leaves matrix
// unwritten.
int32_t S3DRenderContext::GetPerspectiveMatrix(S3DMatrix *matrix) {
  return inner_ != nullptr ? inner_->GetPerspectiveMatrix(matrix) : 0;
}

int32_t S3DRenderContext::SetPerspectiveMatrix(uint32_t view, const S3DMatrix *matrix, bool enable) {
  return inner_ != nullptr ? inner_->SetPerspectiveMatrix(view, matrix, enable) : 1;
}

int32_t S3DRenderContext::EnablePerspectiveMatrix(bool enable) {
  return inner_ != nullptr ? inner_->EnablePerspectiveMatrix(enable) : 1;
}

int32_t S3DRenderContext::SetCamera(const double matrix[9], const double position[3]) {
  return inner_ != nullptr ? inner_->SetCamera(matrix, position) : 1;
}

// On the 1 returned without an inner context both arrays keep their old contents.
int32_t S3DRenderContext::GetCamera(double matrix[9], double position[3]) {
  return inner_ != nullptr ? inner_->GetCamera(matrix, position) : 1;
}

// Without an inner context no sphere counts as in view, so a caller that culls by this result
// skips its objects.
bool S3DRenderContext::IsSphereIntoView(const double centre[3], double radius) {
  return inner_ != nullptr ? inner_->IsSphereIntoView(centre, radius) : false;
}

bool S3DRenderContext::GetProjectedPosition(double projected[2], const double point[3], double limit) {
  return inner_ != nullptr ? inner_->GetProjectedPosition(projected, point, limit) : false;
}

int32_t S3DRenderContext::SetParallax(double xParallax, double zFocusRate, double xScreenDelta) {
  return inner_ != nullptr ? inner_->SetParallax(xParallax, zFocusRate, xScreenDelta) : 1;
}

double S3DRenderContext::GetParallax() {
  return inner_ != nullptr ? inner_->GetParallax() : 0;
}

int32_t S3DRenderContext::SetZClipRange(double zNear, double zFar) {
  return inner_ != nullptr ? inner_->SetZClipRange(zNear, zFar) : 1;
}

int32_t S3DRenderContext::SetLightEntries(const Light *entries, uint32_t count) {
  return inner_ != nullptr ? inner_->SetLightEntries(entries, count) : 1;
}

int32_t S3DRenderContext::SetFog(uint32_t colour, double fogNear, double fogFar) {
  return inner_ != nullptr ? inner_->SetFog(colour, fogNear, fogFar) : 1;
}

int32_t S3DRenderContext::EnableFog(bool enable) {
  return inner_ != nullptr ? inner_->EnableFog(enable) : 1;
}

int32_t S3DRenderContext::SetShadingFlag(uint64_t flags) {
  return inner_ != nullptr ? inner_->SetShadingFlag(flags) : 1;
}

uint64_t S3DRenderContext::GetShadingFlag() {
  return inner_ != nullptr ? inner_->GetShadingFlag() : 0;
}

uint32_t S3DRenderContext::SetRayTracingParameter(const RayTracingParam *param) {
  return inner_ != nullptr ? inner_->SetRayTracingParameter(param) : 1;
}

int32_t S3DRenderContext::SetEnvironmentMappingMatrix(const float matrix[12]) {
  return inner_ != nullptr ? inner_->SetEnvironmentMappingMatrix(matrix) : 1;
}

int32_t S3DRenderContext::SetOffsetBorderColor(uint32_t colour) {
  return inner_ != nullptr ? inner_->SetOffsetBorderColor(colour) : 1;
}

int32_t S3DRenderContext::SetOffsetBorderCoefficient(float a, float b) {
  return inner_ != nullptr ? inner_->SetOffsetBorderCoefficient(a, b) : 1;
}

int32_t S3DRenderContext::SetOptionalFeature(int32_t feature, int32_t param1, const void *data, uint64_t size) {
  return inner_ != nullptr ? inner_->SetOptionalFeature(feature, param1, data, size) : 1;
}

int32_t S3DRenderContext::GetOptionalFeature(int32_t feature, int32_t param1, void *out, uint64_t size) {
  return inner_ != nullptr ? inner_->GetOptionalFeature(feature, param1, out, size) : 1;
}

int32_t S3DRenderContext::GetRenderingCapacity(RenderingCapacity *capacity) {
  return inner_ != nullptr ? inner_->GetRenderingCapacity(capacity) : 1;
}

// Falls back to stereoViewAuto, which is also the default start view of S3DRenderBufferedContext.
int32_t S3DRenderContext::CurrentParallaxView() {
  return inner_ != nullptr ? inner_->CurrentParallaxView() : stereoViewAuto;
}

int32_t S3DRenderContext::SelectParallaxView(int32_t view) {
  return inner_ != nullptr ? inner_->SelectParallaxView(view) : 1;
}

int32_t S3DRenderContext::SetRenderingBufferSize(uint32_t size) {
  return inner_ != nullptr ? inner_->SetRenderingBufferSize(size) : 1;
}

int32_t S3DRenderContext::Begin3DRenderer(uint64_t flags) {
  return inner_ != nullptr ? inner_->Begin3DRenderer(flags) : 1;
}

int32_t S3DRenderContext::End3DRenderer(uint64_t flags) {
  return inner_ != nullptr ? inner_->End3DRenderer(flags) : 1;
}

// Without an inner context the event is not signalled, so a caller must look at the result before
// waiting on it.
int32_t S3DRenderContext::FlushAndSignal(uint64_t flags, SSystem::SSignalEvent *event) {
  return inner_ != nullptr ? inner_->FlushAndSignal(flags, event) : 1;
}

int32_t S3DRenderContext::ReservedOperation() {
  return inner_ != nullptr ? inner_->ReservedOperation() : 1;
}

// Without an inner context function is not called and 0 is returned; a function that can itself
// return 0 needs another way, such as a mark in data, to show that it ran.
intptr_t S3DRenderContext::CallRenderingFunction(RenderingFunction function, void *data) {
  return inner_ != nullptr ? inner_->CallRenderingFunction(function, data) : 0;
}

S3DRenderDevice *S3DRenderContext::GetRenderDeviceObject() {
  return inner_ != nullptr ? inner_->GetRenderDeviceObject() : nullptr;
}

int32_t S3DRenderContext::SetCustomShaderUniform(const wchar_t *name, uint32_t kind, const void *data, uint64_t count) {
  return inner_ != nullptr ? static_cast<S3DRenderBufferInterface *>(inner_)->SetCustomShaderUniform(name, kind, data, count) : 1;
}

int32_t S3DRenderContext::ResetCustomShaderUniform() {
  return inner_ != nullptr ? static_cast<S3DRenderBufferInterface *>(inner_)->ResetCustomShaderUniform() : 1;
}

int32_t S3DRenderContext::AppendMatrixTransformation(const double *matrix, const double *position, const Color3D *colour, uint32_t transparency) {
  return inner_ != nullptr ? static_cast<S3DRenderBufferInterface *>(inner_)->AppendMatrixTransformation(matrix, position, colour, transparency) : 1;
}

int32_t S3DRenderContext::SetMatrixTransformation(const double *matrix, const double *position, const Color3D *colour, uint32_t transparency) {
  return inner_ != nullptr ? static_cast<S3DRenderBufferInterface *>(inner_)->SetMatrixTransformation(matrix, position, colour, transparency) : 1;
}

int32_t S3DRenderContext::GetMatrixTransformation(double *matrix, double *position, Color3D *colour, uint32_t *transparency) {
  return inner_ != nullptr ? static_cast<S3DRenderBufferInterface *>(inner_)->GetMatrixTransformation(matrix, position, colour, transparency) : 1;
}

// Counts triangles, where AddIndexedPrimitiveList counts indices: 2 triangles here are 6 indices
// there.
int32_t S3DRenderContext::AddIndexedTriangleList(S3DMaterial *material, uint32_t flags, uint32_t triangleCount, uint32_t vertexCount, const float *positions, const float *normals, const float *texCoords, const uint32_t *colours, const uint32_t *indices) {
  return inner_ != nullptr ? static_cast<S3DRenderBufferInterface *>(inner_)->AddIndexedTriangleList(material, flags, triangleCount, vertexCount, positions, normals, texCoords, colours, indices) : 1;
}

// Takes no vertex count; a strip of n triangles has n + 2 vertices, so 4 triangles mean 6
// positions.
int32_t S3DRenderContext::AddTriangleStrip(S3DMaterial *material, uint32_t flags, uint32_t triangleCount, const float *positions, const float *normals, const float *texCoords, const uint32_t *colours) {
  return inner_ != nullptr ? static_cast<S3DRenderBufferInterface *>(inner_)->AddTriangleStrip(material, flags, triangleCount, positions, normals, texCoords, colours) : 1;
}

int32_t S3DRenderContext::AddIndexedPrimitiveList(S3DMaterial *material, uint32_t flags, int32_t type, uint64_t indexCount, uint64_t vertexCount, const float *positions, const float *normals, const float *texCoords, const uint32_t *colours, const uint32_t *indices) {
  return inner_ != nullptr ? static_cast<S3DRenderBufferInterface *>(inner_)->AddIndexedPrimitiveList(material, flags, type, indexCount, vertexCount, positions, normals, texCoords, colours, indices) : 1;
}

// The handle neither keeps nor deletes object. When 1 comes back for want of an inner context,
// nobody has taken it and it is still the caller's.
int32_t S3DRenderContext::AddTemporaryObject(BSLObject *object) {
  return inner_ != nullptr ? static_cast<S3DRenderBufferInterface *>(inner_)->AddTemporaryObject(object) : 1;
}
}  // namespace MovenaGL
