// The callbacks of `RenderBuffer` that record transformations, shaders and primitives.
#include "bindings/calmeth/render/cm_render_buffer_members.h"

#include <cstring>

#include "bindings/calmeth/cm_engine_argument.h"
#include "bindings/calmeth/cm_structure_bytes.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/native/cm_native_object.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenagl/render/s3d_custom_shader.h"
#include "common/movenagl/render/s3d_render_buffer_interface.h"

namespace Calmeth {

using MovenaGL::S3DRenderBufferInterface;

// Unpacks script arguments for the render buffer callbacks and passes them to the engine object
// behind `this`. A callback first resolves that object through BufferThis and returns null when
// there is none. Structures and arrays are then read as raw bytes whose length has been checked,
// with 32-bit floats widened to double for the transformation calls. Where a callback answers with
// a boolean, an engine result of 0 becomes true. The set and append forms of the matrix call share
// Transformation, and ArrayArgument guards the size arithmetic for arrays that come with a
// separate count.
uint8_t *ArrayArgument(const CMNativeArguments &arguments, uint32_t i, int64_t count, uint64_t size) {
  // The division detects an overflow without performing it: with size 16, a count above UINT64_MAX
  // / 16 is refused, because the wrapped product could be small enough for a short array to pass.
  // A negative count is refused before the cast to unsigned can turn it into a large one. A size
  // of 0 skips the division.
  if (count < 0 || (size != 0 && static_cast<uint64_t>(count) > UINT64_MAX / size)) return nullptr;
  return StructureArgument(arguments, i, static_cast<uint64_t>(count) * size);
}

namespace render_buffer_members {

namespace {

// Shared body of the set and append callbacks; `append` only picks the engine call at the end. A
// matrix or position that is absent or too short raises nothing: the identity matrix or the zero
// vector stays in place.
CMObject *Transformation(CMContext *ctx, CMObject *self, CMObject **arguments, uint32_t count, bool append) {
  S3DRenderBufferInterface *buffer = BufferThis(ctx, self);
  if (buffer == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double position[3] = {0, 0, 0};
  // Nine 32-bit floats make the 36 bytes asked for, and the engine takes doubles. Element k starts
  // at byte 4 * k, so matrix[4] comes from bytes 16 to 19.
  if (const uint8_t *m = StructureArgument(args, 0, 36)) {
    for (int k = 0; k < 9; ++k) matrix[k] = LoadFloat(m + 4 * k);
  }
  if (const uint8_t *v = StructureArgument(args, 1, 12)) {
    for (int k = 0; k < 3; ++k) position[k] = LoadFloat(v + 4 * k);
  }
  MovenaGL::Color3D colour{};
  // `c` is kept so that a missing colour reaches the engine as a null pointer and not as a zeroed
  // colour. The check covers 8 bytes while the copy uses sizeof(colour), so the two must stay
  // equal.
  const uint8_t *c = StructureArgument(args, 2, 8);
  if (c != nullptr) std::memcpy(&colour, c, sizeof(colour));
  const auto transparency = static_cast<uint32_t>(args.GetInteger(3, 0));
  if (append) {
    buffer->AppendMatrixTransformation(matrix, position, c != nullptr ? &colour : nullptr, transparency);
  } else {
    buffer->SetMatrixTransformation(matrix, position, c != nullptr ? &colour : nullptr, transparency);
  }
  return nullptr;
}

}  // namespace

// Callers must test the result for null before using it. The type asked for is the one under which
// both constructors, for RenderBuffer and for RenderContext, attach their engine objects.
S3DRenderBufferInterface *BufferThis(CMContext *ctx, CMObject *self) {
  return ResolveEngineThis<S3DRenderBufferInterface>(ctx, self, CMThisForm::kPlain, L"RenderBuffer", nullptr);
}

// The vertex buffer is allocated only once the wrapper is known, because AttachOwnedObject is what
// takes charge of it; allocated earlier, it would leak on the null path.
CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMNativeObject *wrapper = WrapperConstructorThis(ctx, self, L"RenderBuffer");
  if (wrapper != nullptr) AttachOwnedObject(wrapper, static_cast<S3DRenderBufferInterface *>(new MovenaGL::S3DVertexBuffer()));
  return nullptr;
}

// The signed script integer is cast to unsigned, so -1 sets all 64 bits. GetShadingFlag makes the
// opposite cast on the way back.
CMObject *SetShadingFlag(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderBufferInterface *buffer = BufferThis(ctx, self);
  if (buffer != nullptr) buffer->SetShadingFlag(static_cast<uint64_t>(CMNativeArguments(arguments, count).GetInteger(0)));
  return nullptr;
}

CMObject *GetShadingFlag(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  S3DRenderBufferInterface *buffer = BufferThis(ctx, self);
  return buffer != nullptr ? ctx->NewInteger(static_cast<int64_t>(buffer->GetShadingFlag()), 7) : nullptr;
}

CMObject *AppendMatrixTransformation(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return Transformation(ctx, self, arguments, count, true);
}

CMObject *SetMatrixTransformation(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return Transformation(ctx, self, arguments, count, false);
}

// The arguments are places to write to, and each may be left out. The engine fills local values
// first, so a failed call leaves the script's structures untouched. The script gets null in both
// cases and cannot tell a failure from the return value.
CMObject *GetMatrixTransformation(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderBufferInterface *buffer = BufferThis(ctx, self);
  if (buffer == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  uint8_t *matrixOut = StructureArgument(args, 0, 36);
  uint8_t *positionOut = StructureArgument(args, 1, 12);
  uint8_t *colourOut = StructureArgument(args, 2, 8);
  uint8_t *transparencyOut = StructureArgument(args, 3, 4);
  double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double position[3] = {0, 0, 0};
  MovenaGL::Color3D colour{};
  uint32_t transparency = 0;
  // The colour is requested only when the script gave room for it, while matrix, position and
  // transparency are fetched regardless and dropped later if they have no destination.
  if (buffer->GetMatrixTransformation(matrix, position, colourOut != nullptr ? &colour : nullptr, &transparency) != 0) {
    return nullptr;
  }
  if (colourOut != nullptr) std::memcpy(colourOut, &colour, sizeof(colour));
  // The script's structures hold 4-byte floats, so the engine's doubles lose precision here: a
  // matrix set and read back can differ from the engine's own value.
  if (matrixOut != nullptr) {
    for (int k = 0; k < 9; ++k) StoreFloat(matrixOut + 4 * k, static_cast<float>(matrix[k]));
  }
  if (positionOut != nullptr) {
    for (int k = 0; k < 3; ++k) StoreFloat(positionOut + 4 * k, static_cast<float>(position[k]));
  }
  if (transparencyOut != nullptr) StoreUint32(transparencyOut, transparency);
  return nullptr;
}

// No depth is counted here, so keeping pushes and pops in pairs is left to the script and the
// engine.
CMObject *PushTransformation(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  if (S3DRenderBufferInterface *buffer = BufferThis(ctx, self)) buffer->PushTransformation();
  return nullptr;
}

CMObject *PopTransformation(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  if (S3DRenderBufferInterface *buffer = BufferThis(ctx, self)) buffer->PopTransformation();
  return nullptr;
}

CMObject *ResetTransformation(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  if (S3DRenderBufferInterface *buffer = BufferThis(ctx, self)) buffer->ResetTransformation();
  return nullptr;
}

// The shader pointer is not tested, so an argument that yields no shader is passed to the engine
// as null, and the engine's result decides the answer.
CMObject *AttachCustomShader(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderBufferInterface *buffer = BufferThis(ctx, self);
  if (buffer == nullptr) return nullptr;
  auto *shader = EngineArgumentAs<MovenaGL::S3DCustomShader>(CMNativeArguments(arguments, count), 0);
  return ctx->NewBoolean(buffer->AttachCustomShader(shader) == 0);
}

CMObject *GetCustomShader(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  S3DRenderBufferInterface *buffer = BufferThis(ctx, self);
  if (buffer == nullptr) return nullptr;
  return NewWrappedResult(ctx, L"CustomShader", buffer->GetCustomShader(), false);
}

CMObject *ResetCustomShaderUniform(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  S3DRenderBufferInterface *buffer = BufferThis(ctx, self);
  return buffer != nullptr ? ctx->NewBoolean(buffer->ResetCustomShaderUniform() == 0) : nullptr;
}

// Both counts are read before the arrays, because an array is accepted only when it covers its
// count. Three vertices need 48 bytes of positions, 48 of normals, 24 of texture coordinates and
// 24 of colours. A missing or short array goes on as null, not as a shortened list.
CMObject *AddPrimitiveList(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderBufferInterface *buffer = BufferThis(ctx, self);
  if (buffer == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  auto *material = EngineArgumentAs<MovenaGL::S3DMaterial>(args, 0);
  const auto flags = static_cast<uint32_t>(args.GetInteger(1));
  const auto type = static_cast<int32_t>(args.GetInteger(2));
  const int64_t indexCount = Signed32Argument(args, 3);
  const int64_t vertexCount = Signed32Argument(args, 4);
  // A negative count would reach the engine as a huge one: nothing is drawn instead.
  if (indexCount < 0 || vertexCount < 0) return ctx->NewBoolean(false);
  auto *positions = reinterpret_cast<const float *>(ArrayArgument(args, 5, vertexCount, 16));
  auto *normals = reinterpret_cast<const float *>(ArrayArgument(args, 6, vertexCount, 16));
  auto *uvs = reinterpret_cast<const float *>(ArrayArgument(args, 7, vertexCount, 8));
  auto *colours = reinterpret_cast<const uint32_t *>(ArrayArgument(args, 8, vertexCount, 8));
  // Sized by the index count and not by the vertex count: six indices over four vertices need 24
  // bytes here, while the positions need 64.
  auto *indices = reinterpret_cast<const uint32_t *>(ArrayArgument(args, 9, indexCount, 4));
  return ctx->NewBoolean(buffer->AddIndexedPrimitiveList(material, flags, type, static_cast<uint64_t>(indexCount),
                                                         static_cast<uint64_t>(vertexCount), positions, normals, uvs,
                                                         colours, indices) == 0);
}

// Only the instance count is checked for its sign. The range goes on as signed numbers, so an
// `end` the script leaves out arrives as -1.
CMObject *AddVertexBuffer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderBufferInterface *buffer = BufferThis(ctx, self);
  if (buffer == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  const auto flags = static_cast<uint32_t>(args.GetInteger(0));
  auto *source = EngineArgumentAs<MovenaGL::S3DVertexBufferInterface>(args, 1);
  const int64_t first = Signed32Argument(args, 2);
  const int64_t end = Signed32Argument(args, 3, -1);
  const int64_t instances = Signed32Argument(args, 4);
  if (instances < 0) return ctx->NewBoolean(false);
  // Each instance takes a 64-byte matrix and an 8-byte colour, so ten instances need 640 and 80
  // bytes. The sign test above must come first, since the count is cast to unsigned below.
  auto *matrices = reinterpret_cast<const float *>(ArrayArgument(args, 5, instances, 64));
  auto *colours = reinterpret_cast<const MovenaGL::Color3D *>(ArrayArgument(args, 6, instances, 8));
  // The script passes no material to this method, so the shared default goes in its place;
  // AddPrimitiveList takes one as its first argument.
  return ctx->NewBoolean(buffer->AddVertexBuffer(&MovenaGL::S3DMaterial::DefaultMaterial(), flags, source, first, end,
                                                 static_cast<uint64_t>(instances), matrices, colours) == 0);
}

CMObject *Flush(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  if (S3DRenderBufferInterface *buffer = BufferThis(ctx, self)) buffer->Flush();
  return nullptr;
}

}  // namespace render_buffer_members

}  // namespace Calmeth
