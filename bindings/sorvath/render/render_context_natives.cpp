// RuxalTez4.RenderContext and RuxalTez4.ShadowMapInfo: the 3D side of a render context
// (targets, projection, camera, parallax, clipping, lights, shadow maps, fog, the 3D pass) and
// the shadow-map camera records. The engine keeps plain pointers to additional targets and
// shadow-map images: the context's wrapper keeps those images alive while they are attached.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/image/borrowed_image_lock.h"
#include "bindings/sorvath/render/array_argument.h"
#include "bindings/sorvath/render/kept_objects.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/image/mgl_image_types.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/render/context/s3d_camera.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "common/movenagl/render/context/s3d_shadow_mapping.h"
#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_native_obj.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

using MovenaGL::Light;
using MovenaGL::MGLImageObject;
using MovenaGL::ShadowMapInfo;
using Context = MovenaGL::S3DRenderContextInterface;

// Both class paths are looked up by name in the virtual machine whenever an engine object has to
// go back to the script inside a wrapper.
constexpr char32_t kImageClass[] = U"RuxalTez4.Image";
constexpr char32_t kRenderDeviceClass[] = U"RuxalTez4.RenderDevice";
// Slots number the objects a context's wrapper keeps alive. Filling a slot again lets go of what
// it held, so two uses must not share a number; KeptTargetsOf reads slots 0 and 1 of the same
// wrapper.
constexpr size_t kKeptMultiTargets = kContextKeptMultiTargets;
constexpr size_t kKeptShadowMaps = kContextKeptShadowMaps;
// Size of one light record: the element size when setLightEntries reads an array of them, the
// whole size when setShadowMappingInfo reads a single one.
constexpr uint64_t kLightBytes = sizeof(Light);
// The engine counts additional targets in 32 bits; the machine's arrays stay far below.
constexpr uint64_t kMaxMultiTargets = uint64_t{1} << 22;

// Reads the next argument as the receiver, so it has to be the first read on a fresh args. Callers
// return at once on null, before they touch the engine.
Context *This(LNativeArgs &args) { return args.NeedEngineObject<Context>(); }
// The engine reports success as 0; any other status reaches the script as false, and its value is
// lost.
void ResultStatus(LContext &context, int32_t status) { context.SetResultBoolean(status == 0); }

// The target and z-buffer the contexts at these argument positions keep (the paint context's
// slots), read without any lock.
std::vector<std::shared_ptr<Object>> KeptTargetsOf(LContext &context, std::initializer_list<uint64_t> positions) {
  std::vector<std::shared_ptr<Object>> kept;
  for (const uint64_t position : positions) {
    LArgumentReader peek(context, position);
    const std::shared_ptr<Object> held = peek.NextNativeObject();
    // The cast also gives null for a null pointer, so a missing argument and a native object of
    // another kind are both skipped here instead of being asked for slots.
    if (dynamic_cast<LReference *>(held.get()) == nullptr) continue;
    for (const size_t slot : {size_t{0}, size_t{1}}) kept.push_back(KeptFor(held, slot));
  }
  return kept;
}

}  // namespace

// Either context may draw into a borrowed image (a sprite's shown one): the copy reads and
// writes it under the lock its sprite frees it under, and finds it let go of once it is gone.
SORVATH_NATIVE(RuxalTez4_RenderContext_copyBufferFrom) {
  // Declared before args so that it is destroyed after it: the lock then covers the argument
  // lookups and the whole copy. It starts with no positions because the images are not arguments
  // themselves; they hang on the two contexts.
  BorrowedImageLock borrowed(context, {});
  // Position 0 is the receiver and position 1 the source context. The lock must be in place before
  // This and the next read turn them into engine pointers.
  borrowed.TakeForAnyOf(KeptTargetsOf(context, {0, 1}));
  LNativeArgs args(context);
  Context *target = This(args);
  if (target == nullptr) return;
  Context *source = args.NeedEngineObject<Context>();
  if (source == nullptr) return;
  const auto flags = static_cast<uint32_t>(args.NextInt32());
  const int32_t x = args.NextInt32();
  const int32_t y = args.NextInt32();
  // The rectangle is required: without it the native ends with no copy made and no status set
  // here.
  const auto *rect = static_cast<const MovenaGL::MGLRect *>(args.NeedPointer(uint64_t{sizeof(MovenaGL::MGLRect)}));
  if (rect != nullptr) ResultStatus(context, target->CopyBufferFrom(source, flags, x, y, rect));
}

