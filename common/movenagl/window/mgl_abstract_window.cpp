/*
 * Keeps the process's windows in a linked list threaded through the windows themselves, and
 * supplies the base behaviour for display size, callback slots and locking. Two locks divide the
 * work: the reference lock guards the list and the scan of lock holders, while the virtual Lock
 * and Unlock guard the exchange of callback pointers. A window enters the list through
 * RegisterWindow and leaves it at the latest in its destructor.
 */
#include "common/movenagl/window/mgl_abstract_window.h"

#include "system/thread/system_locks.h"
#include "system/thread/thread_number.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLAbstractWindow, "MovenaGL::MGLAbstractWindow", SSystem::SObject)

using ScopedLock = SSystem::SCriticalSection::ScopedLock;

namespace {
MGLAbstractWindow *g_window_head = nullptr;  // under the reference lock
}  // namespace

MGLAbstractWindow::~MGLAbstractWindow() { UnregisterWindow(this); }

// Appends at the tail, so the window registered earliest stays the one GetFirstWindow returns.
// Registering a window twice changes nothing.
void MGLAbstractWindow::RegisterWindow(MGLAbstractWindow *window) {
  if (window == nullptr) return;
  ScopedLock scoped(SSystem::ReferenceLock);
  // A window with a successor is already listed. The last window has none, so the walk below must
  // still compare each entry.
  if (window->nextWindow_ != nullptr) return;
  MGLAbstractWindow **link = &g_window_head;
  // The walk holds the address of the pointer to change, either the head or some nextWindow_, so
  // an empty list needs no case of its own.
  while (*link) {
    if (*link == window) return;
    link = &(*link)->nextWindow_;
  }
  *link = window;
}

void MGLAbstractWindow::UnregisterWindow(MGLAbstractWindow *window) {
  if (window == nullptr) return;
  ScopedLock scoped(SSystem::ReferenceLock);
  for (MGLAbstractWindow **link = &g_window_head; *link; link = &(*link)->nextWindow_) {
    if (*link == window) {
      *link = window->nextWindow_;
      // Without this reset a later RegisterWindow would take the stale link as a sign that the
      // window is still listed.
      window->nextWindow_ = nullptr;
      return;
    }
  }
}

MGLAbstractWindow *MGLAbstractWindow::GetFirstWindow() {
  // The lock covers just the read of the head and does not keep the returned window alive.
  ScopedLock scoped(SSystem::ReferenceLock);
  return g_window_head;
}

MGLError MGLAbstractWindow::ChangeDisplaySize(int32_t, int32_t, int32_t, int32_t) { return 1; }
MGLError MGLAbstractWindow::GetInternalDisplayPosition(WindowRect *, WindowRect *) { return 1; }

MGLError MGLAbstractWindow::ResizeDisplay(int32_t width, int32_t height) {
  return ChangeDisplaySize(width, height, 0, 0);
}

MGLError MGLAbstractWindow::QueryInternalDisplayPosition(WindowRect *render) {
  // Gives an override a real second rectangle to fill; its contents are dropped.
  WindowRect scratch{};
  return GetInternalDisplayPosition(render, &scratch);
}

template <class T>
T *MGLAbstractWindow::Exchange(T *&slot, T *value) {
  // Lock and Unlock are virtual, so a window class with a lock of its own guards these slots with
  // it. The previous pointer is handed back, not deleted, which lets the caller put it back later.
  Lock(-1);
  T *previous = slot;
  slot = value;
  Unlock();
  return previous;
}

MGLPaintInterface *MGLAbstractWindow::SetPaintInterface(MGLPaintInterface *p, uint64_t) { return Exchange(paint_, p); }
MGLPaintInterface *MGLAbstractWindow::SetOverlayPaintInterface(MGLPaintInterface *p, uint64_t) {
  return Exchange(overlayPaint_, p);
}
MGLTimerInterface *MGLAbstractWindow::SetTimerInterface(MGLTimerInterface *t, uint64_t) { return Exchange(timer_, t); }
MGLMouseInterface *MGLAbstractWindow::SetViewMouseInterface(MGLMouseInterface *m, uint64_t) {
  return Exchange(viewMouse_, m);
}
MGLMouseInterface *MGLAbstractWindow::SetMouseInterface(MGLMouseInterface *m, uint64_t) {
  return Exchange(windowMouse_, m);
}
MGLKeyInterface *MGLAbstractWindow::SetKeyInterface(MGLKeyInterface *k, uint64_t) { return Exchange(key_, k); }
MGLCharInputInterface *MGLAbstractWindow::SetCharInputInterface(MGLCharInputInterface *c, uint64_t) {
  return Exchange(charInput_, c);
}
MGLCommandInterface *MGLAbstractWindow::SetCommandInterface(MGLCommandInterface *c, uint64_t) {
  return Exchange(command_, c);
}

int32_t MGLAbstractWindow::Lock(int64_t timeoutMs) {
  // Before a system lock exists there is nothing to wait for, and the answer is 0.
  return SSystem::SystemLock ? SSystem::SystemLock->Wait(timeoutMs) : 0;
}

int32_t MGLAbstractWindow::LockAt(const char *, int32_t, int64_t timeoutMs) { return Lock(timeoutMs); }

int32_t MGLAbstractWindow::Unlock() {
  if (SSystem::SystemLock) SSystem::SystemLock->Unlock();
  return 0;
}

int32_t MGLAbstractWindow::ReleaseAllLocks() { return SSystem::UnlockAllSystem(); }

int32_t MGLAbstractWindow::RestoreLocks(int32_t count) {
  // The restore takes the holder entry back with the levels, so the thread holds the lock as
  // before the release (GetLockCount answers the old count).
  if (SSystem::SystemLock) SSystem::SystemLock->LockRestore(count);
  return 0;
}

int32_t MGLAbstractWindow::GetLockCount() {
  SSystem::SSharableMutex *lock = SSystem::SystemLock;
  if (lock == nullptr) return 0;
  // Held over the whole scan, because the number of holders, the thread and its count come from
  // separate calls on the same table. A thread without an entry gets 0.
  ScopedLock scoped(SSystem::ReferenceLock);
  const int32_t self = SSystem::ThreadNumber();
  for (int64_t i = 0; i < lock->GetHolderCount(); ++i) {
    if (lock->GetHolderThread(i) == self) return static_cast<int32_t>(lock->GetHolderLockCount(i));
  }
  return 0;
}

}  // namespace MovenaGL
