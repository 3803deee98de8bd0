// The system text-entry dialog. This platform has none: every request is logged as not
// supported and answered as cancelled.
#pragma once

#include <cstdint>

namespace SSystem {

// Writes "SSystem::MessageEditBox: not supported by the SDL backend yet" to the platform log
// (warning, application category); answers -1, nothing entered.
int32_t MessageEditBox();

}  // namespace SSystem
