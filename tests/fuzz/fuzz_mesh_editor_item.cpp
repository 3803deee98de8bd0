// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_media ruxal_system ruxal_base
// The mesh-editor item's binary forms from bytes: a settings byte block, then the mesh form and
// the instance form as the bytes split them; then a rebuild with colliders and a collision pass,
// and both forms written and read again. Whatever the bytes, nothing may crash or run away.
//
// Layout: 8 bytes of settings (divisions, collision divisions, flags, an edge angle byte), a
// u32 length n, n bytes of mesh form, the rest the instance form.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "scene3d/mesh_editor/items/s3d_mesh_editor_serializer.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "system/thread/system_locks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  using Item = MovenaGL::S3DMeshEditorSerializer;
  if (size < 12) return 0;
  Item item;
  const uint8_t *s = data;
  // Divisions from -2 to 9 reach both the lower and the upper clamp.
  item.SetIntegerValue(Item::indexDivHorz, static_cast<int32_t>(s[0] % 12) - 2);
  item.SetIntegerValue(Item::indexDivVert, static_cast<int32_t>(s[1] % 12) - 2);
  item.SetIntegerValue(Item::indexColDivHorz, static_cast<int32_t>(s[2] % 4));
  item.SetIntegerValue(Item::indexColDivVert, static_cast<int32_t>(s[3] % 4));
  const uint8_t flags = s[4];
  item.SetBooleanValue(Item::indexDivAhead, (flags & 1) != 0);
  item.SetBooleanValue(Item::indexEnableCollider, (flags & 2) != 0);
  item.SetBooleanValue(Item::indexEnableColliderAll, (flags & 4) != 0);
  item.SetStringValue(Item::indexDivMethod, (flags & 8) != 0 ? L"lerp" : L"bezier");
  static const wchar_t *const kPrimitives[] = {L"point", L"edge", L"line", L"triangle"};
  static const wchar_t *const kMethods[] = {L"partial_edge", L"all_smooth", L"all_div_points", L"all_flat"};
  item.SetStringValue(Item::indexPrimitiveType, kPrimitives[(flags >> 4) & 3]);
  item.SetStringValue(Item::indexEdgeMethod, kMethods[(flags >> 6) & 3]);
  item.SetRealValue(Item::indexEdgeAngle, s[5] * (180.0 / 255));
  item.SetIntegerValue(Item::indexCollisionAlpha, s[6]);

  uint32_t meshLength = 0;
  std::memcpy(&meshLength, data + 8, 4);
  const size_t rest = size - 12;
  const size_t n = meshLength < rest ? meshLength : rest;
  std::vector<uint8_t> mesh(data + 12, data + 12 + n), instances(data + 12 + n, data + size);
  item.SetValue(Item::indexMeshEditor, mesh.data(), static_cast<uint32_t>(mesh.size()));
  item.SetValue(Item::indexInstancing, instances.data(), static_cast<uint32_t>(instances.size()));

  item.RebuildRenderMesh(nullptr);
  MovenaGL::S3DCollision scene;
  item.OnPreRender(nullptr, &scene);

  // Both forms out and back into another item.
  Item copy;
  for (int64_t index : {int64_t{Item::indexMeshEditor}, int64_t{Item::indexInstancing}}) {
    const uint32_t length = item.GetValue(nullptr, 0, index);
    if (length == 0 || length > (64u << 20)) continue;
    std::vector<uint8_t> form(length);
    if (item.GetValue(form.data(), length, index) == length) copy.SetValue(index, form.data(), length);
  }
  copy.RebuildRenderMesh(nullptr);
  if ((s[7] & 1) != 0) copy.SetBooleanValue(Item::indexBakeInstanceToMesh, true);
  return 0;
}
