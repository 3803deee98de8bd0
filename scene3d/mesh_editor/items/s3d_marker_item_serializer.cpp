#include "scene3d/mesh_editor/items/s3d_marker_item_serializer.h"

#include <cmath>
#include <cstring>

#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

BSLObject *CreateMarker() { return static_cast<S3DScene::Item *>(new S3DMarkerItemSerializer); }

const C::ParameterDescriptor kMarkerEntries[] = {
    {L"marker_type", C::typeSelector, 0x101D, L"マーカータイプ", nullptr, 0, 0},
    {L"shape_type", C::typeSelector, 0x101D, L"形状タイプ", nullptr, 0, 0},
    {L"collider_class", C::typeInteger, 0x1001, L"当たり判定クラス",
     L"-1,0～15\n-1:無指定\n0～15:ボーン当たり判定対象番号（ボーン側がビットマスクで対象集合を指定）\nボーン以外の場合；\n"
     L"0:形状・移動障壁, 1:移動障壁, 2:敵当たり判定領域, 3:敵の攻撃当たり判定, 4:イベント発生, 5～7:予約領域, 8～:ユーザー定義",
     0, 0},
    {L"direction", C::typeDirection, 0x1002, L"方向ベクトル", nullptr, 0, 0},
    {L"marker_radius", C::typeScalar, 0x1000, L"マーカー半径", nullptr, 0, 0},
    {L"marker_length", C::typeScalar, 0x1000, L"マーカー長", nullptr, 0, 0},
};

const wchar_t *const kMarkerTypeNames[S3DMarkerItemSerializer::kMarkerTypeCount] = {
    L"position", L"bone_collider", L"collision", L"collider", L"effector"};
const wchar_t *const kShapeNames[S3DMarkerItemSerializer::kShapeTypeCount] = {L"sphere", L"cube", L"tube"};

// The name's index, or -1 for none of them (and for null).
int32_t IndexOfName(const wchar_t *text, const wchar_t *const *names, int32_t count) {
  if (text == nullptr) return -1;
  for (int32_t i = 0; i < count; ++i) {
    if (std::wcscmp(text, names[i]) == 0) return i;
  }
  return -1;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DMarkerItemSerializer, "MovenaGL::S3DMarkerItemSerializer", CreateMarker,
                              S3DSceneComposer::ItemBasicSerializer)

const S3DSceneComposer::ParameterDescriptorTable S3DMarkerItemSerializer::kMarkerTable{
    &S3DSceneComposer::ItemCommonSerializer::kItemTable, sizeof(kMarkerEntries) / sizeof(kMarkerEntries[0]),
    kMarkerEntries};

S3DMarkerItemSerializer::S3DMarkerItemSerializer() : ItemBasicSerializer(L"marker", &kMarkerTable) {
  // A bone collider by default: the marker takes part in the collision pass.
  S3DScene::Item::SetItemFlags(S3DScene::Item::GetItemFlags() | sceneItemPreRender);
  SetRenderClass(9);
}

S3DMarkerItemSerializer::~S3DMarkerItemSerializer() = default;

S3DSceneComposer::Vector3 S3DMarkerItemSerializer::GetVectorValue(int64_t index) {
  switch (index) {
    case indexPosition:
    case indexZoom:
    case indexColorMul:
    case indexColorAdd: return ItemBasicSerializer::GetVectorValue(index);
    case indexDirection: return Vector3{{direction_[0], direction_[1], direction_[2]}};
    default: return Vector3{};
  }
}

void S3DMarkerItemSerializer::SetVectorValue(int64_t index, const Vector3 &value) {
  if (index == indexDirection) {
    std::memcpy(direction_, value.v, sizeof direction_);
  } else {
    ItemBasicSerializer::SetVectorValue(index, value);
  }
}

double S3DMarkerItemSerializer::GetRealValue(int64_t index) {
  if (index == indexTransparency) return ItemBasicSerializer::GetRealValue(index);
  if (index == indexMarkerRadius) return radius_;
  if (index == indexMarkerLength) return length_;
  return 0;
}

void S3DMarkerItemSerializer::SetRealValue(int64_t index, double value) {
  if (index == indexTransparency) {
    ItemBasicSerializer::SetRealValue(index, value);
  } else if (index == indexMarkerRadius) {
    radius_ = value;
  } else if (index == indexMarkerLength) {
    length_ = value;
  }
}

int32_t S3DMarkerItemSerializer::GetIntegerValue(int64_t index) {
  if (index == indexRenderPriority) return ItemBasicSerializer::GetIntegerValue(index);
  if (index == indexColliderClass) return colliderClass_;
  return 0;
}

