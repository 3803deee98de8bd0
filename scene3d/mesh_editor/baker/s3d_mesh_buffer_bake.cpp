/*
 * Turns the geometry of one mesh buffer item, or of one instance drawn through another item's
 * controllers, into model meshes. Each material slot gets a temporary vertex buffer, filled from
 * stored mesh data and from the controllers. Each buffer is then merged into one batch, moved by
 * the bake matrix and offset, and added to the model. The new meshes are recorded as a named group
 * and, where a bone is found for the drawing item, bound rigidly to it. The bone map must be
 * finished before this runs.
 */
#include "scene3d/mesh_editor/baker/s3d_mesh_buffer_bake.h"

#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/render/buffer/s3d_primitive_merger.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "scene3d/items/meshes/data/s3d_mesh_data_block_list.h"
#include "scene3d/mesh_editor/baker/s3d_bake_material_conversion.h"
#include "scene3d/mesh_editor/baker/s3d_bake_support.h"
#include "scene3d/scene/s3d_scene.h"

namespace MovenaGL {

namespace {

// Bone-weighted or morphing geometry, and references to other vertex buffers, are never baked
// from a mesh buffer: a slot that recorded any of them adds nothing to the model.
bool RecordsOnlySimplePrimitives(S3DVertexBufferInterface *buffer) {
  auto *storage = dynamic_cast<S3DRenderBuffer *>(buffer->GetRenderBuffer());
  // A buffer without this kind of storage has no records to check here; whether it holds anything
  // is left to the merge step.
  if (storage == nullptr) return true;
  SSystem::SCriticalSection::ScopedLock hold(&storage->GetLock());
  const uint64_t meshes = storage->GetMeshCount();
  for (uint64_t mesh = 0; mesh < meshes; ++mesh) {
    const S3DRenderBuffer::Primitive *r = storage->GetMeshRecord(static_cast<int64_t>(mesh));
    if (r == nullptr) continue;
    // The range test relies on the primitive types from point to triangle strip being consecutive
    // in the enumeration.
    if (r->type < primitivePoint || r->type > primitiveTriangleStrip || r->boneCount > 0 || r->targetCount > 0)
      return false;
  }
  return true;
}

}  // namespace

// Returns 1 only when kStrict is set and a named material cannot be had, which is before any
// geometry is built. Slots without usable geometry are passed over and the result is still 0.
int32_t BakeMeshBufferItem(S3DModelBuffer &model, S3DSceneComposer::Composition *composition,
                           const BakeBoneMap &bones, BakeTextureMap &textures, const BakeMergeGroupTable &groups,
                           const float matrix[9], const float offset[3], S3DMeshBufferItemSerializer &item,
                           uint64_t instanceIndex, S3DSceneComposer::ItemSerializer *controllerSource,
                           uint32_t options) {
  using Item = S3DMeshBufferItemSerializer;
  const bool strict = (options & BakeFlag::kStrict) != 0;
  const uint32_t slots = item.GetMaterialCount();
  std::vector<S3DMaterial *> materials(slots, nullptr);
  for (uint32_t k = 0; k < slots && k < Item::kMaxSlots; ++k) {
    // Slot ids lie two parameters apart, so slot 3 is read at indexMaterial + 6. An empty id
    // leaves the slot null and is no error, even in strict mode.
    const wchar_t *id = item.GetStringValue(Item::indexMaterial + 2 * static_cast<int64_t>(k));
    if (id == nullptr || *id == 0) continue;
    S3DMaterial *source = FindSceneMaterial(item, id);
    if (source != nullptr) materials[k] = ConvertMaterial(model, composition, textures, *source, id, options);
    if (materials[k] == nullptr && strict) return 1;
  }

  // The buffers are held by pointer so that the raw addresses in views stay valid while the vector
  // grows.
  std::vector<std::unique_ptr<S3DVertexBuffer>> buffers;
  std::vector<S3DVertexBufferInterface *> views;
  for (uint32_t k = 0; k < slots; ++k) {
    buffers.push_back(std::make_unique<S3DVertexBuffer>());
    buffers.back()->AttachDefaultMaterial(materials[k]);
    views.push_back(buffers.back().get());
  }
  S3DScene scene;

  S3DSceneComposer::ItemSerializer &drawer = controllerSource != nullptr ? *controllerSource : item;
  auto *drawerItem = dynamic_cast<S3DSceneComposer::ItemCommonSerializer *>(&drawer);
  // The item's stored slot data is used only when it draws itself. With a controller source, all
  // geometry comes from that object's controllers.
  if (controllerSource == nullptr) {
    for (uint32_t k = 0; k < slots && k < Item::kMaxSlots; ++k) {
      if (S3DMeshDataBlockList *data = item.GetSlotMeshData(k)) data->AddToVertexBuffer(views[k]);
    }
  }
  // Only enabled controllers that can build meshes contribute. They append to the same slot
  // buffers, after any stored data.
  for (uint64_t c = 0; c < drawer.GetControllerCount(); ++c) {
    S3DSceneComposer::Controller *controller = drawer.GetControllerAt(static_cast<int64_t>(c));
    auto *mesh = dynamic_cast<Item::MeshInterface *>(controller);
    if (mesh == nullptr || controller->IsDisabled() || drawerItem == nullptr) continue;
    mesh->BuildMesh(&scene, drawerItem, views.data(), slots);
  }

  std::wstring base = BakeItemId(&drawer);
  if (base.empty()) base = DefaultMeshName(groups);
  // The bone is searched from the drawing object upwards, so an instance follows its controller
  // source rather than the shared item.
  const BakeBoneRecord *rigid =
      (options & BakeFlag::kWithoutBone) != 0 ? nullptr : FindBakeBone(bones, &drawer, composition);
  S3DModelBuffer &names = BakeLibraryModel(model);

  for (uint32_t k = 0; k < slots; ++k) {
    if (!RecordsOnlySimplePrimitives(views[k])) continue;
    S3DPrimitiveMerger batch;
    if (CollectVertexBufferMeshes(batch, views[k]) != 0 || batch.vertexCount == 0) continue;
    // Positions by the bake matrix and offset, normals by the matrix alone.
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    // Four floats a vertex, as the vertex buffers take them.
    std::vector<float> positions(static_cast<size_t>(batch.vertexCount) * 4, 0.0f), normals(positions.size(), 0.0f);
    // Vertex v fills floats 4v to 4v + 2 and the fourth stays 0, so vertex 2 writes 8, 9 and 10. A
    // vertex without a normal gets a zero one.
    for (uint64_t v = 0; v < batch.vertexCount; ++v) {
      const MGLVector4 &p = batch.positions[static_cast<size_t>(v)];
      const float in[3] = {p.x, p.y, p.z};
      const MGLVector4 *n = v < batch.normals.size() ? &batch.normals[static_cast<size_t>(v)] : nullptr;
      const float nin[3] = {n != nullptr ? n->x : 0, n != nullptr ? n->y : 0, n != nullptr ? n->z : 0};
      for (int r = 0; r < 3; ++r) {
        const float x = matrix[r * 3] * in[0] + matrix[r * 3 + 1] * in[1] + matrix[r * 3 + 2] * in[2] + offset[r];
        positions[static_cast<size_t>(v * 4 + r)] = x;
        normals[static_cast<size_t>(v * 4 + r)] =
            matrix[r * 3] * nin[0] + matrix[r * 3 + 1] * nin[1] + matrix[r * 3 + 2] * nin[2];
        // The bounds are taken after the transformation, so the group centre is in the coordinates
        // of the baked mesh.
        lo[r] = std::min<double>(lo[r], x);
        hi[r] = std::max<double>(hi[r], x);
      }
    }
    // Read before the add, so that the difference afterwards gives the number of meshes this slot
    // really brought.
    const uint64_t firstMesh = model.GetMeshRecordCount();
    // The default material is converted only once a slot is known to have geometry, so empty slots
    // do not bring it into the model. Sharing is switched off for this conversion.
    if (materials[k] == nullptr) {
      materials[k] = ConvertMaterial(model, composition, textures, S3DMaterial::DefaultMaterial(),
                                     L"@default_material", options & ~BakeFlag::kShareMaterials);
    }
    // Both arrays need at least two entries a vertex, 200 for 100 vertices. A shorter one is
    // passed as null, so the add never reads past its end.
    const bool hasTexCoords = batch.texCoords.size() >= batch.vertexCount * 2;
    const bool hasColours = batch.colours.size() >= batch.vertexCount * 2;
    const int32_t result = model.AddIndexedPrimitiveList(
        materials[k], 0, batch.type, batch.indexCount, batch.vertexCount, positions.data(), normals.data(),
        hasTexCoords ? batch.texCoords.data() : nullptr, hasColours ? batch.colours.data() : nullptr,
        batch.indices.data());
    if (result >= 0 && batch.extendWidth != 0 && batch.extendData.size() >= batch.extendWidth * batch.vertexCount)
      model.SetExtendVertexAttribute(static_cast<int64_t>(firstMesh), batch.extendWidth, batch.vertexCount,
                                     batch.extendData.data());
    const uint64_t added = model.GetMeshRecordCount() - firstMesh;
    S3DModelBuffer::GroupRecord group;
    group.firstMesh = static_cast<int32_t>(firstMesh);
    group.meshCount = static_cast<int32_t>(added);
    for (int r = 0; r < 3; ++r) group.center[r] = (lo[r] + hi[r]) * 0.5;
    // With several slots the number becomes part of the name, as in "box.0" and "box.1"; a single
    // slot keeps the plain base.
    std::wstring name = slots != 1 ? base + L"." + std::to_wstring(k) : base;
    const std::wstring stem = name;
    // Numbering starts after the instance index: if "box" is taken, instance 0 tries "box.1" and
    // instance 2 tries "box.3". Building on the stem replaces the last number instead of piling up
    // "box.1.2".
    for (uint64_t n = instanceIndex + 1; names.groupTable.Find(name.c_str()) >= 0; ++n)
      name = stem + L"." + std::to_wstring(n);
    names.InsertGroup(name.c_str(), group);
    // Null weights bind every vertex fully to the one bone. Nothing is bound when no mesh was
    // added, as firstMesh would then name no mesh of this slot.
    if (rigid != nullptr && rigid->bone != nullptr && added != 0) BindBakedMesh(model, *rigid->bone, firstMesh, nullptr);
  }
  return 0;
}

}  // namespace MovenaGL
