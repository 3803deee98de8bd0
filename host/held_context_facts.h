// Reads what the state documents show of a game context held at its safepoint.
#pragma once

#include "host/engine_services.h"

namespace PDRuxalTez {

void ReadHeldContext(void *context, ScriptContextFacts &facts);

}  // namespace PDRuxalTez
