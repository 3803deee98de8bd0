// A small model named after a pose's own entries (so that the pose binds to it), onto which
// the fuzz targets apply and multiply the pose at a few times and weights.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

#include "scene3d/model/pose/s3d_model_pose.h"
#include "scene3d/model/s3d_model_buffer.h"

namespace pose_fuzz {

// Copies by length and not up to a terminator; each unit of the text becomes one wchar_t.
inline std::wstring Wide(const SSystem::SString &text) {
  return std::wstring(text.GetText(), text.GetText() + text.GetLength());
}

inline void ApplyToSmallModel(MovenaGL::S3DModelPose &pose) {
  constexpr uint32_t kNames = 16;
  MovenaGL::S3DModelBuffer model;
  // Three points of four floats each, the last being 1.
  const float positions[12] = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1};
  const uint32_t indices[3] = {0, 1, 2};
  // Two meshes, so that the index i % 2 used below is valid for both of its values.
  for (int m = 0; m < 2; ++m) model.AddIndexedTriangleList(nullptr, 0, 1, 3, positions, nullptr, nullptr, nullptr, indices);
  for (uint32_t i = 0; i < std::min(kNames, pose.animationTable.GetCount()); ++i) {
    auto *bone = new MovenaGL::S3DModelBoneSpace;
    bone->boneFlags = i & 1;
    model.skeletonRoot.AddChildSpace(bone);
    bone->AttachModelBuffer(&model);
    model.RegisterBoneName(Wide(pose.animationTable.GetAt(i)->name).c_str(), bone);
  }
  MovenaGL::S3DModelBuffer::GroupRecord record;
  // Rewrites the one shared record before each insert. For i = 5 it gives first mesh 1 and count
  // 3, which reaches past the two meshes; for i = 0 it gives mesh 0 alone.
  auto group = [&](const SSystem::SString &name, uint32_t i) {
    record.firstMesh = static_cast<int32_t>(i % 2);
    record.meshCount = static_cast<int32_t>(1 + i % 3);  // sometimes past the meshes
    model.InsertGroup(Wide(name).c_str(), record);
  };
  for (uint32_t i = 0; i < std::min(kNames, pose.morphingTable.GetCount()); ++i) {
    const auto *entry = pose.morphingTable.GetAt(i);
    group(entry->name, i);
    // This is the first mesh of the group just inserted. Entries 0, 2, 4 and so on all append to
    // mesh 0, so its list grows to at most 8 entries x 8 names = 64.
    auto &names = model.meshRecords[i % 2]->morphTargetNames;
    for (size_t k = 0; k < std::min<size_t>(8, entry->value.targetMeshes.size()); ++k) {
      names.push_back(entry->value.targetMeshes[k]);
    }
  }
  for (uint32_t i = 0; i < std::min(kNames, pose.meshSelectorTable.GetCount()); ++i) {
    group(pose.meshSelectorTable.GetAt(i)->name, i);
  }
  for (uint32_t i = 0; i < std::min(kNames, pose.materialSelectorTable.GetCount()); ++i) {
    group(pose.materialSelectorTable.GetAt(i)->name, i);
  }
  // Times before the start, at it, between keys and far past the end, then NaN, which fails every
  // ordered comparison and can slip through a clamp. The model is not reset, so the ten rounds
  // build on each other.
  for (const double seconds : {-1.0, 0.0, 0.37, 1e9, std::nan("")}) {
    for (const double weight : {1.0, 0.5}) {
      pose.ApplyPoseTo(&model, weight, seconds);
      pose.ProductPoseTo(&model, weight, seconds);
    }
  }
}

}  // namespace pose_fuzz
