// The emitter's hand-over to its render target: the particles as flat arrays in the target's
// space, with their frames, faded colours, scaled sizes, facings, blur copies or instance
// matrices.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "scene3d/composer/particles/s3d_particle_serializer.h"
#include "scene3d/scene/graph/s3d_rotate_to_direction.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"

namespace MovenaGL {

namespace {

constexpr double kPi = 3.14159265358979323846;

// R is row-major and t is added, so this is for points. The caller provides four floats:
// positions_ keeps its entries four apart, with 1 in the last.
void Transform(float out[4], const double R[9], const double t[3], const float p[3]) {
  for (int i = 0; i < 3; ++i)
    out[i] = static_cast<float>(R[i * 3] * p[0] + R[i * 3 + 1] * p[1] + R[i * 3 + 2] * p[2] + t[i]);
  out[3] = 1;
}

// A zero vector stays zero instead of being divided by its length, so the result is either of
// length 1 or all zeros.
void Normalise(double v[3]) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length > 0)
    for (int i = 0; i < 3; ++i) v[i] /= length;
}

// Replaces the top byte of the colour and keeps the other three. Fades can carry alpha out of the
// byte's range, so it is clamped before the shift: -3 becomes 0 and 300 becomes 255.
uint32_t WithAlpha(uint32_t colour, int64_t alpha) {
  alpha = std::clamp<int64_t>(alpha, 0, 255);
  return (colour & 0x00FFFFFFu) | static_cast<uint32_t>(alpha) << 24;
}

}  // namespace

