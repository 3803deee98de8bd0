/*
 * Carries out the commands of a bone, most of them by a depth-first walk over the bone and its
 * child bones. The entry function picks the command, opens an undo step when there is an edit
 * host, and hands the walk a writer that goes through that host or straight to the item. Pose
 * commands branch off earlier, because they need the host for messages and decide for themselves
 * whether an undo step is opened. Mirroring a bone also mirrors the mesh objects among its items,
 * which then have their coinciding points welded and their listeners told.
 */
#include "scene3d/mesh_editor/skeleton/s3d_bone_edit_commands.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "common/movenagl/render/context/s3d_quaternion.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor_object.h"
#include "scene3d/mesh_editor/items/s3d_mesh_editor_serializer.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "scene3d/mesh_editor/skeleton/s3d_bone_phys_material_serializer.h"
#include "scene3d/mesh_editor/skeleton/s3d_bone_serializer.h"
#include "scene3d/mesh_editor/skeleton/s3d_edit_host.h"
#include "scene3d/model/pose/s3d_model_pose.h"
#include "scene3d/model/s3d_model_pose_library.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;
using B = S3DBoneSerializer;
using Patch = S3DMeshEditor::Patch;

// Bone walks stop this deep.
constexpr uint32_t kMaxDepth = 256;

// Writes through the host when there is one, else through the item's own setters.
struct Writer {
  // Handed on to the host with each write; not read when host is null.
  C::Composition *composition;
  // Null selects the direct setters, which is how the commands run on a composition without an
  // edit host.
  C::EditHost *host;

  void Matrix(C::ItemSerializer &item, int64_t index, const C::Matrix3 &m) const {
    if (host != nullptr) {
      host->SetMatrixParameter(composition, &item, index, m);
    } else {
      item.SetMatrixValue(index, m);
    }
  }
  void Vector(C::ItemSerializer &item, int64_t index, const C::Vector3 &v) const {
    if (host != nullptr) {
      host->SetVectorParameter(composition, &item, index, v);
    } else {
      item.SetVectorValue(index, v);
    }
  }
  void Real(C::ItemSerializer &item, int64_t index, double value) const {
    if (host != nullptr) {
      host->SetRealParameter(composition, &item, index, value);
    } else {
      item.SetRealValue(index, value);
    }
  }
};

// The bone children of a bone, in child order; other child spaces end their branch.
std::vector<B *> ChildBones(B &bone) {
  // The list is gathered before the caller touches a child, so the walks below do not iterate over
  // Children() while they edit.
  std::vector<B *> out;
  for (uint32_t i = 0; i < bone.Children().count; ++i) {
    S3DScene::Space *space = bone.Children().items[i];
    if (B *child = space != nullptr ? BSLCast<B>(static_cast<MGLObject *>(space)) : nullptr) out.push_back(child);
  }
  return out;
}

// The bone, then each child bone's subtree.
template <class Visit>
void WalkSubtree(B &bone, Visit &&visit, uint32_t depth = 0) {
  // The starting bone has depth 0, so bones at depths 0 to 255 are visited. The limit also ends
  // the recursion should the links ever form a loop.
  if (depth >= kMaxDepth) return;
  visit(bone);
  for (B *child : ChildBones(bone)) WalkSubtree(*child, visit, depth + 1);
}

C::Vector3 Mirrored(C::Vector3 v) {
  v.v[0] = -v.v[0];
  return v;
}

// S R S with S = diag(-1, 1, 1): row 0 and column 0 change sign, the corner stays.
C::Matrix3 Mirrored(C::Matrix3 m) {
  // Touches elements 1, 2, 3 and 6. A turn about z with rows (c, -s, 0), (s, c, 0) becomes (c, s,
  // 0), (-s, c, 0), the same angle the other way; the determinant keeps its sign, so a rotation
  // stays a rotation.
  for (int i = 1; i < 3; ++i) {
    m.m[i] = -m.m[i];
    m.m[3 * i] = -m.m[3 * i];
  }
  return m;
}

