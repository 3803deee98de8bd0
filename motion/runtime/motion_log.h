// The motion runtime's log: the spdlog logger "motion" when one is registered, else the default.
#pragma once

#include "rxs2/core/rxs_string.h"

namespace kestrinvantle::motion {

void LogMessage(const RXS::tRXSString &message);

}  // namespace kestrinvantle::motion
