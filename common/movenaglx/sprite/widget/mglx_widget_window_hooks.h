// How the widgets reach the window sprite that shows them. The window layer installs these at
// start-up; until then (and in tests that do not install them) a widget finds no window.
#pragma once

namespace MovenaGL {

class MGLSprite;

struct MGLWidgetWindowHooks {
  // The window sprite whose tree holds the sprite, or null.
  MGLSprite *(*findWindowSprite)(MGLSprite *sprite) = nullptr;
  // Returns when the window's queued procedures are done.
  void (*waitWindowProcedures)(MGLSprite *windowSprite) = nullptr;
  // Sends a pointer move at the current cursor position, so hover states follow content
  // that moved under the cursor.
  void (*updateMouseHover)(MGLSprite *windowSprite) = nullptr;
};

void mglxSetWidgetWindowHooks(const MGLWidgetWindowHooks &hooks);
MGLWidgetWindowHooks mglxGetWidgetWindowHooks();

}  // namespace MovenaGL
