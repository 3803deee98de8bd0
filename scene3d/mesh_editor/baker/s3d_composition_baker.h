// Bakes one composition into one model: spaces become bones, their tracks a pose, mesh items,
// mesh buffers and markers the model's meshes and markers; optional passes then merge
// materials and meshes by naming rules. The scene composer's "comp_baker" procedure calls it
// through the hook installed here.
#pragma once

#include <cstdint>

#include "scene3d/mesh_editor/baker/s3d_bake_tables.h"

namespace MovenaGL {

class S3DModelPose;

// A bake whose per-frame tracks and selectors would take more fails before sizing any.
constexpr uint64_t kMaxBakeTrackBytes = uint64_t{256} << 20;

// 0 when baked; otherwise the walk's non-zero result (the model is left partly filled).
int32_t BakeCompositionToModel(S3DModelBuffer &model, S3DSceneComposer::Composition &composition,
                               S3DSceneComposer::SpaceSerializer &root, const CompositionBakeParams &params);

// Bits: 1 a bone was made here or below, 2 an unbound mesh item here or below, 4 this space is
// animated (with its bone made).
uint32_t CollectCompositionBones(S3DModelBuffer &model, S3DModelPose &pose, BakeBoneMap &bones,
                                 S3DSceneComposer::Composition &composition, S3DSceneComposer::SpaceSerializer &space,
                                 bool nested, const double matrix[9], const double translation[3]);

}  // namespace MovenaGL
