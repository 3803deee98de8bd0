/*
 * Draws a mesh split over material slots, each with its own vertex buffer, once or per instance,
 * and can offer the same mesh as a collider. RefillStaticMeshes empties the buffers and writes the
 * stored mesh data, then mesh controllers append theirs; the order matters because they only add.
 * New mesh data or controllers merely set meshChanged_ or colliderChanged_, and the frame
 * callbacks do the work later. CollectFrameInstances gathers the instances anew, phase 3 sorts or
 * culls them and DrawSlot draws them. bufferLock_ covers slots and buffers, instancing_.lock the
 * instance lists.
 */
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/movenagl/render/context/s3d_quaternion.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/render/buffer/s3d_primitive_merger.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/s3d_id_order.h"
#include "scene3d/items/instancing/s3d_particle_instances.h"
#include "scene3d/model/s3d_material_library.h"
#include "scene3d/model/s3d_matrix_decomposition.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;
using Self = S3DMeshBufferItemSerializer;

BSLObject *CreateMeshBuffer() { return static_cast<MGLObject *>(new Self); }

// Category numbers 1 and 2, shifted into place; GetParameterCategoryName gives their titles.
constexpr uint32_t kMesh = 1u << C::attrCategoryShift;
constexpr uint32_t kInstances = 2u << C::attrCategoryShift;

// Material and mesh data entries must keep alternating: SlotOfMaterial and SlotOfMeshData find the
// slot from the distance to the first entry of their kind, divided by two.
const C::ParameterDescriptor kMeshBufferEntries[] = {
    {L"dynamic_mesh", C::typeSelector, kMesh | 0x5, L"動的メッシュ", L"メッシュバッファの更新モードを指定します", 0, 1},
    {L"material_count", C::typeInteger, kMesh | 0x11, L"マテリアル数", nullptr, 0, 1},
    {L"material", C::typeCommand, kMesh | 0x5, L"マテリアル[0]", L"描画に使用するマテリアルを指定します", 0, 1},
    {L"mesh_data", C::typeBinary, kMesh | 0x1, L"メッシュ[0]", L"静的なメッシュデータ", 0, 1},
    {L"material1", C::typeCommand, kMesh | 0x5, L"マテリアル[1]", L"描画に使用するマテリアルを指定します", 0, 1},
    {L"mesh_data1", C::typeBinary, kMesh | 0x1, L"メッシュ[1]", L"静的なメッシュデータ", 0, 1},
    {L"material2", C::typeCommand, kMesh | 0x5, L"マテリアル[2]", L"描画に使用するマテリアルを指定します", 0, 1},
    {L"mesh_data2", C::typeBinary, kMesh | 0x1, L"メッシュ[2]", L"静的なメッシュデータ", 0, 1},
    {L"material3", C::typeCommand, kMesh | 0x5, L"マテリアル[3]", L"描画に使用するマテリアルを指定します", 0, 1},
    {L"mesh_data3", C::typeBinary, kMesh | 0x1, L"メッシュ[3]", L"静的なメッシュデータ", 0, 1},
    {L"enable_collider", C::typeBoolean, kMesh | 0x1, L"当たり判定", L"メッシュを当たり判定として設定します", 0, 1},
    {L"collider_classes", C::typeInteger, kMesh | 0x21, L"衝突フラグ",
     L"当たり判定の対象を判別するためのビット集合を指定する。\n"
     L"システム既定値として 0x01 が形状、0x02 が移動障壁として定義済み。\n"
     L"0x04 は当たり判定（敵）、0x08 は（敵）攻撃当たり判定、0x10 はイベント発生判定として推奨。\n"
     L"0x10～0x80 は未定義の予約領域で、0x0100 以上がユーザー領域である。",
     0, 1},
    {L"collision_alpha", C::typeInteger, kMesh | 0x1, L"当たり判定α閾値",
     L"インスタンスのα値がこの値以上の時に当たり判定を有効にする", 0, 1},
    {L"visible_mask", C::typeInteger, kMesh | 0x21, L"表示マスク", L"表示するマテリアルのビットマスクを指定します。", 0, 1},
    {L"collider_mask", C::typeInteger, kMesh | 0x21, L"当たり判定マスク",
     L"当たり判定対象とするマテリアルのビットマスクを指定します。", 0, 1},
    {L"enable_instancing", C::typeBoolean, kInstances | 0x1, L"複数描画有効", L"インスタンシング描画を行います", 0, 1},
    {L"instancing", C::typeBinary, kInstances | 0x1, L"インスタンス", nullptr, 0, 1},
    {L"instance_rotate", C::typeRotation, kInstances | 0x1, L"回転", nullptr, 0, 1},
    {L"instance_zoom", C::typeZoom, kInstances | 0x1, L"拡大", nullptr, 0, 1},
    {L"sorting_method", C::typeSelector, kInstances | 0x5, L"ソート", nullptr, 0, 1},
    {L"culling_method", C::typeSelector, kInstances | 0x15, L"カリング", nullptr, 0, 1},
    {L"culling_near_z", C::typeScalar, kInstances | 0x1, L"カリング最近ｚ", nullptr, 0, 1},
    {L"culling_far_z", C::typeScalar, kInstances | 0x1, L"カリング最遠ｚ", nullptr, 0, 1},
    {L"culling_offset", C::typeScalar, kInstances | 0x1, L"カリングオフセット", nullptr, 0, 1},
    {L"culling_angle_gap", C::typeScalar, kInstances | 0x1, L"カリング遊び角", L"カリングを行わない追加の遊び視野角[deg]", 0, 1},
};

