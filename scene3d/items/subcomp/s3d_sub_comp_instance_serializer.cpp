/*
 * Keeps at most one dynamic composition borrowed from a sub-composition item and in step with this
 * item. The path text is resolved into a reference when it changes or on a sequence pass with bit
 * 0x2. ProgressFrame then requests, places and counts instances, while UpdateInScene gives back
 * one that has stopped playing, so that a later ProgressFrame can ask for the next. The target may
 * drop the instance by itself, so the held pointer is used through GetInstance or
 * ReleaseHeldInstance, which ask the target first.
 */
#include "scene3d/items/subcomp/s3d_sub_comp_instance_serializer.h"

#include <cwchar>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/items/subcomp/s3d_sub_composition_serializer.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

BSLObject *CreateSubCompInstance() { return static_cast<S3DScene::Item *>(new S3DSubCompInstanceSerializer); }

constexpr uint32_t kC1 = 1u << C::attrCategoryShift;

// Entries stand in the order of the Index enum: the first is indexSubComp (19), the fifth
// indexRecreateLimit (23). The assertion below compares only the number of entries, so a swapped
// pair would compile and mix up two parameters.
const C::ParameterDescriptor kSubCompInstanceEntries[] = {
    {L"sub_comp", C::typeSelector, C::attrConstant | C::attrStringEnumeration | kC1, L"サブコンポジション", nullptr, 0,
     0},
    {L"create", C::typeBoolean, kC1, L"生成", nullptr, 0, 0},
    {L"force_release", C::typeBoolean, C::attrConstant | kC1, L"強制解放",
     L"生成可能区間以外ではインスタンスを強制破棄する", 0, 0},
    {L"track_pos", C::typeBoolean, kC1, L"位置・行列反映", nullptr, 0, 0},
    {L"recreate_limit", C::typeInteger, C::attrConstant | kC1, L"自動再生成回数", nullptr, 0, 0},
};
static_assert(sizeof(kSubCompInstanceEntries) / sizeof(kSubCompInstanceEntries[0]) ==
              S3DSubCompInstanceSerializer::indexEnd - S3DSubCompInstanceSerializer::indexSubComp);

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DSubCompInstanceSerializer, "MovenaGL::S3DSubCompInstanceSerializer",
                              CreateSubCompInstance, S3DSceneComposer::ItemBasicSerializer)

const S3DSceneComposer::ParameterDescriptorTable S3DSubCompInstanceSerializer::kSubCompInstanceTable{
    &S3DSceneComposer::ItemCommonSerializer::kItemTable,
    sizeof(kSubCompInstanceEntries) / sizeof(kSubCompInstanceEntries[0]), kSubCompInstanceEntries};

S3DSubCompInstanceSerializer::S3DSubCompInstanceSerializer()
    : ItemBasicSerializer(L"subcomp_instance", &kSubCompInstanceTable) {
  SetRenderClass(11);  // "dynamic_item1"
  S3DScene::Item::SetItemFlags(5);
}

// A live instance stays with the target, which pools or deletes it.
S3DSubCompInstanceSerializer::~S3DSubCompInstanceSerializer() { target_.Detach(); }

// The reference may hold whatever object the path led to. The class is checked here on each call,
// so a path to another kind of item behaves like no target.
S3DSubCompositionSerializer *S3DSubCompInstanceSerializer::GetTargetItem() {
  SSystem::SObject *target = target_.GetTarget();
  return target != nullptr ? BSLCast<S3DSubCompositionSerializer>(static_cast<BSLObject *>(target)) : nullptr;
}

// Asked afresh each time, because the target removes instances by itself, for example when its
// referenced composition changes or its auto_release applies.
S3DSceneComposer::Composition *S3DSubCompInstanceSerializer::GetInstance() {
  S3DSubCompositionSerializer *target = GetTargetItem();
  return target != nullptr && instance_ != nullptr && target->IsDynamicInstance(instance_) ? instance_ : nullptr;
}

void S3DSubCompInstanceSerializer::ReleaseHeldInstance() {
  // The target ignores an instance it does not list, so a stale pointer is only compared.
  if (S3DSubCompositionSerializer *target = GetTargetItem(); target != nullptr && instance_ != nullptr)
    target->ReleaseInstance(instance_);
  instance_ = nullptr;
}

void S3DSubCompInstanceSerializer::ResolveTarget() {
  // Must come before the reference is cleared: the release needs the old target to hand the
  // instance back to.
  ReleaseHeldInstance();
  // Cleared before the lookup, so an empty path or a failed search leaves no target instead of the
  // previous one.
  ScenePointReference(target_, nullptr);
  Composition *composition = GetComposition();
  const wchar_t *path = targetPath_.GetWideCharArray();
  if (composition == nullptr || path == nullptr || path[0] == 0) return;
  BSLObject *found = composition->FindItemByPath(path);
  if (auto *object = found != nullptr ? BSLCast<SSystem::SObject>(found) : nullptr) ScenePointReference(target_, object);
}

// Needs a non-null instance that the target lists; both calls in ProgressFrame ensure this, so the
// target lookup succeeds.
void S3DSubCompInstanceSerializer::PlaceInstance(Composition *instance) {
  S3DSceneComposer::Matrix3 m;
  S3DSceneComposer::Vector3 p;
  if (S3DSubCompositionSerializer *target = GetTargetItem()) target->GetItemTransformation(m, p, this);
  S3DSceneColorPair colour{0xFFFFFFFF, 0};
  S3DScene::Item::GetGlobalColorEffect(&colour);
  instance->CommitPosition(p);
  instance->DecomposeMatrix(m);
  instance->colorMultiplier = colour.multiplier;
  instance->colorOffset = colour.offset;
  // The top byte of the multiplier is opacity, and transparency is its complement: 0xFFFFFFFF
  // gives 0, 0x80FFFFFF gives 255 - 128 = 127.
  instance->transparency = 255 - static_cast<int32_t>(colour.multiplier >> 24);
}

