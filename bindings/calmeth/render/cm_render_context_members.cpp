// The callbacks of `RenderContext`: every one forwards to the engine render context of `this`;
// records go to the engine as copies of the script's bytes.
#include "bindings/calmeth/render/cm_render_context_members.h"

#include <cstring>
#include <vector>

#include "bindings/calmeth/cm_engine_argument.h"
#include "bindings/calmeth/cm_structure_bytes.h"
#include "bindings/calmeth/render/cm_render_buffer_members.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/array/cm_array.h"
#include "calmeth/values/native/cm_native_object.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/render/context/s3d_render_context.h"
#include "system/object/s_smart_object.h"

namespace Calmeth {

namespace render_context_members {

namespace {

using MovenaGL::S3DRenderContextInterface;

// Carries script calls on RenderContext to the engine's 3D render context. Apart from Construct,
// each callback starts with ContextThis, which raises a script exception and gives null when
// `this` has no such engine object; a required structure that is missing is reported through
// RaiseArgument. Vectors and matrices are 32-bit floats on the script side and are converted where
// the engine works in doubles. Images the context uses are kept alive in the wrapper's list of
// held objects, which Construct empties and AttachMultiTargetImages and SetShadowMap fill.
S3DRenderContextInterface *ContextThis(CMContext *ctx, CMObject *self, const wchar_t *method) {
  SSystem::SObject *engine = ResolveEngineObject(self);
  // No engine object and an engine object of another type both end as null here, so both raise the
  // same message.
  auto *context = engine != nullptr ? BSLCast<S3DRenderContextInterface>(engine) : nullptr;
  if (context == nullptr) {
    SSystem::SString message(L"RenderContext.");
    message += method;
    message += L" の this が null です";
    RaiseOnce(ctx, message.GetWideCharArray());
  }
  return context;
}

// The result is meant to be returned straight from the callback, which raises the exception and
// ends the call in one statement. The message speaks of a null argument, but callers also come
// here when a structure is too short for the bytes they asked for.
CMObject *RaiseArgument(CMContext *ctx, const wchar_t *method) {
  SSystem::SString message(L"RenderContext.");
  message += method;
  message += L" の引数が null です";
  return RaiseOnce(ctx, message.GetWideCharArray(), L"IllegalArgumentException");
}

// `n` counts floats, not bytes, and nothing is checked here: the caller must have asked for 4 * n
// bytes, such as 36 for a matrix of 9 or 12 for a vector of 3.
void Widen(const uint8_t *floats, double *out, int n) {
  for (int k = 0; k < n; ++k) out[k] = LoadFloat(floats + 4 * k);
}
// The reverse of Widen, with the same duty on the caller: n = 2 writes 8 bytes. Precision beyond a
// float is lost.
void Narrow(const double *in, uint8_t *floats, int n) {
  for (int k = 0; k < n; ++k) StoreFloat(floats + 4 * k, static_cast<float>(in[k]));
}

// An absent argument gives the fallback without being read, so setPerspectiveMatrix called with
// two arguments behaves as if its flag were true.
bool FlagArgument(const CMNativeArguments &args, uint32_t i, bool fallback) {
  return args.IsPresent(i) ? args.GetBoolean(i, fallback) : fallback;
}

}  // namespace

CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMNativeObject *wrapper = WrapperConstructorThis(ctx, self, L"RenderContext");
  if (wrapper == nullptr) return nullptr;
  // Drops whatever the wrapper still holds, so that images kept for an earlier context do not stay
  // on with the new one.
  wrapper->RemoveHeldObjects(0, wrapper->GetHeldCount());
  // The context is attached as a render buffer, the type BufferThis asks for. ContextThis gets to
  // the wider context interface by a cast from the engine object.
  AttachOwnedObject(wrapper, static_cast<MovenaGL::S3DRenderBufferInterface *>(new MovenaGL::S3DRenderContext()));
  return nullptr;
}

// A null list raises an exception, but an empty one is valid and reaches the engine with a count
// of 0. An element without an image becomes a null entry instead of being left out, so the
// positions stay as the script gave them: image, null, image arrives as three entries.
CMObject *AttachMultiTargetImages(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderContextInterface *context = ContextThis(ctx, self, L"attachMultiTargetImages");
  if (context == nullptr) return nullptr;
  CMObject *list = CMNativeArguments(arguments, count).GetObject(0);
  if (list == nullptr) return RaiseArgument(ctx, L"attachMultiTargetImages");
  std::vector<MovenaGL::MGLImageObject *> images;
  for (uint32_t i = 0; i < list->GetElementCount(); ++i) {
    CMObject *element = list->GetElement(ctx, static_cast<int32_t>(i));
    // An element may come as a reference to the value it holds.
    SSystem::SObject *engine = ResolveEngineObject(element != nullptr ? element->Dereference() : nullptr);
    images.push_back(engine != nullptr ? BSLCast<MovenaGL::MGLImageObject>(engine) : nullptr);
    // Released last in each turn, because the engine pointer is read through the element.
    ctx->ReleaseObject(element);
  }
  // Drops an exception left pending by the element loop, so the call goes ahead with the entries
  // gathered.
  ctx->ClearPendingException();
  const int32_t result = context->AttachMultiTargetImages(images.data(), static_cast<uint32_t>(images.size()));
  // The context draws on them: the value keeps this array of images alive, in place of the
  // array it kept for the list before (once the context no longer points at those images).
  if (auto *wrapper = BSLCast<CMNativeObject>(self)) {
    // The new array is held before older ones are let go, so an image that is in both keeps a
    // holder throughout.
    wrapper->HoldObject(list);
    // The last entry, the array just added, is skipped: with four held objects `i` starts at 3 and
    // the loop visits 2, 1 and 0. Going downwards keeps the indexes still to come valid after a
    // removal. When the engine refused the list the start is 0, the loop does not run, and the
    // earlier array stays held.
    for (uint32_t i = result == 0 ? wrapper->GetHeldCount() - 1 : 0; i-- > 0;) {
      CMObject *held = wrapper->GetHeldObject(i);
      // Only arrays are removed, because the same list also holds the single Image values that
      // SetShadowMap put there.
      if (held != nullptr && BSLCast<CMArray>(held) != nullptr) wrapper->RemoveHeldObjects(i, 1);
    }
  }
  return ctx->NewBoolean(result == 0);
}

CMObject *GetMultiTargetImages(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  S3DRenderContextInterface *context = ContextThis(ctx, self, L"getMultiTargetImages");
  if (context == nullptr) return nullptr;
  uint64_t n = 0;
  MovenaGL::MGLImageObject **images = context->GetMultiTargetImages(&n);
  // A null list is treated as empty whatever count came with it, so the loop below cannot read
  // through null and the script gets an array of length 0.
  if (images == nullptr) n = 0;
  CMObject *array = ctx->NewArray(n, ctx->FindClass(L"Image"));
  if (array == nullptr) return nullptr;
  for (uint64_t i = 0; i < n; ++i) {
    CMObject *value = NewWrappedResult(ctx, L"Image", images[i], false);
    // A value that could not be made leaves its slot as NewArray created it, and the later images
    // keep their positions.
    if (value != nullptr) StoreResultElement(ctx, array, static_cast<int32_t>(i), value);
  }
  return array;
}

// The vector is required, while the two numbers fall back to 1.0. The engine takes floats here, so
// the vector is loaded as it is and not widened as in SetCamera.
CMObject *SetProjectionScreen(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderContextInterface *context = ContextThis(ctx, self, L"setProjectionScreen");
  if (context == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  const uint8_t *screen = StructureArgument(args, 0, 12);
  if (screen == nullptr) return RaiseArgument(ctx, L"setProjectionScreen");
  float v[3];
  LoadFloats(screen, v, 3);
  return ctx->NewBoolean(context->SetProjectionScreen(v, args.GetNumber(1, 1.0), args.GetNumber(2, 1.0)) == 0);
}

// All three destinations are required, unlike those of the render buffer's
// GetMatrixTransformation. They are written even when the engine reports a failure, and then hold
// zero wherever the engine wrote nothing.
CMObject *GetProjectionScreen(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderContextInterface *context = ContextThis(ctx, self, L"getProjectionScreen");
  if (context == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  uint8_t *screen = StructureArgument(args, 0, 12);
  uint8_t *scale = StructureArgument(args, 1, 8);
  uint8_t *aspect = StructureArgument(args, 2, 8);
  if (screen == nullptr || scale == nullptr || aspect == nullptr) return RaiseArgument(ctx, L"getProjectionScreen");
  float v[3] = {0, 0, 0};
  double z = 0, a = 0;
  const int32_t result = context->GetProjectionScreen(v, &z, &a);
  StoreFloats(screen, v, 3);
  // The two scalars stay doubles on the script side, so their 8 bytes are copied whole while the
  // vector is stored as floats.
  std::memcpy(scale, &z, 8);
  std::memcpy(aspect, &a, 8);
  return ctx->NewBoolean(result == 0);
}

CMObject *GetPerspectiveMatrix(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderContextInterface *context = ContextThis(ctx, self, L"getPerspectiveMatrix");
  if (context == nullptr) return nullptr;
  uint8_t *out = StructureArgument(CMNativeArguments(arguments, count), 0, 64);
  if (out == nullptr) return RaiseArgument(ctx, L"getPerspectiveMatrix");
  MovenaGL::S3DMatrix matrix{};
  // The engine answers true (not 0) when it wrote the matrix.
  const bool written = context->GetPerspectiveMatrix(&matrix) != 0;
  // Without a result the script's matrix keeps its old contents. Sixteen floats fill exactly the
  // 64 bytes checked above.
  if (written) StoreFloats(out, matrix.m, 16);
  return ctx->NewBoolean(written);
}

CMObject *SetPerspectiveMatrix(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderContextInterface *context = ContextThis(ctx, self, L"setPerspectiveMatrix");
  if (context == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  const uint8_t *in = StructureArgument(args, 1, 64);
  if (in == nullptr) return RaiseArgument(ctx, L"setPerspectiveMatrix");
  MovenaGL::S3DMatrix matrix;
  LoadFloats(in, matrix.m, 16);
  // The view index is cast to unsigned, so stereoViewAuto, -1, leaves here as 4294967295.
  context->SetPerspectiveMatrix(static_cast<uint32_t>(args.GetInteger(0)), &matrix, FlagArgument(args, 2, true));
  return nullptr;
}

// A missing flag counts as true here, while EnableFog takes a missing flag as false.
CMObject *EnablePerspectiveMatrix(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderContextInterface *context = ContextThis(ctx, self, L"enablePerspectiveMatrix");
  if (context != nullptr) context->EnablePerspectiveMatrix(FlagArgument(CMNativeArguments(arguments, count), 0, true));
  return nullptr;
}

// Both structures are checked before either is used, so a call with only one of them raises and
// leaves the camera unchanged.
CMObject *SetCamera(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderContextInterface *context = ContextThis(ctx, self, L"setCamera");
  if (context == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  const uint8_t *m = StructureArgument(args, 0, 36);
  const uint8_t *v = StructureArgument(args, 1, 12);
  if (m == nullptr || v == nullptr) return RaiseArgument(ctx, L"setCamera");
  double matrix[9], position[3];
  Widen(m, matrix, 9);
  Widen(v, position, 3);
  context->SetCamera(matrix, position);
  return nullptr;
}

CMObject *GetCamera(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderContextInterface *context = ContextThis(ctx, self, L"getCamera");
  if (context == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  uint8_t *m = StructureArgument(args, 0, 36);
  uint8_t *v = StructureArgument(args, 1, 12);
  if (m == nullptr || v == nullptr) return RaiseArgument(ctx, L"getCamera");
  // Zeroed first, so that anything the engine might leave unwritten reaches the script as 0 and
  // not as stray memory.
  double matrix[9] = {}, position[3] = {};
  context->GetCamera(matrix, position);
  Narrow(matrix, m, 9);
  Narrow(position, v, 3);
  return nullptr;
}

// The colour may be null, so nothing is raised for it and the engine receives a null pointer
// instead of a zeroed colour. As in the buffer's Transformation, the 8 bytes checked must match
// sizeof(colour).
CMObject *SetInverseCameraTransformation(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderContextInterface *context = ContextThis(ctx, self, L"setInverseCameraTransformation");
  if (context == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  MovenaGL::Color3D colour{};
  const uint8_t *c = StructureArgument(args, 0, 8);
  if (c != nullptr) std::memcpy(&colour, c, sizeof(colour));
  context->SetInverseCameraTransformation(c != nullptr ? &colour : nullptr, static_cast<uint32_t>(args.GetInteger(1)));
  return nullptr;
}

CMObject *IsSphereIntoView(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderContextInterface *context = ContextThis(ctx, self, L"isSphereIntoView");
  if (context == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  const uint8_t *v = StructureArgument(args, 0, 12);
  if (v == nullptr) return RaiseArgument(ctx, L"isSphereIntoView");
  double centre[3];
  Widen(v, centre, 3);
  // The engine's answer is already a truth value. Comparing it with 0, as the calls that return a
  // status do, would turn it round.
  return ctx->NewBoolean(context->IsSphereIntoView(centre, args.GetNumber(1, 0.0)));
}

// The destination is the first argument and the point to project is the second. The destination is
// written even when the answer is false, so the script has to look at the boolean before it uses
// the position.
CMObject *GetProjectedPosition(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderContextInterface *context = ContextThis(ctx, self, L"getProjectedPosition");
  if (context == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  uint8_t *out = StructureArgument(args, 0, 8);
  const uint8_t *v = StructureArgument(args, 1, 12);
  if (out == nullptr || v == nullptr) return RaiseArgument(ctx, L"getProjectedPosition");
  double point[3], projected[2] = {0.0, 0.0};
  Widen(v, point, 3);
  const bool inside = context->GetProjectedPosition(projected, point, args.GetNumber(2, 100000.0));
  Narrow(projected, out, 2);
  return ctx->NewBoolean(inside);
}

// Numbers are not checked for presence, here or in SetZClipRange and SetFog; RaiseArgument is used
// for missing structures and arrays.
CMObject *SetParallax(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderContextInterface *context = ContextThis(ctx, self, L"setParallax");
  const CMNativeArguments args(arguments, count);
  if (context != nullptr) context->SetParallax(args.GetNumber(0), args.GetNumber(1), args.GetNumber(2));
  return nullptr;
}

CMObject *GetParallax(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  S3DRenderContextInterface *context = ContextThis(ctx, self, L"getParallax");
  return context != nullptr ? ctx->NewNumber(context->GetParallax()) : nullptr;
}

CMObject *SetZClipRange(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderContextInterface *context = ContextThis(ctx, self, L"setZClipRange");
  const CMNativeArguments args(arguments, count);
  if (context != nullptr) context->SetZClipRange(args.GetNumber(0), args.GetNumber(1));
  return nullptr;
}

// The count is read first because it decides how many bytes the array must cover. A count of 0 is
// valid even with a null array and passes null and 0 to the engine.
CMObject *SetLightEntries(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderContextInterface *context = ContextThis(ctx, self, L"setLightEntries");
  if (context == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  const int64_t lights = Signed32Argument(args, 1);
  const uint8_t *bytes = ArrayArgument(args, 0, lights, sizeof(MovenaGL::Light));
  // A negative count is caught here as well: ArrayArgument gives null for it, and -1 differs from
  // 0, so the exception is raised before the cast below could ask the vector for a huge size.
  if (lights != 0 && bytes == nullptr) return RaiseArgument(ctx, L"setLightEntries");
  std::vector<MovenaGL::Light> copy(static_cast<size_t>(lights));
  // Skipped for a count of 0, when `bytes` may be null; memcpy must not be given a null pointer
  // even for zero bytes.
  if (lights > 0) std::memcpy(copy.data(), bytes, copy.size() * sizeof(MovenaGL::Light));
  context->SetLightEntries(lights > 0 ? copy.data() : nullptr, static_cast<uint32_t>(lights));
  return nullptr;
}

CMObject *SetShadowMap(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderContextInterface *context = ContextThis(ctx, self, L"setShadowMap");
  if (context == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  // The record is required but the depth image is not: without an image the engine is given null
  // and nothing is added to the held list.
  const uint8_t *bytes = count >= 3 ? StructureArgument(args, 2, sizeof(MovenaGL::ShadowMapInfo)) : nullptr;
  if (bytes == nullptr) return RaiseArgument(ctx, L"setShadowMap");
  MovenaGL::ShadowMapInfo info;
  std::memcpy(&info, bytes, sizeof(info));
  auto *depth = EngineArgumentAs<MovenaGL::MGLImageObject>(args, 1);
  context->SetShadowMap(static_cast<int32_t>(args.GetInteger(0)), depth, &info, nullptr);
  // The context reads the depth image when it draws: the value keeps its Image value alive,
  // once however often it is set again (a shadow map set every frame must not pile up).
  CMObject *image = args.GetObject(1);
  if (auto *wrapper = BSLCast<CMNativeObject>(self); wrapper != nullptr && depth != nullptr) {
    bool held = false;
    // Script values are compared, not engine images, so two values around one image are held
    // separately. The list is not sorted by light, so setting another image does not release the
    // one set before.
    for (uint32_t i = 0; i < wrapper->GetHeldCount() && !held; ++i) held = wrapper->GetHeldObject(i) == image;
    if (!held) wrapper->HoldObject(image);
  }
  return nullptr;
}

CMObject *SetFog(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderContextInterface *context = ContextThis(ctx, self, L"setFog");
  const CMNativeArguments args(arguments, count);
  // The colour is a signed int in the script, so one with the top bit set arrives negative. The
  // cast restores its 32 bits: -1 becomes 0xFFFFFFFF.
  if (context != nullptr) context->SetFog(static_cast<uint32_t>(args.GetInteger(0)), args.GetNumber(1), args.GetNumber(2));
  return nullptr;
}

CMObject *EnableFog(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderContextInterface *context = ContextThis(ctx, self, L"enableFog");
  if (context != nullptr) context->EnableFog(FlagArgument(CMNativeArguments(arguments, count), 0, false));
  return nullptr;
}

CMObject *CurrentParallaxView(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  S3DRenderContextInterface *context = ContextThis(ctx, self, L"currentParallaxView");
  return context != nullptr ? ctx->NewInteger(context->CurrentParallaxView(), 7) : nullptr;
}

// The index stays signed here, so -1 arrives as -1, unlike in SetPerspectiveMatrix.
CMObject *SelectParallaxView(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderContextInterface *context = ContextThis(ctx, self, L"selectParallaxView");
  if (context == nullptr) return nullptr;
  return ctx->NewBoolean(context->SelectParallaxView(static_cast<int32_t>(CMNativeArguments(arguments, count).GetInteger(0))) == 0);
}

// The flags are passed on as 64 unsigned bits. Whether a begin is matched by an end is not tracked
// here; the script learns of a refusal only through a false result, from this call or from
// End3DRenderer.
CMObject *Begin3DRenderer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderContextInterface *context = ContextThis(ctx, self, L"begin3DRenderer");
  if (context == nullptr) return nullptr;
  return ctx->NewBoolean(context->Begin3DRenderer(static_cast<uint64_t>(CMNativeArguments(arguments, count).GetInteger(0))) == 0);
}

CMObject *End3DRenderer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderContextInterface *context = ContextThis(ctx, self, L"end3DRenderer");
  if (context == nullptr) return nullptr;
  return ctx->NewBoolean(context->End3DRenderer(static_cast<uint64_t>(CMNativeArguments(arguments, count).GetInteger(0))) == 0);
}

CMObject *GetRenderDevice(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  S3DRenderContextInterface *context = ContextThis(ctx, self, L"getRenderDevice");
  if (context == nullptr) return nullptr;
  return NewWrappedResult(ctx, L"RenderDevice", context->GetRenderDeviceObject(), false);
}

// Hands the engine object over to the context while the script value goes on pointing at it. An
// argument that is null or no native object is ignored without an exception, unlike the missing
// structures of the other methods.
CMObject *AddTemporaryObject(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderContextInterface *context = ContextThis(ctx, self, L"addTemporaryObject");
  if (context == nullptr) return nullptr;
  auto *value = BSLCast<CMNativeObject>(CMNativeArguments(arguments, count).GetObject(0));
  if (value == nullptr) return nullptr;
  // Only an object the value owns through a holder is handed on; a shared one stays as it is.
  SSystem::SObject *engine = value->GetNativeObject();
  // This test must come before the take: afterwards, a value that was empty from the start would
  // look the same as one that has just given up its object.
  if (engine == nullptr) return nullptr;
  SSystem::SObject *taken = value->TakeNativeObject();
  // Taking empties the value only when a holder owned the object. If the value still answers with
  // an object, it was not the value's to give, and the method stops before the context hears of
  // it.
  if (value->GetNativeObject() != nullptr) return nullptr;  // it was no holder's
  // The pointer is put back before the context receives it, so the script can go on using the
  // value. AttachNativeObject is used and not AttachOwnedObject as in Construct, since the object
  // is being given away.
  value->AttachNativeObject(taken);
  context->AddTemporaryObject(taken);
  return nullptr;
}

}  // namespace render_context_members

}  // namespace Calmeth
