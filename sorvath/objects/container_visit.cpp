/*
 * Keeps a per-thread stack of the containers being walked, which the guard's constructor pushes to
 * and its destructor pops.
 */
#include "sorvath/objects/container_visit.h"

#include <algorithm>
#include <vector>

#include "sorvath/objects/sorvath_limits.h"

namespace Sorvath {

namespace {
thread_local std::vector<const void *> t_vecVisiting;
}  // namespace

LContainerVisit::LContainerVisit(const void *container) {
  if (t_vecVisiting.size() >= MaxSorvathNestingDepth()) return;
  if (std::find(t_vecVisiting.begin(), t_vecVisiting.end(), container) != t_vecVisiting.end()) {
    return;
  }
  t_vecVisiting.push_back(container);
  m_bEntered = true;
}

bool LContainerVisit::NoneUnderWay() { return t_vecVisiting.empty() && MaxSorvathNestingDepth() > 0; }

LContainerVisit::~LContainerVisit() {
  // Popping the last entry is right only because guards end in reverse order of their creation, as
  // scoped locals do.
  if (m_bEntered) t_vecVisiting.pop_back();
}

}  // namespace Sorvath
