#include "scene3d/mesh_editor/items/s3d_mesh_editor_serializer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>

#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/mesh_editor/items/s3d_bone_weight_auto_map.h"
#include "scene3d/mesh_editor/items/s3d_item_frame_math.h"
#include "scene3d/mesh_editor/items/s3d_patch_instance_transform.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "scene3d/mesh_editor/skeleton/s3d_bone_serializer.h"
#include "scene3d/model/s3d_material_library.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;
using Self = S3DMeshEditorSerializer;
using Patch = S3DMeshEditor::Patch;

BSLObject *CreateMeshEditorItem() { return static_cast<MGLObject *>(static_cast<S3DScene::Item *>(new Self)); }

const C::ParameterDescriptor kMeshEditorEntries[] = {
    {L"mesh_editor", C::typeBinary, 0x1001, L"メッシュエディタ", nullptr, 0, 0},
    {L"mesh_primitive_type", C::typeSelector, 0x100D, L"プリミティブ", nullptr, 0, 0},
    {L"mesh_edge_method", C::typeSelector, 0x100D, L"稜線分割",
     L"稜線の分割方法を指定します\n"
     L"partial_edge: 稜線ごとに法線の分割を判定\n"
     L"all_smooth: 全頂点の法線を分割しない\n"
     L"all_div_points: 全頂点を面毎に分割する（但し法線はスムージング）\n"
     L"all_flat: 全頂点を面毎に分割する（法線はフラット）\n",
     0, 0},
    {L"mesh_edge_by_angle", C::typeBoolean, 0x1001, L"稜線角度を使用", L"稜線法線を指定角度以上で分割するか指定します", 0,
     0},
    {L"mesh_edge_angle", C::typeScalar, 0x1041, L"稜線角度を使用", L"稜線法線を指定角度以上で分割するか指定します", 0,
     180},
    {L"mesh_div_ahead", C::typeBoolean, 0x1001, L"メッシュ細分化前処理", L"メッシュ細分化処理をコントローラーより前に行う",
     0, 0},
    {L"mesh_div_method", C::typeSelector, 0x100D, L"メッシュ細分化法",
     L"メッシュの細分化メソッドを指定します\n"
     L"lerp: 線形補完\n"
     L"bezier: ベジェ補完\n",
     0, 0},
    {L"mesh_div_horz", C::typeInteger, 0x1001, L"メッシュ水平細分化", nullptr, 0, 0},
    {L"mesh_div_vert", C::typeInteger, 0x1001, L"メッシュ垂直細分化", nullptr, 0, 0},
    {L"material0", C::typeCommand, 0x1005, L"マテリアル[0]", L"描画に使用するマテリアルを指定します", 0, 0},
    {L"material1", C::typeCommand, 0x1005, L"マテリアル[1]", L"描画に使用するマテリアルを指定します", 0, 0},
    {L"material2", C::typeCommand, 0x1005, L"マテリアル[2]", L"描画に使用するマテリアルを指定します", 0, 0},
    {L"material3", C::typeCommand, 0x1005, L"マテリアル[3]", L"描画に使用するマテリアルを指定します", 0, 0},
    {L"enable_collider", C::typeBoolean, 0x1001, L"当たり判定生成", L"メッシュを当たり判定として設定します", 0, 0},
    {L"enable_collider_all", C::typeBoolean, 0x1001, L"全メッシュ当たり判定", L"全てのメッシュを当たり判定として設定します",
     0, 0},
    {L"collider_classes", C::typeInteger, 0x1021, L"衝突フラグ",
     L"当たり判定の対象を判別するためのビット集合を指定する。\n"
     L"システム既定値として 0x01 が形状、0x02 が移動障壁として定義済み。\n"
     L"0x04 は当たり判定（敵）、0x08 は（敵）攻撃当たり判定、0x10 はイベント発生判定として推奨。\n"
     L"0x10～0x80 は未定義の予約領域で、0x0100 以上がユーザー領域である。",
     0, 0},
    {L"collision_alpha", C::typeInteger, 0x1001, L"当たり判定α閾値",
     L"インスタンスのα値がこの値以上の時に当たり判定を有効にする", 0, 0},
    {L"col_div_horz", C::typeInteger, 0x1001, L"当たり判定メッシュ水平細分化", nullptr, 0, 0},
    {L"col_div_vert", C::typeInteger, 0x1001, L"当たり判定メッシュ垂直細分化", nullptr, 0, 0},
    {L"freeze_mesh", C::typeBoolean, 0x1001, L"メッシュ固定化", L"メッシュの動的な変形・生成を無効化し、メッシュを固定します",
     0, 0},
    {L"enable_bone", C::typeBoolean, 0x1001, L"ボーン変形有効", L"ボーン変形を有効化します", 0, 0},
    {L"bone_ref", C::typeCommand, 0x1005, L"ボーン参照", L"ボーン変形に参照するルートボーンを指定します", 0, 0},
    {L"bone_auto_map", C::typeBoolean, 0x1101, L"ボーンから自動的にウェイトマップ作成", nullptr, 0, 0},
    {L"bone_clear_map", C::typeBoolean, 0x1101, L"ボーン用ウェイトマップ削除", nullptr, 0, 0},
    {L"bone_matrix_map", C::typeBoolean, 0x1101, L"ボーン用行列を現在の値に設定", nullptr, 0, 0},
    {L"bone_normalize_weight", C::typeBoolean, 0x1101, L"ボーン・ウェイトマップを正規化", nullptr, 0, 0},
    {L"bone_optimize_weight", C::typeBoolean, 0x1101, L"ボーン・ウェイトマップを最適化", nullptr, 0, 0},
    {L"instancing", C::typeBinary, 0x1001, L"インスタンス", nullptr, 0, 0},
    {L"sort_instance", C::typeBoolean, 0x1001, L"インスタンス・ソート", nullptr, 0, 0},
    {L"bake_instance_to_mesh", C::typeBoolean, 0x1101, L"インスタンスをメッシュにベイク", L"インスタンスをメッシュにベイクします",
     0, 0},
};
static_assert(sizeof(kMeshEditorEntries) / sizeof(kMeshEditorEntries[0]) == Self::indexEnd - Self::indexMeshEditor);