// The stored mode, sorting and culling values are positions in these arrays. Each must hold
// exactly three names, since ChoiceOf and ListValueChoices count to three.
const wchar_t *const kModes[] = {L"static", L"updatable", L"dynamic"};
const wchar_t *const kSortings[] = {L"no_sorting", L"only_transparenct", L"all_items"};
const wchar_t *const kCullings[] = {L"no_culling", L"by_z", L"by_frustum"};

// The unit quaternion (w, x, y, z) of a rotation matrix given by rows.
void RotationQuaternion(const double m[9], double q[4]) {
  S3DQuaternion r{};
  S3DQuaternion::FromMatrix(&r, m);
  q[0] = r.w, q[1] = r.x, q[2] = r.y, q[3] = r.z;
  // One sum tests all four parts, because a NaN or an infinity in any of them makes it non-finite;
  // even infinity plus minus infinity gives NaN. The identity rotation is used then.
  if (!std::isfinite(q[0] + q[1] + q[2] + q[3])) q[0] = 1, q[1] = q[2] = q[3] = 0;
}

// The index of the exact choice name, or -1.
int32_t ChoiceOf(const wchar_t *const (&names)[3], const wchar_t *text) {
  if (text == nullptr) return -1;
  for (int32_t i = 0; i < 3; ++i) {
    if (SSystem::CompareWideText(names[i], text) == 0) return i;
  }
  return -1;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DMeshBufferItemSerializer, "MovenaGL::S3DMeshBufferItemSerializer", CreateMeshBuffer,
                              S3DSceneComposer::ItemBasicSerializer, S3DParticleSerializer::RenderTarget,
                              S3DInstancingItemInterface)

const S3DSceneComposer::ParameterDescriptorTable S3DMeshBufferItemSerializer::kMeshBufferTable{
    &ItemCommonSerializer::kItemTable, sizeof(kMeshBufferEntries) / sizeof(kMeshBufferEntries[0]), kMeshBufferEntries};

S3DMeshBufferItemSerializer::S3DMeshBufferItemSerializer()
    : ItemBasicSerializer(L"mesh_buffer", &kMeshBufferTable), collision_(std::make_unique<S3DCollision>()) {
  itemFlags_ |= sceneItemRender | sceneItemPrepare;
  // The "prerender" and "prerender2" classes: the scene calls render phases 2 and 3.
  SetExtraPhaseMask(GetExtraPhaseMask() | 0xC);
  // One slot exists from the start and SetMaterialCount never goes below one, so slot 0 is there
  // for GetItemVertexBuffer.
  SetMaterialCount(1);
}

S3DMeshBufferItemSerializer::~S3DMeshBufferItemSerializer() {
  // The instancing lock is destroyed with this object, so threads still holding it must let go
  // first.
  WaitForLockHolders(&instancing_.lock);
  // The controllers go with the serializer base; they may not build into freed buffers. (This
  // also waits out a script's hold of the mesh lock.)
  SSystem::SCriticalSection::ScopedLock lock(&bufferLock_);
  controllerBuffers_.clear();
}

// Slots that go away lose their buffer and mesh data, but their material ids are parked. Going
// from 3 to 1 parks the ids of slots 1 and 2; going back to 3 makes both slots again with empty
// buffers and those ids. A count outside 1 to kMaxSlots is clamped.
void S3DMeshBufferItemSerializer::SetMaterialCount(int64_t n) {
  const uint32_t k = static_cast<uint32_t>(std::clamp<int64_t>(n, 1, kMaxSlots));
  bool restored = false;
  {
    SSystem::SCriticalSection::ScopedLock lock(&bufferLock_);
    const uint32_t old = static_cast<uint32_t>(slots_.size());
    // Has to happen before the resize, which destroys the slots with their ids.
    for (uint32_t i = k; i < old; ++i) parkedMaterialIds_[i] = slots_[i].materialID;
    slots_.resize(k);
    for (uint32_t i = old; i < k; ++i) {
      slots_[i].buffer = std::make_unique<S3DVertexBuffer>();
      slots_[i].buffer->SetBufferControlFlags(3);
      slots_[i].meshData = std::make_unique<S3DMeshDataBlockList>();
      // The id may also have been set while the slot did not exist, as SetStringValue writes to
      // the parked ids then.
      slots_[i].materialID = parkedMaterialIds_[i];
      restored = restored || slots_[i].materialID.GetLength() != 0;
    }
    if (controllerBuffers_.size() < k) controllerBuffers_.resize(k, nullptr);
    materialCount_ = k;
  }
  // A returning id is only text. The material pointer of a new slot stays null, and OnDraw skips
  // the slot, until the id is looked up.
  if (restored) ResolveMaterials();
}

// The slot keeps ownership. The pointer ends with the slot when the material count shrinks, so it
// should not be kept across SetMaterialCount.
S3DVertexBuffer *S3DMeshBufferItemSerializer::GetSlotBuffer(uint32_t slot) const {
  return slot < slots_.size() ? slots_[slot].buffer.get() : nullptr;
}

S3DMeshDataBlockList *S3DMeshBufferItemSerializer::GetSlotMeshData(uint32_t slot) const {
  return slot < slots_.size() ? slots_[slot].meshData.get() : nullptr;
}

S3DVertexBufferInterface *S3DMeshBufferItemSerializer::GetItemVertexBuffer() { return GetSlotBuffer(0); }

int32_t S3DMeshBufferItemSerializer::SlotOfMaterial(int64_t index) {
  // Material entries lie at even distances from the first one: material2 is 4 entries on, so its
  // slot is 4 / 2 = 2. Mesh data entries lie at odd distances and give -1, which also covers the
  // upper bound, itself a mesh data index.
  if (index < indexMaterial || index > indexMeshData3 || (index - indexMaterial) % 2 != 0) return -1;
  return static_cast<int32_t>((index - indexMaterial) / 2);
}

