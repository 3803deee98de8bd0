/*
 * Splits parameter access by index: numbers below indexShaderId go to the level-of-detail base
 * class, higher ones to the uniform record of the user shader base, and the shader id itself is
 * held here. Storing a different id rebuilds the uniform parameters from the composition's shader;
 * a sequence pass with bit 0 of the request rebuilds them too, but carries values and tracks over
 * by key. PrepareFrame advances the shader time, and DrawLODInstances applies the shader around
 * the base class's draw of the far instances.
 */
#include "scene3d/items/models/s3d_lod_model_shader_controller.h"

#include <cstring>

#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "common/movenagl/render/s3d_shader_value.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/sequencer/s3d_sequencer.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "system/string/s_string.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;
using Self = S3DLODModelShaderController;

// The class has several bases, so the cast to Controller fixes which one the BSLObject pointer is
// reached through.
BSLObject *CreateLODShaderController() { return static_cast<C::Controller *>(new Self); }

// The resource kind whose ids ListValueChoices offers for shader_id.
constexpr uint32_t kShaderDefKind = 7;


// True for 0 to 8, the base class's parameters. A negative index is not fixed, so it reaches the
// record functions like a uniform does.
bool IsFixed(int64_t index) { return index >= 0 && index < Self::indexShaderId; }

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DLODModelShaderController, "MovenaGL::S3DLODModelShaderController",
                              CreateLODShaderController, S3DLODModelInstanceController)

S3DLODModelShaderController::S3DLODModelShaderController()
    : S3DLODModelInstanceController(L"lod_user_shader"), S3DUserShaderSerializer(kFirstUniform) {
  // "シェーダ―" keeps the scene files' U+2015.
  AppendParameter({L"shader_id", C::typeSelector, 0x1d, L"シェーダ―", nullptr, 0, 1});
}

S3DLODModelShaderController::~S3DLODModelShaderController() = default;

// Null while the controller has no owner. It is looked up at each use, so a change of owner needs
// no update here.
S3DSceneComposer *S3DLODModelShaderController::OwnerComposer() const {
  return GetOwner() != nullptr ? GetOwner()->GetComposer() : nullptr;
}

// Resolved by id at each call; this class keeps no pointer to the shader across a reload of the
// resources.
S3DSceneComposer::UserShader *S3DLODModelShaderController::FindShader(S3DSceneComposer *composer) const {
  if (composer == nullptr || shaderId_.empty()) return nullptr;
  return composer->GetResourceAssets().GetUserShader(shaderId_.c_str());
}

// Index 9, the shader id, is singled out just by the string accessors and ListValueChoices; here
// it goes to the record along with the uniforms.
C::Matrix3 S3DLODModelShaderController::GetMatrixValue(int64_t index) {
  if (IsFixed(index)) return S3DLODModelInstanceController::GetMatrixValue(index);
  return GetRecordMatrix(index);
}

C::Vector3 S3DLODModelShaderController::GetVectorValue(int64_t index) {
  if (IsFixed(index)) return S3DLODModelInstanceController::GetVectorValue(index);
  return GetRecordVector(index);
}

double S3DLODModelShaderController::GetRealValue(int64_t index) {
  if (IsFixed(index)) return S3DLODModelInstanceController::GetRealValue(index);
  return GetRecordReal(index);
}

int32_t S3DLODModelShaderController::GetIntegerValue(int64_t index) {
  if (IsFixed(index)) return S3DLODModelInstanceController::GetIntegerValue(index);
  return GetRecordInteger(index);
}

const wchar_t *S3DLODModelShaderController::GetStringValue(int64_t index) {
  if (IsFixed(index)) return S3DLODModelInstanceController::GetStringValue(index);
  // An unset id reads as null, not as an empty string.
  if (index == indexShaderId) return hasShaderId_ ? shaderId_.c_str() : nullptr;
  return GetRecordString(index);
}

uint32_t S3DLODModelShaderController::GetValue(void *buffer, uint32_t size, int64_t index) {
  if (IsFixed(index)) return S3DLODModelInstanceController::GetValue(buffer, size, index);
  return GetRecordBytes(buffer, size, index);
}

void S3DLODModelShaderController::SetMatrixValue(int64_t index, const C::Matrix3 &value) {
  if (IsFixed(index)) return S3DLODModelInstanceController::SetMatrixValue(index, value);
  SetRecordMatrix(index, value);
}

void S3DLODModelShaderController::SetVectorValue(int64_t index, const C::Vector3 &value) {
  if (IsFixed(index)) return S3DLODModelInstanceController::SetVectorValue(index, value);
  SetRecordVector(index, value);
}

void S3DLODModelShaderController::SetRealValue(int64_t index, double value) {
  if (IsFixed(index)) return S3DLODModelInstanceController::SetRealValue(index, value);
  SetRecordReal(index, value);
}

void S3DLODModelShaderController::SetIntegerValue(int64_t index, int32_t value) {
  if (IsFixed(index)) return S3DLODModelInstanceController::SetIntegerValue(index, value);
  SetRecordInteger(index, value);
}