// Mirrors relative to the item's parent. Doing it twice gives the first values back, as each step
// only flips signs.
void MirrorTransform(const Writer &writer, C::ItemSerializer &item) {
  writer.Matrix(item, C::CommonSerializer::indexRotation, Mirrored(item.GetMatrixValue(C::CommonSerializer::indexRotation)));
  writer.Vector(item, C::CommonSerializer::indexPosition, Mirrored(item.GetVectorValue(C::CommonSerializer::indexPosition)));
}

// Each level is mirrored in its own parent's terms. Down a chain the S of one level cancels that
// of the next, S A S · S B S = S (A B) S, so the whole limb lands mirrored only if no level in
// between is left out.
void MirrorBone(const Writer &writer, B &bone, uint32_t depth) {
  if (depth >= kMaxDepth) return;
  MirrorTransform(writer, bone);
  writer.Vector(bone, B::indexBoneHandle, Mirrored(bone.GetVectorValue(B::indexBoneHandle)));
  writer.Vector(bone, B::indexBendDir, Mirrored(bone.GetVectorValue(B::indexBendDir)));
  // Child spaces that are not bones are not in this list and keep their transforms, as does
  // whatever hangs below them.
  for (B *child : ChildBones(bone)) MirrorBone(writer, *child, depth + 1);
  for (uint32_t i = 0; i < bone.Items().count; ++i) {
    S3DScene::Item *entry = bone.Items().items[i];
    // Entries that are not serializer items have no rotation or position parameter to write, so
    // they are passed over.
    auto *item = entry != nullptr ? BSLCast<C::ItemSerializer>(static_cast<MGLObject *>(entry)) : nullptr;
    if (item == nullptr) continue;
    MirrorTransform(writer, *item);
    // The mesh follows directly, never through the host.
    if (auto *meshItem = BSLCast<S3DMeshEditorSerializer>(static_cast<MGLObject *>(entry))) {
      S3DMirrorMeshObject(meshItem->GetMeshObject());
    }
  }
}

// Every point of a group moves to the group's mean; points past their patch's vertices take
// no part (a stored seam may name any vertex).
template <class Points>
void WeldToMean(S3DMeshEditor &mesh, const Points &points, uint64_t n) {
  // The callable points maps k in 0..n-1 to a patch and vertex. The mean has to be complete before
  // the first write, hence two passes with the same test; x values 2 and 4 both become 3. A vertex
  // named twice counts twice. The sums are double so that long groups lose little precision.
  double sum[3] = {0, 0, 0};
  uint64_t held = 0;
  for (uint64_t k = 0; k < n; ++k) {
    // The patch pointer is looked up in the mesh before use; a point whose patch is not found
    // there is left out.
    Patch *patch = mesh.FindPatch(points(k).patch);
    if (patch == nullptr || points(k).vertex >= patch->positions.count) continue;
    const Patch::Vector3 &p = patch->positions.items[points(k).vertex];
    sum[0] += p.x, sum[1] += p.y, sum[2] += p.z;
    ++held;
  }
  // With no usable point there is no mean, and the division below would be by 0.
  if (held == 0) return;
  const Patch::Vector3 mean{static_cast<float>(sum[0] / held), static_cast<float>(sum[1] / held),
                            static_cast<float>(sum[2] / held)};
  for (uint64_t k = 0; k < n; ++k) {
    Patch *patch = mesh.FindPatch(points(k).patch);
    if (patch == nullptr || points(k).vertex >= patch->positions.count) continue;
    patch->positions.items[points(k).vertex] = mean;
    patch->geometryChanged = patch->changed = 1;
  }
}

// The composition's item-index path of the bone, or null.
const wchar_t *TrackName(B &bone, C::Composition &composition) {
  // The ID is used as a track name only if looking it up leads back to this very bone. A bone
  // without an ID, or one whose ID finds another object, gets null and is skipped by both pose
  // commands.
  const wchar_t *id = bone.GetID();
  if (id == nullptr || id[0] == 0) return nullptr;
  return composition.FindItemInIndex(id) == static_cast<S3DScene::Space *>(&bone) ? id : nullptr;
}

