/*
 * Steers a model item's drawing through two hooks. SetRenderClass writes the chosen class into the
 * controller's flags; OnBeforeRenderModel then saves the item's mesh flags and material mask and
 * changes one of them by phase, and OnAfterRenderModel puts both back. The controller has room for
 * one saved pair, so the hooks must come in matched pairs that do not nest. The string parameters
 * translate between names and flag values through one table.
 */
#include "scene3d/items/models/s3d_model_partial_render_controller.h"

#include <cwchar>

#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/serializer/s3d_item_common_serializer.h"
#include "scene3d/scene/items/s3d_model_item.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;
using Self = S3DModelPartialRenderController;

BSLObject *CreatePartialRenderer() { return static_cast<C::Controller *>(new Self); }

struct MeshFlagName {
  const wchar_t *name;
  uint64_t value;
};

// Apart from "nothing", each value is a single bit, so the four slots can be combined with or:
// no_zbuffer with no_fog_effect gives 0x10020000. A slot starts at 0 and so reads as "nothing".
const MeshFlagName kMeshFlags[] = {
    {L"nothing", 0},
    {L"no_zbuffer", 0x20000},
    {L"no_write_zbuffer", 0x40000},
    {L"no_shadow_object", 0x1000000},
    {L"no_drop_shadow", 0x2000000},
    {L"no_reflect_object", 0x4000000},
    {L"global_reflect_object", 0x8000000},
    {L"no_fog_effect", 0x10000000},
    {L"app_extension1", 0x1000000000000},
    {L"app_extension2", 0x2000000000000},
    {L"app_extension3", 0x4000000000000},
    {L"app_extension4", 0x8000000000000},
};

// True for indices 2 to 5, the four flag slots.
bool IsFlagIndex(int64_t index) { return index >= Self::indexPartialFlag0 && index <= Self::indexPartialFlag3; }

// Null for a missing item and for one that is not a model item; both hooks then do nothing.
S3DScene::ModelItem *ModelItemOf(C::ItemSerializer *item) {
  return item != nullptr ? BSLCast<S3DScene::ModelItem>(static_cast<BSLObject *>(item)) : nullptr;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DModelPartialRenderController, "MovenaGL::S3DModelPartialRenderController",
                              CreatePartialRenderer, S3DSceneComposer::Controller)

S3DModelPartialRenderController::S3DModelPartialRenderController() : Controller(L"partial_renderer") {
  // The parameters are numbered in the order they are appended, so these calls must follow the
  // Index enumeration.
  AppendParameter({L"render_class", C::typeSelector, 0xd, L"アイテムクラス", nullptr, 0, 1});
  AppendParameter({L"render_priority", C::typeInteger, 0x1, L"プライオリティ", nullptr, 0, 1});
  AppendParameter({L"partial_flag0", C::typeSelector, 0xd, L"対象フラグ[0]", nullptr, 0, 1});
  AppendParameter({L"partial_flag1", C::typeSelector, 0xd, L"対象フラグ[1]", nullptr, 0, 1});
  AppendParameter({L"partial_flag2", C::typeSelector, 0xd, L"対象フラグ[2]", nullptr, 0, 1});
  AppendParameter({L"partial_flag3", C::typeSelector, 0xd, L"対象フラグ[3]", nullptr, 0, 1});
  // The field's initial value alone sets no controller flags; this call brings them in line with
  // the default class.
  SetRenderClass(kDefaultRenderClass);
}

void S3DModelPartialRenderController::SetRenderClass(uint32_t renderClass) {
  renderClass_ = renderClass;
  // Before and after each draw, and the item takes part in the class.
  const uint64_t low = (GetFlags() & 0xFFFFFFFFu) | flagRenderModel | flagAroundRenderModel;
  // Only the low 32 bits are carried over, so a former class's bit above them does not linger.
  // Class 14 becomes bit 14, moved up by kRenderClassShift.
  SetFlags(low | (uint64_t{1} << renderClass) << kRenderClassShift);
}

int32_t S3DModelPartialRenderController::GetIntegerValue(int64_t index) {
  return index == indexRenderPriority ? renderPriority_ : 0;
}

void S3DModelPartialRenderController::SetIntegerValue(int64_t index, int32_t value) {
  if (index == indexRenderPriority) renderPriority_ = value;
}

const wchar_t *S3DModelPartialRenderController::GetStringValue(int64_t index) {
  if (index == indexRenderClass) return C::ItemCommonSerializer::GetRenderClassName(static_cast<int32_t>(renderClass_));
  if (!IsFlagIndex(index)) return nullptr;
  // Index 4, for example, reads flags_[2].
  const uint64_t value = flags_[index - indexPartialFlag0];
  for (const MeshFlagName &flag : kMeshFlags)
    if (flag.value == value) return flag.name;
  return nullptr;
}

void S3DModelPartialRenderController::SetStringValue(int64_t index, const wchar_t *text) {
  if (text == nullptr) return;
  if (index == indexRenderClass) {
    // An unknown name matches nothing and leaves the class as it was. A match goes through
    // SetRenderClass so that the controller's flags follow.
    for (int32_t i = 0; i < C::ItemCommonSerializer::kRenderClassCount; ++i)
      if (std::wcscmp(text, C::ItemCommonSerializer::GetRenderClassName(i)) == 0)
        SetRenderClass(static_cast<uint32_t>(i));
    return;
  }
  if (!IsFlagIndex(index)) return;
  // The name must match exactly, and "nothing" clears the slot.
  for (const MeshFlagName &flag : kMeshFlags)
    if (std::wcscmp(text, flag.name) == 0) flags_[index - indexPartialFlag0] = flag.value;
}

// Offers the same names that SetStringValue accepts, from the same sources and in table order.
bool S3DModelPartialRenderController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index == indexRenderClass) {
    for (int32_t i = 0; i < C::ItemCommonSerializer::kRenderClassCount; ++i)
      choices.AddCopy(SSystem::SString(C::ItemCommonSerializer::GetRenderClassName(i)));
    return true;
  }
  if (!IsFlagIndex(index)) return false;
  for (const MeshFlagName &flag : kMeshFlags) choices.AddCopy(SSystem::SString(flag.name));
  return true;
}

void S3DModelPartialRenderController::OnBeforeRenderModel(S3DRenderContextInterface *, int32_t phase,
                                                          C::ItemSerializer *item, void *, void *) {
  S3DScene::ModelItem *model = ModelItemOf(item);
  if (model == nullptr) return;
  // Both fields are saved before either is changed, so the after hook need not know which branch
  // ran.
  savedRenderFlags_ = model->meshFlags_;
  savedMask_ = model->materialMask_;
  const uint64_t target = GetTargetFlags();
  // The sign test comes first, because a negative phase would turn into a large unsigned number.
  // With class 14, phase 14 replaces the material mask, while phase 3 adds the flags to the mesh
  // flags. If no flag is chosen the target is 0, which S3DMultiModelSerializer::Draw takes as no
  // mask.
  if (phase >= 0 && static_cast<uint32_t>(phase) == renderClass_)
    model->materialMask_ = target;
  else
    model->meshFlags_ |= target;
}

void S3DModelPartialRenderController::OnAfterRenderModel(S3DRenderContextInterface *, int32_t, C::ItemSerializer *item,
                                                         void *, void *) {
  S3DScene::ModelItem *model = ModelItemOf(item);
  // The same test as in the before hook, so nothing is restored where nothing was saved.
  if (model == nullptr) return;
  model->meshFlags_ = savedRenderFlags_;
  model->materialMask_ = savedMask_;
}

}  // namespace MovenaGL
