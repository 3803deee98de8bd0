#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"

#include <GLES3/gl32.h>

#include "common/movenagl/opengl/device/gl_check.h"
#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DOpenGLBufferedRenderer, "MovenaGL::S3DOpenGLBufferedRenderer", S3DRenderBufferedContext)

namespace {
using BufferedRendererLock = SSystem::SCriticalSection::ScopedLock;
using FrameScope = std::lock_guard<std::recursive_mutex>;
}  // namespace

void S3DOpenGLBufferedRenderer::PublishedTargets::SetScope(const std::shared_ptr<MGLImageEndScope> &frameScope) {
  scope = frameScope;
  for (MGLImageEndWatch *watch : {&target, &zBuffer, &eyeTargets[0], &eyeTargets[1], &eyeZBuffers[0], &eyeZBuffers[1]}) {
    watch->SetScope(scope);
  }
  for (const std::unique_ptr<MGLImageEndWatch> &watch : multiTargets) watch->SetScope(scope);
}

void S3DOpenGLBufferedRenderer::PublishedTargets::SetMultiTargets(MGLImageObject *const *images, size_t count) {
  while (multiTargets.size() < count) {
    multiTargets.push_back(std::make_unique<MGLImageEndWatch>(nullptr, &MGLImageEndWatch::ClearOnly));
    multiTargets.back()->SetScope(scope);
  }
  for (size_t i = 0; i < multiTargets.size(); ++i) *multiTargets[i] = i < count ? images[i] : nullptr;
  multiCount = count;
}

void S3DOpenGLBufferedRenderer::PublishedTargets::Clear() {
  for (MGLImageEndWatch *watch : {&target, &zBuffer, &eyeTargets[0], &eyeTargets[1], &eyeZBuffers[0], &eyeZBuffers[1]}) {
    *watch = nullptr;
  }
  SetMultiTargets(nullptr, 0);
}

S3DOpenGLBufferedRenderer::TargetSnapshot S3DOpenGLBufferedRenderer::PublishedTargets::Take() const {
  TargetSnapshot snapshot;
  snapshot.target = target;
  snapshot.zBuffer = zBuffer;
  snapshot.viewport = viewport;
  snapshot.stereo = stereo;
  for (int eye = 0; eye < 2; ++eye) {
    snapshot.eyeTargets[eye] = eyeTargets[eye];
    snapshot.eyeZBuffers[eye] = eyeZBuffers[eye];
  }
  snapshot.multiTargets.resize(multiCount);
  for (size_t i = 0; i < multiCount; ++i) snapshot.multiTargets[i] = multiTargets[i]->Get();
  return snapshot;
}

S3DOpenGLBufferedRenderer::S3DOpenGLBufferedRenderer(MGLOpenGLContext *device) : link_(std::make_shared<FlushLink>()) {
  {
    BufferedRendererLock lock(SSystem::ReferenceLock);
    device_ = device;
  }
  link_->renderer = this;
  direct_.SetImageEndScope(link_);
  direct_.GetFixedContext().SetImageEndScope(link_);
  published_.SetScope(link_);
  publishedParameters_.SetImageEndScope(link_);
  S3DRenderBufferedContext::SetShadingFlag(0x400);
  WatchDevice(device);
}

S3DOpenGLBufferedRenderer::~S3DOpenGLBufferedRenderer() {
  // A release on the render thread must not reach a renderer half destroyed.
  UnlinkNotify();
  // A flush still queued for the GL thread finds the link empty; one running now is waited for.
  {
    FrameScope hold(link_->Lock());
    link_->renderer = nullptr;
    // An image ending on another thread meets none of the GL side's watches from here on.
    direct_.LetGoOfImages();
    BufferedRendererLock lock(&publishLock_);
    published_.Clear();
  }
  MGLOpenGLContext *device = device_.Get();
  if (device != nullptr && device->GetFlushingRenderer() == this) device->SetFlushingRenderer(nullptr);
  BufferedRendererLock lock(SSystem::ReferenceLock);
  device_ = nullptr;
  watchedDevice_ = nullptr;
}

