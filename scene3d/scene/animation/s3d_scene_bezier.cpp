/*
 * Evaluates Bezier curves stored as flat point lists and writes the results into a placement block
 * or a space's layer opacity. The animation base computes the parameter and calls ApplyProgress,
 * where each class evaluates its curve and converts the value to a matrix, a position, a
 * transparency or packed colours. The layer opacity class stands apart: it derives from the timer
 * directly and keeps its own time. Saved data is the base part followed by the class's own fields,
 * so every load mirrors the order of its save.
 */
#include "scene3d/scene/animation/s3d_scene_bezier.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "scene3d/scene/animation/s3d_bezier_point.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/scene/graph/s3d_scene_stream.h"
#include "system/file/s_file_interface.h"

namespace MovenaGL {

namespace {

template <class Class>
BSLObject *Create() {
  return static_cast<MGLObject *>(new Class);
}

constexpr double kDegree = 3.14159265358979323846 / 180.0;

// u32 count, then count points of width elements.
template <class T>
bool WritePoints(SSystem::SFileInterface *stream, const std::vector<T> &points, uint32_t width) {
  // Only whole points are written: 7 floats at width 3 give a count of 2 and 24 bytes, and the odd
  // float is dropped. An empty list is just its count, with no write call.
  const uint64_t n = points.size() / width;
  if (!SceneWriteU32(stream, static_cast<uint32_t>(n))) return false;
  const uint64_t bytes = n * width * sizeof(T);
  return bytes == 0 || stream->Write(points.data(), bytes) == bytes;
}

// Reads what WritePoints wrote; the count is held against the bytes left before the list grows.
template <class T>
bool ReadPoints(SSystem::SFileInterface *stream, std::vector<T> *points, uint32_t width) {
  uint32_t n = 0;
  if (!SceneReadU32(stream, &n)) return false;
  // The sizes are taken in 64 bits, so that a large 32-bit count cannot wrap: four points of three
  // floats are 4 * 12 = 48 bytes. If the read then comes up short, the list has already been
  // resized and its old points are gone.
  const uint64_t size = uint64_t{width} * sizeof(T);
  if (!SceneFits(stream, n, size)) return false;
  points->assign(uint64_t{n} * width, T{});
  const uint64_t bytes = uint64_t{n} * size;
  return bytes == 0 || stream->Read(points->data(), bytes) == bytes;
}

bool ReadBase(SSystem::SFileInterface *stream, double base[9]) {
  // Read into a local first, so that a short read leaves the caller's matrix unchanged.
  double read[9];
  if (stream->Read(read, sizeof read) != sizeof read) return false;
  std::memcpy(base, read, sizeof read);
  return true;
}

// Rounded half away from zero and held to 0 ... top. The range is applied first: lround of a
// value past long's range (or of an infinity) gives no usable result. NaN counts as 0.
int32_t RoundedInRange(float v, int32_t top) {
  if (!(v > 0.0f)) return 0;
  if (v >= static_cast<float>(top)) return top;
  return static_cast<int32_t>(std::lround(v));
}

uint32_t RoundedByte(float v) { return static_cast<uint32_t>(RoundedInRange(v, 255)); }

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DScene::RotationBezier, "MovenaGL::S3DScene::RotationBezier",
                              Create<S3DScene::RotationBezier>, S3DScene::Animation)
BSL_IMPLEMENT_CREATABLE_CLASS(S3DScene::AngleBezier, "MovenaGL::S3DScene::AngleBezier", Create<S3DScene::AngleBezier>,
                              S3DScene::Animation)
BSL_IMPLEMENT_CREATABLE_CLASS(S3DScene::ZoomBezier, "MovenaGL::S3DScene::ZoomBezier", Create<S3DScene::ZoomBezier>,
                              S3DScene::Animation)
BSL_IMPLEMENT_CREATABLE_CLASS(S3DScene::MoveBezier, "MovenaGL::S3DScene::MoveBezier", Create<S3DScene::MoveBezier>,
                              S3DScene::Animation)
BSL_IMPLEMENT_CREATABLE_CLASS(S3DScene::TransparencyBezier, "MovenaGL::S3DScene::TransparencyBezier",
                              Create<S3DScene::TransparencyBezier>, S3DScene::Animation)
BSL_IMPLEMENT_CREATABLE_CLASS(S3DScene::ColorBezier, "MovenaGL::S3DScene::ColorBezier", Create<S3DScene::ColorBezier>,
                              S3DScene::Animation)
BSL_IMPLEMENT_CREATABLE_CLASS(S3DScene::LayeredParamBezier, "MovenaGL::S3DScene::LayeredParamBezier",
                              Create<S3DScene::LayeredParamBezier>, S3DScene::Timer)

bool SceneEvaluateBezier(const std::vector<double> &points, uint32_t width, double x, double *out) {
  // Fewer than four points make no segment, and out is then left alone; callers rely on that for
  // the values they preset. Neighbouring segments share a point, so segment s starts at point 3 *
  // s. Points beyond the last whole segment are ignored: 6 points make (6 - 1) / 3 = 1 segment,
  // and the last two have no effect.
  const uint64_t n = points.size() / width;
  if (n < 4) return false;
  double t = 0;
  const uint32_t s = SceneBezierSegment((n - 1) / 3, x, &t);
  double w[4];
  SceneBezierWeights(t, w);
  const double *p = points.data() + uint64_t{s} * 3 * width;
  for (uint32_t k = 0; k < width; ++k) {
    double sum = 0;
    for (int j = 0; j < 4; ++j) sum += w[j] * p[j * width + k];
    out[k] = sum;
  }
  return true;
}

bool SceneEvaluateBezier(const std::vector<float> &points, double x, float out[3]) {
  const uint64_t n = points.size() / 3;
  // The upper bound is there because S3DBezierPoints holds its count in 32 bits. The segment found
  // below always exists in the list, so S3DBezierPoint does write out.
  if (n < 4 || n > UINT32_MAX) return false;
  double t = 0;
  const uint32_t s = SceneBezierSegment((n - 1) / 3, x, &t);
  S3DBezierPoint(S3DBezierPoints{points.data(), static_cast<uint32_t>(n)}, out, s, t);
  return true;
}

void S3DScene::RotationBezier::ApplyProgress(S3DScene *, SpaceInfo *target, double x) {
  if (target == nullptr) return;
  // The zeros stay when the curve has too few points, and the matrix then comes out as all zeros.
  double q[4] = {0, 0, 0, 0};
  SceneEvaluateBezier(points_, 4, x, q);
  const double w = q[0], a = q[1], b = q[2], c = q[3];
  // The rotation matrix of the quaternion (w, a, b, c), row by row. With w = c = 0.7071 and a = b
  // = 0, index 1 is -1 and index 3 is 1, a quarter turn about the third axis. The terms do not
  // assume unit length: a quaternion of length L gives the rotation times L squared. The copy
  // takes nine doubles, so the block's matrix must have that layout.
  const double m[9] = {w * w + a * a - b * b - c * c, 2 * (a * b - w * c), 2 * (a * c + w * b),
                       2 * (a * b + w * c), w * w - a * a + b * b - c * c, 2 * (b * c - w * a),
                       2 * (a * c - w * b), 2 * (b * c + w * a), w * w - a * a - b * b + c * c};
  std::memcpy(target->matrix, m, sizeof m);
}

void S3DScene::AngleBezier::ApplyProgress(S3DScene *, SpaceInfo *target, double x) {
  if (target == nullptr) return;
  // With too few points the angles stay 0, r is the identity and the stored base alone counts.
  float v[3] = {0, 0, 0};
  SceneEvaluateBezier(points_, x, v);
  const double sa = std::sin(v[0] * kDegree), ca = std::cos(v[0] * kDegree);
  const double sb = std::sin(v[1] * kDegree), cb = std::cos(v[1] * kDegree);
  const double sg = std::sin(v[2] * kDegree), cg = std::cos(v[2] * kDegree);
  // For column vectors this is a turn by beta about the second axis, then by minus alpha about the
  // first, then by gamma about the third. With only gamma = 90 the first row is 0, -1, 0.
  const double r[9] = {cg * cb + sg * sa * sb, -sg * ca, cg * sb - sg * sa * cb,
                       sg * cb - cg * sa * sb, cg * ca, sg * sb + cg * sa * cb,
                       -ca * sb, -sa, ca * cb};
  // The turn is combined with the stored base, not with the block's present matrix, so turns do
  // not pile up from frame to frame.
  SceneMultiply(target->matrix, r, base_);
}

void S3DScene::ZoomBezier::ApplyProgress(S3DScene *, SpaceInfo *target, double x) {
  if (target == nullptr) return;
  float v[3] = {0, 0, 0};
  // Each factor scales one row of the base: v = (2, 1, 1) doubles the first row only. As the base
  // is the starting point every time, scales do not build up. A curve with too few points leaves
  // the factors at 0 and so clears the matrix.
  SceneEvaluateBezier(points_, x, v);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) target->matrix[r * 3 + c] = v[r] * base_[r * 3 + c];
}

