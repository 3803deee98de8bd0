// Limits that keep what RXS2 scripts build within the host's control. Process-wide; the host
// or a test may change them before scripts run. A text that would pass its limit raises the
// string allocation error instead of asking for the memory.
#pragma once

#include <atomic>
#include <cstdint>

namespace RXS {

struct tRXSLimits {
  // Characters (UTF-16 units) of one text: appends, joins and formatted output.
  uint32_t maxStringUnits = 1u << 22;
  // Script calls open at once on one engine; the next raises a catchable error.
  int32_t maxCallNesting = 1000;
  // Bytes of live RXS2 values (texts, octets, Array elements, member tables, objects); what
  // would pass it raises the out-of-memory error instead of asking for the memory.
  uint64_t maxHeapBytes = uint64_t{512} << 20;
};

tRXSLimits GetLimits();
void SetLimits(const tRXSLimits &limits);
uint32_t MaxStringUnits();
uint64_t MaxHeapBytes();
// Read on every call: in line.
extern std::atomic<int32_t> g_rxsMaxCallNesting;
inline int32_t MaxCallNesting() { return g_rxsMaxCallNesting.load(std::memory_order_relaxed); }

}  // namespace RXS
