// Points the widgets, the virtual input devices and the edit sprite at the window sprite that
// shows them. Called once when the engine's libraries start (tests call it where they need it).
#pragma once

namespace MovenaGL {

void mglxInstallWindowSpriteHooks();

}  // namespace MovenaGL
