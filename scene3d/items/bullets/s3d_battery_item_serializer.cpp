/*
 * Fires bullets out of another item of the composition at a steady interval. UpdateInScene runs a
 * countdown in frames; when it reaches zero, Volley works out velocities for the chosen scatter
 * type and hands them to the bound bullet item. Beams differ from the other types: the bullets
 * fired are remembered, and AimBeams moves them with the battery on later updates. The target is
 * stored as a path and turned into an item by Rebind, which runs when the path is set and again
 * from CollectSequenceFlags.
 */
#include "scene3d/items/bullets/s3d_battery_item_serializer.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <unordered_set>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "scene3d/items/bullets/s3d_bullet_item_serializer.h"
#include "scene3d/model/skeleton/s3d_rotation_between_vectors.h"
#include "scene3d/scene/graph/s3d_frame.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

BSLObject *CreateBattery() { return static_cast<S3DScene::Item *>(new S3DBatteryItemSerializer); }

constexpr uint32_t kC1 = 1u << C::attrCategoryShift;
constexpr double kPi = 3.14159265358979323846;

// Rows must follow the index enum from indexBulletItem on. The check below compares the count
// alone, so a swapped pair would pass it.
const C::ParameterDescriptor kBatteryEntries[] = {
    {L"bullet_item", C::typeSelector, C::attrStringEnumeration | kC1, L"弾アイテム", L"発射する弾アイテムを指定します", 0,
     0},
    {L"interval", C::typeInteger, kC1, L"発射間隔", L"発射する間隔[frame]を指定します", 0, 0},
    {L"fire_count", C::typeInteger, kC1, L"発射数", L"発射する数を指定します", 0, 0},
    {L"scatter_type", C::typeSelector,
     C::attrStringEnumeration | C::attrUIOnlyEnumeration | C::attrDynamicValidation | kC1, L"撒布タイプ",
     L"弾の撒き方を指定します", 0, 0},
    {L"direction", C::typeDirection, kC1, L"方向", L"発射する方向を指定します", 0, 0},
    {L"sub_direction", C::typeDirection, kC1, L"副方向", L"平面上に複数発射する場合の発射角と平面を指定します", 0, 0},
    {L"speed", C::typeScalar, kC1, L"速度", L"発射する弾の速度を指定します", 0, 0},
    {L"thickness", C::typeScalar, C::attrUIScalarSlider | kC1, L"太さ", L"発射する弾の太さの比率を指定します", 0, 1},
    {L"scatter_angle", C::typeScalar, kC1, L"撒布範囲角", L"弾をばら撒く範囲を指定します [deg]", 0, 0},
    {L"cone_angle", C::typeScalar, kC1, L"円錐角", L"弾を円錐状にばら撒く時の角度を指定します [deg]", 0, 0},
};
static_assert(sizeof(kBatteryEntries) / sizeof(kBatteryEntries[0]) ==
              S3DBatteryItemSerializer::indexEnd - S3DBatteryItemSerializer::indexBulletItem);

// The position is the value kept in scatterType_. SetStringValue matches these texts exactly, so a
// changed spelling would no longer be recognised where the old one is stored.
const wchar_t *const kScatterTypes[S3DBatteryItemSerializer::scatterTypeCount] = {
    L"1way", L"1way_beam", L"odd_x_way", L"event_x_way", L"2d_random", L"3d_random", L"cone_3d_random"};

double Length(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// A vector of zero length is left as it is, which avoids dividing by zero. A battery with a zero
// direction thus gets a zero velocity from this step.
void NormaliseIfLong(double v[3]) {
  const double length = Length(v);
  if (length != 0)
    for (int i = 0; i < 3; ++i) v[i] /= length;
}

// The result is complete before out is written, so out may be one of the inputs.
void Cross(double out[3], const double a[3], const double b[3]) {
  const double x = a[1] * b[2] - a[2] * b[1], y = a[2] * b[0] - a[0] * b[2], z = a[0] * b[1] - a[1] * b[0];
  out[0] = x, out[1] = y, out[2] = z;
}

bool SameText(const SSystem::SString &a, const wchar_t *b) { return a.Compare(b != nullptr ? b : L"") == 0; }

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DBatteryItemSerializer, "MovenaGL::S3DBatteryItemSerializer", CreateBattery,
                              S3DSceneComposer::ItemBasicSerializer)

