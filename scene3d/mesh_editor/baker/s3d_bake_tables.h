// The tables one composition bake builds and hands between its steps. They live for one bake
// only; the bones they name belong to the model once linked.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "scene3d/composer/procedures/s3d_composition_baker_procedure.h"
#include "scene3d/model/s3d_model_buffer.h"

namespace MovenaGL {

class MGLImageObject;
class S3DModelBoneSpace;

// What the caller asks of a bake: option bits, pose name, bake matrix M and translation t.
using CompositionBakeParams = S3DResourceCompositionBakerProc::BakeOptions;

namespace BakeFlag {
constexpr uint32_t kShareTextures = 0x0001;
constexpr uint32_t kShareMaterials = 0x0002;
constexpr uint32_t kOptimizeBone = 0x0004;
constexpr uint32_t kMergeMesh = 0x0010;
constexpr uint32_t kMergeMaterial = 0x0020;
constexpr uint32_t kMergeByMeshId = 0x0040;
constexpr uint32_t kMergeByMaterialId = 0x0080;
constexpr uint32_t kNoAnimationTrack = 0x0200;
constexpr uint32_t kWithoutBone = 0x0400;
constexpr uint32_t kStrict = 0x1000;
constexpr uint32_t kAllItems = 0x10000;
constexpr uint32_t kAllSpaces = 0x20000;
}  // namespace BakeFlag

// Walks down spaces and up parents stop here: deeper trees come from damaged files.
constexpr uint32_t kMaxBakeDepth = 256;

// A source texture converted once per bake, keyed by the source object's address.
struct BakedTexture {
  MGLImageObject *texture = nullptr;
  std::wstring id;
};
using BakeTextureMap = std::map<const MGLImageObject *, BakedTexture>;

struct BakeBoneRecord {
  S3DModelBoneSpace *bone = nullptr;
  S3DSceneComposer::CommonSerializer *owner = nullptr;
};
// Keyed by the serializer of the space or item the bone stands for.
using BakeBoneMap = std::map<const S3DSceneComposer::ItemSerializer *, BakeBoneRecord>;

// The mesh groups one material slot of one baked mesh-item instance produced. Groups are
// held by name: the model's table moves its records as it grows, and merges fix them there.
struct BakeMergeGroup {
  std::vector<std::wstring> groups;
};
using BakeMergeGroupTable = std::map<std::wstring, BakeMergeGroup>;

// The model whose libraries and name tables serve look-ups: a shared copy's source.
inline S3DModelBuffer &BakeLibraryModel(S3DModelBuffer &model) {
  return model.sharedSource != nullptr ? *model.sharedSource : model;
}

}  // namespace MovenaGL
