// The script objects above the graphics and platform libraries register their factories here,
// once, when the engine's libraries start and before any script creates an object.
#pragma once

namespace BVSScriptObjects {

void InstallScriptObjects();

}  // namespace BVSScriptObjects
