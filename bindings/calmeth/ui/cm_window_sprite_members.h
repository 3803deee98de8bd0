// The native callbacks of `WindowSprite`.
#pragma once

#include "bindings/calmeth/cm_callback_declaration.h"

namespace Calmeth {
namespace window_sprite_members {

// Declares the callbacks through one macro, so that they share one signature and can be registered
// alike. Each name needs a definition in the source file that takes the context, an unused
// pointer, the receiver, the argument array and its count, and returns a `CMObject`. A name
// without a definition compiles and fails at link time once it is used. The shared helpers
// `Convert` and `PostRunnable` stay out of this list because they are local to the source file.
RUXAL_CM_CALLBACK(Construct)
RUXAL_CM_CALLBACK(CreateDisplay)
RUXAL_CM_CALLBACK(CloseDisplay)
RUXAL_CM_CALLBACK(GetOptionalFlags)
RUXAL_CM_CALLBACK(SetOptionalFlags)
RUXAL_CM_CALLBACK(ChangeCooperationLevel)
RUXAL_CM_CALLBACK(ChangeDisplaySize)
RUXAL_CM_CALLBACK(GetDisplaySize)
RUXAL_CM_CALLBACK(EnableChangePhysicalMode)
RUXAL_CM_CALLBACK(EnableZBuffer)
RUXAL_CM_CALLBACK(SetStereoDisplayMode)
RUXAL_CM_CALLBACK(IsSupportedStereoDisplayMode)
RUXAL_CM_CALLBACK(InitWindowPosition)
RUXAL_CM_CALLBACK(GetNormalWindowPosition)
RUXAL_CM_CALLBACK(GetInternalDisplayPosition)
RUXAL_CM_CALLBACK(SetExteriorBackgroundFrame)
RUXAL_CM_CALLBACK(CreateWindow)
RUXAL_CM_CALLBACK(CloseWindow)
RUXAL_CM_CALLBACK(SetWindowLayout)
RUXAL_CM_CALLBACK(ChangeWindowSize)
RUXAL_CM_CALLBACK(GetWindowClientRect)
RUXAL_CM_CALLBACK(ScreenPositionFromClient)
RUXAL_CM_CALLBACK(ClientPositionFromScreen)
RUXAL_CM_CALLBACK(PostUpdate)
RUXAL_CM_CALLBACK(UpdateWindow)
RUXAL_CM_CALLBACK(ProcessUserInput)
RUXAL_CM_CALLBACK(PostRenderingThread)
RUXAL_CM_CALLBACK(PostUIThread)
RUXAL_CM_CALLBACK(IsWindowActive)
RUXAL_CM_CALLBACK(SetWindowCaption)
RUXAL_CM_CALLBACK(ShowCursor)
RUXAL_CM_CALLBACK(IsShowCursor)
RUXAL_CM_CALLBACK(SetCursor)
RUXAL_CM_CALLBACK(MoveCursorPosition)
RUXAL_CM_CALLBACK(GetCursorPosition)
RUXAL_CM_CALLBACK(GetMonitorFrequency)
RUXAL_CM_CALLBACK(Lock)
RUXAL_CM_CALLBACK(Unlock)
RUXAL_CM_CALLBACK(TestLocked)

}  // namespace window_sprite_members
}  // namespace Calmeth
