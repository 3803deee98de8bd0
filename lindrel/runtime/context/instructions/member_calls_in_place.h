// A class-member call site remembered for a plain member of a String, Integer, Real or Hash,
// called again on a receiver of the same class and kind, with its arguments taken off the
// stack into a list of its own instead of the context's argument array.
#pragma once

#include <cstdint>

class BVSContext;

namespace BVSLegacy {

// Runs the call of the site at `site` (its first operand byte) with `count` objects on the
// stack when the site is remembered, its member is plain and the receiver matches, and
// returns true with the member's outcome in *failed. The context ends as the general path
// leaves it: the argument array emptied, the member's result pushed where the receiver stood,
// the arguments given back last first; a member that fails leaves them in the argument array.
// False, with nothing changed, when the site takes the general path.
bool CallRememberedMemberInPlace(BVSContext &c, uint32_t site, uint32_t count, const char **failed);

}  // namespace BVSLegacy
