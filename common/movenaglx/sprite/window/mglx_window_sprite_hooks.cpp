/*
 * Adapts the window sprite's methods to plain function pointers, so that widgets, virtual input
 * devices and the edit sprite can reach their window through hooks. The adapters take an MGLSprite
 * and either walk up from it to its window sprite or cast it to one. The install function hands
 * them over in three separate registrations.
 */
#include "common/movenaglx/sprite/window/mglx_window_sprite_hooks.h"

#include "common/movenaglx/sprite/edit/mglx_sprite_edit.h"
#include "common/movenaglx/sprite/input/mglx_virtual_input.h"
#include "common/movenaglx/sprite/widget/mglx_widget_window_hooks.h"
#include "common/movenaglx/sprite/window/mglx_window_sprite.h"

namespace MovenaGL {

namespace {

MGLSprite *HookedFindWindowSprite(MGLSprite *sprite) { return MGLWindowSprite::FindWindowSprite(sprite); }

// Gives null for a null sprite and for one that is not a window sprite, which turns the hooks
// built on it into no-ops.
MGLWindowSprite *AsWindowSprite(MGLSprite *sprite) {
  return sprite != nullptr ? static_cast<MGLWindowSprite *>(sprite->DynamicCast(BSL_RUNTIME_CLASS(MGLWindowSprite)))
                            : nullptr;
}

void HookedWaitWindowProcedures(MGLSprite *windowSprite) {
  // Without a time-out: the widgets wait before they let go of what the procedures use.
  if (MGLWindowSprite *window = AsWindowSprite(windowSprite)) window->WaitWindowProcedures(-1);
}

void HookedUpdateMouseHover(MGLSprite *windowSprite) {
  if (MGLWindowSprite *window = AsWindowSprite(windowSprite)) window->UpdateMouseHover();
}

void HookedSetTreeMouseListener(MGLSprite *windowSprite, MGLObject *listener) {
  if (MGLWindowSprite *window = AsWindowSprite(windowSprite)) window->GetTreeMouseInterface().SetListener(listener);
}

void HookedSetTreeKeyListener(MGLSprite *windowSprite, MGLObject *listener) {
  if (MGLWindowSprite *window = AsWindowSprite(windowSprite)) window->GetTreeKeyInterface().SetListener(listener);
}

SSystem::SObject *HookedEditWindowLookup(MGLSprite *sprite, double x, double y) {
  // The walk maps this local copy; the caller gets the window back but not the mapped position.
  double point[2] = {x, y};
  MGLSprite *window = MGLWindowSprite::FindWindowSprite(sprite, point);
  return window;
}

}  // namespace

void mglxInstallWindowSpriteHooks() {
  MGLWidgetWindowHooks widgets;
  widgets.findWindowSprite = HookedFindWindowSprite;
  widgets.waitWindowProcedures = HookedWaitWindowProcedures;
  widgets.updateMouseHover = HookedUpdateMouseHover;
  mglxSetWidgetWindowHooks(widgets);
  MGLVirtualInputWindowHooks devices;
  devices.setTreeMouseListener = HookedSetTreeMouseListener;
  devices.setTreeKeyListener = HookedSetTreeKeyListener;
  mglxSetVirtualInputWindowHooks(devices);
  MGLSpriteEdit::SetWindowLookup(HookedEditWindowLookup);
}

}  // namespace MovenaGL
