/*
 * Links one object, the controller's target, to a space looked up by id. ResolveTarget does the
 * work in two steps: it picks the target from the owner while none is held, then finds the space
 * and changes the target's link. It runs when either text changes and when CollectSequenceFlags is
 * called with bit 2, so ids and bones that could not be found earlier get another try. A link that
 * would make a frame depend on itself is refused, and the former link then stays.
 */
#include "scene3d/items/cameras/s3d_space_reference_controller.h"

#include "common/movenagl/object/mgl_object.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/serializer/s3d_item_common_serializer.h"
#include "scene3d/composer/serializer/s3d_space_serializer.h"
#include "scene3d/model/s3d_model_bone_space.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/scene/graph/s3d_scene_item.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/scene/items/s3d_model_item.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;
using Self = S3DSpaceReferenceController;

// Chains of link and owner spaces in scene files are walked no deeper than this.
constexpr int kMaxLinkDepth = 256;

BSLObject *CreateSpaceReference() { return static_cast<C::Controller *>(new Self); }

const C::ParameterDescriptor kRefSpaceEntry = {L"ref_space", C::typeSelector, C::attrStringEnumeration,
                                               L"参照空間", nullptr, 0, 1};
const C::ParameterDescriptor kTargetBoneEntry = {L"target_bone", C::typeSelector,
                                                 C::attrConstant | C::attrStringEnumeration, L"対象ボーン",
                                                 nullptr, 0, 1};

// Null counts as empty, so setting null on an empty text is no change.
bool SameText(const SSystem::SString &stored, const wchar_t *text) {
  return stored.Compare(text != nullptr ? text : L"") == 0;
}

S3DScene::Space *AsSpaceObject(SSystem::SObject *object) {
  return object != nullptr ? BSLCast<S3DScene::Space>(static_cast<BSLObject *>(object)) : nullptr;
}

S3DScene::Item *AsItemObject(SSystem::SObject *object) {
  return object != nullptr ? BSLCast<S3DScene::Item>(static_cast<BSLObject *>(object)) : nullptr;
}

// The model buffer of a scene item that draws one, else null.
S3DModelBuffer *ModelOf(S3DScene::Item *item) {
  auto *model = item != nullptr ? BSLCast<S3DScene::ModelItem>(static_cast<BSLObject *>(item)) : nullptr;
  return model != nullptr ? dynamic_cast<S3DModelBuffer *>(model->GetModel()) : nullptr;
}

// An owner that is not an item serializer, such as a space, gives null and therefore offers no
// bones.
S3DModelBuffer *ModelOf(C::ItemSerializer *owner) {
  auto *common = owner != nullptr ? BSLCast<C::ItemCommonSerializer>(static_cast<BSLObject *>(owner)) : nullptr;
  return common != nullptr ? ModelOf(common->GetDescribedItem()) : nullptr;
}

// The model whose bone table lists the bones (a shared copy names its source's).
const S3DModelBuffer *BoneTableOf(const S3DModelBuffer *model) {
  return model->sharedSource != nullptr ? model->sharedSource : model;
}

// Whether the frame of `space` depends on `stop`: it is `stop` or lies below it through its
// link (else owner) spaces. An endless or too deep chain counts as depending.
bool DependsOn(S3DScene::Space *space, const S3DScene::Space *stop) {
  // The walk follows the link where there is one and the owner otherwise. If A links to B and B is
  // owned by `stop`, it goes A, B, `stop` and answers true. A space tested against itself is true
  // at depth 0, so a link to itself is refused too. The depth limit is what ends a chain that
  // already loops.
  for (int depth = 0; space != nullptr; ++depth) {
    if (space == stop || depth >= kMaxLinkDepth) return true;
    S3DScene::Space *next = space->GetLinkSpace();
    space = next != nullptr ? next : space->GetOwnerSpace();
  }
  return false;
}

