// The one error check that follows every GL call of the device layer. A failed call is logged
// as "failed to <name> (<error>)" and clears the record of the last successful call, which
// otherwise takes the call's name; a counter of checked calls lets tests see calls that were
// skipped.
#pragma once

#include <cstdint>

namespace MovenaGL {

// Reads glGetError; false (and the log line) when it is not zero.
bool mglCheckGLError(const char *call);
// The name of the last call whose check passed, or null after a failure.
const char *mglGetLastGLCall();
// Checked calls so far in the process.
uint64_t mglGetCheckedGLCallCount();

}  // namespace MovenaGL
