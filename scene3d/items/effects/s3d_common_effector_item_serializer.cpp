/*
 * Puts an item's effector into a draw list and takes it out again when the item goes.
 * OnRenderPhase calls RegisterEffector in the registration phase, which picks a list by placement_
 * and keeps a reference to the scene or space that holds it. The destructor follows those
 * references to remove the effector. The setters only change the placement or the order; an entry
 * already in a list is not moved by them.
 */
#include "scene3d/items/effects/s3d_common_effector_item_serializer.h"

#include <cwchar>

#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DCommonEffectorItemSerializer, "MovenaGL::S3DCommonEffectorItemSerializer",
                            S3DSceneComposer::ItemBasicSerializer)

namespace {

using C = S3DSceneComposer;

// The entries must stay in the order of indexEffectorClass and indexEffectorPriority, as they are
// found by position after the item table.
const C::ParameterDescriptor kEffectorEntries[] = {
    {L"effector_class", C::typeSelector, 0x101d, L"効果パスクラス", L"効果を実行するパスを指定します", 0, 0},
    {L"effector_priority", C::typeInteger, 0x1001, L"効果順序",
     L"効果を実行する順序を指定します（数値の小さいものから順に実行）", 0, 0},
};

// The position is the Placement value: GetPlacementName and SetStringValue turn one into the other
// through this table.
const wchar_t *const kPlacementNames[3] = {L"above", L"below", L"local_space"};

}  // namespace

// The count is written out, so it has to change along with the entries.
const S3DSceneComposer::ParameterDescriptorTable S3DCommonEffectorItemSerializer::kEffectorTable{
    &S3DSceneComposer::ItemCommonSerializer::kItemTable, 2, kEffectorEntries};

const wchar_t *S3DCommonEffectorItemSerializer::GetPlacementName(int32_t placement) {
  return placement >= 0 && placement < 3 ? kPlacementNames[placement] : nullptr;
}

S3DCommonEffectorItemSerializer::S3DCommonEffectorItemSerializer(const wchar_t *tagName,
                                                                 const ParameterDescriptorTable *table,
                                                                 S3DScene::Effector *effector, int32_t placement)
    : ItemBasicSerializer(tagName, table), effector_(effector), placement_(placement) {
  // Gives the item the same phase number that OnRenderPhase tests for.
  SetRenderClass(kRegistrationPhase);
}

S3DCommonEffectorItemSerializer::~S3DCommonEffectorItemSerializer() { WithdrawEffector(); }

// Leaves no list pointing at the effector. A scene or space that no longer exists gives a null
// target and is skipped.
void S3DCommonEffectorItemSerializer::WithdrawEffector() {
  if (effector_ == nullptr) return;
  if (auto *scene = static_cast<S3DScene *>(registeredScene_.GetTarget())) {
    // Both scene lists are searched, because placement_ may have changed since the effector was
    // registered and does not tell which one holds it.
    scene->RemoveEffector(0, effector_);
    scene->RemoveEffector(1, effector_);
  }
  if (auto *space = static_cast<S3DScene::Space *>(registeredSpace_.GetTarget()))
    space->Effectors().RemoveFirst(effector_);
  registeredScene_.Detach();
  registeredSpace_.Detach();
}

bool S3DCommonEffectorItemSerializer::IsParameterActive(int64_t index) {
  // From the render priority on everything is active, which takes in the two effector entries and
  // those a derived class adds.
  return index == indexVisible || index == indexCameraSpace || index >= indexRenderPriority;
}

int32_t S3DCommonEffectorItemSerializer::GetIntegerValue(int64_t index) {
  // The order is kept in the effector itself, so an item without one reads 0 and ignores writes.
  if (index == indexEffectorPriority) return effector_ != nullptr ? effector_->GetLayerOrder() : 0;
  if (index == indexRenderPriority) return ItemBasicSerializer::GetIntegerValue(index);
  return 0;
}

void S3DCommonEffectorItemSerializer::SetIntegerValue(int64_t index, int32_t value) {
  if (index == indexEffectorPriority) {
    if (effector_ != nullptr) effector_->layerOrder_ = value;
    return;
  }
  if (index == indexRenderPriority) ItemBasicSerializer::SetIntegerValue(index, value);
}

const wchar_t *S3DCommonEffectorItemSerializer::GetStringValue(int64_t index) {
  if (index == indexEffectorClass) return GetPlacementName(placement_);
  if (index == indexItemClass) return ItemBasicSerializer::GetStringValue(index);
  return nullptr;
}

void S3DCommonEffectorItemSerializer::SetStringValue(int64_t index, const wchar_t *text) {
  // An unknown or null name keeps the present placement, and a valid one counts from the next
  // registration.
  if (index != indexEffectorClass) return ItemBasicSerializer::SetStringValue(index, text);
  if (text == nullptr) return;
  for (int32_t i = 0; i < 3; ++i) {
    if (std::wcscmp(kPlacementNames[i], text) == 0) {
      placement_ = i;
      return;
    }
  }
}

bool S3DCommonEffectorItemSerializer::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index != indexEffectorClass) return ItemBasicSerializer::ListValueChoices(index, choices);
  for (const wchar_t *name : kPlacementNames) choices.AddCopy(SSystem::SString(name));
  return true;
}

void S3DCommonEffectorItemSerializer::OnRenderPhase(S3DScene *scene, int32_t phase) {
  // The call names ItemSerializer's version directly, and the effector is registered only after it
  // has returned.
  ItemBasicSerializer::ItemSerializer::OnRenderPhase(scene, phase);
  if (phase == kRegistrationPhase) RegisterEffector(scene);
}

void S3DCommonEffectorItemSerializer::RegisterEffector(S3DScene *scene) {
  // An item whose render flag is off registers nothing, which is how hiding it turns the effect
  // off.
  if (scene == nullptr || effector_ == nullptr || (S3DScene::Item::GetItemFlags() & sceneItemRender) == 0) return;
  S3DScene::DrawLayerEffector *entry = effector_;
  switch (placement_) {
    case placeAbove:
    case placeBelow:
      // placement_ serves directly as the list number, 0 or 1, the same two numbers
      // WithdrawEffector removes from.
      scene->InsertFrameEffector(placement_, entry);
      registeredScene_.Attach(scene);
      return;
    case placeLocalSpace: {
      S3DScene::Space *space = GetOwnerSpace();
      if (space == nullptr) return;
      ScenePointerList<S3DScene::DrawLayerEffector> &list = space->Effectors();
      const int32_t order = effector_->GetLayerOrder();
      // The default is the end of the list; the search then stops at the first entry with a higher
      // order. Equal orders keep their order of registration: a new 3 put into 1, 3, 3, 5 goes to
      // position 3, before the 5. Null entries are passed over.
      uint32_t at = list.count;
      for (uint32_t i = 0; i < list.count; ++i) {
        if (list.items[i] != nullptr && list.items[i]->GetLayerOrder() > order) {
          at = i;
          break;
        }
      }
      // A slot is opened first and filled after. If that fails the list is left alone and no
      // reference is taken.
      if (!list.InsertNullEntries(at, 1)) return;
      list.items[at] = entry;
      registeredSpace_.Attach(space);
      return;
    }
    default:
      return;
  }
}

}  // namespace MovenaGL
