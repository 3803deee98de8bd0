// Small steps the mesh bakes share: finding the bone an item rides on, binding a baked mesh to
// a bone, the scene material of a slot, ids and name splitting.
#pragma once

#include <cstdint>
#include <string>

#include "scene3d/mesh_editor/baker/s3d_bake_tables.h"

namespace MovenaGL {

class S3DMaterial;
class S3DModelBoneSpace;

// The object's id in its composition, empty without one.
std::wstring BakeItemId(S3DSceneComposer::ItemSerializer *item);

// The first of the object and its parent spaces (the composition itself not included) that
// the map holds, within the depth bound; null for none.
const BakeBoneRecord *FindBakeBone(const BakeBoneMap &bones, S3DSceneComposer::ItemSerializer *start,
                                   S3DSceneComposer::Composition *composition);

// The scene's material of a slot id, or null.
S3DMaterial *FindSceneMaterial(S3DSceneComposer::ItemSerializer &item, const wchar_t *id);

// The bone's model-space transformation inverted as a 4x4 row-major matrix: the 3x3 by its
// adjugate (a singular one gives zeros), the translation minus the inverse times the origin.
void InverseBoneMatrix(S3DModelBoneSpace &bone, float inverse[16]);

// Binds the model's mesh to the bone with the given per-vertex weights (null: every weight 1).
void BindBakedMesh(S3DModelBuffer &model, S3DModelBoneSpace &bone, uint64_t mesh, const float *weights);

// "mesh", then "mesh1", "mesh2", ... while the merge table holds the name.
std::wstring DefaultMeshName(const BakeMergeGroupTable &groups);

// The text before the first "@" and the rest from it (empty without one).
void SplitAtMark(const std::wstring &name, std::wstring &prefix, std::wstring &suffix);

// The bounding-box centre of the first `count` positions (four floats each) from `first`.
void PoolCentre(const S3DModelBuffer &model, int64_t first, uint64_t count, double centre[3]);

}  // namespace MovenaGL
