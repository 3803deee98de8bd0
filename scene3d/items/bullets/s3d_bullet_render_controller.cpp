/*
 * Draws bullets as beams into a mesh buffer item, as flat bands or tubes along the bullet's track
 * or along jagged strands kept for it. OnPrepareBullets finds which strand slots belong to this
 * controller, and OnProgressBullets extends those strands. OnDrawBullets then locks the mesh
 * buffer, takes the points into the mesh's space, weighs them by EvaluateProfile and hands the
 * line to BuildPolyline through shared scratch arrays. The parameter table has a fixed part and
 * four rows for every gradient level, which come and go with the division count.
 */
#include "scene3d/items/bullets/s3d_bullet_render_controller.h"

#include <SDL3/SDL_timer.h>

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "scene3d/scene/graph/s3d_frame.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;
using Bullet = S3DBulletItemInterface::Bullet;
using Beam = S3DBulletRenderController;

BSLObject *CreateBulletRenderController() { return static_cast<C::Controller *>(new S3DBulletRenderController); }
BSLObject *CreateThunderInstance() { return new S3DBulletRenderController::ThunderInstance; }

const wchar_t *const kBeamShapes[2] = {L"band", L"tube"};
const wchar_t *const kBeamGroups[3] = {L"形状設定", L"雷設定", L"ビーム色設定"};

bool BeamSameText(const SSystem::SString &a, const wchar_t *b) { return a.Compare(b != nullptr ? b : L"") == 0; }

uint32_t BeamChannel(double value) {
  const double r = std::round(value);
  if (!(r > 0)) return 0;
  return r >= 255 ? 255u : static_cast<uint32_t>(r);
}

double BeamUnit(double value) { return !(value > 0) ? 0.0 : value > 1 ? 1.0 : value; }

C::Vector3 BeamColourVector(uint32_t c) {
  return C::Vector3{{static_cast<double>((c >> 16) & 0xFF), static_cast<double>((c >> 8) & 0xFF),
                     static_cast<double>(c & 0xFF)}};
}

uint32_t BeamColourBits(const C::Vector3 &v) {
  return BeamChannel(v.v[0]) << 16 | BeamChannel(v.v[1]) << 8 | BeamChannel(v.v[2]);
}

// The level and the kind (0 position, 1 alpha, 2 multiply, 3 add) of a gradient index, or -1.
int64_t BeamLevelOf(int64_t index, uint64_t levels, int32_t &kind) {
  // Four rows belong to a level, so offset 6 after the fixed part is level 1, kind 2, its multiply
  // colour. A result of -1 leaves kind as it was, which is why callers set it first and test the
  // level before it.
  if (index < Beam::indexFirstLevel) return -1;
  const int64_t level = (index - Beam::indexFirstLevel) / 4;
  if (static_cast<uint64_t>(level) >= levels) return -1;
  kind = static_cast<int32_t>((index - Beam::indexFirstLevel) % 4);
  return level;
}

// Pairs of a multiply and an add colour, one pair for each of the four positions below, laid out
// as colorLevels_ is. The constructor copies the whole table, so its size is tied to the division
// of 4 set there.
const uint32_t kBeamDefaultLevels[8] = {0xFFFFFFFFu, 0xFFFFFFu, 0xFFFFFFFFu, 0x00FFFFu,
                                        0xFFFFFFFFu, 0x0000FFu, 0x00FFFFFFu, 0x000000u};
const float kBeamDefaultPositions[4] = {0.0f, 0.25f, 0.5f, 1.0f};

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DBulletRenderController, "MovenaGL::S3DBulletRenderController",
                              CreateBulletRenderController, S3DBulletItemInterface::BulletController)
BSL_IMPLEMENT_CREATABLE_CLASS(S3DBulletRenderController::ThunderInstance,
                              "MovenaGL::S3DBulletRenderController::ThunderInstance", CreateThunderInstance, BSLObject)

