// RuxalTez4.RenderBuffer: the 3D recording interface of render contexts and vertex buffers:
// transformations, shading flags, the custom shader and its uniforms, optional features and
// recorded primitives. Engine addresses never come from script memory: records that carry one
// (an environment map's image, a context set's shader) are refused or checked first.
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/hosting/engine_file_flags.h"
#include "bindings/sorvath/image/borrowed_image_lock.h"
#include "bindings/sorvath/render/kept_objects.h"
#include "bindings/sorvath/render/vertex_buffer_natives.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/render/buffer/s3d_render_types.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenagl/render/s3d_custom_shader.h"
#include "common/movenagl/render/s3d_render_buffer_interface.h"
#include "sorvath/objects/l_object.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

namespace {

using MovenaGL::MGLImageObject;
using MovenaGL::S3DCustomShader;
using Buffer = MovenaGL::S3DRenderBufferInterface;

constexpr char32_t kImageClass[] = U"RuxalTez4.Image";
constexpr char32_t kCustomShaderClass[] = U"RuxalTez4.CustomShader";
constexpr int32_t kFeatureEnvMap = 1;
constexpr int32_t kFeatureContextSet = 6;
constexpr uint64_t kOptionCustomShader = 2;
constexpr uint64_t kEnvMapBytes = 64;
// Element bytes of uniform kinds 0-11; kinds 8-11 hold image addresses.
constexpr uint64_t kUniformBytes[12] = {4, 4, 8, 12, 16, 16, 36, 64, 8, 8, 8, 8};
constexpr uint32_t kFirstImageKind = 8;

Buffer *This(LNativeArgs &args) { return args.NeedEngineObject<Buffer>(); }
void ResultStatus(LContext &context, int32_t status) { context.SetResultBoolean(status == 0); }

void ReturnReferred(LContext &context, const char32_t *classPath, SSystem::SObject *object) {
  if (object == nullptr) {
    ReturnObject(context, nullptr);
    return;
  }
  LObjPtr wrapper = NewNativeObject(*context.m_pVM, classPath, MakeReference(object));
  ReturnObject(context, wrapper.Get());
}

// The images a buffer's image uniforms name, by uniform: the engine keeps only their addresses
// until the buffer has drawn, so each stays alive until its uniform names another.
class LUniformImages : public Object {
 public:
  void Name(const LString &uniform, std::shared_ptr<Object> image) {
    std::shared_ptr<Object> replaced;  // let go of outside the lock: its end may be anything
    std::lock_guard<std::mutex> hold(m_mutex);
    std::shared_ptr<Object> &slot = m_mapByUniform[std::u32string(uniform.c_str())];
    replaced = std::move(slot);
    slot = std::move(image);
  }

 private:
  std::mutex m_mutex;
  std::map<std::u32string, std::shared_ptr<Object>> m_mapByUniform;
};

void KeepUniformImage(const std::shared_ptr<Object> &self, const LString &uniform, std::shared_ptr<Object> image) {
  static std::mutex made;  // one list per buffer, also when two threads name its first image
  std::shared_ptr<LUniformImages> kept;
  {
    std::lock_guard<std::mutex> hold(made);
    kept = std::dynamic_pointer_cast<LUniformImages>(KeptFor(self, kBufferKeptUniformImages));
    if (!kept) {
      kept = std::make_shared<LUniformImages>();
      KeepFor(self, kBufferKeptUniformImages, kept);
    }
  }
  kept->Name(uniform, std::move(image));
}

using PutMatrix = int32_t (Buffer::*)(const double *, const double *, const MovenaGL::Color3D *, uint32_t);

void PutTransformation(LContext &context, PutMatrix put) {
  LNativeArgs args(context);
  Buffer *buffer = This(args);
  if (buffer == nullptr) return;
  const auto *matrix = static_cast<const double *>(args.NeedPointer(uint64_t{72}));
  if (matrix == nullptr) return;
  const auto *position = static_cast<const double *>(args.NeedPointer(uint64_t{24}));
  if (position == nullptr) return;
  const auto *colour = static_cast<const MovenaGL::Color3D *>(args.NextPointer(uint64_t{8}));
  ResultStatus(context, (buffer->*put)(matrix, position, colour, static_cast<uint32_t>(args.NextInt32())));
}

// The feature natives' arguments: code, parameter, data sized by the peeked size, the size and
// the optional structure object.
struct FeatureCall {
  int32_t code = 0;
  int32_t parameter = 0;
  void *data = nullptr;
  int64_t size = 0;
  LObjPtr structure;
};

FeatureCall ReadFeature(LNativeArgs &args) {
  FeatureCall call;
  call.code = args.NextInt32();
  call.parameter = args.NextInt32();
  call.data = args.NextPointer(args.PeekInt64(4), 1);
  call.size = args.NextInt64();
  call.structure = args.Reader().NextObject();
  return call;
}

// A record the engine may read or write call.size bytes of: a size without data, or one below
// zero, is refused.
bool DataFits(const FeatureCall &call) { return call.size >= 0 && (call.size == 0 || call.data != nullptr); }

}  // namespace

