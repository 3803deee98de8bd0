/*
 * Copies the item's mesh, runs the copy through its modifiers and optional subdivision, and turns
 * each usable patch of the result into mesh records, a named group and bone bindings. MeshChain
 * owns the copies, so the item's own mesh serves only as the reference handed to the modifiers.
 * ConvertPatch writes straight into the model for the base mesh, and into a temporary render
 * buffer for a morph target. The list of baked patches links the two passes, which is why morph
 * targets come after the whole base mesh.
 */
#include "scene3d/mesh_editor/baker/s3d_mesh_editor_bake.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/render/buffer/s3d_primitive_merger.h"
#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "common/movenagl/render/geometry/mgl_vertex_geometry.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/mesh_editor/baker/s3d_bake_material_conversion.h"
#include "scene3d/mesh_editor/baker/s3d_bake_support.h"
#include "scene3d/mesh_editor/items/s3d_mesh_editor_serializer.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch_tessellation.h"
#include "scene3d/mesh_modifiers/vertex/s3d_morph_mesh_controller.h"
#include "scene3d/model/s3d_model_bone_space.h"

namespace MovenaGL {

namespace {

using Serializer = S3DMeshEditorSerializer;

// Morph targets are baked as morph meshes of their own, never into the base mesh.
bool IsMorphController(const S3DSceneComposer::Controller *controller) {
  const BSLClassRecord *record = controller->GetRuntimeClass();
  return record != nullptr && record->name != nullptr &&
         std::strcmp(record->name, "MovenaGL::S3DMorphMeshController") == 0;
}

std::wstring TextOf(const SSystem::SString &text) {
  const wchar_t *chars = const_cast<SSystem::SString &>(text).GetWideCharArray();
  return chars != nullptr ? std::wstring(chars) : std::wstring();
}

bool ResolvesToItem(S3DSceneComposer::Composition *composition, const SSystem::SString &name) {
  if (composition == nullptr) return false;
  const wchar_t *path = const_cast<SSystem::SString &>(name).GetWideCharArray();
  return path != nullptr && *path != 0 && composition->FindItemByPath(path) != nullptr;
}

bool IsBoneMap(const S3DMeshEditor &mesh, uint64_t map) {
  return map < mesh.weightMapInfos.count && (mesh.weightMapInfos.items[map]->flags & S3DMeshEditor::kBoneWeightMap) != 0;
}

// The meshes a run of modifiers made, kept until the bake ends.
class MeshChain {
 public:
  // A private copy of `source` through the item's mesh controllers from `first` on (morphs
  // left out, disabled ones applied), `source` handed to each; null when it cannot be copied.
  S3DMeshEditor *Run(S3DMeshEditorSerializer &item, uint64_t first, S3DMeshEditor &source) {
    S3DMeshEditor *work = Keep(source);
    if (work == nullptr) return nullptr;
    // The base mesh starts at 0, a morph target just behind its own controller: a morph at index 2
    // is changed by controllers 3 and up.
    for (uint64_t c = first; c < item.GetControllerCount(); ++c) {
      auto *controller = dynamic_cast<S3DMeshController *>(item.GetControllerAt(static_cast<int64_t>(c)));
      if (controller == nullptr || IsMorphController(controller)) continue;
      S3DMeshEditor *next = controller->ApplyToMesh(work, &source);
      // A controller that hands back a mesh of its own keeps owning it; copy it to go on.
      if (next != nullptr && next != work && next != &source) {
        // If the copy fails, the chain goes on with the mesh it had. A null result or `source`
        // itself likewise leaves `work` current, so Run never returns `source`.
        if (S3DMeshEditor *copy = Keep(*next)) work = copy;
      }
    }
    return work;
  }
  // `mesh` may be one of this chain's own: the vector holds pointers, so growing it moves no mesh.
  S3DMeshEditor *Subdivide(const S3DMeshEditor &mesh, const S3DMeshEditor::BuildOptions &build) {
    meshes_.push_back(std::make_unique<S3DMeshEditor>());
    meshes_.back()->SubdivideFrom(mesh, build);
    return meshes_.back().get();
  }