void S3DOpenGLBufferedRenderer::WatchDevice(MGLOpenGLContext *device) {
  if (device == nullptr) return;
  BufferedRendererLock lock(SSystem::ReferenceLock);
  if (watchedDevice_.GetTarget() == static_cast<SSystem::SObject *>(device) && IsNotifyLinked()) return;
  LinkNotify(device);
  watchedDevice_ = device;
}

void S3DOpenGLBufferedRenderer::OnReleaseDevice(S3DRenderDevice *device) {
  (void)device;
  // The recording thread may be recording now: each side forgets on its own thread. The node
  // stays linked, so a later release is heard as well.
  releaseUnseenByRecording_.store(true);
  releaseUnseenByReplay_.store(true);
}

void S3DOpenGLBufferedRenderer::OnRemoveCustomShaders(S3DRenderDevice *device) { OnReleaseDevice(device); }

void S3DOpenGLBufferedRenderer::ForgetReleasedShadersWhenRecording() {
  if (!releaseUnseenByRecording_.load()) return;
  // Everything handed over goes here too, so the replay need not forget (and must not: it
  // would drop a shader of the new context attached from now on). A release coming meanwhile
  // marks the replay again.
  releaseUnseenByReplay_.store(false);
  if (!releaseUnseenByRecording_.exchange(false)) return;
  ForgetCustomShaders();
  BufferedRendererLock lock(&publishLock_);
  publishedParameters_.DropCustomShader();
}

void S3DOpenGLBufferedRenderer::ForgetReleasedShadersOnRenderThread() {
  if (!releaseUnseenByReplay_.exchange(false)) return;
  // Buffers handed over before the release still name the deleted shaders.
  {
    BufferedRendererLock lock(&publishLock_);
    publishedParameters_.DropCustomShader();
  }
  S3DRenderBuffer *buffers[3];
  {
    BufferedRendererLock lock(SSystem::ReferenceLock);
    for (int i = 0; i < 3; ++i) buffers[i] = Slot(i).buffer;
  }
  for (S3DRenderBuffer *buffer : buffers) {
    if (buffer != nullptr) buffer->ForgetRecordedCustomShaders();
  }
}

MGLOpenGLContext *S3DOpenGLBufferedRenderer::LookUpDevice(bool fallBack) {
  MGLOpenGLContext *device;
  {
    BufferedRendererLock lock(SSystem::ReferenceLock);
    device = device_.Get();
  }
  if (device == nullptr && fallBack) device = MGLOpenGLContext::GetFirstContext();
  return device;
}

bool S3DOpenGLBufferedRenderer::HasPendingWork() {
  if (MergedIndexCount() != 0) return true;
  BufferedRendererLock lock(SSystem::ReferenceLock);
  for (int i = 0; i < 3; ++i) {
    const ViewSlot &slot = Slot(i);
    if (slot.clearPending) return true;
    if (slot.buffer != nullptr && slot.buffer->GetReplayCursor() < slot.buffer->GetRecordCount()) return true;
  }
  return false;
}

void S3DOpenGLBufferedRenderer::Publish() {
  ForgetReleasedShadersWhenRecording();
  // The materials the buffers' records name are heard to end between replays.
  for (int i = 0; i < 3; ++i) {
    if (S3DRenderBuffer *buffer = Slot(i).buffer) buffer->SetMaterialEndScope(link_);
  }
  BufferedRendererLock lock(&publishLock_);
  published_.target = target_.Get();
  published_.zBuffer = zBuffer_.Get();
  published_.viewport = viewport_;
  published_.stereo = stereoTargetsSet_;
  for (int eye = 0; eye < 2; ++eye) {
    published_.eyeTargets[eye] = stereoTargets_[eye].Get();
    published_.eyeZBuffers[eye] = stereoZBuffers_[eye].Get();
  }
  published_.SetMultiTargets(multiTargets_.data(), multiTargets_.size());
  CopyRenderParametersTo(&publishedParameters_);
  publishedParameters_.SelectParallaxView(selectedView_);
}

// ---- Recording side ----------------------------------------------------------------------------

