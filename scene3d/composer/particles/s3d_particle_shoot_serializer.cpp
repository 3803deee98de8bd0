/*
 * Works out how many particles a frame needs from a rate and the elapsed time, then has a linked
 * emitter create them at this item's global position. The link exists twice, as an id string and
 * as a reference; ResolveTarget turns the first into the second when the id changes and again
 * during CollectSequenceFlags. The value getters and setters switch on the parameter index and
 * hand indices they don't know to ItemBasicSerializer. The descriptor table, the Index enum and
 * those switches describe the same parameters and have to change together.
 */
#include "scene3d/composer/particles/s3d_particle_shoot_serializer.h"

#include <cmath>
#include <cstring>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/particles/s3d_particle_serializer.h"
#include "scene3d/scene/graph/s3d_frame.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

// Converts by way of S3DScene::Item, so the BSLObject returned is the one inside that base.
BSLObject *CreateParticleShooter() { return static_cast<S3DScene::Item *>(new S3DParticleShootSerializer); }

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DParticleShootSerializer, "MovenaGL::S3DParticleShootSerializer",
                              CreateParticleShooter, S3DSceneComposer::ItemBasicSerializer)

namespace {

using C = S3DSceneComposer;
// Puts a row in category 1, whose title comes from GetParameterCategoryName.
constexpr uint32_t kOne = 1u << C::attrCategoryShift;

// Order matters: row k describes the parameter with index indexParticleItem + k, so gen_count in
// row 1 is index 20. A new parameter needs a row here and an Index value at the same place.
const C::ParameterDescriptor kShooterEntries[] = {
    {L"particle_item", C::typeSelector, C::attrConstant | C::attrStringEnumeration | kOne, L"パーティクル出力先",
     nullptr, 0, 0},
    {L"gen_count", C::typeScalar, kOne, L"生成数", L"パーティクル生成数 [個/秒]", 0, 0},
    {L"count_per_frame", C::typeBoolean, C::attrConstant | kOne, L"生成数毎フレーム",
     L"パーティクル生成数を [個/frame] に変更", 0, 0},
    {L"use_space_scale", C::typeBoolean, C::attrConstant | kOne, L"空間スケール反映", nullptr, 0, 0},
    {L"size_scale", C::typeScalar, kOne, L"粒子サイズ比率", nullptr, 0, 0},
    {L"speed_scale", C::typeScalar, kOne, L"放出速度比", L"出力先パーティクルの放射方向の設定速度に対する比率", 0, 0},
    {L"emission_speed", C::typeScalar, kOne, L"放出速度加算", L"放射方向の速度に対する加算", 0, 0},
    {L"use_direction", C::typeBoolean, C::attrConstant | kOne, L"放出方向有効", nullptr, 0, 0},
    {L"direction", C::typeDirection, kOne, L"放出方向", nullptr, 0, 0},
    {L"use_speed", C::typeBoolean, C::attrConstant | kOne, L"放出速度有効", nullptr, 0, 0},
    {L"speed_dir", C::typeDirection, kOne, L"放出速度方向", nullptr, 0, 0},
    {L"speed", C::typeScalar, kOne, L"放出速度", L"放出するベース速度", 0, 0},
    {L"use_face_dir", C::typeBoolean, C::attrConstant | kOne, L"面の向き指定", nullptr, 0, 0},
    {L"face_dir", C::typeDirection, kOne, L"面の向き", nullptr, 0, 0},
};
// Stops the build when a row is added without an index or the reverse; both sides are 14 now. It
// compares counts, not order.
static_assert(sizeof(kShooterEntries) / sizeof(kShooterEntries[0]) ==
              S3DParticleShootSerializer::indexEnd - S3DParticleShootSerializer::indexParticleItem);

// Cofactor expansion along the first three elements. A matrix with 2, 2, 2 on its diagonal gives 2
// * (2 * 2 - 0) = 8, the factor by which it changes volume.
double Determinant(const double m[9]) {
  return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
}

}  // namespace

const S3DSceneComposer::ParameterDescriptorTable S3DParticleShootSerializer::kShooterTable{
    &S3DSceneComposer::ItemCommonSerializer::kItemTable, sizeof(kShooterEntries) / sizeof(kShooterEntries[0]),
    kShooterEntries};

S3DParticleShootSerializer::S3DParticleShootSerializer() : ItemBasicSerializer(L"particle_shooter", &kShooterTable) {
  SetRenderClass(2);
  // The current flags are read back and extended, so those set by the base constructors stay.
  S3DScene::Item::SetItemFlags(S3DScene::Item::GetItemFlags() | sceneItemUpdate);
}

S3DParticleShootSerializer::~S3DParticleShootSerializer() { target_.Detach(); }

