// The number that identifies a thread as the owner of a lock: assigned on first use from a
// process-wide counter starting at 1, so 0 always means "no owner".
#pragma once

#include <cstdint>

namespace SSystem {

int32_t ThreadNumber();

}  // namespace SSystem
