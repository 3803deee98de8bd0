// `VertexBuffer`'s primitive buffers: engine memory a script fills through views, then adds or
// frees. What was allocated stays on this side (the members are script-writable), the views go
// empty when the memory passes to the engine or is freed, and an allocation the script
// abandons is freed when its object goes, so the buffer's lock is never left held.
#include <thread>

#include "bindings/calmeth/cm_engine_argument.h"
#include "bindings/calmeth/render/cm_vertex_buffer_members.h"
#include "calmeth/corelib/cm_structured_pointer_class.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/memory/cm_array_buffer.h"
#include "calmeth/values/memory/cm_element_type.h"
#include "calmeth/values/native/cm_native_object.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "system/object/s_reference.h"

namespace Calmeth {

namespace vertex_buffer_members {

namespace {

using MovenaGL::PrimitiveBuffer;
using MovenaGL::S3DVertexBufferInterface;

constexpr const wchar_t *kMembers[5] = {L"pvVertex", L"pvNormal", L"pvUVMap", L"pColor", L"pIndexedList"};

class PrimitiveAllocation : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(PrimitiveAllocation)

 public:
  enum class State { kLocked, kUnlocked, kDone };

  PrimitiveAllocation(CMObject *bufferValue, S3DVertexBufferInterface *buffer, const PrimitiveBuffer &record,
                      int64_t indices, int64_t vertices)
      : buffer_(static_cast<MovenaGL::S3DRenderBufferInterface *>(buffer)),
        bufferValue_(bufferValue),
        record_(record),
        indices_(indices),
        vertices_(vertices) {
    CMObject::AddRef(bufferValue_);
  }
  ~PrimitiveAllocation() override {
    // An allocation still holding the buffer's lock can only be released on the thread that
    // took it; elsewhere that thread's lock is its own to end.
    if (state_ == State::kUnlocked || (state_ == State::kLocked && thread_ == std::this_thread::get_id())) Free();
    EmptyViews();
    for (CMArrayBuffer *&view : views_) {
      if (view != nullptr) CMObject::ReleaseDirect(view);
      view = nullptr;
    }
    CMObject::ReleaseDirect(bufferValue_);
  }

  S3DVertexBufferInterface *Buffer() {
    SSystem::SObject *target = buffer_.GetTarget();
    return target != nullptr ? BSLCast<S3DVertexBufferInterface>(target) : nullptr;
  }
  bool IsFor(S3DVertexBufferInterface *buffer) { return state_ != State::kDone && Buffer() == buffer; }
  const PrimitiveBuffer &Record() const { return record_; }
  bool Holds(int64_t indices, int64_t vertices) const {
    return indices >= 0 && vertices >= 0 && indices <= indices_ && vertices <= vertices_;
  }
  void Keep(int i, CMArrayBuffer *view) {
    CMObject::AddRef(view);
    views_[i] = view;
  }
  void EmptyViews() {
    for (CMArrayBuffer *view : views_) {
      if (view != nullptr) view->Borrow(nullptr, 0);
    }
  }
  // The engine took the memory (done) or refused it (still ours, unlocked).
  void Added(bool taken) {
    state_ = taken ? State::kDone : State::kUnlocked;
    EmptyViews();
  }
  int32_t Free() {
    int32_t result = 0;
    if (state_ != State::kDone) {
      if (S3DVertexBufferInterface *buffer = Buffer()) result = buffer->FreePrimitiveBuffer(&record_);
    }
    state_ = State::kDone;
    EmptyViews();
    return result;
  }