const S3DSceneComposer::ParameterDescriptorTable S3DBatteryItemSerializer::kBatteryTable{
    &S3DSceneComposer::ItemCommonSerializer::kItemTable, sizeof(kBatteryEntries) / sizeof(kBatteryEntries[0]),
    kBatteryEntries};

S3DBatteryItemSerializer::S3DBatteryItemSerializer() : ItemBasicSerializer(L"battery", &kBatteryTable) {
  // Adds the update flag to those already set instead of replacing them.
  S3DScene::Item::SetItemFlags(S3DScene::Item::GetItemFlags() | sceneItemUpdate);
}

S3DBatteryItemSerializer::~S3DBatteryItemSerializer() { bulletItem_.Detach(); }

S3DBulletItemSerializer *S3DBatteryItemSerializer::GetBulletItem() const {
  // boundItem_ is a bare pointer, so it is used only while bulletItem_ still has a target. The
  // cast then gives null for an item that does not fire bullets.
  if (bulletItem_.GetTarget() == nullptr || boundItem_ == nullptr) return nullptr;
  return BSLCast<S3DBulletItemSerializer>(boundItem_);
}

bool S3DBatteryItemSerializer::Rebind() {
  // Looks the path up again from scratch. No composition, an empty path or an unknown path clears
  // the binding and returns false. The kind of item is not tested here; GetBulletItem does that
  // when the target is needed.
  S3DSceneComposer::Composition *composition = GetComposition();
  BSLObject *found = composition != nullptr && bulletItemPath_.GetLength() != 0
                         ? composition->FindItemByPath(bulletItemPath_.GetWideCharArray())
                         : nullptr;
  auto *target = found != nullptr ? BSLCast<SSystem::SObject>(found) : nullptr;
  ScenePointReference(bulletItem_, target);
  boundItem_ = target != nullptr ? found : nullptr;
  return target != nullptr;
}

bool S3DBatteryItemSerializer::NextRandom(double &u) {
  S3DSceneComposer *composer = GetComposer();
  S3DCompositionManager *manager = composer != nullptr ? composer->GetManager() : nullptr;
  if (manager == nullptr) return false;
  // The state belongs to the manager, so batteries under one manager draw from a single sequence,
  // and the order in which they fire affects the numbers each one gets.
  int32_t &state = manager->BatteryRandomState();
  // The step is done in unsigned arithmetic, where overflow wraps; on a signed value it would be
  // undefined.
  state = static_cast<int32_t>(static_cast<uint32_t>(state) * 251u + 9685387u);
  // The signed state gives u from -1 up to just below 1. From state 0 the next state is 9685387
  // and u is about 0.0045.
  u = state * (1.0 / 2147483648.0);
  return true;
}

void S3DBatteryItemSerializer::UpdateInScene(S3DScene *scene, double elapsed) {
  ItemBasicSerializer::UpdateInScene(scene, elapsed);
  if (fireCount_ == 0) {
    // With the countdown at zero, the first update after the count is raised fires at once.
    countdown_ = 0;
  } else {
    S3DSceneComposer::Composition *composition = GetComposition();
    if (composition == nullptr) {
      // With no composition there is no frame rate to go by, so one update counts as one frame.
      countdown_ -= 1;
    } else {
      const S3DSceneComposer::CompositionInfo *info = composition->GetDescriptor();
      const double r = info != nullptr ? info->framesPerSecond : 0;
      const double k = info != nullptr ? info->frameScale : 0;
      // Elapsed milliseconds as frames. Without a descriptor, or with a frame scale of 0, no time
      // passes.
      const double f = k != 0 ? r * (elapsed / 1000) / k : 0;
      // 1.5 milliseconds in frames, the distance within which f is rounded to a whole frame. At 60
      // frames per second and scale 1, an update of 16 ms gives f = 0.96 and t = 0.09; 0.96 is
      // within 0.09 of 1, so exactly 1 is taken off. Small timer jitter then does not build up in
      // the countdown.
      const double t = k != 0 ? r * 0.0015 / k : 0;
      const double n = std::round(f);
      countdown_ -= t > std::fabs(f - n) ? n : f;
    }
    if (countdown_ <= 0) {
      // The overshoot is carried over: -0.4 with an interval of 3 restarts at 2.6. After a long
      // pause the result is held at 0, so there is at most one volley per update and no burst to
      // catch up. The countdown restarts even when there is no target.
      countdown_ = std::max(0.0, countdown_ + static_cast<double>(interval_));
      if (S3DBulletItemSerializer *target = GetBulletItem()) Volley(target);
    }
  }
  // Comes after the volley, so a beam fired in this update is aimed in it as well.
  if (scatterType_ == scatterOneWayBeam) AimBeams();
}

