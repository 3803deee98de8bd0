/*
 * Turns bullet events into calls on a particle item. The fire and hit callbacks emit a burst at
 * once, the per-step callback emits a stream, and both end in EmitParticles, which settles number,
 * space, directions and colour before it emits the particles one by one. The target is found by
 * its path text and followed only through a reference that may let go. The events between two
 * calls of OnPrepareBullets share one particle budget, which that call refills.
 */
#include "scene3d/items/bullets/s3d_bullet_particle_controller.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/particles/s3d_particle_serializer.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/scene/graph/s3d_frame.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;
using Bullet = S3DBulletItemInterface::Bullet;

BSLObject *CreateBulletParticleController() { return static_cast<C::Controller *>(new S3DBulletParticleController); }

// IndexOf and NameOf convert by position, so this order has to match the Timing enum, and the next
// list DirectionType. The first entry is also the result for unknown text.
const wchar_t *const kTimings[7] = {L"fire", L"beam_fire", L"hit", L"hit_pre", L"hit_no_pre", L"flight", L"pre_move"};
const wchar_t *const kDirections[6] = {L"default", L"front", L"back", L"hit_normal", L"hit_reflect", L"option"};

// Null or unknown text gives 0, so a mistyped timing becomes fire and a mistyped direction becomes
// default.
template <size_t N>
int32_t IndexOf(const wchar_t *const (&names)[N], const wchar_t *text) {
  for (size_t i = 0; text != nullptr && i < N; ++i)
    if (std::wcscmp(text, names[i]) == 0) return static_cast<int32_t>(i);
  return 0;
}

template <size_t N>
const wchar_t *NameOf(const wchar_t *const (&names)[N], int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < N ? names[index] : nullptr;
}

bool SameText(const SSystem::SString &a, const wchar_t *b) { return a.Compare(b != nullptr ? b : L"") == 0; }

void Normalise(double v[3]) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero vector has no direction and stays zero, which avoids a division by zero; (3, 0, 4)
  // becomes (0.6, 0, 0.8).
  if (length > 0)
    for (int i = 0; i < 3; ++i) v[i] /= length;
}

uint32_t ColourByte(double value) {
  const double r = std::round(value);
  // Written as a negated test so that a NaN gives 0 as well; 127.5 rounds to 128, and 300 stops at
  // 255.
  if (!(r > 0)) return 0;
  return r >= 255 ? 255u : static_cast<uint32_t>(r);
}

// |thickness|^power; a power of 0 gives 1 whatever the thickness.
double Power(float thickness, double power) { return std::pow(std::fabs(static_cast<double>(thickness)), power); }

// A count rounded at random: every rounding takes one draw of the target's generator, a count
// of nothing too, so that the target's own draws after it stay those it would have had.
uint64_t RoundRandomly(S3DParticleSerializer &target, double count) {
  if (count > 0) return target.DrawCount(count);
  target.NextRandom();
  return 0;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DBulletParticleController, "MovenaGL::S3DBulletParticleController",
                              CreateBulletParticleController, S3DBulletItemInterface::BulletController)

