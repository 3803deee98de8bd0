/*
 * Walks the space tree depth first, child spaces before a space's own items, and sends each item
 * to the baking step for its type. Mesh geometry is handed to the mesh bakers with a float matrix
 * and offset that combine the walk's transform with the item's global frame and, for instances,
 * the instance record. Markers and bone physics materials are written to the model here. A
 * non-zero result from a mesh bake travels back up through the recursion and ends the walk.
 */
#include "scene3d/mesh_editor/baker/s3d_bake_space_walk.h"

#include <cmath>
#include <memory>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/items/instancing/s3d_item_instancing_serializer.h"
#include "scene3d/items/instancing/s3d_multi_instance_serializer.h"
#include "scene3d/items/meshes/buffer/s3d_indirect_mesh_builder_serializer.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "scene3d/mesh_editor/baker/s3d_bake_support.h"
#include "scene3d/mesh_editor/baker/s3d_mesh_buffer_bake.h"
#include "scene3d/mesh_editor/baker/s3d_mesh_editor_bake.h"
#include "scene3d/mesh_editor/items/s3d_marker_item_serializer.h"
#include "scene3d/mesh_editor/items/s3d_mesh_editor_serializer.h"
#include "scene3d/mesh_editor/skeleton/s3d_bone_phys_material_serializer.h"
#include "scene3d/scene/graph/s3d_matrix_to_quaternion.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

// Row-major 3x3 product a.b. The result is written while the inputs are still being read, so out
// must not be the same array as a or b.
void Multiply(const double a[9], const double b[9], double out[9]) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out[r * 3 + c] = a[r * 3] * b[c] + a[r * 3 + 1] * b[3 + c] + a[r * 3 + 2] * b[6 + c];
}

// Treats v as a column vector. The array out must differ from v, since v is read again for each
// row.
void Apply(const double m[9], const double v[3], double out[3]) {
  for (int r = 0; r < 3; ++r) out[r] = m[r * 3] * v[0] + m[r * 3 + 1] * v[1] + m[r * 3 + 2] * v[2];
}

// The bake transform combined with the item's global frame: M.G and M.g + t, in floats.
void CombineWithGlobal(const BakeWalk &walk, C::ItemSerializer &item, float matrix[9], float offset[3]) {
  // The work is done in double and narrowed to float at the end. With an identity walk matrix, a
  // walk offset of (0, 0, 5) and an item at (1, 2, 3), the offset becomes (1, 2, 8).
  C::Matrix3 g;
  C::Vector3 p;
  item.GetGlobalTransformation(g, p);
  double m[9], o[3];
  Multiply(walk.matrix, g.m, m);
  Apply(walk.matrix, p.v, o);
  for (int k = 0; k < 9; ++k) matrix[k] = static_cast<float>(m[k]);
  for (int k = 0; k < 3; ++k) offset[k] = static_cast<float>(o[k] + walk.offset[k]);
}

// Position, direction and size are carried through the item's link frame and then the walk's
// transform, while the quaternion is made from the item's own rotation alone. When a bone is found
// above the item, the position is stored relative to that bone.
void BakeMarker(BakeWalk &walk, S3DMarkerItemSerializer &item, const std::wstring &id) {
  auto marker = std::make_unique<S3DModelData::MarkerInfo>();
  marker->kind = static_cast<uint32_t>(item.GetMarkerType());
  marker->shape = static_cast<uint32_t>(item.GetShapeType());
  marker->colliderIndex = item.GetColliderClass();
  const C::Matrix3 &rotation = item.GetRotation();
  // Three rows of four: the rotation fills the first three columns and the fourth stays zero.
  float rows[12] = {};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) rows[r * 4 + c] = static_cast<float>(rotation.m[r * 3 + c]);
  S3DMatrixToQuaternion(marker->q, rows);
  const double *p = item.S3DScene::Item::GetPosition();
  const double *d = item.GetDirection();
  const C::Vector3 &zoom = item.GetZoom();
  double link[9], linkPosition[3];
  item.S3DScene::Item::GetLinkTransformation(link, linkPosition);
  double ml[9], position[3], lp[3], direction[3], size[3];
  // The link acts first and the bake matrix second. Position takes both translations, M.(L.p + l)
  // + t, whereas direction and size use only the combined matrix ml, because a translation has no
  // meaning for them.
  Multiply(walk.matrix, link, ml);
  Apply(link, p, lp);
  for (int k = 0; k < 3; ++k) lp[k] += linkPosition[k];
  Apply(walk.matrix, lp, position);
  for (int k = 0; k < 3; ++k) position[k] += walk.offset[k];
  Apply(ml, d, direction);
  // A zero direction is left at zero, which avoids a division by zero.
  const double length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
  if (length > 0)
    for (double &x : direction) x /= length;
  Apply(ml, zoom.v, size);

  marker->referenceBone.AssignWide(L"");
  // The search starts at the marker itself and climbs through its parents, so the nearest baked
  // bone is used.
  if (const BakeBoneRecord *bone = FindBakeBone(walk.bones, &item, walk.composition)) {
    double bm[9], bp[3], mb[3];
    if (bone->owner != nullptr) {
      C::Matrix3 g;
      C::Vector3 b;
      bone->owner->GetGlobalTransformation(g, b);
      Apply(walk.matrix, b.v, mb);
      // The bone's origin is brought into baked space before it is subtracted, so the walk offset
      // cancels: marker 12, bone 10 and offset 5 give 17 - 15 = 2. Only the origin is removed; the
      // axes are not turned into the bone's.
      for (int k = 0; k < 3; ++k) position[k] -= mb[k] + walk.offset[k];
      (void)bm;
      (void)bp;
      const std::wstring boneId = BakeItemId(bone->owner);
      if (!boneId.empty()) marker->referenceBone.AssignWide(boneId.c_str());
    }
  }
  marker->x = static_cast<float>(position[0]);
  marker->y = static_cast<float>(position[1]);
  marker->z = static_cast<float>(position[2]);
  marker->dx = static_cast<float>(direction[0]);
  marker->dy = static_cast<float>(direction[1]);
  marker->dz = static_cast<float>(direction[2]);
  marker->sx = static_cast<float>(size[0]);
  marker->sy = static_cast<float>(size[1]);
  marker->sz = static_cast<float>(size[2]);
  marker->radius = static_cast<float>(item.GetRadius());
  marker->length = static_cast<float>(item.GetLength());
  // The unique_ptr gives up the marker here, so nothing in this function frees it after the call.
  BakeLibraryModel(walk.model).InsertMarker(id.c_str(), marker.release());
}