S3DBulletRenderController::S3DBulletRenderController() : BulletController(L"beam_renderer") {
  // The rows follow the order of the index constants, and color_division has to stay the last
  // fixed one: the gradient rows come straight after it, and IsParameterActive treats everything
  // from it on as one group.
  const uint32_t k = C::attrConstant;
  const uint32_t enumeration = C::attrStringEnumeration;
  const uint32_t thunder = 1u << C::attrCategoryShift;
  const uint32_t colour = 2u << C::attrCategoryShift;
  AppendParameter({L"render_target", C::typeCommand, enumeration, L"描画ターゲット", L"描画ターゲットメッシュを指定します", 0, 1});
  AppendParameter({L"shape_type", C::typeCommand, k | enumeration | C::attrDynamicValidation, L"形状種別",
                   L"描画形状を指定します", 0, 1});
  AppendParameter({L"u_scale", C::typeScalar, 0, L"Ｕスケール", L"テクスチャマップｘ座標スケール（ビームを1.0とする）", 0, 1});
  AppendParameter({L"v_scale", C::typeScalar, 0, L"Ｖスケール", L"テクスチャマップｙ座標スケール（空間距離比）", 0, 1});
  AppendParameter({L"v_speed", C::typeScalar, 0, L"Ｖスクロール速度", L"テクスチャマップｙ座標スクロール速度", 0, 1});
  AppendParameter({L"z_bias", C::typeScalar, 0, L"ｚバイアス", nullptr, 0, 1});
  AppendParameter({L"top_cap", C::typeBoolean, 0, L"先端半球", L"先端に半球を付加する", 0, 1});
  AppendParameter({L"tail_cap", C::typeBoolean, 0, L"末端半球", L"末端に半球を付加する", 0, 1});
  AppendParameter({L"h_division", C::typeInteger, 0, L"周囲分割数", L"円柱水平方向の分割数", 0, 1});
  AppendParameter({L"cap_division", C::typeInteger, 0, L"半球分割数", L"半球の垂直方向の分割数", 0, 1});
  AppendParameter({L"top_alpha", C::typeScalar, 0, L"先端不透明度", L"ビーム先端の不透明度", 0, 1});
  AppendParameter({L"tail_alpha", C::typeScalar, 0, L"末端不透明度", L"ビーム末端の不透明度", 0, 1});
  AppendParameter({L"top_thickness", C::typeScalar, 0, L"ビーム先端太さ", L"ビーム先端の太さを指定します", 0, 1});
  AppendParameter({L"head_thickness", C::typeScalar, 0, L"ビーム頭太さ", L"ビームの頭位置の太さを指定します", 0, 1});
  AppendParameter({L"head_index", C::typeInteger, 0, L"ビーム頭位置", L"ビームの頭位置のインデックス（軌跡頂点）を指定します", 0, 1});
  AppendParameter({L"tail_thickness", C::typeScalar, 0, L"テイル太さ", L"ビームテイルの付け根位置の太さを指定します", 0, 1});
  AppendParameter({L"tail_index", C::typeInteger, 0, L"テイル位置",
                   L"ビームテイルの開始位置のインデックス（軌跡頂点）を指定します", 0, 1});
  AppendParameter({L"end_thickness", C::typeScalar, 0, L"末端太さ", L"ビームテイルの末端位置の太さを指定します", 0, 1});
  AppendParameter({L"end_index", C::typeInteger, 0, L"ビーム最大長", L"ビームの最大長（軌跡頂点数）を指定します", 0, 1});
  AppendParameter({L"thunder_count", C::typeInteger, thunder, L"雷本数", L"稲妻効果で描画するビーム本数を指定します", 0, 1});
  AppendParameter({L"thunder_joint_amp", C::typeScalar, thunder, L"雷ブレ幅", L"稲妻効果によるジグザグ振幅を指定します", 0, 1});
  AppendParameter({L"thunder_joint", C::typeScalar, thunder, L"雷節長", L"最小のジグザグの節分割長を指定します", 0, 1});
  AppendParameter({L"thunder_wave_amp", C::typeScalar, thunder, L"雷振幅", L"稲妻効果による振幅を指定します", 0, 1});
  AppendParameter({L"thunder_wave_len", C::typeScalar, thunder, L"雷波長", L"より長いジグザグの効果の波長を指定します", 0, 1});
  AppendParameter({L"base_color_alpha", C::typeScalar, k | C::attrUIScalarSlider | colour, L"不透明度", nullptr, 0, 1});
  AppendParameter({L"base_color_mul", C::typeColor, k | colour, L"色乗算", nullptr, 0, 1});
  AppendParameter({L"base_color_add", C::typeColor, k | colour, L"色加算", nullptr, 0, 1});
  AppendParameter({L"color_division", C::typeInteger, k | C::attrDynamicValidation | colour, L"色指定分割数", nullptr, 0, 1});
  randomState_ = static_cast<uint32_t>(SDL_GetTicks());
  // Sizes both arrays, so it has to come before the copies, which write 8 colours and 4 positions
  // without a check.
  SetColorDivision(4);
  std::copy(kBeamDefaultLevels, kBeamDefaultLevels + 8, colorLevels_.begin());
  std::copy(kBeamDefaultPositions, kBeamDefaultPositions + 4, colorLevelPositions_.begin());
}

S3DBulletRenderController::~S3DBulletRenderController() { renderTarget_.Detach(); }

