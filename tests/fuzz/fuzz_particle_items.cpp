// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_media ruxal_system ruxal_base
// Parameter sequences of a particle emitter and a shooter feeding it, from bytes: each step sets
// a parameter by index (any kind, any value, texts from a small list), emits, updates by a
// frame time, or builds the hand-over into a recording target in sprite or instance mode.
// Nothing may crash, and the emitter never holds more than its cap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "scene3d/composer/particles/s3d_particle_serializer.h"
#include "scene3d/composer/particles/s3d_particle_shoot_serializer.h"
#include "system/thread/system_locks.h"

namespace {

using MovenaGL::S3DParticleSerializer;
using MovenaGL::S3DParticleShootSerializer;

// Takes the emitter's hand-over in either form and adds values from the ends of the arrays to
// `seen`, so an array shorter than its count promises is read past its end.
class Target : public S3DParticleSerializer::RenderTarget {
 public:
  bool instances = false;
  double duration = 0;
  uint64_t seen = 0;
  // A duration of zero means no animation: the value is still written, but the result is false.
  bool GetAnimationDuration(double *seconds) override {
    *seconds = duration;
    return duration != 0;
  }
  // Seven frames per second, rounded down: a duration of 1.5 gives 10.
  int32_t GetAnimationFrameCount() override { return static_cast<int32_t>(duration * 7); }
  void GetInverseTransformation(double m[9], double t[3]) override {
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(m, identity, sizeof identity);
    t[0] = t[1] = t[2] = 0;
  }
  void AddParticleSprites(uint64_t n, const float *p, const int64_t *f, const uint32_t *c, const float *s,
                          const float *o, const float *a) override {
    // Touch the last entry of every array handed over.
    if (n == 0) return;
    // With n = 3 this reads p[11], f[2], c[5] and s[2]; `o` and `a` are optional and may be null.
    seen += static_cast<uint64_t>(p[n * 4 - 1] != 0) + static_cast<uint64_t>(f[n - 1]) + c[n * 2 - 1] +
            static_cast<uint64_t>(s[n - 1] != 0) + (o != nullptr ? static_cast<uint64_t>(o[n * 4 - 1] != 0) : 0) +
            (a != nullptr ? static_cast<uint64_t>(a[n - 1] != 0) : 0);
  }
  bool IsInstanceTarget() override { return instances; }
  void AddParticleInstances(uint64_t n, const float *p, const S3DParticleSerializer::ParticleInstance *r,
                            const int64_t *f, const uint32_t *c, const float *m) override {
    if (n == 0) return;
    // Positions are found through the last record, not through n: firstPosition 5 and
    // positionCount 2 read p[27].
    const S3DParticleSerializer::ParticleInstance &last = r[n - 1];
    seen += static_cast<uint64_t>(p[(last.firstPosition + last.positionCount) * 4 - 1] != 0) +
            static_cast<uint64_t>(f[n - 1]) + c[n * 2 - 1] + static_cast<uint64_t>(m[n * 12 - 1] != 0);
  }
};

struct Reader {
  const uint8_t *data;
  size_t size;
  size_t at = 0;
  bool Empty() const { return at >= size; }
  // Past the end this gives zero and does not advance, so a step cut short still completes.
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  double Real() {
    // Small values mostly, with the edges the first bits pick.
    const uint8_t kind = Byte();
    double value = 0;
    if (at + 8 <= size) std::memcpy(&value, data + at, 8);
    // Advances by eight even when fewer bytes remain, so `at` can pass `size`; the other methods
    // therefore compare and never subtract.
    at += 8;
    switch (kind & 7) {
      // Takes one more byte after the eight skipped ones, for quarters from -32 to 31.75: byte
      // 0xF0 gives -4.
      case 0: return static_cast<int8_t>(Byte()) / 4.0;
      case 1: return -1;
      case 2: return 2147483648.0;
      case 3: return 1e9;
      // Raw bits, so NaN and infinities can come through as well.
      default: return value;
    }
  }
};

// The modulus in the string case must match these seven entries, which include an empty text and a
// null.
const wchar_t *const kTexts[] = {L"rotation_2d", L"rotation_3d", L"sphere", L"disc", L"none", L"", nullptr};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  Reader in{data, size};
  S3DParticleSerializer emitter;
  // A fixed seed, so random choices do not differ between runs of one input.
  emitter.SetSeed(1);
  S3DParticleShootSerializer shooter;
  // The shooter is declared after the emitter and so is destroyed before the item it targets.
  shooter.SetTarget(static_cast<MovenaGL::S3DScene::Item *>(&emitter));
  Target target;
  emitter.SetRenderTarget(&target);
  for (int step = 0; step < 64 && !in.Empty(); ++step) {
    const uint8_t op = in.Byte();
    // Read for every operation, also those that ignore it, so each step starts with the same two
    // bytes.
    const int64_t index = in.Byte() % 64;
    switch (op % 10) {
      case 0: emitter.SetRealValue(index, in.Real()); break;
      case 1: {
        int32_t value = 0;
        // High byte first: 0, 0, 1, 2 gives 258. The shift is done unsigned so that large values
        // do not overflow a signed integer.
        for (int b = 0; b < 4; ++b) value = static_cast<int32_t>(static_cast<uint32_t>(value) << 8 | in.Byte());
        emitter.SetIntegerValue(index, value);
        break;
      }
      case 2: emitter.SetBooleanValue(index, (in.Byte() & 1) != 0); break;
      case 3: emitter.SetStringValue(index, kTexts[in.Byte() % 7]); break;
      case 4: {
        S3DParticleSerializer::Vector3 v;
        for (double &x : v.v) x = in.Real();
        emitter.SetVectorValue(index, v);
        break;
      }
      case 5: {
        // A braced list is evaluated left to right, so the coordinates take their bytes in order.
        const double origin[3] = {in.Real(), in.Real(), in.Real()};
        emitter.EmitParticles(in.Byte(), origin, nullptr, nullptr, nullptr, nullptr, static_cast<float>(in.Real()),
                              static_cast<float>(in.Real()), 1, 0);
        break;
      }
      case 6: emitter.UpdateInScene(nullptr, in.Byte() * 4.0); break;
      case 7:
        target.instances = (in.Byte() & 1) != 0;
        // From 0 to 15.9375 in sixteenths; both target settings must be in place before the render
        // phase asks for them.
        target.duration = in.Byte() / 16.0;
        emitter.OnRenderPhase(nullptr, 2);
        break;
      case 8: shooter.SetRealValue(index, in.Real()); break;
      default:
        shooter.SetBooleanValue(index, (in.Byte() & 1) != 0);
        shooter.Shoot(in.Byte() * 4.0);
        break;
    }
    // Checked after every step, whichever operation ran, since shooting can add particles to the
    // emitter too.
    if (emitter.GetParticles().size() > S3DParticleSerializer::kMaxParticles) std::abort();
  }
  return 0;
}