// Saves the subtree's rotations, zooms and pose weights under the pose name set on the bone.
// Library, name and the user's consent to overwrite are settled in that order before anything is
// changed, so the returns up to there leave the library as it was.
void RegisterPose(B &bone) {
  C::Composition *composition = bone.GetComposition();
  if (composition == nullptr) return;
  C::EditHost *host = composition->GetEditHost();
  C *composer = composition->GetComposer();
  if (host == nullptr || composer == nullptr) return;
  SSystem::SString library(bone.GetStringValue(B::indexRefPoseLib));
  SSystem::SString poseId(bone.GetStringValue(B::indexCmdPoseId));
  const wchar_t *libraryId = library.GetWideCharArray();
  C::ResourceAssets &assets = composer->GetResourceAssets();
  S3DModelPoseLibrary *poses = libraryId != nullptr ? assets.GetPoseLibrary(libraryId) : nullptr;
  // The container leads to the asset entry that the notifications at the end need, so a library
  // without an entry is refused as well.
  C::ResourceContainer *container = libraryId != nullptr ? assets.FindResource(libraryId) : nullptr;
  const C::ResourceAssets::Entry *entry = container != nullptr ? assets.FindEntryOf(container) : nullptr;
  if (poses == nullptr || entry == nullptr) {
    SSystem::SString text;
    text.Format(L"保存先のポーズライブラリ「%s」がありません。", libraryId != nullptr ? libraryId : L"");
    host->ShowMessage(text.GetWideCharArray(), L"エラー", C::EditHost::messageError);
    return;
  }
  const wchar_t *id = poseId.GetWideCharArray();
  if (id == nullptr || id[0] == 0) {
    host->ShowMessage(L"保存先のポーズ名が指定されていません", L"エラー", C::EditHost::messageError);
    return;
  }
  S3DModelPose *pose = poses->GetPoseAs(id);
  // An existing pose is written into, not replaced: tracks of bones outside this subtree, or of
  // bones skipped below, keep their old values.
  if (pose != nullptr) {
    SSystem::SString text;
    text.Format(L"保存先のポーズ「%s」は既に存在しています。\n上書きしますか？", id);
    if (host->ShowMessage(text.GetWideCharArray(), L"確認", C::EditHost::messageQuestion) != C::EditHost::kConfirmed)
      return;
  } else {
    pose = new S3DModelPose;
    poses->AddPoseAs(id, pose);
  }
  WalkSubtree(bone, [&](B &b) {
    // A bone driven by physics with a pose weight of practically 0 takes nothing from a pose, so
    // it gets no track; at a weight of 0.2 it does.
    if (b.IsPhysicsEnabled() && b.GetPoseWeight() <= 1e-5) return;
    const wchar_t *name = TrackName(b, *composition);
    if (name == nullptr) return;
    S3DModelPose::AnimationEntry *track = pose->FindAnimationEntry(name);
    if (track == nullptr) {
      S3DModelPose::AnimationEntry fresh;
      // The handle is recorded only when a track is created; an existing track keeps the one it
      // has.
      for (int k = 0; k < 3; ++k) fresh.boneHandle[k] = b.GetBoneHandle()[k];
      pose->AddAnimationEntry(name, fresh);
      // The variable fresh ends with this block, so the entry to fill is looked up in the pose
      // itself.
      track = pose->FindAnimationEntry(name);
      if (track == nullptr) return;
    }
    S3DQuaternion q{};
    S3DQuaternion::FromMatrix(&q, b.GetMatrixValue(C::CommonSerializer::indexRotation).m);
    // The track stores w first, then x, y, z; RestorePose reads the four values in the same order.
    track->rotation[0] = q.w, track->rotation[1] = q.x, track->rotation[2] = q.y, track->rotation[3] = q.z;
    const C::Vector3 zoom = b.GetVectorValue(C::CommonSerializer::indexZoom);
    for (int k = 0; k < 3; ++k) track->zoom[k] = zoom.v[k];
    track->physicsBlendWeight = b.GetPoseWeight();
  });
  // Reached only after the tracks are written; the edit is announced before its commit.
  host->NotifyAssetEdited(entry);
  host->NotifyAssetCommitted(entry);
}