 private:
  SSystem::SSyncReference buffer_;
  CMObject *bufferValue_;  // keeps an owned engine buffer alive while its memory is out
  PrimitiveBuffer record_;
  int64_t indices_;
  int64_t vertices_;
  State state_ = State::kLocked;
  std::thread::id thread_ = std::this_thread::get_id();
  CMArrayBuffer *views_[5] = {};
};

BSL_IMPLEMENT_RUNTIME_CLASS(PrimitiveAllocation, "Calmeth::PrimitiveAllocation", SSystem::SObject)

PrimitiveAllocation *AllocationOf(CMObject *object) {
  auto *holder = BSLCast<CMNativeObject>(object);
  SSystem::SObject *engine = holder != nullptr ? holder->GetNativeObject() : nullptr;
  return engine != nullptr ? BSLCast<PrimitiveAllocation>(engine) : nullptr;
}

CMObject *NewView(CMContext *ctx, int i, CMArrayBuffer *view) {
  static constexpr const wchar_t *kClasses[4] = {L"Vector3D4", L"Vector3D4", L"Vector2D", L"Color3D"};
  if (i == 4) return ctx->NewTypedArrayPointer(view, kElementUint32, 0, -1);
  auto *cls = BSLCast<CMStructuredPointerClass>(static_cast<CMObject *>(ctx->FindClass(kClasses[i])));
  if (cls == nullptr) {
    CMObject::ReleaseDirect(view);
    return nullptr;
  }
  return ctx->NewStructuredPointer(cls, view, 0, -1);
}

}  // namespace

CMObject *AllocatePrimitiveBuffer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DVertexBufferInterface *buffer = VertexThis(ctx, self);
  if (buffer == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  auto *holder = BSLCast<CMNativeObject>(args.GetObject(0));
  if (holder == nullptr) return ctx->NewBoolean(false);
  const auto type = static_cast<int32_t>(args.GetInteger(1));
  const int64_t indices = Signed32Argument(args, 2);
  const int64_t vertices = Signed32Argument(args, 3);
  if (indices < 0 || vertices < 0) return ctx->NewBoolean(false);
  // A second allocation on the same object ends the first.
  if (PrimitiveAllocation *previous = AllocationOf(holder)) previous->Free();
  PrimitiveBuffer record{};
  if (buffer->AllocatePrimitiveBuffer(&record, type, static_cast<uint64_t>(indices), static_cast<uint64_t>(vertices)) != 0) {
    return ctx->NewBoolean(false);
  }
  auto *allocation = new PrimitiveAllocation(self, buffer, record, indices, vertices);
  AttachOwnedObject(holder, allocation);
  void *const addresses[5] = {record.pvVertex, record.pvNormal, record.pvUVMap, record.pColor, record.pIndexedList};
  const uint64_t lengths[5] = {static_cast<uint64_t>(vertices) * 16, static_cast<uint64_t>(vertices) * 16,
                               static_cast<uint64_t>(vertices) * 8, static_cast<uint64_t>(vertices) * 8,
                               static_cast<uint64_t>(indices) * 4};
  for (int i = 0; i < 5; ++i) {
    CMObject *value = nullptr;
    if (addresses[i] != nullptr) {
      auto *view = new CMArrayBuffer(ctx->GetCachedClass(kCachedArrayBuffer));
      view->Borrow(static_cast<uint8_t *>(addresses[i]), lengths[i]);
      allocation->Keep(i, view);
      value = NewView(ctx, i, view);
    }
    if (value == nullptr) continue;
    ctx->ReleaseObject(holder->SetMember(ctx, kMembers[i], value));  // takes the value
    ctx->ClearPendingException();
  }
  return ctx->NewBoolean(true);
}

CMObject *AddPrimitiveBuffer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DVertexBufferInterface *buffer = VertexThis(ctx, self);
  if (buffer == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  PrimitiveAllocation *allocation = count >= 4 ? AllocationOf(args.GetObject(3)) : nullptr;
  // Only memory this buffer handed out, and not yet added or freed, can be added.
  if (allocation == nullptr || !allocation->IsFor(buffer)) return ctx->NewBoolean(false);
  const int64_t indices = Signed32Argument(args, 4);
  const int64_t vertices = count >= 6 ? Signed32Argument(args, 5) : 0;
  auto *material = EngineArgumentAs<MovenaGL::S3DMaterial>(args, 0);
  // The engine reads the allocated memory itself (never addresses the members may now hold),
  // and no more of it than was allocated.
  if (!allocation->Holds(indices, vertices)) return ctx->NewBoolean(false);
  PrimitiveBuffer record = allocation->Record();
  CMObject *object = args.GetObject(3);
  if (MemberArray(ctx, object, kMembers[1], vertices, 16) == nullptr) record.pvNormal = nullptr;
  if (MemberArray(ctx, object, kMembers[2], vertices, 8) == nullptr) record.pvUVMap = nullptr;
  if (MemberArray(ctx, object, kMembers[3], vertices, 8) == nullptr) record.pColor = nullptr;
  const int32_t result = buffer->AddPrimitiveBuffer(material, static_cast<uint32_t>(args.GetInteger(1)),
                                                    static_cast<int32_t>(args.GetInteger(2)), &record,
                                                    static_cast<uint64_t>(indices), static_cast<uint64_t>(vertices));
  allocation->Added(result == 0);
  return ctx->NewBoolean(result == 0);
}

CMObject *FreePrimitiveBuffer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DVertexBufferInterface *buffer = VertexThis(ctx, self);
  if (buffer == nullptr) return nullptr;
  PrimitiveAllocation *allocation = AllocationOf(CMNativeArguments(arguments, count).GetObject(0));
  if (allocation == nullptr) return ctx->NewBoolean(false);
  // After an add the memory is the engine's: nothing is left to free.
  if (!allocation->IsFor(buffer)) return ctx->NewBoolean(allocation->Buffer() == buffer);
  return ctx->NewBoolean(allocation->Free() == 0);
}

}  // namespace vertex_buffer_members

}  // namespace Calmeth
