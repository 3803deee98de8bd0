// Makes a mesh symmetric: each patch gets a reflected copy appended, vertices on the mirror
// plane are welded to their images, and the reflected half takes the weight maps of the other
// side (a map named with the right-side name pairs with its left-side name, made when missing).
#pragma once

#include <cstdint>

#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DMeshMirrorModifier {
 public:
  enum NameRule : int32_t { ruleInclusive = 0, ruleMatchLead = 1, ruleMatchEnd = 2 };

  // Where the mesh stands in the scene: a 3x3 matrix, rows first, and a translation.
  struct Placement {
    double matrix[9];
    double translation[3];
  };

  struct Settings {
    double basePosition[3] = {0, 0, 0};
    int32_t axis = 0;  // 0 x, 1 y, 2 z
    bool seamFlag = true;
    double seamGap = 0.0;
    bool mirrorWeight = true;
    int32_t nameRule = ruleInclusive;
    SSystem::SString rightName{L"右"};
    SSystem::SString leftName{L"左"};
  };

  // Appends the reflected patches to `work`. `placement` is the owner item's; without one the
  // weight maps are not paired and each copy keeps its patch's weights map for map.
  static S3DMeshEditor *Apply(S3DMeshEditor &work, const Settings &settings, const Placement *placement);

  // The name with the right-side name and the left-side name exchanged by the rule; the
  // right-side name is tried first, and a name that holds neither stays.
  static SSystem::SString MirroredName(const SSystem::SString &name, int32_t rule, const SSystem::SString &right,
                                       const SSystem::SString &left);
};

}  // namespace MovenaGL
