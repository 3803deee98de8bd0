/*
 * Turns a composition into model data in two passes over its space tree. BakeCompositionToModel
 * first checks the frame budget, then has CollectAt make bones and fill the pose, links those
 * bones into a skeleton through the shared bone map, and only then lets BakeSpaceItems add the
 * items. The optional merges come last and run only when that walk returned 0. The pose, material
 * and group tables used here are those of the library model, which is the shared source when there
 * is one. A static initialiser installs BakeForProcedure as the hook through which the composer
 * procedure gets here.
 */
#include "scene3d/mesh_editor/baker/s3d_composition_baker.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/sequencer/s3d_sequencer.h"
#include "scene3d/items/instancing/s3d_multi_instance_serializer.h"
#include "scene3d/items/meshes/buffer/s3d_indirect_mesh_builder_serializer.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "scene3d/mesh_editor/baker/s3d_bake_animation_track.h"
#include "scene3d/mesh_editor/baker/s3d_bake_merge_by_id.h"
#include "scene3d/mesh_editor/baker/s3d_bake_space_walk.h"
#include "scene3d/mesh_editor/baker/s3d_bake_support.h"
#include "scene3d/mesh_editor/items/s3d_mesh_editor_serializer.h"
#include "scene3d/mesh_editor/skeleton/s3d_bone_serializer.h"
#include "scene3d/model/pose/s3d_model_pose.h"
#include "scene3d/model/s3d_model_bone_space.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

// Row-major 3x3 product a * b. The result is written while the inputs are still being read, so out
// must not be a or b.
void Multiply(const double a[9], const double b[9], double out[9]) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out[r * 3 + c] = a[r * 3] * b[c] + a[r * 3 + 1] * b[3 + c] + a[r * 3 + 2] * b[6 + c];
}

// Matrix times column vector, without translation. out must not be v, since out[0] is stored
// before v[0] is last read.
void Apply(const double m[9], const double v[3], double out[3]) {
  for (int r = 0; r < 3; ++r) out[r] = m[r * 3] * v[0] + m[r * 3 + 1] * v[1] + m[r * 3 + 2] * v[2];
}

