// The scene layer's way to a composition manager's Calmeth machine: machines made, set up from
// a parent's classes, and scene scripts loaded and run in them. Installed at start-up with the
// engine's classes.
#pragma once

namespace MovenaGL {
class S3DCalmethHooks;
}

namespace SSystem {
class SString;
}

namespace Calmeth {

class CMObject;

// The message of a pending exception: an exception's own, a thrown value's text, else its
// class's name.
SSystem::SString ExceptionMessageOf(CMObject *pending);

// The table, for the condition hooks that compile on the same machines.
MovenaGL::S3DCalmethHooks &SceneMachineHooksTable();
// Installs the table and the Calmeth table of script conditions.
void InstallSceneMachineHooks();

}  // namespace Calmeth