void S3DBulletRenderController::SetColorDivision(int64_t n) {
  n = std::clamp<int64_t>(n, 0, kMaxColorDivision);
  // Levels that stay keep their descriptors and sequencers; only those past n go.
  const int64_t kept = std::min<int64_t>(n, static_cast<int64_t>(GetParameterCount() - kFixedParameters) / 4);
  // The argument is the index of the last row to stay. Going from 4 levels to 2 gives kept = 2 and
  // the loop below adds nothing; going from 2 to 5 keeps 2 and adds rows for levels 2, 3 and 4.
  ExtendParameterTable(kFixedParameters + 4 * kept - 1);
  // Values of the levels that stay survive the resize; a new level starts at position 0 with both
  // its colours 0, so its opacity is 0 too.
  colorLevels_.resize(static_cast<size_t>(2 * n), 0);
  colorLevelPositions_.resize(static_cast<size_t>(n), 0.0f);
  const uint32_t slider = C::attrConstant | C::attrUIScalarSlider | (2u << C::attrCategoryShift);
  const uint32_t colour = C::attrConstant | (2u << C::attrCategoryShift);
  static const wchar_t *const keys[4] = {L"color_level%d", L"color_alpha%d", L"color_mul%d", L"color_add%d"};
  static const wchar_t *const captions[4] = {L"分割位置[%d]", L"不透明度[%d]", L"色乗算[%d]", L"色加算[%d]"};
  for (int64_t i = kept; i < n; ++i) {
    // Texts outlive the levels: the list is not cut when levels go, and a level that returns finds
    // its texts here. Each level's strings sit in a heap array of their own, so their c_str
    // pointers hold when the list itself grows and moves.
    if (static_cast<uint64_t>(i) >= levelTexts_.size()) {
      auto texts = std::make_unique<std::wstring[]>(8);
      for (int j = 0; j < 4; ++j) {
        wchar_t text[64];
        std::swprintf(text, 64, keys[j], static_cast<int>(i));
        texts[j] = text;
        std::swprintf(text, 64, captions[j], static_cast<int>(i));
        texts[4 + j] = text;
      }
      levelTexts_.push_back(std::move(texts));
    }
    const std::wstring *t = levelTexts_[static_cast<size_t>(i)].get();
    // The order position, alpha, multiply, add is the one BeamLevelOf reads back as kinds 0 to 3.
    AppendParameter({t[0].c_str(), C::typeScalar, slider, t[4].c_str(), nullptr, 0, 1});
    AppendParameter({t[1].c_str(), C::typeScalar, slider, t[5].c_str(), nullptr, 0, 1});
    AppendParameter({t[2].c_str(), C::typeColor, colour, t[6].c_str(), nullptr, 0, 1});
    AppendParameter({t[3].c_str(), C::typeColor, colour, t[7].c_str(), nullptr, 0, 1});
  }
}

// The linked item can be something other than a mesh buffer, since Resolve accepts any SObject;
// the cast then gives null and nothing is drawn.
S3DMeshBufferItemSerializer *S3DBulletRenderController::GetRenderTarget() const {
  BSLObject *item = GetLinkedItem();
  return item != nullptr ? BSLCast<S3DMeshBufferItemSerializer>(item) : nullptr;
}

BSLObject *S3DBulletRenderController::GetLinkedItem() const {
  return renderTarget_.GetTarget() != nullptr ? target_ : nullptr;
}

// Callers deal with an empty path before coming here. With no composition the previous link is
// kept; with one, a failed search drops it.
bool S3DBulletRenderController::Resolve() {
  C::ItemSerializer *owner = GetOwner();
  C::Composition *composition = owner != nullptr ? owner->GetComposition() : nullptr;
  if (composition == nullptr) return false;
  BSLObject *found = composition->FindItemByPath(renderTargetId_.GetWideCharArray());
  auto *target = found != nullptr ? BSLCast<SSystem::SObject>(found) : nullptr;
  ScenePointReference(renderTarget_, target);
  target_ = target != nullptr ? found : nullptr;
  return target != nullptr;
}

// ---- Parameters ----

S3DSceneComposer::Vector3 S3DBulletRenderController::GetVectorValue(int64_t index) {
  if (index == indexBaseColorMul) return BeamColourVector(baseColor_[0]);
  if (index == indexBaseColorAdd) return BeamColourVector(baseColor_[1]);
  int32_t kind = 0;
  const int64_t level = BeamLevelOf(index, GetColorDivision(), kind);
  if (level < 0 || kind < 2) return Vector3{};
  return BeamColourVector(colorLevels_[static_cast<size_t>(2 * level + (kind - 2))]);
}

void S3DBulletRenderController::SetVectorValue(int64_t index, const Vector3 &value) {
  // The base colour and a gradient level are both pairs, multiply first and add second, so the two
  // cases differ only in where record points; index is then reused as 0 or 1 within the pair.
  uint32_t *record = nullptr;
  if (index == indexBaseColorMul || index == indexBaseColorAdd) {
    record = baseColor_;
    index = index == indexBaseColorMul ? 0 : 1;
  } else {
    int32_t kind = 0;
    const int64_t level = BeamLevelOf(index, GetColorDivision(), kind);
    if (level < 0 || kind < 2) return;
    record = &colorLevels_[static_cast<size_t>(2 * level)];
    index = kind - 2;
  }
  // A multiply colour keeps its record's alpha.
  const uint32_t rgb = BeamColourBits(value);
  record[index] = index == 0 ? (record[0] & 0xFF000000u) | rgb : rgb;
}

