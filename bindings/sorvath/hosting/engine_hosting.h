// Installs what the engine needs of Sorvath: the scene layer's Sorvath hooks (machines,
// expressions, scene sources), the Sorvath half of the script-condition hooks and the class
// table of scene script-object instances. Called once
// at engine start-up and by the Sorvath runner; a second call changes nothing. It also puts the
// engine package on the built-in plug-in list, so that "@import RuxalTez4" reaches it.
#pragma once

namespace Sorvath {

struct LNativeFuncLink;

void InstallEngineHosting();

// Extra native lists a host hands in, registered into every machine a composition manager
// creates (the process-wide list is registered by every machine anyway). Not owned.
void SetEngineNativeFuncLists(const LNativeFuncLink *first);

}  // namespace Sorvath
