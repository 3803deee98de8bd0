/*
 * Answers class questions for a machine object that stands for a render context. Its own class
 * chain is tried first and the wrapped context second, so one object can be taken as either. The
 * owner kind adds its own class and deletes the context at the end.
 */
#include "bindings/lindrel/natives/render_context_object.h"

const BSLClassRecord BVSMovena2::RenderContextObject::kClassRecord{
    "BVSMovena2::RenderContextObject", &BVSMovena2::BVSVolatileObject::kClassRecord, nullptr};
const BSLClassRecord BVSMovena2::RenderContextOwnerObject::kClassRecord{
    "BVSMovena2::RenderContextOwnerObject", &BVSMovena2::RenderContextObject::kClassRecord, nullptr};

namespace BVSMovena2 {

namespace {
// The wrapped context as the root object the class questions are asked of; null when there is
// none or the context is the object itself.
BSLObject *RenderWrappedRoot(MovenaGL::S3DRenderContextInterface *context, const BSLObject *self) {
  if (context == nullptr) return nullptr;
  // The step through the paint context interface names which base path leads to the root object.
  auto *root = static_cast<BSLObject *>(static_cast<MovenaGL::MGLPaintContextInterface *>(context));
  return root == self ? nullptr : root;
}
}  // namespace

const BSLClassRecord *RenderContextObject::GetRuntimeClass() const { return &kClassRecord; }
const char *RenderContextObject::GetClassName() const { return kClassRecord.name; }
const BSLClassRecord *RenderContextOwnerObject::GetRuntimeClass() const { return &kClassRecord; }
const char *RenderContextOwnerObject::GetClassName() const { return kClassRecord.name; }

RenderContextObject::~RenderContextObject() = default;

bool RenderContextObject::IsKindOf(const BSLClassRecord *cls) const {
  if (cls == nullptr) return false;
  // The virtual GetRuntimeClass also matches a derived object's own class.
  if (cls == GetRuntimeClass() || cls == &kClassRecord || BVSVolatileObject::IsKindOf(cls)) return true;
  const BSLObject *root = RenderWrappedRoot(context_, this);
  return root != nullptr && root->IsKindOf(cls);
}

void *RenderContextObject::DynamicCast(const BSLClassRecord *cls) {
  if (cls == nullptr) return nullptr;
  if (cls == GetRuntimeClass() || cls == &kClassRecord) return this;
  if (void *own = BVSVolatileObject::DynamicCast(cls)) return own;
  BSLObject *root = RenderWrappedRoot(context_, this);
  // The pointer may belong to the wrapped context, not to this object, so it is good only while
  // that context lives.
  return root != nullptr ? root->DynamicCast(cls) : nullptr;
}

bool RenderContextOwnerObject::IsKindOf(const BSLClassRecord *cls) const {
  return cls != nullptr && (cls == &kClassRecord || RenderContextObject::IsKindOf(cls));
}

void *RenderContextOwnerObject::DynamicCast(const BSLClassRecord *cls) {
  // A null class fails this comparison and is turned down in the base.
  return cls == &kClassRecord ? this : RenderContextObject::DynamicCast(cls);
}

RenderContextOwnerObject::~RenderContextOwnerObject() {
  // A detached owner holds null here, and deleting null does nothing.
  delete context_;
  context_ = nullptr;
}

}  // namespace BVSMovena2