 private:
  S3DMeshEditor *Keep(const S3DMeshEditor &mesh) {
    auto copy = std::make_unique<S3DMeshEditor>();
    if (!copy->CopyFrom(mesh)) return nullptr;
    meshes_.push_back(std::move(copy));
    return meshes_.back().get();
  }
  std::vector<std::unique_ptr<S3DMeshEditor>> meshes_;
};

// The weight maps that are not bone maps go with the meshes as extended attributes.
bool CollectPlainMaps(const S3DMeshEditor &mesh, S3DMeshEditor::PatchTessellation &scratch) {
  for (uint64_t m = 0; m < mesh.weightMapInfos.count && m < mesh.GetWeightMapCount(); ++m) {
    if (!IsBoneMap(mesh, m) && scratch.channels.Add(m) < 0) return false;
  }
  return true;
}

// One patch into meshes of the buffer: its grid by the edge method, then its free part. The
// scratch keeps each grid vertex's patch vertex.
void ConvertPatch(S3DVertexBufferInterface &buffer, S3DMaterial *material, const MGLMatrix3x4 &transform,
                  const float offset[3], S3DMeshEditor::Patch &patch, S3DMeshEditor::PatchTessellation &scratch,
                  const S3DMeshEditor::BuildOptions &build) {
  // The scratch still holds the previous patch here, so its counts and source vertices start over.
  // The weight channels stay, as they are the same for every patch of the mesh.
  scratch.vertexCount = 0;
  scratch.indexCount = 0;
  scratch.sourceVertices.SetLength(0);
  if (patch.columns != 0 && patch.lines != 0) {
    // Only bits 0 and 1 choose the builder: flags 6 gives 2 and flat quads, flags 4 gives 0 and
    // the default branch. The angle bit still reaches the builders through `build`.
    switch (build.flags & S3DMeshEditor::kEdgeMethodMask) {
      case S3DMeshEditor::kEdgeAllDivPoints:
      case S3DMeshEditor::kEdgeAllFlat: patch.BuildFlatQuads(scratch, build); break;
      case S3DMeshEditor::kEdgeAllSmooth: patch.BuildQuadIndices(scratch, build); break;
      default: patch.BuildSmoothMesh(scratch, build); break;
    }
    scratch.emittedEdges.Clear();
    S3DMeshEditor::AddGridMesh(buffer, material, transform, offset, scratch, build);
  }
  // The free part comes after the grid, so that a grid mesh, when one was added, is the patch's
  // first mesh, the one the weights are mapped onto.
  S3DMeshEditor::AddFreeMesh(buffer, material, transform, offset, patch, scratch, build);
}

// The buffer's primitives in order into one batch, up to the first that is skinned, morphed,
// of no type or does not fit.
void MergeRecordedPrimitives(const S3DRenderBuffer &buffer, S3DPrimitiveMerger &batch) {
  // A primitive that cannot be taken ends the batch, because a gap would shift the vertices behind
  // it. The caller compares the vertex count before it uses the result.
  for (uint64_t i = 0; i < buffer.GetRecordCount(); ++i) {
    const S3DRenderBuffer::Primitive *r = buffer.GetRecord(i);
    if (r == nullptr) continue;
    if (r->type < primitivePoint || r->type > primitiveTriangleStrip || r->boneCount > 0 || r->targetCount > 0) return;
    const uint64_t count = r->indices != nullptr ? r->indexCount : 0;
    if (batch.Append(r->material, r->type, count, r->vertexCount, r->extendWidth,
                     r->positions != nullptr ? &r->positions[0].x : nullptr,
                     r->normals != nullptr ? &r->normals[0].x : nullptr, r->texCoords, r->colours, r->extendData,
                     r->indices, nullptr) != 0) {
      return;
    }
  }
}

struct BakedPatch {
  uint32_t patch;
  uint64_t firstMesh;
};

}  // namespace

int32_t BakeMeshEditorItem(S3DModelBuffer &model, S3DSceneComposer::Composition *composition,
                           const BakeBoneMap &bones, BakeTextureMap &textures, BakeMergeGroupTable &groups,
                           const float matrix[9], const float offset[3], S3DMeshEditorSerializer &item,
                           S3DSceneComposer::ItemSerializer *instanceItem, uint64_t instanceIndex, uint32_t options) {
  const bool strict = (options & BakeFlag::kStrict) != 0;
  // Group names are looked up and inserted through this buffer, while mesh records and morph names
  // go through `model`.
  S3DModelBuffer &names = BakeLibraryModel(model);

  // 1. Materials of the four slots.
  S3DMaterial *materials[Serializer::kSlots] = {};
  for (uint32_t k = 0; k < Serializer::kSlots; ++k) {
    const wchar_t *id = item.GetStringValue(Serializer::indexMaterial0 + k);
    // An empty id is no error, even when strict; the slot stays null until a patch needs it.
    if (id == nullptr || *id == 0) continue;
    S3DMaterial *source = FindSceneMaterial(item, id);
    if (source != nullptr) materials[k] = ConvertMaterial(model, composition, textures, *source, id, options);
    if (materials[k] == nullptr && strict) return 1;
  }

  // 2. A private working mesh through the modifiers; disabled ones apply too.
  S3DMeshEditor *source = item.GetMeshEditor();
  MeshChain chain;
  S3DMeshEditor *work = chain.Run(item, 0, *source);
  if (work == nullptr) return 0;

  // 3. Subdivision.
  S3DMeshEditor::BuildOptions build = item.GetBuildOptions();
  const int32_t divH = item.GetIntegerValue(Serializer::indexDivHorz);
  const int32_t divV = item.GetIntegerValue(Serializer::indexDivVert);
  // One divided direction is enough, and the other then counts as 1: 3 and 0 become 3 by 1. With 1
  // and 1 nothing is divided and `build` keeps the item's own values.
  const bool divide = divH > 1 || divV > 1;
  if (divide) {
    build.horizontalDivision = static_cast<uint32_t>(divH > 1 ? divH : 1);
    build.verticalDivision = static_cast<uint32_t>(divV > 1 ? divV : 1);
    work = chain.Subdivide(*work, build);
  }

  // 4. Skinned to other bones, or riding on one.
  bool skinned = false;
  S3DSceneComposer::Composition *own_composition = item.GetComposition();
  if (item.GetBooleanValue(Serializer::indexEnableBone) && own_composition != nullptr) {
    // One bone map that names an item of the item's own composition is enough. The names are read
    // from the source mesh, not from the modified copy.
    for (uint64_t m = 0; m < source->GetWeightMapCount() && !skinned; ++m)
      skinned = IsBoneMap(*source, m) && ResolvesToItem(own_composition, *source->weightMapNames.items[m]);
  }
  const BakeBoneRecord *rigid = nullptr;
  if (skinned) {
    if ((options & BakeFlag::kOptimizeBone) != 0)
      work->NormalizeStrongestWeights();
    else
      work->NormalizeWeights();
  } else if ((options & BakeFlag::kWithoutBone) == 0) {
    rigid = FindBakeBone(bones, instanceItem, composition);
  }

  // 5. The bone of each bone weight map.
  std::vector<S3DModelBoneSpace *> mapBones(work->GetWeightMapCount(), nullptr);
  // Entries stay null for plain maps, for paths that find no item and for items without a baked
  // bone; the binding loop passes over them. This lookup goes through `composition`, not the
  // item's own as above.
  if (skinned && composition != nullptr) {
    for (uint64_t m = 0; m < work->GetWeightMapCount(); ++m) {
      if (!IsBoneMap(*work, m)) continue;
      const wchar_t *path = work->weightMapNames.items[m]->GetWideCharArray();
      BSLObject *found = path != nullptr ? composition->FindItemByPath(path) : nullptr;
      auto *serializer = found != nullptr ? BSLCast<S3DSceneComposer::ItemSerializer>(found) : nullptr;
      auto bone = serializer != nullptr ? bones.find(serializer) : bones.end();
      if (bone != bones.end()) mapBones[m] = bone->second.bone;
    }
  }

  // 6, 7. Names.
  std::wstring base = BakeItemId(instanceItem);
  if (base.empty()) base = DefaultMeshName(groups);
  std::wstring prefix, suffix;
  SplitAtMark(base, prefix, suffix);

  // 8. Normals and edges; the non-bone maps travel as extended attributes.
  work->UpdateMesh(build);
  S3DMeshEditor::PatchTessellation scratch;
  if (!CollectPlainMaps(*work, scratch)) return 0;
  MGLMatrix3x4 transform{};
  // The 3 by 3 matrix is stored row by row, so matrix[5] lands in m[1][2]. The fourth column stays
  // zero, the translation travelling apart as `offset`.
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) transform.m[row][col] = matrix[row * 3 + col];

