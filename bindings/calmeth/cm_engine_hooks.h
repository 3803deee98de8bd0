// Hands the engine's Calmeth classes to the language core: the makers of the binding class
// objects, entered in the core's table by name, the scene layer's hooks to a composition
// manager's machine, its table of classes for script-object instances, and the game-script
// runtime's String.Execute. Called once at start-up, before the first machine is initialised, by the
// engine and by the Calmeth runner.
#pragma once

namespace Calmeth {

void InstallEngineHooks();

}  // namespace Calmeth