SORVATH_NATIVE(RuxalTez4_RenderContext_attachMultiTargetImages) {
  LNativeArgs args(context);
  Context *target = This(args);
  if (target == nullptr) return;
  // Taken straight after the receiver's read, because LastHeld speaks of the engine object read
  // last. This is the wrapper that will keep the images.
  std::shared_ptr<Object> self = args.LastHeld();
  LObjPtr array = args.Reader().NextObject();
  auto *images = AsArrayArgument(array.Get());
  if (images == nullptr) {
    ThrowNullPointer(context);
    return;
  }
  const uint64_t count = images->GetElementCount();
  // Checked before anything is sized by count. 4194304 elements still pass and one more gives
  // false, so the later cast to 32 bits cannot cut the number.
  if (count > kMaxMultiTargets) {
    context.SetResultBoolean(false);
    return;
  }
  // Shared owners are collected first, so the images' native objects stay in memory while the lock
  // is taken and the addresses are looked up. Being declared before the lock, this vector is also
  // destroyed after it.
  std::vector<std::shared_ptr<Object>> held(count);
  for (uint64_t i = 0; i < count; ++i) held[i] = images->GetNativeObjectAt(i);
  // A borrowed image (a sprite's shown one) is looked up and attached under the lock its
  // sprite frees it under; one already gone leaves a gap.
  BorrowedImageLock borrowed(context, {});
  borrowed.TakeForAnyOf(held);
  // Rounds the length up to a multiple of 8 and leaves the surplus null: 3 images give (3 + 7) / 8
  // * 8 = 8 entries, 8 give 8, 9 give 16 and 0 give none. The engine is still told the true count.
  std::vector<MGLImageObject *> pointers((count + 7) / 8 * 8, nullptr);
  // A fresh list rather than an addition to the old one: on success it replaces the old list as a
  // whole, and on a refusal it is dropped while the earlier images stay kept.
  auto kept = std::make_shared<LKeptObjects>();
  for (uint64_t i = 0; i < count; ++i) {
    // The index is the same on both sides, so an entry without an image stays null and does not
    // shift the ones after it. The owner is moved into the kept list only after its address has
    // been read.
    pointers[i] = GetEngineObjectAs<MGLImageObject>(held[i]);
    if (pointers[i] != nullptr) kept->Add(std::move(held[i]));
  }
  // An empty array is passed on as null with count 0. If the engine accepts that, the empty list
  // then takes the slot and the former images are let go.
  const int32_t status = target->AttachMultiTargetImages(count > 0 ? pointers.data() : nullptr, static_cast<uint32_t>(count));
  // The images stay alive while attached; the ones attached before are let go afterwards.
  if (status == 0) KeepFor(self, kKeptMultiTargets, kept);
  ResultStatus(context, status);
}

