// The GL objects of a game window that the motion runtime's GLES side shares: the current GL
// window and context of the window's rendering thread, the context's major version and the
// engine's GL device context of that thread, captured on that thread.
#pragma once

#include <cstdint>

class BVSObject;

namespace MovenaGL {
class MGLAbstractWindow;
class MGLOpenGLContext;
}  // namespace MovenaGL

namespace BVSSpriteObjects {

struct LegacyMotionGLParent {
  void *window = nullptr;
  void *context = nullptr;
  int32_t majorVersion = 0;
  int32_t reserved = 0;
  MovenaGL::MGLOpenGLContext *engineContext = nullptr;
};

// How a script Window object reaches its native window; installed by the script Window.
using MotionParentWindowLookup = MovenaGL::MGLAbstractWindow *(*)(BVSObject *window);
void InstallMotionParentWindowLookup(MotionParentWindowLookup lookup);

// Captures the window's GL parent on its rendering thread (here when the calling thread is
// that thread); true when it is valid: a major version above 1, a window and a context.
bool CaptureMotionParentGL(BVSObject *window, LegacyMotionGLParent *out);

}  // namespace BVSSpriteObjects