// Whether the frame of `space` depends on the model: it is one of the model's bones or roots,
// or lies below one.
bool DependsOnModel(S3DScene::Space *space, const S3DModelBuffer &model) {
  const auto &bones = BoneTableOf(&model)->boneIndex;
  for (int depth = 0; space != nullptr; ++depth) {
    if (depth >= kMaxLinkDepth || space == &model.rootTransform || space == &model.skeletonRoot) return true;
    for (uint32_t i = 0; i < bones.GetCount(); ++i)
      if (static_cast<S3DScene::Space *>(bones.GetAt(i)->object) == space) return true;
    // For a shared copy the table searched above is its source's, so the copy's own bones are
    // compared as well.
    if (&model != BoneTableOf(&model)) {
      const auto &own = model.boneIndex;
      for (uint32_t i = 0; i < own.GetCount(); ++i)
        if (static_cast<S3DScene::Space *>(own.GetAt(i)->object) == space) return true;
    }
    S3DScene::Space *next = space->GetLinkSpace();
    space = next != nullptr ? next : space->GetOwnerSpace();
  }
  return false;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DSpaceReferenceController, "MovenaGL::S3DSpaceReferenceController",
                              CreateSpaceReference, S3DSceneComposer::Controller)

S3DSpaceReferenceController::S3DSpaceReferenceController() : Controller(L"space_referencer") {
  // Keep this order in step with the Index enum: ref_space is 0 and target_bone is 1.
  AppendParameter(kRefSpaceEntry);
  AppendParameter(kTargetBoneEntry);
}

S3DSpaceReferenceController::~S3DSpaceReferenceController() { target_.Detach(); }

C::Composition *S3DSpaceReferenceController::OwnerComposition() const {
  C::ItemSerializer *owner = GetOwner();
  return owner != nullptr ? owner->GetComposition() : nullptr;
}

const wchar_t *S3DSpaceReferenceController::GetStringValue(int64_t index) {
  if (index == indexRefSpace) return spaceId_.GetWideCharArray();
  if (index == indexTargetBone) return boneName_.GetWideCharArray();
  return nullptr;
}

void S3DSpaceReferenceController::SetStringValue(int64_t index, const wchar_t *text) {
  if (index == indexRefSpace) {
    // An unchanged id returns early, so the target is not linked again for nothing.
    if (SameText(spaceId_, text)) return;
    spaceId_ = SSystem::SString(text != nullptr ? text : L"");
    // Without a composition the id is just stored; CollectSequenceFlags resolves it later.
    if (C::Composition *composition = OwnerComposition()) ResolveTarget(composition);
    return;
  }
  if (index != indexTargetBone || SameText(boneName_, text)) return;
  // Another bone name means another target. The old one must lose its link while it can still be
  // reached, and target_ must be emptied, because ResolveTarget picks a target only when none is
  // held.
  SSystem::SObject *target = target_.GetTarget();
  if (S3DScene::Space *space = AsSpaceObject(target)) {
    space->ChangeLinkSpace(nullptr);
  } else if (S3DScene::Item *item = AsItemObject(target)) {
    item->ChangeLinkSpace(nullptr);
  }
  ScenePointReference(target_, nullptr);
  boneName_ = SSystem::SString(text != nullptr ? text : L"");
  // Called even when the composition is null: the new target is then picked, and its link waits
  // for a later call.
  ResolveTarget(OwnerComposition());
}

// Returns false where there is nothing to choose from: an owner without a model for the bone, no
// composition for the space, or another index.
bool S3DSpaceReferenceController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  C::ItemSerializer *owner = GetOwner();
  if (index == indexTargetBone) {
    const S3DModelBuffer *model = ModelOf(owner);
    if (model == nullptr) return false;
    const auto &bones = BoneTableOf(model)->boneIndex;
    for (uint32_t i = 0; i < bones.GetCount(); ++i) choices.AddCopy(bones.GetAt(i)->name);
    return true;
  }
  if (index != indexRefSpace) return false;
  C::Composition *composition = OwnerComposition();
  if (composition == nullptr) return false;
  composition->ListItemIDs(choices, &C::SpaceSerializer::kClassRecord, nullptr);
  // Then every bone of every model item: "id@bone", the id empty for a model outside the index.
  std::vector<BSLObject *> items;
  composition->CollectObjectsOfClass(items, &C::ItemCommonSerializer::kClassRecord);
  for (BSLObject *object : items) {
    auto *common = static_cast<C::ItemCommonSerializer *>(object->DynamicCast(&C::ItemCommonSerializer::kClassRecord));
    const S3DModelBuffer *model = common != nullptr ? ModelOf(common->GetDescribedItem()) : nullptr;
    if (model == nullptr) continue;
    SSystem::SString id;
    // The index maps ids to objects, so finding an object's id takes a pass over all entries.
    // Should one object be held under several ids, the last one visited wins. A model "hero" with
    // a bone "head" is listed as "hero@head", or as "@head" without an id.
    composition->GetIndex().ForEach([&](const SSystem::SString &key, BSLObject *held) {
      if (held == object) id = key;
    });
    const auto &bones = BoneTableOf(model)->boneIndex;
    for (uint32_t i = 0; i < bones.GetCount(); ++i) {
      SSystem::SString entry = id;
      entry += L"@";
      entry += bones.GetAt(i)->name;
      choices.AddCopy(entry);
    }
  }
  return true;
}

