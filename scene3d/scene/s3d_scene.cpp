/*
 * Sets up and tears down a scene, brackets its passes, answers hit tests and keeps its render
 * settings. From BeginPass to EndPass the pass depth is non-zero, so space tasks may be queued,
 * and Finish drains them before the depth drops and the lock is released. Queries go to the
 * static, dynamic and physics collision sets, and each query combines their answers in its own
 * way. Locking goes through one process-wide mutex, not one per scene, and the code also copes
 * with that mutex not existing.
 */
#include "scene3d/scene/s3d_scene.h"

#include <sys/time.h>

#include <cmath>
#include <cstring>

#include "common/movenagl/opengl/device/kept_table_shader.h"
#include "common/movenagl/render/context/s3d_render_context.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/scene/physics/s3d_physics_scene_item.h"
#include "scene3d/scene/s3d_scene_tasks.h"
#include "system/thread/s_procedure_queue.h"
#include "system/thread/s_sharable_mutex.h"
#include "system/thread/system_locks.h"
#include "system/thread/thread_number.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DScene, "MovenaGL::S3DScene", S3DCollider)

namespace {

int64_t TimeOfDayMicroseconds() {
  timeval now{};
  gettimeofday(&now, nullptr);
  // Seconds are widened before the multiplication, which would overflow 32 bits. 3 s and 250000 us
  // give 3250000.
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_usec;
}

// Handed to the tasks as a function, so the global pointer is read at the call and not when the
// scene is built.
SSystem::SSharableMutex *SystemMutex() { return SSystem::SystemLock; }

// Grows sphere (centre, radius) to enclose the other one.
void MergeSphere(double centre[3], double &radius, const double other[3], double otherRadius) {
  double direction[3];
  for (int i = 0; i < 3; ++i) direction[i] = other[i] - centre[i];
  const double d = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
  // Coincident centres leave the direction zero: only the radius changes.
  if (d > 0)
    for (double &x : direction) x /= d;
  // Measured from the first centre along the joining line, the spheres cover -radius to radius and
  // d - otherRadius to d + otherRadius. Radii 1 and 2 at distance 5 span -1 to 7, so the centre
  // moves by 3 and the radius becomes 4. A sphere already inside the first changes nothing: radii
  // 5 and 1 at distance 2 still span -5 to 5.
  const double lo = std::fmin(-radius, d - otherRadius);
  const double hi = std::fmax(radius, d + otherRadius);
  for (int i = 0; i < 3; ++i) centre[i] += direction[i] * ((lo + hi) / 2);
  radius = (hi - lo) / 2;
}

}  // namespace

int64_t (*S3DScene::passClock)() = TimeOfDayMicroseconds;

S3DScene::S3DScene()
    : parallaxParams_(new ParallaxParam[2]),
      passStart_(passClock()),
      tasks_(std::make_unique<S3DSceneTasks>(SystemMutex)),
      staticCollision_(std::make_unique<S3DCollision>()),
      dynamicCollision_(std::make_unique<S3DCollision>()),
      physicsWorld_(std::make_unique<PhysicsSceneItem>()),
      mainContext_(std::make_unique<S3DRenderContext>()),
      workContext_(std::make_unique<S3DRenderContext>()),
      copyContext_(std::make_unique<S3DRenderContext>()),
      shadowFilter_(std::make_unique<S3DKeptTableShader>(S3DKeptTableShader::Missing::untilDeviceChanges)),
      rootSpace_(std::make_unique<Space>()) {
  // Done in the body, when the contexts, collision sets and tasks exist. The procedure queue is
  // still null during this call.
  rootSpace_->AttachToScene(this);
  procedureQueue_ = std::make_unique<SSystem::SProcedureQueue>();
}

S3DScene::~S3DScene() {
  // The exchange clears the flag and tells whether workers were in use; only then is the queue
  // stopped and terminated. The queue is destroyed ahead of the space tree, and the camera
  // references are let go before the tree too.
  if (queueWorkers_.exchange(false)) {
    procedureQueue_->RequestStop(1);
    procedureQueue_->Terminate();
  }
  procedureQueue_.reset();
  mainCamera_ = nullptr;
  listenerCamera_ = nullptr;
  rootSpace_.reset();
}