void S3DBatteryItemSerializer::Volley(S3DBulletItemSerializer *target) {
  double M[9], T[3];
  S3DScene::Item::GetGlobalTransformation(M, T);
  double D[3];
  SceneApply(D, M, direction_);
  // Normalised after the item's matrix is applied, so the scale of the item does not change the
  // speed of v.
  double v[3] = {D[0], D[1], D[2]};
  NormaliseIfLong(v);
  for (double &x : v) x *= speed_;
  const float size = static_cast<float>(thickness_);
  // The cap applies here and not in the setter, so a larger count still reads back as it was set.
  const uint64_t N = std::min(fireCount_, kMaxVolley);
  auto fire = [&](const double velocity[3]) { return target->FireBullet(T, velocity, nullptr, nullptr, size); };

  switch (scatterType_) {
    // One bullet per volley whatever the count; for this type and the beam, the count only matters
    // by being zero or not.
    case scatterOneWay: fire(v); return;
    case scatterOneWayBeam:
      TrackBeamsOf(target);
      // The id is kept beside the pointer because the same storage may later hold another bullet;
      // AimBeams compares the two. A shot that yields no bullet is not tracked.
      if (S3DBulletItemInterface::Bullet *bullet = fire(v)) trackedBeams_.push_back({bullet, bullet->id});
      return;
    case scatterOddWays:
    case scatterEvenWays: {
      double R[9], Ri[9], A[9], B[9];
      // R turns by the angle between the two directions and Ri by the same angle the other way, so
      // that angle sets the spacing of the ways.
      S3DMakeRotationBetweenVectors(R, direction_, subDirection_);
      SceneInverse(Ri, R);
      SceneMultiply(A, M, R);
      SceneMultiply(B, M, Ri);
      double p[3], q[3];
      if (scatterType_ == scatterOddWays) {
        fire(v);
        std::copy(v, v + 3, p);
        std::copy(v, v + 3, q);
        // One middle shot, then a pair per step. For an untransformed item with the directions 10
        // degrees apart, a count of 5 gives 0, ±10 and ±20 degrees. A count of 4 gives three
        // shots, since the last pair would not fit.
        for (uint64_t k = 3; k <= N; k += 2) {
          SceneApply(p, A, p);
          SceneApply(q, B, q);
          fire(p);
          fire(q);
        }
      } else {
        SceneApply(p, A, v);
        SceneApply(q, B, v);
        // No middle shot: the first pair lies one step out and each later pair two steps further.
        // With 10 degrees between the directions and an untransformed item, a count of 4 gives ±10
        // and ±30, an even gap of 20. An odd count loses its last shot.
        for (uint64_t k = 2; k <= N; k += 2) {
          fire(p);
          fire(q);
          SceneApply(p, A, p);
          SceneApply(p, A, p);
          SceneApply(q, B, q);
          SceneApply(q, B, q);
        }
      }
      return;
    }
    case scatterRandom2D: {
      double n[3], w[3], d[3] = {direction_[0], direction_[1], direction_[2]};
      Cross(n, direction_, subDirection_);
      // The double cross product leaves the part of subDirection_ at right angles to direction_.
      // With w and d as axes, the angle a below swings the shot within the plane of the two
      // directions.
      Cross(w, n, direction_);
      NormaliseIfLong(w);
      NormaliseIfLong(d);
      double P[3], Dm[3];
      SceneApply(P, M, w);
      SceneApply(Dm, M, d);
      for (uint64_t i = 0; i < N; ++i) {
        double u;
        // Without a manager there is no random state, and the volley ends here.
        if (!NextRandom(u)) return;
        // Since u covers -1 to 1, a scatter angle of 30 spreads the shots over 60 degrees, 30 to
        // either side.
        const double a = u * scatterAngle_ * kPi / 180;
        const double velocity[3] = {(P[0] * std::sin(a) + Dm[0] * std::cos(a)) * speed_,
                                    (P[1] * std::sin(a) + Dm[1] * std::cos(a)) * speed_,
                                    (P[2] * std::sin(a) + Dm[2] * std::cos(a)) * speed_};
        fire(velocity);
      }
      return;
    }
    case scatterRandom3D:
    case scatterCone3D: {
      // These axes serve when v is vertical or zero, where it has no horizontal heading to build
      // on.
      double right[3] = {1, 0, 0}, up[3] = {0, 1, 0}, forward[3] = {0, 0, 1};
      const double h = std::sqrt(v[0] * v[0] + v[2] * v[2]);
      if (h > 1e-10) {
        const double c = v[0] / h, e = v[2] / h;
        // First a level frame: forward is the horizontal heading of v, and right is at right
        // angles to it. For v along +x, forward is (1, 0, 0) and right is (0, 0, -1).
        right[0] = e, right[1] = 0, right[2] = -c;
        forward[0] = c, forward[1] = 0, forward[2] = e;
      }
      const double L = Length(v);
      if (L > 1e-10) {
        // Then the frame is tilted by the pitch of v, with s its sine and g its cosine, which
        // makes forward equal to v / L. For v straight up, s = 1 and g = 0, so forward is (0, 1,
        // 0) and up is (0, 0, -1).
        const double s = v[1] / L, g = h / L, c = forward[0], e = forward[2];
        up[0] = -s * c, up[1] = g, up[2] = -s * e;
        forward[0] = c * g, forward[1] = s, forward[2] = e * g;
      }
      for (uint64_t i = 0; i < N; ++i) {
        double u1, u2;
        if (!NextRandom(u1) || !NextRandom(u2)) return;
        double theta = u1 * scatterAngle_ * kPi / 180;
        // The cone type moves the spread away from the axis: a cone angle of 30 with a scatter
        // angle of 5 puts shots between 25 and 35 degrees from forward, in a ring.
        if (scatterType_ == scatterCone3D) theta += coneAngle_ * kPi / 180;
        // Runs over two full turns, from -2 pi to 2 pi, so each direction around the axis is
        // equally likely. The angle from the axis is uniform too, so without a cone angle shots
        // crowd towards the middle.
        const double phi = u2 * 2 * kPi;
        const double a = std::cos(theta), b = std::sin(theta) * std::cos(phi), c = std::sin(theta) * std::sin(phi);
        double velocity[3];
        for (int k = 0; k < 3; ++k) velocity[k] = speed_ * (a * forward[k] + b * right[k] + c * up[k]);
        fire(velocity);
      }
      return;
    }
    default: return;
  }
}

