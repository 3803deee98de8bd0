// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_system ruxal_base
// Byte-driven collision building, then the three queries. Layout: up to 256 steps, each an
// operation byte (value % 14) and its operands, then queries until the bytes run out.
// A value is one byte b: b >= 32 gives (b - 128) / 16; b < 32 is followed by a raw float.
//   0 sphere: centre (3 values), radius            1 cube: centre, half size (6 values)
//   2 nested: how byte (1 the set itself, 4 the recorded set, else a cube set; 2 a matrix of
//     16 values follows)                             3 append a frame: 9 + 3 values
//   4 push   5 pop   6 state: thickness, user classes byte, scene classes byte
//   7 begin batch   8 end batch   9 clear (when the next byte < 16)
//  10 primitive list: type byte % 8, vertex count byte % 24, index count byte % 40 (0: none),
//     the vertices (3 values each), the indices (a byte each, % (vertex count + 2))
//  11 tube strip: point count byte % 20, points, radius
//  12 update: mesh byte % 4, index count byte % 40, positions for that mesh's vertices
//  13 the recorded set as a vertex buffer: first mesh byte % 3, instance count byte % 4,
//     16 values per instance
// Each query: a filter byte (0 none, 1 rejects every other candidate, 2 ends every third
// object, 3 reads the hit frame and weights), centre (3 values), radius, segment end (3 values).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "scene3d/scene/collision/s3d_collision.h"
#include "system/thread/system_locks.h"

