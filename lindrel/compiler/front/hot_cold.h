// Placement hints for the compiler's code. A statement walks a long path through large
// functions and the instruction cache holds only part of it, so the paths a well-formed
// program never takes are laid out apart from the ones it takes every statement.
#pragma once

#if defined(__GNUC__)
// Rarely run: calls of it are predicted not taken, and the blocks that lead to it move out
// of their function's hot body (GCC: into .text.unlikely).
#define LINDREL_COLD [[gnu::cold, gnu::noinline]]
#else
#define LINDREL_COLD
#endif
