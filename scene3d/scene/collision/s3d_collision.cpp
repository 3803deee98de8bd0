/*
 * Adds spheres, cubes and nested colliders to a collision set and manages the state stamped on
 * them. An adder checks its input, takes the lock, gets a zeroed object from scratch memory, fills
 * in its frame and local sphere, enters its id, and last links a node for it. That node joins the
 * bounding-sphere tree at once or, inside a batch, waits in the pending array for the outermost
 * close. Objects and nodes share one scratch buffer, so clearing the set has to drop the pointers
 * to them together with that memory.
 */
#include "scene3d/scene/collision/s3d_collision.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DCollision, "MovenaGL::S3DCollision", S3DRenderBuffer, S3DCollider)

namespace {

bool AllFinite(const float values[], int count) {
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(values[i])) return false;
  return true;
}

// The cofactor inverse of the rows-of-four 3x3; zeros when the determinant's reciprocal is
// not finite.
void InvertFrame(const float m[12], float out[12]) {
  // Cofactors of the first row, reused for the determinant and the first column of the inverse.
  // For a pure scale of 2, c00 is 4, det is 8 and f is 0.125, so out[0] becomes 0.5.
  const float c00 = m[5] * m[10] - m[6] * m[9];
  const float c01 = m[6] * m[8] - m[4] * m[10];
  const float c02 = m[4] * m[9] - m[5] * m[8];
  const float det = m[0] * c00 + m[1] * c01 + m[2] * c02;
  float f = 1.0f / det;
  if (!std::isfinite(f)) f = 0.0f;
  out[0] = c00 * f;
  out[1] = (m[2] * m[9] - m[1] * m[10]) * f;
  out[2] = (m[1] * m[6] - m[2] * m[5]) * f;
  out[4] = c01 * f;
  out[5] = (m[0] * m[10] - m[2] * m[8]) * f;
  out[6] = (m[2] * m[4] - m[0] * m[6]) * f;
  out[8] = c02 * f;
  out[9] = (m[1] * m[8] - m[0] * m[9]) * f;
  out[10] = (m[0] * m[5] - m[1] * m[4]) * f;
  out[3] = out[7] = out[11] = 0.0f;
}

// Scale and uniformity from the inverse.
void SetScale(S3DCollisionObject *object) {
  const float *n = object->inverse;
  const float det = n[0] * (n[5] * n[10] - n[6] * n[9]) - n[1] * (n[4] * n[10] - n[6] * n[8]) +
                    n[2] * (n[4] * n[9] - n[5] * n[8]);
  // This is the scale of the inverse, from set space to local space: a frame that doubles sizes
  // has an inverse determinant of 0.125 and gets 0.5.
  object->scale = std::pow(std::fabs(det), 0.33333334f);
  bool uniform = true;
  for (int i = 0; i < 3; ++i) {
    // The product of the row lengths equals the determinant's magnitude only when the rows are
    // perpendicular. Comparing each length with the cube root therefore catches shear as well as
    // unequal axis scales.
    const float row = std::sqrt(n[4 * i] * n[4 * i] + n[4 * i + 1] * n[4 * i + 1] + n[4 * i + 2] * n[4 * i + 2]);
    const float column = std::sqrt(n[i] * n[i] + n[4 + i] * n[4 + i] + n[8 + i] * n[8 + i]);
    uniform = uniform && std::fabs(row - object->scale) < 0.01f && std::fabs(column - object->scale) < 0.01f;
  }
  object->uniform = uniform;
}

}  // namespace

int32_t S3DCollision::PushTransformation() {
  states_.Append(SavedState{userData_, thickness_, classWord_});
  return S3DRenderBuffer::PushTransformation();
}

int32_t S3DCollision::PopTransformation() {
  if (states_.count > 0) {
    // The reference stays good after the count drops, because shrinking the count neither frees
    // nor overwrites the item.
    const SavedState &state = states_.items[--states_.count];
    userData_ = state.userData;
    thickness_ = state.thickness;
    classWord_ = state.classWord;
  }
  return S3DRenderBuffer::PopTransformation();
}

int32_t S3DCollision::ResetTransformation() {
  states_.count = 0;
  userData_ = nullptr;
  thickness_ = 0.0f;
  // The initial word is bit 22, which reads back as user class mask 1 with no scene class set.
  classWord_ = kInitialClassWord;
  S3DRenderBuffer::ResetTransformation();
  return 0;
}

int32_t S3DCollision::ClearBuffer() {
  SSystem::SCriticalSection::ScopedLock lock(&GetLock());
  const int32_t result = S3DRenderBuffer::ClearBuffer();
  // This releases the memory behind the tree, the object list and the pending nodes, so the root
  // and those counts must be reset before the lock is released. The arrays keep their capacity.
  scratch_.FreeAll();
  root_ = nullptr;
  objects_.count = 0;
  idMap_.count = 0;
  pending_.count = 0;
  userData_ = nullptr;
  return result;
}

