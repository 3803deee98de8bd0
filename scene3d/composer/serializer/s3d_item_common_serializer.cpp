/*
 * Binds the common parameters to one scene item and adds the render class and render priority.
 * Access goes through item_, which may be null; reads then give a fallback and writes are dropped.
 * The composition, composer and scene are found by way of the serializer of the owning space.
 * After a controller pass has rebuilt controllerFlags_, the render classes the controllers want
 * are merged into the item's extra phase mask.
 */
#include "scene3d/composer/serializer/s3d_item_common_serializer.h"

#include <cmath>
#include <cwchar>

#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/serializer/s3d_space_serializer.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneComposer::ItemCommonSerializer,
                            "MovenaGL::S3DSceneComposer::ItemCommonSerializer",
                            S3DSceneComposer::CommonSerializer)

namespace {

using C = S3DSceneComposer;

const C::ParameterDescriptor kItemEntries[] = {
    {L"item_class", C::typeSelector, 0xD, L"アイテムクラス", nullptr, 0, 0},
    {L"render_priority", C::typeInteger, 0x1, L"描画優先度", L"0～15の描画順優先度（数値が小さい順に描画）", 0, 0},
};

// The place in this list is the render class number, in both directions: light is 1, end_frame is
// 21, and SetStringValue searches the list to turn a name back into its number.
const wchar_t *const kRenderClassNames[C::ItemCommonSerializer::kRenderClassCount] = {
    L"camera",        L"light",        L"prerender",     L"prerender2",    L"prerender_frame", L"begin_frame",
    L"backscape",     L"scape",        L"field",         L"static_item1",  L"static_item2",    L"dynamic_item1",
    L"dynamic_item2", L"dynamic_item3", L"effect_item",  L"layered_space", L"layered1",        L"layered2",
    L"effect1",       L"effect2",      L"effect3",       L"end_frame",
};

}  // namespace

// The row count is written out as 2 and has to follow kItemEntries when a row is added or removed.
const S3DSceneComposer::ParameterDescriptorTable S3DSceneComposer::ItemCommonSerializer::kItemTable{
    &CommonSerializer::kCommonTable, 2, kItemEntries};

const wchar_t *S3DSceneComposer::ItemCommonSerializer::GetRenderClassName(int32_t renderClass) {
  if (renderClass < 0 || renderClass >= kRenderClassCount) return nullptr;
  return kRenderClassNames[renderClass];
}

S3DSceneComposer::ItemCommonSerializer::ItemCommonSerializer(const wchar_t *tagName,
                                                             const ParameterDescriptorTable *table,
                                                             S3DScene::Item *item)
    : CommonSerializer(tagName, table), item_(item) {}

const S3DScene::SpaceInfo *S3DSceneComposer::ItemCommonSerializer::GetColorEffect() const {
  return item_ != nullptr ? &item_->Info() : nullptr;
}

S3DScene::SpaceInfo *S3DSceneComposer::ItemCommonSerializer::GetColorEffect() {
  return item_ != nullptr ? &item_->Info() : nullptr;
}

bool S3DSceneComposer::ItemCommonSerializer::IsVisible() {
  return item_ != nullptr && (item_->GetItemFlags() & sceneItemRender) != 0;
}

void S3DSceneComposer::ItemCommonSerializer::SetVisible(bool visible) {
  if (item_ == nullptr) return;
  const uint32_t flags = item_->GetItemFlags();
  item_->SetItemFlags(visible ? flags | sceneItemRender : flags & ~sceneItemRender);
}

uint32_t S3DSceneComposer::ItemCommonSerializer::GetItemFlags() {
  return item_ != nullptr ? item_->GetItemFlags() : 0;
}

void S3DSceneComposer::ItemCommonSerializer::SetItemFlags(uint32_t flags) {
  if (item_ != nullptr) item_->SetItemFlags(flags);
}

int32_t S3DSceneComposer::ItemCommonSerializer::GetIntegerValue(int64_t index) {
  if (item_ == nullptr || index != indexRenderPriority) return Parameter::GetIntegerValue(index);
  return item_->GetOrderPriority();
}

const wchar_t *S3DSceneComposer::ItemCommonSerializer::GetStringValue(int64_t index) {
  if (item_ == nullptr || index != indexItemClass) return Parameter::GetStringValue(index);
  return GetRenderClassName(item_->GetRenderClass());
}

void S3DSceneComposer::ItemCommonSerializer::SetIntegerValue(int64_t index, int32_t value) {
  if (item_ != nullptr && index == indexRenderPriority) item_->SetOrderPriority(value);
}

void S3DSceneComposer::ItemCommonSerializer::SetStringValue(int64_t index, const wchar_t *text) {
  if (item_ == nullptr || index != indexItemClass || text == nullptr) return;
  const wchar_t *current = GetRenderClassName(item_->GetRenderClass());
  // An unchanged class is not set again. A name that is not in the list falls out of the loop
  // below and leaves the item as it was.
  if (current != nullptr && std::wcscmp(current, text) == 0) return;
  for (int32_t i = 0; i < kRenderClassCount; ++i) {
    if (std::wcscmp(kRenderClassNames[i], text) == 0) {
      item_->SetRenderClass(i);
      return;
    }
  }
}