SSystem::SSharableMutex *S3DScene::GetMutex() { return SSystem::SystemLock; }

void S3DScene::BeginPass() {
  // Read before locking, so the pass time includes the wait for the lock.
  passStart_ = passClock();
  Lock(-1);
  passDepth_.fetch_add(1);
}

double S3DScene::EndPass() {
  // Must come before the depth drops and the lock is released, because queued tasks belong to the
  // pass and rely on both.
  tasks_->Finish();
  passDepth_.fetch_sub(1);
  Unlock();
  // Microseconds to milliseconds: 16700 becomes 16.7.
  lastPassTime_ = static_cast<double>(passClock() - passStart_) * 1000.0 / 1000000.0;
  return lastPassTime_;
}

// On false the task has not been taken, and RunSpaceTask runs the body itself.
bool S3DScene::QueueSpaceTask(std::function<void()> &body) { return tasks_->Queue(body); }

bool S3DScene::GetBoundingSphere(double centre[3], double &radius) {
  S3DCollider *sets[3] = {staticCollision_.get(), dynamicCollision_.get(), &physicsWorld_->GetCollision()};
  // The first set with a sphere is copied and later ones are merged into it. When no set has one,
  // centre and radius stay as the caller passed them.
  bool any = false;
  for (S3DCollider *set : sets) {
    double c[3], r;
    if (!set->GetBoundingSphere(c, r)) continue;
    if (!any) {
      for (int i = 0; i < 3; ++i) centre[i] = c[i];
      radius = r;
      any = true;
    } else {
      MergeSphere(centre, radius, c, r);
    }
  }
  return any;
}

bool S3DScene::IsHitSphere(const double point[3], Result &result, float radius) {
  // The first set that hits ends the search, so the answer need not be the nearest hit.
  if (physicsWorld_->GetCollision().IsHitSphere(point, result, radius)) return true;
  // A set that misses clears the hit object and triangle block before the next is tried.
  result.object = nullptr;
  result.triangleBlock = nullptr;
  return staticCollision_->IsHitSphere(point, result, radius) || dynamicCollision_->IsHitSphere(point, result, radius);
}

bool S3DScene::HitTestSphere(const double point[3], Result &result, float radius) {
  // A set's hit carries its outermost object's user value and the innermost object's id.
  if (staticCollision_->HitTestSphere(point, result, radius)) return true;
  if (dynamicCollision_->HitTestSphere(point, result, radius)) return true;
  // Drops whatever the caller or the two earlier sets left here before the physics shapes are
  // asked.
  result.innerObject = nullptr;
  return physicsWorld_->GetCollision().HitTestSphere(point, result, radius);
}

bool S3DScene::HitTestSegment(const double start[3], const double end[3], Result &result, float radius) {
  // Every set is asked: each keeps only a hit nearer than the result already holds.
  bool hit = physicsWorld_->GetCollision().HitTestSegment(start, end, result, radius);
  // The call stands left of the || so that an earlier hit cannot short-circuit it.
  hit = staticCollision_->HitTestSegment(start, end, result, radius) || hit;
  hit = dynamicCollision_->HitTestSegment(start, end, result, radius) || hit;
  return hit;
}

int32_t S3DScene::AttachRenderDevice(S3DRenderDevice *device) {
  if (device != renderDevice_) {
    renderDevice_ = device;
    // The filter shader in use was chosen for the previous device; attaching the same device again
    // keeps it.
    shadowFilterShader_ = nullptr;
  }
  const int32_t mainCode = mainContext_->AttachRenderDevice(device);
  const int32_t workCode = workContext_->AttachRenderDevice(device);
  const int32_t copyCode = copyContext_->AttachRenderDevice(device);
  rootSpace_->AttachRenderDevice(device);
  // All three contexts and the tree have been given the device by now, even if one failed. Codes
  // 0, 5 and 7 answer 5.
  if (mainCode != 0) return mainCode;
  return workCode != 0 ? workCode : copyCode;
}

