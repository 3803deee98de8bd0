// Fills the runtime's factory row for "InputFilter".
#pragma once

namespace BVSScriptObjects {

void InstallInputObjects();

}  // namespace BVSScriptObjects
