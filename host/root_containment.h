// Whether one folder lies inside another, after resolving what exists of both paths.
#pragma once

#include <string>

namespace PDRuxalTez {

enum class Containment { kOutside, kInside, kUnknown };

// kInside when every element of root equals the leading elements of candidate (equal paths are
// inside); kUnknown when either path cannot be resolved.
Containment PathContainment(const std::string &root, const std::string &candidate);

// The leniently canonical form (existing part resolved, rest as written); empty on failure.
std::string LenientCanonical(const std::string &path);

}  // namespace PDRuxalTez