// Levels at kMaxBakeDepth and below are passed over with result 0, which bounds the recursion
// without failing the bake.
int32_t BakeSpaceAt(BakeWalk &walk, C::SpaceSerializer &space, uint32_t depth) {
  if (depth >= kMaxBakeDepth) return 0;
  const bool allSpaces = (walk.options & BakeFlag::kAllSpaces) != 0;
  const bool allItems = (walk.options & BakeFlag::kAllItems) != 0;
  const auto &children = space.Children();
  for (uint32_t i = 0; i < children.count; ++i) {
    auto *child = dynamic_cast<C::SpaceSerializer *>(children.items[i]);
    if (child == nullptr) continue;
    const uint32_t flags = child->GetItemFlags();
    // Skipping a child drops its whole subtree. The test is made on children only, so the space
    // the walk starts from is baked whatever its own flags are.
    if (!allSpaces && (flags & (C::SpaceSerializer::kHiddenBit | C::SpaceSerializer::kIgnoredBit)) != 0) continue;
    if (const int32_t result = BakeSpaceAt(walk, *child, depth + 1)) return result;
  }
  const auto &items = space.Items();
  for (uint32_t i = 0; i < items.count; ++i) {
    auto *common = dynamic_cast<C::CommonSerializer *>(items.items[i]);
    if (common == nullptr) continue;
    // Without kAllItems, only items with bit 0 of their flags set are baked.
    if (!allItems && (common->GetItemFlags() & 1) == 0) continue;
    int32_t result = 0;
    // The first matching type wins and the remaining casts are not tried. A mesh editor item is
    // baked only through its instancing record, so one without a record adds nothing.
    if (auto *mesh = dynamic_cast<S3DMeshEditorSerializer *>(common)) {
      if (S3DItemInstancingSerializer *block = mesh->GetInstancingRecord())
        result = BakeInstances(walk, *mesh, *mesh, *block);
    } else if (auto *buffer = dynamic_cast<S3DMeshBufferItemSerializer *>(common)) {
      // With instancing off the buffer is baked once, as index 0, in its own global frame. With it
      // on, the instance list decides how often it appears, and a missing record means not at all.
      if (!buffer->GetBooleanValue(S3DMeshBufferItemSerializer::indexEnableInstancing)) {
        float m[9], o[3];
        CombineWithGlobal(walk, *buffer, m, o);
        result = BakeMeshBufferItem(walk.model, walk.composition, walk.bones, walk.textures, walk.groups, m, o,
                                    *buffer, 0, nullptr, walk.options);
      } else if (S3DItemInstancingSerializer *block = buffer->GetInstancingRecord()) {
        result = BakeInstances(walk, *buffer, *buffer, *block);
      }
    } else if (auto *indirect = dynamic_cast<S3DIndirectMeshBuilderSerializer *>(common)) {
      // The target supplies the buffer, but the placement comes from the indirect item, which is
      // also passed along to the baker.
      if (S3DMeshBufferItemSerializer *target = indirect->GetTarget()) {
        float m[9], o[3];
        CombineWithGlobal(walk, *indirect, m, o);
        result = BakeMeshBufferItem(walk.model, walk.composition, walk.bones, walk.textures, walk.groups, m, o,
                                    *target, 0, indirect, walk.options);
      }
    } else if (auto *multi = dynamic_cast<S3DMultiInstanceSerializer *>(common)) {
      // Here the roles are split: the target is what gets baked, while the multi-instance item
      // supplies the global frame and the list of instances.
      C::ItemSerializer *target = multi->GetTarget();
      S3DItemInstancingSerializer *block = multi->GetInstancingRecord();
      if (target != nullptr && block != nullptr) result = BakeInstances(walk, *target, *multi, *block);
    } else if (auto *physics = dynamic_cast<S3DBonePhysMaterialSerializer *>(common)) {
      // Physics materials and markers are filed by id, so an item without one is skipped and the
      // walk goes on.
      const std::wstring id = BakeItemId(physics);
      if (!id.empty()) walk.model.SetPhysMaterial(id.c_str(), physics->GetMaterial());
    } else if (auto *marker = dynamic_cast<S3DMarkerItemSerializer *>(common)) {
      const std::wstring id = BakeItemId(marker);
      if (!id.empty()) BakeMarker(walk, *marker, id);
    }
    if (result != 0) return result;
  }
  return 0;
}

}  // namespace