SORVATH_NATIVE(RuxalTez4_RenderContext_getMultiTargetImages) {
  LNativeArgs args(context);
  Context *target = This(args);
  if (target == nullptr) return;
  // Starts at 0 so the loop below has a defined bound even if the call leaves it untouched.
  uint64_t count = 0;
  MGLImageObject **images = target->GetMultiTargetImages(&count);
  LVirtualMachine &vm = *context.m_pVM;
  LClass *imageClass = vm.GetClassPathAs(kImageClass);
  // Without the image class there is no typed array class to ask for, so the machine's general
  // array class stands in; the next line falls back the same way if the typed class cannot be had.
  LClass *arrayClass = imageClass != nullptr ? vm.GetArrayClassAs(imageClass) : vm.m_pArrayClass;
  LObjPtr array = LObjPtr::Adopt(new LArrayObj(arrayClass != nullptr ? arrayClass : vm.m_pArrayClass));
  auto *list = static_cast<LArrayObj *>(array.Get());
  for (uint64_t i = 0; images != nullptr && i < count; ++i) {
    // Stays empty for a null target, and that null is still added below, so array positions match
    // the engine's target positions.
    LObjPtr element;
    if (images[i] != nullptr) {
      // The class found above serves every element.
      auto *wrapper = new LNativeObj(imageClass);
      wrapper->SetNativeObject(MakeReference(images[i]));
      element = LObjPtr::Adopt(wrapper);
    }
    // On a failed Add the native leaves without returning an array, and the part built so far is
    // let go with its holder.
    if (!list->Add(element.Get(), nullptr)) return;  // raised by the machine's limits
  }
  ReturnObject(context, array.Get());
}

SORVATH_NATIVE(RuxalTez4_RenderContext_setProjectionScreen) {
  LNativeArgs args(context);
  Context *target = This(args);
  if (target == nullptr) return;
  // Three floats, 12 bytes.
  const auto *screen = static_cast<const float *>(args.NeedPointer(uint64_t{12}));
  if (screen == nullptr) return;
  // Each Next call moves the argument cursor, and C++ does not fix the order in which a call's
  // arguments are evaluated. Two reads inside one call could therefore swap zScale and
  // pixelAspect, so they are read into locals first.
  const double zScale = args.NextDouble();
  const double pixelAspect = args.NextDouble();
  ResultStatus(context, target->SetProjectionScreen(screen, zScale, pixelAspect));
}

SORVATH_NATIVE(RuxalTez4_RenderContext_getProjectionScreen) {
  LNativeArgs args(context);
  Context *target = This(args);
  if (target == nullptr) return;
  auto *screen = static_cast<float *>(args.NeedPointer(uint64_t{12}));
  if (screen == nullptr) return;
  // All three destinations are checked before the engine is asked, so a missing one leaves the
  // others unwritten by this call.
  auto *zScale = static_cast<double *>(args.NeedPointer(uint64_t{8}));
  if (zScale == nullptr) return;
  auto *pixelAspect = static_cast<double *>(args.NeedPointer(uint64_t{8}));
  if (pixelAspect != nullptr) ResultStatus(context, target->GetProjectionScreen(screen, zScale, pixelAspect));
}

SORVATH_NATIVE(RuxalTez4_RenderContext_setCamera) {
  LNativeArgs args(context);
  Context *target = This(args);
  if (target == nullptr) return;
  // Nine doubles, 72 bytes, followed by a vector of three, 24 bytes. The camera is changed only
  // when both are there, and no status is reported.
  const auto *matrix = static_cast<const double *>(args.NeedPointer(uint64_t{72}));
  if (matrix == nullptr) return;
  if (const auto *vector = static_cast<const double *>(args.NeedPointer(uint64_t{24}))) target->SetCamera(matrix, vector);
}

SORVATH_NATIVE(RuxalTez4_RenderContext_setCameraAngleVector) {
  LNativeArgs args(context);
  Context *target = This(args);
  if (target == nullptr) return;
  const double *points[3] = {};
  // The loop variable is a reference to the pointer, so the assignment fills the array itself. The
  // script's order is kept: first argument in points[0], third in points[2].
  for (const double *&point : points) {
    point = static_cast<const double *>(args.NeedPointer(uint64_t{24}));
    if (point == nullptr) return;
  }
  double matrix[9] = {};
  double position[3] = {};
  // Mind the order: this helper takes the position before the matrix, while SetCamera takes the
  // matrix first.
  MovenaGL::mglMakeCameraAngleVector(position, matrix, points[0], points[1], points[2]);
  target->SetCamera(matrix, position);
}

