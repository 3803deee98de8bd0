// The machine natives built above the graphics library, installed by name into the machine's
// native tables when the engine's back-ends start. Windows reach the input devices through a
// resolver that the window natives install: it answers the window behind a machine object.
#pragma once

#include "vm/objects/vm_object.h"

namespace MovenaGL {
class MGLWindow;
}

namespace BVSMovena2 {

// Installs every row this library fills (idempotent).
void InstallGraphicsNatives();
// The families' own installers, called by InstallGraphicsNatives.
void InstallImageKernelNatives();
void InstallImageNatives();
void InstallFontMaterialNatives();
void InstallVertexBufferNatives();
void InstallPaintContextNatives();
void InstallWindowMenuNatives();
void InstallRenderContextNatives();
void InstallAudioNatives();
void InstallSoundNatives();
void InstallMediaPlayerNatives();
void InstallWindowNatives();

// The graphics window of a machine object, or null when the object is no window.
using CaptureWindowResolver = MovenaGL::MGLWindow *(*)(Object *object);
// Returns the previous resolver; null: no object counts as a window.
CaptureWindowResolver SetCaptureWindowResolver(CaptureWindowResolver resolver);
MovenaGL::MGLWindow *ResolveCaptureWindow(Object *object);

}  // namespace BVSMovena2
