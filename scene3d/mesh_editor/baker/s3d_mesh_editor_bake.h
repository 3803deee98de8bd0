// One instance of a "mesh_editor" item into meshes of a baked model: the item's mesh through
// its modifiers and subdivision, one mesh group per patch, bound to bones.
#pragma once

#include <cstdint>

#include "scene3d/mesh_editor/baker/s3d_bake_tables.h"

namespace MovenaGL {

class S3DMeshEditorSerializer;

// 0, or 1 when strict conversion meets a missing material (nothing was added then).
int32_t BakeMeshEditorItem(S3DModelBuffer &model, S3DSceneComposer::Composition *composition,
                           const BakeBoneMap &bones, BakeTextureMap &textures, BakeMergeGroupTable &groups,
                           const float matrix[9], const float offset[3], S3DMeshEditorSerializer &item,
                           S3DSceneComposer::ItemSerializer *instanceItem, uint64_t instanceIndex, uint32_t options);

}  // namespace MovenaGL
