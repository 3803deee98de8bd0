#include "host/start_thread.h"

#include <memory>
#include <utility>

namespace PDRuxalTez {

namespace {

void *ThreadMain(void *arg) {
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()> *>(arg));
  // The bodies catch their own exceptions; one that still escapes must not unwind out of the
  // thread's start routine.
  try {
    (*body)();
  } catch (...) {
  }
  return nullptr;
}

}  // namespace

bool StartThread(pthread_t *thread, std::size_t stack_size, std::function<void()> body) {
  auto heap = std::make_unique<std::function<void()>>(std::move(body));
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setstacksize(&attr, stack_size);
  const int rc = pthread_create(thread, &attr, ThreadMain, heap.get());
  pthread_attr_destroy(&attr);
  if (rc != 0) return false;
  heap.release();
  return true;
}

}  // namespace PDRuxalTez