int32_t S3DMeshBufferItemSerializer::SlotOfMeshData(int64_t index) {
  if (index < indexMeshData || index > indexMeshData3 || (index - indexMeshData) % 2 != 0) return -1;
  return static_cast<int32_t>((index - indexMeshData) / 2);
}

// Parameters of slots beyond the material count are inactive: with a count of 2, those of slots 0
// and 1 apply and those of slots 2 and 3 do not.
bool S3DMeshBufferItemSerializer::IsParameterActive(int64_t index) {
  if (index >= 7 && index <= 10) return false;  // the forced toon and border settings
  int32_t slot = SlotOfMaterial(index);
  if (slot < 0) slot = SlotOfMeshData(index);
  return slot < 0 || static_cast<uint32_t>(slot) < materialCount_;
}

const wchar_t *S3DMeshBufferItemSerializer::GetParameterCategoryName(uint32_t category) {
  if (category == 1) return L"メッシュ";
  if (category == 2) return L"複数描画";
  return ItemBasicSerializer::GetParameterCategoryName(category);
}

S3DSceneComposer::Matrix3 S3DMeshBufferItemSerializer::GetMatrixValue(int64_t index) {
  if (index == indexInstanceRotate) {
    // The stored quaternion, which rotation controllers turn too.
    S3DSceneComposer::Matrix3 m;
    SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
    S3DQuaternionToMatrix(m.m, instancing_.baseRotation);
    return m;
  }
  return ItemBasicSerializer::GetMatrixValue(index);
}

void S3DMeshBufferItemSerializer::SetMatrixValue(int64_t index, const S3DSceneComposer::Matrix3 &value) {
  if (index != indexInstanceRotate) {
    ItemBasicSerializer::SetMatrixValue(index, value);
    return;
  }
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  RotationQuaternion(value.m, instancing_.baseRotation);
  // The base matrix is derived from rotation and zoom, so it must be worked out again under the
  // same lock whenever either changes.
  S3DInstancingItemInterface::UpdateBaseMatrix(instancing_);
}

S3DSceneComposer::Vector3 S3DMeshBufferItemSerializer::GetVectorValue(int64_t index) {
  if (index == indexInstanceZoom) {
    S3DSceneComposer::Vector3 zoom;
    for (int k = 0; k < 3; ++k) zoom.v[k] = instancing_.baseZoom[k];
    return zoom;
  }
  return ItemBasicSerializer::GetVectorValue(index);
}

void S3DMeshBufferItemSerializer::SetVectorValue(int64_t index, const S3DSceneComposer::Vector3 &value) {
  if (index == indexInstanceZoom) {
    SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
    for (int k = 0; k < 3; ++k) instancing_.baseZoom[k] = value.v[k];
    S3DInstancingItemInterface::UpdateBaseMatrix(instancing_);
    return;
  }
  ItemBasicSerializer::SetVectorValue(index, value);
}

double S3DMeshBufferItemSerializer::GetRealValue(int64_t index) {
  switch (index) {
    case indexCullingNearZ: return instancing_.nearLimit;
    case indexCullingFarZ: return instancing_.farLimit;
    case indexCullingOffset: return cullingOffset_;
    case indexCullingAngleGap: return cullingAngleGap_;
    default: return ItemBasicSerializer::GetRealValue(index);
  }
}

void S3DMeshBufferItemSerializer::SetRealValue(int64_t index, double value) {
  switch (index) {
    // The two limits are narrowed to float, so reading one back can give a slightly different
    // number: 0.1 returns as about 0.1000000015.
    case indexCullingNearZ: instancing_.nearLimit = static_cast<float>(value); break;
    case indexCullingFarZ: instancing_.farLimit = static_cast<float>(value); break;
    case indexCullingOffset: cullingOffset_ = value; break;
    case indexCullingAngleGap: cullingAngleGap_ = value; break;
    default: ItemBasicSerializer::SetRealValue(index, value);
  }
}

int32_t S3DMeshBufferItemSerializer::GetIntegerValue(int64_t index) {
  switch (index) {
    case indexMaterialCount: return static_cast<int32_t>(materialCount_);
    case indexColliderClasses: return colliderClasses_;
    case indexCollisionAlpha: return collisionAlpha_;
    case indexVisibleMask: return static_cast<int32_t>(visibleMask_);
    case indexColliderMask: return static_cast<int32_t>(colliderMask_);
    default: return ItemBasicSerializer::GetIntegerValue(index);
  }
}

void S3DMeshBufferItemSerializer::SetIntegerValue(int64_t index, int32_t value) {
  switch (index) {
    case indexMaterialCount: SetMaterialCount(value); break;
    case indexColliderClasses:
      colliderClasses_ = value;
      // RebuildCollider hands the class mask to the collision object, so a new mask has to trigger
      // a rebuild. The alpha threshold and the visible mask need none, as OnPreRender and OnDraw
      // read them on every call.
      colliderChanged_ = true;
      break;
    case indexCollisionAlpha: collisionAlpha_ = value; break;
    case indexVisibleMask: visibleMask_ = static_cast<uint32_t>(value); break;
    case indexColliderMask:
      colliderMask_ = static_cast<uint32_t>(value);
      colliderChanged_ = true;
      break;
    default: ItemBasicSerializer::SetIntegerValue(index, value);
  }
}

bool S3DMeshBufferItemSerializer::GetBooleanValue(int64_t index) {
  if (index == indexEnableCollider) return colliderEnabled_;
  if (index == indexEnableInstancing) return instancingEnabled_;
  return ItemBasicSerializer::GetBooleanValue(index);
}

