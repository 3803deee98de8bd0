// The scene layer's way to a composition manager's Calmeth machine: machines made, set up from
// a parent's classes, and scene scripts loaded and run in them. Installed at start-up with the
// engine's classes.
#pragma once

namespace Calmeth {

void InstallSceneMachineHooks();

}  // namespace Calmeth
