#include "scene3d/scene/s3d_scene.h"

#include "system/thread/system_locks.h"
#include "system/thread/thread_number.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DScene, "MovenaGL::S3DScene", SSystem::SObject)

int32_t S3DScene::Lock(int64_t timeout_ms) { return LockSceneSystem(timeout_ms); }
int32_t S3DScene::Unlock() { return UnlockSceneSystem(); }
int32_t S3DScene::GetLockCount() { return GetSceneSystemLockCount(); }

int32_t LockSceneSystem(int64_t timeout_ms) {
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
  SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
  const int32_t self = SSystem::ThreadNumber();
  for (int64_t i = 0; i < mutex->GetHolderCount(); ++i) {
    if (mutex->GetHolderThread(i) == self) return static_cast<int32_t>(mutex->GetHolderLockCount(i));
  }
  return 0;
}

}  // namespace MovenaGL