const wchar_t *const kPrimitiveNames[] = {L"point", L"edge", L"line", L"triangle"};
const wchar_t *const kEdgeMethodNames[] = {L"partial_edge", L"all_smooth", L"all_div_points", L"all_flat"};
const wchar_t *const kDivMethodNames[] = {L"lerp", L"bezier"};

constexpr uint32_t kOtherPrimitives = S3DMeshEditor::kOtherPrimitives;
constexpr uint32_t kEveryEdgeOnce = S3DMeshEditor::kEveryEdgeOnce;

// The index of the exact name, or -1 (also for null).
template <size_t N>
int32_t NameIndex(const wchar_t *const (&names)[N], const wchar_t *text) {
  if (text == nullptr) return -1;
  for (size_t i = 0; i < N; ++i) {
    if (std::wcscmp(names[i], text) == 0) return static_cast<int32_t>(i);
  }
  return -1;
}

bool SameText(const SSystem::SString &stored, const wchar_t *text) {
  if (text == nullptr || text[0] == 0) return stored.IsEmpty();
  return stored.Compare(text) == 0;
}

// Ascending by UTF-16 units, a text before every longer text that begins with it.
bool TextBefore(const SSystem::SString *a, const SSystem::SString *b) {
  const uint32_t na = a != nullptr ? a->GetLength() : 0, nb = b != nullptr ? b->GetLength() : 0;
  for (uint32_t i = 0; i < na && i < nb; ++i) {
    const char16_t x = a->GetText()[i], y = b->GetText()[i];
    if (x != y) return x < y;
  }
  return na < nb;
}

S3DMaterial *DefaultMaterial() { return &S3DMaterial::DefaultMaterial(); }

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DMeshEditorSerializer, "MovenaGL::S3DMeshEditorSerializer", CreateMeshEditorItem,
                              S3DSceneComposer::ItemBasicSerializer, S3DMeshEditorBridge,
                              S3DParticleSerializer::RenderTarget,
                              S3DInstancingItemInterface)

const S3DSceneComposer::ParameterDescriptorTable S3DMeshEditorSerializer::kMeshEditorTable{
    &ItemCommonSerializer::kItemTable, sizeof(kMeshEditorEntries) / sizeof(kMeshEditorEntries[0]), kMeshEditorEntries};

