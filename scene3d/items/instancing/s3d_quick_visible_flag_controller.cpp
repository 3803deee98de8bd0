/*
 * Turns script values into the visibility of one item. SetStringValue stores an expression and
 * BindFlag evaluates it once into held_; after that PrepareFrame only reads the held conditions,
 * combines them and sets the item's visibility. ProgressFrame notes the item's visibility while no
 * flag is in force and can put it back later, with applied_ telling whether flags decided the last
 * frame. Binding needs an owner inside a composition, so CollectSequenceFlags binds all the flags
 * again on request, which also covers expressions that were set too early.
 */
#include "scene3d/items/instancing/s3d_quick_visible_flag_controller.h"

#include <cwchar>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/s3d_scene_debug_tracer.h"
#include "scene3d/composer/s3d_script_condition_hooks.h"
#include "scene3d/composer/serializer/s3d_common_serializer.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;
using Self = S3DQuickVisibleFlagController;
using Hooks = S3DScriptConditionHooks;

BSLObject *CreateQuickVisibleFlag() { return static_cast<C::Controller *>(new Self); }

// A setting is stored as the position of its name in these arrays, so their order is part of the
// logic: PrepareFrame takes combination 0 as "and", and default 0, 1 and 2 as hide, show and leave
// alone.
const wchar_t *const kCombinations[] = {L"and", L"or"};
const wchar_t *const kLanguages[] = {L"calmeth", L"sorvath"};
const wchar_t *const kDefaults[] = {L"invisible", L"visible", L"timeline"};

constexpr uint32_t kChoiceFlags = C::attrConstant | C::attrStringEnumeration | C::attrUIOnlyEnumeration;
const wchar_t kExpressionNote[] = L"Calmeth 変数を参照する式\n※式は毎回評価されず、参照先の変数の内容を評価します";

// The order must match the Index values, because the accessors are called with the position in
// this list: flag_expr2 has index 4 + 2 = 6.
const C::ParameterDescriptor kEntries[] = {
    {L"neg_logic", C::typeBoolean, C::attrConstant, L"不論理",
     L"評価を負論理で行うか？\n全ての条件の合成の評価の論理否定", 0, 1},
    {L"comb_logic", C::typeSelector, kChoiceFlags, L"結合論理", L"複数のフラグを指定した場合の結合方法", 0, 1},
    {L"expr_lang", C::typeSelector, kChoiceFlags, L"式の言語タイプ", nullptr, 0, 1},
    {L"default_flag", C::typeSelector, kChoiceFlags, L"デフォルト値", nullptr, 0, 1},
    {L"flag_expr0", C::typeCommand, C::attrConstant, L"フラグ式1", kExpressionNote, 0, 1},
    {L"flag_expr1", C::typeCommand, C::attrConstant, L"フラグ式2", kExpressionNote, 0, 1},
    {L"flag_expr2", C::typeCommand, C::attrConstant, L"フラグ式3", kExpressionNote, 0, 1},
    {L"flag_expr3", C::typeCommand, C::attrConstant, L"フラグ式4", kExpressionNote, 0, 1},
};

template <size_t N>
void Choose(int32_t &target, const wchar_t *const (&names)[N], const wchar_t *text) {
  // Null, like a text that matches no name, leaves the setting as it was.
  if (text == nullptr) return;
  for (size_t i = 0; i < N; ++i)
    if (std::wcscmp(text, names[i]) == 0) target = static_cast<int32_t>(i);
}

template <size_t N>
const wchar_t *NameOf(const wchar_t *const (&names)[N], int32_t value) {
  // A value outside the array gives null instead of a read past its end.
  return value >= 0 && static_cast<size_t>(value) < N ? names[value] : nullptr;
}

template <size_t N>
void List(SSystem::SStringArray &choices, const wchar_t *const (&names)[N]) {
  for (const wchar_t *name : names) choices.AddCopy(SSystem::SString(name));
}

C::CommonSerializer *AsCommon(C::ItemSerializer *item) {
  return item != nullptr ? BSLCast<C::CommonSerializer>(static_cast<BSLObject *>(item)) : nullptr;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DQuickVisibleFlagController, "MovenaGL::S3DQuickVisibleFlagController",
                              CreateQuickVisibleFlag, S3DSceneComposer::Controller)

S3DQuickVisibleFlagController::S3DQuickVisibleFlagController() : Controller(L"quick_vis_flag") {
  for (const C::ParameterDescriptor &entry : kEntries) AppendParameter(entry);
  flags_ = 0x20;
}

S3DQuickVisibleFlagController::~S3DQuickVisibleFlagController() = default;

bool Self::GetBooleanValue(int64_t index) { return index == indexNegLogic && negative_; }