SORVATH_NATIVE(RuxalTez4_RenderBuffer_setShadingFlag) {
  LNativeArgs args(context);
  if (Buffer *buffer = This(args)) buffer->SetShadingFlag(static_cast<uint64_t>(args.NextInt64()));
}

SORVATH_NATIVE(RuxalTez4_RenderBuffer_getShadingFlag) {
  LNativeArgs args(context);
  if (Buffer *buffer = This(args)) context.SetResultInteger(static_cast<int64_t>(buffer->GetShadingFlag()));
}

SORVATH_NATIVE(RuxalTez4_RenderBuffer_appendMatrixTransformation) {
  PutTransformation(context, &Buffer::AppendMatrixTransformation);
}
SORVATH_NATIVE(RuxalTez4_RenderBuffer_setMatrixTransformation) { PutTransformation(context, &Buffer::SetMatrixTransformation); }

SORVATH_NATIVE(RuxalTez4_RenderBuffer_pushTransformation) {
  LNativeArgs args(context);
  if (Buffer *buffer = This(args)) ResultStatus(context, buffer->PushTransformation());
}

SORVATH_NATIVE(RuxalTez4_RenderBuffer_popTransformation) {
  LNativeArgs args(context);
  if (Buffer *buffer = This(args)) ResultStatus(context, buffer->PopTransformation());
}

SORVATH_NATIVE(RuxalTez4_RenderBuffer_resetTransformation) {
  LNativeArgs args(context);
  if (Buffer *buffer = This(args)) ResultStatus(context, buffer->ResetTransformation());
}

SORVATH_NATIVE(RuxalTez4_RenderBuffer_attachCustomShader) {
  LNativeArgs args(context);
  Buffer *buffer = This(args);
  if (buffer == nullptr) return;
  ResultStatus(context, buffer->AttachCustomShader(args.NextEngineObject<S3DCustomShader>()));
}

SORVATH_NATIVE(RuxalTez4_RenderBuffer_getCustomShader) {
  LNativeArgs args(context);
  if (Buffer *buffer = This(args)) ReturnReferred(context, kCustomShaderClass, buffer->GetCustomShader());
}

SORVATH_NATIVE(RuxalTez4_RenderBuffer_setCustomShaderUniform) {
  LNativeArgs args(context);
  Buffer *buffer = This(args);
  if (buffer == nullptr) return;
  const LString name = args.Reader().NextString();
  const auto kind = static_cast<uint32_t>(args.NextInt32());
  const int64_t peeked = args.PeekInt64(4);
  // Image kinds carry engine addresses, which script bytes must never supply.
  const bool known = kind < kFirstImageKind;
  const void *data = args.NeedPointer(peeked < 0 ? -1 : peeked, known ? kUniformBytes[kind] : 1);
  if (data == nullptr) return;
  const int32_t count = args.NextInt32();
  if (!known || count < 0) {
    context.SetResultBoolean(false);
    return;
  }
  ResultStatus(context, buffer->SetCustomShaderUniform(EnginePath(name.c_str()), kind, data, static_cast<uint64_t>(count)));
}