double S3DBulletRenderController::GetRealValue(int64_t index) {
  switch (index) {
    case indexUScale: return uScale_;
    case indexVScale: return vScale_;
    case indexVSpeed: return vSpeed_;
    case indexZBias: return zBias_;
    case indexTopAlpha: return topAlpha_;
    case indexTailAlpha: return tailAlpha_;
    case indexTopThickness: return profileThickness_[0];
    case indexHeadThickness: return profileThickness_[1];
    case indexTailThickness: return profileThickness_[2];
    case indexEndThickness: return profileThickness_[3];
    case indexThunderJointAmp: return thunderJointAmp_;
    case indexThunderJoint: return thunderJoint_;
    case indexThunderWaveAmp: return thunderWaveAmp_;
    case indexThunderWaveLen: return thunderWaveLen_;
    case indexBaseColorAlpha: return (baseColor_[0] >> 24) / 255.0;
    default: break;
  }
  int32_t kind = 0;
  const int64_t level = BeamLevelOf(index, GetColorDivision(), kind);
  if (level < 0 || kind > 1) return 0;
  if (kind == 0) return colorLevelPositions_[static_cast<size_t>(level)];
  return (colorLevels_[static_cast<size_t>(2 * level)] >> 24) / 255.0;
}

void S3DBulletRenderController::SetRealValue(int64_t index, double value) {
  switch (index) {
    case indexUScale: uScale_ = value; return;
    case indexVScale: vScale_ = value; return;
    case indexVSpeed: vSpeed_ = value; return;
    case indexZBias: zBias_ = value; return;
    // The two end opacities are held to 0 to 1, with a NaN taken as 0, so EvaluateProfile blends
    // within that range; thicknesses and scales are stored as given.
    case indexTopAlpha: topAlpha_ = BeamUnit(value); return;
    case indexTailAlpha: tailAlpha_ = BeamUnit(value); return;
    case indexTopThickness: profileThickness_[0] = value; return;
    case indexHeadThickness: profileThickness_[1] = value; return;
    case indexTailThickness: profileThickness_[2] = value; return;
    case indexEndThickness: profileThickness_[3] = value; return;
    case indexThunderJointAmp: thunderJointAmp_ = value; return;
    case indexThunderJoint: thunderJoint_ = value; return;
    case indexThunderWaveAmp: thunderWaveAmp_ = value; return;
    case indexThunderWaveLen: thunderWaveLen_ = value; return;
    case indexBaseColorAlpha: baseColor_[0] = (baseColor_[0] & 0xFFFFFFu) | BeamChannel(value * 255) << 24; return;
    default: break;
  }
  int32_t kind = 0;
  const int64_t level = BeamLevelOf(index, GetColorDivision(), kind);
  if (level < 0 || kind > 1) return;
  if (kind == 0) {
    colorLevelPositions_[static_cast<size_t>(level)] = static_cast<float>(value);
  } else {
    uint32_t &m = colorLevels_[static_cast<size_t>(2 * level)];
    m = (m & 0xFFFFFFu) | BeamChannel(value * 255) << 24;
  }
}

int32_t S3DBulletRenderController::GetIntegerValue(int64_t index) {
  switch (index) {
    case indexHDivision: return static_cast<int32_t>(hDivision_);
    case indexCapDivision: return static_cast<int32_t>(capDivision_);
    case indexHeadIndex: return static_cast<int32_t>(profileIndex_[1]);
    case indexTailIndex: return static_cast<int32_t>(profileIndex_[2]);
    case indexEndIndex: return static_cast<int32_t>(profileIndex_[3]);
    case indexThunderCount: return static_cast<int32_t>(thunderCount_);
    case indexColorDivision: return static_cast<int32_t>(GetColorDivision());
    default: return 0;
  }
}

void S3DBulletRenderController::SetIntegerValue(int64_t index, int32_t value) {
  switch (index) {
    // The two divisions are stored without a limit and tested in BuildPolyline, which leaves out a
    // tube whose values are out of range.
    case indexHDivision: hDivision_ = value; return;
    case indexCapDivision: capDivision_ = value; return;
    // Slot 0, the start of the profile, has no parameter; the three settable indexes are the ends
    // of its stretches.
    case indexHeadIndex: profileIndex_[1] = value; return;
    case indexTailIndex: profileIndex_[2] = value; return;
    case indexEndIndex: profileIndex_[3] = value; return;
    // Held at 0 or more because the sums of strand counts and the slot numbers are unsigned.
    case indexThunderCount: thunderCount_ = std::clamp<int64_t>(value, 0, kMaxThunderCount); return;
    case indexColorDivision:
      // The wanted value is clamped before the comparison, so asking for more than the maximum
      // when already there does not rebuild the table.
      if (std::clamp<int64_t>(value, 0, kMaxColorDivision) != static_cast<int64_t>(GetColorDivision())) {
        SetColorDivision(value);
      }
      return;
    default: return;
  }
}

bool S3DBulletRenderController::GetBooleanValue(int64_t index) {
  if (index == indexTopCap) return topCap_;
  if (index == indexTailCap) return tailCap_;
  return false;
}

void S3DBulletRenderController::SetBooleanValue(int64_t index, bool value) {
  if (index == indexTopCap) topCap_ = value;
  if (index == indexTailCap) tailCap_ = value;
}

const wchar_t *S3DBulletRenderController::GetStringValue(int64_t index) {
  if (index == indexRenderTarget) return renderTargetId_.GetLength() != 0 ? renderTargetId_.GetWideCharArray() : nullptr;
  if (index == indexShapeType) return shapeType_ == shapeBand || shapeType_ == shapeTube ? kBeamShapes[shapeType_] : nullptr;
  return nullptr;
}

