// The modifiers that change per-vertex data of the running mesh and keep its topology: the morph
// blend toward a second shape, the pull of normals toward one direction, and the displacement
// along the normals. Each changes `work` in place and returns it.
#pragma once

#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"
#include "system/string/s_string.h"

namespace MovenaGL {

// Adds (target - source) x blend to the positions and texture coordinates of `work`, by the
// target's first weight map where it has one. Patches are matched by index and used only with
// the same vertex count in all three; an exempt source patch is left alone. |blend| < 1e-5
// changes and marks nothing.
S3DMeshEditor *S3DBlendMorphTarget(S3DMeshEditor &work, const S3DMeshEditor &source, const S3DMeshEditor &target,
                                   double blend);

// Moves each normal toward `normal` by its weight in the map of `source` named `mapName` (the
// first map when none is), times `coverage`, clamped to [0, 1]. The patches of `work` it sets
// keep their normals from then on (fixed normals).
S3DMeshEditor *S3DBlendNormalsToward(S3DMeshEditor &work, const S3DMeshEditor &source,
                                     const SSystem::SString &mapName, const double normal[3], double coverage);

// Moves each vertex along its normal by (weight - baseWeight) x scale, the weight taken from
// the named map of `source` as for the normal blend.
S3DMeshEditor *S3DDisplaceAlongNormals(S3DMeshEditor &work, const S3DMeshEditor &source,
                                       const SSystem::SString &mapName, double scale, double baseWeight);

}  // namespace MovenaGL