int32_t S3DOpenGLBufferedRenderer::AttachTargetImage(MGLImageObject *target, MGLImageObject *zBuffer,
                                                     const MGLRect *clip) {
  // The replay draws into the targets: only the window's own ones stay valid without the lock.
  NoteUnguardedRecord();
  return S3DRenderParameterContext::AttachTargetImage(target, zBuffer, clip);
}

int32_t S3DOpenGLBufferedRenderer::AttachMultiTargetImages(MGLImageObject *const *images, uint32_t count) {
  NoteUnguardedRecord();
  return S3DRenderParameterContext::AttachMultiTargetImages(images, count);
}

int32_t S3DOpenGLBufferedRenderer::AttachCustomShader(S3DCustomShader *shader) {
  // What was attached before a release goes first; the new shader is kept.
  ForgetReleasedShadersWhenRecording();
  return S3DRenderBufferedContext::AttachCustomShader(shader);
}

S3DCustomShader *S3DOpenGLBufferedRenderer::GetCustomShader() {
  ForgetReleasedShadersWhenRecording();
  return S3DRenderBufferedContext::GetCustomShader();
}

int32_t S3DOpenGLBufferedRenderer::Flush() {
  int32_t result = 0;
  if (CurrentBuffer() != nullptr) {
    FlushMergedPrimitives();
    result = CurrentBuffer()->Flush();
  }
  if (!HasPendingWork()) return result;
  MGLOpenGLContext *device = LookUpDevice(false);
  if (device == nullptr) return result;
  // On the GL thread the work waits for the next Finish.
  if (device->IsOnRenderThread()) return result;
  Publish();
  if (device->GetFlushingRenderer() == this) {
    // A posted flush that has not run yet serves this one too.
    if (pending_.fetch_add(1) + 1 > 1) return result;
  }
  auto *procedure = new FlushProcedure(link_, false, true);
  link_->inFlight.fetch_add(1);
  if (device->Procedure(procedure, procedureDelayable) != 0) {
    delete procedure;
    link_->inFlight.fetch_sub(1);
    int32_t count = pending_.load();
    while (count > 0 && !pending_.compare_exchange_weak(count, count - 1)) {
    }
  }
  return result;
}

int32_t S3DOpenGLBufferedRenderer::Finish() {
  int32_t result = 0;
  if (CurrentBuffer() != nullptr) {
    FlushMergedPrimitives();
    result = CurrentBuffer()->Flush();
  }
  if (!directDrawn_.load() && link_->inFlight.load() == 0 && !HasPendingWork()) return result;
  MGLOpenGLContext *device = LookUpDevice(true);
  if (device == nullptr) return 1;
  Publish();
  FlushProcedure procedure(link_, true, false);
  const int32_t answer = device->Procedure(&procedure, procedureSync);
  return answer != 0 ? answer : result;
}

int32_t S3DOpenGLBufferedRenderer::CopyBufferFrom(S3DRenderContextInterface *source, uint32_t flags, int32_t x,
                                                  int32_t y, const MGLRect *rect) {
  auto *from = source != nullptr ? static_cast<S3DOpenGLBufferedRenderer *>(
                                       source->DynamicCast(BSL_RUNTIME_CLASS(S3DOpenGLBufferedRenderer)))
                                 : nullptr;
  if (from == nullptr) return 3;
  NoteUnguardedRecord();
  MGLOpenGLContext *device = LookUpDevice(true);
  if (device == nullptr) return 1;
  from->Flush();
  from->Publish();
  void *copy = copyQueue_.PostProcedure(new CopyBufferProcedure(from, this, flags, x, y, rect), nullptr, true);
  if (CurrentBuffer() != nullptr) {
    FlushMergedPrimitives();
    CurrentBuffer()->Flush();
  }
  Publish();
  FlushProcedure procedure(link_, false, false);
  const int32_t answer = device->Procedure(&procedure, procedureSync);
  // A refused flush ran nothing: the copy goes with it, or a later flush would copy from a
  // source the caller may have destroyed by then.
  if (answer != 0) copyQueue_.CancelProcedure(copy);
  return answer;
}