S3DMeshEditorSerializer::S3DMeshEditorSerializer() : ItemBasicSerializer(L"mesh_editor", &kMeshEditorTable) {
  mesh_.buildOptions.flags = S3DMeshEditor::kEdgeAllSmooth | S3DMeshEditor::kEdgeByAngle;
  mesh_.buildOptions.edgeAngle = 30.0f;
  mesh_.buildOptions.horizontalDivision = 1;
  mesh_.buildOptions.verticalDivision = 1;
  mesh_.buildOptions.divisionMethod = 1;
  mesh_.buildOptions.primitiveMode = 4;
  // A new mesh has nothing to build but its stored text is still to be written.
  mesh_.updateMark = 0;
  mesh_.unsavedMark = 1;
  mesh_.outputDelegate = this;
  {
    SSystem::SCriticalSection::ScopedLock serializer(&lock_);
    SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
    S3DInstancingItemInterface::InsertStaticInstanceAt(instancing_, 0, S3DInstanceIdentity(), kInstanceDefaultColour,
                                                       this);
    S3DInstancingItemInterface::StoreStaticInstancesText(instancing_);
  }
  for (uint32_t k = 0; k < kSlots; ++k) {
    materials_[k] = DefaultMaterial();
    buffers_[k] = std::make_unique<S3DVertexBuffer>();
    buffers_[k]->SetBufferControlFlags(buffers_[k]->GetBufferControlFlags() | 0x2);
    colliders_[k] = std::make_unique<S3DCollision>();
  }
  itemFlags_ |= sceneItemPrepare;
  // The "prerender" and "prerender2" classes: the scene calls render phases 2 and 3.
  SetExtraPhaseMask(GetExtraPhaseMask() | 0xC);
}

S3DMeshEditorSerializer::~S3DMeshEditorSerializer() {
  WaitForLockHolders(&instancing_.lock);
  boneLink_.Attach(nullptr);
  boneItem_ = nullptr;
}

S3DVertexBuffer *S3DMeshEditorSerializer::GetSlotBuffer(uint64_t slot) const {
  return slot < kSlots ? buffers_[slot].get() : nullptr;
}

S3DVertexBufferInterface *S3DMeshEditorSerializer::GetLayerVertexBuffer(uint64_t slot) { return GetSlotBuffer(slot); }

void S3DMeshEditorSerializer::GetEditTransformation(Matrix3 &matrix, Vector3 &translation) {
  S3DScene::Item::GetGlobalTransformation(matrix.m, translation.v);
}

S3DCollision *S3DMeshEditorSerializer::GetLayerCollision(uint64_t slot) const {
  return slot < kSlots ? colliders_[slot].get() : nullptr;
}

S3DSceneComposer::ItemSerializer *S3DMeshEditorSerializer::GetBoneItem() const {
  return boneLink_.GetTarget() != nullptr ? boneItem_ : nullptr;
}

S3DMeshEditor::BuildOptions S3DMeshEditorSerializer::DivisionOptions(int32_t horizontal, int32_t vertical) const {
  BuildOptions o = mesh_.buildOptions;
  o.horizontalDivision = static_cast<uint32_t>(std::max(horizontal, 1));
  o.verticalDivision = static_cast<uint32_t>(std::max(vertical, 1));
  return o;
}

// --- parameters ---------------------------------------------------------------------------

double S3DMeshEditorSerializer::GetRealValue(int64_t index) {
  if (index == indexTransparency) return ItemBasicSerializer::GetRealValue(index);
  if (index == indexEdgeAngle) return mesh_.buildOptions.edgeAngle;
  return 0;
}

void S3DMeshEditorSerializer::SetRealValue(int64_t index, double value) {
  if (index == indexTransparency) {
    ItemBasicSerializer::SetRealValue(index, value);
  } else if (index == indexEdgeAngle) {
    const float angle = static_cast<float>(value);
    if (angle == mesh_.buildOptions.edgeAngle) return;  // a NaN always differs
    mesh_.buildOptions.edgeAngle = angle;
    if ((mesh_.buildOptions.flags & S3DMeshEditor::kEdgeByAngle) != 0) MarkMeshChanged();
  }
}

int32_t S3DMeshEditorSerializer::GetIntegerValue(int64_t index) {
  switch (index) {
    case indexRenderPriority: return ItemBasicSerializer::GetIntegerValue(index);
    case indexDivHorz: return divHorz_;
    case indexDivVert: return divVert_;
    case indexColliderClasses: return colliderClasses_;
    case indexCollisionAlpha: return collisionAlpha_;
    case indexColDivHorz: return colDivHorz_;
    case indexColDivVert: return colDivVert_;
    default: return 0;
  }
}

