// The functions every round of a program with objects runs (the loop, member and element
// access, calls, an instance's making and letting go, the counts): placed together in the text,
// so that where the linker happens to put each no longer decides which of them push one another
// out of the instruction cache.
#pragma once

#if defined(__GNUC__)
#define RXS_HOT_CODE __attribute__((hot))
#else
#define RXS_HOT_CODE
#endif
