#include "scene3d/mesh_editor/items/s3d_bone_weight_auto_map.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"
#include "scene3d/mesh_editor/items/s3d_item_frame_math.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "scene3d/mesh_editor/skeleton/s3d_bone_serializer.h"

namespace MovenaGL {

namespace {

// The bone's global frame: its link frame composed onto the identity.
void BoneFrame(S3DBoneSerializer &bone, double m[9], double p[3]) {
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) m[i] = identity[i];
  p[0] = p[1] = p[2] = 0;
  bone.ApplyLinkTransformation(m, p);
}

}  // namespace

void CollectBoneSegments(const S3DBoneMappingTarget &target, std::vector<S3DBoneSegment> &segments,
                         S3DSceneComposer::Composition &composition, S3DBoneSerializer &bone, uint32_t depth) {
  if (depth >= kMaxBoneDepth) return;
  const wchar_t *id = bone.GetID();
  if (id == nullptr || id[0] == 0) return;
  if (composition.FindItemInIndex(id) != static_cast<S3DScene::Space *>(&bone)) return;

  double inv[9];
  S3DInverse3x3(inv, target.rotation);
  double rb[9], pb[3];
  BoneFrame(bone, rb, pb);
  const double *h = bone.GetBoneHandle();
  const double rel[3] = {pb[0] - target.position[0], pb[1] - target.position[1], pb[2] - target.position[2]};
  double origin[3], turned[3], d[3];
  S3DApply3x3(origin, inv, rel);
  S3DApply3x3(turned, rb, h);
  S3DApply3x3(d, inv, turned);

  S3DBoneSegment segment;
  segment.bone = &bone;
  for (int k = 0; k < 3; ++k) segment.origin[k] = static_cast<float>(origin[k]);
  segment.length = static_cast<float>(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
  for (int k = 0; k < 3; ++k) {
    segment.direction[k] = segment.length > 0 ? static_cast<float>(d[k] / segment.length) : static_cast<float>(d[k]);
  }
  segment.name.AssignWide(id);
  segments.push_back(std::move(segment));

  const uint64_t children = bone.GetChildItemCount();
  for (uint64_t i = 0; i < children; ++i) {
    S3DSceneComposer::ItemSerializer *child = bone.GetChildItemAt(static_cast<int64_t>(i));
    auto *childBone = child != nullptr ? BSLCast<S3DBoneSerializer>(static_cast<BSLObject *>(child)) : nullptr;
    if (childBone != nullptr) CollectBoneSegments(target, segments, composition, *childBone, depth + 1);
  }
}

float S3DBoneDistanceWeights(const float *distances, uint64_t count, float *weights) {
  if (count == 0) return 0;
  float b = distances[0];
  for (uint64_t i = 1; i < count; ++i) b = std::fmin(b, distances[i]);
  float sum = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const float c = distances[i];
    float w = 0;
    if (c <= b) {
      w = 1;
    } else if (1.25f * b > c) {
      w = 5 - 4 * c / b;
    }
    weights[i] = w;
    sum += w;
  }
  return sum;
}

void AutoMapBoneWeights(const S3DBoneMappingTarget &target, S3DSceneComposer::Composition &composition,
                        S3DBoneSerializer &root) {
  S3DMeshEditor *mesh = target.mesh;
  if (mesh == nullptr) return;
  S3DMatrix frame = S3DFrameMatrix(target.rotation, target.position);
  S3DMatrix invFrame{};
  S3DMatrix::Inverse(&invFrame, &frame);

  std::vector<S3DBoneSegment> segments;
  CollectBoneSegments(target, segments, composition, root);
  if (segments.empty()) return;
  std::vector<float> distances(segments.size()), weights(segments.size());

  for (uint32_t p = 0; p < mesh->GetPatchCount(); ++p) {
    S3DMeshEditor::Patch &patch = *mesh->GetPatch(p);
    const uint64_t vertices = patch.positions.count;
    for (uint64_t v = 0; v < vertices; ++v) {
      const S3DMeshEditor::Patch::Vector3 &pos = patch.positions.items[v];
      for (size_t s = 0; s < segments.size(); ++s) {
        const S3DBoneSegment &g = segments[s];
        float e[3] = {pos.x - g.origin[0], pos.y - g.origin[1], pos.z - g.origin[2]};
        const float t = e[0] * g.direction[0] + e[1] * g.direction[1] + e[2] * g.direction[2];
        if (t > 0) {
          const float along = std::fmin(t, g.length);
          for (int k = 0; k < 3; ++k) e[k] -= g.direction[k] * along;
        }
        distances[s] = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
      }
      const float sum = S3DBoneDistanceWeights(distances.data(), distances.size(), weights.data());
      for (size_t s = 0; s < segments.size(); ++s) {
        if (weights[s] == 0) continue;
        S3DBoneSegment &g = segments[s];
        if (g.map < 0) {
          const uint64_t index = mesh->GetWeightMapCount();
          if (target.selectedMap != nullptr && *target.selectedMap >= 0 &&
              static_cast<uint64_t>(*target.selectedMap) >= index) {
            --*target.selectedMap;
          }
          std::u32string name;
          for (const wchar_t *c = g.name.GetWideCharArray(); c != nullptr && *c != 0; ++c) name.push_back(static_cast<char32_t>(*c));
          // A mesh that cannot hold one more map keeps its weights as they are.
          if (!mesh->InsertWeightMap(index, name.c_str())) return;
          if (index >= mesh->weightMapInfos.count || mesh->weightMapInfos.items[index] == nullptr) return;
          S3DMeshEditor::WeightMapInfo &info = *mesh->weightMapInfos.items[index];
          info.flags = S3DMeshEditor::kBoneWeightMap;
          info.reserved = 0;
          double rb[9], pb[3];
          BoneFrame(*g.bone, rb, pb);
          S3DMatrix bind = invFrame;
          const S3DMatrix boneFrame = S3DFrameMatrix(rb, pb);
          bind.Multiply(&boneFrame);
          for (int i = 0; i < 16; ++i) info.matrix[i] = bind.m[i];
          g.map = static_cast<int64_t>(index);
        }
        const uint64_t slot = static_cast<uint64_t>(g.map) * vertices + v;
        if (slot >= patch.weightMaps.count &&
            (slot >= UINT32_MAX || !patch.weightMaps.SetLength(static_cast<uint32_t>(slot + 1)))) {
          continue;
        }
        patch.weightMaps.items[slot] = weights[s] / sum;
        patch.changed = 1;
      }
    }
  }
  mesh->MarkEdited();
}

}  // namespace MovenaGL