bool S3DCollision::GetBoundingSphere(double centre[3], double &radius) {
  // An empty tree leaves both outputs untouched. Shapes still pending in an open batch are not
  // covered by the root.
  if (root_ == nullptr) return false;
  for (int i = 0; i < 3; ++i) centre[i] = root_->centre[i];
  radius = root_->radius;
  return true;
}

void *S3DCollision::AllocateScratch(uint64_t bytes) {
  void *memory = scratch_.Allocate(bytes);
  // Blocks given out again after a clear keep their old bytes.
  if (memory != nullptr) std::memset(memory, 0, bytes);
  return memory;
}

S3DCollision::Node *S3DCollision::NewNode() { return static_cast<Node *>(AllocateScratch(sizeof(Node))); }

S3DCollisionObject *S3DCollision::NewObject(uint32_t kind, uint64_t userValue) {
  auto *object = static_cast<S3DCollisionObject *>(AllocateScratch(sizeof(S3DCollisionObject)));
  if (object == nullptr || !objects_.Append(object)) return nullptr;
  object->kind = kind;
  object->thickness = thickness_;
  object->userValue = userValue;
  // The id is the slot the caller fills next in idMap_, so each adder must append exactly one
  // entry after this. With 3 ids and 5 objects, the new object gets id 3 and idMap_[3] becomes 5.
  object->id = idMap_.count;
  object->userData = userData_;
  object->classWord = classWord_;
  return object;
}

void S3DCollision::SetObjectTransform(S3DCollisionObject *object) {
  double matrix[9], position[3];
  GetMatrixTransformation(matrix, position, nullptr, nullptr);
  for (int r = 0; r < 3; ++r) {
    object->translation[r] = position[r];
    for (int c = 0; c < 3; ++c) object->matrix[4 * r + c] = static_cast<float>(matrix[3 * r + c]);
    object->matrix[4 * r + 3] = 0.0f;
  }
  // Inverted from the matrix already narrowed to float, so the two stored frames match. SetScale
  // reads the inverse and has to come after it.
  InvertFrame(object->matrix, object->inverse);
  SetScale(object);
}

void S3DCollision::LinkObject(S3DCollisionObject *object) {
  Node *node = NewNode();
  if (node == nullptr) return;
  double matrix[9], position[3];
  GetMatrixTransformation(matrix, position, nullptr, nullptr);
  const double r = object->localRadius;
  double extent[3];
  for (int i = 0; i < 3; ++i) {
    const double *row = matrix + 3 * i;
    node->centre[i] = row[0] * object->localCentre[0] + row[1] * object->localCentre[1] +
                      row[2] * object->localCentre[2] + position[i];
    extent[i] = (row[0] + row[1] + row[2]) * r;
  }
  node->radius = std::sqrt(extent[0] * extent[0] + extent[1] * extent[1] + extent[2] * extent[2]);
  node->object = object;
  object->node = node;
  if (batchDepth_ < 1) {
    AttachNodeTree(node);
  } else {
    // AttachNodeTree refits what it inserts; a node held back for the batch gets its sphere here
    // instead.
    RefitNode(node);
    pending_.Append(node);
  }
}

// The radius test is written as a negated comparison so that NaN is refused along with zero and
// negative values.
int32_t S3DCollision::AddSolidSphere(const float centre[3], uint64_t userValue, float radius) {
  // A non-finite shape would spread into every node sphere above it and spoil later queries.
  if (!(radius > 0.0f) || !std::isfinite(radius) || !AllFinite(centre, 3)) return 1;
  SSystem::SCriticalSection::ScopedLock lock(&GetLock());
  S3DCollisionObject *object = NewObject(S3DCollisionObject::kSphere, userValue);
  if (object == nullptr) return 1;
  SetObjectTransform(object);
  std::memcpy(object->localCentre, centre, sizeof object->localCentre);
  object->localRadius = radius + thickness_;
  // Done before linking: while no node points at the object, taking it back is just lowering the
  // list count.
  if (!idMap_.Append(objects_.count - 1)) {
    DropLastObject();
    return 1;
  }
  LinkObject(object);
  return 0;
}

