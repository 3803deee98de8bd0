/*
 * Counts each check, reads the GL error flag and records the outcome in two process-wide atomics,
 * so reading the record takes no lock.
 */
#include "common/movenagl/opengl/device/gl_check.h"

#include <GLES3/gl32.h>

#include <atomic>

#include "system/platform/trace.h"

namespace MovenaGL {

namespace {
// Keeps the caller's pointer, not a copy, so the text has to outlive the record, as a string
// literal does.
std::atomic<const char *> g_last_call{nullptr};
std::atomic<uint64_t> g_checked_calls{0};
}  // namespace

bool mglCheckGLError(const char *call) {
  g_checked_calls.fetch_add(1, std::memory_order_relaxed);
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) {
    SSystem::Trace("failed to %s (%08X)\n", call, static_cast<unsigned>(error));
    g_last_call.store(nullptr, std::memory_order_relaxed);
    return false;
  }
  g_last_call.store(call, std::memory_order_relaxed);
  return true;
}

const char *mglGetLastGLCall() { return g_last_call.load(std::memory_order_relaxed); }

uint64_t mglGetCheckedGLCallCount() { return g_checked_calls.load(std::memory_order_relaxed); }

}  // namespace MovenaGL