// Null means either that nothing is linked or that the linked object is not an
// S3DParticleSerializer. The static_cast is unchecked, so whatever is passed to SetTarget has to
// be a BSLObject.
S3DParticleSerializer *S3DParticleShootSerializer::GetTargetEmitter() const {
  SSystem::SObject *target = target_.GetTarget();
  return target != nullptr ? BSLCast<S3DParticleSerializer>(static_cast<BSLObject *>(target)) : nullptr;
}

void S3DParticleShootSerializer::SetTarget(SSystem::SObject *target) { ScenePointReference(target_, target); }

void S3DParticleShootSerializer::ResolveTarget() {
  SSystem::SObject *found = nullptr;
  if (targetId_.GetLength() != 0 && S3DParticleSerializer::itemFinder != nullptr)
    found = S3DParticleSerializer::itemFinder(this, targetId_.GetWideCharArray());
  // Runs with null too, so an id that finds nothing also replaces an earlier link.
  ScenePointReference(target_, found);
}

void S3DParticleShootSerializer::UpdateInScene(S3DScene *scene, double elapsed) {
  ItemBasicSerializer::UpdateInScene(scene, elapsed);
  Shoot(elapsed);
}

void S3DParticleShootSerializer::Shoot(double elapsedMs) {
  // Written as a negation so that a NaN count is refused along with zero and negative ones.
  if (!(genCount_ > 0)) return;
  S3DParticleSerializer *emitter = GetTargetEmitter();
  if (emitter == nullptr) return;
  // Per frame, time drops out: a count of 30 gives n = 30 even for a step of 0 ms. Per second, 30
  // over 16 ms gives n = 0.48.
  const double t = countPerFrame_ ? 1.0 : elapsedMs / 1000.0;
  // genCount_ is positive here, so a minus sign can only come from the elapsed time; a step of
  // -500 ms at 30 per second gives 15, as +500 ms does.
  const double n = std::fabs(genCount_ * t);
  if (!(n > 0)) {
    // A frame of no time emits nothing but still takes its draw.
    emitter->NextRandom();
    return;
  }
  // n usually has a fraction, and the emitter turns it into a whole number. A result of 0 ends the
  // frame before any transform is computed.
  const uint64_t count = emitter->DrawCount(n);
  if (count == 0) return;
  double G[9], p[3];
  S3DScene::Item::GetGlobalTransformation(G, p);
  S3DSceneColorPair colour{0xFFFFFFFF, 0};
  GetGlobalColorEffect(colour);
  // The cube root of the volume factor is a mean linear scale: a space scaled by 2, 2, 2 has
  // determinant 8 and s = 2, and so has one scaled by 1, 1, 8.
  const double s = useSpaceScale_ ? std::cbrt(Determinant(G)) : 1.0;
  double direction[3], base[3], face[3];
  SceneApply(direction, G, direction_);
  // The vectors go through the whole of G, so the base velocity carries the space's scale even
  // with useSpaceScale_ off; that switch affects s alone.
  SceneApply(base, G, speedDirection_);
  for (double &b : base) b *= speed_;
  SceneApply(face, G, faceDirection_);
  // A null pointer stands for a vector whose switch is off. s multiplies the size, the speed ratio
  // and the added speed, but not the count: sizeScale_ 1.5 with s = 2 passes 3.
  emitter->EmitParticles(count, p, useDirection_ ? direction : nullptr, useSpeed_ ? base : nullptr,
                         useFaceDirection_ ? face : nullptr, &colour, static_cast<float>(sizeScale_ * s), 1.0f,
                         static_cast<float>(speedScale_ * s), static_cast<float>(s * emissionSpeed_));
}

// When the mask holds the bit of value 2, the emitter is looked up again and the same bit is
// reported if the id finds none. Without it the link is left alone.
uint32_t S3DParticleShootSerializer::CollectSequenceFlags(int32_t frame, uint32_t mask) {
  uint32_t flags = ItemBasicSerializer::CollectSequenceFlags(frame, mask);
  if ((mask & 2) == 0) return flags;
  if (targetId_.GetLength() == 0) {
    // An empty id is not reported as missing. A link made by SetTarget lasts until such a pass,
    // which detaches it here or replaces it in ResolveTarget.
    target_.Detach();
    return flags;
  }
  ResolveTarget();
  if (target_.GetTarget() == nullptr) flags |= 2;
  return flags;
}

S3DSceneComposer::Vector3 S3DParticleShootSerializer::GetVectorValue(int64_t index) {
  // The copies take sizeof v.v bytes, so Vector3::v and the member arrays must keep the same
  // element type and length.
  Vector3 v;
  switch (index) {
    case indexDirection: std::memcpy(v.v, direction_, sizeof v.v); return v;
    case indexSpeedDir: std::memcpy(v.v, speedDirection_, sizeof v.v); return v;
    case indexFaceDir: std::memcpy(v.v, faceDirection_, sizeof v.v); return v;
    default: return ItemBasicSerializer::GetVectorValue(index);
  }
}