S3DBulletParticleController::S3DBulletParticleController() : BulletController(L"bullet_particle") {
  // The rows are appended in the order of the Index enum, and the accessors below switch on those
  // values, so a row added or moved here needs the same change in the enum.
  const uint32_t k = C::attrConstant;
  const uint32_t slider = C::attrConstant | C::attrUIScalarSlider;
  AppendParameter({L"particle_target", C::typeCommand, k | C::attrStringEnumeration, L"対象パーティクル",
                   L"パーティクル生成アイテム", 0, 1});
  AppendParameter({L"gen_count", C::typeInteger, k, L"生成数", L"パーティクル生成数[個]\nfight の場合には[個/秒]", 0, 1});
  AppendParameter({L"gen_count_by_thickness", C::typeScalar, slider, L"生成数影響度", L"弾の太さによる生成数影響度", 0, 1});
  AppendParameter({L"timing", C::typeCommand, k | C::attrStringEnumeration, L"生成タイミング",
                   L"パーティクルを生成するタイミング", 0, 1});
  AppendParameter({L"flight_tracks", C::typeInteger, k, L"有効軌跡",
                   L"飛翔中にパーティクルを生成する場合、発生する軌跡の有効節数", 0, 1});
  AppendParameter({L"dir_type", C::typeCommand, k | C::attrStringEnumeration, L"生成向き", L"パーティクルを生成する方向",
                   0, 1});
  AppendParameter({L"direction", C::typeDirection, k, L"生成ベクトル", L"パーティクルを生成する方向ベクトル", 0, 1});
  AppendParameter({L"speed_dir_type", C::typeCommand, k | C::attrStringEnumeration, L"放出速度向き",
                   L"パーティクルを放出する方向", 0, 1});
  AppendParameter({L"gen_speed", C::typeScalar, k, L"放出速度", L"パーティクルを放出する速度（放出方向成分）", 0, 1});
  AppendParameter({L"gen_speed_scale", C::typeScalar, k, L"放出弾速度比", L"パーティクルを放出する速度の弾速度比加算", 0,
                   1});
  AppendParameter({L"speed_by_thickness", C::typeScalar, slider, L"放出速度影響度",
                   L"弾の太さによる放出する速度（パーティクル固有の放射方向）の影響度", 0, 1});
  AppendParameter({L"zoom_scale", C::typeScalar, k, L"パーティクル拡大率", L"パーティクルの拡大比率", 0, 1});
  AppendParameter({L"zoom_by_thickness", C::typeScalar, slider, L"パーティクル拡大率影響度",
                   L"弾の太さによるパーティクル拡大率影響度", 0, 1});
  AppendParameter({L"face_dir_type", C::typeCommand, k | C::attrStringEnumeration, L"パーティクル面向き",
                   L"生成するパーティクルの面の向き", 0, 1});
  AppendParameter({L"use_color", C::typeBoolean, k | C::attrDynamicValidation, L"色を指定する",
                   L"パーティクルの色を指定する", 0, 1});
  AppendParameter({L"color_mul", C::typeColor, k, L"生成色（乗算）", L"パーティクルの色（乗算）", 0, 1});
  AppendParameter({L"color_add", C::typeColor, k, L"生成色（加算）", L"パーティクルの色（加算）", 0, 1});
  AppendParameter({L"color_alpha", C::typeScalar, slider, L"生成不透明度", L"パーティクルの不透明度", 0, 1});
}

S3DBulletParticleController::~S3DBulletParticleController() { particleTarget_.Detach(); }

// target_ is a bare pointer, so the reference is asked first, and null comes back once it has let
// go. Resolve takes any SObject; the cast here turns away an item that is not a particle item.
S3DParticleSerializer *S3DBulletParticleController::GetParticleTarget() const {
  if (particleTarget_.GetTarget() == nullptr || target_ == nullptr) return nullptr;
  return BSLCast<S3DParticleSerializer>(target_);
}

// Without a reachable composition this returns false and leaves the old target standing; with one,
// a name that is not found clears the reference and target_ together, so the two cannot disagree.
bool S3DBulletParticleController::Resolve() {
  C::ItemSerializer *owner = GetOwner();
  C::Composition *composition = owner != nullptr ? owner->GetComposition() : nullptr;
  if (composition == nullptr) return false;
  BSLObject *found = particleTargetId_.GetLength() != 0
                         ? composition->FindItemByPath(particleTargetId_.GetWideCharArray())
                         : nullptr;
  auto *target = found != nullptr ? BSLCast<SSystem::SObject>(found) : nullptr;
  ScenePointReference(particleTarget_, target);
  target_ = target != nullptr ? found : nullptr;
  return target != nullptr;
}

// ---- Parameters ----

S3DSceneComposer::Vector3 S3DBulletParticleController::GetVectorValue(int64_t index) {
  switch (index) {
    case indexDirection: return Vector3{{direction_[0], direction_[1], direction_[2]}};
    case indexColorMul:
    case indexColorAdd: {
      // The colour is in the low three bytes, red highest, so 0xFF8000 reads as (255, 128, 0).
      const uint32_t c = index == indexColorMul ? colour_.multiplier : colour_.offset;
      return Vector3{{static_cast<double>((c >> 16) & 0xFF), static_cast<double>((c >> 8) & 0xFF),
                      static_cast<double>(c & 0xFF)}};
    }
    default: return Vector3{};
  }
}

