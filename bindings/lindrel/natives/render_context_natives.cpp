// The RenderContext class natives: projection, camera, parallax, lights, shadow maps, fog and
// shading of a render context, and primitives recorded through its render buffer. Records
// are checked for their whole size before the context reads or writes them; a null record
// that the context would read or write is refused with the native's pointer message.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/render/buffer/s3d_render_types.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "common/movenagl/render/context/mgl_render_context_factory.h"
#include "common/movenagl/render/context/s3d_hybrid_render_context.h"
#include "common/movenagl/render/context/s3d_render_context_types.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenagl/render/s3d_custom_shader.h"
#include "bindings/lindrel/natives/graphics_natives.h"
#include "bindings/lindrel/natives/render_buffer_natives.h"
#include "bindings/lindrel/natives/render_context_object.h"
#include "vm/natives/family_support.h"
#include "vm/natives/native_tables.h"

namespace BVSMovena2 {
namespace {

using MovenaGL::Color3D;
using MovenaGL::S3DMaterial;
using MovenaGL::S3DRenderContextInterface;

// The wrapping object stores these pointers as they are, without a copy, so they have to stay
// valid as long as any object made here; string literals do.
constexpr const wchar_t *kRenderTypeName = L"MovenaGL::RenderContext";
constexpr const wchar_t *kHybridRenderTypeName = L"MovenaGL::HybridRenderContext";

// Turns the machine address in the first argument into the context it names. A null answer makes
// the calling native return its this-pointer message before it looks at any other argument, so the
// checks for records never run against a missing context.
S3DRenderContextInterface *RenderThis(ProcessorContext *context, uint64_t address) {
  return LookUpObject<S3DRenderContextInterface>(context, address);
}

// The member function is a template argument, so a wrapper needs to name just the method and its
// message. The setters below that have no answer to give pass kDrop; the others leave the default,
// kKeep, and their answer becomes the native's result.
template <auto Method, PlainAnswer Answer = PlainAnswer::kKeep>
const wchar_t *RenderPlain(ProcessorContext *c, uint64_t *a, const wchar_t *thisMessage) {
  return BufferPlain<S3DRenderContextInterface, Method, Answer>(c, a, thisMessage);
}

// An image argument: a missing handle or another kind of object is none, without a message.
MovenaGL::MGLImageObject *RenderImage(ProcessorContext *context, uint64_t address) {
  return LookUpObject<MovenaGL::MGLImageObject>(context, address);
}

// Both class factories ignore their arguments and ask for mode 0. The owner object takes the fresh
// context, so the context is destroyed with its machine object.
Object *NewRenderContextObject(ProcessorContext *, uint32_t) {
  return new RenderContextOwnerObject(kRenderTypeName, MovenaGL::mglCreateRenderContext(0));
}

Object *NewHybridRenderContextObject(ProcessorContext *, uint32_t) {
  return new RenderContextOwnerObject(kHybridRenderTypeName, new MovenaGL::S3DHybridRenderContext(0));
}

// Unlike the other natives here, this one takes no this pointer: args[0] is the mode, and the
// result is what RegisterNewObject answers for the new object. As in all these natives, a null
// return means the call was carried out, while a text return is the message of a refused call.
const wchar_t *RenderNative_NewContext(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  // The register is cut to its low 32 bits before the choice, so 0x100000001 also counts as mode
  // 1.
  const auto mode = static_cast<int32_t>(args[0]);
  // Mode 1 alone builds the hybrid context directly and gives it the hybrid type name. Other
  // values, 0 and negative ones included, go to the factory, whose answer is not tested here
  // because the owner object accepts a null context.
  Object *object = mode == 1 ? new RenderContextOwnerObject(kHybridRenderTypeName, new MovenaGL::S3DHybridRenderContext(1))
                             : new RenderContextOwnerObject(kRenderTypeName, MovenaGL::mglCreateRenderContext(mode));
  ResultRegister(c) = RegisterNewObject(c, object, 0);
  return nullptr;
}

// Shares its whole body with SetMatrixTransformation; the boolean template argument is what
// separates adding to the current transformation from replacing it. Swapping the two flags would
// still compile, so keep each one with its own message texts.
const wchar_t *RenderNative_AppendMatrixTransformation(ProcessorContext *c, uint64_t *a) {
  return BufferMatrixIn<S3DRenderContextInterface, true>(
      c, a, UnreadableOptional::kRefuse, L"invalid this pointer at RenderContext::AppendMatrixTransformation",
      L"invalid pointer for RenderContext::AppendMatrixTransformation");
}
const wchar_t *RenderNative_SetMatrixTransformation(ProcessorContext *c, uint64_t *a) {
  return BufferMatrixIn<S3DRenderContextInterface, false>(
      c, a, UnreadableOptional::kRefuse, L"invalid this pointer at RenderContext::SetMatrixTransformation",
      L"invalid pointer for RenderContext::SetMatrixTransformation");
}
// Works in the other direction from the two natives above: the matrix goes from the context out to
// the program's record, again with kRefuse as the choice for a record that cannot be used.
const wchar_t *RenderNative_GetMatrixTransformation(ProcessorContext *c, uint64_t *a) {
  return BufferGetMatrixTransformation<S3DRenderContextInterface>(
      c, a, UnreadableOptional::kRefuse, L"invalid this pointer at RenderContext::GetMatrixTransformation",
      L"invalid pointer for RenderContext::GetMatrixTransformation");
}

// This and the next two natives only bind a shared template to the render context interface and
// supply the texts. Reading of the material, vertices and indices belongs to that template, so a
// change made there reaches its other users too.
const wchar_t *RenderNative_AddIndexedTriangleList(ProcessorContext *c, uint64_t *a) {
  return BufferAddIndexedTriangleList<S3DRenderContextInterface>(
      c, a, L"invalid this pointer at RenderContext::AddIndexedTriangleList",
      L"invalid object pointer at RenderContext::AddIndexedTriangleList");
}
const wchar_t *RenderNative_AddTriangleStrip(ProcessorContext *c, uint64_t *a) {
  return BufferAddTriangleStrip<S3DRenderContextInterface>(c, a, L"invalid this pointer at RenderContext::AddTriangleStrip",
                                                           L"invalid object pointer at RenderContext::AddTriangleStrip");
}
const wchar_t *RenderNative_AddIndexedPrimitiveList(ProcessorContext *c, uint64_t *a) {
  return BufferAddIndexedPrimitiveList<S3DRenderContextInterface>(
      c, a, L"invalid this pointer at RenderContext::AddIndexedPrimitiveList",
      L"invalid object pointer at RenderContext::AddIndexedPrimitiveList");
}

// Records another vertex buffer into this context, optionally once per instance with a matrix and
// a colour for each. The arguments after this are the material, a 32-bit number, the other buffer,
// two signed 64-bit numbers, the instance count, and the addresses of the matrices and the
// colours.
const wchar_t *RenderNative_AddVertexBuffer(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  S3DRenderContextInterface *render = RenderThis(c, args[0]);
  if (render == nullptr) return L"invalid this pointer at RenderContext::AddVertexBuffer";
  S3DMaterial *material = nullptr;
  auto *other = LookUpObject<MovenaGL::S3DVertexBufferInterface>(c, args[3]);
  // The material is judged by the helper's answer and not by the pointer it fills in, so whether a
  // null material passes is decided there. The other buffer has no such freedom and must resolve
  // to an object.
  if (!BufferMaterial(c, args[1], material) || other == nullptr) {
    return L"invalid object pointer at RenderContext::AddVertexBuffer";
  }
  const uint64_t instances = args[6];
  // Each instance takes 64 bytes of matrix, which is 16 floats, and 8 bytes of colour. With 3
  // instances the program must own 192 bytes at args[7] and 24 bytes at args[8].
  const auto *matrices = BufferArray<const float>(c, args[7], 64, instances);
  const auto *colours = BufferArray<const Color3D>(c, args[8], 8, instances);
  // A null address means that array is left out, which is allowed. An address that is given but
  // does not cover all the instances is refused. With no instances nothing would be read, so the
  // addresses are not judged at all.
  if (instances != 0 && ((args[7] != 0 && matrices == nullptr) || (args[8] != 0 && colours == nullptr))) {
    return L"invalid pointer for RenderContext::AddVertexBuffer";
  }
  // Because of this upcast the overload of AddVertexBuffer is looked up in the render buffer
  // interface, and one declared in the derived interface would not take part.
  MovenaGL::S3DRenderBufferInterface *buffer = render;
  // One usable array is enough to keep the instance count. When both are absent the count goes in
  // as 0: 5 instances with two null addresses become a plain call with no instances, so the
  // context is not told to expect entries that no pointer supplies.
  SetBufferResult(c, buffer->AddVertexBuffer(material, static_cast<uint32_t>(args[2]), other,
                                             static_cast<int64_t>(args[4]), static_cast<int64_t>(args[5]),
                                             matrices != nullptr || colours != nullptr ? instances : 0, matrices,
                                             colours));
  return nullptr;
}

// The screen is three floats, 12 bytes, read into a local before the context is touched, so a bad
// address leaves the projection as it was. The two numbers after it arrive in registers and pass
// through BufferReal.
const wchar_t *RenderNative_SetProjectionScreen(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  S3DRenderContextInterface *render = RenderThis(c, args[0]);
  if (render == nullptr) return L"invalid this pointer at RenderContext::SetProjectionScreen";
  float screen[3];
  if (!BufferRecordIn(c, args[1], screen)) return L"invalid pointer for RenderContext::SetProjectionScreen";
  SetBufferResult(c, render->SetProjectionScreen(screen, BufferReal(args[2]), BufferReal(args[3])));
  return nullptr;
}

const wchar_t *RenderNative_GetProjectionScreen(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  S3DRenderContextInterface *render = RenderThis(c, args[0]);
  if (render == nullptr) return L"invalid this pointer at RenderContext::GetProjectionScreen";
  // All three outputs are checked before the context is asked, so a refused call writes none of
  // them. The sizes are those of the locals below: three floats make 12 bytes, and each double
  // takes 8.
  uint8_t *screenBytes = CheckPointer(c, args[1], 12);
  uint8_t *scaleBytes = CheckPointer(c, args[2], 8);
  uint8_t *aspectBytes = CheckPointer(c, args[3], 8);
  if (screenBytes == nullptr || scaleBytes == nullptr || aspectBytes == nullptr) {
    return L"invalid pointer for RenderContext::GetProjectionScreen";
  }
  // The context fills zeroed locals, not the program's memory. A value it leaves alone reaches the
  // program as 0, and memcpy puts no alignment demand on the program's addresses.
  float screen[3] = {};
  double scale = 0, aspect = 0;
  // The answer is kept until after the copies and does not decide them: the three records are
  // overwritten even when the context reports a failure.
  const int32_t result = render->GetProjectionScreen(screen, &scale, &aspect);
  std::memcpy(screenBytes, screen, sizeof screen);
  std::memcpy(scaleBytes, &scale, 8);
  std::memcpy(aspectBytes, &aspect, 8);
  SetBufferResult(c, result);
  return nullptr;
}

const wchar_t *RenderNative_GetPerspectiveMatrix(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  S3DRenderContextInterface *render = RenderThis(c, args[0]);
  if (render == nullptr) return L"invalid this pointer at RenderContext::GetPerspectiveMatrix";
  uint8_t *bytes = CheckPointer(c, args[1], sizeof(MovenaGL::S3DMatrix));
  if (bytes == nullptr) return L"invalid pointer for RenderContext::GetPerspectiveMatrix";
  // Starts zeroed because the matrix is copied out whatever the context answers; without this,
  // fields it did not fill would carry stack contents to the program.
  MovenaGL::S3DMatrix matrix{};
  const int32_t explicitMatrix = render->GetPerspectiveMatrix(&matrix);
  std::memcpy(bytes, &matrix, sizeof matrix);
  // The answer becomes a machine truth value: any non-zero number turns into all 64 bits set, and
  // zero stays 0.
  ResultRegister(c) = explicitMatrix != 0 ? ~uint64_t{0} : 0;
  return nullptr;
}

// The matrix is the third argument, after a 32-bit number, and the last one is a flag for which
// any non-zero register counts as true. The result register is not written here.
const wchar_t *RenderNative_SetPerspectiveMatrix(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  S3DRenderContextInterface *render = RenderThis(c, args[0]);
  if (render == nullptr) return L"invalid this pointer at RenderContext::SetPerspectiveMatrix";
  MovenaGL::S3DMatrix matrix{};
  if (!BufferRecordIn(c, args[2], matrix)) return L"invalid pointer for RenderContext::SetPerspectiveMatrix";
  render->SetPerspectiveMatrix(static_cast<uint32_t>(args[1]), &matrix, args[3] != 0);
  return nullptr;
}

// The enabling call answers nothing to the program, hence kDrop; GetPerspectiveMatrix is the
// native that reports a state back.
const wchar_t *RenderNative_EnablePerspectiveMatrix(ProcessorContext *c, uint64_t *a) {
  return RenderPlain<&S3DRenderContextInterface::EnablePerspectiveMatrix, PlainAnswer::kDrop>(
      c, a, L"invalid this pointer at RenderContext::EnablePerspectiveMatrix");
}

const wchar_t *RenderNative_SetCamera(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  S3DRenderContextInterface *render = RenderThis(c, args[0]);
  if (render == nullptr) return L"invalid this pointer at RenderContext::SetCamera";
  // Nine doubles for the matrix and three for the position, 72 and 24 bytes. They need no initial
  // value, since the context sees them only after both reads have succeeded.
  double matrix[9], position[3];
  // Both records are read before SetCamera runs, so a good matrix with an unreadable position
  // changes nothing in the context.
  if (!BufferRecordIn(c, args[1], matrix) || !BufferRecordIn(c, args[2], position)) {
    return L"invalid pointer for RenderContext::SetCamera";
  }
  render->SetCamera(matrix, position);
  return nullptr;
}

const wchar_t *RenderNative_GetCamera(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  S3DRenderContextInterface *render = RenderThis(c, args[0]);
  if (render == nullptr) return L"invalid this pointer at RenderContext::GetCamera";
  // The sizes match what SetCamera reads, 9 and 3 doubles, so a program can hand the records it
  // got here straight back to that native. Both are checked first, so one bad address leaves the
  // other record unwritten.
  uint8_t *matrixBytes = CheckPointer(c, args[1], 72);
  uint8_t *positionBytes = CheckPointer(c, args[2], 24);
  if (matrixBytes == nullptr || positionBytes == nullptr) return L"invalid pointer for RenderContext::GetCamera";
  double matrix[9] = {}, position[3] = {};
  render->GetCamera(matrix, position);
  std::memcpy(matrixBytes, matrix, sizeof matrix);
  std::memcpy(positionBytes, position, sizeof position);
  return nullptr;
}

// The setter drops any answer while GetParallax below keeps its own. The arguments are plain
// register values, so there is no record to check and no pointer message.
const wchar_t *RenderNative_SetParallax(ProcessorContext *c, uint64_t *a) {
  return RenderPlain<&S3DRenderContextInterface::SetParallax, PlainAnswer::kDrop>(
      c, a, L"invalid this pointer at RenderContext::SetParallax");
}

const wchar_t *RenderNative_GetParallax(ProcessorContext *c, uint64_t *a) {
  return RenderPlain<&S3DRenderContextInterface::GetParallax>(
      c, a, L"invalid this pointer at RenderContext::GetParallax");
}

// Same pattern as SetParallax: only the this pointer can make the call fail with a message.
const wchar_t *RenderNative_SetZClipRange(ProcessorContext *c, uint64_t *a) {
  return RenderPlain<&S3DRenderContextInterface::SetZClipRange, PlainAnswer::kDrop>(
      c, a, L"invalid this pointer at RenderContext::SetZClipRange");
}

// The entries are handed in place: count entries of 64 bytes, all in one region.
const wchar_t *RenderNative_SetLightEntries(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  S3DRenderContextInterface *render = RenderThis(c, args[0]);
  if (render == nullptr) return L"invalid this pointer at RenderContext::SetLightEntries";
  const uint64_t count = args[2];
  const auto *entries = BufferArray<const MovenaGL::Light>(c, args[1], sizeof(MovenaGL::Light), count);
  // A null array is accepted only together with a count of 0, which still reaches the context as
  // an empty list. Three lights, on the other hand, need 192 readable bytes at the address.
  if (entries == nullptr && count != 0) return L"invalid pointer for RenderContext::SetLightEntries";
  render->SetLightEntries(entries, static_cast<uint32_t>(count));
  return nullptr;
}

const wchar_t *RenderNative_SetShadowMap(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  S3DRenderContextInterface *render = RenderThis(c, args[0]);
  if (render == nullptr) return L"invalid this pointer at RenderContext::SetShadowMap";
  // An image handle that names nothing counts as no depth image, without a message, and this
  // decides below whether the info record may be missing.
  MovenaGL::MGLImageObject *depth = RenderImage(c, args[2]);
  MovenaGL::ShadowMapInfo info{};
  const bool hasInfo = BufferRecordIn(c, args[3], info);
  // The info may be absent only when its address is null and there is no depth image. A depth
  // image needs its info, and an address that is given but unreadable is refused even without a
  // depth image.
  if (!hasInfo && (args[3] != 0 || depth != nullptr)) return L"invalid pointer for RenderContext::SetShadowMap";
  // The context gets the address of the local copy, which lasts only for this call, or null when
  // no info was given. The image from args[4] is optional in each case, so a handle that names
  // nothing is passed as null.
  render->SetShadowMap(static_cast<int32_t>(args[1]), depth, hasInfo ? &info : nullptr, RenderImage(c, args[4]));
  return nullptr;
}

// SetFog and EnableFog are separate calls with separate rows in the table; neither wrapper calls
// the other or checks that it came first.
const wchar_t *RenderNative_SetFog(ProcessorContext *c, uint64_t *a) {
  return RenderPlain<&S3DRenderContextInterface::SetFog, PlainAnswer::kDrop>(
      c, a, L"invalid this pointer at RenderContext::SetFog");
}

const wchar_t *RenderNative_EnableFog(ProcessorContext *c, uint64_t *a) {
  return RenderPlain<&S3DRenderContextInterface::EnableFog, PlainAnswer::kDrop>(
      c, a, L"invalid this pointer at RenderContext::EnableFog");
}

// Answers nothing to the program; GetShadingFlag is the one that returns a value, which is why
// only this wrapper passes kDrop.
const wchar_t *RenderNative_SetShadingFlag(ProcessorContext *c, uint64_t *a) {
  return RenderPlain<&S3DRenderContextInterface::SetShadingFlag, PlainAnswer::kDrop>(
      c, a, L"invalid this pointer at RenderContext::SetShadingFlag");
}

const wchar_t *RenderNative_GetShadingFlag(ProcessorContext *c, uint64_t *a) {
  return RenderPlain<&S3DRenderContextInterface::GetShadingFlag>(
      c, a, L"invalid this pointer at RenderContext::GetShadingFlag");
}

const wchar_t *RenderNative_SetRayTracingParameter(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  S3DRenderContextInterface *render = RenderThis(c, args[0]);
  if (render == nullptr) return L"invalid this pointer at RenderContext::SetRayTracingParameter";
  // The record is copied as a whole before the call, so the context never works on memory the
  // program could be changing, but the pointer it receives is good only until this native returns.
  MovenaGL::RayTracingParam param{};
  if (!BufferRecordIn(c, args[1], param)) return L"invalid pointer for RenderContext::SetRayTracingParameter";
  render->SetRayTracingParameter(&param);
  return nullptr;
}

// There is no pointer message here: an address that is null or names another kind of object
// reaches the context as a null image, and the 32-bit number in args[2] goes along unchanged.
const wchar_t *RenderNative_SetEnvironmentMappingImage(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  S3DRenderContextInterface *render = RenderThis(c, args[0]);
  if (render == nullptr) return L"invalid this pointer at RenderContext::SetEnvironmentMappingImage";
  render->SetEnvironmentMappingImage(RenderImage(c, args[1]), static_cast<uint32_t>(args[2]));
  return nullptr;
}

const wchar_t *RenderNative_SetEnvironmentMappingMatrix(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  S3DRenderContextInterface *render = RenderThis(c, args[0]);
  if (render == nullptr) return L"invalid this pointer at RenderContext::SetEnvironmentMappingMatrix";
  // Twelve floats, 48 bytes, are needed, not the 16 floats of the instance matrices in
  // AddVertexBuffer.
  float matrix[12];
  if (!BufferRecordIn(c, args[1], matrix)) return L"invalid pointer for RenderContext::SetEnvironmentMappingMatrix";
  render->SetEnvironmentMappingMatrix(matrix);
  return nullptr;
}

// Both offset border setters take register values only and drop the answer, so they need no checks
// beyond the this pointer.
const wchar_t *RenderNative_SetOffsetBorderColor(ProcessorContext *c, uint64_t *a) {
  return RenderPlain<&S3DRenderContextInterface::SetOffsetBorderColor, PlainAnswer::kDrop>(
      c, a, L"invalid this pointer at RenderContext::SetOffsetBorderColor");
}

const wchar_t *RenderNative_SetOffsetBorderCoefficient(ProcessorContext *c, uint64_t *a) {
  return RenderPlain<&S3DRenderContextInterface::SetOffsetBorderCoefficient, PlainAnswer::kDrop>(
      c, a, L"invalid this pointer at RenderContext::SetOffsetBorderCoefficient");
}

// The object address at `at` in a copied parameter block, when the block reaches it, becomes
// the object the machine address there names as T, or none.
template <class T>
void ResolveBlockAddress(ProcessorContext *context, std::vector<uint8_t> &block, size_t at) {
  // A field that does not fit entirely is left alone: for an offset of 16 the block must hold at
  // least 24 bytes, and one of 20 bytes stays as it is. Without this test the copies below would
  // run past the vector.
  if (block.size() < at + 8) return;
  uint64_t address;
  // The bytes go through a local with memcpy because nothing guarantees that the field is aligned
  // for a 64-bit access inside a byte vector.
  std::memcpy(&address, block.data() + at, 8);
  // A lookup that fails gives null, so the field becomes 0. The step through uintptr_t widens the
  // host pointer to the 8 bytes that are written back.
  address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(LookUpObject<T>(context, address)));
  std::memcpy(block.data() + at, &address, 8);
}

// A parameter block that cannot be read within its size is passed as none. The environment
// map's image and the context set's shader are read by the context as object addresses,
// while a program holds machine addresses: those go in on a copy as the objects they name,
// so a forged address reaches the context as none.
const wchar_t *RenderNative_SetOptionalFeature(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  S3DRenderContextInterface *render = RenderThis(c, args[0]);
  if (render == nullptr) return L"invalid this pointer at RenderContext::SetOptionalFeature";
  const auto feature = static_cast<int32_t>(args[1]);
  const uint64_t size = args[4];
  // Neither a null address nor an unreadable one produces a message, unlike the other records
  // here: both leave the block null, and the context's own answer tells the program what came of
  // it.
  const uint8_t *block = args[3] != 0 ? CheckPointer(c, args[3], size) : nullptr;
  std::vector<uint8_t> copy;
  // Only these two features carry an address inside their block. For other features the block is
  // handed over in place, pointing at the program's memory.
  if (block != nullptr && (feature == MovenaGL::featureEnvMap || feature == MovenaGL::featureContextSet)) {
    // The patch must go into a copy, since writing it in place would put a host pointer into
    // memory the program can read and would destroy the machine address it keeps there.
    copy.assign(block, block + size);
    if (feature == MovenaGL::featureEnvMap) {
      ResolveBlockAddress<MovenaGL::MGLImageObject>(c, copy, offsetof(MovenaGL::EnvMappingParam, pImage));
    } else {
      ResolveBlockAddress<MovenaGL::S3DCustomShader>(c, copy, offsetof(MovenaGL::OptionalContextSet, pShader));
    }
    // The vector is declared outside this branch so that the pointer stays valid through the call
    // below. An empty vector may give a null pointer here, which then counts as no block.
    block = copy.data();
  }
  // Pointer and size always agree: without a block the size goes in as 0, whatever number the
  // program passed.
  SetBufferResult(c, render->SetOptionalFeature(feature, static_cast<int32_t>(args[2]), block,
                                                block != nullptr ? size : 0));
  return nullptr;
}

const wchar_t *RenderNative_GetRenderingCapacity(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  S3DRenderContextInterface *render = RenderThis(c, args[0]);
  if (render == nullptr) return L"invalid this pointer at RenderContext::GetRenderingCapacity";
  // The output record is checked at the full size of the host structure, so a change to that
  // structure also changes how many bytes a program must provide.
  uint8_t *bytes = CheckPointer(c, args[1], sizeof(S3DRenderContextInterface::RenderingCapacity));
  if (bytes == nullptr) return L"invalid pointer for RenderContext::GetRenderingCapacity";
  S3DRenderContextInterface::RenderingCapacity capacity{};
  render->GetRenderingCapacity(&capacity);
  std::memcpy(bytes, &capacity, sizeof capacity);
  return nullptr;
}

const wchar_t *RenderNative_CurrentParallaxView(ProcessorContext *c, uint64_t *a) {
  return RenderPlain<&S3DRenderContextInterface::CurrentParallaxView>(
      c, a, L"invalid this pointer at RenderContext::CurrentParallaxView");
}

// Keeps the answer although it changes the selection, unlike most setters in this file, so the
// program sees whatever SelectParallaxView returns.
const wchar_t *RenderNative_SelectParallaxView(ProcessorContext *c, uint64_t *a) {
  return RenderPlain<&S3DRenderContextInterface::SelectParallaxView>(
      c, a, L"invalid this pointer at RenderContext::SelectParallaxView");
}

const wchar_t *RenderNative_SetRenderingBufferSize(ProcessorContext *c, uint64_t *a) {
  return RenderPlain<&S3DRenderContextInterface::SetRenderingBufferSize>(
      c, a, L"invalid this pointer at RenderContext::SetRenderingBufferSize");
}

// The answer goes back to the program, which can learn from it whether rendering began. This
// wrapper keeps no state that pairs the call with End3DRenderer; the order is up to the program
// and the context.
const wchar_t *RenderNative_Begin3DRenderer(ProcessorContext *c, uint64_t *a) {
  return RenderPlain<&S3DRenderContextInterface::Begin3DRenderer>(
      c, a, L"invalid this pointer at RenderContext::Begin3DRenderer");
}

const wchar_t *RenderNative_End3DRenderer(ProcessorContext *c, uint64_t *a) {
  return RenderPlain<&S3DRenderContextInterface::End3DRenderer>(
      c, a, L"invalid this pointer at RenderContext::End3DRenderer");
}

}  // namespace