void S3DBatteryItemSerializer::AimBeams() {
  S3DBulletItemSerializer *target = GetBulletItem();
  // With no target, or one whose settings lack the direction flag, the beams are forgotten.
  // Bullets already fired stay with their item but are no longer steered from here.
  if (target == nullptr || (target->settingFlags & S3DBulletItemInterface::settingDirection) == 0) {
    TrackBeamsOf(nullptr);
    return;
  }
  C::Matrix3 m;
  Vector3 t;
  target->GetItemTransformation(m, t, this);
  double v[3];
  SceneApply(v, m.m, direction_);
  NormaliseIfLong(v);
  for (double &x : v) x *= speed_;
  // Held to the end of the method: the test that a bullet is still in the list and the writes
  // through its pointer must not have a removal between them.
  SSystem::SCriticalSection::ScopedLock hold(&target->GetBulletLock());
  // Pointers from a former target would mean nothing in this one's list, so they are dropped
  // before the search.
  TrackBeamsOf(target);
  if (trackedBeams_.empty()) return;
  // A few beams search the item's bullets each; many take one pass over them instead, since both
  // can number tens of thousands.
  constexpr size_t kSearchedBeams = 16;
  const bool many = trackedBeams_.size() > kSearchedBeams;
  std::unordered_set<const S3DBulletItemInterface::Bullet *> held;
  if (many) {
    // Room for the bullets is reserved up front, which spares the set rehashing while it fills.
    held.reserve(target->GetBulletCount());
    for (uint64_t i = 0; i < target->GetBulletCount(); ++i) held.insert(target->GetBulletAt(i));
  }
  auto holds = [&](const S3DBulletItemInterface::Bullet *bullet) {
    return many ? held.count(bullet) != 0 : target->HoldsBullet(bullet);
  };
  auto gone = [&](const TrackedBeam &beam) {
    // The order matters: the pointer is looked up in the item's list before it is followed,
    // because a removed bullet may no longer be readable. The id then catches storage that a newer
    // bullet has taken over.
    if (!holds(beam.bullet) || beam.bullet->id != beam.id) return true;
    // The test also does the steering: a beam that is kept gets its new position and velocity
    // here. remove_if calls it once per beam, so one pass both aims and prunes.
    std::copy(t.v, t.v + 3, beam.bullet->position);
    std::copy(v, v + 3, beam.bullet->velocity);
    return false;
  };
  trackedBeams_.erase(std::remove_if(trackedBeams_.begin(), trackedBeams_.end(), gone), trackedBeams_.end());
}