// Writes a stored pose back onto the bone and its child bones through the host, so without a host
// it does nothing.
void RestorePose(B &bone) {
  C::Composition *composition = bone.GetComposition();
  if (composition == nullptr) return;
  C::EditHost *host = composition->GetEditHost();
  C *composer = composition->GetComposer();
  if (host == nullptr || composer == nullptr) return;
  SSystem::SString poseId(bone.GetStringValue(B::indexCmdPoseId));
  const wchar_t *id = poseId.GetWideCharArray();
  S3DModelPose *pose = id != nullptr ? composer->GetResourceAssets().poseLibrary.GetPoseAs(id) : nullptr;
  if (pose == nullptr) {
    SSystem::SString text;
    text.Format(L"展開元のポーズ「%s」が見つかりません。", id != nullptr ? id : L"");
    host->ShowMessage(text.GetWideCharArray(), L"エラー", C::EditHost::messageError);
    return;
  }
  // Opened once the pose is known to exist, so a failed lookup leaves no empty step, and before
  // the walk, so that its writes come after the step's start.
  host->BeginUndoStep(composition, &bone, L"ポーズ展開");
  WalkSubtree(bone, [&](B &b) {
    const wchar_t *name = TrackName(b, *composition);
    const S3DModelPose::AnimationEntry *track = name != nullptr ? pose->FindAnimationEntry(name) : nullptr;
    // Bones the pose has no track for keep their present values, so a pose of an arm leaves other
    // bones alone.
    if (track == nullptr) return;
    const double w = track->rotation[0], x = track->rotation[1], y = track->rotation[2], z = track->rotation[3];
    C::Matrix3 m;
    // Quaternion to row-major matrix. A quarter turn about z, w = z = 0.7071 and x = y = 0, gives
    // the rows (0, -1, 0), (1, 0, 0), (0, 0, 1). Nothing is normalised here: a quaternion of
    // length r would give the rotation scaled by r squared, so the track has to hold one of unit
    // length.
    const double rows[9] = {w * w + x * x - y * y - z * z, 2 * (x * y - w * z), 2 * (x * z + w * y),
                            2 * (x * y + w * z), w * w - x * x + y * y - z * z, 2 * (y * z - w * x),
                            2 * (x * z - w * y), 2 * (y * z + w * x), w * w - x * x - y * y + z * z};
    for (int i = 0; i < 9; ++i) m.m[i] = rows[i];
    C::Vector3 zoom;
    for (int k = 0; k < 3; ++k) zoom.v[k] = track->zoom[k];
    host->SetMatrixParameter(composition, &b, C::CommonSerializer::indexRotation, m);
    host->SetVectorParameter(composition, &b, C::CommonSerializer::indexZoom, zoom);
    host->SetRealParameter(composition, &b, B::indexPoseWeight, track->physicsBlendWeight);
  });
}

// Fills the child bones of from and everything below them; from itself is only the source. The
// same record and reference go down unchanged, so a grandchild gets the first bone's values and
// not its parent's earlier ones.
void CopyPhysicsDown(B &from, const S3DPhysMaterialParam &record, const SSystem::SString &reference, uint32_t depth) {
  if (depth >= kMaxDepth) return;
  for (B *child : ChildBones(from)) {
    child->GetPhysMaterial() = record;
    child->AdoptMaterialReference(reference);
    CopyPhysicsDown(*child, record, reference, depth + 1);
  }
}

}  // namespace