  // 9. Patches.
  std::vector<BakedPatch> baked;
  BakeMergeGroup *slotGroups[Serializer::kSlots] = {};
  for (uint32_t p = 0; p < work->GetPatchCount(); ++p) {
    S3DMeshEditor::Patch &patch = *work->GetPatch(p);
    if ((patch.flags & 0x4) != 0 || patch.layer >= Serializer::kSlots) continue;
    const uint32_t slot = static_cast<uint32_t>(patch.layer);
    // Filled in on first use and kept for the slot's later patches. The share option is masked out
    // for this default material.
    if (materials[slot] == nullptr) {
      materials[slot] = ConvertMaterial(model, composition, textures, S3DMaterial::DefaultMaterial(),
                                        L"@default_material", options & ~BakeFlag::kShareMaterials);
    }
    const uint64_t firstMesh = model.GetMeshRecordCount();
    const bool grid = patch.columns != 0 && patch.lines != 0;
    if (!grid && patch.GetVertexCount() == 0) continue;
    ConvertPatch(model, materials[slot], transform, offset, patch, scratch, build);
    const uint64_t added = model.GetMeshRecordCount() - firstMesh;

    S3DModelBuffer::GroupRecord group;
    group.firstMesh = static_cast<int32_t>(firstMesh);
    group.meshCount = static_cast<int32_t>(added);
    if (const S3DModelMeshRecord *first = model.GetMeshRecord(firstMesh))
      PoolCentre(model, first->positionIndex, first->vertexCount, group.center);

    const std::wstring patchName = TextOf(patch.name);
    // With prefix body, no suffix and two patches called arm, the first group is body.arm and the
    // second, for instance index 0, body.arm.1. A lone patch gives just body, though a clash
    // brings its patch name in too.
    std::wstring name = prefix + (work->GetPatchCount() >= 2 ? L"." + patchName : L"") + suffix;
    for (uint64_t n = instanceIndex + 1; names.groupTable.Find(name.c_str()) >= 0; ++n)
      name = prefix + L"." + patchName + L"." + std::to_wstring(n) + suffix;
    names.InsertGroup(name.c_str(), group);

    // The slot's first patch fixes the merge group. Slot 0 takes `base` as it is and joins a group
    // already there; slot 2 of body makes body.2, or body.2.1 when that is taken and the instance
    // index is 0.
    if (slotGroups[slot] == nullptr) {
      std::wstring groupName = base;
      if (slot != 0) {
        groupName = base + L"." + std::to_wstring(slot);
        for (uint64_t n = instanceIndex + 1; groups.count(groupName) != 0; ++n)
          groupName = base + L"." + std::to_wstring(slot) + L"." + std::to_wstring(n);
      }
      slotGroups[slot] = &groups[groupName];
    }
    slotGroups[slot]->groups.push_back(name);

    // A patch that gave no mesh keeps its group and name, but there is nothing to bind or to
    // morph.
    if (added == 0) continue;
    // The patch index is kept, not a running count, since skipped patches would otherwise shift
    // the match with the morph target's patches.
    baked.push_back({p, firstMesh});
    const S3DModelMeshRecord *first = model.GetMeshRecord(firstMesh);
    if (skinned && (options & BakeFlag::kWithoutBone) == 0) {
      // Two flat cells side by side have 6 patch vertices but 8 output vertices, so weights cannot
      // be copied straight across.
      const uint64_t vertices = first->vertexCount;
      // Grid meshes know each output vertex's patch vertex; free meshes keep the order.
      const bool mapped = grid && scratch.sourceVertices.count >= vertices;
      std::vector<float> weights(static_cast<size_t>(vertices));
      for (uint64_t m = 0; m < mapBones.size(); ++m) {
        if (mapBones[m] == nullptr || m >= patch.weightMapCount) continue;
        const uint64_t patchVertices = patch.GetVertexCount();
        for (uint64_t v = 0; v < vertices; ++v) {
          const uint64_t from = mapped ? scratch.sourceVertices.items[v] : v;
          // Weights lie map after map: with 100 patch vertices, vertex 7 of map 2 is value 207. A
          // vertex or value out of range weighs 0.
          const uint64_t at = m * patchVertices + from;
          weights[v] = from < patchVertices && at < patch.weightMaps.count ? patch.weightMaps.items[at] : 0.0f;
        }
        BindBakedMesh(model, *mapBones[m], firstMesh, weights.data());
      }
    }
    if (rigid != nullptr && rigid->bone != nullptr) BindBakedMesh(model, *rigid->bone, firstMesh, nullptr);
  }