void S3DBulletParticleController::SetVectorValue(int64_t index, const Vector3 &value) {
  switch (index) {
    case indexDirection:
      for (int i = 0; i < 3; ++i) direction_[i] = static_cast<float>(value.v[i]);
      return;
    case indexColorMul:
    case indexColorAdd: {
      const uint32_t rgb = ColourByte(value.v[0]) << 16 | ColourByte(value.v[1]) << 8 | ColourByte(value.v[2]);
      if (index == indexColorMul) {
        // The top byte holds color_alpha, a parameter of its own, so setting the colour must leave
        // it in place. The added colour has no opacity.
        colour_.multiplier = (colour_.multiplier & 0xFF000000u) | rgb;
      } else {
        colour_.offset = rgb;
      }
      return;
    }
    default: return;
  }
}

double S3DBulletParticleController::GetRealValue(int64_t index) {
  switch (index) {
    case indexGenCountByThickness: return genCountByThickness_;
    case indexGenSpeed: return genSpeed_;
    case indexGenSpeedScale: return genSpeedScale_;
    case indexSpeedByThickness: return speedByThickness_;
    case indexZoomScale: return zoomScale_;
    case indexZoomByThickness: return zoomByThickness_;
    case indexColorAlpha: return (colour_.multiplier >> 24) / 255.0;
    default: return 0;
  }
}

void S3DBulletParticleController::SetRealValue(int64_t index, double value) {
  switch (index) {
    case indexGenCountByThickness: genCountByThickness_ = value; return;
    case indexGenSpeed: genSpeed_ = value; return;
    case indexGenSpeedScale: genSpeedScale_ = value; return;
    case indexSpeedByThickness: speedByThickness_ = value; return;
    case indexZoomScale: zoomScale_ = value; return;
    case indexZoomByThickness: zoomByThickness_ = value; return;
    // The shift binds tighter than the or: 0.5 gives 127.5, rounded to 128 and placed in the top
    // byte, and is read back as 128 / 255, about 0.502.
    case indexColorAlpha: colour_.multiplier = (colour_.multiplier & 0xFFFFFFu) | ColourByte(value * 255) << 24; return;
    default: return;
  }
}

int32_t S3DBulletParticleController::GetIntegerValue(int64_t index) {
  if (index == indexGenCount) return static_cast<int32_t>(genCount_);
  if (index == indexFlightTracks) return static_cast<int32_t>(flightTracks_);
  return 0;
}

void S3DBulletParticleController::SetIntegerValue(int64_t index, int32_t value) {
  // Negative values are kept as they come: the event callbacks emit nothing for a negative
  // gen_count, and EmitParticles takes a negative flight_tracks as 0.
  if (index == indexGenCount) genCount_ = value;
  if (index == indexFlightTracks) flightTracks_ = value;
}

bool S3DBulletParticleController::GetBooleanValue(int64_t index) { return index == indexUseColor && useColor_; }

void S3DBulletParticleController::SetBooleanValue(int64_t index, bool value) {
  if (index == indexUseColor) useColor_ = value;
}

const wchar_t *S3DBulletParticleController::GetStringValue(int64_t index) {
  switch (index) {
    case indexParticleTarget: return particleTargetId_.GetLength() != 0 ? particleTargetId_.GetWideCharArray() : nullptr;
    case indexTiming: return NameOf(kTimings, timing_);
    case indexDirType: return NameOf(kDirections, dirType_);
    case indexSpeedDirType: return NameOf(kDirections, speedDirType_);
    case indexFaceDirType: return NameOf(kDirections, faceDirType_);
    default: return nullptr;
  }
}

void S3DBulletParticleController::SetStringValue(int64_t index, const wchar_t *text) {
  switch (index) {
    case indexParticleTarget:
      if (SameText(particleTargetId_, text)) return;
      particleTargetId_.AssignWide(text != nullptr ? text : L"");
      // No name lets the old target go whether or not a composition is reachable.
      if (particleTargetId_.GetLength() == 0) {
        ScenePointReference(particleTarget_, nullptr);
        target_ = nullptr;
        return;
      }
      Resolve();
      return;
    case indexTiming: timing_ = IndexOf(kTimings, text); return;
    case indexDirType: dirType_ = IndexOf(kDirections, text); return;
    case indexSpeedDirType: speedDirType_ = IndexOf(kDirections, text); return;
    case indexFaceDirType: faceDirType_ = IndexOf(kDirections, text); return;
    default: return;
  }
}

