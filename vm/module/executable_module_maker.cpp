/*
 * Keeps the table from code offsets to source places in ascending offset order. AddSourcePosition
 * maintains that order on each insertion, and FindSourcePosition depends on it for its binary
 * search.
 */
#include "vm/module/executable_module_maker.h"

#include <algorithm>

BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::ExecutableModuleMaker, "BVSMovena2::ExecutableModuleMaker",
                            BVSMovena2::ExecutableModule)

namespace BVSMovena2 {

void ExecutableModuleMaker::AddSourcePosition(uint64_t codeOffset, uint64_t codeGroup, uint64_t characterIndex) {
  // upper_bound stops behind equal offsets: adding 10 to offsets 5, 10, 20 inserts before 20, so
  // entries of one offset keep their order of arrival.
  auto place = std::upper_bound(positions_.begin(), positions_.end(), codeOffset,
                                [](uint64_t offset, const SourcePosition &entry) { return offset < entry.codeOffset; });
  positions_.insert(place, SourcePosition{codeOffset, codeGroup, characterIndex});
}

bool ExecutableModuleMaker::FindSourcePosition(uint64_t codeOffset, SourcePosition &out) const {
  if (positions_.empty()) return false;
  size_t lo = 0;
  size_t hi = positions_.size() - 1;
  while (lo < hi) {
    // Rounds up so that lo = mid always advances; with lo 0 and hi 1, rounding down would give mid
    // 0 and could loop for ever. Offset 12 in 5, 10, 20 ends at 10, and offset 3 ends at the first
    // entry.
    const size_t mid = (lo + hi + 1) / 2;
    if (positions_[mid].codeOffset <= codeOffset) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  out = positions_[lo];
  return true;
}

}  // namespace BVSMovena2