int32_t S3DCollision::AddSolidCube(const float centre[3], const float halfSize[3], uint64_t userValue) {
  // Only the magnitude counts, so negative half sizes pass. NaN fails the negated comparison, and
  // a zero size would leave the frame without an inverse.
  for (int i = 0; i < 3; ++i)
    if (!(std::fabs(halfSize[i]) >= 1e-8f)) return 1;
  if (!AllFinite(halfSize, 3) || !AllFinite(centre, 3)) return 1;
  SSystem::SCriticalSection::ScopedLock lock(&GetLock());
  S3DCollisionObject *object = NewObject(S3DCollisionObject::kCube, userValue);
  if (object == nullptr) return 1;
  if (!idMap_.Append(objects_.count - 1)) {
    DropLastObject();
    return 1;
  }
  // Pushed only after the last step that can refuse, so no early return leaves an extra state on
  // the stack.
  PushTransformation();
  const double scale[9] = {halfSize[0], 0, 0, 0, halfSize[1], 0, 0, 0, halfSize[2]};
  const double position[3] = {centre[0], centre[1], centre[2]};
  // The half size and centre go into the object's frame, which lets the cube be the box from -1 to
  // 1 in local space. With half size 2 and centre 5 on an axis, its faces land at 3 and 7 before
  // the outer transformation.
  AppendMatrixTransformation(scale, position, nullptr, 0);
  SetObjectTransform(object);
  object->localRadius = 2.0f * thickness_ +
                        std::sqrt(halfSize[0] * halfSize[0] + halfSize[1] * halfSize[1] + halfSize[2] * halfSize[2]);
  LinkObject(object);
  PopTransformation();
  return 0;
}

int32_t S3DCollision::AddColliderObject(S3DCollider *collider, const float matrix[16], uint64_t userValue) {
  // A set inside itself would send every query round without end.
  if (collider == nullptr || collider == static_cast<S3DCollider *>(this)) return 1;
  // Element 15 divides the other elements below, so an unusable divisor is refused before anything
  // is added.
  if (matrix != nullptr && (!std::isfinite(matrix[15]) || matrix[15] == 0.0f)) return 1;
  SSystem::SCriticalSection::ScopedLock lock(&GetLock());
  S3DCollisionObject *object = NewObject(S3DCollisionObject::kNestedCollider, userValue);
  if (object == nullptr) return 1;
  if (!idMap_.Append(objects_.count - 1)) {
    DropLastObject();
    return 1;
  }
  if (matrix != nullptr) {
    const float w = matrix[15];
    float m[9], t[3];
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) m[3 * r + c] = matrix[4 * r + c] / w;
      t[r] = matrix[4 * r + 3] / w;
    }
    double base[9], basePosition[3];
    GetMatrixTransformation(base, basePosition, nullptr, nullptr);
    // The given matrix applies first and the current transformation second. With element 15 equal
    // to 2 and element 3 equal to 6, t[0] is 3; a current scale of 2 and position of 10 then put
    // it at 16.
    for (int r = 0; r < 3; ++r) {
      const float b0 = static_cast<float>(base[3 * r]), b1 = static_cast<float>(base[3 * r + 1]),
                  b2 = static_cast<float>(base[3 * r + 2]);
      for (int c = 0; c < 3; ++c) object->matrix[4 * r + c] = b0 * m[c] + b1 * m[3 + c] + b2 * m[6 + c];
      object->matrix[4 * r + 3] = 0.0f;
      object->translation[r] = static_cast<double>(b0 * t[0] + b1 * t[1] + b2 * t[2] + static_cast<float>(basePosition[r]));
    }
    InvertFrame(object->matrix, object->inverse);
    SetScale(object);
  } else {
    SetObjectTransform(object);
  }
  double centre[3] = {0, 0, 0}, radius = 0;
  // The outputs are zeroed again on failure, since a collider may have written to them before
  // answering false.
  if (!collider->GetBoundingSphere(centre, radius)) {
    centre[0] = centre[1] = centre[2] = 0;
    radius = 0;
  }
  for (int i = 0; i < 3; ++i) object->localCentre[i] = static_cast<float>(centre[i]);
  // The factor leaves a margin far above the rounding of the radius to float: thickness 0.5 and
  // radius 10 give 11.011.
  object->localRadius = (2.0f * thickness_ + static_cast<float>(radius)) * 1.001f;
  object->nestedCollider = collider;
  LinkObject(object);
  return 0;
}

void S3DCollision::BeginBatchBuild() {
  SSystem::SCriticalSection::ScopedLock lock(&GetLock());
  // The depth stops at the type's limit, as signed overflow is undefined.
  if (batchDepth_ == INT32_MAX) return;
  if (batchDepth_++ == 0) pending_.count = 0;
}

// An unmatched close takes the depth below zero: shapes then go into the tree at once, and an
// open starts a batch again only once it brings the depth back above zero.
void S3DCollision::EndBatchBuild() {
  SSystem::SCriticalSection::ScopedLock lock(&GetLock());
  if (batchDepth_ == INT32_MIN) return;
  // Compares the depth before the decrement, so only the step from 1 to 0 builds. Two opens and
  // two closes run 1, 2, 1, 0, and the tree is built at the second close.
  if (batchDepth_-- == 1) {
    AttachNodeTree(BuildNodeTree(pending_));
    pending_.count = 0;
  }
}

}  // namespace MovenaGL