// A borrowed image (a sprite's shown one) is looked up and handed over under the lock its
// sprite frees it under. The buffer's wrapper keeps the image the uniform names.
SORVATH_NATIVE(RuxalTez4_RenderBuffer_setCustomShaderUniformImage) {
  const BorrowedImageLock borrowed(context, {3});
  LNativeArgs args(context);
  Buffer *buffer = This(args);
  if (buffer == nullptr) return;
  std::shared_ptr<Object> self = args.LastHeld();
  const LString name = args.Reader().NextString();
  const auto kind = static_cast<uint32_t>(args.NextInt32());
  MGLImageObject *image = args.NeedEngineObject<MGLImageObject>();
  if (image == nullptr) return;
  std::shared_ptr<Object> imageHeld = args.LastHeld();
  // Only the image kinds hold one 8-byte address: the engine must not read past it.
  if (kind < kFirstImageKind || kind >= std::size(kUniformBytes)) {
    context.SetResultBoolean(false);
    return;
  }
  const MGLImageObject *address = image;
  const int32_t status = buffer->SetCustomShaderUniform(EnginePath(name.c_str()), kind, &address, 1);
  if (status == 0) KeepUniformImage(self, name, std::move(imageHeld));
  ResultStatus(context, status);
}

SORVATH_NATIVE(RuxalTez4_RenderBuffer_resetCustomShaderUniform) {
  LNativeArgs args(context);
  if (Buffer *buffer = This(args)) ResultStatus(context, buffer->ResetCustomShaderUniform());
}

SORVATH_NATIVE(RuxalTez4_RenderBuffer_addIndexedPrimitive) {
  LNativeArgs args(context);
  Buffer *buffer = This(args);
  if (buffer == nullptr) return;
  auto *material = args.NextEngineObject<MovenaGL::S3DMaterial>();
  const auto flags = static_cast<uint32_t>(args.NextInt32());
  const int32_t type = args.NextInt32();
  const int32_t countIndex = args.NextInt32();
  const int32_t countVertex = args.NextInt32();
  const auto *vertices = static_cast<const float *>(args.NeedPointer(int64_t{countVertex}, 16));
  if (vertices == nullptr) return;
  const auto *normals = static_cast<const float *>(args.NextPointer(int64_t{countVertex}, 16));
  const auto *uv = static_cast<const float *>(args.NextPointer(int64_t{countVertex}, 8));
  const auto *colours = static_cast<const uint32_t *>(args.NextPointer(int64_t{countVertex}, 8));
  const auto *indices = static_cast<const uint32_t *>(args.NextPointer(int64_t{countIndex}, 4));
  if (countIndex < 0) {
    context.SetResultBoolean(false);
    return;
  }
  ResultStatus(context, buffer->AddIndexedPrimitiveList(material, flags, type, static_cast<uint64_t>(countIndex),
                                                        static_cast<uint64_t>(countVertex), vertices, normals, uv,
                                                        colours, indices));
}

SORVATH_NATIVE(RuxalTez4_RenderBuffer_addVertexBuffer) {
  LNativeArgs args(context);
  Buffer *buffer = This(args);
  if (buffer == nullptr) return;
  std::shared_ptr<Object> self = args.LastHeld();
  const auto flags = static_cast<uint32_t>(args.NextInt32());
  auto *vertexBuffer = args.NeedEngineObject<MovenaGL::S3DVertexBufferInterface>();
  if (vertexBuffer == nullptr) return;
  std::shared_ptr<Object> recorded = args.LastHeld();
  // The entry keeps the vertex buffer's address until it is drawn: so does the recorder's wrapper.
  // A vertex buffer recorded into itself, or into one it records (or draws the meshes of), would
  // keep itself alive in a ring: refused.
  if (KeepsReach(recorded, {vertex_buffer::kKeptSource, kContextKeptDrawnBuffers}, self)) {
    context.SetResultBoolean(false);
    return;
  }
  vertex_buffer::KeepIn(self, kContextKeptDrawnBuffers, std::move(recorded));
  const auto first = static_cast<uint32_t>(args.NextInt32());
  const auto end = static_cast<int32_t>(args.NextInt64());
  const auto instances = static_cast<uint32_t>(args.NextInt32());
  const auto *matrices = static_cast<const float *>(args.NextPointer(int64_t{instances}, 64));
  const auto *colours = static_cast<const MovenaGL::Color3D *>(args.NextPointer(int64_t{instances}, 8));
  ResultStatus(context, buffer->AddVertexBuffer(nullptr, flags, vertexBuffer, first, end, instances, matrices, colours));
}

