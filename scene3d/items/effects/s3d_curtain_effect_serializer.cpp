/*
 * Holds the values a curtain effect draws with and moves them on over time. The indexed setters
 * convert shown units into stored ones, and the getters convert back. Both frame steps end in
 * Advance, which under the lock first folds the live flashes into baseColor_ and then writes
 * running transitions through Store. Transitions write the same fields as the setters, so a
 * running one overrides a value set by hand, and its end values stay once it is over.
 */
#include "scene3d/items/effects/s3d_curtain_effect_serializer.h"

#include <algorithm>
#include <cmath>

#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/scene/s3d_scene.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;
using SSystem::SCriticalSection;

// The class has more than one base, so the cast fixes which of them the returned BSLObject pointer
// is reached through.
BSLObject *CreateCurtain() { return static_cast<S3DScene::Item *>(new S3DCurtainEffectSerializer); }

// Rows stand in the order of the Index enum: glow_gauss is 21 and curtain_fade is 26. Adding or
// moving a row means changing the enum with it.
const C::ParameterDescriptor kCurtainEntries[] = {
    {L"glow_gauss", C::typeScalar, 0x1040, L"ガウス", L"ぼかし係数", 0, 20},
    {L"gauss_sampling_scale", C::typeScalar, 0x1040, L"サンプリングスケール", L"ぼかし処理でのサンプリングスケール", 1,
     4},
    {L"effect_alpha", C::typeScalar, 0x1040, L"ぼかし適用度", nullptr, 0, 1},
    {L"curtain_color", C::typeColor, 0x1000, L"重ね色", nullptr, 0, 255},
    {L"curtain_alpha", C::typeScalar, 0x1040, L"重ね色α", nullptr, 0, 1},
    {L"curtain_fade", C::typeScalar, 0x1040, L"重ね色フェード", nullptr, 0, 1},
};

uint32_t Saturate(uint32_t v) { return std::min<uint32_t>(v, 255); }

// (a x (256 - b) >> 8) + (c x b >> 8) for each byte, saturating.
uint32_t BlendBytes(uint32_t from, uint32_t to, uint32_t b) {
  // b must lie in 0 to 256, or 256 - b wraps round. With bytes 200 and 100 and b = 64 the sum is
  // 150 + 25 = 175. b = 0 gives exactly from and b = 256 exactly to; in between each product is
  // cut down separately, so blending 255 with 255 at b = 128 gives 127 + 127 = 254.
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t x = (((from >> shift) & 0xFF) * (256 - b) >> 8) + (((to >> shift) & 0xFF) * b >> 8);
    out |= Saturate(x) << shift;
  }
  return out;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DCurtainEffectSerializer, "MovenaGL::S3DCurtainEffectSerializer", CreateCurtain,
                              S3DCommonEffectorItemSerializer, S3DScene::CurtainEffector)

const S3DSceneComposer::ParameterDescriptorTable S3DCurtainEffectSerializer::kCurtainTable{
    &S3DCommonEffectorItemSerializer::kEffectorTable, sizeof(kCurtainEntries) / sizeof(kCurtainEntries[0]),
    kCurtainEntries};

S3DCurtainEffectSerializer::S3DCurtainEffectSerializer()
    : S3DCommonEffectorItemSerializer(L"shading_effector", &kCurtainTable, this, placeBelow) {
  layerOrder_ = 20;
  source_ = 0;
  blurRadius_ = 12.0f;
  samplingScale_ = 2.0f;
  brightness_ = 1.0f;
  effectAlpha_ = 1.0f;
  additive_ = false;
  curtainColor_ = 0x00FFFFFF;
  curtainOpacity_ = 0;
  baseColor_ = 0;
  // OR-ed in, so that flags set by the base constructors stay.
  S3DScene::Item::SetItemFlags(S3DScene::Item::GetItemFlags() | sceneItemUpdate);
}

S3DCurtainEffectSerializer::~S3DCurtainEffectSerializer() = default;

// The two opacities have different scales: curtain alpha is the top byte of curtainColor_, in
// 255ths, while the fade counts in 256ths. Setting 0.5 stores 128 for both, which reads back as
// about 0.502 for the alpha and exactly 0.5 for the fade.
double S3DCurtainEffectSerializer::GetRealValue(int64_t index) {
  switch (index) {
    case indexTransparency:
      return S3DCommonEffectorItemSerializer::GetRealValue(index);
    case indexGlowGauss:
      return blurRadius_;
    case indexSamplingScale:
      return samplingScale_;
    case indexEffectAlpha:
      return effectAlpha_;
    case indexCurtainAlpha:
      return static_cast<double>(curtainColor_ >> 24) / 255;
    case indexCurtainFade:
      return static_cast<double>(curtainOpacity_) / 256;
    default:
      return 0;
  }
}