int32_t BakeSpaceItems(BakeWalk &walk, S3DSceneComposer::SpaceSerializer &space) { return BakeSpaceAt(walk, space, 0); }

int32_t BakeInstances(BakeWalk &walk, S3DSceneComposer::ItemSerializer &item,
                      S3DSceneComposer::ItemSerializer &instanceItem, S3DItemInstancingSerializer &block) {
  uint64_t index = 0;
  // The index is captured by reference and keeps counting from one table to the next: 2 static and
  // 3 collected matrices get the indices 0-1 and 2-4.
  const auto run = [&](const SSystem::SArray<S3DInstanceMatrix> &table) {
    for (uint32_t i = 0; i < table.count; ++i)
      if (BakeInstance(walk, item, instanceItem, index++, table.items[i]) != 0) return false;
    return true;
  };
  // Only drawing fills the sorted table; a composition baked without being drawn has it empty and
  // would lose every instance, so then the listing order stands in.
  if ((block.sortingMode != 0 || block.cullingMode != 0) && block.visibleMatrices.count != 0)
    return run(block.visibleMatrices) ? 0 : 1;
  // The static table is run separately, and first, only when staticsLeadCollected is not set.
  if (!block.staticsLeadCollected && !run(block.staticMatrices)) return 1;
  return run(block.collectedMatrices) ? 0 : 1;
}

// Composes three frames, innermost first: the instance record, the instance item's global frame,
// then the walk's transform. With identity rotations, a record translation of (1, 0, 0), an item
// at (10, 0, 0) and a walk offset of (0, 0, 5), the offset is (11, 0, 5).
int32_t BakeInstance(BakeWalk &walk, S3DSceneComposer::ItemSerializer &item,
                     S3DSceneComposer::ItemSerializer &instanceItem, uint64_t index, const S3DInstanceMatrix &record) {
  C::Matrix3 g;
  C::Vector3 p;
  instanceItem.GetGlobalTransformation(g, p);
  double a[9], mg[3];
  Multiply(walk.matrix, g.m, a);
  Apply(walk.matrix, p.v, mg);
  double r[9], t[3];
  for (int row = 0; row < 3; ++row) {
    // The record is row-major with four values per row, the fourth being the translation.
    for (int col = 0; col < 3; ++col) r[row * 3 + col] = record.m[row * 4 + col];
    t[row] = record.m[row * 4 + 3];
  }
  double ar[9], at[3];
  Multiply(a, r, ar);
  Apply(a, t, at);
  float matrix[9], offset[3];
  for (int k = 0; k < 9; ++k) matrix[k] = static_cast<float>(ar[k]);
  for (int k = 0; k < 3; ++k) offset[k] = static_cast<float>(at[k] + mg[k] + walk.offset[k]);
  if (auto *mesh = dynamic_cast<S3DMeshEditorSerializer *>(&item))
    return BakeMeshEditorItem(walk.model, walk.composition, walk.bones, walk.textures, walk.groups, matrix, offset,
                              *mesh, &instanceItem, index, walk.options);
  if (auto *buffer = dynamic_cast<S3DMeshBufferItemSerializer *>(&item))
    return BakeMeshBufferItem(walk.model, walk.composition, walk.bones, walk.textures, walk.groups, matrix, offset,
                              *buffer, index, nullptr, walk.options);
  // An item of another type counts as success, so a multi-instance item with such a target does
  // not stop the walk.
  return 0;
}

}  // namespace MovenaGL