void S3DBatteryItemSerializer::TrackBeamsOf(const S3DBulletItemSerializer *target) {
  // The list belongs to one target at a time. The same target keeps it; another, or null, empties
  // it.
  if (target == beamsTarget_) return;
  trackedBeams_.clear();
  beamsTarget_ = target;
}

// ---- Parameters ----

bool S3DBatteryItemSerializer::IsParameterActive(int64_t index) {
  // Inherited parameters in these two ranges, ends included, are not active for a battery.
  if ((index >= indexZoom && index <= indexUseCollision) || (index >= indexHideNear && index <= indexItemClass)) {
    return false;
  }
  switch (index) {
    case indexSubDirection:
      // The three types whose branch in Volley reads subDirection_.
      return scatterType_ == scatterOddWays || scatterType_ == scatterEvenWays || scatterType_ == scatterRandom2D;
    // Relies on the enum keeping the 2D, 3D and cone random types next to each other, in that
    // order.
    case indexScatterAngle: return scatterType_ >= scatterRandom2D && scatterType_ <= scatterCone3D;
    case indexConeAngle: return scatterType_ == scatterCone3D;
    default: return true;
  }
}

S3DSceneComposer::Vector3 S3DBatteryItemSerializer::GetVectorValue(int64_t index) {
  switch (index) {
    case indexDirection: return Vector3{{direction_[0], direction_[1], direction_[2]}};
    case indexSubDirection: return Vector3{{subDirection_[0], subDirection_[1], subDirection_[2]}};
    default: return ItemBasicSerializer::GetVectorValue(index);
  }
}

void S3DBatteryItemSerializer::SetVectorValue(int64_t index, const Vector3 &value) {
  switch (index) {
    // Stored as given, without normalising; Volley sees to the length when it fires.
    case indexDirection: std::copy(value.v, value.v + 3, direction_); return;
    case indexSubDirection: std::copy(value.v, value.v + 3, subDirection_); return;
    default: ItemBasicSerializer::SetVectorValue(index, value); return;
  }
}

double S3DBatteryItemSerializer::GetRealValue(int64_t index) {
  switch (index) {
    case indexSpeed: return speed_;
    case indexThickness: return thickness_;
    case indexScatterAngle: return scatterAngle_;
    case indexConeAngle: return coneAngle_;
    default: return ItemBasicSerializer::GetRealValue(index);
  }
}

