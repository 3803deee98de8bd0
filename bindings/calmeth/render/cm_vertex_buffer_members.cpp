// The callbacks of `VertexBuffer` that forward to the engine vertex buffer as they are.
#include "bindings/calmeth/render/cm_vertex_buffer_members.h"

#include "bindings/calmeth/cm_engine_argument.h"
#include "bindings/calmeth/render/cm_render_buffer_members.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/native/cm_native_object.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "common/movenagl/render/material/s3d_material.h"

namespace Calmeth {

namespace vertex_buffer_members {

using MovenaGL::S3DVertexBufferInterface;

// Carries script calls on a `VertexBuffer` over to the engine's vertex buffer. Construct makes the
// engine object and attaches it to the script value; the other callbacks first get it back through
// VertexThis, and return null without calling the engine when that fails. Arguments are then read
// by position, arrays are matched against the counts passed beside them, and an engine status of 0
// is answered as true. MemberArray does the same size check for arrays that sit in the members of
// a script object.
S3DVertexBufferInterface *VertexThis(CMContext *ctx, CMObject *self) {
  return ResolveEngineThis<S3DVertexBufferInterface>(ctx, self, CMThisForm::kPlain, L"VertexBuffer", nullptr);
}

// Wraps the member in a one-element argument list, so that it passes through the same size check
// as a direct array argument. The pointer is borrowed: it is good only while the object still
// holds that member, so use it before anything replaces the member.
uint8_t *MemberArray(CMContext *ctx, CMObject *object, const wchar_t *name, int64_t count, uint64_t size) {
  CMObject *member = object->GetMember(ctx, name);
  // A failed lookup must not leave an exception pending for the script: a missing member is
  // answered with null alone.
  ctx->ClearPendingException();
  if (member == nullptr) return nullptr;
  CMObject *list[1] = {member};
  // The object keeps the member, and so its buffer, alive after this reference goes.
  uint8_t *bytes = ArrayArgument(CMNativeArguments(list, 1), 0, count, size);
  ctx->ReleaseObject(member);
  return bytes;
}

CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMNativeObject *wrapper = WrapperConstructorThis(ctx, self, L"VertexBuffer");
  if (wrapper != nullptr) {
    // The cast picks the render buffer base before the pointer is handed over, the same base that
    // NewReferenceVariantBuffer wraps. The wrapper takes ownership, so nothing is deleted here.
    // Without a wrapper no engine buffer is made, which leaves nothing to leak.
    AttachOwnedObject(wrapper, static_cast<MovenaGL::S3DRenderBufferInterface *>(new MovenaGL::S3DVertexBuffer()));
  }
  return nullptr;
}

CMObject *GetBufferControlFlags(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  S3DVertexBufferInterface *buffer = VertexThis(ctx, self);
  return buffer != nullptr ? ctx->NewInteger(buffer->GetBufferControlFlags(), 7) : nullptr;
}

CMObject *SetBufferControlFlags(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DVertexBufferInterface *buffer = VertexThis(ctx, self);
  // The script integer is cut to its low 32 bits, so -1 sets all 32 flags.
  if (buffer != nullptr) buffer->SetBufferControlFlags(static_cast<uint32_t>(CMNativeArguments(arguments, count).GetInteger(0)));
  return nullptr;
}

CMObject *GetDefaultMaterial(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  S3DVertexBufferInterface *buffer = VertexThis(ctx, self);
  // The final false leaves ownership with the engine side: dropping the script value must not
  // destroy the material.
  return buffer != nullptr ? NewWrappedResult(ctx, L"Material", buffer->GetDefaultMaterial(), false) : nullptr;
}

CMObject *AttachDefaultMaterial(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DVertexBufferInterface *buffer = VertexThis(ctx, self);
  if (buffer != nullptr) buffer->AttachDefaultMaterial(EngineArgumentAs<MovenaGL::S3DMaterial>(CMNativeArguments(arguments, count), 0));
  return nullptr;
}

CMObject *GetMeshCount(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  S3DVertexBufferInterface *buffer = VertexThis(ctx, self);
  return buffer != nullptr ? ctx->NewInteger(static_cast<int64_t>(buffer->GetMeshCount()), 7) : nullptr;
}

// Arguments 2 and 3 give the index and vertex counts, and these set how many bytes each array must
// cover. An array that falls short becomes a null pointer, so the engine is not given an address
// with too few bytes behind it.
CMObject *UpdatePrimitiveList(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DVertexBufferInterface *buffer = VertexThis(ctx, self);
  if (buffer == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  const int64_t indices = Signed32Argument(args, 2);
  const int64_t vertices = Signed32Argument(args, 3);
  // Tested while still signed: cast to uint64_t, a count of -1 would become 18446744073709551615.
  if (indices < 0 || vertices < 0) return ctx->NewBoolean(false);
  // With 6 indices and 4 vertices, arguments 4 and 5 must cover 64 bytes each, 6 and 7 must cover
  // 32 bytes each, and argument 8 must cover 24.
  return ctx->NewBoolean(
      buffer->UpdateIndexedPrimitiveList(
          Signed32Argument(args, 0), static_cast<uint32_t>(args.GetInteger(1)), static_cast<uint64_t>(indices),
          static_cast<uint64_t>(vertices), reinterpret_cast<const float *>(ArrayArgument(args, 4, vertices, 16)),
          reinterpret_cast<const float *>(ArrayArgument(args, 5, vertices, 16)),
          reinterpret_cast<const float *>(ArrayArgument(args, 6, vertices, 8)),
          reinterpret_cast<const uint32_t *>(ArrayArgument(args, 7, vertices, 8)),
          reinterpret_cast<const uint32_t *>(ArrayArgument(args, 8, indices, 4))) == 0);
}

CMObject *AllocateMorphing(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DVertexBufferInterface *buffer = VertexThis(ctx, self);
  if (buffer == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  const int64_t targets = Signed32Argument(args, 1);
  // A negative target count is refused before the unsigned cast would turn it into a huge one.
  if (targets < 0) return ctx->NewBoolean(false);
  return ctx->NewBoolean(buffer->AllocateMorphing(Signed32Argument(args, 0), static_cast<uint64_t>(targets)) == 0);
}

// The vertex count in argument 2 sizes the four arrays after it, with the same element sizes as in
// UpdatePrimitiveList: 16, 16, 8 and 8 bytes. For 10 vertices that is 160, 160, 80 and 80 bytes.
CMObject *SetMorphingTargetMesh(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DVertexBufferInterface *buffer = VertexThis(ctx, self);
  if (buffer == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  const int64_t vertices = Signed32Argument(args, 2);
  if (vertices < 0) return ctx->NewBoolean(false);
  return ctx->NewBoolean(buffer->SetMorphingTargetMesh(
                             Signed32Argument(args, 0), static_cast<uint64_t>(Signed32Argument(args, 1)),
                             static_cast<uint64_t>(vertices),
                             reinterpret_cast<const float *>(ArrayArgument(args, 3, vertices, 16)),
                             reinterpret_cast<const float *>(ArrayArgument(args, 4, vertices, 16)),
                             reinterpret_cast<const float *>(ArrayArgument(args, 5, vertices, 8)),
                             reinterpret_cast<const uint32_t *>(ArrayArgument(args, 6, vertices, 8))) == 0);
}

// Takes one float per vertex, so 10 vertices need 40 bytes in argument 3.
CMObject *SetMorphingTargetWeight(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DVertexBufferInterface *buffer = VertexThis(ctx, self);
  if (buffer == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  const int64_t vertices = Signed32Argument(args, 2);
  if (vertices < 0) return ctx->NewBoolean(false);
  return ctx->NewBoolean(buffer->SetMorphingTargetWeight(
                             Signed32Argument(args, 0), static_cast<uint64_t>(Signed32Argument(args, 1)),
                             static_cast<uint64_t>(vertices),
                             reinterpret_cast<const float *>(ArrayArgument(args, 3, vertices, 4))) == 0);
}

CMObject *CreateVariantBuffer(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  S3DVertexBufferInterface *buffer = VertexThis(ctx, self);
  if (buffer == nullptr) return nullptr;
  // The engine gives the variant buffer to the caller: the value owns it.
  return NewWrappedResult(ctx, L"VertexVariantBuffer", buffer->CreateVariantBuffer(), true);
}

CMObject *NewReferenceVariantBuffer(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  S3DVertexBufferInterface *buffer = VertexThis(ctx, self);
  if (buffer == nullptr) return nullptr;
  S3DVertexBufferInterface *reference = buffer->NewReferenceVariantBuffer();
  // The cast gives NewWrappedResult the render buffer base of the new object. The value owns the
  // reference buffer itself, while the geometry stays with self.
  CMObject *made =
      NewWrappedResult(ctx, L"VertexVariantBuffer", static_cast<MovenaGL::S3DRenderBufferInterface *>(reference), true);
  // The reference draws this buffer's geometry without owning it: the value keeps it alive.
  if (auto *wrapper = BSLCast<CMNativeObject>(made)) wrapper->HoldObject(self);
  return made;
}

// Answers false without calling the engine when argument 0 is not a variant buffer. An omitted
// argument 2 is passed as -1, the same default that enableToRenderMesh declares for its end index.
CMObject *UpdateVertexVariant(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DVertexBufferInterface *buffer = VertexThis(ctx, self);
  if (buffer == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  auto *variant = EngineArgumentAs<MovenaGL::S3DVertexVariantBuffer>(args, 0);
  if (variant == nullptr) return ctx->NewBoolean(false);
  return ctx->NewBoolean(buffer->UpdateVertexVariant(variant, Signed32Argument(args, 1), Signed32Argument(args, 2, -1)) == 0);
}

CMObject *ClearBuffer(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  if (S3DVertexBufferInterface *buffer = VertexThis(ctx, self)) buffer->ClearBuffer();
  return nullptr;
}

// Sends the two corners back through structure arguments of three floats, 12 bytes each. An output
// that is missing or too small is skipped without changing the answer, so a script may ask for one
// corner alone.
CMObject *GetCircumscribedParallelepiped(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DVertexBufferInterface *buffer = VertexThis(ctx, self);
  if (buffer == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  // Both corners start at zero because they are copied out even when the engine reports that it
  // found no box.
  float minimum[3] = {0, 0, 0};
  float maximum[3] = {0, 0, 0};
  const bool found = buffer->GetCircumscribedParallelepiped(minimum, maximum);
  if (uint8_t *out = StructureArgument(args, 0, 12)) std::memcpy(out, minimum, 12);
  if (uint8_t *out = StructureArgument(args, 1, 12)) std::memcpy(out, maximum, 12);
  return ctx->NewBoolean(found);
}

CMObject *CountOfTotalPolygons(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  S3DVertexBufferInterface *buffer = VertexThis(ctx, self);
  return buffer != nullptr ? ctx->NewInteger(static_cast<int64_t>(buffer->CountOfTotalPolygons()), 7) : nullptr;
}

CMObject *CountOfTotalVertices(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  S3DVertexBufferInterface *buffer = VertexThis(ctx, self);
  return buffer != nullptr ? ctx->NewInteger(static_cast<int64_t>(buffer->CountOfTotalVertices()), 7) : nullptr;
}

CMObject *EnableMultiInstancingMode(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DVertexBufferInterface *buffer = VertexThis(ctx, self);
  if (buffer == nullptr) return nullptr;
  // The answer tells whether the switch succeeded, not which mode is now on; IsMultiInstancingMode
  // tells that.
  return ctx->NewBoolean(buffer->EnableMultiInstancingMode(CMNativeArguments(arguments, count).GetBoolean(0)) == 0);
}

CMObject *IsMultiInstancingMode(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  S3DVertexBufferInterface *buffer = VertexThis(ctx, self);
  return buffer != nullptr ? ctx->NewBoolean(buffer->IsMultiInstancingMode()) : nullptr;
}

CMObject *ClearAllInstance(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  S3DVertexBufferInterface *buffer = VertexThis(ctx, self);
  return buffer != nullptr ? ctx->NewBoolean(buffer->ClearAllInstance() == 0) : nullptr;
}

// Needs a variant buffer, a matrix of 64 bytes (16 floats) and a colour of 8 bytes. The engine is
// given pointers into the script's own structures, not copies.
CMObject *AddInstanceVariant(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DVertexBufferInterface *buffer = VertexThis(ctx, self);
  if (buffer == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  auto *variant = EngineArgumentAs<MovenaGL::S3DVertexVariantBuffer>(args, 0);
  const uint8_t *matrix = StructureArgument(args, 1, 64);
  const uint8_t *colour = StructureArgument(args, 2, 8);
  // All three are tested together before the call, so a bad argument adds no instance.
  if (variant == nullptr || matrix == nullptr || colour == nullptr) return ctx->NewBoolean(false);
  return ctx->NewBoolean(buffer->AddInstanceVariant(variant, reinterpret_cast<const float *>(matrix),
                                                    reinterpret_cast<const MovenaGL::Color3D *>(colour)) == 0);
}

}  // namespace vertex_buffer_members

}  // namespace Calmeth