void S3DMeshBufferItemSerializer::SetBooleanValue(int64_t index, bool value) {
  if (index == indexEnableCollider) {
    colliderEnabled_ = value;
    colliderChanged_ = true;
  } else if (index == indexEnableInstancing) {
    instancingEnabled_ = value;
    colliderChanged_ = true;
  } else {
    ItemBasicSerializer::SetBooleanValue(index, value);
  }
}

const wchar_t *S3DMeshBufferItemSerializer::GetStringValue(int64_t index) {
  if (index == indexDynamicMesh) return kModes[mode_];
  if (index == indexSortingMethod) return kSortings[instancing_.sortingMode];
  if (index == indexCullingMethod) return kCullings[instancing_.cullingMode];
  if (index == indexInstancing) {
    SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
    return instancing_.instancesText.GetLength() != 0 ? instancing_.instancesText.GetWideCharArray() : L"";
  }
  if (const int32_t slot = SlotOfMaterial(index); slot >= 0) {
    // A slot that does not exist yet answers from the parked ids, so material ids can be set and
    // read before the material count is raised.
    SSystem::SString &id =
        static_cast<uint32_t>(slot) < slots_.size() ? slots_[slot].materialID : parkedMaterialIds_[slot];
    return id.GetLength() != 0 ? id.GetWideCharArray() : L"";
  }
  if (const int32_t slot = SlotOfMeshData(index); slot >= 0) {
    if (static_cast<uint32_t>(slot) >= slots_.size()) return nullptr;
    SSystem::SCriticalSection::ScopedLock lock(&bufferLock_);
    return slots_[slot].meshData->Serialize().text.GetWideCharArray();
  }
  return ItemBasicSerializer::GetStringValue(index);
}

void S3DMeshBufferItemSerializer::SetStringValue(int64_t index, const wchar_t *text) {
  if (index == indexDynamicMesh) {
    const int32_t mode = ChoiceOf(kModes, text);
    // An unknown name is ignored. A real change of mode marks the mesh, because the modes differ
    // in when controllers run and whether the result is merged, and old buffer contents would not
    // fit the new mode.
    if (mode >= 0 && mode != mode_) {
      mode_ = mode;
      meshChanged_ = true;
    }
    return;
  }
  if (index == indexSortingMethod || index == indexCullingMethod) {
    const int32_t choice = ChoiceOf(index == indexSortingMethod ? kSortings : kCullings, text);
    // Neither choice alters the mesh, so no change mark is set.
    if (choice >= 0) (index == indexSortingMethod ? instancing_.sortingMode : instancing_.cullingMode) = choice;
    return;
  }
  if (index == indexInstancing) {
    SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
    S3DInstancingItemInterface::SetInstancesText(instancing_, text);
    colliderChanged_ = true;
    return;
  }
  if (const int32_t slot = SlotOfMaterial(index); slot >= 0) {
    SSystem::SString &id =
        static_cast<uint32_t>(slot) < slots_.size() ? slots_[slot].materialID : parkedMaterialIds_[slot];
    // Setting the same id again avoids a lookup of all slots.
    if (id.Compare(text != nullptr ? text : L"") == 0) return;
    id.AssignWide(text != nullptr ? text : L"");
    ResolveMaterials();
    return;
  }
  if (const int32_t slot = SlotOfMeshData(index); slot >= 0) {
    // Unlike a material id, mesh data for a slot beyond the count is dropped, not parked.
    if (static_cast<uint32_t>(slot) >= slots_.size()) return;
    SSystem::SCriticalSection::ScopedLock lock(&bufferLock_);
    slots_[slot].meshData->ReadBase64Text(text);
    meshChanged_ = colliderChanged_ = true;
    return;
  }
  ItemBasicSerializer::SetStringValue(index, text);
}

// For mesh data the caller asks in steps: a null buffer returns the full size, a size of 16
// returns just the header, and otherwise the size must equal the full size. With 100 bytes in all,
// the header's third word is 100 - 16 = 84. Zero means failure, including a total that does not
// fit 32 bits.
uint32_t S3DMeshBufferItemSerializer::GetValue(void *buffer, uint32_t size, int64_t index) {
  if (index == indexInstancing) {
    SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
    return S3DInstancingItemInterface::GetInstancesBlock(instancing_, buffer, size);
  }
  const int32_t slot = SlotOfMeshData(index);
  if (slot < 0) return ItemBasicSerializer::GetValue(buffer, size, index);
  if (static_cast<uint32_t>(slot) >= slots_.size()) return 0;
  SSystem::SCriticalSection::ScopedLock lock(&bufferLock_);
  S3DMeshDataBlockList &list = *slots_[slot].meshData;
  // Filled in by MeasureBinary and passed on to WriteBinary, so that the list is written under the
  // terms it was measured with.
  uint32_t d = 0;
  const uint64_t total = list.MeasureBinary(&d);
  if (total > UINT32_MAX) return 0;
  if (buffer == nullptr) return static_cast<uint32_t>(total);
  if (size == 16) {
    // The item's own tag, whatever tag the data was read with.
    const uint32_t header[4] = {S3DMeshDataBlockList::kTagMeshBuffer, 0, static_cast<uint32_t>(total - 16), 0};
    std::memcpy(buffer, header, 16);
    return 16;
  }
  // The data may have changed since the caller asked for the size; a stale size is refused rather
  // than written short or past the buffer.
  if (size != total) return 0;
  return list.WriteBinary(static_cast<uint8_t *>(buffer), size, d) ? size : 0;
}

