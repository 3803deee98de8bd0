// How large the next step of a paced texture upload is, from how long the last step took:
// steps under 2 ms grow fourfold, steps of 17 ms or more shrink in proportion (never below
// 16,384 texels), others keep their size. The clock the upload steps read can be replaced.
#pragma once

#include <cstdint>

namespace MovenaGL {

uint64_t mglAdaptCommitBudget(uint64_t budget, uint64_t elapsedMicroseconds);

// Microseconds of the wall clock (gettimeofday), or of the replacement.
uint64_t mglCommitClockMicroseconds();
// Installs a replacement clock (null restores the wall clock); returns the previous one.
using CommitClock = uint64_t (*)();
CommitClock mglSetCommitClock(CommitClock clock);

}  // namespace MovenaGL