bool S3DBulletParticleController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  switch (index) {
    case indexParticleTarget: {
      C::ItemSerializer *owner = GetOwner();
      if (C::Composition *composition = owner != nullptr ? owner->GetComposition() : nullptr) {
        composition->ListItemIDs(choices, &S3DParticleSerializer::kClassRecord, nullptr);
      }
      return true;
    }
    case indexTiming:
      for (const wchar_t *name : kTimings) choices.AddCopy(SSystem::SString(name));
      return true;
    case indexDirType:
    case indexSpeedDirType:
    case indexFaceDirType:
      for (const wchar_t *name : kDirections) choices.AddCopy(SSystem::SString(name));
      return true;
    default: return false;
  }
}

bool S3DBulletParticleController::IsParameterActive(int64_t index) {
  return useColor_ || (index != indexColorMul && index != indexColorAdd && index != indexColorAlpha);
}

const wchar_t *S3DBulletParticleController::GetParameterCategoryName(uint32_t) { return L"パーティクル生成"; }

uint32_t S3DBulletParticleController::CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) {
  uint32_t flags = BulletController::CollectSequenceFlags(frame, item, request);
  // The target may have come or gone since the name was set, so it is looked up again. An empty
  // name raises nothing; a name that leads to no item sets the same bit in the answer.
  if ((request & 2) != 0) {
    if (particleTargetId_.GetLength() == 0) {
      ScenePointReference(particleTarget_, nullptr);
      target_ = nullptr;
    } else if (!Resolve()) {
      flags |= 2;
    }
  }
  return flags;
}

// ---- Emission ----

void S3DBulletParticleController::OnBulletFired(S3DBulletItemInterface *bullets, Bullet *bullet) {
  if (timing_ != timingFire || bullet == nullptr || genCount_ <= 0) return;
  // A shot has no hit normal, so the velocity stands in as the reference: hit_normal then gives
  // the direction of flight, and hit_reflect the opposite one when both spaces agree.
  const float reference[3] = {static_cast<float>(bullet->velocity[0]), static_cast<float>(bullet->velocity[1]),
                              static_cast<float>(bullet->velocity[2])};
  EmitParticles(static_cast<uint64_t>(genCount_), bullets, bullet, nullptr, reference, 0);
}

void S3DBulletParticleController::OnBulletHit(S3DBulletItemInterface *bullets, S3DSceneComposer::ItemSerializer *,
                                              void *, const float localPosition[3], const float localNormal[3],
                                              Bullet *bullet, uint64_t) {
  if (bullet == nullptr || genCount_ <= 0) return;
  const bool pre = (bullet->flags & S3DBulletItemInterface::BulletPreLaser) != 0;
  if (timing_ == timingHit || (timing_ == timingHitPre && pre) || (timing_ == timingHitNoPre && !pre)) {
    EmitParticles(static_cast<uint64_t>(genCount_), bullets, bullet, localPosition, localNormal, 0);
  }
}

// Refills the budget that bursts and streams use up; without this call the controller would fall
// silent for good after 65536 particles.
void S3DBulletParticleController::OnPrepareBullets(S3DBulletItemInterface *, Bullet **, uint32_t, float) {
  frameBudget_ = kMaxFrameParticles;
}

void S3DBulletParticleController::OnProgressBullets(S3DBulletItemInterface *bullets, Bullet **list, uint32_t count,
                                                    float dt) {
  if (timing_ != timingBeamFire && timing_ != timingFlight && timing_ != timingPreMove) return;
  S3DParticleSerializer *target = GetParticleTarget();
  // A negative count emits nothing; a count of 0, or a frame without bullets, still draws.
  if (target == nullptr || genCount_ < 0) return;
  // gen_count is a rate here: 100 a second over a step of 0.02 gives 2. This rounding happens once
  // for the step, and EmitParticles then scales the result by thickness and rounds again for each
  // bullet.
  const uint64_t m = RoundRandomly(*target, std::fabs(static_cast<double>(genCount_) * dt));
  if (m == 0 || list == nullptr) return;
  for (uint32_t i = 0; i < count && frameBudget_ > 0; ++i) {
    Bullet *bullet = list[i];
    if (bullet == nullptr) continue;
    const float at[3] = {static_cast<float>(bullet->position[0]), static_cast<float>(bullet->position[1]),
                         static_cast<float>(bullet->position[2])};
    // A beam_fire stream starts at the bullet's position, while null lets the other two spread
    // along the track. There is no reference, so the hit directions fall back to the particle
    // item's own.
    EmitParticles(m, bullets, bullet, timing_ == timingBeamFire ? at : nullptr, nullptr, dt);
  }
}