SORVATH_NATIVE(RuxalTez4_RenderContext_getCamera) {
  LNativeArgs args(context);
  Context *target = This(args);
  if (target == nullptr) return;
  auto *matrix = static_cast<double *>(args.NeedPointer(uint64_t{72}));
  if (matrix == nullptr) return;
  if (auto *vector = static_cast<double *>(args.NeedPointer(uint64_t{24}))) target->GetCamera(matrix, vector);
}

SORVATH_NATIVE(RuxalTez4_RenderContext_isSphereIntoView) {
  LNativeArgs args(context);
  Context *target = This(args);
  if (target == nullptr) return;
  const auto *centre = static_cast<const double *>(args.NeedPointer(uint64_t{24}));
  // The double after the centre is read only once the centre is known to be present; with no
  // centre, no result is set here.
  if (centre != nullptr) context.SetResultBoolean(target->IsSphereIntoView(centre, args.NextDouble()));
}

SORVATH_NATIVE(RuxalTez4_RenderContext_setParallax) {
  LNativeArgs args(context);
  Context *target = This(args);
  if (target == nullptr) return;
  const double xParallax = args.NextDouble();
  const double zFocusRate = args.NextDouble();
  // One read may stay inside the call because it is the only one left; the two before it are
  // already in locals. Fog and the clip range are read the same way.
  target->SetParallax(xParallax, zFocusRate, args.NextDouble());
}

SORVATH_NATIVE(RuxalTez4_RenderContext_getParallax) {
  LNativeArgs args(context);
  if (Context *target = This(args)) context.SetResultDouble(target->GetParallax());
}

SORVATH_NATIVE(RuxalTez4_RenderContext_setZClipRange) {
  LNativeArgs args(context);
  Context *target = This(args);
  if (target == nullptr) return;
  const double zMin = args.NextDouble();
  target->SetZClipRange(zMin, args.NextDouble());
}

SORVATH_NATIVE(RuxalTez4_RenderContext_setLightEntries) {
  LNativeArgs args(context);
  Context *target = This(args);
  if (target == nullptr) return;
  std::shared_ptr<Object> self = args.LastHeld();
  // The count follows the pointer in the argument list (receiver 0, lights 1, count 2), yet the
  // pointer must be sized by it. Peeking leaves the cursor on the lights, and the count is read
  // again in its turn.
  const int64_t peeked = args.PeekInt64(2);
  const auto *lights = static_cast<const Light *>(args.NextPointer(peeked, kLightBytes));
  const int64_t count = args.NextInt64();
  // Only a count the pointer was sized by passes; anything else clears the lights.
  const bool given = lights != nullptr && count == peeked && count > 0 && count <= UINT32_MAX;
  target->SetLightEntries(given ? lights : nullptr, given ? static_cast<uint32_t>(count) : 0);
  // The engine dropped every shadow map: so are their images.
  KeepFor(self, kKeptShadowMaps, nullptr);
}

// A borrowed depth or second image (a sprite's shown one) is set under the lock its sprite frees
// it under.
SORVATH_NATIVE(RuxalTez4_RenderContext_setShadowMap) {
  // Positions count from the receiver at 0: the light is 1, the depth image 2, the record 3 and
  // the second image 4. Declared ahead of args, the lock outlasts every use of the two images
  // below.
  const BorrowedImageLock borrowed(context, {2, 4});
  LNativeArgs args(context);
  Context *target = This(args);
  if (target == nullptr) return;
  std::shared_ptr<Object> self = args.LastHeld();
  const int32_t light = args.NextInt32();
  MGLImageObject *depth = args.NeedEngineObject<MGLImageObject>();
  if (depth == nullptr) return;
  std::shared_ptr<Object> depthHeld = args.LastHeld();
  const auto *record = static_cast<const ShadowMapInfo *>(args.NeedPointer(uint64_t{sizeof(ShadowMapInfo)}));
  if (record == nullptr) return;
  MGLImageObject *second = args.NextEngineObject<MGLImageObject>();
  // The second image is optional. Its holder is asked for only when it was found, since LastHeld
  // speaks of a successful read; otherwise null goes on to the kept list.
  std::shared_ptr<Object> secondHeld = second != nullptr ? args.LastHeld() : nullptr;
  // Entries accumulate until the next setLightEntries, and so do the images they draw from.
  AddKeptFor(self, kKeptShadowMaps, std::move(depthHeld));
  AddKeptFor(self, kKeptShadowMaps, std::move(secondHeld));
  // Comes after both images are kept, so the engine does not hold an address that the wrapper is
  // not yet keeping alive.
  target->SetShadowMap(light, depth, record, second);
}