// OnRenderPhase calls this in phase 2. particleLock_ is held from the first look at the particles
// until the target's Add call returns, so Simulate cannot resize the array in between.
void S3DParticleSerializer::BuildRender(S3DScene *scene) {
  RenderTarget *target = GetRenderTarget();
  if (target == nullptr) return;
  SSystem::SCriticalSection::ScopedLock hold(&particleLock_);
  const uint64_t count = particles_.size();
  if (count == 0) return;

  // Transparency first: a hidden emitter hands nothing over.
  const int32_t T = info_.transparency;
  if (T > 255) return;
  // Turns transparency into an opacity factor: 0 or less gives 255, 128 gives (128 * 255) >> 8 =
  // 127, and 255 gives 0.
  const int64_t A = T <= 0 ? 255 : ((256 - T) * 255) >> 8;

  const bool instances = target->IsInstanceTarget();
  const int32_t B = instances ? 0 : std::min(blurFrames_, kMaxBlurFrames);
  // Q caps the copies per history step so that one particle never exceeds 33 entries: its own and
  // at most B * Q <= 32 copies. With B = 3, Q is 10 and at most 31 entries are used.
  const int32_t Q = B > 0 ? std::max(1, 32 / B) : 1;
  // These are upper bounds on the entries one particle writes; the loop below indexes the arrays
  // without further checks. An instance takes its position and up to four history points. Raising
  // the history length or kMaxBlurFrames means revisiting these numbers.
  const uint64_t perParticle = instances ? 6 : (B > 0 ? 33 : 2);
  const uint64_t room = count * perParticle;
  // The arrays are members, so their storage can serve the next frame too. If one of them cannot
  // grow, nothing is handed over this time.
  if (!S3DParticleGrow(positions_, room * 4) || !S3DParticleGrow(frames_, room) ||
      !S3DParticleGrow(colours_, room * 2) || !S3DParticleGrow(sizes_, room) || !S3DParticleGrow(aspects_, room) ||
      !S3DParticleGrow(orientations_, room * 4) || !S3DParticleGrow(instances_, instances ? count : 0) ||
      !S3DParticleGrow(matrices_, instances ? count * 12 : 0)) {
    return;
  }

  double R[9], t[3];
  target->GetInverseTransformation(R, t);
  // Folds both transformations into R and t, so the loop below moves each point once whichever
  // space the particles live in. RG and tg are needed as temporaries because R and t are still
  // being read while they are computed.
  if ((particleFlags_ & particleLocalSpace) != 0) {
    // Emitter space to the scene, then to the target's.
    double G[9], g[3], RG[9], tg[3];
    S3DScene::Item::GetGlobalTransformation(G, g);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) RG[i * 3 + j] = R[i * 3] * G[j] + R[i * 3 + 1] * G[3 + j] + R[i * 3 + 2] * G[6 + j];
      tg[i] = R[i * 3] * g[0] + R[i * 3 + 1] * g[1] + R[i * 3 + 2] * g[2] + t[i];
    }
    std::memcpy(R, RG, sizeof R);
    std::memcpy(t, tg, sizeof t);
  }

  const uint32_t modes = particleFlags_ & (particleRotation2D | particleRotation3D | particleFaceDirection |
                                           particleStretch);
  double F[3] = {0, 0, -1};
  if (modes != 0) {
    double view[3] = {0, 0, -1};
    if (scene != nullptr && scene->GetViewCamera() != nullptr) {
      for (int i = 0; i < 3; ++i) view[i] = scene->worldTarget_[i] - scene->worldEye_[i];
      Normalise(view);
    }
    for (int i = 0; i < 3; ++i) F[i] = R[i * 3] * view[0] + R[i * 3 + 1] * view[1] + R[i * 3 + 2] * view[2];
  }

  double duration = 0;
  const bool animated = target->GetAnimationDuration(&duration);
  int32_t frameCount = animated ? target->GetAnimationFrameCount() : 1;
  if (frameCount <= 0) frameCount = 1;
  // Mirrors the choice of lifetime in Simulate, so that the size reaches scaleEnd_ as the particle
  // expires. A life of 0 makes inverseLife 0, which switches the scaling off.
  double life = lifeDuration_;
  if (animated && (particleFlags_ & particleUseDuration) == 0 && animationSpeed_ > 0) life = duration / animationSpeed_;
  const double inverseLife = life != 0 ? 1.0 / life : 0.0;

  uint64_t entries = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const Particle &p = particles_[i];
    float *position = &positions_[entries * 4];
    Transform(position, R, t, p.position);
    int64_t frame = 0;
    if (animated && duration > 0) {
      // Spreads the animation over frames 0 to frameCount - 1. With 9 frames and a duration of 2,
      // a time of 0.5 gives 0.5 * 8 / 2 = frame 2. The clamp holds the last frame when the time
      // runs past the duration.
      const double at = std::nearbyint(p.animationTime * (frameCount - 1) / duration);
      frame = static_cast<int64_t>(std::clamp(at, 0.0, static_cast<double>(frameCount - 1)));
    }
    // Adding 1 before the shift lets full opacity survive: 255 with A = 255 gives (256 * 255) >> 8
    // = 255.
    int64_t alpha = ((static_cast<int64_t>(p.colorMul >> 24) + 1) * A) >> 8;
    if ((particleFlags_ & particleUseDuration) != 0 && (fadeInDuration_ > 0 || fadeOutDuration_ > 0)) {
      // The two fades multiply, so they may overlap in a short life. With a life of 2, a fade-out
      // of 0.5 and an age of 1.8, the factor is 0.2 / 0.5 = 0.4.
      double f = fadeOutDuration_ > 0 ? std::min(1.0, static_cast<double>(lifeDuration_ - p.age) / fadeOutDuration_) : 1.0;
      if (fadeInDuration_ > 0 && p.age < fadeInDuration_) f *= p.age / fadeInDuration_;
      alpha = static_cast<int64_t>(std::nearbyint(alpha * f));
    }
    // Grows linearly from 1 at birth to scaleEnd_ at the end of life: halfway through, with
    // scaleEnd_ = 3, the size is doubled.
    float size = static_cast<float>(p.size * (1 + p.age * inverseLife * (scaleEnd_ - 1)));
    float orientation[4] = {0, 0, 0, 1};
    float aspect = 1;
    if ((particleFlags_ & particleStretch) != 0) {
      const double v[3] = {p.velocity[0], p.velocity[1], p.velocity[2]};
      const double speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      orientation[0] = static_cast<float>(F[0]);
      orientation[1] = static_cast<float>(F[1]);
      orientation[2] = static_cast<float>(F[2]);
      orientation[3] = 0;
      if (speed > baseAspectSpeed_ && speed > 0) {
        double vf[3] = {v[1] * F[2] - v[2] * F[1], v[2] * F[0] - v[0] * F[2], v[0] * F[1] - v[1] * F[0]};
        // v x (v x F) is perpendicular to the velocity and lies in the plane of v and F, so the
        // sprite's plane contains its direction of travel.
        double n[3] = {v[1] * vf[2] - v[2] * vf[1], v[2] * vf[0] - v[0] * vf[2], v[0] * vf[1] - v[1] * vf[0]};
        Normalise(n);
        double M[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        S3DRotateToDirection(M, n);
        // The velocity in that frame (its transpose carries scene into frame axes).
        const double x = M[0] * v[0] + M[3] * v[1] + M[6] * v[2], y = M[1] * v[0] + M[4] * v[1] + M[7] * v[2];
        const double w = std::sqrt(x * x + y * y) > 1e-5 ? std::atan2(y, x) + kPi / 2 : 0.0;
        for (int k = 0; k < 3; ++k) orientation[k] = static_cast<float>(n[k]);
        orientation[3] = static_cast<float>(w);
        // The size grows with speed while aspect shrinks by the same factor, so their product
        // stays at the original size. At three times the base speed, size is tripled and aspect is
        // 1/3: the particle gets longer, not wider.
        size = static_cast<float>(size * speed / baseAspectSpeed_);
        aspect = static_cast<float>(baseAspectSpeed_ / speed);
      }
    } else if ((particleFlags_ & particleRotation3D) != 0) {
      const double a = p.angles[0], b = p.angles[1];
      // The two angles give a vector of length 1 whatever their values; both at 0 face -Z. The
      // third angle is the turn about that axis.
      orientation[0] = static_cast<float>(-std::cos(a) * std::sin(b));
      orientation[1] = static_cast<float>(-std::sin(a));
      orientation[2] = static_cast<float>(-std::cos(a) * std::cos(b));
      orientation[3] = p.angles[2];
    } else if ((particleFlags_ & particleRotation2D) != 0) {
      const bool face = (particleFlags_ & particleFaceDirection) != 0;
      for (int k = 0; k < 3; ++k) orientation[k] = face ? p.faceDirection[k] : static_cast<float>(F[k]);
      orientation[3] = p.angles[2];
    } else if ((particleFlags_ & particleFaceDirection) != 0) {
      for (int k = 0; k < 3; ++k) orientation[k] = p.faceDirection[k];
      orientation[3] = 1.0f;
    }

    if (instances) {
      // Records are indexed by particle but positions by entry, since each instance is followed by
      // its history, newest first. firstPosition and positionCount tie the two together.
      ParticleInstance &record = instances_[i];
      record.firstPosition = static_cast<int64_t>(entries);
      record.positionCount = p.historyCount + 1;
      record.serial = p.serial;
      for (int32_t h = 0; h < p.historyCount && h < 4; ++h) Transform(&positions_[(entries + 1 + h) * 4], R, t, p.history[h]);
      frames_[i] = frame;
      colours_[i * 2] = WithAlpha(p.colorMul, alpha);
      colours_[i * 2 + 1] = p.colorAdd;
      double M[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
      const double facing[3] = {orientation[0], orientation[1], orientation[2]};
      if (facing[0] != 0 || facing[1] != 0 || facing[2] != 0) S3DRotateToDirection(M, facing);
      const double w = orientation[3], c = std::cos(w), s = std::sin(w);
      const double scale[3] = {static_cast<double>(size) * aspect, size, size};
      float *m = &matrices_[i * 12];
      for (int r = 0; r < 3; ++r) {
        const double m0 = M[r * 3], m1 = M[r * 3 + 1], m2 = M[r * 3 + 2];
        // The upper 3x3 is M times a turn by w about Z, with its columns scaled. The last column
        // stays 0 because the position travels separately in positions_; the size is baked in
        // here, so sizes_ is not filled for instances.
        m[r * 4] = static_cast<float>((m0 * c + m1 * s) * scale[0]);
        m[r * 4 + 1] = static_cast<float>((m1 * c - m0 * s) * scale[1]);
        m[r * 4 + 2] = static_cast<float>(m2 * scale[2]);
        m[r * 4 + 3] = 0;
      }
      entries += static_cast<uint64_t>(p.historyCount) + 1;
      continue;
    }

    const uint64_t main = entries;
    frames_[main] = frame;
    colours_[main * 2] = WithAlpha(p.colorMul, alpha);
    colours_[main * 2 + 1] = p.colorAdd;
    sizes_[main] = size;
    aspects_[main] = aspect;
    std::memcpy(&orientations_[main * 4], orientation, sizeof orientation);
    ++entries;
    if (B <= 0) continue;
    const int32_t h = std::min(p.historyCount, B);
    float previous[4];
    std::memcpy(previous, &positions_[main * 4], sizeof previous);
    const int64_t mainAlpha = std::clamp<int64_t>(alpha, 0, 255);
    int64_t previousAlpha = mainAlpha;
    for (int32_t j = 0; j < h; ++j) {
      float next[4];
      Transform(next, R, t, p.history[j]);
      const double segment[3] = {next[0] - previous[0], next[1] - previous[1], next[2] - previous[2]};
      const double length = std::sqrt(segment[0] * segment[0] + segment[1] * segment[1] + segment[2] * segment[2]);
      // No spacing fills the frame with its most copies; a negative one, or none over no length,
      // gives one.
      const double ratio = std::nearbyint(length / blurSupplement_);
      // The cap is applied while the ratio is still a double, because converting an infinite or
      // huge one to an integer would be undefined. The negated test also catches NaN.
      const int32_t copies = !(ratio >= 1) ? 1 : static_cast<int32_t>(std::min<double>(ratio, Q));
      // Within this loop target is an alpha and hides the render target pointer. The trail fades
      // in equal steps to 0 at its oldest point: with h = 2 and mainAlpha = 200 the goals are 100
      // and 0.
      const int64_t target = (h - 1 - j) * mainAlpha / h;
      const int64_t first = previousAlpha;
      for (int32_t k = 1; k <= copies; ++k) {
        const uint64_t e = entries++;
        // Copies run from just after the previous point up to the history point itself, reached at
        // k == copies. Alpha follows the same steps: from 200 to 100 over four copies it is 175,
        // 150, 125, 100.
        for (int c = 0; c < 3; ++c) positions_[e * 4 + c] = static_cast<float>(previous[c] + segment[c] * k / copies);
        positions_[e * 4 + 3] = 1;
        frames_[e] = frame;
        colours_[e * 2] = WithAlpha(p.colorMul, first - k * (first - target) / copies);
        colours_[e * 2 + 1] = p.colorAdd;
        sizes_[e] = size;
        aspects_[e] = aspect;
        std::memcpy(&orientations_[e * 4], orientation, sizeof orientation);
      }
      std::memcpy(previous, next, sizeof previous);
      previousAlpha = target;
    }
  }

  const bool withOrientation = modes != 0;
  if (instances) {
    target->AddParticleInstances(count, positions_.data(), instances_.data(), frames_.data(), colours_.data(),
                                 matrices_.data());
  } else {
    // entries counts the blur copies too, so it can exceed the number of particles. A null
    // orientation or aspect array tells the target that the mode is off.
    target->AddParticleSprites(entries, positions_.data(), frames_.data(), colours_.data(), sizes_.data(),
                               withOrientation ? orientations_.data() : nullptr,
                               (particleFlags_ & particleStretch) != 0 ? aspects_.data() : nullptr);
  }
}

}  // namespace MovenaGL