// Selects all vertices with weight 1, flips them through that selection, then pulls points that
// belong together back to one place. The selection held before the call is lost and the full one
// stays afterwards.
void S3DMirrorMeshObject(S3DMeshEditorObject &object) {
  S3DMeshEditor &mesh = object;
  object.selection.Clear();
  object.selectionWeights.SetLength(0);
  S3DMeshEditorObject::SelectionBounds bounds;
  bool first = true;
  // The selection is ordered by patch address: added patch by patch in that order, every point
  // lands at its end instead of pushing the points of patches added before it along.
  std::vector<Patch *> byAddress;
  for (uint32_t p = 0; p < mesh.GetPatchCount(); ++p) {
    // Added for each patch index, even where GetPatch gives null, so the number of weights equals
    // the patch count.
    object.selectionWeights.Add(1.0f);
    if (Patch *patch = mesh.GetPatch(p)) byAddress.push_back(patch);
  }
  // std::less gives a total order over pointers into unrelated objects, which the built-in < does
  // not promise.
  std::sort(byAddress.begin(), byAddress.end(), std::less<const Patch *>());
  for (Patch *selected : byAddress) {
    Patch &patch = *selected;
    for (uint32_t v = 0; v < patch.positions.count; ++v) {
      object.selection.Add(S3DMeshEditor::SelectPoint{&patch, v, 1.0f});
      const Patch::Vector3 &q = patch.positions.items[v];
      // A patch may hold fewer coordinates than positions; a vertex past them enters the bounds as
      // (0, 0).
      const Patch::TexCoord t = v < patch.texCoords.count ? patch.texCoords.items[v] : Patch::TexCoord{0, 0};
      // The first vertex seeds both ends, so the initial values of bounds take no part in the
      // result. With no vertex at all they are what gets stored.
      if (first) {
        bounds.minPosition = bounds.maxPosition = q;
        bounds.minTexCoord = bounds.maxTexCoord = t;
        first = false;
      }
      // fmin and fmax return the other operand when one is NaN, so a NaN coordinate does not
      // spread into the bounds.
      bounds.minPosition = {std::fmin(bounds.minPosition.x, q.x), std::fmin(bounds.minPosition.y, q.y),
                            std::fmin(bounds.minPosition.z, q.z)};
      bounds.maxPosition = {std::fmax(bounds.maxPosition.x, q.x), std::fmax(bounds.maxPosition.y, q.y),
                            std::fmax(bounds.maxPosition.z, q.z)};
      bounds.minTexCoord = {std::fmin(bounds.minTexCoord.u, t.u), std::fmin(bounds.minTexCoord.v, t.v)};
      bounds.maxTexCoord = {std::fmax(bounds.maxTexCoord.u, t.u), std::fmax(bounds.maxTexCoord.v, t.v)};
    }
  }
  object.selectionBounds = bounds;
  for (uint32_t i = 0; i < object.selection.GetLength(); ++i) {
    const S3DMeshEditor::SelectPoint &point = object.selection[i];
    Patch *patch = mesh.FindPatch(point.patch);
    if (patch == nullptr || point.weight <= 0 || point.vertex >= patch->positions.count) continue;
    Patch::Vector3 &q = patch->positions.items[point.vertex];
    // Moves x towards -x by the weight: from 3, a weight of 1 gives 3 - 6 = -3 and 0.5 would give
    // 0. The weights set above are all 1.
    q.x += (-q.x - q.x) * point.weight;
    patch->geometryChanged = patch->changed = 1;
  }
  mesh.MarkEdited();
  // Welded again: the mirror may have split points that are one.
  for (uint32_t p = 0; p < mesh.GetPatchCount(); ++p) {
    Patch &patch = *mesh.GetPatch(p);
    const S3DMeshIndexListSet &sets = patch.degenerateSet;
    for (uint32_t list = 0; list < sets.GetListCount(); ++list) {
      const S3DMeshIndexListEntry &run = sets.GetList(list);
      // A run reaching past the pool is skipped whole, because the callable below indexes the pool
      // unchecked. The sum is 64-bit so that a large offset cannot wrap and pass.
      if (uint64_t{run.offset} + run.length > sets.Pool().GetCount()) continue;
      WeldToMean(mesh,
                 [&](uint64_t k) {
                   return S3DMeshEditor::PatchPoint{&patch, sets.Pool()[static_cast<uint32_t>(run.offset + k)]};
                 },
                 run.length);
    }
  }
  // Seams come after the sets and after the flip of all patches, as their points may lie in
  // several patches. A vertex in both a set and a seam ends at a seam's mean.
  for (uint32_t s = 0; s < mesh.seams.GetLength(); ++s) {
    const S3DMeshSeam *seam = mesh.seams.GetSeam(s);
    if (seam == nullptr) continue;
    WeldToMean(mesh, [&](uint64_t k) { return seam->points[static_cast<uint32_t>(k)]; }, seam->points.GetCount());
  }
  mesh.MarkEdited();
  // Through the owner's bridge, so that linked editors follow.
  S3DMeshEditorInterface *notify = object.outputDelegate != nullptr ? object.outputDelegate : &object;
  // The selection still names every vertex collected above, so the listener is told of the whole
  // mesh.
  notify->NotifyUpdateVertex(object.selection);
}

