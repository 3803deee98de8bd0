/*
 * Runs a particle emitter as a scene item: each update ages, moves and removes the living
 * particles and then adds new ones, and render phase 2 passes the survivors to a render target
 * found by its id. Particles are stored either in scene space or, in local mode, in the emitter's
 * own space, and this choice decides which transformations apply at birth and at drawing.
 * particleLock_ guards the particle array through simulation, emission and hand-over. The
 * parameter accessors map one contiguous index range onto fields and flag bits, and leave other
 * indices to the base class.
 */
#include "scene3d/composer/particles/s3d_particle_serializer.h"

#include <SDL3/SDL_timer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <string>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/scene/graph/s3d_frame.h"
#include "scene3d/scene/graph/s3d_rotate_to_direction.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "system/platform/local_time.h"
#include "system/string/s_string_array.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

namespace {

// The cast selects the S3DScene::Item base as the path by which the new object is returned as a
// BSLObject.
BSLObject *CreateParticleEmitter() {
  return static_cast<S3DScene::Item *>(new S3DParticleSerializer);
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DParticleSerializer, "MovenaGL::S3DParticleSerializer", CreateParticleEmitter,
                              S3DSceneComposer::ItemBasicSerializer)
BSL_IMPLEMENT_RUNTIME_CLASS(S3DParticleSerializer::RenderTarget, "MovenaGL::S3DParticleSerializer::RenderTarget",
                            SSystem::SObject)

S3DParticleSerializer::ItemFinder S3DParticleSerializer::itemFinder = nullptr;

namespace {

using C = S3DSceneComposer;
using SSystem::SCriticalSection;

// The number is an index into kCategoryNames, so it has to stay within 0 to 3 for a name to be
// found.
constexpr uint32_t Category(uint32_t n) { return n << C::attrCategoryShift; }
constexpr double kPi = 3.14159265358979323846;

const wchar_t kAngleText[] = L"放出方向に対して、最小角～（最小角＋範囲角）[deg] の範囲に生成します";

// The order is a contract: an entry's place here is its parameter index minus indexRenderTarget,
// and the field lists in GetRealValue and SetRealValue rely on the same order. Insert or move an
// entry in all of these places and in the index enumeration together.
const C::ParameterDescriptor kEmitterEntries[] = {
    {L"render_target", C::typeSelector, C::attrStringEnumeration | Category(0), L"描画アイテム", nullptr, 0, 0},
    {L"use_duration", C::typeBoolean, C::attrConstant | Category(1), L"寿命有効", nullptr, 0, 0},
    {L"life_duration", C::typeScalar, Category(1), L"寿命", nullptr, 0, 0},
    {L"fadein_duration", C::typeScalar, Category(1), L"フェードイン長", nullptr, 0, 0},
    {L"fadeout_duration", C::typeScalar, Category(1), L"フェードアウト長", nullptr, 0, 0},
    {L"particle_zoom", C::typeScalar, Category(1), L"粒子サイズ（拡大率）", nullptr, 0, 0},
    {L"particle_zoom_indefinition", C::typeScalar, Category(1), L"粒子サイズ（揺らぎ率）", nullptr, 0, 0},
    {L"particle_scale_end", C::typeScalar, Category(1), L"消滅時拡大率（生成時比）", nullptr, 0, 0},
    {L"animation_speed", C::typeScalar, Category(1), L"画像アニメ速度", nullptr, 0, 0},
    {L"rotation_type", C::typeSelector,
     C::attrConstant | C::attrStringEnumeration | C::attrUIOnlyEnumeration | Category(1), L"粒子回転指定", nullptr,
     0, 0},
    {L"rotation_speed", C::typeScalar, Category(1), L"粒子回転速度", nullptr, 0, 0},
    {L"use_face_dir", C::typeBoolean, C::attrConstant | Category(1), L"粒子表示向き使用", nullptr, 0, 0},
    {L"face_dir", C::typeDirection, Category(1), L"粒子表示向き", nullptr, 0, 0},
    {L"local_space_particle", C::typeBoolean, C::attrConstant | Category(1), L"粒子局所座標モード", nullptr, 0, 0},
    {L"blur_frames", C::typeInteger, C::attrConstant | Category(1), L"ブラーフレーム数",
     L"ブラー表示フレーム数。\n0 はブラー無し、最大 4 フレームまで", 0, 0},
    {L"blur_supplement", C::typeScalar, C::attrConstant | Category(1), L"ブラー補完距離",
     L"ブラー表示補完距離。\nブラー表示する時に、表示粒子を挿入する間隔", 0, 0},
    {L"use_move_aspect", C::typeBoolean, C::attrConstant | Category(1), L"移動方向伸長有効", nullptr, 0, 0},
    {L"base_aspect_speed", C::typeScalar, Category(1), L"移動方向伸長ベース速度",
     L"粒子の移動方向へ伸長します。ただし、ベース速度以下の場合には縮小はしません。", 0, 0},
    {L"emission_direction", C::typeDirection, Category(2), L"放出向き", nullptr, 0, 0},
    {L"emission_base_speed", C::typePosition, Category(2), L"放出加算速度", nullptr, 0, 0},
    {L"emission_min_angle", C::typeScalar, Category(2), L"放出最小角", kAngleText, 0, 0},
    {L"emission_angle", C::typeScalar, Category(2), L"放出範囲角", kAngleText, 0, 0},
    {L"emission_count", C::typeScalar, Category(2), L"秒間放出数", nullptr, 0, 0},
    {L"emission_speed", C::typeScalar, Category(2), L"放出速度", nullptr, 0, 0},
    {L"emission_indefinition", C::typeScalar, Category(2), L"放出速度（揺らぎ率）", nullptr, 0, 0},
    {L"emission_scale", C::typeScalar, Category(2), L"放出領域サイズ", nullptr, 0, 0},
    {L"emission_shape", C::typeSelector, C::attrStringEnumeration | C::attrUIOnlyEnumeration | Category(2),
     L"放出領域形状", nullptr, 0, 0},
    {L"acceleration_direction", C::typeDirection, Category(3), L"空間加速度向き", nullptr, 0, 0},
    {L"acceleration_velocity", C::typeScalar, Category(3), L"空間加速度", nullptr, 0, 0},
    {L"stream_direction", C::typeDirection, Category(3), L"空間流速向き", nullptr, 0, 0},
    {L"stream_velocity", C::typeScalar, Category(3), L"空間流速", nullptr, 0, 0},
    {L"attenuation", C::typeScalar, Category(3), L"秒間減速率", nullptr, 0, 0},
    {L"with_collision", C::typeBoolean, Category(3), L"当たり判定有効", nullptr, 0, 0},
    {L"with_extinction", C::typeBoolean, Category(3), L"衝突時消滅", nullptr, 0, 0},
    {L"reaction", C::typeScalar, Category(3), L"衝突反発係数", nullptr, 0, 0},
    {L"with_absorption", C::typeBoolean, Category(3), L"吸収", nullptr, 0, 0},
    {L"absorb_accel", C::typeScalar, Category(3), L"吸収加速度", nullptr, 0, 0},
    {L"absorb_ex_accel", C::typeScalar, Category(3), L"領域外吸収加速比",
     L"放出領域外で追加的な引力を発生させる比率（距離に比例した加速：遠距離になるほど加速度が強い）", 0, 0},
    {L"absorb_radius", C::typeScalar, Category(3), L"吸収半径", nullptr, 0, 0},
};
// Catches an entry added on one side only. It compares counts, so two swapped entries would still
// compile.
static_assert(sizeof(kEmitterEntries) / sizeof(kEmitterEntries[0]) ==
              S3DParticleSerializer::indexEnd - S3DParticleSerializer::indexRenderTarget);

const wchar_t *const kCategoryNames[4] = {L"基本設定", L"粒子設定", L"放出設定", L"物理設定"};

void ToFloats(float out[3], const C::Vector3 &v) {
  for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(v.v[i]);
}

C::Vector3 FromFloats(const float v[3]) {
  C::Vector3 out;
  for (int i = 0; i < 3; ++i) out.v[i] = v[i];
  return out;
}

// Null compares as the empty text.
bool SameText(const wchar_t *a, const SSystem::SString &b) { return b.Compare(a != nullptr ? a : L"") == 0; }

// Mixes the local date and time with SDL's millisecond tick count, so emitters started at
// different moments tend to draw different sequences. Unsigned overflow wraps and is harmless to
// the mixing.
uint32_t SeedFromClock() {
  SSystem::DateTime now{};
  SSystem::CurrentLocalDate(&now);
  const uint64_t t = SDL_GetTicks();
  const uint32_t mixed = static_cast<uint32_t>((t >> 32) ^ t);
  const uint32_t s = ((uint32_t{now.second} + now.milliSecond) << 16) + (uint32_t{now.hour} + now.minute) * 256u +
                     now.year + now.month + now.dayOfWeek + mixed;
  return (s * 15813251u - 1550539417u) ^ static_cast<uint32_t>(t);
}

}  // namespace

// Chains the emitter's entries to the table shared by scene items, so the inherited parameters
// stay reachable through the same index space.
const S3DSceneComposer::ParameterDescriptorTable S3DParticleSerializer::kEmitterTable{
    &S3DSceneComposer::ItemCommonSerializer::kItemTable, sizeof(kEmitterEntries) / sizeof(kEmitterEntries[0]),
    kEmitterEntries};

S3DParticleSerializer::S3DParticleSerializer() : ItemBasicSerializer(L"particle_emitter", &kEmitterTable) {
  SetRenderClass(2);  // "prerender"
  S3DScene::Item::SetItemFlags(S3DScene::Item::GetItemFlags() | sceneItemUpdate);
  // acceleration_ and stream_ are derived from a direction and a magnitude. They are computed once
  // here so that the first Simulate sees values matching the fields' initial state.
  RecomputeAcceleration();
  RecomputeStream();
  seed_ = SeedFromClock();
}

// Taking the lock makes destruction wait for a simulation or hand-over that is still running on
// another thread.
S3DParticleSerializer::~S3DParticleSerializer() {
  SCriticalSection::ScopedLock hold(&particleLock_);
  renderTarget_.Detach();
  particles_.clear();
}

// ---- Random generator ----

uint32_t S3DParticleSerializer::NextRandom() {
  // The returned value is the whole new state, so each draw depends on all earlier ones. Adding,
  // removing or reordering a draw changes every particle that follows for a given seed.
  seed_ = seed_ * 251u + 9685387u;
  return seed_;
}

// Turns a fractional expectation into a whole number that is right on average: 2.3 gives 2, and
// one more when 0.3 exceeds the drawn fraction. Without this, a rate of 30 a second at 60 steps a
// second (n = 0.5) would never emit anything.
uint64_t S3DParticleSerializer::DrawCount(double n) {
  if (!(n > 0)) return 0;
  const uint32_t drawn = NextRandom();
  // Has to come before the conversion below, which would be undefined for infinity or a value too
  // large for the integer. The draw has already been taken, so the generator advances by one for
  // every positive n.
  if (!(n < static_cast<double>(kMaxParticles))) return kMaxParticles;  // NaN has left above
  const double whole = std::floor(n);
  return static_cast<uint64_t>(whole) + (n - whole > UnsignedUnit(drawn) ? 1 : 0);
}

// ---- Emission ----

void S3DParticleSerializer::EmitParticles(uint64_t count, const double origin[3], const double *direction,
                                          const double *baseSpeed, const double *faceDirection,
                                          const S3DSceneColorPair *colour, float sizeScale, float timeRate,
                                          float speedFactor, float speedAddend) {
  // origin is required; the other pointers may be null. A null direction or base speed falls back
  // to the emitter's own, unrotated, a null face direction to +Z, and a null colour to the item's
  // global colour effect.
  if (count == 0 || origin == nullptr) return;
  // Simulate calls this while it already holds the lock, so the lock has to allow repeated entry
  // by the same thread.
  SCriticalSection::ScopedLock hold(&particleLock_);
  const uint64_t start = particles_.size();
  if (start >= kMaxParticles) return;
  // A request beyond the limit is cut, not refused: with room for 10 left, asking for 50 emits 10.
  count = std::min<uint64_t>(count, kMaxParticles - start);
  // Age, animation time, history and, without rotation, the angles are not written below. New
  // entries must therefore come out of the growth with their initial values.
  if (!S3DParticleGrow(particles_, start + count)) return;

  const double ownDirection[3] = {emissionDirection_[0], emissionDirection_[1], emissionDirection_[2]};
  const double ownBase[3] = {emissionBaseSpeed_[0], emissionBaseSpeed_[1], emissionBaseSpeed_[2]};
  const double plusZ[3] = {0, 0, 1};
  const double *D = direction != nullptr ? direction : ownDirection;
  const double *B = baseSpeed != nullptr ? baseSpeed : ownBase;
  const double *F = faceDirection != nullptr ? faceDirection : plusZ;
  S3DSceneColorPair pair{0xFFFFFFFF, 0};
  if (colour != nullptr) {
    pair = *colour;
  } else {
    GetGlobalColorEffect(pair);
  }
  // Offsets and directions are drawn around +Z, and M then carries them into the frame of D.
  double M[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  S3DRotateToDirection(M, D);
  const double angle = emissionAngle_ * 0.017453292, minAngle = emissionMinAngle_ * 0.017453292;
  // 3D rotation wins if both bits are set, as it does in GetStringValue and BuildRender.
  const bool rotate3D = (particleFlags_ & particleRotation3D) != 0;
  const bool rotate2D = !rotate3D && (particleFlags_ & particleRotation2D) != 0;
  for (uint64_t i = start; i < start + count; ++i) {
    Particle &p = particles_[i];
    double o[3], m[3];
    if (emissionShape_ == 1) {
      // Each draw gets its own variable because C++ leaves the order of calls within one
      // expression open; the sequence would otherwise depend on the compiler.
      const uint32_t r1 = NextRandom(), r2 = NextRandom(), r3 = NextRandom(), r4 = NextRandom();
      // The disc draws the starting point and the direction independently, so a particle may start
      // at one side and fly towards the other.
      const double rho = SignedUnit(r1), psi = SignedUnit(r2) * kPi;
      o[0] = rho * std::cos(psi);
      o[1] = rho * std::sin(psi);
      o[2] = 0;
      const double theta = SignedUnit(r3) * angle + minAngle, phi = SignedUnit(r4) * kPi;
      m[0] = std::cos(phi) * std::sin(theta);
      m[1] = std::sin(phi) * std::sin(theta);
      m[2] = std::cos(theta);
    } else {
      // The sphere uses one unit vector for both the offset and the direction, so particles start
      // on the surface and fly straight outwards. emission_min_angle and emission_angle thus limit
      // the starting area as well.
      const uint32_t r1 = NextRandom(), r2 = NextRandom();
      const double phi = SignedUnit(r2) * kPi, theta = SignedUnit(r1) * angle + minAngle;
      o[0] = std::cos(phi) * std::sin(theta);
      o[1] = std::sin(phi) * std::sin(theta);
      o[2] = std::cos(theta);
      std::memcpy(m, o, sizeof m);
    }
    const double scale = static_cast<double>(emissionScale_) * sizeScale;
    for (double &x : o) x *= scale;
    // The variation is taken off the top: an indefinition of 0 keeps the full speed. With
    // emissionSpeed_ = 100, speedFactor = 2 and speedAddend = 10, the full speed is 210.
    const double speed = (1 - UnsignedUnit(NextRandom()) * emissionIndefinition_) *
                         (static_cast<double>(emissionSpeed_) * speedFactor + speedAddend);
    double placed[3];
    SceneApply(placed, M, o);
    for (int k = 0; k < 3; ++k) p.position[k] = static_cast<float>(origin[k] + placed[k]);
    double moving[3] = {m[0] * speed, m[1] * speed, m[2] * speed}, turned[3];
    SceneApply(turned, M, moving);
    // One factor serves all three axes, so the added base speed varies in length but keeps its
    // direction.
    const double spread = 1 - UnsignedUnit(NextRandom()) * emissionIndefinition_;
    for (int k = 0; k < 3; ++k) {
      p.velocity[k] = static_cast<float>(turned[k] + spread * B[k]);
      p.faceDirection[k] = static_cast<float>(F[k]);
    }
    p.colorMul = pair.multiplier;
    p.colorAdd = pair.offset;
    p.size = static_cast<float>((1 - UnsignedUnit(NextRandom()) * zoomIndefinition_) * particleZoom_ * sizeScale);
    p.timeRate = timeRate;
    p.serial = static_cast<int64_t>(nextSerial_);
    // When the counter wraps, 0 is skipped, so no particle after the wrap carries serial 0.
    if (++nextSerial_ == 0) nextSerial_ = 1;
    const double turn = rotationSpeed_ * kPi / 180;
    if (rotate3D) {
      for (float &a : p.angles) a = static_cast<float>(SignedUnit(NextRandom()) * kPi);
      for (float &w : p.angularVelocities) w = static_cast<float>(turn * SignedUnit(NextRandom()));
    } else if (rotate2D) {
      // Only the third angle is used in 2D: it is the turn that BuildRender puts in the
      // orientation's last component.
      p.angles[2] = static_cast<float>(SignedUnit(NextRandom()) * kPi);
      p.angularVelocities[2] = static_cast<float>(turn * SignedUnit(NextRandom()));
    }
  }
}

// ---- Per frame ----

S3DScene *S3DParticleSerializer::GetHostScene() const {
  // Null while the item is in no space.
  S3DScene::Space *space = GetOwnerSpace();
  return space != nullptr ? space->GetScene() : nullptr;
}

void S3DParticleSerializer::UpdateInScene(S3DScene *scene, double elapsed) {
  // The scene passes milliseconds while Simulate works in seconds, the unit of the rates and
  // lifetimes.
  Simulate(scene, elapsed / 1000.0);
  ItemBasicSerializer::UpdateInScene(scene, elapsed);
}

void S3DParticleSerializer::Simulate(S3DScene *scene, double dt) {
  // The negated comparison also turns away NaN. One bad step would otherwise spread into every
  // position and never leave.
  if (!(dt >= 0) || !std::isfinite(dt)) return;
  SCriticalSection::ScopedLock hold(&particleLock_);
  // A power of the step length makes damping independent of the frame rate: two steps of 0.5 s
  // leave the same share as one of 1 s. With attenuation_ = 0.5, half a second keeps about 0.707.
  const float P = static_cast<float>(std::pow(1.0 - attenuation_, dt));
  float step[3];
  for (int k = 0; k < 3; ++k) step[k] = static_cast<float>(acceleration_[k] * dt);

  // Without an animated target and without use_duration, life stays 0, and particles are removed
  // at the step after their birth.
  double life = 0, pace = 1;
  if (RenderTarget *target = GetRenderTarget()) {
    double duration = 0;
    if (target->GetAnimationDuration(&duration)) {
      // A faster animation shortens the life to match: a duration of 3 at speed 2 gives 1.5 s, and
      // pace runs the animation time at 2 as well, so one pass ends as the particle does.
      life = duration / animationSpeed_;
      pace = animationSpeed_;
    }
  }
  // Replaces the lifetime only; pace stays, so the animation still runs at its own speed.
  if ((particleFlags_ & particleUseDuration) != 0) life = lifeDuration_;

  const bool local = (particleFlags_ & particleLocalSpace) != 0;
  const bool absorb = (physicsFlags_ & physicsAbsorption) != 0;
  const bool collide = (physicsFlags_ & physicsCollision) != 0 && scene != nullptr;
  // In local mode the emitter is the origin of the particles' space, so the centre stays at zero.
  double centre[3] = {0, 0, 0};
  if (!local && absorb) {
    double G[9];
    S3DScene::Item::GetGlobalTransformation(G, centre);
  }

  // Survivors are moved down in place. kept never passes i, so no unread particle is overwritten,
  // and their order is preserved. A continue in this loop removes the particle.
  size_t kept = 0;
  for (size_t i = 0; i < particles_.size(); ++i) {
    Particle p = particles_[i];
    // timeRate speeds up ageing and animation only; the motion below uses plain dt.
    p.age += static_cast<float>(dt * p.timeRate);
    p.animationTime += static_cast<float>(dt * p.timeRate * pace);
    if (life <= p.age) continue;
    // The history runs from newest to oldest, and the fourth entry drops out. The ranges overlap,
    // hence memmove. From here on history[0] is the position before this step, which the
    // absorption and collision tests use as the start of the path.
    std::memmove(p.history[1], p.history[0], sizeof(float) * 3 * 3);
    std::memcpy(p.history[0], p.position, sizeof p.position);
    p.historyCount = std::min(p.historyCount + 1, 4);

    float w[3];
    // The velocity is taken relative to the stream, so damping draws it towards the stream's speed
    // and not to rest. With a stream of 10, a velocity of 30 and P = 0.5, the result is 10 + 20 *
    // 0.5 = 20.
    for (int k = 0; k < 3; ++k) w[k] = p.velocity[k] + step[k] - stream_[k];
    if (absorb) {
      double to[3], length = 0;
      for (int k = 0; k < 3; ++k) {
        to[k] = centre[k] - p.position[k];
        length += to[k] * to[k];
      }
      length = std::sqrt(length);
      // Dividing by the length keeps the pull equally strong at any distance. A particle exactly
      // at the centre has no direction to be pulled in and is skipped.
      if (length > 0)
        for (int k = 0; k < 3; ++k) w[k] += static_cast<float>(absorbAccel_ * dt * to[k] / length);
    }
    for (int k = 0; k < 3; ++k) {
      p.velocity[k] = stream_[k] + w[k] * P;
      p.position[k] += static_cast<float>(dt * p.velocity[k]);
    }
    for (int k = 0; k < 3; ++k) {
      p.angularVelocities[k] *= P;
      p.angles[k] += p.angularVelocities[k];
    }

    // Tested after the move, on the whole path of the step: a fast particle could otherwise jump
    // across the absorbing sphere without ever ending a step inside it.
    if (absorb) {
      double to[3], s[3], d = 0, sl = 0;
      for (int k = 0; k < 3; ++k) {
        to[k] = centre[k] - p.position[k];
        s[k] = static_cast<double>(p.history[0][k]) - p.position[k];
        d += to[k] * to[k];
        sl += s[k] * s[k];
      }
      d = std::sqrt(d);
      sl = std::sqrt(sl);
      if (d <= absorbRadius_) continue;
      if (sl > 1e-5) {
        // The point of the path nearest the centre, when it lies on the path.
        const double t = (to[0] * s[0] + to[1] * s[1] + to[2] * s[2]) / sl;
        if (t >= 0 && t < sl) {
          // Rounding can make the difference slightly negative, and the square root would then
          // give NaN.
          const double across = std::sqrt(std::max(0.0, d * d - t * t));
          if (across < absorbRadius_) continue;
        }
      }
      if (d > emissionScale_)
        for (int k = 0; k < 3; ++k) p.velocity[k] += static_cast<float>(to[k] * absorbExAccel_);
    }

    if (collide) {
      const double from[3] = {p.history[0][0], p.history[0][1], p.history[0][2]};
      const double to[3] = {p.position[0], p.position[1], p.position[2]};
      S3DCollider::Result result;
      result.Reset();  // a query keeps only hits nearer than the distance it is given
      if (scene->HitTestSegment(from, to, result, 1e-4f)) {
        if ((physicsFlags_ & physicsExtinction) != 0) continue;
        // The contact in the space of the query; the point and normal without "world" are the
        // hit object's own.
        std::memcpy(p.position, result.worldPoint, sizeof p.position);
        float n[3] = {result.worldNormal[0], result.worldNormal[1], result.worldNormal[2]};
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A zero normal is left alone; vn is then 0 and the velocity stays as it was.
        if (length > 0)
          for (float &x : n) x /= length;
        const float vn = p.velocity[0] * n[0] + p.velocity[1] * n[1] + p.velocity[2] * n[2];
        // Changes only the part of the velocity along the normal. With vn = -4 and reaction_ =
        // 0.5, 6 is added along n, so the particle leaves at 2. A reaction of 0 lets it slide
        // along the surface.
        for (int k = 0; k < 3; ++k) p.velocity[k] -= (1 + reaction_) * vn * n[k];
      }
    }
    particles_[kept++] = p;
  }
  // Shrinking before emission frees room under kMaxParticles for new particles, and those are
  // neither aged nor moved until the next step.
  particles_.resize(kept);

  const uint64_t n = DrawCount(dt * emissionCount_);
  if (n == 0) return;
  double G[9], origin[3];
  // Local particles are born in untransformed coordinates, and BuildRender applies the emitter's
  // transformation at drawing, so they follow the emitter. The others take the transformation
  // once, here, and stay behind when it moves.
  if (local) {
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(G, identity, sizeof G);
    origin[0] = origin[1] = origin[2] = 0;
  } else {
    S3DScene::Item::GetGlobalTransformation(G, origin);
  }
  const double d[3] = {emissionDirection_[0], emissionDirection_[1], emissionDirection_[2]};
  const double b[3] = {emissionBaseSpeed_[0], emissionBaseSpeed_[1], emissionBaseSpeed_[2]};
  const double f[3] = {faceDirection_[0], faceDirection_[1], faceDirection_[2]};
  double direction[3], base[3], face[3];
  // Directions and the base speed go through the matrix only; the translation is used just for the
  // origin.
  SceneApply(direction, G, d);
  SceneApply(base, G, b);
  SceneApply(face, G, f);
  EmitParticles(n, origin, direction, base, face, nullptr, 1, 1, 1, 0);
}

void S3DParticleSerializer::OnRenderPhase(S3DScene *scene, int32_t phase) {
  ItemBasicSerializer::OnRenderPhase(scene, phase);
  // The base class handles every phase first; the hand-over takes place in phase 2 alone.
  if (phase == 2) BuildRender(scene);
}

// ---- Render target ----

S3DParticleSerializer::RenderTarget *S3DParticleSerializer::GetRenderTarget() const {
  // Gives null when nothing is referenced or the object is not a RenderTarget. Callers have to
  // check: Simulate then goes on without animation data, and BuildRender returns.
  SSystem::SObject *target = renderTarget_.GetTarget();
  return target != nullptr ? BSLCast<RenderTarget>(static_cast<BSLObject *>(target)) : nullptr;
}

// Leaves renderTargetId_ alone, so a later ResolveRenderTarget replaces this object with whatever
// the id names.
void S3DParticleSerializer::SetRenderTarget(SSystem::SObject *target) { ScenePointReference(renderTarget_, target); }

void S3DParticleSerializer::ResolveRenderTarget() {
  SSystem::SObject *found = nullptr;
  if (renderTargetId_.GetLength() != 0 && itemFinder != nullptr) found = itemFinder(this, renderTargetId_.GetWideCharArray());
  // An item of another class counts as not found. In that case, or with an empty id or no finder,
  // the reference is cleared and does not keep its old target.
  RenderTarget *target = found != nullptr ? BSLCast<RenderTarget>(static_cast<BSLObject *>(found)) : nullptr;
  ScenePointReference(renderTarget_, target);
}

uint32_t S3DParticleSerializer::CollectSequenceFlags(int32_t frame, uint32_t mask) {
  uint32_t flags = ItemBasicSerializer::CollectSequenceFlags(frame, mask);
  // Looks the id up again on each query with this bit, so a target that joined the composition
  // after the id was set is still found. Bit 2 is raised only for an id that leads to no target;
  // an empty id is no reason to raise it.
  if ((mask & 2) != 0 && renderTargetId_.GetLength() != 0) {
    ResolveRenderTarget();
    if (GetRenderTarget() == nullptr) flags |= 2;
  }
  return flags;
}

// ---- Parameters ----

void S3DParticleSerializer::RecomputeAcceleration() {
  // Simulate reads only the product, so each setter of the direction or the magnitude has to call
  // this. RecomputeStream plays the same part for the stream.
  for (int k = 0; k < 3; ++k) acceleration_[k] = static_cast<float>(accelerationDirection_[k] * accelerationVelocity_);
}

void S3DParticleSerializer::RecomputeStream() {
  for (int k = 0; k < 3; ++k) stream_[k] = static_cast<float>(streamDirection_[k] * streamVelocity_);
}

S3DSceneComposer::Vector3 S3DParticleSerializer::GetVectorValue(int64_t index) {
  switch (index) {
    case indexFaceDir: return FromFloats(faceDirection_);
    case indexEmissionDirection: return FromFloats(emissionDirection_);
    case indexEmissionBaseSpeed: return FromFloats(emissionBaseSpeed_);
    case indexAccelerationDirection: {
      Vector3 v;
      // This direction has the element type of Vector3 and is copied whole; the float fields above
      // go through the converters.
      std::memcpy(v.v, accelerationDirection_, sizeof v.v);
      return v;
    }
    case indexStreamDirection: {
      Vector3 v;
      std::memcpy(v.v, streamDirection_, sizeof v.v);
      return v;
    }
    default: return ItemBasicSerializer::GetVectorValue(index);
  }
}

void S3DParticleSerializer::SetVectorValue(int64_t index, const Vector3 &value) {
  switch (index) {
    case indexFaceDir: ToFloats(faceDirection_, value); return;
    case indexEmissionDirection: ToFloats(emissionDirection_, value); return;
    case indexEmissionBaseSpeed: ToFloats(emissionBaseSpeed_, value); return;
    case indexAccelerationDirection:
      std::memcpy(accelerationDirection_, value.v, sizeof value.v);
      RecomputeAcceleration();
      return;
    case indexStreamDirection:
      std::memcpy(streamDirection_, value.v, sizeof value.v);
      RecomputeStream();
      return;
    default: ItemBasicSerializer::SetVectorValue(index, value);
  }
}

namespace {

float *RealField(S3DParticleSerializer &e, int64_t index, float *fields[]) {
  (void)e;
  const int64_t first = S3DParticleSerializer::indexRenderTarget;
  if (index < first || index >= S3DParticleSerializer::indexEnd) return nullptr;
  // fields must have one slot for each index from indexRenderTarget up to indexEnd. A null slot
  // marks a parameter that is not a plain float, and the caller then handles it elsewhere.
  return fields[index - first];
}

}  // namespace

double S3DParticleSerializer::GetRealValue(int64_t index) {
  // Slots follow the order of kEmitterEntries. SetRealValue holds the same list, and the two must
  // be changed together, or a value would be written to one field and read from another.
  float *fields[] = {nullptr,          nullptr,        &lifeDuration_,   &fadeInDuration_,   &fadeOutDuration_,
                     &particleZoom_,   &zoomIndefinition_, &scaleEnd_,   &animationSpeed_,   nullptr,
                     &rotationSpeed_,  nullptr,        nullptr,          nullptr,            nullptr,
                     &blurSupplement_, nullptr,        &baseAspectSpeed_, nullptr,           nullptr,
                     &emissionMinAngle_, &emissionAngle_, &emissionCount_, &emissionSpeed_, &emissionIndefinition_,
                     &emissionScale_,  nullptr,        nullptr,          nullptr,            nullptr,
                     nullptr,          &attenuation_,  nullptr,          nullptr,            &reaction_,
                     nullptr,          &absorbAccel_,  &absorbExAccel_,  &absorbRadius_};
  static_assert(sizeof(fields) / sizeof(fields[0]) == indexEnd - indexRenderTarget);
  // The two magnitudes are not float fields, so their slots above are null and they are handled
  // before the lookup.
  if (index == indexAccelerationVelocity) return accelerationVelocity_;
  if (index == indexStreamVelocity) return streamVelocity_;
  if (float *field = RealField(*this, index, fields)) return *field;
  return ItemBasicSerializer::GetRealValue(index);
}

void S3DParticleSerializer::SetRealValue(int64_t index, double value) {
  float *fields[] = {nullptr,          nullptr,        &lifeDuration_,   &fadeInDuration_,   &fadeOutDuration_,
                     &particleZoom_,   &zoomIndefinition_, &scaleEnd_,   &animationSpeed_,   nullptr,
                     &rotationSpeed_,  nullptr,        nullptr,          nullptr,            nullptr,
                     &blurSupplement_, nullptr,        &baseAspectSpeed_, nullptr,           nullptr,
                     &emissionMinAngle_, &emissionAngle_, &emissionCount_, &emissionSpeed_, &emissionIndefinition_,
                     &emissionScale_,  nullptr,        nullptr,          nullptr,            nullptr,
                     nullptr,          &attenuation_,  nullptr,          nullptr,            &reaction_,
                     nullptr,          &absorbAccel_,  &absorbExAccel_,  &absorbRadius_};
  if (index == indexAccelerationVelocity) {
    accelerationVelocity_ = value;
    // Without this, Simulate would go on using the old product.
    RecomputeAcceleration();
    return;
  }
  if (index == indexStreamVelocity) {
    streamVelocity_ = value;
    RecomputeStream();
    return;
  }
  if (float *field = RealField(*this, index, fields)) {
    *field = static_cast<float>(value);
    return;
  }
  ItemBasicSerializer::SetRealValue(index, value);
}

namespace {

// Ties a boolean parameter to one bit of particleFlags_ or, when physics is set, of physicsFlags_.
// The rotation type takes two bits and is therefore handled as a text value.
struct FlagParameter {
  int64_t index;
  bool physics;
  uint32_t bit;
};
constexpr FlagParameter kFlagParameters[] = {
    {S3DParticleSerializer::indexUseDuration, false, S3DParticleSerializer::particleUseDuration},
    {S3DParticleSerializer::indexUseFaceDir, false, S3DParticleSerializer::particleFaceDirection},
    {S3DParticleSerializer::indexLocalSpaceParticle, false, S3DParticleSerializer::particleLocalSpace},
    {S3DParticleSerializer::indexUseMoveAspect, false, S3DParticleSerializer::particleStretch},
    {S3DParticleSerializer::indexWithCollision, true, S3DParticleSerializer::physicsCollision},
    {S3DParticleSerializer::indexWithExtinction, true, S3DParticleSerializer::physicsExtinction},
    {S3DParticleSerializer::indexWithAbsorption, true, S3DParticleSerializer::physicsAbsorption},
};

}  // namespace

bool S3DParticleSerializer::GetBooleanValue(int64_t index) {
  for (const FlagParameter &f : kFlagParameters)
    if (f.index == index) return ((f.physics ? physicsFlags_ : particleFlags_) & f.bit) != 0;
  return ItemBasicSerializer::GetBooleanValue(index);
}

void S3DParticleSerializer::SetBooleanValue(int64_t index, bool value) {
  for (const FlagParameter &f : kFlagParameters) {
    if (f.index != index) continue;
    // A reference to the chosen flag word, so the next line updates the member itself and leaves
    // its other bits unchanged.
    uint32_t &flags = f.physics ? physicsFlags_ : particleFlags_;
    flags = value ? flags | f.bit : flags & ~f.bit;
    return;
  }
  ItemBasicSerializer::SetBooleanValue(index, value);
}

int32_t S3DParticleSerializer::GetIntegerValue(int64_t index) {
  if (index == indexBlurFrames) return blurFrames_;
  return ItemBasicSerializer::GetIntegerValue(index);
}

void S3DParticleSerializer::SetIntegerValue(int64_t index, int32_t value) {
  if (index == indexBlurFrames) {
    // Only negative values are corrected here. A value above the limit is kept and returned as
    // set, and BuildRender caps it at kMaxBlurFrames when drawing.
    blurFrames_ = std::max(value, 0);
    return;
  }
  ItemBasicSerializer::SetIntegerValue(index, value);
}

const wchar_t *S3DParticleSerializer::GetStringValue(int64_t index) {
  switch (index) {
    case indexRenderTarget: return renderTargetId_.GetLength() != 0 ? renderTargetId_.GetWideCharArray() : L"";
    case indexRotationType:
      return (particleFlags_ & particleRotation3D) != 0   ? L"rotation_3d"
             : (particleFlags_ & particleRotation2D) != 0 ? L"rotation_2d"
                                                          : L"no_rotation";
    case indexEmissionShape: return emissionShape_ == 1 ? L"disc" : L"sphere";
    default: return ItemBasicSerializer::GetStringValue(index);
  }
}

void S3DParticleSerializer::SetStringValue(int64_t index, const wchar_t *text) {
  switch (index) {
    case indexRenderTarget:
      // Setting the same id again keeps the current reference without a new lookup.
      if (text != nullptr && SameText(text, renderTargetId_) && renderTargetId_.GetLength() != 0) return;
      if (text == nullptr || text[0] == 0) {
        renderTargetId_ = SSystem::SString();
        renderTarget_.Detach();
        return;
      }
      renderTargetId_ = SSystem::SString(text);
      ResolveRenderTarget();
      return;
    case indexRotationType: {
      // Both bits are cleared first, so at most one is set afterwards. Null or unknown text
      // therefore means no rotation.
      particleFlags_ &= ~(particleRotation2D | particleRotation3D);
      const std::wstring t = text != nullptr ? text : L"";
      if (t == L"rotation_3d") particleFlags_ |= particleRotation3D;
      if (t == L"rotation_2d") particleFlags_ |= particleRotation2D;
      return;
    }
    case indexEmissionShape: {
      const std::wstring t = text != nullptr ? text : L"";
      // Unlike the rotation type, an unknown text leaves the current shape in place.
      if (t == L"sphere") emissionShape_ = 0;
      if (t == L"disc") emissionShape_ = 1;
      return;
    }
    default: ItemBasicSerializer::SetStringValue(index, text);
  }
}

bool S3DParticleSerializer::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  switch (index) {
    case indexRenderTarget:
      // Without a composition the list is left as it is, but the answer is still true, because the
      // parameter does offer choices.
      if (S3DSceneComposer::Composition *composition = GetComposition())
        composition->ListItemIDs(choices, &RenderTarget::kClassRecord, nullptr);
      return true;
    case indexRotationType:
      for (const wchar_t *name : {L"no_rotation", L"rotation_2d", L"rotation_3d"}) choices.AddCopy(SSystem::SString(name));
      return true;
    case indexEmissionShape:
      for (const wchar_t *name : {L"sphere", L"disc"}) choices.AddCopy(SSystem::SString(name));
      return true;
    default: return ItemBasicSerializer::ListValueChoices(index, choices);
  }
}

// Switches off inherited item parameters for emitters. The answer is given here for every index,
// without asking the base class.
bool S3DParticleSerializer::IsParameterActive(int64_t index) {
  switch (index) {
    case indexRotation:
    case indexZoom:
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

const wchar_t *S3DParticleSerializer::GetParameterCategoryName(uint32_t category) {
  // Expects the plain category number, not the shifted flag bits, and gives null for 4 and above.
  return category < 4 ? kCategoryNames[category] : nullptr;
}

}  // namespace MovenaGL