void S3DMeshEditorSerializer::SetIntegerValue(int64_t index, int32_t value) {
  int32_t *division = nullptr;
  switch (index) {
    case indexRenderPriority: ItemBasicSerializer::SetIntegerValue(index, value); return;
    case indexColliderClasses: colliderClasses_ = value; return;
    case indexCollisionAlpha: collisionAlpha_ = value; return;
    case indexDivHorz: division = &divHorz_; break;
    case indexDivVert: division = &divVert_; break;
    case indexColDivHorz: division = &colDivHorz_; break;
    case indexColDivVert: division = &colDivVert_; break;
    default: return;
  }
  if (*division == value) return;
  // No lower bound: a count below 1 is kept and divides as 1.
  *division = std::min(value, kMaxDivision);
  MarkMeshChanged();
}

bool S3DMeshEditorSerializer::GetBooleanValue(int64_t index) {
  switch (index) {
    case indexEdgeByAngle: return (mesh_.buildOptions.flags & S3DMeshEditor::kEdgeByAngle) != 0;
    case indexDivAhead: return divAhead_;
    case indexEnableCollider: return enableCollider_;
    case indexEnableColliderAll: return enableColliderAll_;
    case indexFreezeMesh: return freeze_;
    case indexEnableBone: return enableBone_;
    case indexSortInstance: return instancing_.sortingMode != 0;
    case indexBoneAutoMap:
    case indexBoneClearMap:
    case indexBoneMatrixMap:
    case indexBoneNormalizeWeight:
    case indexBoneOptimizeWeight:
    case indexBakeInstanceToMesh: return false;
    default: return ItemBasicSerializer::GetBooleanValue(index);
  }
}

void S3DMeshEditorSerializer::SetBooleanValue(int64_t index, bool value) {
  switch (index) {
    case indexEdgeByAngle: {
      const uint32_t flags = value ? mesh_.buildOptions.flags | S3DMeshEditor::kEdgeByAngle
                                   : mesh_.buildOptions.flags & ~S3DMeshEditor::kEdgeByAngle;
      if (flags != mesh_.buildOptions.flags) {
        mesh_.buildOptions.flags = flags;
        MarkMeshChanged();
      }
      return;
    }
    case indexDivAhead: divAhead_ = value; return;
    case indexEnableCollider:
      enableCollider_ = value;
      collisionDirty_ = true;
      return;
    case indexEnableColliderAll:
      enableColliderAll_ = value;
      collisionDirty_ = true;
      return;
    case indexFreezeMesh:
      freeze_ = value;
      if (!value) frozenBuilt_ = false;
      return;
    case indexEnableBone:
      enableBone_ = value;
      if (value) MarkMeshChanged();
      return;
    case indexBoneAutoMap: AutoMapBones(); return;
    case indexBoneClearMap: DeleteBoneWeightMaps(); return;
    case indexBoneMatrixMap: MatchBoneMatrices(); return;
    case indexBoneNormalizeWeight: mesh_.NormalizeWeights(); return;
    case indexBoneOptimizeWeight: mesh_.NormalizeStrongestWeights(); return;
    case indexSortInstance: instancing_.sortingMode = value ? 2 : 0; return;
    case indexBakeInstanceToMesh: BakeInstancesToMesh(); return;
    default: ItemBasicSerializer::SetBooleanValue(index, value);
  }
}