double Length(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Items of these kinds get a visibility selector in CollectAt and, unless bound to bones by name,
// make the spaces around them get bones.
bool IsMeshItem(C::ItemSerializer *item) {
  return dynamic_cast<S3DMeshEditorSerializer *>(item) != nullptr ||
         dynamic_cast<S3DMeshBufferItemSerializer *>(item) != nullptr ||
         dynamic_cast<S3DIndirectMeshBuilderSerializer *>(item) != nullptr ||
         dynamic_cast<S3DMultiInstanceSerializer *>(item) != nullptr;
}

// Parameters 0 to 2 are the same three sequencers that BuildBakeAnimationTrack receives, so an
// item without any of them has nothing to put in a transformation track.
bool IsAnimated(C::ItemSerializer &item) {
  return item.GetParameterSequencer(0) != nullptr || item.GetParameterSequencer(1) != nullptr ||
         item.GetParameterSequencer(2) != nullptr;
}

// Skinned to bones of the composition by name: such an item gets no bone of its own.
bool IsBoundMeshItem(S3DMeshEditorSerializer *mesh) {
  if (mesh == nullptr || !mesh->GetBooleanValue(S3DMeshEditorSerializer::indexEnableBone)) return false;
  C::Composition *composition = mesh->GetComposition();
  if (composition == nullptr) return false;
  const S3DMeshEditor &editor = *mesh->GetMeshEditor();
  // The index runs into two parallel lists, so it is held below both the reported count and the
  // stored one.
  for (uint64_t m = 0; m < editor.GetWeightMapCount() && m < editor.weightMapInfos.count; ++m) {
    if ((editor.weightMapInfos.items[m]->flags & S3DMeshEditor::kBoneWeightMap) == 0) continue;
    const wchar_t *path = editor.weightMapNames.items[m]->GetWideCharArray();
    // One bone weight map whose path resolves is enough; paths that are empty or name nothing in
    // the composition do not count.
    if (path != nullptr && *path != 0 && composition->FindItemByPath(path) != nullptr) return true;
  }
  return false;
}

// Objects without an id are registered under null rather than an empty string.
const wchar_t *NameOrNull(const std::wstring &name) { return name.empty() ? nullptr : name.c_str(); }

// The lock spans both the reset and the insertion, so another thread taking the same lock cannot
// meet the pose between the two.
void AddTrack(S3DModelPose &pose, const std::wstring &name, const S3DModelPose::AnimationEntry &track) {
  SSystem::SCriticalSection::ScopedLock lock(&pose.GetLock());
  pose.ResetBinding();
  pose.AddAnimationEntry(NameOrNull(name), track);
}

// ro is the bone's global rotation already multiplied by the bake matrix; it turns the handle and
// the bend direction into model axes. The original matrix is copied as it is, only narrowed to
// float.
void CopyBoneSettings(S3DModelBoneSpace &bone, S3DBoneSerializer &item, const double ro[9]) {
  using B = S3DBoneSerializer;
  bone.boneFlags = (item.GetBooleanValue(B::indexEnablePhysics) ? 1u : 0u) |
                   (item.GetBooleanValue(B::indexDisableBoneCol) ? 16u : 0u);
  const C::Vector3 handle = item.GetVectorValue(B::indexBoneHandle);
  Apply(ro, handle.v, bone.boneHandle);
  const C::Vector3 bend = item.GetVectorValue(B::indexBendDir);
  // A bend vector of nearly zero length gives no direction, so the two flags that depend on it
  // stay clear even when the item asks for them.
  const bool bendUsable = Length(bend.v) > 1e-7;
  bone.ik.flags |= 2;
  if (item.GetBooleanValue(B::indexEnableBendDir) && bendUsable) bone.ik.flags |= 4;
  if (item.GetBooleanValue(B::indexUseParentAxis) && bendUsable) bone.ik.flags |= 8;
  if (item.GetBooleanValue(B::indexIkTerminateFlag)) bone.ik.flags |= 0x8000;
  bone.ik.weight = static_cast<float>(item.GetRealValue(B::indexBendWeight));
  bone.ik.maxBent = static_cast<float>(item.GetRealValue(B::indexBendMaxAngle));
  double bendModel[3];
  Apply(ro, bend.v, bendModel);
  for (int k = 0; k < 3; ++k) bone.ik.bendDirection[k] = static_cast<float>(bendModel[k]);
  const double *original = item.GetOrgMatrix();
  for (int k = 0; k < 16; ++k) bone.originalMatrix[k] = static_cast<float>(original[k]);
  bone.physics = item.GetPhysMaterial();
  const uint32_t mask = static_cast<uint32_t>(item.GetIntegerValue(B::indexPhysMask)) & 0xFFFF;
  // Bit 16 marks that a mask was set, so 0x0003 is stored as 0x10003 while an empty mask stays 0.
  // Cutting the mask to 16 bits first keeps the addition from carrying into higher bits.
  bone.physics.ex_flags1 = mask != 0 ? mask + 0x10000 : 0;
  const wchar_t *reference = item.GetStringValue(B::indexPhysMaterialRef);
  bone.physicsMaterialReference.AssignWide(reference != nullptr ? reference : L"");
}

// Works depth first: children report their bits before the space decides whether it needs a bone
// itself. Bones are only created and recorded here; parents are linked later by
// BakeCompositionToModel.
uint32_t CollectAt(S3DModelBuffer &model, S3DModelPose &pose, BakeBoneMap &bones, C::Composition &composition,
                   C::SpaceSerializer &space, bool nested, const double matrix[9], const double translation[3],
                   uint32_t depth) {
  // A space at the depth bound yields no bones and no bits, so whatever lies below it has no say
  // in the spaces above.
  if (depth >= kMaxBakeDepth) return 0;
  const C::CompositionInfo *info = composition.GetDescriptor();
  const int64_t frames = info != nullptr ? info->totalFrames : 0;
  uint32_t result = 0;
  const auto &children = space.Children();
  for (uint32_t i = 0; i < children.count; ++i) {
    if (auto *child = dynamic_cast<C::SpaceSerializer *>(children.items[i]))
      result |= CollectAt(model, pose, bones, composition, *child, true, matrix, translation, depth + 1);
  }
  const auto &items = space.Items();
  for (uint32_t i = 0; i < items.count; ++i) {
    auto *ser = dynamic_cast<C::CommonSerializer *>(items.items[i]);
    if (ser == nullptr) continue;
    auto *meshItem = dynamic_cast<S3DMeshEditorSerializer *>(ser);
    const bool bound = IsBoundMeshItem(meshItem);
    if (!bound && IsAnimated(*ser) && info != nullptr) {
      // The unique_ptr owns the bone until a track exists. Without a track the bone is freed here
      // and never enters the map.
      auto bone = std::make_unique<S3DModelBoneSpace>();
      auto track = BuildBakeAnimationTrack(*info, *bone, ser->GetParameterSequencer(0), ser->GetParameterSequencer(1),
                                           ser->GetParameterSequencer(2), nullptr);
      if (track != nullptr) {
        S3DModelBoneSpace *made = bone.release();
        bones[ser] = BakeBoneRecord{made, ser};
        const C::Vector3 position = ser->GetVectorValue(C::CommonSerializer::indexPosition);
        made->SetPosition(position.v);
        const std::wstring name = BakeItemId(ser);
        AddTrack(pose, name, *track);
        model.RegisterBoneName(NameOrNull(name), made);
      }
    }
    if (IsMeshItem(ser)) {
      C::Sequencer *visibility = ser->GetParameterSequencer(C::CommonSerializer::indexVisible);
      const std::wstring id = BakeItemId(ser);
      if (visibility != nullptr && !id.empty()) {
        S3DModelPose::MeshSelectorEntry selector;
        // One byte a frame, with a negative frame count treated as zero. A clip of 3 frames
        // visible only in the middle gives 0, 1, 0.
        selector.sequence.resize(static_cast<size_t>(std::max<int64_t>(frames, 0)));
        for (size_t j = 0; j < selector.sequence.size(); ++j)
          selector.sequence[j] = visibility->GetFrameBoolean(static_cast<double>(j)) ? 1 : 0;
        SSystem::SCriticalSection::ScopedLock lock(&pose.GetLock());
        pose.ResetBinding();
        pose.AddMeshSelectorEntry(id.c_str(), selector);
      }
      // Bound meshes follow bones found by name, so they do not force a bone on the space that
      // holds them.
      if (!bound) result |= 2;
    }
  }
  auto *boneItem = dynamic_cast<S3DBoneSerializer *>(&space);
  const bool animated = IsAnimated(space);
  // The top space is called with nested false and gets no bone. A nested one gets its own if it is
  // a bone item, is animated, or has a bone or an unbound mesh reported through bits 1 and 2.
  // Since these bits travel upwards, one unbound mesh three spaces deep gives each of the three
  // nested spaces a bone.
  if (!nested || (boneItem == nullptr && !animated && (result & 3) == 0)) return result;

  auto *bone = new S3DModelBoneSpace;
  bones[&space] = BakeBoneRecord{bone, &space};
  C::Matrix3 rp, ro;
  C::Vector3 pp, po;
  space.GetItemLinkTransformation(rp, pp);
  space.GetGlobalTransformation(ro, po);
  double roModel[9], ppModel[3], poModel[3];
  Multiply(matrix, ro.m, roModel);
  Apply(matrix, pp.v, ppModel);
  Apply(matrix, po.v, poModel);
  // The bone position is the space's global origin minus its link origin, both turned by the bake
  // matrix. With an identity matrix, a global origin of (5,0,0) and a link origin of (2,0,0), it
  // is (3,0,0). The bake translation is left out here and added when the skeleton is linked.
  const double offset[3] = {poModel[0] - ppModel[0], poModel[1] - ppModel[1], poModel[2] - ppModel[2]};
  bone->SetPosition(offset);
  if (boneItem != nullptr) CopyBoneSettings(*bone, *boneItem, roModel);
  const std::wstring name = BakeItemId(&space);
  model.RegisterBoneName(NameOrNull(name), bone);
  if (info != nullptr) {
    // Only bone items carry a pose weight sequencer; for plain spaces the track is built with a
    // null one.
    C::Sequencer *weight =
        boneItem != nullptr ? boneItem->GetParameterSequencer(S3DBoneSerializer::indexPoseWeight) : nullptr;
    auto track = BuildBakeAnimationTrack(*info, *bone, space.GetParameterSequencer(0), space.GetParameterSequencer(1),
                                         space.GetParameterSequencer(2), weight);
    if (track != nullptr) {
      if (boneItem != nullptr) track->physicsBlendWeight = boneItem->GetPoseWeight();
      AddTrack(pose, name, *track);
    }
  }
  return result | 1 | (animated ? 4 : 0);
}

// Counts spaces and items below the root within the depth bound.
uint64_t CountObjects(C::SpaceSerializer &space, uint32_t depth) {
  if (depth >= kMaxBakeDepth) return 0;
  // The 1 stands for the space itself, so a root with two items and one empty child counts as 4.
  // The depth bound matches CollectAt, which keeps the estimate in step with what that walk
  // visits.
  uint64_t count = 1 + space.Items().count;
  const auto &children = space.Children();
  for (uint32_t i = 0; i < children.count; ++i)
    if (auto *child = dynamic_cast<C::SpaceSerializer *>(children.items[i])) count += CountObjects(*child, depth + 1);
  return count;
}

// Drops the folders, then the part from the last dot on: "props/box.obj" becomes "box". Cutting
// the folders first keeps a dot in a folder name from being taken for an extension.
std::wstring FileTitle(const std::wstring &id) {
  const size_t slash = id.find_last_of(L"/\\");
  std::wstring title = slash == std::wstring::npos ? id : id.substr(slash + 1);
  const size_t dot = title.rfind(L'.');
  if (dot != std::wstring::npos) title.erase(dot);
  return title;
}

void MergeMeshesBySlot(S3DModelBuffer &model, const BakeMergeGroupTable &groups) {
  S3DModelBuffer &owner = BakeLibraryModel(model);
  for (const auto &[name, entry] : groups) {
    if (entry.groups.size() < 2) continue;
    // The set removes meshes named by more than one group and sorts the rest. Groups covering
    // meshes 0 to 1 and mesh 4 give the list 0, 1, 4.
    std::set<uint64_t> meshes;
    for (const std::wstring &group : entry.groups) {
      // Records are looked up by name for every slot, because an earlier MergeMeshes may have
      // changed the mesh ranges they hold.
      const auto *record = owner.groupTable.FindEntry(group.c_str());
      if (record == nullptr) continue;
      for (int32_t k = 0; k < record->object.meshCount; ++k)
        meshes.insert(static_cast<uint64_t>(record->object.firstMesh + k));
    }
    if (meshes.size() < 2) continue;
    const std::vector<uint64_t> list(meshes.begin(), meshes.end());
    model.MergeMeshes(list.data(), list.size());
  }
  // Shorten each group's id to its title where that is free.
  std::vector<std::pair<std::wstring, S3DModelBuffer::GroupRecord>> shortened;
  std::set<std::wstring> taken;
  for (uint32_t i = 0; i < owner.groupTable.GetCount(); ++i) {
    const auto *entry = owner.groupTable.GetAt(i);
    const wchar_t *chars = const_cast<SSystem::SString &>(entry->name).GetWideCharArray();
    const std::wstring id = chars != nullptr ? chars : L"";
    const std::wstring title = FileTitle(id);
    // A title is free only if no current id equals it and no earlier entry took it. With
    // "a/box.obj" and "b/box.obj" the first becomes "box" and the second keeps its full id. An id
    // that is already its own title finds itself in the table and stays unchanged.
    const bool clash = owner.groupTable.Find(title.c_str()) >= 0 || taken.count(title) != 0;
    const std::wstring kept = clash ? id : title;
    taken.insert(kept);
    shortened.emplace_back(kept, entry->object);
  }
  // The table is emptied only after each record has been copied out, and the copies go back in the
  // same order.
  owner.groupTable.Clear();
  for (const auto &[id, record] : shortened) owner.InsertGroup(id.c_str(), record);
}

}  // namespace

