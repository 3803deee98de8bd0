/*
 * Turns a referenced composition into a model buffer through a bake function installed from
 * outside. Parameters arrive by index or through ReadXML, MakeOptions condenses them into flags, a
 * matrix and a translation, and BuildResource passes these to the function together with a new
 * model. All procedures share that one function pointer, and while it is null a build answers
 * kNotReady. Each procedure counts its unfinished tries, and the count decides one of the flags.
 */
#include "scene3d/composer/procedures/s3d_composition_baker_procedure.h"

#include <atomic>
#include <memory>

#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "system/string/s_string_array.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

namespace {

BSLObject *CreateBaker() {
  return static_cast<S3DSceneComposer::ResourceProcedure *>(new S3DResourceCompositionBakerProc);
}

// Null until InstallBaker is called. Atomic, so that it can be set while another thread is
// building.
std::atomic<S3DResourceCompositionBakerProc::BakeFunction> bakeHook{nullptr};

using C = S3DSceneComposer;

// Flag of each boolean parameter (index 4 on), set when the parameter is true.
constexpr uint32_t kFlagBits[9] = {0x10000, 0x20000, 0x4, 0x400, 0x80, 0x10, 0x40, 0x20, 0};

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DResourceCompositionBakerProc, "MovenaGL::S3DResourceCompositionBakerProc",
                              CreateBaker, S3DSceneComposer::ResourceProcedure, S3DSceneComposer::Controller)

void S3DResourceCompositionBakerProc::InstallBaker(BakeFunction bake) { bakeHook.store(bake); }
S3DResourceCompositionBakerProc::BakeFunction S3DResourceCompositionBakerProc::GetBaker() { return bakeHook.load(); }

S3DResourceCompositionBakerProc::S3DResourceCompositionBakerProc() : Controller(L"comp_baker") {
  const uint32_t plain = C::attrConstant;
  AppendParameter({L"ref_composition", C::typeSelector, C::attrConstant | C::attrStringEnumeration,
                   L"参照コンポジション", nullptr, 0, 1.0});
  AppendParameter({L"rotation", C::typeRotation, plain, L"回転", nullptr, 0, 1.0});
  AppendParameter({L"zoom", C::typeZoom, plain, L"拡大率", nullptr, 0, 1.0});
  AppendParameter({L"center", C::typePosition, plain, L"中心点", L"モデルの原点にしたい座標を指定します", 0, 1.0});
  // The nine switches from here on have to stay together and in this order, since flags_ and
  // kFlagBits are addressed by their distance from all_items: index 4 is flags_[0], and
  // animation_track, index 12, is flags_[8].
  AppendParameter({L"all_items", C::typeBoolean, plain, L"不可視アイテムを含む", L"不可視アイテムもモデル化の対象とします", 0,
                   1.0});
  AppendParameter({L"all_spaces", C::typeBoolean, plain, L"不可視空間を含む", L"不可視空間もモデル化の対象とします", 0,
                   1.0});
  AppendParameter({L"optimize_bone", C::typeBoolean, plain, L"ボーン最適化", L"ボーンを GPU 用に最適化します", 0, 1.0});
  AppendParameter({L"without_bone", C::typeBoolean, plain, L"ボーン無効",
                   L"ボーンのないモデルデータとして出力します。\n"
                   L"※ボーン無効を指定しない場合、空間がボーンとして処理される為、ボーンのあるデータとなります。",
                   0, 1.0});
  AppendParameter({L"merge_by_material_id", C::typeBoolean, plain, L"マテリアルIDで統合",
                   L"マテリアルIDの @ 記号以降が同一のマテリアルを統合します", 0, 1.0});
  AppendParameter({L"merge_mesh", C::typeBoolean, plain, L"メッシュ単位の統合",
                   L"メッシュアイテム内の同一マテリアルの Patch を統合します", 0, 1.0});
  AppendParameter({L"merge_by_mesh_id", C::typeBoolean, plain, L"メッシュIDで統合",
                   L"メッシュIDの @ 記号以降が同一のメッシュを統合します", 0, 1.0});
  AppendParameter({L"merge_material", C::typeBoolean, plain, L"マテリアル毎にメッシュ統合",
                   L"同一マテリアルのメッシュを全て統合します", 0, 1.0});
  AppendParameter({L"animation_track", C::typeBoolean, plain, L"アニメーショントラック", nullptr, 0, 1.0});
}

// Expects the form WriteXML produces: one child per parameter, its key as the tag and its text in
// the value attribute. Unknown tags and children without that attribute are skipped, and a
// parameter not mentioned keeps its value.
void S3DResourceCompositionBakerProc::ReadXML(const SSystem::SXMLDocument &element) {
  for (uint32_t i = 0; i < element.GetChildCount(); ++i) {
    const SSystem::SXMLDocument *child = element.GetChildAt(i);
    if (child == nullptr || child->type != SSystem::SXMLDocument::xmlTag) continue;
    SSystem::SString tag(child->tag);
    const wchar_t *key = tag.GetWideCharArray();
    const int64_t index = key != nullptr ? FindParameter(key) : -1;
    const SSystem::SString *value = index >= 0 ? child->FindAttrText(L"value") : nullptr;
    if (value != nullptr) ParseValueText(GetParameterType(index), index, *value);
  }
}

