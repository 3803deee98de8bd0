/*
 * Implements a composition's model item, which turns two asset ids into a model to draw and a
 * model to collide with. SetStringValue stores an id and applies it; ResolveModel looks it up in
 * the composer's assets, and the result goes to the scene item. Each id has a raw pointer for use
 * and a hold that keeps the asset alive, and the two must change together. CollectSequenceFlags
 * repeats the lookup on request, which also covers ids set before there was a composer. Pose
 * queries ask the drawn model's library first and then the common serializer.
 */
#include "scene3d/composer/serializer/s3d_model_serializer.h"

#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

BSLObject *CreateModelSerializer() { return static_cast<MGLObject *>(new C::ModelSerializer); }

// Row order gives the indices 19, 20 and 21 of ModelIndex. The flag's help text defines bit 0x01
// as shape and 0x02 as movement barrier, suggests 0x04 for attack hits and 0x08 for event
// triggers, reserves 0x10 to 0x80 and leaves 0x0100 upwards to users; SetIntegerValue stores any
// value without checking these ranges.
const C::ParameterDescriptor kModelEntries[] = {
    {L"model", C::typeSelector, C::attrStringEnumeration, L"モデル", nullptr, 0, 0},
    {L"collider_model", C::typeSelector, C::attrStringEnumeration, L"コリジョン", nullptr, 0, 0},
    {L"collider_flag", C::typeInteger, C::attrConstant | C::attrFlagSetInteger, L"衝突フラグ",
     L"当たり判定の対象を判別するためのビット集合を指定する。\n"
     L"システム既定値として 0x01 が形状、0x02 が移動障壁として定義済み。\n"
     L"0x04 は攻撃当たり判定として、0x08 はイベント発生判定として推奨。\n"
     L"0x10～0x80 は未定義の予約領域で、0x0100 以上がユーザー領域である。",
     0, 0},
};

// Ids compare as stored texts; a null text is the empty id.
bool SameText(const SSystem::SString &stored, const wchar_t *text) {
  return stored.Compare(text != nullptr ? text : L"") == 0;
}

// The const_cast lets const callers reach GetWideCharArray. Treat the pointer as valid only while
// the string lives unchanged.
const wchar_t *TextOf(const SSystem::SString &text) {
  return const_cast<SSystem::SString &>(text).GetWideCharArray();
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DSceneComposer::ModelSerializer, "MovenaGL::S3DSceneComposer::ModelSerializer",
                              CreateModelSerializer, S3DScene::ModelItem, S3DSceneComposer::ItemCommonSerializer)

const S3DSceneComposer::ParameterDescriptorTable S3DSceneComposer::ModelSerializer::kModelTable{
    &ItemCommonSerializer::kItemTable, sizeof(kModelEntries) / sizeof(kModelEntries[0]), kModelEntries};

S3DSceneComposer::ModelSerializer::ModelSerializer() : ItemCommonSerializer(L"model", &kModelTable, this) {
  SetEventListener(this);
  // The item starts out visible before it has a model, and SetModel then preserves whatever this
  // bit says.
  itemFlags_ |= sceneItemRender;
}

S3DSceneComposer::ModelSerializer::~ModelSerializer() {
  SetEventListener(nullptr);
  // The pointers go before the assets they point into may.
  ModelItem::SetModel(nullptr);
  ModelItem::SetCollisionModel(nullptr, 0);
  modelHold_.Detach();
  colliderHold_.Detach();
}

void S3DSceneComposer::ModelSerializer::UpdateInScene(S3DScene *scene, double elapsed) {
  PrepareFrameControllers(scene, elapsed);
}

// The render bit is saved before the base call and put back afterwards, so whatever the base does
// to it has no effect. An item hidden by the user stays hidden when its model is replaced, and
// clearing the model does not hide a visible one.
void S3DSceneComposer::ModelSerializer::SetModel(S3DVertexBufferInterface *model) {
  const uint32_t visible = itemFlags_ & sceneItemRender;
  ModelItem::SetModel(model);
  itemFlags_ = (itemFlags_ & ~sceneItemRender) | visible;
}

