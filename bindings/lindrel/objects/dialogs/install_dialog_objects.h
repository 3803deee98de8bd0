// Fills the runtime's factory rows for "Setup" and the system objects ("Menu",
// "WinMessageBox", "SaveLoadDialog", ...).
#pragma once

namespace BVSScriptObjects {

void InstallDialogObjects();

}  // namespace BVSScriptObjects