void S3DCurtainEffectSerializer::SetRealValue(int64_t index, double value) {
  switch (index) {
    case indexTransparency:
      return S3DCommonEffectorItemSerializer::SetRealValue(index, value);
    case indexGlowGauss:
      blurRadius_ = static_cast<float>(value);
      return;
    case indexSamplingScale:
      samplingScale_ = static_cast<float>(value);
      return;
    case indexEffectAlpha:
      effectAlpha_ = static_cast<float>(value);
      return;
    case indexCurtainAlpha: {
      // Not a number counts as 0; llround of it would be undefined.
      const long long a = std::isnan(value) ? 0 : std::llround(std::clamp(value, 0.0, 1.0) * 255);
      // Replaces the top byte only. SetVectorValue does the reverse and keeps the alpha, so colour
      // and alpha can be set in either order.
      curtainColor_ = (curtainColor_ & 0x00FFFFFFu) | (static_cast<uint32_t>(a) << 24);
      return;
    }
    case indexCurtainFade:
      curtainOpacity_ = std::isnan(value) ? 0 : static_cast<int32_t>(std::llround(std::clamp(value, 0.0, 1.0) * 256));
      return;
    default:
      return;
  }
}

S3DSceneComposer::Vector3 S3DCurtainEffectSerializer::GetVectorValue(int64_t index) {
  switch (index) {
    case indexPosition:
    case indexZoom:
    case indexColorMul:
    case indexColorAdd:
      return S3DCommonEffectorItemSerializer::GetVectorValue(index);
    case indexCurtainColor:
      return Vector3{{static_cast<double>((curtainColor_ >> 16) & 0xFF), static_cast<double>((curtainColor_ >> 8) & 0xFF),
                      static_cast<double>(curtainColor_ & 0xFF)}};
    default:
      return Vector3{{0, 0, 0}};
  }
}

void S3DCurtainEffectSerializer::SetVectorValue(int64_t index, const Vector3 &value) {
  if (index != indexCurtainColor) return S3DCommonEffectorItemSerializer::SetVectorValue(index, value);
  uint32_t rgb = 0;
  for (int i = 0; i < 3; ++i) {
    const float rounded = std::nearbyint(static_cast<float>(value.v[i]));
    // The negated test sends not-a-number to 0 along with the negatives, before the cast, which
    // would be undefined for it.
    const uint32_t byte = !(rounded > 0) ? 0 : rounded > 255 ? 255 : static_cast<uint32_t>(rounded);
    // The first component ends up highest: 255, 128, 0 packs to 0xFF8000.
    rgb = (rgb << 8) | byte;
  }
  curtainColor_ = (curtainColor_ & 0xFF000000u) | rgb;
}

const wchar_t *S3DCurtainEffectSerializer::GetParameterCategoryName(uint32_t category) {
  if (category == 0) return L"基本設定";
  return category == 1 ? L"ぼかし効果設定" : nullptr;
}

void S3DCurtainEffectSerializer::UpdateInScene(S3DScene *scene, double elapsed) {
  PrepareFrameControllers(scene, elapsed);
  // Advance counts whole milliseconds, so 16.7 moves it by 16. The clamp comes before the cast
  // because a double outside the range of uint32_t has no defined conversion; negative time counts
  // as 0.
  const double ms = std::isnan(elapsed) ? 0 : std::clamp(elapsed, 0.0, 4294967295.0);
  Advance(scene, static_cast<uint32_t>(ms));
}

void S3DCurtainEffectSerializer::UpdateInScene(S3DScene *scene, uint32_t elapsed) {
  PrepareFrameControllers(scene, elapsed);
  Advance(scene, elapsed);
}

void S3DCurtainEffectSerializer::AddFlash(uint32_t colour, uint32_t fadeIn, uint32_t fadeOut) {
  SCriticalSection::ScopedLock hold(&lock_);
  // Appended last, so it lies over the flashes already running. With both fades 0 it is dropped by
  // the next Advance without showing.
  flashes_.push_back(Flash{colour, 0, fadeIn, fadeOut});
}

void S3DCurtainEffectSerializer::AddTransition(const Transition &transition) {
  SCriticalSection::ScopedLock hold(&lock_);
  transitions_.push_back(transition);
  // The clock of the stored copy restarts, whatever elapsed the caller passed in.
  transitions_.back().elapsed = 0;
}

uint64_t S3DCurtainEffectSerializer::GetFlashCount() {
  SCriticalSection::ScopedLock hold(&lock_);
  return flashes_.size();
}

uint64_t S3DCurtainEffectSerializer::GetTransitionCount() {
  SCriticalSection::ScopedLock hold(&lock_);
  return transitions_.size();
}