const wchar_t *S3DMeshEditorSerializer::GetStringValue(int64_t index) {
  if (index == indexItemClass) return ItemBasicSerializer::GetStringValue(index);
  if (index == indexMeshEditor) {
    if (mesh_.unsavedMark != 0) mesh_.WriteMeshData(mesh_.storedBlocks);
    choiceText_ = mesh_.storedBlocks.Serialize().text;
    const wchar_t *text = choiceText_.GetWideCharArray();
    return text != nullptr ? text : L"";
  }
  if (index == indexPrimitiveType) {
    if ((mesh_.buildOptions.flags & kOtherPrimitives) == 0) return kPrimitiveNames[3];
    if (mesh_.buildOptions.primitiveMode == S3DMeshEditor::kPrimitivePoints) return kPrimitiveNames[0];
    if (mesh_.buildOptions.primitiveMode == S3DMeshEditor::kPrimitiveLines)
      return (mesh_.buildOptions.flags & kEveryEdgeOnce) != 0 ? kPrimitiveNames[1] : kPrimitiveNames[2];
    return kPrimitiveNames[3];
  }
  if (index == indexEdgeMethod) return kEdgeMethodNames[mesh_.buildOptions.flags & S3DMeshEditor::kEdgeMethodMask];
  if (index == indexDivMethod) return mesh_.buildOptions.divisionMethod < 2 ? kDivMethodNames[mesh_.buildOptions.divisionMethod] : nullptr;
  if (index >= indexMaterial0 && index <= indexMaterial3) {
    const wchar_t *text = materialIDs_[index - indexMaterial0].GetWideCharArray();
    return text != nullptr ? text : L"";
  }
  if (index == indexBoneRef) {
    const wchar_t *text = boneRef_.GetWideCharArray();
    return text != nullptr ? text : L"";
  }
  if (index == indexInstancing) {
    SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
    choiceText_ = instancing_.instancesText;
    const wchar_t *text = choiceText_.GetWideCharArray();
    return text != nullptr ? text : L"";
  }
  return nullptr;
}

void S3DMeshEditorSerializer::SetStringValue(int64_t index, const wchar_t *text) {
  switch (index) {
    case indexMeshEditor:
      // Text that does not decode to a block list loads the mesh empty.
      if (!mesh_.storedBlocks.ReadBase64Text(text)) mesh_.storedBlocks.Clear();
      LoadStoredMesh();
      return;
    case indexPrimitiveType: {
      const int32_t choice = NameIndex(kPrimitiveNames, text);
      uint32_t &flags = mesh_.buildOptions.flags;
      if (choice == 0) {
        // "point" leaves the edge bit as it was.
        flags |= kOtherPrimitives;
        mesh_.buildOptions.primitiveMode = S3DMeshEditor::kPrimitivePoints;
      } else if (choice == 1) {
        flags |= kOtherPrimitives | kEveryEdgeOnce;
        mesh_.buildOptions.primitiveMode = S3DMeshEditor::kPrimitiveLines;
      } else if (choice == 2) {
        flags = (flags | kOtherPrimitives) & ~kEveryEdgeOnce;
        mesh_.buildOptions.primitiveMode = S3DMeshEditor::kPrimitiveLines;
      } else {
        flags &= ~(kOtherPrimitives | kEveryEdgeOnce);
        mesh_.buildOptions.primitiveMode = 4;
      }
      MarkMeshChanged();
      collisionDirty_ = true;
      return;
    }
    case indexEdgeMethod: {
      const int32_t choice = NameIndex(kEdgeMethodNames, text);
      if (choice < 0) return;
      const uint32_t flags = (mesh_.buildOptions.flags & ~S3DMeshEditor::kEdgeMethodMask) | static_cast<uint32_t>(choice);
      if (flags == mesh_.buildOptions.flags) return;
      mesh_.buildOptions.flags = flags;
      MarkMeshChanged();
      return;
    }
    case indexDivMethod: {
      const int32_t choice = NameIndex(kDivMethodNames, text);
      if (choice < 0 || static_cast<uint32_t>(choice) == mesh_.buildOptions.divisionMethod) return;
      mesh_.buildOptions.divisionMethod = static_cast<uint32_t>(choice);
      MarkMeshChanged();
      return;
    }
    case indexBoneRef: {
      if (SameText(boneRef_, text)) return;
      boneRef_.AssignWide(text != nullptr ? text : L"");
      LinkBone(boneRef_);
      return;
    }
    case indexInstancing: {
      SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
      S3DInstancingItemInterface::SetInstancesText(instancing_, text);
      collisionDirty_ = true;
      return;
    }
    default: break;
  }
  if (index >= indexMaterial0 && index <= indexMaterial3) {
    SSystem::SString &id = materialIDs_[index - indexMaterial0];
    if (SameText(id, text)) return;
    id.AssignWide(text != nullptr ? text : L"");
    ResolveMaterials();
    return;
  }
  if (index >= indexMeshEditor && index < indexEnd) return;
  ItemBasicSerializer::SetStringValue(index, text);
}