namespace {

using MovenaGL::S3DCollider;
using MovenaGL::S3DCollision;

struct Bytes {
  const uint8_t *data;
  size_t size;
  uint8_t Byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  float Float() {
    float value = 0;
    uint8_t raw[4] = {Byte(), Byte(), Byte(), Byte()};
    std::memcpy(&value, raw, sizeof value);
    return value;
  }
  float Value() {
    const uint8_t b = Byte();
    return b < 32 ? Float() : (static_cast<int>(b) - 128) / 16.0f;
  }
};

struct FilterState {
  int mode = 0;
  uint64_t calls = 0;
};

int Filter(S3DCollider::Result &result, const float *, const float *, S3DCollider::ColliderObject *object,
           uint64_t) {
  auto *state = static_cast<FilterState *>(result.filterContext);
  ++state->calls;
  switch (state->mode) {
    case 1: return state->calls % 2 == 0 ? 1 : 0;
    case 2: return state->calls % 3 == 0 ? 2 : 0;
    case 3: {
      S3DCollision::HitObjectFrame frame;
      S3DCollision::GetHitObjectFrame(frame, result, object);
      return 0;
    }
    default: return 0;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  Bytes in{data, size};
  S3DCollision set, cubes, recorded;
  const float centre[3] = {1, 2, 3}, half[3] = {1, 1, 1};
  cubes.AddSolidCube(centre, half, 0);
  const float triangle[12] = {0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0};
  recorded.AddIndexedPrimitiveList(nullptr, 0, 4, 0, 3, triangle, nullptr, nullptr, nullptr, nullptr);
  recorded.AddIndexedPrimitiveList(nullptr, 0, 0, 0, 3, triangle, nullptr, nullptr, nullptr, nullptr);
  int batchDepth = 0;
  std::vector<float> vertices;
  std::vector<uint32_t> indices;
  for (int step = 0; step < 256 && in.size > 0; ++step) {
    switch (in.Byte() % 14) {
      case 0: {
        const float c[3] = {in.Value(), in.Value(), in.Value()};
        set.AddSolidSphere(c, step, in.Value());
        break;
      }
      case 1: {
        const float c[3] = {in.Value(), in.Value(), in.Value()};
        const float h[3] = {in.Value(), in.Value(), in.Value()};
        set.AddSolidCube(c, h, step);
        break;
      }
      case 2: {
        const uint8_t how = in.Byte();
        float matrix[16];
        if (how & 2)
          for (float &m : matrix) m = in.Value();
        S3DCollider *target = how & 1 ? static_cast<S3DCollider *>(&set)
                              : how & 4 ? static_cast<S3DCollider *>(&recorded)
                                        : static_cast<S3DCollider *>(&cubes);
        set.AddColliderObject(target, how & 2 ? matrix : nullptr, step);
        break;
      }
      case 3: {
        double m[9], p[3];
        for (double &x : m) x = in.Value();
        for (double &x : p) x = in.Value();
        set.AppendMatrixTransformation(m, p, nullptr, 0);
        break;
      }
      case 4: set.PushTransformation(); break;
      case 5: set.PopTransformation(); break;
      case 6:
        set.SetCurrentThickness(in.Value());
        set.SetUserClassesMask(in.Byte());
        set.SetSceneClassesMask(in.Byte());
        break;
      case 7:
        if (batchDepth < 8) {
          set.BeginBatchBuild();
          ++batchDepth;
        }
        break;
      case 8:
        set.EndBatchBuild();
        if (batchDepth > 0) --batchDepth;
        break;
      case 9:
        if (in.Byte() < 16) set.ClearBuffer();
        break;
      case 10: {
        const int32_t type = in.Byte() % 8;
        const uint64_t v = in.Byte() % 24, c = in.Byte() % 40;
        vertices.assign(v * 4, 0.0f);
        for (uint64_t i = 0; i < v; ++i)
          for (int k = 0; k < 3; ++k) vertices[4 * i + k] = in.Value();
        indices.assign(c, 0);
        for (uint32_t &i : indices) i = in.Byte() % (v + 2);
        set.AddIndexedPrimitiveList(nullptr, 0, type, c, v, vertices.data(), nullptr, nullptr, nullptr,
                                    c > 0 ? indices.data() : nullptr);
        break;
      }
      case 11: {
        const uint64_t n = in.Byte() % 20;
        std::vector<float> points(n * 3);
        for (float &p : points) p = in.Value();
        set.AddSolidTubeList(reinterpret_cast<const float(*)[3]>(points.data()), n, in.Value());
        break;
      }
      case 12: {
        const int64_t mesh = in.Byte() % 4;
        const uint64_t c = in.Byte() % 40;
        const auto *record = set.GetMeshRecord(mesh);
        const uint64_t v = record != nullptr ? record->vertexCount : 3;
        vertices.assign(v * 4, 0.0f);
        for (uint64_t i = 0; i < v; ++i)
          for (int k = 0; k < 3; ++k) vertices[4 * i + k] = in.Value();
        indices.assign(c, 0);
        for (uint32_t &i : indices) i = in.Byte() % (v + 1);
        set.UpdateIndexedPrimitiveList(mesh, 0, c, v, vertices.data(), nullptr, nullptr, nullptr,
                                       c > 0 ? indices.data() : nullptr);
        break;
      }
      default: {
        const int64_t first = in.Byte() % 3;
        const uint64_t instances = in.Byte() % 4;
        std::vector<float> matrices(instances * 16);
        for (float &m : matrices) m = in.Value();
        set.AddVertexBuffer(nullptr, 0, &recorded, first, -1, instances, instances > 0 ? matrices.data() : nullptr,
                            nullptr);
        break;
      }
    }
  }
  while (batchDepth-- > 0) set.EndBatchBuild();

  for (int query = 0; query < 64 && in.size > 0; ++query) {
    FilterState state;
    state.mode = in.Byte() % 4;
    const double point[3] = {in.Value(), in.Value(), in.Value()};
    const float radius = in.Value();
    const double end[3] = {in.Value(), in.Value(), in.Value()};
    S3DCollider::Result result;
    result.Reset();
    result.filter = state.mode != 0 ? Filter : nullptr;
    result.filterContext = &state;
    set.IsHitSphere(point, result, radius);
    if (result.frameLink != nullptr) __builtin_trap();
    result.Reset();
    result.filter = state.mode != 0 ? Filter : nullptr;
    result.filterContext = &state;
    if (set.HitTestSphere(point, result, radius)) result.GetTriangleWeights();
    if (result.frameLink != nullptr) __builtin_trap();
    result.Reset();
    result.filter = state.mode != 0 ? Filter : nullptr;
    result.filterContext = &state;
    const double dx = end[0] - point[0], dy = end[1] - point[1], dz = end[2] - point[2];
    result.distance = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
    if (set.HitTestSegment(point, end, result, radius)) result.GetTriangleWeights();
    if (result.frameLink != nullptr) __builtin_trap();
  }
  return 0;
}