void S3DBulletParticleController::EmitParticles(uint64_t count, S3DBulletItemInterface *bullets, Bullet *bullet,
                                                const float *fixedPosition, const float *reference, float dt) {
  S3DParticleSerializer *W = GetParticleTarget();
  if (count == 0 || W == nullptr || bullets == nullptr || bullet == nullptr) return;
  const float thickness = bullet->thickness;
  // The draw is taken before the limits apply, so they do not change how far the generator moves
  // here. A count of 10 at thickness 0.5 gives 5 with a power of 1, and 10 with a power of 0.
  const uint64_t n = std::min({RoundRandomly(*W, std::fabs(static_cast<double>(count) * Power(thickness, genCountByThickness_))),
                               kMaxEventParticles, frameBudget_});
  if (n == 0) return;
  frameBudget_ -= n;

  S3DSceneColorPair pair{0xFFFFFFFFu, 0};
  const S3DSceneColorPair *colour = nullptr;
  if (useColor_) {
    pair = colour_;
    colour = &pair;
  }
  // A bullet that is not fully opaque puts its own alpha in the top byte, even with use_color off,
  // where the rest of the multiplier is white. An opaque one without use_color leaves colour null.
  if (bullet->alpha <= 254) {
    pair.multiplier = (pair.multiplier & 0xFFFFFFu) | (bullet->alpha << 24);
    colour = &pair;
  }

  // C: the bullets' space into the particle item's.
  double Cm[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, Ct[3] = {0, 0, 0};
  if ((bullets->settingFlags & S3DBulletItemInterface::settingTransform) != 0) bullets->GetGlobalTransformation(Cm, Ct);
  double WM[9], WT[3];
  W->S3DScene::Item::GetGlobalTransformation(WM, WT);
  const bool local = (W->GetParticleFlags() & S3DParticleSerializer::particleLocalSpace) != 0;
  // Local particles need points relative to their item, so origin and matrix go through the
  // inverse of the item's matrix. With the item at (10, 0, 0) and unrotated, a point at (12, 0, 0)
  // becomes (2, 0, 0).
  if (local) {
    double inverse[9], d[3] = {Ct[0] - WT[0], Ct[1] - WT[1], Ct[2] - WT[2]};
    SceneInverse(inverse, WM);
    SceneMultiply(Cm, inverse, Cm);
    SceneApply(Ct, inverse, d);
  }
  // Points take the matrix and the translation; flight directions and velocities take the matrix
  // alone.
  auto place = [&](const double p[3], double out[3]) {
    SceneApply(out, Cm, p);
    for (int i = 0; i < 3; ++i) out[i] += Ct[i];
  };

  double v[3];
  SceneApply(v, Cm, bullet->velocity);
  const double s = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  auto ownDefault = [&](const float *own, double out[3]) {
    double d[3] = {own[0], own[1], own[2]};
    if (local) {
      SceneApply(out, WM, d);
    } else {
      std::copy(d, d + 3, out);
    }
  };
  // along is the direction of flight, fallback the particle item's own vector for this use. The
  // hit cases leave the switch when reference is null and end, like default, at the fallback.
  auto choose = [&](int32_t type, const double along[3], const float *fallback, double out[3]) {
    switch (type) {
      case dirFront: std::copy(along, along + 3, out); return;
      case dirBack:
        for (int i = 0; i < 3; ++i) out[i] = -along[i];
        return;
      case dirHitNormal:
        if (reference != nullptr) {
          for (int i = 0; i < 3; ++i) out[i] = reference[i];
          return;
        }
        break;
      case dirHitReflect:
        if (reference != nullptr) {
          double nn[3] = {reference[0], reference[1], reference[2]};
          Normalise(nn);
          const double dot = along[0] * nn[0] + along[1] * nn[1] + along[2] * nn[2];
          // Mirrors the flight at the plane of the normal: along (1, -1, 0) with normal (0, 1, 0)
          // has dot -1 and gives (1, 1, 0).
          for (int i = 0; i < 3; ++i) out[i] = along[i] - 2 * dot * nn[i];
          return;
        }
        break;
      case dirOption:
        for (int i = 0; i < 3; ++i) out[i] = direction_[i];
        return;
      default: break;
    }
    ownDefault(fallback, out);
  };
  double emission[3], speedDirection[3], face[3];
  // Emission and face directions are settled once for the event, while the speed direction can be
  // chosen again for a particle from the piece of track it lands on.
  choose(dirType_, v, W->GetEmissionDirection(), emission);
  choose(speedDirType_, v, W->GetEmissionBaseSpeed(), speedDirection);
  choose(faceDirType_, v, W->GetFaceDirection(), face);

  const uint64_t segments = std::min(bullet->trackCount, bullet->trackCapacity);
  // K is the number of segments in play: flight_tracks 3 gives 3 with 10 on record and 2 with 2 on
  // record. A negative value gives 0, which leaves only node 0.
  const uint64_t K = std::min<uint64_t>(static_cast<uint64_t>(std::max<int64_t>(flightTracks_, 0)), segments);
  const float scale = static_cast<float>(zoomScale_ * Power(thickness, zoomByThickness_));
  const float speedFactor = static_cast<float>(Power(thickness, speedByThickness_));
  // The bullet's share is added to the fixed speed: a velocity of length 5, a scale of 0.5 and
  // gen_speed 1 give 3.5.
  const double speed = genSpeedScale_ * s + genSpeed_;
  for (uint64_t e = 0; e < n; ++e) {
    const uint32_t state = W->NextRandom();
    // Picks from 0 to K. Dropping the low byte of the random state leaves 24 bits, so the whole
    // state is used when the range would not fit in them. A fixed position takes this draw too.
    const uint64_t k = K + 1 > 0xFFFFFF ? state % (K + 1) : (state >> 8) % (K + 1);
    double p[3];
    if (fixedPosition != nullptr) {
      for (int i = 0; i < 3; ++i) p[i] = fixedPosition[i];
    } else if (timing_ == timingPreMove) {
      // Places the particle ahead of node k: for k = 0 between node 0 and where the velocity
      // carries it within dt, for a larger k between node k and the newer node k - 1.
      const double f = ((W->NextRandom() >> 8) % 1000) / 1000.0;
      double segment[3];
      for (int i = 0; i < 3; ++i) {
        const double newer = k == 0 ? bullet->track[0][i] + bullet->velocity[i] * dt : bullet->track[k - 1][i];
        segment[i] = newer - bullet->track[k][i];
        p[i] = bullet->track[k][i] + f * segment[i];
      }
      double along[3];
      SceneApply(along, Cm, segment);
      choose(speedDirType_, along, W->GetEmissionBaseSpeed(), speedDirection);
    } else if (k < K) {
      // The point lies between node k and the older node k + 1, with f from 0 to 0.999, so 0.25 is
      // a quarter of the way back. k = K takes the node itself in the last branch.
      const double f = ((W->NextRandom() >> 8) % 1000) / 1000.0;
      double segment[3];
      for (int i = 0; i < 3; ++i) {
        segment[i] = bullet->track[k][i] - bullet->track[k + 1][i];
        p[i] = bullet->track[k][i] - f * segment[i];
      }
      // The squared length is tested, so a segment shorter than about 0.0003 gives no direction
      // and speedDirection stays as last chosen.
      if (segment[0] * segment[0] + segment[1] * segment[1] + segment[2] * segment[2] > 1e-7) {
        double along[3];
        SceneApply(along, Cm, segment);
        choose(speedDirType_, along, W->GetEmissionBaseSpeed(), speedDirection);
      }
    } else {
      std::copy(bullet->track[k], bullet->track[k] + 3, p);
      choose(speedDirType_, v, W->GetEmissionBaseSpeed(), speedDirection);
    }
    double velocity[3] = {speedDirection[0], speedDirection[1], speedDirection[2]};
    // Only the direction of the chosen vector counts, as speed replaces its length; a zero vector
    // stays zero.
    Normalise(velocity);
    for (double &x : velocity) x *= speed;
    double origin[3];
    place(p, origin);
    W->EmitParticles(1, origin, emission, velocity, face, colour, scale, 1.0f, speedFactor, 0.0f);
  }
}

}  // namespace MovenaGL
