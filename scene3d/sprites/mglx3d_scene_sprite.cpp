/*
 * Shows a 3D scene as a sprite and routes time, input and drawing between the two parts.
 * PrepareFrame draws the scene into images that belong to the view buffer; during that draw item
 * sprites list themselves, and RefreshEntries then records where each stands. GetHitSpriteAt later
 * casts a ray from the window point and tests it against these recorded planes, so hits match the
 * last drawn frame. The list has its own lock, which is held briefly and released before sprites
 * are called for timers or hit tests. The buffer callbacks must run in pairs, since the scene
 * keeps bare pointers into the buffer between creation and release.
 */
#include "scene3d/sprites/mglx3d_scene_sprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/movenagl/render/context/mgl_render_context_factory.h"
#include "common/movenagl/render/context/mgl_render_mode.h"
#include "common/movenagl/render/context/s3d_render_context.h"
#include "scene3d/sprites/mglx3d_scene_item_sprite.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "system/thread/s_sharable_mutex.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneSprite, "MovenaGL::S3DSceneSprite", MGLSpriteMultiView, S3DScene)
BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneSprite::InternalBuffer, "MovenaGL::S3DSceneSprite::InternalBuffer", BSLObject)

namespace {

using SSystem::SCriticalSection;

constexpr uint64_t kViewImageFlags = 0x108;

MGLSprite *SpriteOf(SSystem::SObject *object) {
  return object != nullptr ? BSLCast<MGLSprite>(static_cast<BSLObject *>(object)) : nullptr;
}

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Cross(double out[3], const double a[3], const double b[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// A zero vector stays zero.
void Normalise(double v[3]) {
  const double length = std::sqrt(Dot(v, v));
  if (length > 0)
    for (int i = 0; i < 3; ++i) v[i] /= length;
}

// The shared mutex held shared for the scope (the scene draw and the view drawing).
class SharedHold {
 public:
  explicit SharedHold(SSystem::SSharableMutex *mutex) : mutex_(mutex) {
    // A failed lock clears mutex_, so the destructor releases just what was really taken; the
    // scope's body runs either way.
    if (mutex_ != nullptr && mutex_->LockShared() != 0) mutex_ = nullptr;
  }
  ~SharedHold() {
    if (mutex_ != nullptr) mutex_->UnlockShared();
  }
  SharedHold(const SharedHold &) = delete;
  SharedHold &operator=(const SharedHold &) = delete;

 private:
  SSystem::SSharableMutex *mutex_;
};

// Runs a body through a context's rendering callback; a context that has no renderer to call
// it on gets it run here.
template <class Body>
intptr_t RunRendering(S3DRenderContextInterface *context, Body &&body) {
  // The record lives on this stack frame and points at the caller's body, so CallRenderingFunction
  // has to finish the callback before it returns. A callback run later would find both gone, and
  // the body would already have run once here.
  struct Call {
    Body *body;
    bool ran;
    intptr_t answer;
  } call{&body, false, 0};
  // The lambda captures nothing, which lets it convert to a plain function pointer; its state
  // travels through data instead.
  const auto trampoline = [](void *data) -> intptr_t {
    auto *c = static_cast<Call *>(data);
    c->ran = true;
    c->answer = (*c->body)();
    return c->answer;
  };
  if (context != nullptr) context->CallRenderingFunction(trampoline, &call);
  // The ran flag, not the answer, decides this: a body that ran and returned 0 must not run again.
  if (!call.ran) trampoline(&call);
  return call.answer;
}

}  // namespace

// ---- Internal buffer ----

S3DSceneSprite::InternalBuffer::~InternalBuffer() {
  for (S3DRenderContext *&context : contexts) {
    delete context;
    context = nullptr;
  }
}

bool S3DSceneSprite::InternalBuffer::PrepareContexts(S3DRenderDevice *renderDevice) {
  // The contexts are kept while both exist and the device is unchanged. Otherwise both are
  // rebuilt, since a context attached to another device cannot be reused.
  if (contexts[0] != nullptr && contexts[1] != nullptr && renderDevice == device) return true;
  for (S3DRenderContext *&context : contexts) {
    delete context;
    context = new S3DRenderContext(nullptr);
    context->AttachContext(mglCreateRenderContext(renderModeDefault));
    if (renderDevice != nullptr) context->AttachRenderDevice(renderDevice);
  }
  device = renderDevice;
  return true;
}

// ---- Construction ----

S3DSceneSprite::S3DSceneSprite() = default;

S3DSceneSprite::~S3DSceneSprite() {
  if (MGLSprite::GetParent() != nullptr && LockAt(kLockSource, __LINE__, 100) == 0) {
    // The parent is asked for again under the lock, because it may have changed while this thread
    // waited for it.
    if (MGLSprite *parent = MGLSprite::GetParent()) parent->DetachChild(this);
    Unlock();
  }
  {
    SCriticalSection::ScopedLock hold(&interactiveLock_);
    interactive_.clear();
  }
  targetObject_.Detach();
  passCamera_.Detach();
  // The view buffers' extensions are internal buffers that point at no scene field once
  // released.
  OnSecondaryBufferReleased(nullptr);
}

// ---- Locks: the sprite's own, for both parts ----

int32_t S3DSceneSprite::Lock(int64_t timeout) { return MGLSpriteMultiView::Lock(timeout); }
int32_t S3DSceneSprite::Unlock() { return MGLSpriteMultiView::Unlock(); }
int32_t S3DSceneSprite::GetLockCount() { return MGLSpriteMultiView::GetLockCount(); }

// ---- Per tick and per frame ----

void S3DSceneSprite::OnTimer(uint32_t elapsed) {
  // Called from copies: an item sprite may end, or change the list, inside its call.
  for (SSystem::SSyncReference &reference : CopyInteractiveSprites()) {
    // The copied reference is resolved just before the call, so a sprite ended by an earlier one
    // in the same loop gives null and is skipped.
    if (MGLSprite *sprite = SpriteOf(reference.GetTarget())) sprite->OnTimer(elapsed);
  }
  S3DScene::Update(elapsed);
  MGLSpriteMultiView::OnTimer(elapsed);
  // The exchange reads and clears the flag in one step, so many layout changes lead to one update
  // and a change made meanwhile is kept for the next tick. Relaxed order is enough because the
  // flag guards no other data.
  if (layoutDirty_.exchange(false, std::memory_order_relaxed)) MGLSpriteMultiView::PostUpdate(nullptr);
}

void S3DSceneSprite::PrepareFrame() {
  MGLSpriteMultiView::PrepareFrame();
  // The scene is drawn here, once per frame and not once per view; UpdateContent below only resets
  // state.
  DrawScene(GetTargetCamera(), 0);
}

void S3DSceneSprite::UpdateBufferImage(int32_t view) {
  MGLSpriteMultiView::UpdateBufferImage(view);
  SetViewCamera(GetTargetCamera());
}

void S3DSceneSprite::UpdateContent(int32_t view) {
  (void)view;
  SetViewSource(nullptr);
  ResetRenderPhase();
}

void S3DSceneSprite::SetViewSource(MGLSecondaryViewProducer *source) { MGLSpriteMultiView::SetViewSource(source); }

int32_t S3DSceneSprite::DrawScene(Camera *camera, uint32_t flags) {
  {
    // The list is emptied before the draw that refills it. The lock is let go again at once,
    // because AddInteractiveSprite takes it during the draw, possibly on a rendering thread, and
    // would wait for this one.
    SCriticalSection::ScopedLock hold(&interactiveLock_);
    interactive_.clear();
  }
  const intptr_t answer = RunRendering(&GetMainContext(), [&]() -> intptr_t {
    SharedHold shared(GetMutex());
    return S3DScene::Draw(camera, flags);
  });
  // Must follow the draw: before it the new entries do not exist.
  RefreshEntries();
  return static_cast<int32_t>(answer);
}

void S3DSceneSprite::RefreshEntries() {
  SCriticalSection::ScopedLock hold(&interactiveLock_);
  for (std::unique_ptr<InteractiveEntry> &entry : interactive_) {
    S3DSceneItemSprite *item = nullptr;
    {
      // interactiveLock_ is taken before ReferenceLock, here and in RemoveEntriesOf; code that
      // needs both must keep that order or two threads can block each other. The outer lock stays
      // held while the item is read, and an item's destructor needs it to remove its entry.
      SCriticalSection::ScopedLock references(SSystem::ReferenceLock);
      SSystem::SObject *target = entry->sprite.GetTarget();
      if (target != nullptr) item = BSLCast<S3DSceneItemSprite>(static_cast<BSLObject *>(target));
    }
    // Entries whose sprite has ended, or is no item sprite, are emptied here and erased together
    // after the loop, so the loop's iterators stay valid.
    if (item == nullptr) {
      entry.reset();
      continue;
    }
    item->S3DScene::Item::GetGlobalTransformation(entry->matrix, entry->position);
  }
  interactive_.erase(std::remove(interactive_.begin(), interactive_.end(), nullptr), interactive_.end());
}

void S3DSceneSprite::Render(MGLPaintContextInterface *context, int32_t view) {
  // Another kind of paint context skips the secondary views and goes straight to the base's
  // Render.
  auto *renderContext = context != nullptr ? BSLCast<S3DRenderContextInterface>(context) : nullptr;
  if (renderContext != nullptr) {
    // Anything other than 0 or 1 is folded to -1, meaning both views.
    const int32_t mode = view == 0 || view == 1 ? view : -1;
    RunRendering(renderContext, [&]() -> intptr_t {
      SharedHold shared(GetMutex());
      renderContext->PushTransformation();
      DrawSecondaryViews(renderContext, mode);
      renderContext->PopTransformation();
      return 0;
    });
  }
  MGLSpriteMultiView::Render(context, view);
}

// ---- Interactive sprites ----

void S3DSceneSprite::AddInteractiveSprite(MGLSprite *sprite) {
  if (sprite == nullptr) return;
  // Allocated before the lock is taken, to keep the locked part short. The entry's placement is
  // filled in later by RefreshEntries.
  auto entry = std::make_unique<InteractiveEntry>();
  SCriticalSection::ScopedLock hold(&interactiveLock_);
  entry->sprite.Attach(sprite);
  interactive_.push_back(std::move(entry));
}

void S3DSceneSprite::RemoveEntriesOf(MGLSprite *sprite) {
  // Called from an item's destructor, so the sprite is compared by address alone and no class test
  // is made on it.
  SSystem::SObject *self = sprite;
  SCriticalSection::ScopedLock hold(&interactiveLock_);
  for (std::unique_ptr<InteractiveEntry> &entry : interactive_) {
    SSystem::SObject *target = nullptr;
    {
      SCriticalSection::ScopedLock references(SSystem::ReferenceLock);
      target = entry->sprite.GetTarget();
    }
    // Only its own and empty entries: the other item sprites stay hit.
    if (target == nullptr || target == self) entry.reset();
  }
  interactive_.erase(std::remove(interactive_.begin(), interactive_.end(), nullptr), interactive_.end());
}

size_t S3DSceneSprite::GetInteractiveCount() {
  SCriticalSection::ScopedLock hold(&interactiveLock_);
  return interactive_.size();
}

std::vector<SSystem::SSyncReference> S3DSceneSprite::CopyInteractiveSprites() {
  std::vector<SSystem::SSyncReference> copies;
  SCriticalSection::ScopedLock hold(&interactiveLock_);
  copies.reserve(interactive_.size());
  // Each copy is a reference of its own, so the caller can walk the result after the lock is
  // released, even if the list is cleared meanwhile.
  for (const std::unique_ptr<InteractiveEntry> &entry : interactive_) copies.emplace_back(entry->sprite);
  return copies;
}

// Finds the nearest listed sprite along a ray. Mode 1 answers with the sprite hit inside the
// item's tree, other modes with the item itself. Items in screen space need windowPoint and are
// passed over without it. The result may be null when just the yes or no matters.
bool S3DSceneSprite::HitTestInteractiveSprites(const double origin[3], const double direction[3], int32_t mode,
                                               HitResult *result, const double *windowPoint) {
  struct Candidate {
    SSystem::SSyncReference sprite;
    double matrix[9];
    double position[3];
  };
  // Copied under the list lock; the sprites are asked outside it (they may lock the tree).
  std::vector<Candidate> candidates;
  {
    SCriticalSection::ScopedLock hold(&interactiveLock_);
    candidates.reserve(interactive_.size());
    for (const std::unique_ptr<InteractiveEntry> &entry : interactive_) {
      Candidate &c = candidates.emplace_back();
      c.sprite = entry->sprite;
      std::memcpy(c.matrix, entry->matrix, sizeof c.matrix);
      std::memcpy(c.position, entry->position, sizeof c.position);
    }
  }
  double d[3] = {direction[0], direction[1], direction[2]};
  // With unit length, t below is a true distance and can be compared between planes.
  Normalise(d);
  HitResult best;
  double bestDepth = 1e99;
  bool found = false;
  for (Candidate &c : candidates) {
    MGLSprite *sprite = SpriteOf(c.sprite.GetTarget());
    if (sprite == nullptr) continue;
    auto *item = BSLCast<S3DSceneItemSprite>(static_cast<BSLObject *>(static_cast<SSystem::SObject *>(sprite)));
    if (item != nullptr && item->GetProjectionMode() == 1) {
      // Drawn in screen space: the sprite maps the window point itself.
      if (windowPoint == nullptr) continue;
      double local[2] = {windowPoint[0], windowPoint[1]};
      // GlobalToLocal reads the live item and not the copied placement, because an overlay depends
      // on the projection screen alone.
      if (!item->GlobalToLocal(local)) continue;
      if (MGLSprite *hit = item->GetHitSpriteAt(local)) {
        best.sprite = hit;
        best.point[0] = local[0];
        best.point[1] = local[1];
        // Depth 0 puts overlays in front of planes: a plane tested later at t > 0 loses to it, and
        // an overlay found after a plane replaces it. Of two overlays under the point, the one
        // listed later wins.
        best.depth = 0;
        bestDepth = 0;
        found = true;
      }
      continue;
    }
    // The placement matrix is stored by rows, so its columns, the plane's axes in the scene, are
    // read at steps of three.
    double u[3] = {c.matrix[0], c.matrix[3], c.matrix[6]};
    double v[3] = {c.matrix[1], c.matrix[4], c.matrix[7]};
    double n[3];
    Cross(n, u, v);
    Normalise(u);
    Normalise(v);
    Normalise(n);
    const double cosine = Dot(d, n);
    if (std::fabs(cosine) < 1e-8) continue;  // edge-on
    const double toPlane[3] = {c.position[0] - origin[0], c.position[1] - origin[1], c.position[2] - origin[2]};
    // With the eye at the origin, d = (0, 0, 1), n = (0, 0, 1) and a plane through (0, 0, 5), the
    // numerator is 5 and the cosine 1, so t is 5. A hit already found at 3 would keep its place.
    const double t = Dot(toPlane, n) / cosine;
    // Written as a negation so that a NaN is refused along with planes behind the eye. An equal
    // depth passes, so among planes at the same distance the later one wins.
    if (!(t >= 0) || (found && t > bestDepth)) continue;
    const double w[3] = {origin[0] + t * d[0] - c.position[0], origin[1] + t * d[1] - c.position[1],
                         origin[2] + t * d[2] - c.position[2]};
    // Since u and v have unit length, these are the distances from the item's position along each
    // axis.
    double local[2] = {Dot(w, u), Dot(w, v)};
    // The plane point in the sprite's own coordinates (the sprite's placement in its plane).
    if (!sprite->MGLSprite::GlobalToLocal(local)) continue;
    MGLSprite *hit = nullptr;
    if (mode == 1) {
      hit = sprite->GetHitSpriteAt(local);
    } else if (sprite->IsHitSprite(local[0], local[1]) || sprite->GetHitSpriteAt(local) != nullptr) {
      hit = sprite;
    }
    if (hit == nullptr) continue;
    best.sprite = hit;
    best.point[0] = local[0];
    best.point[1] = local[1];
    best.depth = t;
    bestDepth = t;
    found = true;
  }
  // On a miss the caller's result is left as it was.
  if (found && result != nullptr) *result = best;
  return found;
}

MGLSprite *S3DSceneSprite::GetHitSpriteAt(double point[2]) {
  // The sprite's ordinary 2D children lie over the scene, so they are asked first and the ray is
  // cast just when none is hit.
  if (MGLSprite *hit = MGLSpriteMultiView::GetHitSpriteAt(point)) return hit;
  double direction[3], eye[3];
  ScreenPointToRay(direction, eye, point, GetPassCamera());
  HitResult hit;
  if (!HitTestInteractiveSprites(eye, direction, 1, &hit, point)) return nullptr;
  // The caller's point is changed to the hit sprite's coordinates, as the caller goes on with the
  // returned sprite.
  point[0] = hit.point[0];
  point[1] = hit.point[1];
  return hit.sprite;
}

// ---- Device, fill, screen ----

int32_t S3DSceneSprite::AttachRenderDevice(S3DRenderDevice *device) {
  // Both parts get the device, but the answer is the scene's. The base setter has to be named by
  // its class: SetRenderDevice of this class calls back here and would recurse without end.
  const int32_t scene = S3DScene::AttachRenderDevice(device);
  MGLSpriteMultiView::SetRenderDevice(device);
  return scene;
}

void S3DSceneSprite::SetRenderDevice(S3DRenderDevice *device) { AttachRenderDevice(device); }

bool S3DSceneSprite::GetFillBackColor(uint32_t *argb) { return MGLSpriteMultiView::GetFillBackColor(argb); }

int32_t S3DSceneSprite::SetFillBackColor(uint32_t argb, bool fill) {
  return MGLSpriteMultiView::SetFillBackColor(argb, fill);
}

void S3DSceneSprite::SetProjectionScreen(const float screen[3], double zScale, double pixelAspect) {
  const bool locked = Lock(-1) == 0;
  // Starts from the current screen, so fields that the arguments do not cover keep their values.
  // The scene and the sprite each store the projection, and one lock spans both writes so that no
  // reader holding it sees them differ.
  ProjectionScreen s = projectionScreen_;
  s.centerX = screen[0];
  s.centerY = screen[1];
  s.focalDistance = screen[2];
  s.depthScale = static_cast<float>(zScale);
  s.horizontalAspect = static_cast<float>(pixelAspect);
  S3DScene::SetProjectionScreen(s);
  MGLSpriteMultiView::SetProjectionScreen(screen, zScale, pixelAspect);
  if (locked) Unlock();
}

void S3DSceneSprite::SetProjectionScreen(const ProjectionScreen &screen) {
  const bool locked = Lock(-1) == 0;
  S3DScene::SetProjectionScreen(screen);
  // Repacks the structure into the array form the sprite part takes: centre x, centre y, focal
  // distance.
  const float centre[3] = {screen.centerX, screen.centerY, screen.focalDistance};
  MGLSpriteMultiView::SetProjectionScreen(centre, screen.depthScale, screen.horizontalAspect);
  if (locked) Unlock();
}

void S3DSceneSprite::SetParallax(double separation, double convergence, double shift) {
  S3DScene::SetParallax(separation, convergence, shift);
  MGLSpriteMultiView::SetParallax(separation, convergence, shift);
}

int32_t S3DSceneSprite::GetProjectionScreenOf(ProjectionScreen *screen, SSystem::SObject *object) {
  const bool locked = Lock(-1) == 0;
  if (screen != nullptr) *screen = projectionScreen_;
  if (locked) Unlock();
  return object != nullptr ? 3 : 0;
}

int32_t S3DSceneSprite::QueryProjectionScreen(ProjectionScreen *screen, int32_t flag) {
  const bool locked = Lock(-1) == 0;
  if (screen != nullptr) *screen = projectionScreen_;
  if (locked) Unlock();
  return flag != 0 ? 3 : 0;
}

// ---- Target object and pass camera ----

void S3DSceneSprite::AttachTargetObject(SSystem::SObject *object) {
  const bool locked = Lock(-1) == 0;
  ScenePointReference(targetObject_, object);
  if (locked) Unlock();
}

void S3DSceneSprite::DetachTargetObject(SSystem::SObject *object) {
  const bool locked = Lock(-1) == 0;
  // Null detaches both references. Any other object is detached just where it is the current
  // target, so a late call for an old object does not drop its successor.
  if (object == nullptr || targetObject_.GetTarget() == object) targetObject_.Detach();
  if (object == nullptr || passCamera_.GetTarget() == object) passCamera_.Detach();
  if (locked) Unlock();
}

void S3DSceneSprite::SetTargetImage(SSystem::SObject *object, MGLSecondaryViewProducer *source) {
  // A call that brings a view producer changes nothing here; without one, the object becomes the
  // target.
  if (source == nullptr) AttachTargetObject(object);
}

S3DScene::Camera *S3DSceneSprite::GetTargetCamera() const {
  SSystem::SObject *target = targetObject_.GetTarget();
  return target != nullptr ? BSLCast<Camera>(static_cast<BSLObject *>(target)) : nullptr;
}

S3DScene::Camera *S3DSceneSprite::GetPassCamera() const {
  // A pass camera overrides the target camera for the time it is attached; when it is missing or
  // has ended, points are mapped through the target camera again.
  SSystem::SObject *target = passCamera_.GetTarget();
  if (Camera *camera = target != nullptr ? BSLCast<Camera>(static_cast<BSLObject *>(target)) : nullptr) return camera;
  return GetTargetCamera();
}

void S3DSceneSprite::SetPassCamera(Camera *camera) { ScenePointReference(passCamera_, camera); }

// ---- View buffers ----

int32_t S3DSceneSprite::CreateViewImage(MGLImage *image, uint32_t width, uint32_t height, uint32_t format,
                                        uint32_t depth, uint64_t flags) {
  MGLImageBufferInfo info{};
  info.format = format;
  info.depth = depth;
  info.width = width;
  info.height = height;
  return image->CreateBuffer(&info, flags, 1, 0);
}

S3DSceneSprite::InternalBuffer *S3DSceneSprite::TakeInternalBuffer(SecondaryBuffer *buffer) {
  // An extension of another class is deleted and replaced, since the buffer has a single slot for
  // it. An existing internal buffer is kept, with its contexts.
  auto *internal = buffer->extension != nullptr ? BSLCast<InternalBuffer>(buffer->extension) : nullptr;
  if (internal == nullptr) {
    delete buffer->extension;
    internal = new InternalBuffer;
    buffer->extension = internal;
  }
  return internal;
}

void S3DSceneSprite::OnSecondaryBufferCreated(SecondaryBuffer *buffer, ViewSize first, ViewSize second,
                                              uint32_t format, uint32_t depth, uint64_t flags, bool withDepth,
                                              bool withSecond) {
  if (buffer == nullptr) return;
  InternalBuffer *internal = TakeInternalBuffer(buffer);
  // One size has to hold either view: 1920 x 1080 and 1280 x 1440 give 1920 x 1440.
  const uint32_t width = std::max(first.width, second.width);
  const uint32_t height = std::max(first.height, second.height);
  // Just two bits of the caller's flags are carried over: 0x603 gives 0x600 | 0x108 = 0x708.
  const uint64_t colourFlags = (flags & 0x600) | kViewImageFlags;
  for (uint32_t view = 0; view < kViewCount; ++view) {
    // Each bit of viewMask_ stands for one view; a mask of 5 creates images for views 0 and 2 and
    // leaves the rest alone.
    if (((viewMask_ >> view) & 1) == 0) continue;
    CreateViewImage(&internal->colour[view], width, height, format, depth, colourFlags);
    if (withDepth) CreateViewImage(&internal->depth[view], width, height, formatDepth, 32, kViewImageFlags);
  }
  const bool viewZero = (viewMask_ & 1) != 0;
  const bool auxiliary = withSecond && viewZero;
  if (auxiliary) {
    CreateViewImage(&internal->auxiliaryColour, width, height, format, depth, colourFlags);
    if (withDepth) CreateViewImage(&internal->auxiliaryDepth, width, height, formatDepth, 32, kViewImageFlags);
  }
  if (viewZero) {
    // The pass draws into the buffer's own images; view 0's own stand behind them.
    targetImage_ = &buffer->image;
    // The caller's wish alone is not enough: without a depth image in the buffer the pointer stays
    // null. The second target below depends on the buffer's stereo state in the same way.
    zBuffer_ = withDepth && buffer->depth ? &buffer->depthImage : nullptr;
    secondTargetImage_ = auxiliary && buffer->stereo ? &buffer->secondImage : nullptr;
    sourceCopyImage_ = &internal->colour[0];
    depthSourceImage_ = withDepth ? &internal->depth[0] : nullptr;
    // The viewport keeps the first view's own size, which may be smaller than the images made
    // above.
    viewPort_ = MGLRect{0, 0, static_cast<int32_t>(first.width), static_cast<int32_t>(first.height)};
  }
  screenShift_ = 0;
  std::vector<MGLImage *> views;
  // The selected views are packed in rising order without gaps: a mask of 0b101101 puts views 2, 3
  // and 5 in places 0, 1 and 2, so a place is not a view number.
  for (uint32_t view = 1; view <= 5; ++view)
    if (((viewMask_ >> view) & 1) != 0) views.push_back(&internal->colour[view]);
  SetExtraImages(views.data(), static_cast<uint32_t>(views.size()));
  internal->copyRequested = false;
}

void S3DSceneSprite::OnSecondaryBufferReleased(BSLObject *extension) {
  // An extension of another class was not set up here, so its release leaves the targets alone.
  // Null passes the test and clears them in any case, which the destructor relies on.
  if (extension != nullptr && BSLCast<InternalBuffer>(extension) == nullptr) return;
  // These point into the buffer being released and are not owned, so they are cleared and not
  // deleted.
  targetImage_ = nullptr;
  zBuffer_ = nullptr;
  secondTargetImage_ = nullptr;
  sourceCopyImage_ = nullptr;
  depthSourceImage_ = nullptr;
  screenShift_ = 0;
  SetExtraImages(nullptr, 0);
}

// ---- Drawing a view ----

void S3DSceneSprite::DrawSpriteImage(MGLPaintContextInterface *context, const MGLPaintParam &param,
                                     MGLImageObject *image) {
  const int32_t v = selectedView_;
  SecondaryBuffer *buffer = BSLCast<SecondaryBuffer>(GetBuffer());
  if (v == -1) {
    // View -1 shows the second image of a stereo buffer in place of the one passed in; without
    // stereo the caller's image stands.
    if (buffer != nullptr && buffer->stereo) image = &buffer->secondImage;
    MGLSpriteMultiView::DrawSpriteImage(context, param, image);
    return;
  }
  // Views 1 to 5 have images of their own, and just those in viewMask_ were created. Anything
  // else, view 0 included, draws the image passed in.
  if (v < 1 || v > 5 || ((viewMask_ >> v) & 1) == 0 || buffer == nullptr) {
    MGLSpriteMultiView::DrawSpriteImage(context, param, image);
    return;
  }
  InternalBuffer *internal = buffer->extension != nullptr ? BSLCast<InternalBuffer>(buffer->extension) : nullptr;
  if (internal == nullptr) {
    MGLSpriteMultiView::DrawSpriteImage(context, param, image);
    return;
  }
  if (internal->copyRequested) {
    S3DRenderContext *source = buffer->Context();
    // The copying contexts must be on the source's device, so they are rebuilt here when it has
    // changed. If there is no source the copy is skipped and the view image is drawn as it stands.
    if (source != nullptr && internal->PrepareContexts(source->GetRenderDeviceObject())) {
      // The order matches the contexts: contexts[0] copies depth and contexts[1] colour, each with
      // a target of its own.
      MGLImage *targets[2] = {&internal->depth[v], &internal->colour[v]};
      for (int i = 0; i < 2; ++i) {
        S3DRenderContext *copy = internal->contexts[i];
        if (copy == nullptr) continue;
        copy->AttachTargetImage(targets[i], nullptr, nullptr);
        copy->CopyBufferFrom(source, 0, 0, 0, nullptr);
        // Detached straight after the copy, so the context, which lives on between draws, keeps no
        // pointer to the image.
        copy->DetachTargetImage();
      }
    }
  }
  // Drawn after the copy, so a requested refresh already shows in this draw.
  MGLSpriteMultiView::DrawSpriteImage(context, param, &internal->colour[v]);
}

}  // namespace MovenaGL
