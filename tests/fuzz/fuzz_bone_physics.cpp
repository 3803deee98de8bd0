// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_media ruxal_system ruxal_base
// Bone physics steps from bytes: the first bytes are a physics material (ten reals and the mask
// word), a rest tip and a collision radius; then every 128 bytes are one step of a child bone
// under a parent bone (a link frame, the bone's own position, the milliseconds), against a
// collision set of one sphere and one cube. Whatever the values, a step must not crash.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "scene3d/mesh_editor/skeleton/s3d_bone_physics_step.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "system/thread/system_locks.h"

namespace {

class Reader {
 public:
  Reader(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  double Real() {
    double value = 0;
    if (at_ + sizeof value <= size_) std::memcpy(&value, data_ + at_, sizeof value);
    at_ += sizeof value;
    return value;
  }
  uint32_t Word() {
    uint32_t value = 0;
    if (at_ + sizeof value <= size_) std::memcpy(&value, data_ + at_, sizeof value);
    at_ += sizeof value;
    return value;
  }
  bool More() const { return at_ < size_; }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  Reader in(data, size);
  MovenaGL::S3DPhysMaterialParam material;
  double *reals[10] = {&material.attenuation, &material.shrinkable,    &material.elasticity,
                       &material.min_stretch, &material.max_stretch,   &material.hardness,
                       &material.effect,      &material.limited_angle, &material.collision_radius,
                       &material.frictional_resistance};
  for (double *real : reals) *real = in.Real();
  material.ex_flags1 = in.Word();
  const double handle[3] = {in.Real(), in.Real(), in.Real()};

  MovenaGL::S3DCollision set;
  const float centre[3] = {0, 0, 1};
  const float half[3] = {0.5f, 0.5f, 0.5f};
  const float corner[3] = {1, 0, 0};
  set.AddSolidSphere(centre, 0, 0.5f);
  set.AddSolidCube(corner, half, 0);

  MovenaGL::S3DBonePhysicsState parent, child;
  for (int steps = 0; in.More() && steps < 256; ++steps) {
    MovenaGL::S3DBonePhysicsFrame frame;
    for (double &value : frame.matrix) value = in.Real();
    for (double &value : frame.position) value = in.Real();
    for (double &value : frame.ownPosition) value = in.Real();
    const uint32_t ms = in.Word() % 1000 + 1;
    const uint32_t reset = in.Word();
    if ((reset & 1) != 0) child.physicsReady = false;
    if ((reset & 2) != 0) parent.contactFrames = reset >> 2;
    MovenaGL::S3DStepBonePhysics(child, material, handle, frame, ms * 0.001, (reset & 4) != 0 ? &set : nullptr,
                                 &parent);
    MovenaGL::S3DStepBonePhysics(parent, material, handle, frame, ms * 0.001, &set, nullptr);
  }
  return 0;
}