// Works in two switches: the first settles the caption and sends off pose commands and unknown
// indices, so that neither opens an undo step here; the second does the edit.
void S3DRunBoneEditCommand(S3DBoneSerializer &bone, int64_t index) {
  C::Composition *composition = bone.GetComposition();
  C::EditHost *host = composition != nullptr ? composition->GetEditHost() : nullptr;
  const wchar_t *caption = nullptr;
  switch (index) {
    case B::indexCmdResetMatrix: caption = L"ボーン行列リセット"; break;
    case B::indexCmdReverseBone: caption = L"ボーン左右反転"; break;
    case B::indexCmdApplyRefPhysParams: caption = L"ボーン物理演算パラメータ反映"; break;
    case B::indexCmdCopyPhysParams: caption = L"子ボーンへ物理マテリアル複製"; break;
    case B::indexCmdRegisterPose: RegisterPose(bone); return;
    case B::indexCmdRestorePose: RestorePose(bone); return;
    default: return;
  }
  if (host != nullptr) host->BeginUndoStep(composition, &bone, caption);
  const Writer writer{composition, host};
  switch (index) {
    // The given bone is reset along with those below it. Rotation and zoom are written; position,
    // handle and bend direction stay.
    case B::indexCmdResetMatrix:
      WalkSubtree(bone, [&](B &b) {
        writer.Matrix(b, C::CommonSerializer::indexRotation, C::Matrix3{});
        // The zoom is a factor per axis, so its neutral value is 1 and is set explicitly.
        C::Vector3 one;
        one.v[0] = one.v[1] = one.v[2] = 1;
        writer.Vector(b, C::CommonSerializer::indexZoom, one);
      });
      break;
    case B::indexCmdReverseBone: MirrorBone(writer, bone, 0); break;
    case B::indexCmdApplyRefPhysParams:
      WalkSubtree(bone, [&](B &b) {
        S3DBonePhysMaterialSerializer *item = b.GetMaterialItem();
        // A bone without a material item keeps its own values; the walk still goes on to its
        // children.
        if (item == nullptr) return;
        // Taken by value, so the writes below cannot change the numbers still to be written, even
        // if they reach the item.
        const S3DPhysMaterialParam record = item->GetMaterial();
        if (host == nullptr) {
          b.GetPhysMaterial() = record;
          return;
        }
        // The order is that of the parameter indices from indexFirstPhysReal on, since k is added
        // to it: hardness, at k = 5, has to stay sixth.
        const double values[10] = {record.attenuation, record.shrinkable,    record.elasticity,
                                   record.min_stretch, record.max_stretch,   record.hardness,
                                   record.effect,      record.limited_angle, record.collision_radius,
                                   record.frictional_resistance};
        for (int k = 0; k < 10; ++k) host->SetRealParameter(composition, &b, B::indexFirstPhysReal + k, values[k]);
        // Integer parameters are signed, so a mask with its top bit set travels as a negative
        // number with the same bits.
        host->SetIntegerParameter(composition, &b, B::indexPhysMask, static_cast<int32_t>(record.ex_flags1));
      });
      break;
    case B::indexCmdCopyPhysParams: {
      SSystem::SString reference(bone.GetStringValue(B::indexPhysMaterialRef));
      // The bone's own record and reference are the source as they stand, whether or not the
      // reference names an item.
      CopyPhysicsDown(bone, bone.GetPhysMaterial(), reference, 0);
      break;
    }
    default: break;
  }
}

}  // namespace MovenaGL