bool S3DSceneComposer::ItemCommonSerializer::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index != indexItemClass) return false;
  for (const wchar_t *name : kRenderClassNames) choices.AddCopy(SSystem::SString(name));
  return true;
}

bool S3DSceneComposer::ItemCommonSerializer::IsParameterActive(int64_t index) {
  // The shading toggles, 7 to 10, are inactive for an item unless a derived class says otherwise,
  // so loading and saving pass over them.
  return index < indexForceToon || index > indexFreeBorder;
}

const wchar_t *S3DSceneComposer::ItemCommonSerializer::GetParameterCategoryName(uint32_t category) {
  return category == 0 ? L"基本設定" : nullptr;
}

void S3DSceneComposer::ItemCommonSerializer::AddControllerRenderClasses() {
  const uint64_t wanted = Controller::flagRenderEvent | Controller::flagRenderModel | Controller::flagAroundRenderModel;
  if (item_ == nullptr || (controllerFlags_ & wanted) == 0) return;
  // The flags from bit kRenderClassShift up are a phase mask, so bit kRenderClassShift + 3 becomes
  // phase bit 3. The bits are added to the item's mask and not taken away here when a controller
  // stops asking.
  item_->SetExtraPhaseMask(item_->GetExtraPhaseMask() |
                           static_cast<uint32_t>(controllerFlags_ >> Controller::kRenderClassShift));
}

void S3DSceneComposer::ItemCommonSerializer::PrepareFrameControllers(S3DScene *scene, double elapsedMs) {
  // The base pass has to come first: it rebuilds controllerFlags_, and the merge reads the result.
  ItemSerializer::PrepareFrameControllers(scene, elapsedMs);
  AddControllerRenderClasses();
}

// Refreshes the render classes after the frame hooks, as PrepareFrameControllers does. The update
// bit that bit 0x20 sets on the item is not cleared here when the controller drops its request.
void S3DSceneComposer::ItemCommonSerializer::ProgressFrame(int32_t mode, double position) {
  ItemSerializer::ProgressFrame(mode, position);
  AddControllerRenderClasses();
  // Bit 0x20 of a controller asks for the item's update.
  if (item_ != nullptr && (controllerFlags_ & 0x20) != 0) item_->SetItemFlags(item_->GetItemFlags() | sceneItemUpdate);
}

// Null comes back for no item, for an item outside any space and for an owner space that is not a
// serializer; the class-record cast tells the last case apart.
S3DSceneComposer::ItemSerializer *S3DSceneComposer::ItemCommonSerializer::GetParentSpaceItem() {
  S3DScene::Space *parent = item_ != nullptr ? item_->GetOwnerSpace() : nullptr;
  if (parent == nullptr) return nullptr;
  auto *space = BSLCast<SpaceSerializer>(static_cast<MGLObject *>(parent));
  return space != nullptr ? static_cast<ItemSerializer *>(space) : nullptr;
}

// Each step may fail, and the null is passed on: no parent serializer means no composition, and
// from that no scene.
S3DSceneComposer::Composition *S3DSceneComposer::ItemCommonSerializer::GetComposition() {
  ItemSerializer *parent = GetParentSpaceItem();
  return parent != nullptr ? parent->GetComposition() : nullptr;
}

S3DScene *S3DSceneComposer::ItemCommonSerializer::GetScene() {
  Composition *composition = GetComposition();
  return composition != nullptr ? composition->GetScene() : nullptr;
}

S3DSceneComposer *S3DSceneComposer::ItemCommonSerializer::GetComposer() {
  ItemSerializer *parent = GetParentSpaceItem();
  return parent != nullptr ? parent->GetComposer() : nullptr;
}

void S3DSceneComposer::ItemCommonSerializer::GetItemLinkTransformation(Matrix3 &m, Vector3 &v) {
  if (item_ == nullptr) return ItemSerializer::GetItemLinkTransformation(m, v);
  item_->GetLinkTransformation(m.m, v.v);
}

void S3DSceneComposer::ItemCommonSerializer::GetGlobalTransformation(Matrix3 &m, Vector3 &v) {
  if (item_ == nullptr) return ItemSerializer::GetGlobalTransformation(m, v);
  item_->GetGlobalTransformation(m.m, v.v);
}

// Without an item the pair is neutral, a full multiplier and zero offset. The multiplier is
// returned as well as stored, so a caller that needs just that can ignore the offset.
uint32_t S3DSceneComposer::ItemCommonSerializer::GetGlobalColorEffect(S3DSceneColorPair &pair) {
  if (item_ == nullptr) {
    pair.multiplier = 0xFFFFFFFF;
    pair.offset = 0;
    return 0xFFFFFFFF;
  }
  item_->GetGlobalColorEffect(&pair);
  return pair.multiplier;
}

}  // namespace MovenaGL
