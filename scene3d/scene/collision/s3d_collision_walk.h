// What the collision queries share: small vector sums in single precision, the explicit
// stack of the tree walks and the bound on nested-collider descents.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "scene3d/scene/collision/s3d_collider.h"
#include "scene3d/scene/collision/s3d_collision_object.h"

namespace MovenaGL::collision_walk {

inline float Dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline void Sub3(const float a[3], const float b[3], float out[3]) {
  out[0] = a[0] - b[0];
  out[1] = a[1] - b[1];
  out[2] = a[2] - b[2];
}
inline void Cross3(const float a[3], const float b[3], float out[3]) {
  const float x = a[1] * b[2] - a[2] * b[1];
  const float y = a[2] * b[0] - a[0] * b[2];
  const float z = a[0] * b[1] - a[1] * b[0];
  out[0] = x, out[1] = y, out[2] = z;
}
inline float Length3(const float a[3]) { return std::sqrt(Dot3(a, a)); }
// Divided by its length when that is above 0, else left as it is.
inline void Normalise3(float a[3]) {
  const float length = Length3(a);
  if (length > 0.0f)
    for (int i = 0; i < 3; ++i) a[i] /= length;
}
inline void Copy3(const float a[3], float out[3]) { out[0] = a[0], out[1] = a[1], out[2] = a[2]; }
// m rows of four times v.
inline void Rotate3(const float m[12], const float v[3], float out[3]) {
  float r[3];
  for (int i = 0; i < 3; ++i) r[i] = m[4 * i] * v[0] + m[4 * i + 1] * v[1] + m[4 * i + 2] * v[2];
  Copy3(r, out);
}
// The object's inverse applied to (point - translation): a set-space point in local units.
inline void ToLocal(const S3DCollisionObject &object, const double point[3], float out[3]) {
  const float d[3] = {static_cast<float>(point[0] - object.translation[0]),
                      static_cast<float>(point[1] - object.translation[1]),
                      static_cast<float>(point[2] - object.translation[2])};
  Rotate3(object.inverse, d, out);
}

// The filter's word on a candidate: 0 accepts (also without a filter), 2 ends the object.
inline int AskFilter(S3DCollider::Result &result, const float point[3], const float normal[3],
                     S3DCollisionObject *object, uint64_t index) {
  return result.filter != nullptr ? result.filter(result, point, normal, object, index) : 0;
}

inline const S3DRenderBuffer::Primitive *RecordOf(const S3DCollisionObject &object) {
  return static_cast<const S3DRenderBuffer::Primitive *>(object.primitive);
}
// Vertex i of the object's recorded list (x, y, z first of four floats).
inline const float *VertexOf(const S3DCollisionObject &object, uint64_t i) {
  return &RecordOf(object)->positions[i].x;
}
// The ends of segment i of a tube list or strip.
inline void SegmentOf(const S3DCollisionObject &object, uint64_t i, const float *&a, const float *&b) {
  if (object.kind == S3DCollisionObject::kTubeStrip) {
    a = VertexOf(object, i), b = VertexOf(object, i + 1);
  } else if (object.indices != nullptr) {
    a = VertexOf(object, object.indices[2 * i]), b = VertexOf(object, object.indices[2 * i + 1]);
  } else {
    a = VertexOf(object, 2 * i), b = VertexOf(object, 2 * i + 1);
  }
}

// Nodes still to visit, on the stack while the walk is shallow: a lopsided tree is as deep
// as it has objects, too deep for recursion.
class NodeStack {
 public:
  bool Empty() const { return size_ == 0; }
  void Push(const S3DCollisionNode *node) {
    if (node == nullptr) return;
    if (size_ < kInline) {
      inline_[size_++] = node;
      return;
    }
    spill_.push_back(node);
    ++size_;
  }
  const S3DCollisionNode *Pop() {
    --size_;
    if (size_ < kInline) return inline_[size_];
    const S3DCollisionNode *node = spill_.back();
    spill_.pop_back();
    return node;
  }

 private:
  static constexpr uint64_t kInline = 64;
  const S3DCollisionNode *inline_[kInline];
  std::vector<const S3DCollisionNode *> spill_;
  uint64_t size_ = 0;
};

// Pushes the frame link of a nested collider for one nested query and pops it whatever the
// outcome. Allowed() is false past the depth or the count of nested queries one outermost
// query may make, and for a collider already on the chain (a cycle).
class NestedDescent {
 public:
  NestedDescent(S3DCollider::Result &result, S3DCollisionObject *object);
  ~NestedDescent();
  NestedDescent(const NestedDescent &) = delete;
  NestedDescent &operator=(const NestedDescent &) = delete;
  bool Allowed() const { return allowed_; }

 private:
  S3DCollider::Result &result_;
  S3DCollider::HitFrameLink link_;
  bool allowed_ = false;
};

}  // namespace MovenaGL::collision_walk