bool S3DMeshEditorSerializer::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  auto add = [&choices](const auto &names) {
    for (const wchar_t *name : names) choices.AddCopy(SSystem::SString(name));
  };
  switch (index) {
    case indexPrimitiveType: add(kPrimitiveNames); return true;
    case indexEdgeMethod: add(kEdgeMethodNames); return true;
    case indexDivMethod: add(kDivMethodNames); return true;
    case indexBoneRef:
      if (S3DSceneComposer::Composition *composition = GetComposition()) {
        composition->ListItemIDs(choices, &S3DBoneSerializer::kClassRecord, nullptr);
      }
      return true;
    default: break;
  }
  if (index >= indexMaterial0 && index <= indexMaterial3) {
    S3DSceneComposer::Composition *composition = GetComposition();
    S3DSceneComposer *composer = composition != nullptr ? composition->GetComposer() : nullptr;
    if (composer != nullptr) S3DSceneComposer::ListMaterialNames(choices, composer->GetResourceAssets().materialLibrary);
    std::sort(choices.items, choices.items + choices.count, TextBefore);
    return true;
  }
  return ItemBasicSerializer::ListValueChoices(index, choices);
}

uint32_t S3DMeshEditorSerializer::GetValue(void *buffer, uint32_t size, int64_t index) {
  if (index == indexInstancing) {
    SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
    return S3DInstancingItemInterface::GetInstancesBlock(instancing_, buffer, size);
  }
  if (index != indexMeshEditor) return ItemBasicSerializer::GetValue(buffer, size, index);
  if (mesh_.unsavedMark != 0) mesh_.WriteMeshData(mesh_.storedBlocks);
  uint32_t directory = 0;
  const uint64_t total = mesh_.storedBlocks.MeasureBinary(&directory);
  if (total > UINT32_MAX || total < 16) return 0;
  if (buffer == nullptr) return static_cast<uint32_t>(total);
  if (size == 16) {
    const uint64_t tag = S3DMeshDataBlockList::kTagMeshEditor;
    const uint32_t words[2] = {static_cast<uint32_t>(total - 16), 0};
    std::memcpy(buffer, &tag, 8);
    std::memcpy(static_cast<uint8_t *>(buffer) + 8, words, 8);
    return 16;
  }
  if (size != total) return 0;
  return mesh_.storedBlocks.WriteBinary(static_cast<uint8_t *>(buffer), size, directory) ? size : 0;
}

uint32_t S3DMeshEditorSerializer::SetValue(int64_t index, const void *buffer, uint32_t size) {
  if (index == indexInstancing) {
    SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
    uint64_t taken = 0;
    // The block must cover its records: a short one answers 0 and changes nothing.
    if (!S3DInstancingItemInterface::SetInstancesBlock(instancing_, static_cast<const uint8_t *>(buffer), size, &taken)) {
      return 0;
    }
    collisionDirty_ = true;
    return static_cast<uint32_t>(taken);
  }
  if (index != indexMeshEditor) return ItemBasicSerializer::SetValue(index, buffer, size);
  if (buffer == nullptr || !mesh_.storedBlocks.ReadBinary(static_cast<const uint8_t *>(buffer), size)) mesh_.storedBlocks.Clear();
  LoadStoredMesh();
  return size;
}

void S3DMeshEditorSerializer::LoadStoredMesh() {
  // The reader keeps no empty grid with a count of lines or columns, which the normal pass would walk.
  mesh_.ReadMeshData(mesh_.storedBlocks);
  collisionDirty_ = true;
}

const wchar_t *S3DMeshEditorSerializer::GetParameterCategoryName(uint32_t category) {
  if (category == 0) return L"基本設定";
  if (category == 1) return L"メッシュ";
  return nullptr;
}

uint32_t S3DMeshEditorSerializer::CollectSequenceFlags(int32_t frame, uint32_t mask) {
  const uint32_t flags = ItemBasicSerializer::CollectSequenceFlags(frame, mask);
  if ((mask & 1) != 0) ResolveMaterials();
  if ((mask & 2) != 0) LinkBone(boneRef_);
  return flags;
}

void S3DMeshEditorSerializer::ExtendNotifyControllers(const wchar_t *text, void *x, void *y, void *z) {
  ItemBasicSerializer::ExtendNotifyControllers(text, x, y, z);
  if (text != nullptr && std::wcscmp(text, L"InitializeItem") == 0) StartupCheck();
}

void S3DMeshEditorSerializer::StartupCheck() {
  S3DSceneComposer::Composition *composition = GetComposition();
  if (composition == nullptr || composition->IsPassive() || freeze_) return;
  S3DSceneComposer *composer = composition->GetComposer();
  if (composer == nullptr) return;
  const wchar_t *id = GetID();
  SSystem::SString message;
  message.Format(L"'%s' はメッシュ固定化されていません。\n", id != nullptr ? id : L"");
  const wchar_t *text = message.GetWideCharArray();
  if (text != nullptr) composer->TraceMessage(text);
}

