// The mesh-editor item's drawn and collided geometry: the editable mesh, divided, run through
// the controller chain, extended by mesh-buffer controllers and moved by its bones, recorded
// into one vertex buffer and one collision object per material slot.
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "common/movenagl/render/buffer/s3d_primitive_merger.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "scene3d/mesh_editor/items/s3d_item_frame_math.h"
#include "scene3d/mesh_editor/items/s3d_mesh_editor_serializer.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "scene3d/scene/collision/s3d_collision.h"

namespace MovenaGL {

namespace {

using Patch = S3DMeshEditor::Patch;

// The mesh divided by the options' counts into `target`.
void Divide(S3DMeshEditor &target, const S3DMeshEditor &source, const S3DMeshEditor::BuildOptions &options) {
  target.SubdivideFrom(source, options);
}

bool Divides(int32_t horizontal, int32_t vertical) { return horizontal >= 2 || vertical >= 2; }

// One bone weight map as skinning applies it.
struct SkinMap {
  uint64_t map;
  double bindInverse[9];
  double bindTranslation[3];
  double rotation[9];     // the bone's frame now, in the item's frame
  double translation[3];
};

}  // namespace

bool S3DMeshEditorSerializer::IsBakedMeshController(const S3DSceneComposer::Controller *controller) {
  // By class name: the mesh modifiers sit beside this item, not below it.
  const char *name = controller->GetClassName();
  return name != nullptr && std::strcmp(name, "MovenaGL::S3DBakedMeshController") == 0;
}

bool S3DMeshEditorSerializer::ApplyMeshController(S3DSceneComposer::Controller *controller, S3DMeshEditor *&work,
                                                  std::unique_ptr<S3DMeshEditor> &own) {
  auto *modifier = dynamic_cast<MeshController *>(controller);
  if (modifier == nullptr) return false;
  MakePrivate(work, own);
  S3DMeshEditor *result = modifier->ApplyToMesh(work, &mesh_);
  // A controller may go on with a mesh of its own; the chain then copies before writing.
  if (result != nullptr) work = result;
  return true;
}

void S3DMeshEditorSerializer::MakePrivate(S3DMeshEditor *&work, std::unique_ptr<S3DMeshEditor> &own) {
  if (own != nullptr && work == own.get()) return;
  auto copy = std::make_unique<S3DMeshEditor>();
  copy->CopyFrom(*work);
  own = std::move(copy);
  work = own.get();
}

void S3DMeshEditorSerializer::RebuildRenderMesh(S3DScene *scene) {
  if (freeze_ && frozenBuilt_) return;
  const bool unchanged = !rebuildRequested_ && mesh_.updateMark == 0;
  rebuildRequested_ = false;
  bool changed = false;

  S3DMeshEditor *work = &mesh_;
  std::unique_ptr<S3DMeshEditor> own;
  auto makePrivate = [&]() { MakePrivate(work, own); };

  if (divAhead_ && Divides(divHorz_, divVert_)) {
    // Curved division follows the normals, so they are brought up to date first.
    mesh_.UpdateMesh(mesh_.buildOptions);
    own = std::make_unique<S3DMeshEditor>();
    Divide(*own, mesh_, DivisionOptions(divHorz_, divVert_));
    work = own.get();
  }

  {
    SSystem::SCriticalSection::ScopedLock hold(&lock_);
    // A baked mesh replaces everything before it: the chain starts at the last enabled one.
    size_t start = 0;
    for (size_t i = controllers_.size(); i > 0; --i) {
      S3DSceneComposer::Controller *c = controllers_[i - 1];
      if (!c->IsDisabled() && IsBakedMeshController(c)) {
        start = i - 1;
        break;
      }
    }
    std::vector<std::unique_ptr<S3DVertexBuffer>> temporary;
    for (size_t i = start; i < controllers_.size(); ++i) {
      S3DSceneComposer::Controller *c = controllers_[i];
      if (c->IsDisabled()) continue;
      if (ApplyMeshController(c, work, own)) {
        rebuildRequested_ = true;
        changed = true;
        continue;
      }
      auto *builder = dynamic_cast<S3DMeshBufferItemSerializer::MeshInterface *>(c);
      if (builder == nullptr) continue;
      if (temporary.empty()) {
        for (uint32_t k = 0; k < kSlots; ++k) temporary.push_back(std::make_unique<S3DVertexBuffer>());
      }
      makePrivate();
      S3DVertexBufferInterface *buffers[kSlots];
      for (uint32_t k = 0; k < kSlots; ++k) {
        temporary[k]->AttachDefaultMaterial(materials_[k]);
        temporary[k]->ClearBuffer();
        buffers[k] = temporary[k].get();
      }
      builder->BuildMesh(scene, this, buffers, kSlots);
      for (uint32_t k = 0; k < kSlots; ++k) {
        if (temporary[k]->GetMeshCount() == 0) continue;
        auto *patch = new Patch;
        patch->seamList = &work->seams;
        patch->weightMapCount = work->GetWeightMapCount();
        S3DMeshEditor::LoadPatchFromVertexBuffer(*patch, temporary[k].get());
        patch->layer = k;
        work->InsertPatchAt(work->GetPatchCount(), patch);
      }
      rebuildRequested_ = true;
      changed = true;
    }
  }

  if (enableBone_) {
    makePrivate();
    if (SkinByBones(*work, scene)) {
      rebuildRequested_ = true;
      changed = true;
    }
  }

  if (!unchanged || changed) {
    work->UpdateMesh(mesh_.buildOptions);
    S3DVertexBufferInterface *buffers[kSlots];
    S3DMaterial *materials[kSlots];
    for (uint32_t k = 0; k < kSlots; ++k) {
      materials[k] = materials_[k] != nullptr ? materials_[k].Get() : &S3DMaterial::DefaultMaterial();
      buffers_[k]->AttachDefaultMaterial(materials[k]);
      buffers_[k]->ClearBuffer();
      buffers[k] = buffers_[k].get();
    }
    if (!divAhead_ && Divides(divHorz_, divVert_)) {
      const BuildOptions divided = DivisionOptions(divHorz_, divVert_);
      S3DMeshEditor finer;
      Divide(finer, *work, divided);
      finer.BuildLayerMeshes(buffers, materials, renderCounts_, divided, 0);
    } else {
      work->BuildLayerMeshes(buffers, materials, renderCounts_, mesh_.buildOptions, 0);
    }
    if (freeze_) {
      for (uint32_t k = 0; k < kSlots; ++k) MergeVertexBufferMeshes(buffers_[k].get());
    }
    frozenBuilt_ = true;
    if (enableCollider_ || enableColliderAll_) {
      RebuildColliders(*work);
    } else {
      collisionDirty_ = true;
    }
  }
}

bool S3DMeshEditorSerializer::SkinByBones(S3DMeshEditor &work, S3DScene *scene) {
  S3DSceneComposer::Composition *composition = nullptr;
  bool looked = false;
  std::vector<std::pair<uint64_t, S3DScene::Space *>> bones;
  for (uint64_t k = 0; k < work.GetWeightMapCount() && k < work.weightMapInfos.count; ++k) {
    const S3DMeshEditor::WeightMapInfo *info = work.weightMapInfos.items[k];
    if (info == nullptr || (info->flags & S3DMeshEditor::kBoneWeightMap) == 0) continue;
    if (!looked) {
      composition = GetComposition();
      looked = true;
      if (composition == nullptr) return false;
    }
    SSystem::SString *name = k < work.weightMapNames.count ? work.weightMapNames.items[k] : nullptr;
    S3DScene::Space *bone = name != nullptr ? composition->FindItemInIndex(name->GetWideCharArray()) : nullptr;
    if (bone != nullptr) bones.emplace_back(k, bone);
  }
  if (bones.empty()) return false;
  std::vector<SkinMap> maps;
  {
    // The bones are other spaces of the scene, whose effective flags the preparation walk
    // writes under the effector lock on its workers while this item prepares: their frames,
    // and this item's own, are read under it too.
    SSystem::SCriticalSection::ScopedLock frames(scene != nullptr ? &scene->GetEffectorLock() : nullptr);
    double ri[9], pi[3];
    S3DScene::Item::GetGlobalTransformation(ri, pi);
    double inv[9];
    S3DInverse3x3(inv, ri);
    for (const auto &[k, bone] : bones) {
      const S3DMeshEditor::WeightMapInfo *info = work.weightMapInfos.items[k];
      double rb[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, pb[3] = {0, 0, 0};
      bone->ApplyLinkTransformation(rb, pb);
      SkinMap m;
      m.map = k;
      double bind[9];
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) bind[3 * r + c] = info->matrix[4 * r + c];
        m.bindTranslation[r] = info->matrix[4 * r + 3];
      }
      S3DInverse3x3(m.bindInverse, bind);
      S3DMultiply3x3(m.rotation, inv, rb);
      const double offset[3] = {pb[0] - pi[0], pb[1] - pi[1], pb[2] - pi[2]};
      S3DApply3x3(m.translation, inv, offset);
      // Single precision, as the bind matrices are stored.
      for (double &x : m.rotation) x = static_cast<float>(x);
      for (double &x : m.translation) x = static_cast<float>(x);
      maps.push_back(m);
    }
  }
  if (maps.empty()) return false;
  for (uint32_t p = 0; p < work.GetPatchCount(); ++p) {
    Patch &patch = *work.GetPatch(p);
    const uint64_t vertices = patch.positions.count;
    bool moved = false;
    for (uint64_t v = 0; v < vertices; ++v) {
      auto weight = [&](const SkinMap &m) {
        const uint64_t at = m.map * vertices + v;
        return at < patch.weightMaps.count ? static_cast<double>(patch.weightMaps.items[at]) : 0.0;
      };
      double total = 0;
      for (const SkinMap &m : maps) total += weight(m);
      if (total == 0) continue;
      Patch::Vector3 &position = patch.positions.items[v];
      double out[3] = {0, 0, 0};
      for (const SkinMap &m : maps) {
        const double w = weight(m);
        if (w == 0) continue;
        const double local[3] = {position.x - m.bindTranslation[0], position.y - m.bindTranslation[1],
                                 position.z - m.bindTranslation[2]};
        double inBone[3], turned[3];
        S3DApply3x3(inBone, m.bindInverse, local);
        S3DApply3x3(turned, m.rotation, inBone);
        for (int i = 0; i < 3; ++i) out[i] += w / total * (turned[i] + m.translation[i]);
      }
      position = {static_cast<float>(out[0]), static_cast<float>(out[1]), static_cast<float>(out[2])};
      moved = true;
    }
    if (moved) patch.geometryChanged = patch.changed = 1;
  }
  work.updateMark = 1;
  return true;
}