SORVATH_NATIVE(RuxalTez4_RenderBuffer_flush) {
  LNativeArgs args(context);
  if (Buffer *buffer = This(args)) ResultStatus(context, buffer->Flush());
}

SORVATH_NATIVE(RuxalTez4_RenderBuffer_setOptionalFeature) {
  LNativeArgs args(context);
  Buffer *buffer = This(args);
  if (buffer == nullptr) return;
  FeatureCall call = ReadFeature(args);
  if (call.code == kFeatureEnvMap) {
    // The record holds an image address: built here from the structure, never taken from bytes.
    if (!call.structure) {
      context.SetResultBoolean(false);
      return;
    }
    uint8_t record[kEnvMapBytes] = {};
    const std::shared_ptr<Object> imageHeld = call.structure.Get()->GetNativeObjectAs(U"image");
    // A borrowed image (a sprite's shown one) is looked up and set under the lock its sprite
    // frees it under.
    BorrowedImageLock borrowed(context, {});
    borrowed.TakeForAnyOf({imageHeld});
    const MGLImageObject *image = GetEngineObjectAs<MGLImageObject>(imageHeld);
    std::memcpy(record, &image, sizeof(image));
    const auto typeMap = static_cast<int32_t>(call.structure.Get()->GetIntegerAs(U"typeMap", 0));
    std::memcpy(record + 8, &typeMap, 4);
    if (const auto *matrix = static_cast<const float *>(call.structure.Get()->GetPointerAs(U"matMap", 36))) {
      for (int row = 0; row < 3; ++row) std::memcpy(record + 12 + row * 16, matrix + row * 3, 12);
    }
    ResultStatus(context, buffer->SetOptionalFeature(kFeatureEnvMap, call.parameter, record, kEnvMapBytes));
    return;
  }
  if (!DataFits(call)) {
    context.SetResultBoolean(false);
    return;
  }
  if (call.code == kFeatureContextSet && call.data != nullptr) {
    // A shader taken from script bytes must be the one attached through attachCustomShader.
    MovenaGL::OptionalContextSet set{};
    if (static_cast<uint64_t>(call.size) < sizeof(set)) {
      context.SetResultBoolean(false);
      return;
    }
    std::memcpy(&set, call.data, sizeof(set));
    if ((set.nOptionMask & kOptionCustomShader) != 0 && set.pShader != nullptr && set.pShader != buffer->GetCustomShader()) {
      context.SetResultBoolean(false);
      return;
    }
    ResultStatus(context, buffer->SetOptionalFeature(call.code, call.parameter, &set, sizeof(set)));
    return;
  }
  ResultStatus(context, buffer->SetOptionalFeature(call.code, call.parameter, call.data, static_cast<uint64_t>(call.size)));
}