void S3DScene::MoveBezier::ApplyProgress(S3DScene *, SpaceInfo *target, double x) {
  double p[3];
  // p has no initial value, so it may be copied only after the evaluation succeeded; otherwise the
  // position stays as it was.
  if (target != nullptr && SceneEvaluateBezier(points_, 3, x, p)) std::memcpy(target->position, p, sizeof p);
}

void S3DScene::TransparencyBezier::ApplyProgress(S3DScene *, SpaceInfo *target, double x) {
  double v = 0;
  // Unlike the colours below, a curve with too few points leaves the block as it was. Otherwise
  // the value is held to 0 ... 256, so 127.5 becomes 128 and 300 becomes 256.
  if (target == nullptr || !SceneEvaluateBezier(points_, 1, x, &v)) return;
  // A NaN curve counts as opaque.
  target->transparency = RoundedInRange(static_cast<float>(v), 256);
}

void S3DScene::ColorBezier::ApplyProgress(S3DScene *, SpaceInfo *target, double x) {
  if (target == nullptr) return;
  // The two curves are evaluated separately and may differ in length. One with too few points
  // gives 0 in all three channels.
  float m[3] = {0, 0, 0}, o[3] = {0, 0, 0};
  SceneEvaluateBezier(multiplierPoints_, x, m);
  SceneEvaluateBezier(offsetPoints_, x, o);
  auto pack = [](uint32_t word, float v[3]) {
    for (int i = 0; i < 3; ++i)
      if (std::isnan(v[i])) v[i] = 0;
    // The top byte of the old word is kept, and the curve fills the three below it, first
    // component highest. The values (255, 127.5, -3) give 0xFF8000 in the low 24 bits.
    return (word & 0xFF000000u) | (RoundedByte(v[0]) << 16) | (RoundedByte(v[1]) << 8) | RoundedByte(v[2]);
  };
  target->colorMultiplier = pack(target->colorMultiplier, m);
  target->colorOffset = pack(target->colorOffset, o);
}