void S3DBulletRenderController::SetStringValue(int64_t index, const wchar_t *text) {
  if (index == indexShapeType) {
    // Text that matches no shape, or null, leaves the shape as it is.
    for (int32_t i = 0; text != nullptr && i < 2; ++i)
      if (std::wcscmp(text, kBeamShapes[i]) == 0) shapeType_ = i;
    return;
  }
  if (index != indexRenderTarget || BeamSameText(renderTargetId_, text)) return;
  renderTargetId_.AssignWide(text != nullptr ? text : L"");
  if (renderTargetId_.GetLength() == 0) {
    ScenePointReference(renderTarget_, nullptr);
    target_ = nullptr;
    return;
  }
  // Without a reachable composition only the text changes.
  C::ItemSerializer *owner = GetOwner();
  if (owner != nullptr && owner->GetComposition() != nullptr) Resolve();
}

bool S3DBulletRenderController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index == indexRenderTarget) {
    C::ItemSerializer *owner = GetOwner();
    if (C::Composition *composition = owner != nullptr ? owner->GetComposition() : nullptr) {
      composition->ListItemIDs(choices, &S3DMeshBufferItemSerializer::kClassRecord, nullptr);
    }
    return true;
  }
  if (index == indexShapeType) {
    for (const wchar_t *name : kBeamShapes) choices.AddCopy(SSystem::SString(name));
    return true;
  }
  return false;
}

bool S3DBulletRenderController::IsParameterActive(int64_t index) {
  // A band has no rings and takes its colours from the gradient, so divisions and base colours
  // have no effect on it.
  if (shapeType_ == shapeBand) {
    return index != indexHDivision && index != indexCapDivision && index != indexBaseColorAlpha &&
           index != indexBaseColorMul && index != indexBaseColorAdd;
  }
  // The comparison switches off color_division and the level rows after it, however many there
  // are.
  if (shapeType_ == shapeTube) return index != indexZBias && index < indexColorDivision;
  return true;
}

const wchar_t *S3DBulletRenderController::GetParameterCategoryName(uint32_t category) {
  return category < 3 ? kBeamGroups[category] : nullptr;
}

uint32_t S3DBulletRenderController::CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) {
  uint32_t flags = BulletController::CollectSequenceFlags(frame, item, request);
  // Looks the mesh up again, as it may have come or gone since the name was set. An empty name is
  // fine as it stands; one that leads nowhere is reported through the same bit.
  if ((request & 2) != 0) {
    if (renderTargetId_.GetLength() == 0) {
      ScenePointReference(renderTarget_, nullptr);
      target_ = nullptr;
    } else if (!Resolve()) {
      flags |= 2;
    }
  }
  return flags;
}

// ---- Lightning ----

S3DBulletRenderController::ThunderInstance *S3DBulletRenderController::FindThunderInstance(Bullet *bullet) {
  // The beam renderers on one bullet item share the instance found here; the slot limit bounds the
  // search should attachedCount be larger.
  for (uint64_t i = 0; i < bullet->attachedCount && i < S3DBulletItemInterface::kAttachedSlots; ++i) {
    BSLObject *object = bullet->attached[i];
    if (object != nullptr && object->IsKindOf(&ThunderInstance::kClassRecord)) return BSLCast<ThunderInstance>(object);
  }
  return nullptr;
}

void S3DBulletRenderController::OnPrepareBullets(S3DBulletItemInterface *bullets, Bullet **, uint32_t, float) {
  if (thunderCount_ == 0 || bullets == nullptr) return;
  // Each beam renderer has a run of slots in the shared instance, starting where those of the
  // renderers listed before it end. With counts of 3 and 2 the first has slots 0 to 2 and the
  // second 3 and 4. The offset is worked out anew at each call because the list and the counts can
  // change.
  uint64_t offset = 0;
  SSystem::SCriticalSection::ScopedLock hold(&bullets->GetBulletLock());
  for (uint64_t i = 0; i < bullets->GetListenerCount(); ++i) {
    S3DBulletItemInterface::BulletListener *listener = bullets->GetListenerAt(i);
    if (listener == this) break;
    auto *beam = listener != nullptr ? BSLCast<S3DBulletRenderController>(listener) : nullptr;
    if (beam != nullptr) offset += static_cast<uint64_t>(beam->thunderCount_);
  }
  thunderOffset_ = offset;
}

