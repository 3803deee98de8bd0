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

// Bytes of the sized form of the kinds the byte accessors serve, else 0.
uint32_t SizedBytes(int32_t kind) {
  switch (kind) {
    case C::typeMatrix4: return 128;
    case C::typeVector4: return 32;
    case C::typeVector2: return 16;
    default: return 0;
  }
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DUserShaderController, "MovenaGL::S3DUserShaderController",
                              CreateUserShaderController, S3DCommonShaderController)

S3DUserShaderController::S3DUserShaderController()
    : S3DCommonShaderController(L"user_shader"), S3DUserShaderSerializer(kFirstGenerated) {
  flags_ = flagAroundRenderModel | 0x20;
  AppendParameter(kShaderIdDescriptor);
  AppendTargetParameter();
}

S3DUserShaderController::~S3DUserShaderController() = default;

S3DSceneComposer *S3DUserShaderController::OwnerComposer() const {
  return GetOwner() != nullptr ? GetOwner()->GetComposer() : nullptr;
}

S3DSceneComposer::UserShader *S3DUserShaderController::FindShader(S3DSceneComposer *composer) const {
  if (composer == nullptr || shaderId_.empty()) return nullptr;
  return composer->GetResourceAssets().GetUserShader(shaderId_.c_str());
}

S3DSceneComposer::Matrix3 S3DUserShaderController::GetMatrixValue(int64_t index) {
  Matrix3 m;
  const ValueRecord *r = RecordAt(index);
  for (int i = 0; i < 9; ++i) m.m[i] = r != nullptr ? r->value[i] : 0.0;
  return m;
}

S3DSceneComposer::Vector3 S3DUserShaderController::GetVectorValue(int64_t index) {
  Vector3 v;
  if (const ValueRecord *r = RecordAt(index)) {
    const double scale = r->kind == C::typeColor ? 255.0 : 1.0;
    for (int i = 0; i < 3; ++i) v.v[i] = r->value[i] * scale;
  }
  return v;
}

double S3DUserShaderController::GetRealValue(int64_t index) {
  const ValueRecord *r = RecordAt(index);
  return r != nullptr ? r->value[0] : 0.0;
}

int32_t S3DUserShaderController::GetIntegerValue(int64_t index) {
  const ValueRecord *r = RecordAt(index);
  return r != nullptr ? r->GetInteger() : 0;
}

const wchar_t *S3DUserShaderController::GetStringValue(int64_t index) {
  if (index == indexShaderId) return hasShaderId_ ? shaderId_.c_str() : nullptr;
  if (IsTargetIndex(index)) return GetTargetName();
  const ValueRecord *r = RecordAt(index);
  if (r == nullptr) return nullptr;
  if (r->uniformType == uniformInt) {
    // The choice whose number is the value: by position a save lost every choice past the
    // count (high = 4 of two choices read back as none).
    const int32_t value = r->GetInteger();
    for (const Choice &c : r->choices) {
      if (c.number == value) return c.name.c_str();
    }
    return nullptr;
  }
  if (r->uniformType >= uniformTexture && r->uniformType <= uniformImageReadWrite) {
    return r->hasTexture ? r->textureName.c_str() : nullptr;
  }
  return nullptr;
}

uint32_t S3DUserShaderController::GetValue(void *buffer, uint32_t size, int64_t index) {
  const ValueRecord *r = RecordAt(index);
  const uint32_t bytes = r != nullptr ? SizedBytes(r->kind) : 0;
  if (bytes == 0) return 0;
  if (buffer == nullptr) return bytes;
  if (size != bytes) return 0;
  std::memcpy(buffer, r->value, bytes);
  return bytes;
}

void S3DUserShaderController::SetMatrixValue(int64_t index, const Matrix3 &value) {
  if (ValueRecord *r = RecordAt(index)) std::memcpy(r->value, value.m, sizeof(value.m));
}

void S3DUserShaderController::SetVectorValue(int64_t index, const Vector3 &value) {
  ValueRecord *r = RecordAt(index);
  if (r == nullptr) return;
  if (r->uniformType == uniformVector4D) {
    for (int i = 0; i < 3; ++i) r->value[i] = value.v[i];
    r->value[3] = 1.0;
  } else if (r->kind == C::typeColor) {
    for (int i = 0; i < 3; ++i) r->value[i] = value.v[i] / 255.0;
  } else {
    for (int i = 0; i < 3; ++i) r->value[i] = value.v[i];
  }
}

void S3DUserShaderController::SetRealValue(int64_t index, double value) {
  if (ValueRecord *r = RecordAt(index)) r->value[0] = value;
}

void S3DUserShaderController::SetIntegerValue(int64_t index, int32_t value) {
  if (ValueRecord *r = RecordAt(index)) r->SetInteger(value);
}

uint32_t S3DUserShaderController::SetValue(int64_t index, const void *buffer, uint32_t size) {
  ValueRecord *r = RecordAt(index);
  const uint32_t bytes = r != nullptr ? SizedBytes(r->kind) : 0;
  if (bytes == 0 || buffer == nullptr || size != bytes) return 0;
  std::memcpy(r->value, buffer, bytes);
  return bytes;
}

void S3DUserShaderController::SetStringValue(int64_t index, const wchar_t *text) {
  if (index == indexShaderId) {
    const bool has = text != nullptr && *text != 0;
    if (has == hasShaderId_ && (!has || shaderId_ == text)) return;
    hasShaderId_ = has;
    shaderId_ = has ? text : L"";
    S3DSceneComposer *composer = OwnerComposer();
    BuildParameters(*this, composer, has ? shaderId_.c_str() : nullptr, FindShader(composer), C::attrCategory1, true);
    ++builds_;
  } else if (IsTargetIndex(index)) {
    SetTargetName(text);
  } else {
    SetParameterText(OwnerComposer(), index, text);
  }
}

bool S3DUserShaderController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index == indexShaderId) {
    if (S3DSceneComposer *composer = OwnerComposer()) {
      S3DSceneComposer::ListResourceIDsOfKind(composer->GetResourceAssets(), choices, kShaderDefKind, false);
    }
    return true;
  }
  if (IsTargetIndex(index)) {
    ListTargetNames(choices);
    return true;
  }
  return ListParameterChoices(OwnerComposer(), index, choices);
}

const wchar_t *S3DUserShaderController::GetParameterCategoryName(uint32_t category) {
  return category == 1 ? L"シェーダ―設定" : L"基本設定";
}

uint32_t S3DUserShaderController::CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) {
  const uint32_t flags = Controller::CollectSequenceFlags(frame, item, request);
  if ((request & 1) != 0) {
    // A reloaded resource: values and tracks come back by key.
    S3DKeyedValueList kept;
    SaveParameterValues(*this, kept);
    S3DSceneComposer *composer = OwnerComposer();
    BuildParameters(*this, composer, hasShaderId_ ? shaderId_.c_str() : nullptr, FindShader(composer), C::attrCategory1,
                    false);
    RestoreParameterValues(*this, kept);
  }
  return flags;
}

void S3DUserShaderController::PrepareFrame(S3DScene *, ItemSerializer *, double elapsedMs) {
  AddTime(elapsedMs / 1000.0);
}

void S3DUserShaderController::ApplyShading(S3DScene *, int32_t, S3DRenderContextInterface *context) {
  ApplyToRenderContext(context, OwnerComposer());
}

}  // namespace MovenaGL
