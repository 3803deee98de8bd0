// The body of a composition bake: walks a space and everything below it and turns mesh items,
// mesh buffers, markers and bone physics materials into model data.
#pragma once

#include <cstdint>

#include "scene3d/mesh_editor/baker/s3d_bake_tables.h"

namespace MovenaGL {

class S3DItemInstancingSerializer;
struct S3DInstanceMatrix;

// Everything one walk hands down unchanged.
struct BakeWalk {
  S3DModelBuffer &model;
  S3DSceneComposer::Composition *composition;
  const BakeBoneMap &bones;
  BakeTextureMap &textures;
  BakeMergeGroupTable &groups;
  double matrix[9];
  double offset[3];
  uint32_t options;
};

// 0, or the first non-zero result of a nested bake (the walk stops there).
int32_t BakeSpaceItems(BakeWalk &walk, S3DSceneComposer::SpaceSerializer &space);

// Every listed instance of the block: 0, or 1 at the first failing one.
int32_t BakeInstances(BakeWalk &walk, S3DSceneComposer::ItemSerializer &item,
                      S3DSceneComposer::ItemSerializer &instanceItem, S3DItemInstancingSerializer &block);

int32_t BakeInstance(BakeWalk &walk, S3DSceneComposer::ItemSerializer &item,
                     S3DSceneComposer::ItemSerializer &instanceItem, uint64_t index, const S3DInstanceMatrix &record);

}  // namespace MovenaGL
