// The functions every step of object code runs (the runs of number steps, loads and stores,
// jumps, calls bound in place, the frame's push and pop, the return, the temporaries' release):
// placed together in the text, so that where the linker happens to put each no longer decides
// which of them push one another out of the instruction cache.
#pragma once

// An attribute of the standard form: it may stand beside the others a declaration begins with.
#if defined(__GNUC__)
#define RUXAL_LINDREL_HOT [[gnu::hot]]
#else
#define RUXAL_LINDREL_HOT
#endif