uint32_t S3DMeshBufferItemSerializer::SetValue(int64_t index, const void *buffer, uint32_t size) {
  if (index == indexInstancing) {
    SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
    // A block that does not cover its records leaves the instances as they were.
    uint64_t taken = 0;
    if (!S3DInstancingItemInterface::SetInstancesBlock(instancing_, static_cast<const uint8_t *>(buffer), size, &taken))
      return 0;
    colliderChanged_ = true;
    // The bytes the block covers, as the other instancing owners answer.
    return static_cast<uint32_t>(taken);
  }
  const int32_t slot = SlotOfMeshData(index);
  if (slot < 0) return ItemBasicSerializer::SetValue(index, buffer, size);
  if (static_cast<uint32_t>(slot) >= slots_.size()) return 0;
  SSystem::SCriticalSection::ScopedLock lock(&bufferLock_);
  const bool read = slots_[slot].meshData->ReadBinary(static_cast<const uint8_t *>(buffer), size);
  // Set even when the read failed, so the buffers and the collider follow whatever the list holds
  // afterwards.
  meshChanged_ = colliderChanged_ = true;
  return read ? size : 0;
}

bool S3DMeshBufferItemSerializer::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  const wchar_t *const *names = index == indexDynamicMesh     ? kModes
                                : index == indexSortingMethod ? kSortings
                                : index == indexCullingMethod ? kCullings
                                                              : nullptr;
  if (names != nullptr) {
    for (int i = 0; i < 3; ++i) choices.AddCopy(names[i]);
    return true;
  }
  if (SlotOfMaterial(index) >= 0) {
    if (S3DSceneComposer *composer = GetComposer()) {
      // Names the caller already had in the list keep their places; sorting starts behind them.
      const uint32_t first = choices.GetLength();
      S3DSceneComposer::ListMaterialNames(choices, composer->GetResourceAssets().materialLibrary);
      // Each library lists its own ids in order; those of its parent and reference libraries
      // follow them, so the whole list is ordered here.
      const auto before = [](const SSystem::SString *a, const SSystem::SString *b) {
        static const SSystem::SString empty;
        // A null entry is ordered like an empty id instead of being dereferenced.
        return CompareComposerIds(a != nullptr ? *a : empty, b != nullptr ? *b : empty) < 0;
      };
      SSystem::SString **items = choices.GetData();
      std::stable_sort(items + first, items + choices.GetLength(), before);
    }
    return true;
  }
  return ItemBasicSerializer::ListValueChoices(index, choices);
}

// Looks up every slot's id again. Without a composer, with an empty id or with an unknown one the
// slot can end up without a material, and OnDraw then leaves it out.
void S3DMeshBufferItemSerializer::ResolveMaterials() {
  S3DSceneComposer *composer = GetComposer();
  S3DMaterialLibrary *library = composer != nullptr ? &composer->GetResourceAssets().materialLibrary : nullptr;
  SSystem::SCriticalSection::ScopedLock lock(&bufferLock_);
  for (Slot &slot : slots_) {
    slot.material = nullptr;
    // The buffer lets go of the old material at once, before the library is asked;
    // RefillStaticMeshes attaches the new one.
    slot.buffer->AttachDefaultMaterial(nullptr);
    if (library != nullptr && slot.materialID.GetLength() != 0) {
      slot.material = library->GetMaterialAs(slot.materialID.GetWideCharArray());
    }
  }
}

uint32_t S3DMeshBufferItemSerializer::CollectSequenceFlags(int32_t frame, uint32_t mask) {
  const uint32_t flags = ItemBasicSerializer::CollectSequenceFlags(frame, mask);
  if ((mask & 1) != 0) ResolveMaterials();
  return flags;
}

void S3DMeshBufferItemSerializer::NotifyControllerAttached(S3DSceneComposer::Controller *controller, void *argument) {
  // What a controller has appended cannot be taken out singly, so a mesh controller that comes or
  // goes forces a complete refill. Other controllers do not touch the buffers.
  if (dynamic_cast<MeshInterface *>(controller) != nullptr) meshChanged_ = true;
  ItemBasicSerializer::NotifyControllerAttached(controller, argument);
}

void S3DMeshBufferItemSerializer::NotifyControllerDetached(S3DSceneComposer::Controller *controller, void *argument) {
  if (dynamic_cast<MeshInterface *>(controller) != nullptr) meshChanged_ = true;
  ItemBasicSerializer::NotifyControllerDetached(controller, argument);
}

void S3DMeshBufferItemSerializer::ApplySequencers(int32_t mode, double position) {
  ItemBasicSerializer::ApplySequencers(mode, position);
  // Dynamic geometry may differ at each position, so a collider made from it is out of date
  // whatever the mode argument is.
  if (mode_ == modeDynamic) colliderChanged_ = true;
  if (mode != 3) return;
  meshChanged_ = true;
  CollectFrameInstances();
  // Taken in the same order as in CollectFrameInstances, the serializer's lock before the
  // instancing lock; the opposite order could deadlock with it.
  SSystem::SCriticalSection::ScopedLock serializer(&lock_);
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  // Observers are given the collected list alone, so it is passed on only when it begins with the
  // static instances.
  if (!instancing_.staticsLeadCollected) return;
  for (S3DSceneComposer::Controller *controller : controllers_) {
    if (controller == nullptr || controller->IsDisabled()) continue;
    if (auto *potential = BSLCast<S3DPotentialInstancingInterface>(controller)) {
      potential->ObservePotentialInstances(instancing_.collectedMatrices.items, instancing_.collectedColours.items,
                                           instancing_.collectedMatrices.count);
    }
  }
}