  // 11. Morph targets: each target through the modifiers after it, converted patch by patch
  // like the base; only a patch of the same vertex count becomes a morph mesh.
  for (uint64_t c = 0; c < item.GetControllerCount(); ++c) {
    auto *morph = dynamic_cast<S3DMorphMeshController *>(item.GetControllerAt(static_cast<int64_t>(c)));
    if (morph == nullptr) continue;
    const wchar_t *id = morph->GetID();
    const std::wstring morphName = id != nullptr ? id : L"";
    S3DMeshEditor &targetSource = *morph->GetMeshEditor();
    MeshChain targetChain;
    S3DMeshEditor *target = targetChain.Run(item, c + 1, targetSource);
    if (target == nullptr) continue;
    if (divide) target = targetChain.Subdivide(*target, build);
    target->UpdateMesh(build);
    S3DMeshEditor::PatchTessellation targetScratch;
    if (!CollectPlainMaps(*target, targetScratch)) continue;
    for (const BakedPatch &done : baked) {
      if (done.patch >= target->GetPatchCount()) continue;
      S3DModelMeshRecord *base = model.GetMeshRecord(done.firstMesh);
      if (base == nullptr) continue;
      S3DMeshEditor::Patch &patch = *target->GetPatch(done.patch);
      // A buffer of its own for each patch keeps the target's primitives out of the model. Only
      // the merged vertex data is taken from it, so slot 0's material serves for every patch.
      S3DRenderBuffer buffer;
      ConvertPatch(buffer, materials[0], transform, offset, patch, targetScratch, build);
      S3DPrimitiveMerger batch;
      MergeRecordedPrimitives(buffer, batch);
      // Counts can differ even for patches of the same grid: where vertices are split along
      // creases, a target with other angles may give 124 against the base's 120 and is left out.
      if (batch.vertexCount == 0 || batch.vertexCount != base->vertexCount) continue;
      if (batch.positions.size() < batch.vertexCount) continue;

      auto record = std::make_unique<S3DModelBuffer::MorphMesh>();
      record->vertexCount = batch.vertexCount;
      record->positions.assign(&batch.positions[0].x, &batch.positions[0].x + 4 * batch.vertexCount);
      if (batch.normals.size() >= batch.vertexCount)
        record->normals.assign(&batch.normals[0].x, &batch.normals[0].x + 4 * batch.vertexCount);
      record->texCoords = batch.texCoords;
      record->colours = batch.colours;
      if (batch.extendWidth > 0) {
        // Only the first plain weight map travels with a morph.
        record->weights.resize(static_cast<size_t>(batch.vertexCount));
        for (uint64_t v = 0; v < batch.vertexCount; ++v) {
          // Each vertex has extendWidth values in a row, the first being the one wanted: with
          // width 3, vertex 5 reads value 15.
          const uint64_t at = v * batch.extendWidth;
          record->weights[v] = at < batch.extendData.size() ? batch.extendData[at] : 0.0f;
        }
      }

      const std::wstring patchName = TextOf(patch.name);
      std::wstring name = morphName + (target->GetPatchCount() >= 2 ? L"." + patchName : L"");
      // Morph names are kept unique in the model's table. A second smile becomes smile.face.1 for
      // a patch called face and instance index 0, even when the target has a single patch.
      for (uint64_t n = instanceIndex + 1; model.morphMeshTable.Find(name.c_str()) >= 0; ++n)
        name = morphName + L"." + patchName + L"." + std::to_wstring(n);
      // The unique_ptr gives the record up here. The base mesh refers to it by name, so the name
      // noted below must be the final one.
      model.RegisterMeshName(name.c_str(), record.release());
      base->morphTargetNames.emplace_back(name.c_str());
    }
  }
  return 0;
}

}  // namespace MovenaGL
