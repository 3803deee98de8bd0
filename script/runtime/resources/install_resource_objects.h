// Fills the runtime's factory rows for the objects of this folder ("Resource",
// "ResourceManager") and the system functions; called once when the engine starts.
#pragma once

namespace BVSScriptObjects {

void InstallResourceObjects();

}  // namespace BVSScriptObjects
