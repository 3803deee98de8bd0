/*
 * Collects the current SDL GL window and context, the GL major version and the engine context for
 * a script window. CaptureMotionParentGL finds the native window through an installed lookup, then
 * runs a CaptureGL procedure either directly or by posting it to the window's rendering thread.
 * The lookup must be installed first, or each capture returns false.
 */
#include "bindings/lindrel/objects/sprite/motion_parent_gl.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_video.h>

#include <atomic>

#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/window/mgl_abstract_window.h"
#include "system/platform/port_log.h"
#include "system/thread/s_procedure.h"
#include "system/thread/system_locks.h"

namespace BVSSpriteObjects {

namespace {

// Atomic, so a lookup can be installed while another thread captures; a capture loads it once and
// uses that same pointer throughout.
std::atomic<MotionParentWindowLookup> gMotionParentWindowLookup{nullptr};

// Fills window, context, major version and engine context from the calling thread's GL state.
void CaptureMotionGLHere(MovenaGL::MGLAbstractWindow *window, LegacyMotionGLParent *out) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    SDL_SetError("Video subsystem has not been initialized");
    return;
  }
  SDL_Window *current = SDL_GL_GetCurrentWindow();
  SDL_GLContext context = SDL_GL_GetCurrentContext();
  // Returning early leaves the result at its defaults, and major version 0 then makes the caller
  // report it as not valid.
  if (current == nullptr || context == nullptr) return;
  int major = 0;
  if (!SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major)) return;
  out->window = current;
  out->context = context;
  out->majorVersion = major;
  out->engineContext = MovenaGL::MGLOpenGLContext::FindCurrentContext();
  // The window's own render device is the fallback, used only if this thread has no current engine
  // context; the cast gives null when the device is of another class.
  if (out->engineContext == nullptr && window != nullptr) {
    if (MovenaGL::S3DRenderDevice *device = window->GetRenderDevice()) {
      out->engineContext = static_cast<MovenaGL::MGLOpenGLContext *>(
          device->DynamicCast(BSL_RUNTIME_CLASS(MovenaGL::MGLOpenGLContext)));
    }
  }
}

class CaptureGL : public SSystem::SProcedure {
 public:
  explicit CaptureGL(MovenaGL::MGLAbstractWindow *window) : window_(window) {}
  void Execute() override { CaptureMotionGLHere(window_, &captured); }

  LegacyMotionGLParent captured;

 private:
  MovenaGL::MGLAbstractWindow *window_;
};

}  // namespace

void InstallMotionParentWindowLookup(MotionParentWindowLookup lookup) { gMotionParentWindowLookup.store(lookup); }

bool CaptureMotionParentGL(BVSObject *windowObject, LegacyMotionGLParent *out) {
  const MotionParentWindowLookup lookup = gMotionParentWindowLookup.load();
  MovenaGL::MGLAbstractWindow *window = lookup != nullptr && windowObject != nullptr ? lookup(windowObject) : nullptr;
  if (window == nullptr || out == nullptr) return false;
  CaptureGL capture(window);
  // GL is current per thread, so running directly needs both an SDL context and an engine context
  // current on the calling thread.
  const bool here = SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GL_GetCurrentContext() != nullptr &&
                    MovenaGL::MGLOpenGLContext::FindCurrentContext() != nullptr;
  if (here) {
    capture.Execute();
  } else {
    // The rendering thread may need both locks while this thread waits: drop them completely
    // and take back the same counts afterwards.
    const int32_t windowLocks = window->ReleaseAllLocks();
    const int32_t systemLocks = SSystem::SystemLock != nullptr ? SSystem::UnlockAllSystem() : 0;
    const int32_t posted = window->PostRenderingThread(&capture, 0);
    // Locks come back in the reverse order of their release and before posted is tested, so a
    // failed post also returns with the caller's counts restored.
    if (SSystem::SystemLock != nullptr && systemLocks > 0) SSystem::SystemLock->LockRestore(systemLocks);
    if (windowLocks > 0) window->RestoreLocks(windowLocks);
    if (posted != 0) return false;
  }
  *out = capture.captured;
  // From here *out has been overwritten even when the answer is false, whereas the earlier false
  // returns leave it untouched. Major version 1 is refused, 2 is accepted.
  const bool valid = out->majorVersion > 1 && out->window != nullptr && out->context != nullptr;
  kestrin::platform::sdl::LogMessage(valid ? 2 : 4, "KestrinVantle",
                                     "Motion parent GL: display/window=%p context=%p sdk=%p major=%d valid=%d",
                                     out->window, out->context, static_cast<void *>(out->engineContext),
                                     out->majorVersion, valid ? 1 : 0);
  return valid;
}

}  // namespace BVSSpriteObjects