void S3DBulletRenderController::OnProgressBullets(S3DBulletItemInterface *bullets, Bullet **list, uint32_t count,
                                                  float dt) {
  if (count == 0 || thunderCount_ == 0 || bullets == nullptr || list == nullptr) return;
  for (uint32_t i = 0; i < count; ++i) {
    Bullet *bullet = list[i];
    if (bullet == nullptr) continue;
    // StepBullet comes first, and the flag read after it decides whether the strand moves on; a
    // bullet without BulletStepped is passed over.
    bullets->StepBullet(bullet, dt);
    if ((bullet->flags & S3DBulletItemInterface::BulletStepped) == 0) continue;
    ThunderInstance *instance = FindThunderInstance(bullet);
    if (instance == nullptr) {
      // With every slot taken the bullet has no lightning.
      if (bullet->attachedCount >= S3DBulletItemInterface::kAttachedSlots) continue;
      instance = new ThunderInstance;
      // Other renderers, and this one at the next step, find the instance through this slot, so
      // lightning takes one slot of a bullet however many renderers draw it.
      bullet->attached[bullet->attachedCount++] = instance;
    }
    const double t = bullet->thickness;
    const S3DMeshShaper::ThunderParams jitter{thunderJointAmp_ * t, thunderJoint_ * t, thunderWaveAmp_ * t,
                                              thunderWaveLen_ * t};
    const uint64_t segments = std::min(bullet->trackCount, bullet->trackCapacity);
    // One local state runs through the strands of this bullet and goes back into randomState_
    // after the loop, so the next bullet goes on where this one stopped.
    int32_t seed = static_cast<int32_t>(randomState_);
    for (int64_t d = 0; d < thunderCount_; ++d) {
      const uint64_t s = thunderOffset_ + static_cast<uint64_t>(d);
      if (s >= kMaxThunderSlots) break;
      // Growing the vector makes null slots, and a context is made on first use. Contexts are held
      // by pointer, so further growth by another renderer does not move them.
      if (instance->contexts.size() <= s) instance->contexts.resize(s + 1);
      auto &slot = instance->contexts[s];
      if (slot == nullptr) slot = std::make_unique<S3DMeshShaper::ThunderContext>();
      S3DMeshShaper::ThunderContext &strand = *slot;
      if ((bullet->flags & S3DBulletItemInterface::BulletBeamUpdated) != 0) {
        // A beam is laid out afresh every step, and so is its strand.
        if (segments != 0) {
          bool made = strand.Begin(seed, bullet->track[0], jitter);
          for (uint64_t k = 1; made && k <= segments; ++k) made = strand.AddPoint(seed, bullet->track[k], jitter);
        }
        continue;
      }
      // Done before the counter is read, since dropping a segment can leave the strand without
      // one, and it must then begin anew.
      if ((bullet->flags & S3DBulletItemInterface::BulletTrackChanged) != 0) strand.DropSegments(1);
      if (strand.segmentCounter != 0) {
        strand.AddPoint(seed, bullet->position, jitter);
      } else if (strand.Begin(seed, bullet->track[segments], jitter) && segments != 0) {
        // A new strand starts at track[segments], the oldest node, and reaches the present
        // position with this second point; with no segments yet the start alone is kept.
        strand.AddPoint(seed, bullet->position, jitter);
      }
    }
    randomState_ = static_cast<uint32_t>(seed);
  }
}

// ---- Drawing ----

void S3DBulletRenderController::EvaluateProfile(double delta, float bulletThickness, uint32_t scale,
                                                float &thickness, uint32_t &opacity) const {
  // Four thicknesses at four indexes are joined by straight lines, and delta is the place along
  // them, counted in nodes. With indexes 0, 2, 8, 16, thicknesses 0, 1, 1, 0 and a tail alpha of
  // 0, delta 12 is halfway along the last stretch: half the bullet's thickness, and opacity 128 at
  // a scale of 256.
  const double *w = profileThickness_;
  const int64_t *at = profileIndex_;
  const double A = scale;
  // The segment's length is an unsigned difference; equal ends give X = 0.
  auto X = [&](int s) {
    const uint64_t length = static_cast<uint64_t>(at[s + 1]) - static_cast<uint64_t>(at[s]);
    return length == 0 ? 0.0 : (delta - static_cast<double>(at[s])) / static_cast<double>(length);
  };
  // These values hold past the last index: no thickness, opacity unchanged. The middle stretch
  // leaves the opacity alone too, so only the first and last stretches fade.
  double value = 0, o = A;
  if (delta <= static_cast<double>(at[1])) {
    const double x = X(0);
    value = w[0] + (w[1] - w[0]) * x;
    o = std::round(((1 - topAlpha_) * x + topAlpha_) * A);
  } else if (delta <= static_cast<double>(at[2])) {
    const double x = X(1);
    value = w[1] + (w[2] - w[1]) * x;
  } else if (delta <= static_cast<double>(at[3])) {
    const double x = X(2);
    value = w[2] + (w[3] - w[2]) * x;
    o = std::round((1 - (1 - tailAlpha_) * x) * A);
  }
  thickness = static_cast<float>(value * bulletThickness);
  // 256 is the most a point can have, since scale is an alpha plus 1; the negated test also turns
  // a NaN into 0.
  opacity = !(o > 0) ? 0u : o >= 256 ? 256u : static_cast<uint32_t>(o);
}

