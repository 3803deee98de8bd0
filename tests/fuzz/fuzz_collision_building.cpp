// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_system ruxal_base
// Byte-driven collision building: shapes, nested sets (the set itself included), matrices,
// state pushes, batches, clears and triangle blocks over any vertex data; then the tree is
// walked and every object must hang in it once.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "scene3d/scene/collision/s3d_collision.h"
#include "system/thread/system_locks.h"

namespace {

using MovenaGL::S3DCollision;

// Hands out the input front to back. Once it is used up, Byte returns 0 rather than reading past
// the end, so a step cut short still gets all its operands.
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
    // A braced list is evaluated left to right, so the four bytes keep their input order; the same
    // holds for the coordinate arrays filled from Value below.
    uint8_t raw[4] = {Byte(), Byte(), Byte(), Byte()};
    std::memcpy(&value, raw, sizeof value);
    return value;
  }
  // Mostly small values, sometimes any bit pattern.
  float Value() { return Byte() < 32 ? Float() : (static_cast<int>(Byte()) - 128) / 16.0f; }
};

// Walks with its own stack, so a deep, lopsided tree can't exhaust the call stack. It counts nodes
// that carry an object, not distinct objects: one reached by two paths counts twice and breaks the
// comparison with GetObjectCount.
uint64_t CountTreeObjects(const S3DCollision::Node *root) {
  uint64_t found = 0;
  std::vector<const S3DCollision::Node *> stack;
  if (root != nullptr) stack.push_back(root);
  while (!stack.empty()) {
    const S3DCollision::Node *node = stack.back();
    stack.pop_back();
    if (node->object != nullptr) ++found;
    if (node->left != nullptr) stack.push_back(node->left);
    if (node->right != nullptr) stack.push_back(node->right);
  }
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The locks outlive a single input, so only the first call creates them.
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  Bytes in{data, size};
  S3DCollision set, child;
  const float centre[3] = {1, 2, 3};
  const float half[3] = {1, 1, 1};
  child.AddSolidCube(centre, half, 0);
  // Batches opened here and not yet ended; whatever is left is closed after the loop, before the
  // tree is counted.
  int batchDepth = 0;
  for (int step = 0; step < 256 && in.size > 0; ++step) {
    switch (in.Byte() % 10) {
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
        float matrix[16];
        for (float &m : matrix) m = in.Value();
        // Bit 0 picks the set itself over the cube set and bit 1 passes the matrix, so 3 nests the
        // set in itself under a matrix. The 16 values are consumed either way.
        const uint8_t how = in.Byte();
        set.AddColliderObject(how & 1 ? static_cast<MovenaGL::S3DCollider *>(&set) : &child,
                              how & 2 ? matrix : nullptr, step);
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
        // Called even at depth 0, to try an end without a begin; the counter stays at 0 then.
        set.EndBatchBuild();
        if (batchDepth > 0) --batchDepth;
        break;
      default:
        // Reached for remainder 9 only. If the operation byte was the last one, Byte gives 0 and
        // the clear happens.
        if (in.Byte() < 16) set.ClearBuffer();
        break;
    }
  }
  while (batchDepth-- > 0) set.EndBatchBuild();
  if (CountTreeObjects(set.GetRootNode()) != set.GetObjectCount()) __builtin_trap();
  double sphereCentre[3], radius;
  set.GetBoundingSphere(sphereCentre, radius);

  // Triangle blocks over the rest of the bytes.
  const uint64_t vertexCount = 1 + in.Byte() % 16;
  // If the steps used up the input, this leaves one vertex and no triangles.
  const uint64_t triangles = in.Byte() % 40;
  std::vector<float> vertices(vertexCount * 4);
  for (float &v : vertices) v = in.Value();
  std::vector<uint32_t> indices(triangles * 3);
  // The remainder keeps each index inside the vertex array.
  for (uint32_t &i : indices) i = in.Byte() % vertexCount;
  const int64_t level = S3DCollision::GroupLevelOf(triangles);
  std::vector<S3DCollision::GroupSphereBlock> spheres(S3DCollision::GroupSphereBlockCount(level, triangles));
  // Four triangles to a block, rounded up: 5 triangles take 2 blocks, 0 take none.
  std::vector<S3DCollision::TriangleBlock> blocks((triangles + 3) / 4);
  S3DCollision::BuildTriangleBlocks(spheres.data(), blocks.data(), level, triangles,
                                    reinterpret_cast<const float(*)[4]>(vertices.data()), indices.data());
  return 0;
}