// Returns true only if the buffers were emptied and filled again. OnCollectRenderResources relies
// on this to run the controllers once per refill. Dynamic mode refills on every call, the other
// modes only after a change.
bool S3DMeshBufferItemSerializer::RefillStaticMeshes() {
  if (mode_ != modeDynamic && !meshChanged_) return false;
  SSystem::SCriticalSection::ScopedLock lock(&bufferLock_);
  for (uint32_t i = 0; i < materialCount_ && i < slots_.size(); ++i) {
    S3DVertexBuffer *buffer = slots_[i].buffer.get();
    buffer->AttachDefaultMaterial(slots_[i].material);
    buffer->ClearBuffer();
    // A transformation left over from an earlier build would otherwise move the stored mesh data
    // added next.
    buffer->ResetTransformation();
    slots_[i].meshData->AddToVertexBuffer(buffer);
  }
  meshChanged_ = false;
  colliderChanged_ = true;
  // Tells an indirect builder that its geometry is gone: S3DIndirectMeshBuilderSerializer compares
  // this count with the one it last built for and appends again only when they differ.
  ++refills_;
  return true;
}

// With build set, controllers append their geometry, which needs freshly refilled buffers unless
// doubling is wanted; without it they update what is already there. The buffer lock is held
// throughout, so the slot pointers stay valid during the calls.
void S3DMeshBufferItemSerializer::CallMeshControllers(bool build, S3DScene *scene) {
  CommitControllerChanges();
  // A script controller may remove or add controllers from its call.
  ControllerPass pass(*this);
  SSystem::SCriticalSection::ScopedLock lock(&bufferLock_);
  S3DVertexBufferInterface *const *buffers = PrepareControllerBuffers();
  // The size is read anew in each round because the list may grow during a call, and a null entry
  // fails the cast below and is skipped.
  for (size_t i = 0; i < controllers_.size(); ++i) {
    S3DSceneComposer::Controller *controller = controllers_[i];
    auto *mesh = dynamic_cast<MeshInterface *>(controller);
    if (mesh == nullptr || controller->IsDisabled()) continue;
    if (build) {
      mesh->BuildMesh(scene, this, buffers, materialCount_);
    } else {
      mesh->UpdateMesh(scene, this, buffers, materialCount_);
    }
  }
}

S3DVertexBufferInterface *const *S3DMeshBufferItemSerializer::PrepareControllerBuffers() {
  // CallMeshControllers and the indirect builder already hold this lock when they call, so it must
  // allow the same thread to enter again.
  SSystem::SCriticalSection::ScopedLock lock(&bufferLock_);
  // Filled with null first, so the array has materialCount_ entries whatever happens, and a caller
  // can skip an entry without a buffer. The item owns the array, and the next call overwrites it.
  controllerBuffers_.assign(materialCount_, nullptr);
  for (uint32_t i = 0; i < materialCount_ && i < slots_.size(); ++i) controllerBuffers_[i] = slots_[i].buffer.get();
  return controllerBuffers_.data();
}

void S3DMeshBufferItemSerializer::MergeSlots() {
  SSystem::SCriticalSection::ScopedLock lock(&bufferLock_);
  for (uint32_t i = 0; i < materialCount_ && i < slots_.size(); ++i) MergeVertexBufferMeshes(slots_[i].buffer.get());
}

void S3DMeshBufferItemSerializer::CollectFrameInstances() {
  CommitControllerChanges();
  SSystem::SCriticalSection::ScopedLock serializer(&lock_);
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  // The lists run in parallel, so all are emptied together. Only the counts are reset, which makes
  // repeated calls within a frame start afresh instead of piling up; instances appended from
  // outside before this point are dropped as well.
  instancing_.collectedMatrices.count = 0;
  instancing_.collectedColours.count = 0;
  instancing_.collectedOwners.count = 0;
  instancing_.collectedSources.count = 0;
  S3DInstancingItemInterface::CollectInstances(instancing_, this);
}

void S3DMeshBufferItemSerializer::PrepareInScene(S3DScene *scene) {
  CollectFrameInstances();
  // The controllers of a dynamic mesh run later, in render phase 2. Here the buffers are only
  // emptied and given the stored data for them to append to.
  if (mode_ == modeDynamic) {
    RefillStaticMeshes();
    return;
  }
  if (!meshChanged_) return;
  RefillStaticMeshes();
  CallMeshControllers(true, scene);
  // Merging comes last so that it includes the controllers' geometry. An updatable mesh is left
  // unmerged, because its controllers come back to it in phase 2.
  if (mode_ == modeStatic) MergeSlots();
}

void S3DMeshBufferItemSerializer::OnRenderPhase(S3DScene *scene, int32_t phase) {
  ItemBasicSerializer::ItemSerializer::OnRenderPhase(scene, phase);
  if (phase == 3) {
    SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
    // Reset even when nothing is sorted or culled, so an earlier mapping does not outlive a change
    // of those settings.
    S3DInstancingItemInterface::ResetPickIndexMap(instancing_);
    if (SortsOrCulls()) {
      S3DSceneComposer::Matrix3 m;
      S3DSceneComposer::Vector3 p;
      GetGlobalTransformation(m, p);
      // Fills the visible lists that DrawSlot uses. The extra angle is given in degrees and passed
      // in radians: 10 becomes about 0.1745.
      S3DInstancingItemInterface::CullAndSortInstances(instancing_, scene, m.m, p.v, static_cast<float>(cullingOffset_),
                                                       static_cast<float>(cullingAngleGap_ * 3.14159265358979323846 / 180));
    }
    return;
  }
  if (phase != 2) return;
  // A static mesh has nothing to do here; its controllers ran when the buffers were refilled.
  if (mode_ == modeDynamic) {
    CallMeshControllers(true, scene);
  } else if (mode_ == modeUpdatable) {
    CallMeshControllers(false, scene);
  }
}