void S3DBulletRenderController::BuildPolyline(S3DVertexBufferInterface *buffer, uint64_t c, float age) {
  if (c < 2) return;
  const float *points = beamPoints_.data();
  if (shapeType_ != shapeBand) {
    // Tested before the count below, where a negative value would turn into a huge unsigned one.
    if (hDivision_ < 2 || hDivision_ > kMaxRingDivision || capDivision_ < 0 || capDivision_ > kMaxRingDivision) return;
    const uint64_t caps = (topCap_ ? 1u : 0u) + (tailCap_ ? 1u : 0u);
    // A ring for each point and capDivision_ more for each cap: 8 around, 10 points and two caps
    // of 3 make 8 * 16 = 128.
    const uint64_t vertices = static_cast<uint64_t>(hDivision_) * (c + caps * static_cast<uint64_t>(capDivision_));
    // A beam that does not fit is left out whole; a smaller one later in the list can still be
    // drawn.
    if (vertices > drawBudget_) return;
    tube_.vStart = static_cast<float>(vSpeed_) * age;
    MGLMatrix3x4 orientation{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    // Points are four floats apart, so this runs from the first to the second. The rotation built
    // on it supplies the up direction, taken from the matrix's middle column.
    const float d[3] = {points[4] - points[0], points[5] - points[1], points[6] - points[2]};
    S3DMeshShaper::RotateToDirection(orientation, d);
    const float up[3] = {orientation.m[0][1], orientation.m[1][1], orientation.m[2][1]};
    if (S3DMeshShaper::AddBeamTube(buffer, tube_, up, c, points, beamThickness_.data(), beamAlpha_.data(), false) == 0) {
      // Charged only when the call returns 0, so a beam that fails leaves the budget to the
      // others.
      drawBudget_ -= vertices;
    }
    return;
  }
  const uint64_t levels = band_.bandCount;
  // A gradient needs two levels; this also keeps 2 * levels - 1 from wrapping at 0 levels. With 4
  // levels a point takes 7 vertices, so 10 points need 70.
  if (levels < 2) return;
  const uint64_t vertices = c * (2 * levels - 1);
  if (vertices > drawBudget_) return;
  band_.vStart = static_cast<float>(vSpeed_) * age;
  // Starts as the view axis, which remains when no point is nearer than 1e10 or the sum below
  // vanishes.
  float normal[3] = {viewAxis_[0], viewAxis_[1], viewAxis_[2]};
  double nearest = 1e10;
  int64_t found = -1;
  for (uint64_t i = 0; i < c; ++i) {
    const double dx = points[4 * i] - eyePosition_[0], dy = points[4 * i + 1] - eyePosition_[1],
                 dz = points[4 * i + 2] - eyePosition_[2];
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (distance < nearest) nearest = distance, found = static_cast<int64_t>(i);
  }
  if (found >= 0) {
    const float *p = points + 4 * found;
    // Tilts the normal toward the line from the eye to the nearest point. The axis has length 1
    // and the other part its full length, so distance adds weight: an axis of (0, 0, 1) and a
    // point at (3, 0, 4) from the eye give (3, 0, 5), which is then scaled to length 1.
    const float sum[3] = {viewAxis_[0] + (p[0] - eyePosition_[0]), viewAxis_[1] + (p[1] - eyePosition_[1]),
                          viewAxis_[2] + (p[2] - eyePosition_[2])};
    const float length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
    if (length > 0)
      for (int i = 0; i < 3; ++i) normal[i] = sum[i] / length;
  }
  if (S3DMeshShaper::AddBeamRibbon(buffer, normal, band_, c, points, beamThickness_.data(), beamAlpha_.data()) == 0) {
    drawBudget_ -= vertices;
  }
}

void S3DBulletRenderController::OnDrawBullets(S3DScene *scene, S3DBulletItemInterface *bullets, Bullet **list,
                                              uint32_t count) {
  S3DMeshBufferItemSerializer *mesh = GetRenderTarget();
  if (count == 0 || mesh == nullptr || bullets == nullptr || list == nullptr) return;
  // Held until the function returns, so that other code taking this lock does not see the buffer
  // half filled.
  SSystem::SCriticalSection::ScopedLock hold(&mesh->GetBufferLock());
  S3DVertexBufferInterface *buffer = mesh->GetItemVertexBuffer();
  if (mesh->GetMode() != S3DMeshBufferItemSerializer::modeDynamic || buffer == nullptr) return;
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, zero[3] = {0, 0, 0};
  // The points are already taken into the mesh's space below, so the buffer gets the identity for
  // the time being. A return added between this push and the pop at the end would leave the
  // identity in place.
  buffer->PushTransformation();
  buffer->SetMatrixTransformation(identity, zero, nullptr, 0);

  C::Matrix3 m;
  C::Vector3 v;
  const bool local = (bullets->settingFlags & S3DBulletItemInterface::settingTransform) != 0;
  // Bullets kept in their item's space are related to the mesh through the owner, others through
  // null; place then applies the result to the points.
  mesh->GetItemTransformation(m, v, local ? GetOwner() : nullptr);
  std::copy(m.m, m.m + 9, targetMatrix_);
  std::copy(v.v, v.v + 3, targetTranslation_);
  if (scene != nullptr) {
    const double *R = scene->inverseViewMatrix_;
    // The third column of the inverse view matrix is the view's depth axis; bringing it to length
    // 1 removes a scale that the matrix may carry.
    double axis[3] = {R[2], R[5], R[8]};
    const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    if (length > 0)
      for (double &x : axis) x /= length;
    for (int i = 0; i < 3; ++i) {
      viewAxis_[i] = static_cast<float>(axis[i]);
      eyePosition_[i] = static_cast<float>(scene->worldEye_[i]);
    }
  }

  if (shapeType_ != shapeBand) {
    tube_ = {};
    tube_.tubeFlags = (topCap_ ? S3DMeshShaper::TubeTopCap : 0u) | (tailCap_ ? S3DMeshShaper::TubeTailCap : 0u);
    tube_.radius = 1.0f;
    tube_.ringVertexCount = static_cast<uint64_t>(std::max<int64_t>(hDivision_, 0));
    tube_.capRingCount = static_cast<uint64_t>(std::max<int64_t>(capDivision_, 0));
    tube_.uScale = static_cast<float>(uScale_);
    tube_.vScale = static_cast<float>(vScale_);
    // A top thickness that is not a number gives the end's.
    tube_.capV = static_cast<float>(std::fmax(profileThickness_[0], profileThickness_[3]) * vScale_);
    tube_.color = baseColor_[0];
    tube_.addColor = baseColor_[1];
  } else {
    band_ = {};
    band_.uScale = static_cast<float>(uScale_);
    band_.vScale = static_cast<float>(vScale_);
    band_.zBias = static_cast<float>(zBias_);
    // Pointers into the vectors, which SetColorDivision may move when it resizes them; setting
    // them at each draw keeps them good.
    band_.bandColors = colorLevels_.data();
    band_.bandCount = GetColorDivision();
    band_.bandLevels = colorLevelPositions_.data();
  }

  drawBudget_ = kMaxDrawVertices;
  auto place = [&](const double p[3], float *out) {
    for (int r = 0; r < 3; ++r) {
      out[r] = static_cast<float>(targetMatrix_[3 * r] * p[0] + targetMatrix_[3 * r + 1] * p[1] +
                                  targetMatrix_[3 * r + 2] * p[2] + targetTranslation_[r]);
    }
    out[3] = 0;
  };
  for (uint32_t b = 0; b < count; ++b) {
    Bullet *bullet = list[b];
    if (bullet == nullptr || bullet->trackCount == 0) continue;
    // Makes 1 to 256 out of 0 to 255; EvaluateProfile takes this as the full opacity.
    const uint32_t A = std::min<uint32_t>(bullet->alpha, 255) + 1;
    const uint64_t segments = std::min(bullet->trackCount, bullet->trackCapacity);
    if (thunderCount_ != 0) {
      ThunderInstance *instance = FindThunderInstance(bullet);
      // With lightning on, a bullet that has no instance is not drawn at all; the plain beam does
      // not step in for it.
      if (instance == nullptr) continue;
      for (int64_t d = 0; d < thunderCount_; ++d) {
        const uint64_t s = thunderOffset_ + static_cast<uint64_t>(d);
        if (s >= instance->contexts.size() || instance->contexts[s] == nullptr) continue;
        const S3DMeshShaper::ThunderContext &strand = *instance->contexts[s];
        const uint64_t points = strand.points.count;
        // Tested before the arrays are resized: a strand with more points than there are vertices
        // left cannot fit, as a point takes more than one.
        if (points < 2 || points > drawBudget_) continue;
        beamPoints_.resize(4 * points);
        beamThickness_.resize(points);
        beamAlpha_.resize(points);
        const double head = static_cast<double>(strand.segmentCounter);
        for (uint64_t k = 0; k < points; ++k) {
          const S3DMeshShaper::Vec4 &q = strand.points.items[k];
          const double p[3] = {q.x, q.y, q.z};
          place(p, &beamPoints_[4 * k]);
          // The profile is read at the distance between the counter and the point's parameter: 5
          // and 4.25 give 0.75.
          EvaluateProfile(head - strand.params.items[k], bullet->thickness, A, beamThickness_[k], beamAlpha_[k]);
        }
        BuildPolyline(buffer, points, bullet->age);
      }
      continue;
    }
    const int64_t end = profileIndex_[3];
    // 10 segments have 11 nodes; an end_index of 8 cuts them to 8 points, and one of 20 leaves 11.
    // Below 2 the result is 0, which also catches negative values before the cast to unsigned.
    const uint64_t n = end < 2 ? 0 : std::min<uint64_t>(segments + 1, static_cast<uint64_t>(end));
    if (n < 2) continue;
    beamPoints_.resize(4 * n);
    beamThickness_.resize(n);
    beamAlpha_.resize(n);
    for (uint64_t i = 0; i < n; ++i) {
      place(bullet->track[i], &beamPoints_[4 * i]);
      // On a plain track the node number is itself the place along the profile, so node 0, the
      // newest, gets the top values when the profile starts at 0.
      EvaluateProfile(static_cast<double>(i), bullet->thickness, A, beamThickness_[i], beamAlpha_[i]);
    }
    BuildPolyline(buffer, n, bullet->age);
  }
  buffer->PopTransformation();
}

}  // namespace MovenaGL