bool S3DSceneComposer::ModelSerializer::IsParameterActive(int64_t index) {
  return index != indexFreeToon && index != indexFreeBorder;
}

// A model that shares another's data uses the poses of that source, not its own. Only one step is
// followed. The library is part of the buffer, so the pointer must not outlive the hold on the
// model.
S3DModelPoseLibrary *S3DSceneComposer::ModelSerializer::ModelPoseLibrary() const {
  if (modelData_ == nullptr) return nullptr;
  S3DModelBuffer *source = modelData_->sharedSource != nullptr ? modelData_->sharedSource : modelData_;
  return &source->poseLibrary;
}

S3DModelPoseLibrary *S3DSceneComposer::ModelSerializer::GetPoseLibrary() {
  if (S3DModelPoseLibrary *library = ModelPoseLibrary()) return library;
  return ItemCommonSerializer::GetPoseLibrary();
}

S3DModelPose *S3DSceneComposer::ModelSerializer::GetPoseAs(const wchar_t *name) {
  if (name == nullptr) return nullptr;
  if (S3DModelPoseLibrary *library = ModelPoseLibrary()) {
    // A name found in both places gives the model's pose; the base lookup runs only when the model
    // has no such name or there is no model.
    if (S3DModelPose *pose = library->GetPoseAs(name)) return pose;
  }
  return ItemCommonSerializer::GetPoseAs(name);
}

// Searches in the same order as GetPoseAs, so a name can be turned into a pose and back. The text
// is written here only on a match in the model's library; otherwise the base decides.
bool S3DSceneComposer::ModelSerializer::GetPoseIdentityOf(SSystem::SString &text, const S3DModelPose *pose) {
  if (pose == nullptr) return false;
  if (S3DModelPoseLibrary *library = ModelPoseLibrary()) {
    if (const wchar_t *name = library->GetPoseIdentityOf(pose)) {
      text.AssignWide(name);
      return true;
    }
  }
  return ItemCommonSerializer::GetPoseIdentityOf(text, pose);
}

// Asks the composer's shared library alone, without the model's, and finds nothing while the item
// has no composer.
S3DModelPose *S3DSceneComposer::ModelSerializer::GetOwnerPoseAs(const wchar_t *name) {
  S3DSceneComposer *composer = GetComposer();
  return composer != nullptr ? composer->GetResourceAssets().poseLibrary.GetPoseAs(name) : nullptr;
}

const wchar_t *S3DSceneComposer::ModelSerializer::GetOwnerPoseIdentityOf(const S3DModelPose *pose) {
  S3DSceneComposer *composer = GetComposer();
  return composer != nullptr ? composer->GetResourceAssets().poseLibrary.GetPoseIdentityOf(pose) : nullptr;
}

S3DCollision *S3DSceneComposer::ModelSerializer::GetItemCollision() {
  return HasOwnCollision() ? &GetOwnCollision() : nullptr;
}

int32_t S3DSceneComposer::ModelSerializer::GetIntegerValue(int64_t index) {
  if (index == indexRenderPriority) return ItemCommonSerializer::GetIntegerValue(index);
  if (index == indexColliderFlag) return collisionClass_;
  return 0;
}

void S3DSceneComposer::ModelSerializer::SetIntegerValue(int64_t index, int32_t value) {
  if (index == indexRenderPriority) ItemCommonSerializer::SetIntegerValue(index, value);
  if (index == indexColliderFlag) collisionClass_ = value;
}

const wchar_t *S3DSceneComposer::ModelSerializer::GetStringValue(int64_t index) {
  if (index == indexItemClass) return ItemCommonSerializer::GetStringValue(index);
  // An empty id is reported as null, the counterpart of SetStringValue, which takes null as empty.
  if (index == indexModel) return modelID_.GetLength() > 0 ? TextOf(modelID_) : nullptr;
  if (index == indexColliderModel) return colliderID_.GetLength() > 0 ? TextOf(colliderID_) : nullptr;
  return nullptr;
}

