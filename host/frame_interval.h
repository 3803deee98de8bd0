// The process-wide frame interval that paces how often the engine's windows present.
#pragma once

#include <cstdint>

namespace PDRuxalTez {

std::int64_t FrameIntervalNs();
void SetFrameIntervalNs(std::int64_t ns);

}  // namespace PDRuxalTez