SORVATH_NATIVE(RuxalTez4_RenderContext_setFog) {
  LNativeArgs args(context);
  Context *target = This(args);
  if (target == nullptr) return;
  // Carries the bits over unchanged: a script colour of -1 arrives as 0xFFFFFFFF.
  const auto colour = static_cast<uint32_t>(args.NextInt32());
  const double zNear = args.NextDouble();
  target->SetFog(colour, zNear, args.NextDouble());
}

SORVATH_NATIVE(RuxalTez4_RenderContext_enableFog) {
  LNativeArgs args(context);
  if (Context *target = This(args)) target->EnableFog(args.NextBoolean());
}

SORVATH_NATIVE(RuxalTez4_RenderContext_currentParallaxView) {
  LNativeArgs args(context);
  if (Context *target = This(args)) context.SetResultInteger(int64_t{target->CurrentParallaxView()});
}

SORVATH_NATIVE(RuxalTez4_RenderContext_selectParallaxView) {
  LNativeArgs args(context);
  if (Context *target = This(args)) ResultStatus(context, target->SelectParallaxView(args.NextInt32()));
}

SORVATH_NATIVE(RuxalTez4_RenderContext_begin3DRenderer) {
  LNativeArgs args(context);
  Context *target = This(args);
  if (target == nullptr) return;
  // The previous pass has drawn what it recorded: its vertex buffers need not stay.
  KeepFor(args.LastHeld(), kContextKeptDrawnBuffers, nullptr);
  // The old buffers have been let go by now even if the engine refuses to begin. Buffers recorded
  // from here on fill the same slot through addVertexBuffer.
  ResultStatus(context, target->Begin3DRenderer(static_cast<uint64_t>(args.NextInt64())));
}

SORVATH_NATIVE(RuxalTez4_RenderContext_end3DRenderer) {
  LNativeArgs args(context);
  // Leaves the kept vertex buffers alone; they stay until the next begin3DRenderer empties the
  // slot.
  if (Context *target = This(args)) ResultStatus(context, target->End3DRenderer(static_cast<uint64_t>(args.NextInt64())));
}

SORVATH_NATIVE(RuxalTez4_RenderContext_getRenderDeviceObject) {
  LNativeArgs args(context);
  Context *target = This(args);
  if (target == nullptr) return;
  args.NextInt64();  // the flags: not examined
  MovenaGL::S3DRenderDevice *device = target->GetRenderDeviceObject();
  if (device == nullptr) {
    ReturnObject(context, nullptr);
    return;
  }
  LObjPtr wrapper = NewNativeObject(*context.m_pVM, kRenderDeviceClass, MakeReference(device));
  ReturnObject(context, wrapper.Get());
}