// On false, found and hold are untouched, so the caller keeps its current model. On true, found is
// to be applied even when null: an empty id, an unknown id and an asset that is not a model all
// clear the model.
bool S3DSceneComposer::ModelSerializer::ResolveModel(const SSystem::SString &id, SSystem::SSyncReference &hold,
                                                     S3DModelBuffer *&found) {
  if (id.GetLength() == 0) {
    found = nullptr;
    hold.Detach();
    return true;
  }
  S3DSceneComposer *composer = GetComposer();
  if (composer == nullptr) return false;
  ResourceContainer *container = composer->GetResourceAssets().FindResource(TextOf(id));
  S3DModelBuffer *model = container != nullptr ? BSLCast<S3DModelBuffer>(container->GetObject()) : nullptr;
  // Hold the new asset before letting the old one go: they may be the same.
  SSystem::SSyncReference previous(hold.GetTarget());
  // Only a real model is held; for any other asset the hold is emptied, in line with the null in
  // found. The old target stays referenced by previous until the function returns.
  hold.Attach(model != nullptr ? container->GetTarget() : nullptr);
  found = model;
  return true;
}

// Without a composer the id stays stored but unapplied, and a later call can still resolve it.
// SetModel is this class's override, so the visibility survives.
void S3DSceneComposer::ModelSerializer::ApplyModel() {
  S3DModelBuffer *found = modelData_;
  if (!ResolveModel(modelID_, modelHold_, found)) return;
  modelData_ = found;
  SetModel(found);
}

void S3DSceneComposer::ModelSerializer::ApplyColliderModel() {
  S3DModelBuffer *found = colliderData_;
  if (!ResolveModel(colliderID_, colliderHold_, found)) return;
  colliderData_ = found;
  SetCollisionModel(found, 1);
}

void S3DSceneComposer::ModelSerializer::SetStringValue(int64_t index, const wchar_t *text) {
  if (index == indexModel) {
    // Setting the same id again costs no lookup. It also means that an asset replaced under an
    // unchanged id is not picked up here, but by CollectSequenceFlags.
    if (SameText(modelID_, text)) return;
    modelID_ = SSystem::SString(text != nullptr ? text : L"");
    ApplyModel();
  } else if (index == indexColliderModel) {
    if (SameText(colliderID_, text)) return;
    colliderID_ = SSystem::SString(text != nullptr ? text : L"");
    ApplyColliderModel();
  } else {
    ItemCommonSerializer::SetStringValue(index, text);
  }
}

bool S3DSceneComposer::ModelSerializer::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index != indexModel && index != indexColliderModel) return ItemCommonSerializer::ListValueChoices(index, choices);
  S3DSceneComposer *composer = GetComposer();
  if (composer == nullptr) return true;
  ResourceAssets &assets = composer->GetResourceAssets();
  for (uint64_t i = 0; i < assets.GetEntryCount(); ++i) {
    const ResourceAssets::Entry *entry = assets.GetEntryAt(i);
    // The same type test as in ResolveModel, so assets that could not be used as a model are not
    // offered.
    if (entry != nullptr && entry->container != nullptr && BSLCast<S3DModelBuffer>(entry->container->GetObject()) != nullptr) {
      choices.AddCopy(entry->id);
    }
  }
  return true;
}

uint32_t S3DSceneComposer::ModelSerializer::CollectSequenceFlags(int32_t frame, uint32_t mask) {
  // Calls the apply methods directly, past the equal-id check in SetStringValue, and does so
  // before the base collects its flags. A mask of 3 refreshes, a mask of 2 does not.
  if ((mask & 1) != 0) {
    ApplyModel();
    ApplyColliderModel();
  }
  return ItemCommonSerializer::CollectSequenceFlags(frame, mask);
}

}  // namespace MovenaGL