void S3DBatteryItemSerializer::SetRealValue(int64_t index, double value) {
  switch (index) {
    case indexSpeed: speed_ = value; return;
    case indexThickness: thickness_ = value; return;
    case indexScatterAngle: scatterAngle_ = value; return;
    case indexConeAngle: coneAngle_ = value; return;
    default: ItemBasicSerializer::SetRealValue(index, value); return;
  }
}

int32_t S3DBatteryItemSerializer::GetIntegerValue(int64_t index) {
  switch (index) {
    case indexInterval: return static_cast<int32_t>(interval_);
    case indexFireCount: return static_cast<int32_t>(fireCount_);
    default: return ItemBasicSerializer::GetIntegerValue(index);
  }
}

void S3DBatteryItemSerializer::SetIntegerValue(int64_t index, int32_t value) {
  // Counts: a negative one would read as a huge unsigned count, so it is refused.
  switch (index) {
    case indexInterval:
      // An interval of 0 is accepted and gives a volley on every update while the fire count is
      // not 0.
      if (value >= 0) interval_ = static_cast<uint64_t>(value);
      return;
    case indexFireCount:
      if (value >= 0) fireCount_ = static_cast<uint64_t>(value);
      return;
    default: ItemBasicSerializer::SetIntegerValue(index, value); return;
  }
}

const wchar_t *S3DBatteryItemSerializer::GetStringValue(int64_t index) {
  switch (index) {
    case indexBulletItem: return bulletItemPath_.GetLength() != 0 ? bulletItemPath_.GetWideCharArray() : nullptr;
    case indexScatterType: return scatterType_ < scatterTypeCount ? kScatterTypes[scatterType_] : nullptr;
    default: return ItemBasicSerializer::GetStringValue(index);
  }
}

void S3DBatteryItemSerializer::SetStringValue(int64_t index, const wchar_t *text) {
  switch (index) {
    case indexScatterType:
      // Text that matches no name leaves the scatter type as it was.
      for (uint32_t i = 0; text != nullptr && i < scatterTypeCount; ++i) {
        if (std::wcscmp(text, kScatterTypes[i]) == 0) scatterType_ = i;
      }
      return;
    case indexBulletItem:
      if (SameText(bulletItemPath_, text)) return;
      // An empty path unbinds at once, with or without a composition.
      if (text == nullptr || *text == 0) {
        bulletItemPath_.AssignWide(L"");
        ScenePointReference(bulletItem_, nullptr);
        boundItem_ = nullptr;
        return;
      }
      bulletItemPath_.AssignWide(text);
      // Outside a composition there is nothing to search; the path is kept, and
      // CollectSequenceFlags binds it later.
      if (GetComposition() != nullptr) Rebind();
      return;
    default: ItemBasicSerializer::SetStringValue(index, text); return;
  }
}

bool S3DBatteryItemSerializer::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  switch (index) {
    case indexBulletItem:
      if (S3DSceneComposer::Composition *composition = GetComposition()) {
        // Offers items by the bullet item's class record, so the list fits what GetBulletItem can
        // cast to.
        composition->ListItemIDs(choices, &S3DBulletItemSerializer::kClassRecord, nullptr);
      }
      return true;
    case indexScatterType:
      for (const wchar_t *name : kScatterTypes) choices.AddCopy(SSystem::SString(name));
      return true;
    default: return ItemBasicSerializer::ListValueChoices(index, choices);
  }
}

const wchar_t *S3DBatteryItemSerializer::GetParameterCategoryName(uint32_t category) {
  switch (category) {
    case 0: return L"基本設定";
    case 1: return L"砲台設定";
    default: return nullptr;
  }
}

uint32_t S3DBatteryItemSerializer::CollectSequenceFlags(int32_t frame, uint32_t mask) {
  uint32_t flags = ItemBasicSerializer::CollectSequenceFlags(frame, mask);
  // Binds again on each such request, so an item that did not exist when the path was set can
  // still be found. A failed lookup, an empty path included, is reported through bit 2.
  if ((mask & 2) != 0 && !Rebind()) flags |= 2;
  return flags;
}

}  // namespace MovenaGL