// Fields without their bit keep their present value. Advance calls this with the lock held.
void S3DCurtainEffectSerializer::Store(uint32_t fields, const Values &values) {
  if ((fields & fieldBlur) != 0) blurRadius_ = values.blur;
  if ((fields & fieldBrightness) != 0) brightness_ = values.brightness;
  if ((fields & fieldEffectAlpha) != 0) effectAlpha_ = values.effectAlpha;
  if ((fields & fieldCurtainColor) != 0) curtainColor_ = values.curtainColor;
  if ((fields & fieldCurtainFade) != 0) curtainOpacity_ = static_cast<int32_t>(std::min(values.curtainFade, 256u));
}

void S3DCurtainEffectSerializer::Advance(S3DScene *scene, uint32_t dt) {
  SCriticalSection::ScopedLock hold(&lock_);
  // Starts from nothing at each step, so baseColor_ depends on the live flashes alone and returns
  // to 0 when none is left.
  uint32_t c = 0;
  for (size_t i = 0; i < flashes_.size();) {
    Flash &flash = flashes_[i];
    // Widened: a long flash's sum must not wrap round to a small one.
    flash.elapsed = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{flash.elapsed} + dt, UINT32_MAX));
    const uint64_t end = uint64_t{flash.fadeIn} + flash.fadeOut;
    // This test also guards the divisions below: a flash that passes it has a nonzero fadeIn while
    // rising and a nonzero fadeOut while falling. After an erase the next flash sits at i, so i
    // does not move.
    if (flash.elapsed >= end) {
      flashes_.erase(flashes_.begin() + static_cast<std::ptrdiff_t>(i));
      if (scene != nullptr) scene->OnFrameChanged();
      continue;
    }
    // The weight climbs from 0 to 256 and falls back. With fadeIn 100 and fadeOut 200 it is 128 at
    // 50 ms, 256 at 100 ms and 128 again at 200 ms.
    const uint32_t w = flash.elapsed < flash.fadeIn
                           ? static_cast<uint32_t>(uint64_t{flash.elapsed} * 256 / flash.fadeIn)
                           : 256 - static_cast<uint32_t>(uint64_t{flash.elapsed - flash.fadeIn} * 256 / flash.fadeOut);
    const uint32_t a = ((flash.colour >> 24) * w) >> 8;
    uint32_t blended = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      // The flash's colour is scaled by w alone, while a, its alpha times w, decides how much of
      // the flashes beneath is kept.
      const uint32_t x = ((((flash.colour >> shift) & 0xFF) * w) >> 8) + ((((c >> shift) & 0xFF) * (256 - a)) >> 8);
      blended |= Saturate(x) << shift;
    }
    // Coverage adds up without passing 255. Two flashes with a = 128 give 255 - 127 = 128 after
    // the first and 255 - 63 = 192 after the second.
    blended |= Saturate(255 - (((255 - (c >> 24)) * (256 - a)) >> 8)) << 24;
    c = blended;
    if (scene != nullptr) scene->OnFrameChanged();
    ++i;
  }
  baseColor_ = c;

  for (size_t i = 0; i < transitions_.size();) {
    Transition &t = transitions_[i];
    t.elapsed = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{t.elapsed} + dt, UINT32_MAX));
    if (t.elapsed >= uint64_t{t.delay} + t.duration) {
      // Uses flags without startMask: a field that has no start value is left alone while the
      // transition runs and jumps to its end value here.
      Store(t.flags, t.end);
      transitions_.erase(transitions_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // During the delay nothing is stored. Past it, the end test above has already ruled out a
    // duration of 0, so the division holds.
    if (t.elapsed > t.delay) {
      const float k = static_cast<float>(t.elapsed - t.delay) / static_cast<float>(t.duration);
      // The same progress in 256ths for the integer fields: delay 100, duration 400 and elapsed
      // 200 give k = 0.25 and b = 64.
      const uint32_t b = static_cast<uint32_t>(std::clamp(std::lroundf(k * 256), 0L, 256L));
      const uint32_t fields = t.flags & t.startMask;
      Values now{};
      now.blur = t.start.blur + (t.end.blur - t.start.blur) * k;
      now.brightness = t.start.brightness + (t.end.brightness - t.start.brightness) * k;
      now.effectAlpha = t.start.effectAlpha + (t.end.effectAlpha - t.start.effectAlpha) * k;
      now.curtainColor = BlendBytes(t.start.curtainColor, t.end.curtainColor, b);
      // Both ends are capped before the weighting, which keeps the result within 256; from 0 to
      // 256 at b = 64 it is 64.
      now.curtainFade = (std::min(t.start.curtainFade, 256u) * (256 - b) + std::min(t.end.curtainFade, 256u) * b) >> 8;
      Store(fields, now);
    }
    if (scene != nullptr) scene->OnFrameChanged();
    ++i;
  }
}

}  // namespace MovenaGL
