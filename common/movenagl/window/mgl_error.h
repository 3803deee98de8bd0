// The result of window and sound-player operations: 0 success, 1 failure, -1 (all bits set)
// an operation or argument that the platform refuses.
#pragma once

#include <cstdint>

namespace MovenaGL {

using MGLError = int32_t;

}  // namespace MovenaGL