// Vectors are stored as given, without normalising, so their length reaches SceneApply in Shoot.
void S3DParticleShootSerializer::SetVectorValue(int64_t index, const Vector3 &value) {
  switch (index) {
    case indexDirection: std::memcpy(direction_, value.v, sizeof value.v); return;
    case indexSpeedDir: std::memcpy(speedDirection_, value.v, sizeof value.v); return;
    case indexFaceDir: std::memcpy(faceDirection_, value.v, sizeof value.v); return;
    default: ItemBasicSerializer::SetVectorValue(index, value);
  }
}

double S3DParticleShootSerializer::GetRealValue(int64_t index) {
  switch (index) {
    case indexGenCount: return genCount_;
    case indexSizeScale: return sizeScale_;
    case indexSpeedScale: return speedScale_;
    case indexEmissionSpeed: return emissionSpeed_;
    case indexSpeed: return speed_;
    default: return ItemBasicSerializer::GetRealValue(index);
  }
}

// No range check here: a negative or NaN count is stored, and Shoot then emits nothing.
void S3DParticleShootSerializer::SetRealValue(int64_t index, double value) {
  switch (index) {
    case indexGenCount: genCount_ = value; return;
    case indexSizeScale: sizeScale_ = value; return;
    case indexSpeedScale: speedScale_ = value; return;
    case indexEmissionSpeed: emissionSpeed_ = value; return;
    case indexSpeed: speed_ = value; return;
    default: ItemBasicSerializer::SetRealValue(index, value);
  }
}

bool S3DParticleShootSerializer::GetBooleanValue(int64_t index) {
  switch (index) {
    case indexCountPerFrame: return countPerFrame_;
    case indexUseSpaceScale: return useSpaceScale_;
    case indexUseDirection: return useDirection_;
    case indexUseSpeed: return useSpeed_;
    case indexUseFaceDir: return useFaceDirection_;
    default: return ItemBasicSerializer::GetBooleanValue(index);
  }
}

void S3DParticleShootSerializer::SetBooleanValue(int64_t index, bool value) {
  switch (index) {
    case indexCountPerFrame: countPerFrame_ = value; return;
    case indexUseSpaceScale: useSpaceScale_ = value; return;
    case indexUseDirection: useDirection_ = value; return;
    case indexUseSpeed: useSpeed_ = value; return;
    case indexUseFaceDir: useFaceDirection_ = value; return;
    default: ItemBasicSerializer::SetBooleanValue(index, value);
  }
}

const wchar_t *S3DParticleShootSerializer::GetStringValue(int64_t index) {
  if (index == indexParticleItem) return targetId_.GetLength() != 0 ? targetId_.GetWideCharArray() : L"";
  return ItemBasicSerializer::GetStringValue(index);
}

void S3DParticleShootSerializer::SetStringValue(int64_t index, const wchar_t *text) {
  if (index != indexParticleItem) {
    ItemBasicSerializer::SetStringValue(index, text);
    return;
  }
  // Null and empty text both mean no emitter, and the link goes with the id.
  if (text == nullptr || text[0] == 0) {
    targetId_ = SSystem::SString();
    target_.Detach();
    return;
  }
  // The same id again does no new lookup, so it neither retries a failed one nor disturbs a link
  // made by SetTarget.
  if (targetId_.Compare(text) == 0) return;
  targetId_ = SSystem::SString(text);
  ResolveTarget();
}

bool S3DParticleShootSerializer::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index == indexParticleItem) {
    if (S3DSceneComposer::Composition *composition = GetComposition())
      composition->ListItemIDs(choices, &S3DParticleSerializer::kClassRecord, nullptr);
    // True even without a composition: the parameter has choices, but nothing is added to the
    // list.
    return true;
  }
  return ItemBasicSerializer::ListValueChoices(index, choices);
}

// The indices refused are inherited ones. The shooter's own stay active even when their switch is
// off, such as direction while useDirection_ is false.
bool S3DParticleShootSerializer::IsParameterActive(int64_t index) {
  switch (index) {
    case indexRotation:
    case indexZoom:
    case indexVisible:
    case indexForceToon:
    case indexForceBorder:
    case indexFreeToon:
    case indexFreeBorder:
    case indexUseCollision:
    case indexHideNear:
    case indexHideFar:
    case indexItemClass: return false;
    default: return true;
  }
}

// Category 0 is that of rows without category bits. A row put in a further category needs a title
// here, or it gets null.
const wchar_t *S3DParticleShootSerializer::GetParameterCategoryName(uint32_t category) {
  return category == 0 ? L"基本設定" : category == 1 ? L"放出設定" : nullptr;
}

}  // namespace MovenaGL
