#include "bindings/lindrel/natives/paint_context_object.h"

#include <mutex>
#include <unordered_set>

#include "common/movenagl/paint/mgl_paint_buffer.h"

const BSLClassRecord BVSMovena2::PaintContextObject::kClassRecord{"BVSMovena2::PaintContextObject",
                                                                  &BVSMovena2::BVSVolatileObject::kClassRecord, nullptr};
const BSLClassRecord BVSMovena2::PaintContextOwnerObject::kClassRecord{
    "BVSMovena2::PaintContextOwnerObject", &BVSMovena2::PaintContextObject::kClassRecord, nullptr};

namespace BVSMovena2 {
namespace {

// The paint buffers alive, so that an image freed while one paints into it is detached first.
struct PaintBufferRegistry {
  std::mutex lock;
  std::unordered_set<MovenaGL::MGLPaintContextInterface *> buffers;
};
PaintBufferRegistry &PaintBuffers() {
  static PaintBufferRegistry *registry = new PaintBufferRegistry;
  return *registry;
}

}  // namespace

const BSLClassRecord *PaintContextObject::GetRuntimeClass() const { return &kClassRecord; }
const char *PaintContextObject::GetClassName() const { return kClassRecord.name; }
const BSLClassRecord *PaintContextOwnerObject::GetRuntimeClass() const { return &kClassRecord; }
const char *PaintContextOwnerObject::GetClassName() const { return kClassRecord.name; }

PaintContextObject::~PaintContextObject() = default;

bool PaintContextObject::IsKindOf(const BSLClassRecord *cls) const {
  if (cls == nullptr) return false;
  if (cls == GetRuntimeClass() || cls == &kClassRecord || BVSVolatileObject::IsKindOf(cls)) return true;
  const auto *context = static_cast<const BSLObject *>(context_);
  return context != nullptr && context != static_cast<const BSLObject *>(this) && context->IsKindOf(cls);
}

void *PaintContextObject::DynamicCast(const BSLClassRecord *cls) {
  if (cls == nullptr) return nullptr;
  if (cls == GetRuntimeClass() || cls == &kClassRecord) return this;
  if (void *own = BVSVolatileObject::DynamicCast(cls)) return own;
  auto *context = static_cast<BSLObject *>(context_);
  return context != nullptr && context != static_cast<BSLObject *>(this) ? context->DynamicCast(cls) : nullptr;
}

bool PaintContextOwnerObject::IsKindOf(const BSLClassRecord *cls) const {
  return cls != nullptr && (cls == &kClassRecord || PaintContextObject::IsKindOf(cls));
}

void *PaintContextOwnerObject::DynamicCast(const BSLClassRecord *cls) {
  return cls == &kClassRecord ? this : PaintContextObject::DynamicCast(cls);
}

PaintContextOwnerObject::PaintContextOwnerObject()
    : PaintContextObject(L"MovenaGL::PaintContext", new MovenaGL::MGLPaintBuffer) {
  PaintBufferRegistry &registry = PaintBuffers();
  std::lock_guard<std::mutex> hold(registry.lock);
  registry.buffers.insert(context_);
}

PaintContextOwnerObject::~PaintContextOwnerObject() {
  {
    PaintBufferRegistry &registry = PaintBuffers();
    std::lock_guard<std::mutex> hold(registry.lock);
    registry.buffers.erase(context_);
  }
  delete context_;
  context_ = nullptr;
}

void ForgetPaintTargets(MovenaGL::MGLImageObject *image) {
  if (image == nullptr) return;
  PaintBufferRegistry &registry = PaintBuffers();
  std::lock_guard<std::mutex> hold(registry.lock);
  for (MovenaGL::MGLPaintContextInterface *buffer : registry.buffers) {
    if (buffer->GetTargetImage() == image || buffer->GetTargetZBuffer() == image) buffer->DetachTargetImage();
  }
}

}  // namespace BVSMovena2