void S3DMeshBufferItemSerializer::OnCollectRenderResources(S3DRenderDevice *device, uint64_t flags) {
  ItemBasicSerializer::ItemSerializer::OnCollectRenderResources(device, flags);
  CollectFrameInstances();
  // Controllers only append: building again into buffers that were not refilled would
  // double their geometry.
  if (RefillStaticMeshes()) {
    CallMeshControllers(true, GetScene());
    if (mode_ == modeStatic) MergeSlots();
  }
  // Placed after the refill and the controllers, because the collider is copied from the finished
  // buffers and a refill itself marks it as changed.
  if (colliderEnabled_ && colliderChanged_) RebuildCollider();
  // Without a device the meshes and the collider are still brought up to date; only the commit is
  // left out.
  if (device == nullptr) return;
  for (uint32_t i = 0; i < materialCount_ && i < slots_.size(); ++i) device->CommitVertexBuffer(slots_[i].buffer.get(), 10);
}

// Copies the chosen slots into the collision object, which has to be emptied first or the previous
// mesh would remain. The user data ties the collider to this item.
void S3DMeshBufferItemSerializer::RebuildCollider() {
  SSystem::SCriticalSection::ScopedLock lock(&bufferLock_);
  collision_->ClearBuffer();
  collision_->ResetTransformation();
  collision_->AttachMeshUserData(this);
  collision_->SetUserClassesMask(static_cast<uint32_t>(colliderClasses_));
  // Adds the bit of the render class to the extra phases: an extra mask of 0xC with class 1 gives
  // 0xC + 0x2 = 0xE. Masking with 31 keeps the shift below 32, where it would be undefined.
  collision_->SetSceneClassesMask(GetExtraPhaseMask() | (1u << (static_cast<uint32_t>(GetRenderClass()) & 31)));
  for (uint32_t i = 0; i < materialCount_ && i < slots_.size(); ++i) {
    // One mask bit per slot: 0x5 takes slots 0 and 2.
    if ((colliderMask_ & (1u << i)) != 0) slots_[i].buffer->RenderBufferTo(collision_.get(), 0, 0, -1, 0, nullptr, nullptr);
  }
  colliderChanged_ = false;
}

void S3DMeshBufferItemSerializer::OnPreRender(S3DScene *scene, S3DRenderBufferInterface *buffer) {
  ItemBasicSerializer::ItemSerializer::OnPreRender(scene, buffer);
  if (!colliderEnabled_) return;
  // Catches changes made since the last collection of resources. The collider must be current
  // before it is added below.
  if (colliderChanged_) RebuildCollider();
  auto *set = buffer != nullptr ? BSLCast<S3DCollision>(static_cast<BSLObject *>(buffer)) : nullptr;
  // Only a collision set takes colliders; for any other buffer, or none, the work ends here.
  if (set == nullptr) return;
  set->SetUserClassesMask(static_cast<uint32_t>(colliderClasses_));
  if (!instancingEnabled_) {
    // One collider for the item itself, without an instance matrix and with user value 0.
    set->AddColliderObject(collision_.get(), nullptr, 0);
    return;
  }
  // Each instance opaque enough collides; the user value names it (statics first).
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  // The opacity compared is one byte, at most 255, so a threshold of 256 switches every instance
  // off and 0 lets every instance through. At 128 an opacity of 0x80 collides and 0x7F does not.
  const uint32_t threshold = static_cast<uint32_t>(std::clamp(collisionAlpha_, 0, 256));
  set->BeginBatchBuild();
  // When the collected list already begins with the statics, counting them here would add them
  // twice. The numbering is the same either way: with 3 statics and 2 others, the statics are 0 to
  // 2 and the others 3 and 4.
  const uint32_t statics = instancing_.staticsLeadCollected ? 0 : instancing_.staticMatrices.count;
  for (uint32_t i = 0; i < statics; ++i) {
    // The colour list may be shorter than the matrix list; instances beyond its end use the
    // default colour.
    const Color3D colour = i < instancing_.staticColours.count ? instancing_.staticColours.items[i] : kInstanceDefaultColour;
    if ((colour.rgbMul >> 24) >= threshold) set->AddColliderObject(collision_.get(), instancing_.staticMatrices.items[i].m, i);
  }
  for (uint32_t j = 0; j < instancing_.collectedMatrices.count; ++j) {
    if ((instancing_.collectedColours.items[j].rgbMul >> 24) >= threshold) {
      set->AddColliderObject(collision_.get(), instancing_.collectedMatrices.items[j].m, uint64_t{statics} + j);
    }
  }
  set->EndBatchBuild();
}

void S3DMeshBufferItemSerializer::OnDraw(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) {
  ItemBasicSerializer::ItemSerializer::OnDraw(scene, context, drawFlags);
  if (context == nullptr) return;
  for (uint32_t i = 0; i < materialCount_ && i < slots_.size(); ++i) {
    S3DMaterial *material = slots_[i].material;
    if ((visibleMask_ & (1u << i)) == 0 || material == nullptr) continue;
    // A material whose shading flags share a bit with drawFlags is left out of this draw, so the
    // caller chooses by these flags which materials appear.
    if ((material->GetSurfaceAttribute().flagsShading & drawFlags) != 0) continue;
    DrawSlot(context, material, slots_[i].buffer.get());
  }
}

void S3DMeshBufferItemSerializer::DrawSlot(S3DRenderContextInterface *context, S3DMaterial *material,
                                           S3DVertexBuffer *buffer) {
  if (!instancingEnabled_) {
    context->AddVertexBuffer(material, 0, buffer, 0, -1, 0, nullptr, nullptr);
    return;
  }
  // One call a list: the sorted or culled one, else the statics and this frame's instances.
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  auto draw = [&](const SSystem::SArray<S3DInstanceMatrix> &matrices, const SSystem::SArray<Color3D> &colours) {
    // Besides saving a call, this guards the access to the first matrix below.
    if (matrices.count == 0) return;
    // Colours are passed only if there is one for each matrix, since the context is told just the
    // matrix count. A shorter list is ignored as a whole.
    const Color3D *c = colours.count >= matrices.count ? colours.items : nullptr;
    context->AddVertexBuffer(material, 0, buffer, 0, -1, matrices.count, matrices.items[0].m, c);
  };
  // The visible lists already hold the result for all instances, so drawing the others too would
  // show them twice.
  if (SortsOrCulls()) {
    draw(instancing_.visibleMatrices, instancing_.visibleColours);
    return;
  }
  // Statics that lead the collected list are drawn with it in the next call.
  if (!instancing_.staticsLeadCollected) draw(instancing_.staticMatrices, instancing_.staticColours);
  draw(instancing_.collectedMatrices, instancing_.collectedColours);
}

