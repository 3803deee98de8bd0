#include "common/movenagl/image/mgl_image_object.h"

#include <atomic>

#include "common/movenagl/image/mgl_image_end_watch.h"
#include "system/platform/system_lock_word.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLImageObject, "MovenaGL::MGLImageObject", SSystem::SObject)

namespace {
std::atomic<MGLImageObject::PixelsGoHook> g_pixelsGoHook{nullptr};
}  // namespace

void MGLImageObject::SetPixelsGoHook(PixelsGoHook hook) { g_pixelsGoHook.store(hook, std::memory_order_release); }

void MGLImageObject::NotifyPixelsGo() {
  if (PixelsGoHook hook = g_pixelsGoHook.load(std::memory_order_acquire)) hook(this);
}

void MGLImageObject::NotifyDestruction() {
  // A derived image tells before its own parts go; its bases' destructors then tell no more.
  if (destructionTold_) return;
  destructionTold_ = true;
  // The contexts drawing into this image detach first, while its locks can still be undone.
  MGLImageEndWatch::TellWatchesOf(this);
  NotifyPixelsGo();
}

const char32_t *MGLImageObject::GetImageName() {
  MGLImageMemory *block = GetImageMemory();
  if (block == nullptr) return nullptr;
  SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
  for (MGLImageMemory *b = block; b != nullptr; b = b->parent) {
    if (b->name != nullptr) return b->name;
  }
  return nullptr;
}

void MGLImageObject::SetImageName(const char32_t *name) {
  MGLImageMemory *block = GetImageMemory();
  if (block == nullptr) return;
  MGLImageMemory::SetName(block, name);
  SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
  if (block->name == nullptr) return;
  for (MGLImageMemory *b = block->parent; b != nullptr; b = b->parent) {
    if (b->name == nullptr) {
      mglAddCountedBufferReference(block->name);
      b->name = block->name;
    }
  }
}

}  // namespace MovenaGL
