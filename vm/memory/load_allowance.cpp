/*
 * Keeps one byte budget per thread, opened and closed by the outermost LoadAllowance and drawn
 * down by Take.
 */
#include "vm/memory/load_allowance.h"

namespace BVSMovena2 {
namespace {

struct OpenAllowance {
  bool open = false;
  uint64_t left = 0;
};

thread_local OpenAllowance t_allowance;

}  // namespace

LoadAllowance::LoadAllowance(uint64_t bytes) {
  if (t_allowance.open) return;
  t_allowance = OpenAllowance{true, bytes};
  opened_ = true;
}

LoadAllowance::~LoadAllowance() {
  if (opened_) t_allowance = OpenAllowance{};
}

bool LoadAllowance::Take(uint64_t bytes) {
  if (!t_allowance.open) return bytes <= kBytes;
  // Comparing first keeps the unsigned subtraction below from wrapping.
  if (bytes > t_allowance.left) return false;
  t_allowance.left -= bytes;
  return true;
}

}  // namespace BVSMovena2