void S3DMeshEditorSerializer::ResolveMaterials() {
  S3DSceneComposer *composer = nullptr;
  bool looked = false;
  for (uint32_t k = 0; k < kSlots; ++k) {
    materials_[k] = DefaultMaterial();
    if (materialIDs_[k].IsEmpty()) continue;
    if (!looked) {
      composer = GetComposer();
      looked = true;
    }
    if (composer == nullptr) continue;
    materials_[k] = composer->GetResourceAssets().materialLibrary.GetMaterialAs(materialIDs_[k].GetWideCharArray());
    MarkMeshChanged();
  }
}

bool S3DMeshEditorSerializer::LinkBone(const SSystem::SString &id) {
  S3DSceneComposer::ItemSerializer *found = nullptr;
  if (!id.IsEmpty()) {
    S3DSceneComposer::Composition *composition = GetComposition();
    // Without a composition the old link stays.
    if (composition == nullptr) return false;
    SSystem::SString copy(id);
    S3DScene::Space *space = composition->FindItemInIndex(copy.GetWideCharArray());
    found = space != nullptr ? BSLCast<S3DSceneComposer::ItemSerializer>(static_cast<MGLObject *>(space)) : nullptr;
  }
  if (found == GetBoneItem()) return false;
  boneItem_ = found;
  ScenePointReference(boneLink_, found);
  return true;
}

// --- bone actions -------------------------------------------------------------------------

void S3DMeshEditorSerializer::DeleteBoneWeightMaps() {
  for (uint64_t i = 0; i < mesh_.GetWeightMapCount();) {
    const S3DMeshEditor::WeightMapInfo *info = i < mesh_.weightMapInfos.count ? mesh_.weightMapInfos.items[i] : nullptr;
    if (info == nullptr || (info->flags & S3DMeshEditor::kBoneWeightMap) == 0) {
      ++i;
      continue;
    }
    // The editor object moves the selected map down, or drops it with its map.
    mesh_.RemoveWeightMaps(i, 1);
  }
}

void S3DMeshEditorSerializer::AutoMapBones() {
  S3DSceneComposer::Composition *composition = GetComposition();
  if (composition == nullptr) return;
  DeleteBoneWeightMaps();
  if (boneRef_.IsEmpty()) return;
  SSystem::SString copy(boneRef_);
  S3DScene::Space *space = composition->FindItemInIndex(copy.GetWideCharArray());
  auto *bone = space != nullptr ? BSLCast<S3DBoneSerializer>(static_cast<MGLObject *>(space)) : nullptr;
  if (bone == nullptr) return;
  S3DBoneMappingTarget target;
  target.mesh = &mesh_;
  S3DScene::Item::GetGlobalTransformation(target.rotation, target.position);
  target.selectedMap = &mesh_.selectedWeightMap;
  AutoMapBoneWeights(target, *composition, *bone);
}