void S3DMeshEditorSerializer::RebuildColliders(S3DMeshEditor &mesh) {
  S3DVertexBufferInterface *targets[kSlots];
  S3DMaterial *materials[kSlots];
  const uint64_t sceneClasses =
      (uint64_t{GetExtraPhaseMask()} | (uint64_t{1} << (static_cast<uint32_t>(GetRenderClass()) & 31))) & 0x3FFFFF;
  for (uint32_t k = 0; k < kSlots; ++k) {
    S3DCollision &collision = *colliders_[k];
    collision.AttachDefaultMaterial(materials_[k]);
    collision.ClearBuffer();
    collision.ResetTransformation();
    collision.AttachMeshUserData(static_cast<S3DSceneComposer::ItemSerializer *>(this));
    collision.SetSceneClassesMask(sceneClasses);
    collision.SetUserClassesMask(static_cast<uint32_t>(colliderClasses_));
    collision.BeginBatchBuild();
    targets[k] = &collision;
    materials[k] = materials_[k];
  }
  const uint32_t selection = enableColliderAll_ ? S3DMeshEditor::kSelectAll : S3DMeshEditor::kSelectFlagged;
  if (!divAhead_ && Divides(colDivHorz_, colDivVert_)) {
    const BuildOptions divided = DivisionOptions(colDivHorz_, colDivVert_);
    S3DMeshEditor finer;
    Divide(finer, mesh, divided);
    finer.BuildLayerMeshes(targets, materials, colliderCounts_, divided, selection);
  } else if (&mesh == &mesh_ && mesh_.updateMark != 0) {
    // The build would consume the edit mark the next render rebuild looks for.
    S3DMeshEditor copy;
    copy.CopyFrom(mesh);
    copy.BuildLayerMeshes(targets, materials, colliderCounts_, mesh_.buildOptions, selection);
  } else {
    mesh.BuildLayerMeshes(targets, materials, colliderCounts_, mesh_.buildOptions, selection);
  }
  for (uint32_t k = 0; k < kSlots; ++k) colliders_[k]->EndBatchBuild();
  collisionDirty_ = false;
}

}  // namespace MovenaGL