// Publishes the two classes and then the calls under the names that programs use. The functions
// above have internal linkage, so a native without a row here cannot be reached; a new one needs
// both its function and its row.
void InstallRenderContextNatives() {
  InstallClassNativeRow(L"MovenaGL_RenderContext", NewRenderContextObject);
  InstallClassNativeRow(L"MovenaGL_HybridRenderContext", NewHybridRenderContextObject);
  const struct {
    const wchar_t *name;
    SystemCallNative function;
  } rows[] = {
      {L"MovenaGL_RenderContext_AddIndexedPrimitiveList", RenderNative_AddIndexedPrimitiveList},
      {L"MovenaGL_RenderContext_AddIndexedTriangleList", RenderNative_AddIndexedTriangleList},
      {L"MovenaGL_RenderContext_AddTriangleStrip", RenderNative_AddTriangleStrip},
      {L"MovenaGL_RenderContext_AddVertexBuffer", RenderNative_AddVertexBuffer},
      {L"MovenaGL_RenderContext_AppendMatrixTransformation", RenderNative_AppendMatrixTransformation},
      {L"MovenaGL_RenderContext_Begin3DRenderer", RenderNative_Begin3DRenderer},
      {L"MovenaGL_RenderContext_CurrentParallaxView", RenderNative_CurrentParallaxView},
      {L"MovenaGL_RenderContext_EnableFog", RenderNative_EnableFog},
      {L"MovenaGL_RenderContext_EnablePerspectiveMatrix", RenderNative_EnablePerspectiveMatrix},
      {L"MovenaGL_RenderContext_End3DRenderer", RenderNative_End3DRenderer},
      {L"MovenaGL_RenderContext_GetCamera", RenderNative_GetCamera},
      {L"MovenaGL_RenderContext_GetMatrixTransformation", RenderNative_GetMatrixTransformation},
      {L"MovenaGL_RenderContext_GetParallax", RenderNative_GetParallax},
      {L"MovenaGL_RenderContext_GetPerspectiveMatrix", RenderNative_GetPerspectiveMatrix},
      {L"MovenaGL_RenderContext_GetProjectionScreen", RenderNative_GetProjectionScreen},
      {L"MovenaGL_RenderContext_GetRenderingCapacity", RenderNative_GetRenderingCapacity},
      {L"MovenaGL_RenderContext_GetShadingFlag", RenderNative_GetShadingFlag},
      {L"MovenaGL_RenderContext_NewContext", RenderNative_NewContext},
      {L"MovenaGL_RenderContext_SelectParallaxView", RenderNative_SelectParallaxView},
      {L"MovenaGL_RenderContext_SetCamera", RenderNative_SetCamera},
      {L"MovenaGL_RenderContext_SetEnvironmentMappingImage", RenderNative_SetEnvironmentMappingImage},
      {L"MovenaGL_RenderContext_SetEnvironmentMappingMatrix", RenderNative_SetEnvironmentMappingMatrix},
      {L"MovenaGL_RenderContext_SetFog", RenderNative_SetFog},
      {L"MovenaGL_RenderContext_SetLightEntries", RenderNative_SetLightEntries},
      {L"MovenaGL_RenderContext_SetMatrixTransformation", RenderNative_SetMatrixTransformation},
      {L"MovenaGL_RenderContext_SetOffsetBorderCoefficient", RenderNative_SetOffsetBorderCoefficient},
      {L"MovenaGL_RenderContext_SetOffsetBorderColor", RenderNative_SetOffsetBorderColor},
      {L"MovenaGL_RenderContext_SetOptionalFeature", RenderNative_SetOptionalFeature},
      {L"MovenaGL_RenderContext_SetParallax", RenderNative_SetParallax},
      {L"MovenaGL_RenderContext_SetPerspectiveMatrix", RenderNative_SetPerspectiveMatrix},
      {L"MovenaGL_RenderContext_SetProjectionScreen", RenderNative_SetProjectionScreen},
      {L"MovenaGL_RenderContext_SetRayTracingParameter", RenderNative_SetRayTracingParameter},
      {L"MovenaGL_RenderContext_SetRenderingBufferSize", RenderNative_SetRenderingBufferSize},
      {L"MovenaGL_RenderContext_SetShadingFlag", RenderNative_SetShadingFlag},
      {L"MovenaGL_RenderContext_SetShadowMap", RenderNative_SetShadowMap},
      {L"MovenaGL_RenderContext_SetZClipRange", RenderNative_SetZClipRange},
  };
  // The table itself is gone when this function returns, but the names are literals and the
  // functions are static, so what is passed on remains valid.
  for (const auto &row : rows) InstallSystemCallRow(row.name, row.function);
}

}  // namespace BVSMovena2
