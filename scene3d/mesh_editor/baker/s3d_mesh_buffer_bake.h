// A mesh-buffer item (or an indirect builder over one) into meshes of a baked model: its
// stored meshes and controllers drawn again into buffers of its slots, each slot one mesh.
#pragma once

#include <cstdint>

#include "scene3d/mesh_editor/baker/s3d_bake_tables.h"

namespace MovenaGL {

class S3DMeshBufferItemSerializer;

// `controllerSource`, when given, is the indirect builder whose controllers draw instead of
// the item's. 0, or 1 when strict conversion meets a missing material.
int32_t BakeMeshBufferItem(S3DModelBuffer &model, S3DSceneComposer::Composition *composition,
                           const BakeBoneMap &bones, BakeTextureMap &textures, const BakeMergeGroupTable &groups,
                           const float matrix[9], const float offset[3], S3DMeshBufferItemSerializer &item,
                           uint64_t instanceIndex, S3DSceneComposer::ItemSerializer *controllerSource,
                           uint32_t options);

}  // namespace MovenaGL
