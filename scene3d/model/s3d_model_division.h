// A mesh that the model holds split into several meshes: the split meshes' names and, per split
// mesh, the morph target names that stand for the division's own (sorted) ones position by
// position. Poses and tools name the whole mesh and are sent on to its parts.
#pragma once

#include <vector>

#include "system/string/s_string.h"

namespace MovenaGL {

struct S3DModelDivision {
  struct SplitMesh {
    SSystem::SString name;
    std::vector<SSystem::SString> morphTargets;
  };
  std::vector<SSystem::SString> morphTargets;
  std::vector<SplitMesh> meshes;
};

}  // namespace MovenaGL
