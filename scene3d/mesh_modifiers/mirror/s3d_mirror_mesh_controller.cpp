/*
 * Exposes the mirror settings as controller parameters and runs the mirroring on the mesh it is
 * handed. The getters and setters pick a field of settings_ by parameter index, and the setters
 * merely store, so a change shows in the mesh when ApplyToMesh next runs. Axis and name rule are
 * kept as numbers but read and written as texts through two tables.
 */
#include "scene3d/mesh_modifiers/mirror/s3d_mirror_mesh_controller.h"

#include <cwchar>

#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/mesh_modifiers/owner/s3d_mesh_controller_owner.h"

namespace MovenaGL {

namespace {

BSLObject *CreateMirrorMeshController() { return new S3DMirrorMeshController; }

// A text's position in its table is the stored number, so the order must follow the axis numbering
// and the NameRule values: "z" is axis 2 and "match_end" is ruleMatchEnd, 2.
const wchar_t *const kMirrorAxes[] = {L"x", L"y", L"z"};
const wchar_t *const kMirrorNameRules[] = {L"inclusive", L"match_lead", L"match_end"};

// The table's value of a text, or -1.
int32_t MirrorChoiceOf(const wchar_t *const (&table)[3], const wchar_t *text) {
  // A null text ends the loop at once and gives -1. The comparison is case-sensitive, so "X" is
  // not found.
  for (int32_t i = 0; text != nullptr && i < 3; ++i) {
    if (std::wcscmp(text, table[i]) == 0) return i;
  }
  return -1;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DMirrorMeshController, "MovenaGL::S3DMirrorMeshController", CreateMirrorMeshController,
                              S3DMeshController)

S3DMirrorMeshController::S3DMirrorMeshController() : S3DMeshController(L"mesh_mirror") {
  using C = S3DSceneComposer;
  // The parameters are appended in the order of the Index values, which the accessors below use to
  // tell them apart. A new parameter has to keep both in step.
  AppendParameter({L"base_position", C::typePosition, 0x1, L"基準座標", nullptr, 0.0, 1.0});
  AppendParameter({L"mirror_axis", C::typeSelector, 0xd, L"反転軸", nullptr, 0.0, 1.0});
  AppendParameter({L"seam_flag", C::typeBoolean, 0x1, L"近接頂点縮退", nullptr, 0.0, 1.0});
  AppendParameter({L"seam_gap", C::typeScalar, 0x40, L"縮退許容距離", nullptr, 0.0, 1.0});
  AppendParameter({L"mirror_weight", C::typeBoolean, 0x11, L"ウェイトマップ自動反転", nullptr, 0.0, 1.0});
  AppendParameter({L"weight_name_rule", C::typeSelector, 0xd, L"反転名規則", nullptr, 0.0, 1.0});
  // Type 10 holds the two names as plain texts.
  AppendParameter({L"weight_right_name", C::typeCommand, 0x1, L"ウェイト右側名", nullptr, 0.0, 1.0});
  AppendParameter({L"weight_left_name", C::typeCommand, 0x1, L"ウェイト左側名", nullptr, 0.0, 1.0});
}

S3DMirrorMeshController::~S3DMirrorMeshController() = default;

S3DMeshEditor *S3DMirrorMeshController::ApplyToMesh(S3DMeshEditor *work, S3DMeshEditor *) {
  if (work == nullptr) return work;
  S3DMeshMirrorModifier::Placement placement{};
  S3DMeshEditorInterface *owner = S3DMeshControllerOwner::GetInterface(*this);
  if (owner != nullptr) {
    S3DSceneComposer::Matrix3 matrix;
    S3DSceneComposer::Vector3 translation;
    owner->GetEditTransformation(matrix, translation);
    for (int i = 0; i < 9; ++i) placement.matrix[i] = matrix.m[i];
    for (int i = 0; i < 3; ++i) placement.translation[i] = translation.v[i];
  }
  // Without an owner interface a null placement is passed rather than the zeroed one, whose matrix
  // could not be inverted. The patches are still mirrored, but no weight maps are paired.
  return S3DMeshMirrorModifier::Apply(*work, settings_, owner != nullptr ? &placement : nullptr);
}

const wchar_t *S3DMirrorMeshController::GetDisplayName(int64_t selector) const {
  return selector == 0 ? L"鏡映反転" : nullptr;
}

S3DSceneComposer::Vector3 S3DMirrorMeshController::GetVectorValue(int64_t index) {
  S3DSceneComposer::Vector3 value;
  if (index == indexBasePosition) {
    for (int i = 0; i < 3; ++i) value.v[i] = settings_.basePosition[i];
  }
  return value;
}

double S3DMirrorMeshController::GetRealValue(int64_t index) { return index == indexSeamGap ? settings_.seamGap : 0.0; }

bool S3DMirrorMeshController::GetBooleanValue(int64_t index) {
  if (index == indexSeamFlag) return settings_.seamFlag;
  if (index == indexMirrorWeight) return settings_.mirrorWeight;
  return false;
}

const wchar_t *S3DMirrorMeshController::GetStringValue(int64_t index) {
  switch (index) {
    case indexAxis:
      // The range test keeps a number outside the table from reading past its three entries; such
      // a value reads as null.
      return settings_.axis >= 0 && settings_.axis < 3 ? kMirrorAxes[settings_.axis] : nullptr;
    case indexNameRule:
      return settings_.nameRule >= 0 && settings_.nameRule < 3 ? kMirrorNameRules[settings_.nameRule] : nullptr;
    case indexRightName:
      return settings_.rightName.GetWideCharArray();
    case indexLeftName:
      return settings_.leftName.GetWideCharArray();
    default:
      return nullptr;
  }
}

void S3DMirrorMeshController::SetVectorValue(int64_t index, const S3DSceneComposer::Vector3 &value) {
  if (index != indexBasePosition) return;
  for (int i = 0; i < 3; ++i) settings_.basePosition[i] = value.v[i];
}

void S3DMirrorMeshController::SetRealValue(int64_t index, double value) {
  // The gap is stored unchecked. A negative one is smaller than any distance, so no vertex is
  // welded, as if the seam flag were off.
  if (index == indexSeamGap) settings_.seamGap = value;
}

void S3DMirrorMeshController::SetBooleanValue(int64_t index, bool value) {
  if (index == indexSeamFlag) settings_.seamFlag = value;
  if (index == indexMirrorWeight) settings_.mirrorWeight = value;
}

void S3DMirrorMeshController::SetStringValue(int64_t index, const wchar_t *text) {
  if (index == indexAxis) {
    if (const int32_t axis = MirrorChoiceOf(kMirrorAxes, text); axis >= 0) settings_.axis = axis;
  } else if (index == indexNameRule) {
    if (const int32_t rule = MirrorChoiceOf(kMirrorNameRules, text); rule >= 0) settings_.nameRule = rule;
  } else if (index == indexRightName) {
    // A null text is stored as an empty name. An empty right-side name matches every non-empty map
    // name under the inclusive rule, so the left-side name is then put in front and never searched
    // for.
    settings_.rightName = SSystem::SString(text != nullptr ? text : L"");
  } else if (index == indexLeftName) {
    settings_.leftName = SSystem::SString(text != nullptr ? text : L"");
  }
}

bool S3DMirrorMeshController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  // Just the two selectors have a table. For other indices the result is false and `choices` is
  // left untouched.
  const wchar_t *const *table = index == indexAxis ? kMirrorAxes : index == indexNameRule ? kMirrorNameRules : nullptr;
  if (table == nullptr) return false;
  // The choices are added in table order, so relative to the first one added, a choice's position
  // equals the number stored for it.
  for (int i = 0; i < 3; ++i) choices.AddCopy(SSystem::SString(table[i]));
  return true;
}

bool S3DMirrorMeshController::IsParameterActive(int64_t index) {
  // The three naming parameters follow the weight switch. The seam gap is reported active even
  // while the seam flag is off.
  if (index == indexNameRule || index == indexRightName || index == indexLeftName) return settings_.mirrorWeight;
  return true;
}

}  // namespace MovenaGL