void S3DScene::GetProjectionScreen(ProjectionScreen *screen) { *screen = projectionScreen_; }

void S3DScene::GetCurrentProjectionScreen(ProjectionScreen *screen) { *screen = currentProjectionScreen_; }

int32_t S3DScene::QueryProjectionScreen(ProjectionScreen *screen, int32_t flag) {
  *screen = projectionScreen_;
  return flag != 0 ? 3 : 0;
}

void S3DScene::SetProjectionScreen(const ProjectionScreen &screen) {
  projectionScreen_ = screen;
  currentProjectionScreen_ = screen;
}

void S3DScene::SetParallax(double separation, double convergence, double shift) {
  eyeSeparation_ = separation;
  convergence_ = convergence;
  screenShift_ = shift;
  // The last parallax setter called decides the mode; the eye records stay stored but are not
  // selected.
  explicitEyes_ = false;
}

void S3DScene::SetParallaxParam(const ParallaxParam &right, const ParallaxParam &left) {
  parallaxParams_[0] = right;
  parallaxParams_[1] = left;
  explicitEyes_ = true;
}

S3DScene::Camera *S3DScene::GetMainCamera() const { return mainCamera_.Get(); }

S3DScene::Camera *S3DScene::GetListenerCamera() const { return listenerCamera_.Get(); }

void S3DScene::SetListenerCamera(Camera *camera) { listenerCamera_ = camera; }

void S3DScene::SetMainCamera(Camera *camera) {
  // Without a system mutex Lock answers 1 and the change is made unlocked. Unlock is owed only
  // when the lock was taken.
  const bool locked = Lock(-1) == 0;
  mainCamera_ = camera;
  if (locked) Unlock();
}

void S3DScene::DetachCamera(Camera *camera) {
  const bool locked = Lock(-1) == 0;
  if (mainCamera_.Get() == camera) mainCamera_ = nullptr;
  if (listenerCamera_.Get() == camera) listenerCamera_ = nullptr;
  if (locked) Unlock();
}

void S3DScene::SetMultiTargetImages(MGLImage *const *images, uint32_t count, MGLImage *const *sources) {
  // Null images empty both lists, even when sources is given. Otherwise sources must hold count
  // entries as well.
  if (images == nullptr) count = 0;
  multiTargetImages_.assign(images, images + count);
  MGLImage *const *from = sources != nullptr ? sources : images;
  multiSourceImages_.assign(from, from + count);
}

void S3DScene::SetExtraImages(MGLImage *const *images, uint32_t count) {
  if (images == nullptr) count = 0;
  extraImages_.assign(images, images + count);
}

int32_t S3DScene::Lock(int64_t timeout_ms) { return LockSceneSystem(timeout_ms); }
int32_t S3DScene::Unlock() { return UnlockSceneSystem(); }
int32_t S3DScene::GetLockCount() { return GetSceneSystemLockCount(); }

int32_t LockSceneSystem(int64_t timeout_ms) {
  // Non-zero means not taken, so callers must not unlock after it.
  if (SSystem::SystemLock == nullptr) return 1;
  return SSystem::SystemLock->Lock(timeout_ms);
}

int32_t UnlockSceneSystem() {
  if (SSystem::SystemLock != nullptr) SSystem::SystemLock->Unlock();
  return 0;
}

int32_t GetSceneSystemLockCount() {
  SSystem::SSharableMutex *mutex = SSystem::SystemLock;
  if (mutex == nullptr || SSystem::ReferenceLock == nullptr) return 0;
  // The holder count and the entries are read under a single hold of ReferenceLock, so it must be
  // free to take here. A thread without an entry gets 0.
  SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
  const int32_t self = SSystem::ThreadNumber();
  for (int64_t i = 0; i < mutex->GetHolderCount(); ++i) {
    if (mutex->GetHolderThread(i) == self) return static_cast<int32_t>(mutex->GetHolderLockCount(i));
  }
  return 0;
}

}  // namespace MovenaGL
