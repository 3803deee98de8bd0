// The call-depth limit read in line: an interpreter asks it on every call it makes, where an
// out-of-line read costs more than the read (the registers kept around the call). The same
// value MaxScriptCallDepth() gives, as SetScriptLimits last set it.
#pragma once

#include <atomic>
#include <cstdint>

namespace SSystem {

namespace limits_detail {
extern std::atomic<uint32_t> g_limitCallDepth;
}  // namespace limits_detail

inline uint32_t MaxScriptCallDepthInLine() {
  return limits_detail::g_limitCallDepth.load(std::memory_order_relaxed);
}

}  // namespace SSystem
