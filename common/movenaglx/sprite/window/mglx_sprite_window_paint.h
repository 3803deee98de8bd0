// Connects a window's paint and timer callbacks to a sprite tree: each paint clears the target
// (when the root asks for it), draws the tree into the window's render context for the view
// being painted and hands the tree to the host's text-layout capture; each timer tick advances
// the tree by the time since the last tick, at most one second.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"
#include "common/movenagl/window/window_callbacks.h"
#include "common/movenaglx/sprite/window/mglx_window_stopwatch.h"

namespace MovenaGL {

class MGLSprite;

// Installed by the host: reads the text of the tree just painted (view -1 or 0). Called in a
// catch-all; null skips it.
using MGLTextLayoutCaptureHook = void (*)(MGLAbstractWindow *window, MGLSprite *root, int32_t view);
void mglxSetTextLayoutCaptureHook(MGLTextLayoutCaptureHook hook);
MGLTextLayoutCaptureHook mglxGetTextLayoutCaptureHook();

// The view code a sprite draws with for a render context's selected view: 0 and 1 for the two
// views of a stereo frame, -1 otherwise.
int32_t mglxSpriteViewCode(int32_t selectedView);
// The selected view of a window's render context (-1 when it selects none) after setting the
// root's parallax (0, 1, 0 when the root has no camera) on it.
int32_t mglxPrepareSpriteView(MGLSprite *root, void *renderContext);

class MGLSpriteWindowPaintInterface : public BSLObject, public MGLPaintInterface, public MGLTimerInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteWindowPaintInterface)

 public:
  MGLSpriteWindowPaintInterface() = default;
  explicit MGLSpriteWindowPaintInterface(MGLSprite *sprite) : sprite_(sprite) {}

  void OnPaint(MGLAbstractWindow *window, void *renderContext) override;
  void OnPrepareFrame(MGLAbstractWindow *window) override;
  void OnFinishFrame(MGLAbstractWindow *window) override;
  void OnTimer(MGLAbstractWindow *window, uint64_t value) override;

  MGLSprite *GetSprite() const { return sprite_; }
  void SetSprite(MGLSprite *sprite) { sprite_ = sprite; }
  // Restarts the tree clock.
  void RestartClock() { clock_.Restart(); }

 private:
  MGLSprite *sprite_ = nullptr;  // not owned
  MGLWindowStopwatch clock_;
};

}  // namespace MovenaGL