void S3DMeshEditorSerializer::MatchBoneMatrices() {
  S3DSceneComposer::Composition *composition = GetComposition();
  if (composition == nullptr) return;
  double m[9], p[3];
  S3DScene::Item::GetGlobalTransformation(m, p);
  const S3DMatrix frame = S3DFrameMatrix(m, p);
  S3DMatrix inverse{};
  S3DMatrix::Inverse(&inverse, &frame);
  for (uint64_t i = 0; i < mesh_.GetWeightMapCount() && i < mesh_.weightMapInfos.count; ++i) {
    S3DMeshEditor::WeightMapInfo *info = mesh_.weightMapInfos.items[i];
    SSystem::SString *name = mesh_.weightMapNames.items[i];
    // Maps naming no bone are left as they are.
    if (info == nullptr || name == nullptr || (info->flags & S3DMeshEditor::kBoneWeightMap) == 0) continue;
    S3DScene::Space *space = composition->FindItemInIndex(name->GetWideCharArray());
    if (space == nullptr || BSLCast<S3DBoneSerializer>(static_cast<MGLObject *>(space)) == nullptr) continue;
    double rb[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, pb[3] = {0, 0, 0};
    space->ApplyLinkTransformation(rb, pb);
    S3DMatrix bind = inverse;
    const S3DMatrix bone = S3DFrameMatrix(rb, pb);
    bind.Multiply(&bone);
    std::memcpy(info->matrix, bind.m, sizeof info->matrix);
    mesh_.MarkEdited();
  }
}

// --- instance baking ----------------------------------------------------------------------

void S3DMeshEditorSerializer::BakeInstancesToMesh() {
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  const uint32_t patches = mesh_.GetPatchCount();
  const uint32_t n = instancing_.staticMatrices.count;
  const bool supplied = instancing_.staticsLeadCollected;
  // Instance f as drawn: from the controllers' list while they supply it, else the statics.
  auto instance = [&](uint32_t f, S3DInstanceMatrix &m, Color3D &c) {
    if (supplied && f < instancing_.collectedMatrices.count) {
      m = instancing_.collectedMatrices.items[f];
      c = f < instancing_.collectedColours.count ? instancing_.collectedColours.items[f] : kInstanceDefaultColour;
      return true;
    }
    if (f < instancing_.staticMatrices.count) {
      m = instancing_.staticMatrices.items[f];
      c = f < instancing_.staticColours.count ? instancing_.staticColours.items[f] : kInstanceDefaultColour;
      return true;
    }
    return false;
  };
  // The copies are bounded as a whole: instance lists and meshes come from scene files.
  // Patches count as well as vertices: empty ones still cost a patch each, and every one added is
  // replayed on the linked editors.
  constexpr uint64_t kMaxBakedPatches = uint64_t{1} << 16;
  uint64_t vertices = 0;
  for (uint32_t g = 0; g < patches; ++g) {
    if (const Patch *patch = mesh_.GetPatch(g)) vertices += patch->GetVertexCount();
  }
  if (n > 1 && vertices != 0 && (n - 1) > kMaxBakedVertices / vertices) return;
  if (n > 1 && patches != 0 && (n - 1) > kMaxBakedPatches / patches) return;
  if (n > 1 && patches > 0) {
    for (uint32_t f = 1; f < n; ++f) {
      S3DInstanceMatrix m;
      Color3D c;
      if (!instance(f, m, c)) continue;
      for (uint32_t g = 0; g < patches; ++g) {
        Patch *source = mesh_.GetPatch(g);
        Patch *copy = source != nullptr ? CreatePatch() : nullptr;
        if (copy == nullptr) continue;
        if (!copy->CopyFrom(*source)) {
          delete copy;
          continue;
        }
        copy->name = source->name;
        copy->name += SSystem::SString(static_cast<int64_t>(f), 0, 10);
        copy->changed = copy->geometryChanged = copy->faceMapsChanged = 1;
        S3DApplyInstanceTransform(*copy, m.m, c);
        // Through the bridge, so that linked editors get the copy too.
        AddPatch(copy);
      }
    }
  }
  S3DInstanceMatrix first;
  Color3D firstColour;
  const bool haveFirst = supplied && instancing_.collectedMatrices.count != 0 ? instance(0, first, firstColour)
                                                                              : (n != 0 && instance(0, first, firstColour));
  if (haveFirst) {
    SSystem::SArraySet<SelectPoint> moved;
    for (uint32_t i = 0; i < patches; ++i) {
      Patch *patch = mesh_.GetPatch(i);
      if (patch == nullptr) continue;
      S3DApplyInstanceTransform(*patch, first.m, firstColour);
      for (uint32_t v = 0; v < patch->GetVertexCount(); ++v) moved.Add(SelectPoint{patch, v, 1.0f});
    }
    NotifyUpdateVertex(moved);
  }
  mesh_.MarkEdited();
  for (uint32_t i = n; i > 0; --i) S3DInstancingItemInterface::RemoveStaticInstanceAt(instancing_, i - 1, this);
  S3DInstancingItemInterface::InsertStaticInstanceAt(instancing_, 0, S3DInstanceIdentity(), kInstanceDefaultColour, this);
  S3DInstancingItemInterface::StoreStaticInstancesText(instancing_);
  collisionDirty_ = true;
}

uint64_t S3DMeshEditorSerializer::RefreshOutput(uint64_t, uint64_t) {
  S3DSceneComposer::Composition *composition = GetComposition();
  S3DScene *scene = composition != nullptr ? composition->GetScene() : nullptr;
  if (scene != nullptr) RebuildRenderMesh(scene);
  return 0;
}

}  // namespace MovenaGL