void S3DResourceCompositionBakerProc::WriteXML(SSystem::SXMLDocument &element) {
  element.SetAttrString(L"proc_id", L"comp_baker");
  // Clears earlier children first, so writing twice into one element doesn't double the
  // parameters.
  element.RemoveAllElements();
  for (uint64_t i = 0; i < GetParameterCount(); ++i) {
    const int64_t index = static_cast<int64_t>(i);
    SSystem::SXMLDocument *child = element.AddElement(GetParameterKey(index));
    if (child == nullptr) continue;
    SSystem::SString value;
    FormatValueText(value, GetParameterType(index), index);
    const wchar_t *text = value.GetWideCharArray();
    child->SetAttrString(L"value", text != nullptr ? text : L"");
  }
}

S3DResourceCompositionBakerProc::BakeOptions S3DResourceCompositionBakerProc::MakeOptions() const {
  BakeOptions options{};
  // Set on the first try, after construction or after a successful build, and left out on retries.
  if (attempts_ == 0) options.flags |= 0x1000;
  for (int k = 0; k < 9; ++k)
    if (flags_[k]) options.flags |= kFlagBits[k];
  // This switch works in reverse: its entry in kFlagBits is 0, and the flag is set when it is off.
  // With all nine switches off, a first try has the flags 0x1200.
  if (!flags_[8]) options.flags |= 0x200;  // no animation track
  // The pointer comes from composition_, so the options have to be used before that string
  // changes. Null means that no composition was set.
  options.composition = hasComposition_ ? const_cast<SSystem::SString &>(composition_).GetWideCharArray() : nullptr;
  for (int i = 0; i < 3; ++i) {
    // Scales column j of the rotation by zoom j, so a point is zoomed first and rotated after.
    for (int j = 0; j < 3; ++j) options.matrix[i * 3 + j] = rotation_.m[i * 3 + j] * zoom_.v[j];
    // Minus the matrix times the centre, which brings the centre to the origin. Without rotation,
    // zoom 2 and centre (1, 0, 0) give the translation (-2, 0, 0), and the centre lands at 2 - 2 =
    // 0.
    options.translation[i] = -(options.matrix[i * 3] * centre_.v[0] + options.matrix[i * 3 + 1] * centre_.v[1] +
                               options.matrix[i * 3 + 2] * centre_.v[2]);
  }
  return options;
}

uint32_t S3DResourceCompositionBakerProc::BuildResource(BSLObject *&result, ResourceAssets &assets) {
  (void)assets;
  // Without a composer or a known composition the build fails with 1 and doesn't count as a try.
  if (composer_ == nullptr) return 1;
  const wchar_t *id = hasComposition_ ? composition_.GetWideCharArray() : nullptr;
  S3DSceneComposer::CompositionInfo *info = id != nullptr ? composer_->FindCompositionInfo(id, true) : nullptr;
  if (info == nullptr) return 1;
  const BakeOptions options = MakeOptions();
  BakeFunction bake = bakeHook.load();
  // Held by a unique_ptr so that the early returns below free the unfinished model.
  auto model = std::make_unique<S3DModelBuffer>();
  // Having no bake function counts as not ready rather than failed, so the model can still be
  // built once one is installed.
  const uint32_t baked = bake != nullptr ? bake(model.get(), composer_, info, options) : kNotReady;
  if (baked == 1) return 1;  // no instance to bake: no retry can build it
  // Whatever other code the function gives, the caller sees kNotReady. The count makes the next
  // MakeOptions leave out 0x1000.
  if (baked != 0) {
    ++attempts_;
    return kNotReady;
  }
  attempts_ = 0;
  // release() ends the ownership here, and the model passes to the caller through result.
  result = static_cast<BSLObject *>(model.release()->DynamicCast(&BSLObject::kClassRecord));
  return 0;
}

S3DSceneComposer::Matrix3 S3DResourceCompositionBakerProc::GetMatrixValue(int64_t index) {
  return index == indexRotation ? rotation_ : Matrix3{};
}

void S3DResourceCompositionBakerProc::SetMatrixValue(int64_t index, const Matrix3 &value) {
  if (index == indexRotation) rotation_ = value;
}

S3DSceneComposer::Vector3 S3DResourceCompositionBakerProc::GetVectorValue(int64_t index) {
  return index == indexZoom ? zoom_ : index == indexCenter ? centre_ : Vector3{};
}

void S3DResourceCompositionBakerProc::SetVectorValue(int64_t index, const Vector3 &value) {
  if (index == indexZoom) zoom_ = value;
  if (index == indexCenter) centre_ = value;
}

bool S3DResourceCompositionBakerProc::GetBooleanValue(int64_t index) {
  // The range test comes before the subscript and keeps it within 0 to 8.
  return index >= indexAllItems && index <= indexAnimationTrack && flags_[index - indexAllItems];
}

void S3DResourceCompositionBakerProc::SetBooleanValue(int64_t index, bool value) {
  if (index >= indexAllItems && index <= indexAnimationTrack) flags_[index - indexAllItems] = value;
}

// Null means that no composition was set, while a set but empty one gives L"".
const wchar_t *S3DResourceCompositionBakerProc::GetStringValue(int64_t index) {
  if (index != indexRefComposition || !hasComposition_) return nullptr;
  const wchar_t *text = composition_.GetWideCharArray();
  return text != nullptr ? text : L"";
}

void S3DResourceCompositionBakerProc::SetStringValue(int64_t index, const wchar_t *text) {
  if (index != indexRefComposition) return;
  composition_ = text != nullptr ? SSystem::SString(text) : SSystem::SString();
  // Needed because an SString alone doesn't tell null from empty text; BuildResource and
  // MakeOptions check this flag first.
  hasComposition_ = text != nullptr;
}

bool S3DResourceCompositionBakerProc::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index != indexRefComposition) return false;
  if (composer_ != nullptr) composer_->ListCompositionIDs(choices, true);
  // True even without a composer, in which case nothing is added to the choices.
  return true;
}

}  // namespace MovenaGL