// Starts the recursion at depth 0; nested tells whether the given space may get a bone itself.
uint32_t CollectCompositionBones(S3DModelBuffer &model, S3DModelPose &pose, BakeBoneMap &bones,
                                 S3DSceneComposer::Composition &composition, S3DSceneComposer::SpaceSerializer &space,
                                 bool nested, const double matrix[9], const double translation[3]) {
  return CollectAt(model, pose, bones, composition, space, nested, matrix, translation, 0);
}

int32_t BakeCompositionToModel(S3DModelBuffer &model, S3DSceneComposer::Composition &composition,
                               S3DSceneComposer::SpaceSerializer &root, const CompositionBakeParams &params) {
  const C::CompositionInfo *info = composition.GetDescriptor();
  if (info == nullptr) return 1;
  const int64_t totalFrames = info->totalFrames;
  // Tracks hold a matrix and a weight, selectors a byte, per frame and object: refuse a bake
  // that would pass the budget before anything is sized.
  if (totalFrames > 0) {
    const uint64_t frames = static_cast<uint64_t>(totalFrames);
    const uint64_t objects = CountObjects(root, 0);
    // That is 64 + 4 + 1 = 69 bytes. Dividing the budget by the frames avoids a large product: at
    // 1000 frames the limit is 268435 bytes a frame, so 3890 objects pass and 3891 are refused.
    constexpr uint64_t kBytesPerFrame = sizeof(float) * 16 + sizeof(float) + 1;
    if (frames > kMaxBakeFrames || objects * kBytesPerFrame > kMaxBakeTrackBytes / frames) return 1;
  }
  auto pose = std::make_unique<S3DModelPose>();
  const double fps = info->framesPerSecond, scale = info->frameScale;
  pose->metaInfo.reserved = 0;
  // Duration is in milliseconds and the rate is 16.16 fixed point. With 300 frames, a rate of
  // 30000 and a scale of 1001, the duration is 10010 and the rate 1964116, about 29.97. A zero
  // divisor gives 0 instead.
  pose->metaInfo.duration =
      fps == 0 ? 0 : static_cast<uint32_t>(std::llround(static_cast<double>(totalFrames) * scale / fps * 1000.0));
  pose->metaInfo.frameRate = scale == 0 ? 0 : static_cast<uint32_t>(std::llround(fps * 65536.0 / scale));
  // Taken before release() empties the unique_ptr, because the bone pass still fills the pose
  // after the library has it. With kNoAnimationTrack the pose is filled all the same and dropped
  // on return.
  S3DModelPose *posePtr = pose.get();
  S3DModelBuffer &owner = BakeLibraryModel(model);
  if ((params.flags & BakeFlag::kNoAnimationTrack) == 0) {
    owner.poseLibrary.AddPoseAs(params.composition != nullptr ? params.composition : L"", pose.release());
  }

  BakeBoneMap bones;
  if ((params.flags & BakeFlag::kWithoutBone) == 0) {
    CollectCompositionBones(model, *posePtr, bones, composition, root, false, params.matrix, params.translation);
    // Linking needs the complete map, since CollectAt records children before their parents. The
    // map is ordered by address, so a bone may be linked before its own parent is.
    for (auto &[key, record] : bones) {
      S3DModelBoneSpace *bone = record.bone;
      bone->AttachModelBuffer(&model);
      S3DModelBoneSpace *parent = nullptr;
      C::ItemSerializer *at = record.owner != nullptr ? record.owner->GetParentSpaceItem() : nullptr;
      // Spaces without a bone are skipped, so the nearest ancestor that has one becomes the
      // parent.
      for (uint32_t depth = 0; at != nullptr && depth < kMaxBakeDepth; ++depth) {
        if (at == static_cast<C::ItemSerializer *>(&composition)) break;
        auto found = bones.find(at);
        if (found != bones.end()) {
          parent = found->second.bone;
          break;
        }
        at = at->GetParentSpaceItem();
      }
      if (parent != nullptr) {
        parent->AddChildSpace(bone);
      } else {
        // Only bones without a parent take the bake translation. Those below inherit it, and
        // adding it at each level would shift them again and again.
        const double *p = bone->GetPosition();
        const double moved[3] = {p[0] + params.translation[0], p[1] + params.translation[1],
                                 p[2] + params.translation[2]};
        bone->SetPosition(moved);
        model.skeletonRoot.AddChildSpace(bone);
      }
    }
  }

  BakeTextureMap textures;
  BakeMergeGroupTable groups;
  BakeWalk walk{model, &composition, bones, textures, groups, {}, {}, params.flags};
  std::copy(params.matrix, params.matrix + 9, walk.matrix);
  std::copy(params.translation, params.translation + 3, walk.offset);
  // The bones must have their parents and final positions by now, because binding a mesh uses the
  // bone's model-space transformation.
  int32_t result = BakeSpaceItems(walk, root);
  if (result == 0) {
    model.RebuildRenderBuffer();
    // Materials are joined by id first, so the merge by material below works on the reduced set.
    if ((params.flags & BakeFlag::kMergeByMaterialId) != 0) BakeMergeMaterialsById(model);
    // Merging by material takes precedence: with both flags set, the slot merge and its shortening
    // of group names do not run.
    if ((params.flags & BakeFlag::kMergeMaterial) != 0) {
      S3DMaterialLibrary &library = owner.materialLibrary;
      for (uint32_t i = 0; i < library.GetMaterialCount(); ++i)
        if (const S3DMaterial *material = library.GetMaterialAt(i)) model.MergeMeshesOfMaterial(material);
    } else if ((params.flags & BakeFlag::kMergeMesh) != 0) {
      MergeMeshesBySlot(model, groups);
    }
    if ((params.flags & BakeFlag::kMergeByMeshId) != 0) BakeMergeMeshesById(model);
  }
  // pose (when not handed to the library), the tables and the bone records go here.
  return result;
}

namespace {

// Returns 1 when an argument or the composition is missing and 5 for any failure of the bake
// itself. The composition made here serves as the root space too, and is destroyed on return.
uint32_t BakeForProcedure(S3DModelBuffer *model, S3DSceneComposer *composer, S3DSceneComposer::CompositionInfo *info,
                          const S3DResourceCompositionBakerProc::BakeOptions &options) {
  if (model == nullptr || composer == nullptr || info == nullptr) return 1;
  std::unique_ptr<C::Composition> composition(composer->CreateComposition(info, nullptr, 0));
  if (composition == nullptr) return 1;
  return BakeCompositionToModel(*model, *composition, *composition, options) == 0 ? 0 : 5;
}

// The constant exists only so that its initialiser runs when the program or library loads, which
// installs the hook without an explicit call.
const bool installed = [] {
  S3DResourceCompositionBakerProc::InstallBaker(&BakeForProcedure);
  return true;
}();

}  // namespace

}  // namespace MovenaGL