uint32_t S3DLODModelShaderController::SetValue(int64_t index, const void *buffer, uint32_t size) {
  if (IsFixed(index)) return S3DLODModelInstanceController::SetValue(index, buffer, size);
  return SetRecordBytes(index, buffer, size);
}

void S3DLODModelShaderController::SetStringValue(int64_t index, const wchar_t *text) {
  if (IsFixed(index)) return S3DLODModelInstanceController::SetStringValue(index, text);
  if (index != indexShaderId) {
    SetParameterText(OwnerComposer(), index, text);
    return;
  }
  // Null and empty text both mean no shader.
  const bool has = text != nullptr && *text != 0;
  // The same id again must not rebuild, since that would replace the uniform parameters. With no
  // text, the has test settles it before the string comparison could read a null pointer.
  if (has == hasShaderId_ && (!has || shaderId_ == text)) return;
  hasShaderId_ = has;
  shaderId_ = has ? text : L"";
  S3DSceneComposer *composer = OwnerComposer();
  // FindShader reads shaderId_, so the member has to be stored before this call. With no id, both
  // the name and the shader are passed as null.
  BuildParameters(*this, composer, has ? shaderId_.c_str() : nullptr, FindShader(composer), C::attrCategory1, true);
  ++builds_;
}

bool S3DLODModelShaderController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  // Index 0 is indexModel, the one base parameter whose choices are passed through; 1 to 8 answer
  // false without asking the base class.
  if (index == 0) return S3DLODModelInstanceController::ListValueChoices(index, choices);
  if (IsFixed(index)) return false;
  if (index == indexShaderId) {
    if (S3DSceneComposer *composer = OwnerComposer())
      S3DSceneComposer::ListResourceIDsOfKind(composer->GetResourceAssets(), choices, kShaderDefKind, false);
    // The answer is true even without a composer; the list then simply gains nothing.
    return true;
  }
  return ListParameterChoices(OwnerComposer(), index, choices);
}

const wchar_t *S3DLODModelShaderController::GetParameterCategoryName(uint32_t category) {
  return category == 1 ? L"シェーダ―設定" : nullptr;
}

// The base class runs first and its flags are returned unchanged. With bit 0 set, the uniforms are
// saved, rebuilt from the current resource and restored.
uint32_t S3DLODModelShaderController::CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) {
  const uint32_t flags = S3DLODModelInstanceController::CollectSequenceFlags(frame, item, request);
  if ((request & 1) == 0) return flags;
  // A reloaded resource: values and tracks come back by key.
  struct Kept {
    // Key and text are copies, so the restore does not depend on the old descriptors once
    // BuildParameters has run.
    std::wstring key;
    SSystem::SString text;
    // Owned by this record until it is attached to the rebuilt parameter or deleted.
    C::Sequencer *sequencer;
  };
  std::vector<Kept> kept;
  for (uint64_t i = GetFirstParameter(); i < GetParameterCount(); ++i) {
    const C::ParameterDescriptor *d = GetParameterDescriptor(static_cast<int64_t>(i));
    // The restore goes by key, so a parameter without one cannot be carried over.
    if (d == nullptr || d->key == nullptr) continue;
    Kept k{d->key, SSystem::SString(), nullptr};
    FormatValueText(k.text, static_cast<int32_t>(d->type), static_cast<int64_t>(i));
    if (C::Sequencer *s = GetParameterSequencer(static_cast<int64_t>(i))) k.sequencer = s->Duplicate();
    kept.push_back(std::move(k));
  }
  S3DSceneComposer *composer = OwnerComposer();
  BuildParameters(*this, composer, hasShaderId_ ? shaderId_.c_str() : nullptr, FindShader(composer), C::attrCategory1,
                  false);
  for (Kept &k : kept) {
    // The index may have moved: a uniform saved at 11 that the new shader lists first comes back
    // at 10.
    const int64_t at = FindParameter(k.key.c_str());
    if (at >= 0) {
      // Parsed by the type the parameter has now, which may differ from the type the text was
      // formatted with.
      ParseValueText(GetParameterType(at), at, k.text);
      if (k.sequencer != nullptr) AttachSequencer(at, k.sequencer);
    } else {
      // The uniform is gone from the shader, so nobody takes over the duplicated track.
      delete k.sequencer;
    }
  }
  return flags;
}

void S3DLODModelShaderController::PrepareFrame(S3DScene *, C::ItemSerializer *, double elapsedMs) {
  // Milliseconds to seconds: 16 ms adds 0.016.
  AddTime(elapsedMs / 1000.0);
}

void S3DLODModelShaderController::DrawLODInstances(void *argument, S3DRenderContextInterface *context,
                                                   S3DVertexBufferInterface *buffer, uint64_t flags, int64_t first,
                                                   int64_t end, uint64_t count, const S3DInstanceMatrix *matrices,
                                                   const Color3D *colours) {
  if (context == nullptr) return;
  // The shader is applied inside the pushed level and before the base class draws. Push and pop
  // must stay paired, so no return may come between them.
  context->PushTransformation();
  ApplyToRenderContext(context, OwnerComposer());
  S3DLODModelInstanceController::DrawLODInstances(argument, context, buffer, flags, first, end, count, matrices,
                                                  colours);
  context->PopTransformation();
}

}  // namespace MovenaGL
