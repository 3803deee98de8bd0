/*
 * Drives a sprite tree from the window's frame callbacks: prepare, paint, finish and timer.
 * Painting clears the background, sets up the parallax view, then updates buffers, draws and
 * updates content for that view, and finally offers the result to an optional capture hook. The
 * hook is process-wide and atomic, while the tick clock belongs to each interface object.
 */
#include "common/movenaglx/sprite/window/mglx_sprite_window_paint.h"

#include <atomic>

#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenagl/object/mgl_object_hold.h"
#include "common/movenagl/paint/mgl_paint_context_interface.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"

namespace MovenaGL {

namespace {

std::atomic<MGLTextLayoutCaptureHook> g_windowPaintCaptureHook{nullptr};

// The tree advances at most this far in one tick.
constexpr int64_t kWindowPaintLongestTickMs = 1000;

BSLObject *CreatePlainWindowPaintInterface() { return new MGLSpriteWindowPaintInterface(); }

const MGLClassRegistration kWindowPaintInterfaceRegistration(MGLSpriteWindowPaintInterface::kClassRecord);

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteWindowPaintInterface, "MovenaGL::MGLSpriteWindowPaintInterface",
                              CreatePlainWindowPaintInterface, BSLObject)

void mglxSetTextLayoutCaptureHook(MGLTextLayoutCaptureHook hook) {
  // The release store pairs with the acquire load below, so a thread that sees the hook also sees
  // what was written before it was installed.
  g_windowPaintCaptureHook.store(hook, std::memory_order_release);
}

MGLTextLayoutCaptureHook mglxGetTextLayoutCaptureHook() {
  return g_windowPaintCaptureHook.load(std::memory_order_acquire);
}

int32_t mglxSpriteViewCode(int32_t selectedView) {
  // Views 0 and 1 keep their number; any other value, such as the -1 used without a 3D render
  // context, becomes -1.
  return selectedView == 0 ? 0 : selectedView == 1 ? 1 : -1;
}

int32_t mglxPrepareSpriteView(MGLSprite *root, void *renderContext) {
  auto *paint = static_cast<MGLPaintContextInterface *>(renderContext);
  auto *render = BSLCast<S3DRenderContextInterface>(paint);
  const int32_t selected = render != nullptr ? render->CurrentParallaxView() : -1;
  // These values apply when the root has no virtual camera, so parallax left from an earlier pass
  // is overwritten.
  double parallax[3] = {0, 1, 0};
  // The camera is copied under the lock so its three values belong together; the render context is
  // called only after unlocking.
  root->Lock(-1);
  if (const MGLSprite::Virtual3DParam *camera = root->GetVirtualCamera()) {
    parallax[0] = camera->xParallax;
    parallax[1] = camera->zFocusRate;
    parallax[2] = camera->xScreenDelta;
  }
  root->Unlock();
  if (render != nullptr) render->SetParallax(parallax[0], parallax[1], parallax[2]);
  return selected;
}

void MGLSpriteWindowPaintInterface::OnPaint(MGLAbstractWindow *window, void *renderContext) {
  if (sprite_ == nullptr || renderContext == nullptr) return;
  // The frame loop holds the root through each of its passes: a script the pass reaches may let
  // go of the tree's owner, which then ends only once the pass is over (the walks below the
  // root hold each child they call into).
  MGLObjectHold hold(sprite_);
  auto *context = static_cast<MGLPaintContextInterface *>(renderContext);
  uint32_t fill = 0;
  if (sprite_->GetFillBackColor(&fill)) context->FillClearTarget(fill, 0);
  // Has to precede the drawing calls, because it sets the context's parallax as well as returning
  // the view.
  const int32_t selected = mglxPrepareSpriteView(sprite_, renderContext);
  const int32_t view = mglxSpriteViewCode(selected);
  sprite_->UpdateBufferImage(view);
  sprite_->Draw(context, nullptr, view);
  sprite_->UpdateContent(view);
  // A pass for view 1 ends here, so the hook runs only for view 0 and for passes without a
  // numbered view.
  if (selected == 1) return;
  // The hook is loaded once into a local, so clearing it from another thread between the test and
  // the call cannot produce a null call.
  if (MGLTextLayoutCaptureHook capture = mglxGetTextLayoutCaptureHook()) {
    try {
      capture(window, sprite_, view);
    } catch (...) {
      // The host's failure never reaches the window.
    }
  }
}

void MGLSpriteWindowPaintInterface::OnPrepareFrame(MGLAbstractWindow *) {
  if (sprite_ == nullptr) return;
  MGLObjectHold hold(sprite_);
  sprite_->PrepareFrame();
}

void MGLSpriteWindowPaintInterface::OnFinishFrame(MGLAbstractWindow *) {
  if (sprite_ == nullptr) return;
  MGLObjectHold hold(sprite_);
  sprite_->FinishFrame();
}

void MGLSpriteWindowPaintInterface::OnTimer(MGLAbstractWindow *, uint64_t) {
  if (sprite_ == nullptr) return;
  const int64_t elapsed = clock_.LapMilliseconds();
  // With no whole millisecond to report, the tree is not ticked.
  if (elapsed <= 0) return;
  MGLObjectHold hold(sprite_);
  // A 5000 ms stall advances the tree by 1000 ms, while 16 ms passes unchanged. The limit also
  // keeps the value within uint32_t.
  sprite_->OnTimer(static_cast<uint32_t>(elapsed < kWindowPaintLongestTickMs ? elapsed : kWindowPaintLongestTickMs));
}

}  // namespace MovenaGL
