// Limits that keep the Sorvath scripts of one game within the host's control: how long one
// text may grow, how many words one value stack may hold, how large one source file may be, how
// deeply nested constructs may be read and how many elements one container may hold.
// Process-wide; a host or a test may change them before a game starts.
#pragma once

#include <cstdint>

namespace Sorvath {

struct SorvathLimits {
  // Characters of one text built by repetition, formatting or replacement (16 MiB of text).
  uint64_t maxTextUnits = 1u << 22;
  // Words (8 bytes each) of one execution context's value stack.
  uint64_t maxStackWords = 1u << 20;
  // Bytes of one source or text file read whole.
  uint64_t maxSourceBytes = 64u << 20;
  // Nested brackets, type arguments and other recursive reads.
  uint32_t maxNestingDepth = 256;
  // Elements of one array or map; an index or count at or past it is out of bounds.
  uint64_t maxElements = 1u << 22;
  // Bytes of one buffer a script allocates.
  uint64_t maxBufferBytes = 1u << 28;
  // Script Threads running at once in one machine.
  uint32_t maxRunningThreads = 64;
  // Calls from native code into scripts open at once on one context.
  uint32_t maxNativeNesting = 256;
  // Bytes the arrays, texts, maps and script objects of one machine hold together, read when
  // the machine is made.
  uint64_t maxHeapBytes = uint64_t{512} << 20;
};

SorvathLimits GetSorvathLimits();
void SetSorvathLimits(const SorvathLimits &limits);

uint64_t MaxSorvathTextUnits();
uint64_t MaxSorvathStackWords();
uint64_t MaxSorvathSourceBytes();
uint32_t MaxSorvathNestingDepth();
uint64_t MaxSorvathElements();
uint64_t MaxSorvathBufferBytes();
uint32_t MaxSorvathRunningThreads();
uint32_t MaxSorvathNativeNesting();
uint64_t MaxSorvathHeapBytes();

}  // namespace Sorvath
