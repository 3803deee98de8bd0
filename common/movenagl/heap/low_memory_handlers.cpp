/*
 * Keeps a linked list of callbacks, newest first, that the heap runs when a mapping fails.
 */
#include "common/movenagl/heap/low_memory_handlers.h"

#include <new>

#include "system/thread/s_critical_section.h"

namespace SSystem {

namespace {

// Low-memory handlers: a list with a lock of its own.
struct LowMemoryHandlerEntry {
  LowMemoryHandlerEntry *next;
  void (*handler)(void *, int32_t);
  void *user;
};
SCriticalSection &HandlerLock() {
  // Made on first use and never deleted, so it also works during static construction and at exit.
  static SCriticalSection *lock = new SCriticalSection();
  return *lock;
}
LowMemoryHandlerEntry *g_handlers = nullptr;

}  // namespace

void AddLowMemoryHandler(void (*handler)(void *, int32_t), void *user) {
  // Allocated before the lock is taken; when this fails, the handler is silently not added.
  auto *entry = new (std::nothrow) LowMemoryHandlerEntry{nullptr, handler, user};
  if (entry == nullptr) return;
  SCriticalSection::ScopedLock hold(&HandlerLock());
  entry->next = g_handlers;
  g_handlers = entry;
}

void RemoveAllLowMemoryHandlers() {
  SCriticalSection::ScopedLock hold(&HandlerLock());
  while (g_handlers != nullptr) {
    LowMemoryHandlerEntry *entry = g_handlers;
    g_handlers = entry->next;
    delete entry;
  }
}

void CallLowMemoryHandlers() {
  // The lock stays held while the handlers run, so a handler must not change the list being
  // walked.
  SCriticalSection::ScopedLock hold(&HandlerLock());
  for (LowMemoryHandlerEntry *entry = g_handlers; entry != nullptr; entry = entry->next) {
    entry->handler(entry->user, 0);
  }
}

}  // namespace SSystem