int32_t S3DOpenGLBufferedRenderer::DetachTargetImage() {
  if (directDrawn_.load() || link_->inFlight.load() != 0 || HasPendingWork()) Finish();
  stereoTargetsSet_ = false;
  multiTargets_.clear();
  target_ = nullptr;
  zBuffer_ = nullptr;
  DeleteTemporaryObjects();
  Publish();
  MGLOpenGLContext *device = LookUpDevice(false);
  if (device != nullptr && device->GetFlushingRenderer() == this && device->IsOnRenderThread()) {
    FrameScope hold(link_->Lock());
    direct_.Finish();
    direct_.GetFrameBuffer().Unbind();
    direct_.ForgetTargetTextures();
    direct_.SetStereoTargets(false, nullptr, nullptr);
    direct_.S3DRenderParameterContext::AttachMultiTargetImages(nullptr, 0);
    direct_.S3DRenderParameterContext::AttachTargetImage(nullptr, nullptr, nullptr);
    direct_.ReleaseHeldObjects();
  }
  return 0;
}

int32_t S3DOpenGLBufferedRenderer::GetRenderingCapacity(RenderingCapacity *capacity) {
  // This renderer's own device answers, not whichever context the calling thread finds.
  const int32_t result = S3DOpenGLDirectlyRenderer::FillRenderingCapacity(LookUpDevice(false), capacity);
  if (capacity != nullptr) capacity->kind = 3;
  return result;
}

intptr_t S3DOpenGLBufferedRenderer::CallRenderingFunction(RenderingFunction function, void *data) {
  if (function == nullptr) return 0;
  MGLOpenGLContext *device = LookUpDevice(false);
  if (device == nullptr) return function(data);
  return device->RunOnWorkerThread(function, data);
}

S3DRenderDevice *S3DOpenGLBufferedRenderer::GetRenderDeviceObject() { return LookUpDevice(false); }

int32_t S3DOpenGLBufferedRenderer::AttachRenderDevice(S3DRenderDevice *device) {
  auto *context = device != nullptr ? static_cast<MGLOpenGLContext *>(
                                          device->DynamicCast(BSL_RUNTIME_CLASS(MGLOpenGLContext)))
                                    : nullptr;
  if (context == nullptr) return 3;
  NoteUnguardedRecord();
  {
    BufferedRendererLock lock(SSystem::ReferenceLock);
    device_ = context;
  }
  WatchDevice(context);
  return 0;
}

// ---- GL side -----------------------------------------------------------------------------------

bool S3DOpenGLBufferedRenderer::TargetsDiffer() {
  BufferedRendererLock lock(&publishLock_);
  if (published_.stereo != direct_.HasStereoTargets()) return true;
  if (published_.stereo) {
    for (int eye = 0; eye < 2; ++eye) {
      if (published_.eyeTargets[eye] != direct_.StereoTarget(eye)) return true;
      if (published_.eyeZBuffers[eye] != direct_.StereoZBuffer(eye)) return true;
    }
  } else if (published_.target != direct_.GetTargetImage() || published_.zBuffer != direct_.GetTargetZBuffer()) {
    return true;
  }
  uint64_t count = 0;
  MGLImageObject **mine = direct_.GetMultiTargetImages(&count);
  if (count != published_.multiCount) return true;
  for (uint64_t i = 0; i < count; ++i) {
    if (mine[i] != published_.multiTargets[i]->Get()) return true;
  }
  return false;
}

