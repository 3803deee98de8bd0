// Reading the recent-instruction ring of the legacy runtime status without a lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace PDRuxalTez {

struct RecentOp {
  std::uint32_t position = 0;
  std::uint8_t opcode = 0;  // 255: no image, or the position lies outside it
  std::uint32_t tick = 0;   // SDL clock, ms, when the instruction began
};

// The newest min(max_count, executed, 128) steps, oldest first: the slot of a run of steps gives
// each of them, found in the loaded image's code. Slots the writer may have rewritten while
// they were read (it went a whole lap further meanwhile) are left out; when every one was, the
// copy is tried again, at most three times.
std::vector<RecentOp> CopyRecentOps(std::size_t max_count);

}  // namespace PDRuxalTez