void S3DMarkerItemSerializer::SetIntegerValue(int64_t index, int32_t value) {
  if (index == indexRenderPriority) {
    ItemBasicSerializer::SetIntegerValue(index, value);
  } else if (index == indexColliderClass) {
    colliderClass_ = value;
  }
}

const wchar_t *S3DMarkerItemSerializer::GetStringValue(int64_t index) {
  if (index == indexItemClass) return ItemBasicSerializer::GetStringValue(index);
  if (index == indexMarkerType)
    return markerType_ >= 0 && markerType_ < kMarkerTypeCount ? kMarkerTypeNames[markerType_] : nullptr;
  if (index == indexShapeType) return shapeType_ >= 0 && shapeType_ < kShapeTypeCount ? kShapeNames[shapeType_] : nullptr;
  return nullptr;
}

void S3DMarkerItemSerializer::SetStringValue(int64_t index, const wchar_t *text) {
  if (index == indexMarkerType) {
    const int32_t type = IndexOfName(text, kMarkerTypeNames, kMarkerTypeCount);
    if (type < 0) return;
    markerType_ = type;
    const uint32_t flags = S3DScene::Item::GetItemFlags();
    S3DScene::Item::SetItemFlags(type != markerPosition ? flags | sceneItemPreRender : flags & ~sceneItemPreRender);
  } else if (index == indexShapeType) {
    const int32_t shape = IndexOfName(text, kShapeNames, kShapeTypeCount);
    if (shape >= 0) shapeType_ = shape;
  } else {
    ItemBasicSerializer::SetStringValue(index, text);
  }
}

bool S3DMarkerItemSerializer::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index == indexMarkerType) {
    for (const wchar_t *name : kMarkerTypeNames) choices.AddCopy(SSystem::SString(name));
  } else if (index == indexShapeType) {
    for (const wchar_t *name : kShapeNames) choices.AddCopy(SSystem::SString(name));
  } else {
    ItemBasicSerializer::ListValueChoices(index, choices);
  }
  return true;
}

bool S3DMarkerItemSerializer::IsParameterActive(int64_t index) {
  if ((index >= indexTransparency && index <= indexColorAdd) || (index >= indexForceToon && index <= indexFreeBorder) ||
      (index >= indexGlobalSpace && index <= indexHideFar))
    return false;
  const bool position = markerType_ == markerPosition;
  switch (index) {
    case indexShapeType: return !position;
    case indexDirection: return position || shapeType_ == shapeTube;
    case indexMarkerRadius: return shapeType_ == shapeSphere || shapeType_ == shapeTube;
    case indexMarkerLength: return shapeType_ == shapeTube;
    default: return true;
  }
}

const wchar_t *S3DMarkerItemSerializer::GetParameterCategoryName(uint32_t category) {
  static const wchar_t *const kNames[2] = {L"基本設定", L"マーカー"};
  return category < 2 ? kNames[category] : nullptr;
}

void S3DMarkerItemSerializer::OnPreRender(S3DScene *, S3DRenderBufferInterface *buffer) {
  auto *collision = buffer != nullptr ? BSLCast<S3DCollision>(static_cast<BSLObject *>(buffer)) : nullptr;
  if (collision == nullptr) return;
  if (colliderClass_ >= 0) {
    // A class whose bit would lie past the word's top leaves the word as it is.
    const int32_t shift = colliderClass_ % 64;
    if (kClassShift + shift < 64) collision->SetUserClassesWord(uint64_t{1} << shift);
  }
  const float origin[3] = {0, 0, 0};
  const float radius = static_cast<float>(radius_);
  switch (shapeType_) {
    case shapeSphere:
      if (radius > 0) collision->AddSolidSphere(origin, 0, radius);
      break;
    case shapeCube: {
      // [-1, 1] on each axis: the item's own scale sizes the box.
      const float half[3] = {1, 1, 1};
      collision->AddSolidCube(origin, half, 0);
      break;
    }
    case shapeTube: {
      const double n = std::sqrt(direction_[0] * direction_[0] + direction_[1] * direction_[1] +
                                 direction_[2] * direction_[2]);
      float points[2][3] = {{0, 0, 0}, {0, 0, 0}};
      for (int i = 0; i < 3; ++i) points[1][i] = static_cast<float>((n > 0 ? direction_[i] / n : direction_[i]) * length_);
      if (radius > 0) collision->AddSolidTubeList(points, 2, radius);
      break;
    }
    default: break;
  }
}

}  // namespace MovenaGL