void S3DOpenGLBufferedRenderer::HandOverTargets() {
  // Attached afresh below, whatever was let go of off the GL thread.
  direct_.TakeTargetsLetGoOffThread();
  TargetSnapshot targets;
  {
    BufferedRendererLock lock(&publishLock_);
    targets = published_.Take();
  }
  if (targets.target == nullptr) {
    direct_.SetStereoTargets(false, nullptr, nullptr);
    direct_.AttachTargetImage(nullptr, targets.zBuffer, nullptr);
  } else if (targets.stereo) {
    direct_.SetStereoTargets(true, targets.eyeTargets, targets.eyeZBuffers);
    const int eye = direct_.CurrentParallaxView() == stereoViewLeft ? 1 : 0;
    direct_.AttachTargetImage(targets.eyeTargets[eye], targets.eyeZBuffers[eye], &targets.viewport);
  } else {
    direct_.SetStereoTargets(false, nullptr, nullptr);
    direct_.AttachTargetImage(targets.target, targets.zBuffer, &targets.viewport);
  }
  direct_.AttachMultiTargetImages(targets.multiTargets.data(), static_cast<uint32_t>(targets.multiTargets.size()));
}

bool S3DOpenGLBufferedRenderer::TakePendingFlush() {
  int32_t count = pending_.load();
  while (count > 0 && !pending_.compare_exchange_weak(count, count - 1)) {
  }
  return count - 1 > 0;
}

void S3DOpenGLBufferedRenderer::FlushOnRenderThread(bool finish) {
  MGLOpenGLContext *device = LookUpDevice(true);
  if (device == nullptr) return;
  WatchDevice(device);
  ForgetReleasedShadersOnRenderThread();
  if (device->GetFlushingRenderer() != this) {
    device->AddCounter(counterContextChanges, 1);
    direct_.SetLive(false);
    HandOverTargets();
    {
      BufferedRendererLock lock(&publishLock_);
      publishedParameters_.CopyRenderParametersTo(&direct_);
      direct_.SelectParallaxView(publishedParameters_.CurrentParallaxView());
    }
    direct_.Begin3DRenderer(0);
    device->SetFlushingRenderer(this);
  } else {
    if (direct_.TakeTargetsLetGoOffThread() || TargetsDiffer()) HandOverTargets();
    // The images a frame reads may have changed since the device was taken over: the frame
    // reads those set before it was recorded, not those of the take-over (maybe ended since).
    BufferedRendererLock lock(&publishLock_);
    if (publishedParameters_.ReadImagesDiffer(direct_)) publishedParameters_.CopyReadImagesTo(&direct_);
  }
  do {
    RenderBuffersTo(&direct_, 0);
    replays_.fetch_add(1);
  } while (TakePendingFlush());
  // The lists the replay left waiting go before anything else uses the device.
  direct_.DrawPendingLists();
  if (finish) {
    DiscardBuffers();
    direct_.Finish();
    directDrawn_.store(false);
    copyQueue_.ProcessPending();
    device->SetFlushingRenderer(nullptr);
  } else {
    glFlush();
    mglCheckGLError("glFlush");
    // A copy rebinds frame buffers: the device state is rebuilt by the next flush.
    if (copyQueue_.ProcessPending() != 0) device->SetFlushingRenderer(nullptr);
    directDrawn_.store(direct_.HasDrawn());
  }
}

void S3DOpenGLBufferedRenderer::FlushProcedure::Execute() {
  FrameScope hold(link_->Lock());
  if (link_->renderer != nullptr) link_->renderer->FlushOnRenderThread(finish_);
  if (owned_) link_->inFlight.fetch_sub(1);
}

S3DOpenGLBufferedRenderer::CopyBufferProcedure::CopyBufferProcedure(S3DOpenGLBufferedRenderer *source,
                                                                    S3DOpenGLBufferedRenderer *destination,
                                                                    uint32_t flags, int32_t x, int32_t y,
                                                                    const MGLRect *rect)
    : source_(source), destination_(destination), flags_(flags), x_(x), y_(y), hasRect_(rect != nullptr),
      rect_(rect != nullptr ? *rect : MGLRect{0, 0, 0, 0}) {}

void S3DOpenGLBufferedRenderer::CopyBufferProcedure::Execute() {
  // The destination's frame scope is held (its flush runs the copy); the source's is taken too.
  FrameScope hold(source_->link_->Lock());
  if (source_->TargetsDiffer()) source_->HandOverTargets();
  destination_->direct_.CopyBufferFrom(&source_->direct_, flags_, x_, y_, hasRect_ ? &rect_ : nullptr);
}

}  // namespace MovenaGL