SORVATH_NATIVE(RuxalTez4_ShadowMapInfo_setShadowMappingInfo) {
  LNativeArgs args(context);
  // Here the record is the first argument and the context only the second, so the helper for the
  // receiver is not used.
  auto *record = static_cast<ShadowMapInfo *>(args.NeedPointer(uint64_t{sizeof(ShadowMapInfo)}));
  if (record == nullptr) return;
  Context *target = args.NeedEngineObject<Context>();
  if (target == nullptr) return;
  const auto *light = static_cast<const Light *>(args.NeedPointer(kLightBytes));
  if (light == nullptr) return;
  const auto *point = static_cast<const double *>(args.NeedPointer(uint64_t{24}));
  if (point == nullptr) return;
  // Two 32-bit integers, 8 bytes. Every pointer is checked before the engine is called, so an
  // early return leaves the record as it was.
  const auto *size = static_cast<const int32_t *>(args.NeedPointer(uint64_t{8}));
  if (size == nullptr) return;
  double values[9];
  // Reading in a loop fixes the order, so values[0] to values[8] are the nine doubles as the
  // script passed them. Nine reads written inside the call would have no set order.
  for (double &value : values) value = args.NextDouble();
  ResultStatus(context, MovenaGL::SetShadowMappingInfo(record, target, light, point, size, values[0], values[1], values[2],
                                                       values[3], values[4], values[5], values[6], values[7], values[8]));
}

SORVATH_NATIVE(RuxalTez4_ShadowMapInfo_getCameraMatrix) {
  LNativeArgs args(context);
  const auto *record = static_cast<const ShadowMapInfo *>(args.NeedPointer(uint64_t{sizeof(ShadowMapInfo)}));
  if (record == nullptr) return;
  auto *out = static_cast<double *>(args.NeedPointer(uint64_t{72}));
  if (out == nullptr) return;
  // The record's axes are the camera matrix's rows: the matrix is the inverse of the matrix
  // with those axes as columns.
  const double X[3] = {record->vAxisX[0], record->vAxisX[1], record->vAxisX[2]};
  const double Y[3] = {record->vAxisY[0], record->vAxisY[1], record->vAxisY[2]};
  const double R[3] = {record->vRay[0], record->vRay[1], record->vRay[2]};
  // The determinant of the matrix with X, Y and R as columns, which is X dotted with the cross
  // product of Y and R. With axes (2,0,0), (0,4,0) and (0,0,5) it is 40.
  const double det = X[0] * (Y[1] * R[2] - Y[2] * R[1]) + Y[0] * (R[1] * X[2] - R[2] * X[1]) +
                     R[0] * (X[1] * Y[2] - X[2] * Y[1]);
  double k = 1.0 / det;
  // Axes lying in one plane give a determinant of 0 and an infinite k, and infinity times a zero
  // product would put NaN in the matrix. With k at 0, finite axes give an all-zero matrix instead.
  if (std::isinf(k)) k = 0.0;
  // Its rows are the cross products Y x R, R x X and X x Y, scaled by k. For the axes (2,0,0),
  // (0,4,0), (0,0,5), k is 0.025 and the diagonal becomes 20k = 0.5, 10k = 0.25 and 8k = 0.2. For
  // perpendicular unit axes the rows are the axes themselves.
  const double m[9] = {(Y[1] * R[2] - Y[2] * R[1]) * k, (Y[2] * R[0] - Y[0] * R[2]) * k, (Y[0] * R[1] - Y[1] * R[0]) * k,
                       (R[1] * X[2] - X[1] * R[2]) * k, (R[2] * X[0] - R[0] * X[2]) * k, (R[0] * X[1] - R[1] * X[0]) * k,
                       (X[1] * Y[2] - Y[1] * X[2]) * k, (X[2] * Y[0] - X[0] * Y[2]) * k, (X[0] * Y[1] - X[1] * Y[0]) * k};
  // The nine values are complete before the first one is written, so the output cannot disturb the
  // inputs of the calculation.
  for (int i = 0; i < 9; ++i) out[i] = m[i];
}

