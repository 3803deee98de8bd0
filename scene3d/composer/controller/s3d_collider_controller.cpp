/*
 * Adds the markers of an item's model to a collision buffer, chosen by kind and leading id and
 * classed by this controller's own flags. The three settings are plain fields, reached by
 * parameter index through the overridden getters and setters rather than through tracks.
 * OnRenderCollision turns them into one AddMarkersToCollision call, setting the collision's user
 * classes before it and putting the earlier ones back after it.
 */
#include "scene3d/composer/controller/s3d_collider_controller.h"

#include <cwchar>

#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

BSLObject *CreateColliderController() { return new C::ColliderController; }

// A name's place in this table is the kind number handed to AddMarkersToCollision, so the order
// matters: "collider" is 3.
const wchar_t *const kMarkerKinds[C::ColliderController::kMarkerKindCount] = {L"position", L"bone_collider",
                                                                              L"collision", L"collider", L"effector"};
// Left out of the table on purpose of the lookup: SetStringValue finds no match for it and stores
// -1, which GetStringValue turns back into this name.
constexpr const wchar_t *kEveryMarker = L"every_marker";

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DSceneComposer::ColliderController, "MovenaGL::S3DSceneComposer::ColliderController",
                              CreateColliderController, S3DSceneComposer::Controller)

S3DSceneComposer::ColliderController::ColliderController() : Controller(L"collider_controller") {
  flags_ = flagRenderCollision;
  // These calls must follow the order of the Index enum, since a parameter is addressed by its
  // place in the table: the third, collider_flags, is indexColliderFlags, 2.
  AppendParameter({L"marker_type", typeSelector, attrConstant | attrStringEnumeration, L"対象マーカー",
                   L"コリジョン処理に追加するマーカーの種別を指定します", 0, 0});
  AppendParameter({L"marker_lead_id", typeSelector, attrConstant, L"対象マーカー・リードID",
                   L"コリジョン処理に追加するマーカーの先頭IDを指定します。\n空文字列は全マーカーが対象になります。", 0, 0});
  AppendParameter({L"collider_flags", typeInteger, attrConstant | attrFlagSetInteger, L"衝突フラグ",
                   L"当たり判定の対象を判別するためのビット集合を指定する。\n"
                   L"（※マーカーにコライダ指標が定義されている場合にはそちらを優先）\n"
                   L"システム既定値として 0x01 が形状、0x02 が移動障壁として定義済み。\n"
                   L"0x04 は当たり判定（敵）、0x08 は（敵）攻撃当たり判定、0x10 はイベント発生判定として推奨。\n"
                   L"0x10～0x80 は未定義の予約領域で、0x0100 以上がユーザー領域である。",
                   0, 0});
}

S3DSceneComposer::ColliderController::~ColliderController() = default;

int32_t S3DSceneComposer::ColliderController::GetIntegerValue(int64_t index) {
  return index == indexColliderFlags ? colliderFlags_ : 0;
}

void S3DSceneComposer::ColliderController::SetIntegerValue(int64_t index, int32_t value) {
  if (index == indexColliderFlags) colliderFlags_ = value;
}

const wchar_t *S3DSceneComposer::ColliderController::GetStringValue(int64_t index) {
  if (index == indexMarkerType) return markerKind_ >= 0 && markerKind_ < kMarkerKindCount ? kMarkerKinds[markerKind_] : kEveryMarker;
  // An empty lead id is reported as null, the same form in which OnRenderCollision passes it on.
  if (index == indexLeadID) return leadID_.GetLength() > 0 ? leadID_.GetWideCharArray() : nullptr;
  return nullptr;
}

void S3DSceneComposer::ColliderController::SetStringValue(int64_t index, const wchar_t *text) {
  if (index == indexMarkerType) {
    // Reset first, so that null, an unknown name or one in other capitals ends as -1, while
    // "effector" ends as 4.
    markerKind_ = -1;
    for (int32_t i = 0; text != nullptr && i < kMarkerKindCount; ++i) {
      if (std::wcscmp(text, kMarkerKinds[i]) == 0) {
        markerKind_ = i;
        break;
      }
    }
  } else if (index == indexLeadID) {
    leadID_ = SSystem::SString(text != nullptr ? text : L"");
  }
}

bool S3DSceneComposer::ColliderController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index != indexMarkerType) return false;
  for (const wchar_t *name : kMarkerKinds) choices.AddCopy(SSystem::SString(name));
  choices.AddCopy(SSystem::SString(kEveryMarker));
  return true;
}

void S3DSceneComposer::ColliderController::OnRenderCollision(void *, ItemSerializer *item,
                                                             S3DRenderBufferInterface *buffer) {
  if (item == nullptr || buffer == nullptr) return;
  S3DModelBuffer *model = item->GetModelData();
  S3DCollision *collision = BSLCast<S3DCollision>(buffer);
  // Returning here, before the classes are changed, leaves the collision as it was.
  if (model == nullptr || !model->IsKindOf(&S3DModelBuffer::kClassRecord) || collision == nullptr) return;
  // Every user class bit comes back, also those past the 32-bit mask (set through the word).
  const uint64_t saved = collision->GetClassWord() >> 22;
  collision->SetUserClassesMask(static_cast<uint32_t>(colliderFlags_));
  model->AddMarkersToCollision(collision, markerKind_, leadID_.GetLength() > 0 ? leadID_.GetWideCharArray() : nullptr,
                               0, nullptr);
  // Has to come after the markers are added; without it this controller's flags would stay set on
  // the collision once the call is over.
  collision->SetUserClassesWord(saved);
}

}  // namespace MovenaGL