int32_t S3DScene::RotationBezier::SaveObject(SSystem::SFileInterface *stream) {
  const int32_t result = Animation::SaveObject(stream);
  if (result != 0) return result;
  // The base part goes first, and its error code is passed on unchanged. The four elements a point
  // must match the width used in loading, as the width itself is not stored.
  return WritePoints(stream, points_, 4) ? 0 : 1;
}

int32_t S3DScene::RotationBezier::LoadObject(SSystem::SFileInterface *stream) {
  const int32_t result = Animation::LoadObject(stream);
  if (result != 0) return result;
  return ReadPoints(stream, &points_, 4) ? 0 : 1;
}

int32_t S3DScene::AngleBezier::SaveObject(SSystem::SFileInterface *stream) {
  const int32_t result = Animation::SaveObject(stream);
  if (result != 0) return result;
  // The nine doubles go out as they lie in memory, 72 bytes without a count, ahead of the points.
  if (stream->Write(base_, sizeof base_) != sizeof base_) return 1;
  return WritePoints(stream, points_, 3) ? 0 : 1;
}

int32_t S3DScene::AngleBezier::LoadObject(SSystem::SFileInterface *stream) {
  const int32_t result = Animation::LoadObject(stream);
  if (result != 0) return result;
  return ReadBase(stream, base_) && ReadPoints(stream, &points_, 3) ? 0 : 1;
}

int32_t S3DScene::ZoomBezier::SaveObject(SSystem::SFileInterface *stream) {
  const int32_t result = Animation::SaveObject(stream);
  if (result != 0) return result;
  if (stream->Write(base_, sizeof base_) != sizeof base_) return 1;
  return WritePoints(stream, points_, 3) ? 0 : 1;
}