namespace {

// Pairs each script-side name with its function. A native added above needs a row here, or nothing
// in this code links it to its name. The entries are not const because registration takes them by
// plain reference.
LNativeFuncEntry renderContextNatives[] = {
    {U"RuxalTez4_RenderContext_copyBufferFrom", &sorvath_func_RuxalTez4_RenderContext_copyBufferFrom, nullptr},
    {U"RuxalTez4_RenderContext_attachMultiTargetImages", &sorvath_func_RuxalTez4_RenderContext_attachMultiTargetImages, nullptr},
    {U"RuxalTez4_RenderContext_getMultiTargetImages", &sorvath_func_RuxalTez4_RenderContext_getMultiTargetImages, nullptr},
    {U"RuxalTez4_RenderContext_setProjectionScreen", &sorvath_func_RuxalTez4_RenderContext_setProjectionScreen, nullptr},
    {U"RuxalTez4_RenderContext_getProjectionScreen", &sorvath_func_RuxalTez4_RenderContext_getProjectionScreen, nullptr},
    {U"RuxalTez4_RenderContext_setCamera", &sorvath_func_RuxalTez4_RenderContext_setCamera, nullptr},
    {U"RuxalTez4_RenderContext_setCameraAngleVector", &sorvath_func_RuxalTez4_RenderContext_setCameraAngleVector, nullptr},
    {U"RuxalTez4_RenderContext_getCamera", &sorvath_func_RuxalTez4_RenderContext_getCamera, nullptr},
    {U"RuxalTez4_RenderContext_isSphereIntoView", &sorvath_func_RuxalTez4_RenderContext_isSphereIntoView, nullptr},
    {U"RuxalTez4_RenderContext_setParallax", &sorvath_func_RuxalTez4_RenderContext_setParallax, nullptr},
    {U"RuxalTez4_RenderContext_getParallax", &sorvath_func_RuxalTez4_RenderContext_getParallax, nullptr},
    {U"RuxalTez4_RenderContext_setZClipRange", &sorvath_func_RuxalTez4_RenderContext_setZClipRange, nullptr},
    {U"RuxalTez4_RenderContext_setLightEntries", &sorvath_func_RuxalTez4_RenderContext_setLightEntries, nullptr},
    {U"RuxalTez4_RenderContext_setShadowMap", &sorvath_func_RuxalTez4_RenderContext_setShadowMap, nullptr},
    {U"RuxalTez4_RenderContext_setFog", &sorvath_func_RuxalTez4_RenderContext_setFog, nullptr},
    {U"RuxalTez4_RenderContext_enableFog", &sorvath_func_RuxalTez4_RenderContext_enableFog, nullptr},
    {U"RuxalTez4_RenderContext_currentParallaxView", &sorvath_func_RuxalTez4_RenderContext_currentParallaxView, nullptr},
    {U"RuxalTez4_RenderContext_selectParallaxView", &sorvath_func_RuxalTez4_RenderContext_selectParallaxView, nullptr},
    {U"RuxalTez4_RenderContext_begin3DRenderer", &sorvath_func_RuxalTez4_RenderContext_begin3DRenderer, nullptr},
    {U"RuxalTez4_RenderContext_end3DRenderer", &sorvath_func_RuxalTez4_RenderContext_end3DRenderer, nullptr},
    {U"RuxalTez4_RenderContext_getRenderDeviceObject", &sorvath_func_RuxalTez4_RenderContext_getRenderDeviceObject, nullptr},
};
LNativeFuncEntry shadowMapInfoNatives[] = {
    {U"RuxalTez4_ShadowMapInfo_setShadowMappingInfo", &sorvath_func_RuxalTez4_ShadowMapInfo_setShadowMappingInfo, nullptr},
    {U"RuxalTez4_ShadowMapInfo_getCameraMatrix", &sorvath_func_RuxalTez4_ShadowMapInfo_getCameraMatrix, nullptr},
};

// The flag exists for its initialiser, which runs the registration during static initialisation.
// It stands below both tables because objects in one source file are initialised in order of
// definition. A further table would need a loop of its own here.
const bool renderContextRegistered = [] {
  for (LNativeFuncEntry &entry : renderContextNatives) LNativeFuncRegistration link(entry);
  for (LNativeFuncEntry &entry : shadowMapInfoNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
