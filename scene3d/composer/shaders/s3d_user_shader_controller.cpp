/*
 * Draws items with a user shader that the scene names by id. Choosing an id looks the shader up in
 * the composer's assets and builds a parameter for each value it exposes, behind the fixed ones.
 * Those generated values are read and written through the inherited record functions, and the time
 * is advanced once per PrepareFrame. When a sequence request signals a reload, the parameters are
 * built again and their values carried over.
 */
#include "scene3d/composer/shaders/s3d_user_shader_controller.h"

#include <cstring>
#include <cwchar>

#include "common/movenagl/render/s3d_shader_value.h"
#include "scene3d/composer/parameter/s3d_keyed_value_list.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/sequencer/s3d_sequencer.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "system/string/s_string.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

BSLObject *CreateUserShaderController() {
  return static_cast<S3DSceneComposer::Controller *>(new S3DUserShaderController);
}

// "シェーダ―" keeps the scene files' U+2015.
const C::ParameterDescriptor kShaderIdDescriptor = {
    L"shader_id", C::typeSelector,
    C::attrConstant | C::attrStringEnumeration | C::attrUIOnlyEnumeration | C::attrDynamicValidation,
    L"シェーダ―", nullptr, 0, 1.0};

constexpr uint32_t kShaderDefKind = 7;


}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DUserShaderController, "MovenaGL::S3DUserShaderController",
                              CreateUserShaderController, S3DCommonShaderController)

S3DUserShaderController::S3DUserShaderController()
    : S3DCommonShaderController(L"user_shader"), S3DUserShaderSerializer(kFirstGenerated) {
  flags_ = flagAroundRenderModel | 0x20;
  // Only the two fixed parameters exist at first; the others appear once a shader id is set.
  AppendParameter(kShaderIdDescriptor);
  AppendTargetParameter();
}

S3DUserShaderController::~S3DUserShaderController() = default;

S3DSceneComposer *S3DUserShaderController::OwnerComposer() const {
  // Null while the controller has no owner, so callers must be ready for a missing composer.
  return GetOwner() != nullptr ? GetOwner()->GetComposer() : nullptr;
}

S3DSceneComposer::UserShader *S3DUserShaderController::FindShader(S3DSceneComposer *composer) const {
  // Looked up by id on each call and not kept, so a replaced resource is picked up by the next
  // build.
  if (composer == nullptr || shaderId_.empty()) return nullptr;
  return composer->GetResourceAssets().GetUserShader(shaderId_.c_str());
}

S3DSceneComposer::Matrix3 S3DUserShaderController::GetMatrixValue(int64_t index) {
  return GetRecordMatrix(index);
}

S3DSceneComposer::Vector3 S3DUserShaderController::GetVectorValue(int64_t index) {
  return GetRecordVector(index);
}

double S3DUserShaderController::GetRealValue(int64_t index) {
  return GetRecordReal(index);
}

int32_t S3DUserShaderController::GetIntegerValue(int64_t index) {
  return GetRecordInteger(index);
}

const wchar_t *S3DUserShaderController::GetStringValue(int64_t index) {
  // Null tells "no shader chosen" apart from a text.
  if (index == indexShaderId) return hasShaderId_ ? shaderId_.c_str() : nullptr;
  if (IsTargetIndex(index)) return GetTargetName();
  return GetRecordString(index);
}

uint32_t S3DUserShaderController::GetValue(void *buffer, uint32_t size, int64_t index) {
  return GetRecordBytes(buffer, size, index);
}

void S3DUserShaderController::SetMatrixValue(int64_t index, const Matrix3 &value) {
  SetRecordMatrix(index, value);
}

void S3DUserShaderController::SetVectorValue(int64_t index, const Vector3 &value) {
  SetRecordVector(index, value);
}

void S3DUserShaderController::SetRealValue(int64_t index, double value) {
  SetRecordReal(index, value);
}

void S3DUserShaderController::SetIntegerValue(int64_t index, int32_t value) {
  SetRecordInteger(index, value);
}

uint32_t S3DUserShaderController::SetValue(int64_t index, const void *buffer, uint32_t size) {
  return SetRecordBytes(index, buffer, size);
}

void S3DUserShaderController::SetStringValue(int64_t index, const wchar_t *text) {
  if (index == indexShaderId) {
    // Null and empty text both mean no shader.
    const bool has = text != nullptr && *text != 0;
    // Setting the same id again must not rebuild the parameters. The test of has comes before the
    // comparison because text may be null there.
    if (has == hasShaderId_ && (!has || shaderId_ == text)) return;
    hasShaderId_ = has;
    // Has to be stored before the build, since FindShader searches by this member.
    shaderId_ = has ? text : L"";
    S3DSceneComposer *composer = OwnerComposer();
    BuildParameters(*this, composer, has ? shaderId_.c_str() : nullptr, FindShader(composer), C::attrCategory1, true);
    // Counts builds caused by a change of id; the rebuild in CollectSequenceFlags leaves it alone.
    ++builds_;
  } else if (IsTargetIndex(index)) {
    SetTargetName(text);
  } else {
    // Every other index belongs to the generated parameters, whose text may need the composer to
    // be resolved.
    SetParameterText(OwnerComposer(), index, text);
  }
}

bool S3DUserShaderController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index == indexShaderId) {
    if (S3DSceneComposer *composer = OwnerComposer()) {
      S3DSceneComposer::ListResourceIDsOfKind(composer->GetResourceAssets(), choices, kShaderDefKind, false);
    }
    // Without a composer the list stays empty, yet the parameter still counts as one with choices.
    return true;
  }
  if (IsTargetIndex(index)) {
    ListTargetNames(choices);
    return true;
  }
  return ListParameterChoices(OwnerComposer(), index, choices);
}

const wchar_t *S3DUserShaderController::GetParameterCategoryName(uint32_t category) {
  // Category 1 holds the generated parameters, which are built with attrCategory1; any other
  // number gets the basic caption.
  return category == 1 ? L"シェーダ―設定" : L"基本設定";
}

uint32_t S3DUserShaderController::CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) {
  // The base class's flags are returned as they are, whether or not a rebuild follows.
  const uint32_t flags = Controller::CollectSequenceFlags(frame, item, request);
  if ((request & 1) != 0) {
    // A reloaded resource: values and tracks come back by key.
    S3DKeyedValueList kept;
    // Must run before the build, which replaces the parameters these values are read from.
    SaveParameterValues(*this, kept);
    S3DSceneComposer *composer = OwnerComposer();
    BuildParameters(*this, composer, hasShaderId_ ? shaderId_.c_str() : nullptr, FindShader(composer), C::attrCategory1,
                    false);
    // Matching by key rather than index lets a value find its parameter even if the reloaded
    // shader lists them in another order.
    RestoreParameterValues(*this, kept);
  }
  return flags;
}

void S3DUserShaderController::PrepareFrame(S3DScene *, ItemSerializer *, double elapsedMs) {
  // The shader's time is in seconds, the frame step in milliseconds.
  AddTime(elapsedMs / 1000.0);
}

void S3DUserShaderController::ApplyShading(S3DScene *, int32_t, S3DRenderContextInterface *context) {
  // The composer is fetched at each draw, so a change of owner needs no update here.
  ApplyToRenderContext(context, OwnerComposer());
}

}  // namespace MovenaGL