int32_t S3DScene::ZoomBezier::LoadObject(SSystem::SFileInterface *stream) {
  const int32_t result = Animation::LoadObject(stream);
  if (result != 0) return result;
  // The && fixes the order: the matrix is read before the points, as it was written, and a failed
  // matrix read leaves the points untouched.
  return ReadBase(stream, base_) && ReadPoints(stream, &points_, 3) ? 0 : 1;
}

int32_t S3DScene::MoveBezier::SaveObject(SSystem::SFileInterface *stream) {
  const int32_t result = Animation::SaveObject(stream);
  if (result != 0) return result;
  return WritePoints(stream, points_, 3) ? 0 : 1;
}

int32_t S3DScene::MoveBezier::LoadObject(SSystem::SFileInterface *stream) {
  const int32_t result = Animation::LoadObject(stream);
  if (result != 0) return result;
  return ReadPoints(stream, &points_, 3) ? 0 : 1;
}

int32_t S3DScene::TransparencyBezier::SaveObject(SSystem::SFileInterface *stream) {
  const int32_t result = Animation::SaveObject(stream);
  if (result != 0) return result;
  return WritePoints(stream, points_, 1) ? 0 : 1;
}

int32_t S3DScene::TransparencyBezier::LoadObject(SSystem::SFileInterface *stream) {
  const int32_t result = Animation::LoadObject(stream);
  if (result != 0) return result;
  return ReadPoints(stream, &points_, 1) ? 0 : 1;
}

int32_t S3DScene::ColorBezier::SaveObject(SSystem::SFileInterface *stream) {
  const int32_t result = Animation::SaveObject(stream);
  if (result != 0) return result;
  // Each list carries its own count, multipliers first; loading depends on this order.
  return WritePoints(stream, multiplierPoints_, 3) && WritePoints(stream, offsetPoints_, 3) ? 0 : 1;
}

int32_t S3DScene::ColorBezier::LoadObject(SSystem::SFileInterface *stream) {
  const int32_t result = Animation::LoadObject(stream);
  if (result != 0) return result;
  return ReadPoints(stream, &multiplierPoints_, 3) && ReadPoints(stream, &offsetPoints_, 3) ? 0 : 1;
}

void S3DScene::LayeredParamBezier::ApplyAt(Space *space, double x) {
  double v = 0;
  // The opacity is stored as the curve gives it, without a clamp. With no space or too few points
  // it keeps its value.
  if (space != nullptr && SceneEvaluateBezier(points_, 1, x, &v)) space->layerOpacity_ = static_cast<float>(v);
}

bool S3DScene::LayeredParamBezier::OnTimer(S3DScene *, Space *space, uint32_t elapsed) {
  time_ += elapsed;
  // The comparison also guards the division: a duration of 0 goes straight to 1.0 and finishes on
  // the first tick. With a duration of 1000, a time of 250 gives 0.25.
  ApplyAt(space, time_ < duration_ ? static_cast<double>(time_) / duration_ : 1.0);
  return time_ >= duration_;
}

bool S3DScene::LayeredParamBezier::Finish(S3DScene *, Space *space) {
  ApplyAt(space, 1.0);
  return true;
}

int32_t S3DScene::LayeredParamBezier::SaveObject(SSystem::SFileInterface *stream) {
  // The flag word is written here because the timer base is not an Animation, so there is no
  // inherited part with target, segments or loops.
  if (!SceneWriteU32(stream, deleteWhenDone_ ? 1 : 0) || !SceneWriteU32(stream, duration_) ||
      !SceneWriteU32(stream, time_))
    return 1;
  return WritePoints(stream, points_, 1) ? 0 : 1;
}

int32_t S3DScene::LayeredParamBezier::LoadObject(SSystem::SFileInterface *stream) {
  uint32_t flags = 0;
  if (!SceneReadU32(stream, &flags)) return 1;
  // Only the lowest bit is looked at; other bits are ignored.
  deleteWhenDone_ = (flags & 1) != 0;
  if (!SceneReadU32(stream, &duration_) || !SceneReadU32(stream, &time_)) return 1;
  return ReadPoints(stream, &points_, 1) ? 0 : 1;
}

}  // namespace MovenaGL