SORVATH_NATIVE(RuxalTez4_RenderBuffer_getOptionalFeature) {
  LNativeArgs args(context);
  Buffer *buffer = This(args);
  if (buffer == nullptr) return;
  FeatureCall call = ReadFeature(args);
  if (call.code == kFeatureEnvMap) {
    // The image comes back as an object; its address never reaches script bytes.
    if (!call.structure) {
      context.SetResultBoolean(false);
      return;
    }
    uint8_t record[kEnvMapBytes] = {};
    const int32_t status = buffer->GetOptionalFeature(kFeatureEnvMap, call.parameter, record, kEnvMapBytes);
    if (status == 0) {
      MGLImageObject *image = nullptr;
      std::memcpy(&image, record, sizeof(image));
      LObjPtr wrapper = image != nullptr ? NewNativeObject(*context.m_pVM, kImageClass, MakeReference(image)) : LObjPtr();
      // The element takes the wrapper's count.
      LObjPtr previous = LObjPtr::Adopt(call.structure.Get()->SetElementAs(U"image", wrapper.Detach()));
      int32_t typeMap = 0;
      std::memcpy(&typeMap, record + 8, 4);
      call.structure.Get()->SetIntegerAs(U"typeMap", typeMap);
      if (auto *matrix = static_cast<float *>(call.structure.Get()->GetPointerAs(U"matMap", 36))) {
        for (int row = 0; row < 3; ++row) std::memcpy(matrix + row * 3, record + 12 + row * 16, 12);
      }
    }
    ResultStatus(context, status);
    return;
  }
  if (!DataFits(call)) {
    context.SetResultBoolean(false);
    return;
  }
  ResultStatus(context, buffer->GetOptionalFeature(call.code, call.parameter, call.data, static_cast<uint64_t>(call.size)));
}

namespace {

LNativeFuncEntry renderBufferNatives[] = {
    {U"RuxalTez4_RenderBuffer_setShadingFlag", &sorvath_func_RuxalTez4_RenderBuffer_setShadingFlag, nullptr},
    {U"RuxalTez4_RenderBuffer_getShadingFlag", &sorvath_func_RuxalTez4_RenderBuffer_getShadingFlag, nullptr},
    {U"RuxalTez4_RenderBuffer_appendMatrixTransformation", &sorvath_func_RuxalTez4_RenderBuffer_appendMatrixTransformation, nullptr},
    {U"RuxalTez4_RenderBuffer_setMatrixTransformation", &sorvath_func_RuxalTez4_RenderBuffer_setMatrixTransformation, nullptr},
    {U"RuxalTez4_RenderBuffer_pushTransformation", &sorvath_func_RuxalTez4_RenderBuffer_pushTransformation, nullptr},
    {U"RuxalTez4_RenderBuffer_popTransformation", &sorvath_func_RuxalTez4_RenderBuffer_popTransformation, nullptr},
    {U"RuxalTez4_RenderBuffer_resetTransformation", &sorvath_func_RuxalTez4_RenderBuffer_resetTransformation, nullptr},
    {U"RuxalTez4_RenderBuffer_attachCustomShader", &sorvath_func_RuxalTez4_RenderBuffer_attachCustomShader, nullptr},
    {U"RuxalTez4_RenderBuffer_getCustomShader", &sorvath_func_RuxalTez4_RenderBuffer_getCustomShader, nullptr},
    {U"RuxalTez4_RenderBuffer_setCustomShaderUniform", &sorvath_func_RuxalTez4_RenderBuffer_setCustomShaderUniform, nullptr},
    {U"RuxalTez4_RenderBuffer_setCustomShaderUniformImage", &sorvath_func_RuxalTez4_RenderBuffer_setCustomShaderUniformImage, nullptr},
    {U"RuxalTez4_RenderBuffer_resetCustomShaderUniform", &sorvath_func_RuxalTez4_RenderBuffer_resetCustomShaderUniform, nullptr},
    {U"RuxalTez4_RenderBuffer_addIndexedPrimitive", &sorvath_func_RuxalTez4_RenderBuffer_addIndexedPrimitive, nullptr},
    {U"RuxalTez4_RenderBuffer_addVertexBuffer", &sorvath_func_RuxalTez4_RenderBuffer_addVertexBuffer, nullptr},
    {U"RuxalTez4_RenderBuffer_flush", &sorvath_func_RuxalTez4_RenderBuffer_flush, nullptr},
    {U"RuxalTez4_RenderBuffer_setOptionalFeature", &sorvath_func_RuxalTez4_RenderBuffer_setOptionalFeature, nullptr},
    {U"RuxalTez4_RenderBuffer_getOptionalFeature", &sorvath_func_RuxalTez4_RenderBuffer_getOptionalFeature, nullptr},
};

const bool renderBufferRegistered = [] {
  for (LNativeFuncEntry &entry : renderBufferNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