uint32_t S3DSpaceReferenceController::CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) {
  const uint32_t flags = Controller::CollectSequenceFlags(frame, item, request);
  // Resolving again here reaches spaces and models that were not there when the texts were set.
  // The base flags are returned unchanged.
  if ((request & 2) != 0)
    if (C::Composition *composition = OwnerComposition()) ResolveTarget(composition);
  return flags;
}

void S3DSpaceReferenceController::ProgressFrame(C::ItemSerializer * /*item*/, int32_t mode, double /*position*/) {
  if (mode != 3) return;
  SSystem::SObject *target = target_.GetTarget();
  if (S3DScene::Item *item = AsItemObject(target)) {
    // Passes the link space the target already has, so the choice of space does not change here.
    item->AttachLinkSpace(item->GetLinkSpace());
  } else if (S3DScene::Space *space = AsSpaceObject(target)) {
    space->AttachLinkSpace(space->GetLinkSpace());
  }
}

void S3DSpaceReferenceController::ResolveTarget(C::Composition *composition) {
  C::ItemSerializer *owner = GetOwner();
  // A held target is kept, so repeated calls only renew the link. Changing the bone name is what
  // empties target_ and forces a new choice.
  if (target_.GetTarget() == nullptr && owner != nullptr) {
    MGLObject *found = nullptr;
    auto *asObject = static_cast<BSLObject *>(owner);
    // A bone name takes precedence and has no fallback: if the model or the bone is not found, the
    // target stays null and nothing is linked, rather than the whole item being moved. Without a
    // name the owner itself is used if it is a space, else the scene item it describes.
    if (!boneName_.IsEmpty()) {
      if (S3DModelBuffer *model = ModelOf(owner))
        if (S3DModelBoneSpace *bone = model->FindBone(boneName_.GetWideCharArray()))
          found = static_cast<S3DScene::Space *>(bone);
    } else if (auto *space = BSLCast<C::SpaceSerializer>(asObject)) {
      found = static_cast<S3DScene::Space *>(space);
    } else if (auto *common = BSLCast<C::ItemCommonSerializer>(asObject)) {
      if (S3DScene::Item *item = common->GetDescribedItem()) found = item;
    }
    if (found != nullptr) ScenePointReference(target_, found);
  }
  if (composition == nullptr) return;
  // A null result skips the dependency checks and goes on to ChangeLinkSpace, which clears the
  // link.
  S3DScene::Space *space = composition->FindItemInIndex(spaceId_.GetWideCharArray());
  SSystem::SObject *target = target_.GetTarget();
  if (S3DScene::Space *targetSpace = AsSpaceObject(target)) {
    // Linked into its own subtree the space's frame would depend on itself.
    if (space != nullptr && DependsOn(space, targetSpace)) return;
    targetSpace->ChangeLinkSpace(space);
  } else if (S3DScene::Item *item = AsItemObject(target)) {
    // An item's model carries its bones along, so a space on or below one of them would move with
    // the item that is being linked to it.
    if (space != nullptr)
      if (S3DModelBuffer *model = ModelOf(item))
        if (DependsOnModel(space, *model)) return;
    item->ChangeLinkSpace(space);
  }
}

}  // namespace MovenaGL
