// The VRM 0.x extension: blend shape groups become morph poses, spring bone groups physics
// materials on their bones, collider groups collider markers.
#include <string>

#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model_files/gltf/s3d_gltf_conversion_steps.h"
#include "system/string/wide_name_order.h"

namespace MovenaGL {

namespace gltf_vrm {

constexpr uint32_t kMaxIdCounter = 9999;

// tinygltf asserts on a member or element lookup in a value of another kind.
const tinygltf::Value &Member(const tinygltf::Value &value, const char *key) {
  // Shared and static, so the reference outlives the call and lookups can be chained through
  // missing members without a check at each step.
  static const tinygltf::Value kNull;
  return value.IsObject() ? value.Get(key) : kNull;
}
const tinygltf::Value &Element(const tinygltf::Value &value, size_t index) {
  static const tinygltf::Value kNull;
  return value.IsArray() && index < value.ArrayLen() ? value.Get(static_cast<int>(index)) : kNull;
}
// Missing members and values that are not numbers, such as strings, give the fallback.
double Number(const tinygltf::Value &value, const char *key, double fallback) {
  const tinygltf::Value &member = Member(value, key);
  return member.IsInt() || member.IsReal() ? member.GetNumberAsDouble() : fallback;
}
// Accepts only values stored as integers, so 2.0 is refused. out is left untouched on failure.
bool Integer(const tinygltf::Value &value, int64_t &out) {
  if (!value.IsInt()) return false;
  out = value.GetNumberAsInt();
  return true;
}
SSystem::SString FromUTF8(const std::string &text) {
  SSystem::SString out;
  out.AssignUTF8(text.c_str(), static_cast<int64_t>(text.size()));
  return out;
}

}  // namespace gltf_vrm

// Gives base itself when no pose has it, else a numbered id. At the top of the numbering it
// removes the pose that holds the last id, so the returned id is free in either case.
SSystem::SString S3DModelGLTFImporter::UniquePoseId(SSystem::SString base, bool *renamed) {
  S3DModelPoseLibrary &library = OwnerModel()->poseLibrary;
  if (renamed != nullptr) *renamed = false;
  if (library.GetPoseAs(base.GetWideCharArray()) == nullptr) return base;
  if (renamed != nullptr) *renamed = true;
  const auto taken = [&](SSystem::SString &id) { return library.GetPoseAs(id.GetWideCharArray()) != nullptr; };
  SSystem::SString candidate = poseIds.Next(base, taken, gltf_vrm::kMaxIdCounter);
  // Next answers its last candidate without asking whether it is taken, so this is asked again
  // here.
  if (!taken(candidate)) return candidate;
  // The last candidate replaces its pose.
  for (uint32_t i = 0; i < library.GetPoseCount(); ++i) {
    const S3DModelPoseLibrary::Entry *entry = library.GetEntryAt(i);
    if (entry != nullptr && SSystem::CompareStoredName(entry->id, candidate.GetWideCharArray()) == 0) {
      library.RemovePoseRange(i, 1);
      break;
    }
  }
  return candidate;
}

// One allowance shared by blend shape groups, their morph targets, spring bone groups, their bones
// and colliders. Once it is spent, callers skip what is left instead of failing.
bool S3DModelGLTFImporter::TakeVRMItem() {
  if (vrmItemsLeft == 0) return false;
  --vrmItemsLeft;
  return true;
}

void S3DModelGLTFImporter::ImportVRM() {
  using namespace gltf_vrm;
  if (targetModel == nullptr) return;
  auto found = gltfModel.extensions.find("VRM");
  if (found == gltfModel.extensions.end()) found = gltfModel.extensions.find("vrm");
  if (found == gltfModel.extensions.end() || !found->second.IsObject()) return;
  const tinygltf::Value &vrm = found->second;
  // Poses and markers go to the owner model, while bones and mesh records are looked up in
  // targetModel.
  S3DModelBuffer &owner = *OwnerModel();

  const tinygltf::Value &groups = Member(Member(vrm, "blendShapeMaster"), "blendShapeGroups");
  // ArrayLen is 0 for anything but an array, so a missing or malformed list just ends the loop.
  for (size_t g = 0; g < groups.ArrayLen(); ++g) {
    const tinygltf::Value &group = Element(groups, g);
    if (!group.IsObject() || !TakeVRMItem()) continue;
    const tinygltf::Value &preset = Member(group, "presetName");
    const tinygltf::Value &named = Member(group, "name");
    if (!preset.IsString() && !named.IsString()) {
      ReportError(L"VRM ブレンドシェイプ名がありません");
      continue;
    }
    SSystem::SString id;
    id.AssignWide(L"vrm.blendshape.");
    // The preset name wins over the free name. Two groups with the preset "joy" become
    // "vrm.blendshape.joy" and "vrm.blendshape.joy1".
    id += (FromUTF8(preset.IsString() ? preset.Get<std::string>() : named.Get<std::string>()));
    id = UniquePoseId(id, nullptr);
    auto *pose = new S3DModelPose;
    // Added before its binds are read, so a group with malformed binds still leaves a pose, with
    // no morph entries.
    owner.poseLibrary.AddPoseAs(id.GetWideCharArray(), pose);
    const tinygltf::Value &binds = Member(group, "binds");
    if (!binds.IsArray()) {
      ReportError(L"VRM ブレンドシェイプのバインド指定が不正です");
      continue;
    }
    for (size_t b = 0; b < binds.ArrayLen(); ++b) {
      const tinygltf::Value &bind = Element(binds, b);
      int64_t mesh = 0, index = 0;
      const tinygltf::Value &weight = Member(bind, "weight");
      if (!Integer(Member(bind, "mesh"), mesh) || !Integer(Member(bind, "index"), index)) continue;
      if (!weight.IsInt() && !weight.IsReal()) continue;
      // The bind names a glTF mesh, which ImportNode tied to a node through meshNodeTable; the
      // node walk must have run first.
      if (mesh < 0 || static_cast<uint64_t>(mesh) >= meshNodeTable.size() || index < 0) continue;
      NodeEntry *node = meshNodeTable[static_cast<size_t>(mesh)];
      if (node == nullptr || node->firstMesh < 0) continue;
      for (size_t k = 0; k < node->meshNames.size(); ++k) {
        // The k-th name belongs to the k-th engine mesh of the node, counted from firstMesh.
        const std::vector<SSystem::SString> *morphs = MorphNamesOf(node->firstMesh + static_cast<int64_t>(k));
        if (morphs == nullptr || static_cast<uint64_t>(index) >= morphs->size() || !TakeVRMItem()) continue;
        const wchar_t *group = node->meshNames[k].GetWideCharArray();
        SSystem::SCriticalSection::ScopedLock hold(&pose->GetLock());
        S3DModelPose::MorphingEntry *entry = pose->FindMorphingEntry(group);
        if (entry == nullptr) {
          pose->AddMorphingEntry(group, S3DModelPose::MorphingEntry());
          // Looked up again to get the entry the pose holds, so that the targets below are added
          // to that one.
          entry = pose->FindMorphingEntry(group);
        }
        if (entry == nullptr) continue;
        entry->targetMeshes.push_back((*morphs)[static_cast<size_t>(index)]);
        // VRM 0.x weights run to 100: 50 becomes 0.5.
        entry->weights.push_back(static_cast<float>(weight.GetNumberAsDouble() / 100.0));
      }
    }
    for (uint32_t i = 0; i < pose->morphingTable.GetCount(); ++i) {
      S3DModelPose::MorphingEntry &entry = pose->morphingTable.GetAt(i)->value;
      float sum = 0;
      for (float w : entry.weights) sum += w;
      // A closing target without a name takes what the binds leave, so the weights of an entry add
      // up to 1: 0.3 and 0.5 leave 0.2, and a sum of 1.5 leaves -0.5. It has to come after all
      // binds of the group are in.
      entry.targetMeshes.emplace_back();
      entry.weights.push_back(1.0f - sum);
    }
  }

  const tinygltf::Value &secondary = Member(vrm, "secondaryAnimation");
  const tinygltf::Value &boneGroups = Member(secondary, "boneGroups");
  for (size_t g = 0; g < boneGroups.ArrayLen(); ++g) {
    const tinygltf::Value &group = Element(boneGroups, g);
    if (!group.IsObject() || !TakeVRMItem()) continue;
    // The VRM 0.x format itself spells the key this way; with a corrected spelling every group
    // would fall back to 0.5.
    const double s = Number(group, "stiffiness", 0.5);
    S3DPhysMaterialParam material;
    material.attenuation = 0.995;
    material.shrinkable = s;
    material.elasticity = s;
    material.min_stretch = 0.95;
    material.max_stretch = 1.05;
    material.hardness = s * s;
    material.effect = 0.5;
    material.limited_angle = 120.0;
    material.collision_radius = Number(group, "hitRadius", 0.0);
    material.frictional_resistance = 0.001;
    material.ex_flags1 = 0x10000;
    const tinygltf::Value &colliders = Member(group, "colliderGroups");
    for (size_t c = 0; c < colliders.ArrayLen(); ++c) {
      int64_t n = 0;
      // Bits 0 to 15 name collider groups, below the 0x10000 bit set above: groups 0 and 3 give
      // 0x10009. Higher group numbers are left out, as they would run into that bit.
      if (Integer(Element(colliders, c), n) && n >= 0 && n <= 15) material.ex_flags1 |= 1u << n;
    }
    const tinygltf::Value &bones = Member(group, "bones");
    for (size_t b = 0; b < bones.ArrayLen(); ++b) {
      int64_t n = 0;
      if (!Integer(Element(bones, b), n) || !TakeVRMItem()) continue;
      if (const NodeEntry *node = FindNodeEntry(n); node != nullptr && node->bone != nullptr) {
        // This reaches the bone's descendants too, so where groups overlap the later one decides.
        ApplyBonePhysicsMaterial(node->bone, material);
      }
    }
  }

  const tinygltf::Value &colliderGroups = Member(secondary, "colliderGroups");
  // Runs on across all groups, so that marker names do not repeat between them.
  uint64_t counter = 0;
  for (size_t g = 0; g < colliderGroups.ArrayLen(); ++g) {
    const tinygltf::Value &group = Element(colliderGroups, g);
    if (!group.IsObject()) continue;
    SSystem::SString referenceBone;
    int64_t n = 0;
    if (Integer(Member(group, "node"), n)) {
      if (const NodeEntry *node = FindNodeEntry(n); node != nullptr && node->bone != nullptr) {
        // The marker refers to its bone by registered name, which is found by searching the index
        // for the bone object. Without a match referenceBone stays empty.
        for (uint32_t i = 0; i < targetModel->boneIndex.GetCount(); ++i) {
          const auto *entry = targetModel->boneIndex.GetAt(i);
          if (entry != nullptr && entry->object == node->bone) {
            referenceBone = entry->name;
            break;
          }
        }
      }
    }
    const tinygltf::Value &colliders = Member(group, "colliders");
    for (size_t c = 0; c < colliders.ArrayLen(); ++c) {
      const tinygltf::Value &collider = Element(colliders, c);
      if (!collider.IsObject() || !TakeVRMItem()) continue;
      const tinygltf::Value &offset = Member(collider, "offset");
      const double o[3] = {Number(offset, "x", 0), Number(offset, "y", 0), Number(offset, "z", 0)};
      auto *marker = new S3DModelData::MarkerInfo;
      marker->kind = S3DModelData::MarkerInfo::kindBoneCollider;
      marker->shape = S3DModelData::MarkerInfo::shapeSphere;
      // The group's place in the file, counting skipped groups too, so that it matches the bit
      // numbers put into ex_flags1.
      marker->colliderIndex = static_cast<int32_t>(g);
      float *position[3] = {&marker->x, &marker->y, &marker->z};
      for (int i = 0; i < 3; ++i) {
        *position[i] = static_cast<float>(axisConversion[i * 3] * o[0] + axisConversion[i * 3 + 1] * o[1] +
                                          axisConversion[i * 3 + 2] * o[2]);
      }
      marker->dx = 0, marker->dy = 0, marker->dz = 1;
      marker->sx = marker->sy = marker->sz = 1;
      marker->radius = static_cast<float>(Number(collider, "radius", 0));
      marker->length = 1;
      marker->referenceBone = referenceBone;
      marker->WriteXML();
      SSystem::SString name;
      name.Format(L"vrm.bone_collider%d", static_cast<int>(counter++));
      owner.SetMarker(name.GetWideCharArray(), marker);
    }
  }
}

}  // namespace MovenaGL
