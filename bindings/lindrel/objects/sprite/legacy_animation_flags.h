// The one process-wide control word of all sprite animation: bit 0x01 lets animators advance
// frames, 0x02 lets running actions progress over time, 0x04 lets effects, particles and
// effect sprites progress. Changed atomically by the script, read without a lock by the ticks.
#pragma once

#include <atomic>
#include <cstdint>

namespace BVSSpriteObjects {

extern std::atomic<uint32_t> LegacyAnimationFlags;

// new = (old AND NOT clear) OR set, in one atomic step; answers new.
uint32_t ModifyLegacyAnimationFlags(uint32_t set, uint32_t clear);

}  // namespace BVSSpriteObjects
