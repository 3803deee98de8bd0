// Fills the runtime's factory row for "Window" and lets input filters find a Window's part.
#pragma once

namespace BVSScriptObjects {

void InstallWindowObjects();

}  // namespace BVSScriptObjects