void S3DMeshBufferItemSerializer::AppendFrameInstances(const S3DInstanceMatrix *matrices, const Color3D *colours,
                                                       uint64_t count, S3DSceneComposer::ItemSerializer *owner) {
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  // Feeders looping within a frame cannot grow the list without end.
  const uint64_t held = instancing_.collectedMatrices.count;
  // Also keeps the unsigned subtraction below from wrapping around. With room for 10 more and 25
  // offered, the first 10 are kept and the rest dropped without notice.
  if (held >= kMaxFrameInstances) return;
  S3DInstancingItemInterface::AppendInstances(instancing_, matrices, colours, std::min(count, kMaxFrameInstances - held),
                                              owner);
}

void S3DMeshBufferItemSerializer::AddTemporaryInstances(const S3DInstanceMatrix *matrices, const Color3D *colours,
                                                        uint64_t count, S3DSceneComposer::ItemSerializer *source) {
  if (count == 0 || matrices == nullptr) return;
  // The buffer lock comes before the instancing lock taken in AppendFrameInstances, the same order
  // as in the particle methods below.
  SSystem::SCriticalSection::ScopedLock lock(&bufferLock_);
  AppendFrameInstances(matrices, colours, count, source);
}

// A mesh buffer has no duration of its own: it answers false and, if a place for it is given, zero
// seconds.
bool S3DMeshBufferItemSerializer::GetAnimationDuration(double *seconds) {
  if (seconds != nullptr) *seconds = 0;
  return false;
}

// Inverts the global transformation as adjugate over determinant. For a scale of 2 the adjugate's
// diagonal is 4 and the determinant 8, so the matrix gets 4 / 8 = 0.5; with a position of (10, 0,
// 0) the translation becomes (-5, 0, 0).
void S3DMeshBufferItemSerializer::GetInverseTransformation(double matrix[9], double translation[3]) {
  S3DSceneComposer::Matrix3 g;
  S3DSceneComposer::Vector3 p;
  GetGlobalTransformation(g, p);
  const double *a = g.m;
  const double adj[9] = {
      a[4] * a[8] - a[5] * a[7], a[2] * a[7] - a[1] * a[8], a[1] * a[5] - a[2] * a[4],
      a[5] * a[6] - a[3] * a[8], a[0] * a[8] - a[2] * a[6], a[2] * a[3] - a[0] * a[5],
      a[3] * a[7] - a[4] * a[6], a[1] * a[6] - a[0] * a[7], a[0] * a[4] - a[1] * a[3],
  };
  double d = 1.0 / (a[0] * adj[0] + a[1] * adj[3] + a[2] * adj[6]);
  // A matrix that cannot be inverted has determinant 0, and 1 / 0 is infinite. With d set to 0 the
  // results are zeros instead of infinities or NaN.
  if (!std::isfinite(d)) d = 0;
  for (int i = 0; i < 9; ++i) matrix[i] = d * adj[i];
  for (int r = 0; r < 3; ++r) {
    // Uses the inverse matrix just written, so the loop above has to be finished first.
    translation[r] = -(matrix[3 * r] * p.v[0] + matrix[3 * r + 1] * p.v[1] + matrix[3 * r + 2] * p.v[2]);
  }
}

void S3DMeshBufferItemSerializer::AddParticleSprites(uint64_t count, const float *positions, const int64_t *,
                                                     const uint32_t *colours, const float *sizes,
                                                     const float *orientations, const float *aspects) {
  if (count == 0 || positions == nullptr) return;
  // Guards the two scratch arrays, which are shared with AddParticleInstances and must stay
  // untouched until the instances have been appended.
  SSystem::SCriticalSection::ScopedLock lock(&bufferLock_);
  // Clamped before the resize, so a huge count cannot allocate more than a frame could accept
  // anyway.
  count = std::min(count, kMaxFrameInstances);
  particleMatrices_.resize(count);
  particleColours_.resize(count);
  S3DParticleSpriteInstances(count, positions, colours, sizes, orientations, aspects, particleMatrices_.data(),
                             particleColours_.data());
  AppendFrameInstances(particleMatrices_.data(), particleColours_.data(), count, this);
}

void S3DMeshBufferItemSerializer::AddParticleInstances(uint64_t count, const float *positions,
                                                       const S3DParticleSerializer::ParticleInstance *instances,
                                                       const int64_t *, const uint32_t *colours,
                                                       const float *matrices) {
  if (count == 0 || positions == nullptr || instances == nullptr) return;
  SSystem::SCriticalSection::ScopedLock lock(&bufferLock_);
  count = std::min(count, kMaxFrameInstances);
  particleMatrices_.resize(count);
  particleColours_.resize(count);
  // The conversion may yield fewer instances than the arrays have room for, so only the n it
  // reports are appended; entries after them are not part of the result.
  const uint64_t n = S3DParticleRunInstances(count, positions, instances, colours, matrices, particleMatrices_.data(),
                                             particleColours_.data());
  AppendFrameInstances(particleMatrices_.data(), particleColours_.data(), n, this);
}

}  // namespace MovenaGL
