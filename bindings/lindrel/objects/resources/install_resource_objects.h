// Fills the runtime's factory rows for the Resource objects ("Resource", "ResourceManager"),
// the dialogs, the Setup object and the input filter, and adds the system functions; called
// once when the engine starts.
#pragma once

namespace BVSScriptObjects {

void InstallResourceObjects();

}  // namespace BVSScriptObjects