const wchar_t *Self::GetStringValue(int64_t index) {
  switch (index) {
    case indexCombLogic: return NameOf(kCombinations, combination_);
    case indexExprLang: return NameOf(kLanguages, language_);
    case indexDefaultFlag: return NameOf(kDefaults, default_);
    default:
      if (index >= indexFlagExpr0 && index < indexFlagExpr0 + kFlagCount)
        return expressions_[index - indexFlagExpr0].GetWideCharArray();
      return nullptr;
  }
}

void Self::SetBooleanValue(int64_t index, bool value) {
  if (index == indexNegLogic) negative_ = value;
}

void Self::SetStringValue(int64_t index, const wchar_t *text) {
  switch (index) {
    case indexCombLogic: Choose(combination_, kCombinations, text); return;
    // BindFlag reads the language while it evaluates, so conditions already held stay as they are
    // and the new language counts from the next binding on.
    case indexExprLang: Choose(language_, kLanguages, text); return;
    case indexDefaultFlag: Choose(default_, kDefaults, text); return;
    default: break;
  }
  if (index < indexFlagExpr0 || index >= indexFlagExpr0 + kFlagCount) return;
  const int i = static_cast<int>(index - indexFlagExpr0);
  // Setting the same text again must not evaluate the expression a second time. Null counts as
  // empty text here and below.
  if (expressions_[i].Compare(text != nullptr ? text : L"") == 0) return;
  expressions_[i] = SSystem::SString(text != nullptr ? text : L"");
  BindFlag(i);
}

bool Self::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  switch (index) {
    case indexCombLogic: List(choices, kCombinations); return true;
    case indexExprLang: List(choices, kLanguages); return true;
    case indexDefaultFlag: List(choices, kDefaults); return true;
    default: return false;
  }
}

uint32_t Self::CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) {
  const uint32_t flags = Controller::CollectSequenceFlags(frame, item, request);
  // Evaluates every expression afresh, including those whose text has not changed.
  if ((request & 0x8) != 0)
    for (int i = 0; i < kFlagCount; ++i) BindFlag(i);
  return flags;
}

void Self::BindFlag(int i) {
  // The old condition goes first, so an empty expression, a missing composition or a missing hook
  // leaves the flag unbound and PrepareFrame passes over it.
  held_[i].reset();
  if (expressions_[i].IsEmpty()) return;
  ItemSerializer *owner = GetOwner();
  C::Composition *composition = owner != nullptr ? owner->GetComposition() : nullptr;
  if (composition == nullptr) return;
  // Copied at binding time for ProgressFrame, which therefore sees the state of the latest binding
  // and not the present one.
  suppressionCopy_ = composition->IsCommandSuppressed();
  S3DSceneDebugTracer tracer(composition->GetDebugOutput());
  if (Hooks *hooks = GetScriptConditionHooks())
    held_[i].reset(hooks->EvaluateReference(composition, language_, expressions_[i].GetWideCharArray(), &tracer));
}

void Self::PrepareFrame(S3DScene * /*scene*/, ItemSerializer *item, double /*elapsedMs*/) {
  C::CommonSerializer *common = AsCommon(item);
  if (common == nullptr) return;
  const bool current = common->IsVisible();
  Hooks *hooks = GetScriptConditionHooks();
  // Starts from the value that does not influence the result: true for "and", false for "or".
  bool acc = combination_ == 0;
  bool any = false;
  for (int i = 0; i < kFlagCount && hooks != nullptr; ++i) {
    if (held_[i] == nullptr) continue;
    const int32_t truth = hooks->ReadTruth(*held_[i]);
    // A value that leads nowhere any more counts as no flag.
    if (truth == Hooks::truthNone) continue;
    const bool w = truth == Hooks::truthTrue;
    acc = combination_ == 0 ? (acc && w) : (acc || w);
    any = true;
  }
  applied_ = any;
  bool visible = current;
  if (any) {
    // Negation applies to the combined result, not to each flag: true "and" false gives false,
    // which neg_logic turns into visible. The default below is not negated.
    visible = acc != negative_;
  } else if (default_ == 0) {
    visible = false;
  } else if (default_ == 1) {
    visible = true;
  }
  // With no usable flag and the "timeline" default this writes back the visibility just read, so
  // the item keeps what the timeline gave it.
  common->SetVisible(visible);
}

void Self::ProgressFrame(ItemSerializer *item, int32_t mode, double /*position*/) {
  if (mode != 3) return;
  C::CommonSerializer *common = AsCommon(item);
  if (common == nullptr) return;
  // While no flag has decided, the item's visibility is its own and worth remembering. Once flags
  // have decided it is theirs, so it is not saved but, under suppression, replaced by the
  // remembered one.
  if (!applied_) {
    savedVisibility_ = common->IsVisible();
  } else if (suppressionCopy_) {
    common->SetVisible(savedVisibility_);
    applied_ = false;
  }
}

}  // namespace MovenaGL