void S3DSubCompInstanceSerializer::UpdateInScene(S3DScene *scene, double elapsed) {
  ItemBasicSerializer::UpdateInScene(scene, elapsed);
  Composition *instance = GetInstance();
  if (instance != nullptr && !instance->IsPlaying()) ReleaseHeldInstance();
}

// With create on and no live instance, up to recreateLimit_ + 1 are made: a limit of 0 allows one,
// 2 allows three. Mode 3 or switching create off starts the count again. With create off, a live
// instance stays unless force_release is set.
void S3DSubCompInstanceSerializer::ProgressFrame(int32_t mode, double position) {
  ItemBasicSerializer::ProgressFrame(mode, position);
  if (mode == 3) createdCount_ = 0;
  Composition *current = GetInstance();
  if (!create_) {
    if (current != nullptr && forceRelease_) {
      ReleaseHeldInstance();
      current = nullptr;
    }
    createdCount_ = 0;
  } else if (current == nullptr) {
    // The limit counts as unsigned: -1 allows 2^32 creations.
    if (createdCount_ >= uint64_t{static_cast<uint32_t>(recreateLimit_)} + 1) return;
    ReleaseHeldInstance();
    S3DSubCompositionSerializer *target = GetTargetItem();
    current = target != nullptr ? target->NewInstance() : nullptr;
    instance_ = current;
    if (current != nullptr) PlaceInstance(current);
    // Counts attempts, not successes: a null from NewInstance uses up one of the allowed creations
    // too.
    ++createdCount_;
    return;
  }
  // Also reached with create off, so an instance left running still follows this item.
  if (current != nullptr && trackPosition_) PlaceInstance(current);
}

uint32_t S3DSubCompInstanceSerializer::CollectSequenceFlags(int32_t frame, uint32_t mask) {
  const uint32_t flags = ItemBasicSerializer::CollectSequenceFlags(frame, mask);
  if ((mask & 0x2) != 0) ResolveTarget();
  return flags;
}

void S3DSubCompInstanceSerializer::ExtendNotifyControllers(const wchar_t *text, void *x, void *y, void *z) {
  ItemBasicSerializer::ExtendNotifyControllers(text, x, y, z);
  if (text != nullptr && (std::wcscmp(text, L"StopItem") == 0 || std::wcscmp(text, L"FinishItem") == 0))
    ReleaseHeldInstance();
}

int32_t S3DSubCompInstanceSerializer::GetIntegerValue(int64_t index) {
  return index == indexRecreateLimit ? recreateLimit_ : ItemBasicSerializer::GetIntegerValue(index);
}

void S3DSubCompInstanceSerializer::SetIntegerValue(int64_t index, int32_t value) {
  if (index == indexRecreateLimit)
    recreateLimit_ = value;
  else
    ItemBasicSerializer::SetIntegerValue(index, value);
}

bool S3DSubCompInstanceSerializer::GetBooleanValue(int64_t index) {
  switch (index) {
    case indexCreate:
      return create_;
    case indexForceRelease:
      return forceRelease_;
    case indexTrackPosition:
      return trackPosition_;
    default:
      return ItemBasicSerializer::GetBooleanValue(index);
  }
}

// The flags are only stored; ProgressFrame acts on them at its next call.
void S3DSubCompInstanceSerializer::SetBooleanValue(int64_t index, bool value) {
  switch (index) {
    case indexCreate:
      create_ = value;
      break;
    case indexForceRelease:
      forceRelease_ = value;
      break;
    case indexTrackPosition:
      trackPosition_ = value;
      break;
    default:
      ItemBasicSerializer::SetBooleanValue(index, value);
  }
}

const wchar_t *S3DSubCompInstanceSerializer::GetStringValue(int64_t index) {
  return index == indexSubComp ? targetPath_.GetWideCharArray() : ItemBasicSerializer::GetStringValue(index);
}

void S3DSubCompInstanceSerializer::SetStringValue(int64_t index, const wchar_t *text) {
  if (index != indexSubComp) {
    ItemBasicSerializer::SetStringValue(index, text);
    return;
  }
  // Null and empty text count as the same empty path. Unchanged text returns early, since
  // resolving again would release the live instance.
  const bool empty = text == nullptr || text[0] == 0;
  if ((text != nullptr && targetPath_.Compare(text) == 0 && !targetPath_.IsNull()) ||
      (empty && targetPath_.IsEmpty()))
    return;
  targetPath_.AssignWide(text);
  ResolveTarget();
}

bool S3DSubCompInstanceSerializer::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index != indexSubComp) return ItemBasicSerializer::ListValueChoices(index, choices);
  if (Composition *composition = GetComposition())
    composition->ListItemIDs(choices, &S3DSubCompositionSerializer::kClassRecord, nullptr);
  return true;
}

// Indices 7 to 18 are inherited parameters that this item switches off; its own begin at 19.
bool S3DSubCompInstanceSerializer::IsParameterActive(int64_t index) { return index < 7 || index > 18; }

const wchar_t *S3DSubCompInstanceSerializer::GetParameterCategoryName(uint32_t category) {
  if (category == 0) return L"基本設定";
  if (category == 1) return L"サブコンポジション";
  return nullptr;
}

}  // namespace MovenaGL
