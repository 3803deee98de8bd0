// RuxalTez4.RenderDevice and RuxalTez4.SoftwareRenderDevice: script functions run on the render
// thread, renderers, device memory of images and vertex buffers, and the device's features.
#include <cstdint>
#include <type_traits>

#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/image/borrowed_image_lock.h"
#include "bindings/sorvath/render/l_procedure.h"
#include "bindings/sorvath/render/shader_natives.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "common/movenagl/render/software/mgl_software_render_device.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_task_obj.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

using MovenaGL::MGLImageObject;
using MovenaGL::S3DRenderDevice;
using MovenaGL::S3DVertexBufferInterface;

// Binds the render device to the script: each native reads its arguments in order through
// LNativeArgs, starting with the device, calls the engine, and turns an engine status into a
// boolean. The four image and vertex buffer natives share one template, ResourceCall, which picks
// the engine call through its Operation parameter and takes the image lock before it touches any
// argument. The two tables at the end tie script names to these functions, and to the
// custom-shader natives declared in shader_natives.h, and a static initialiser registers them at
// load.
constexpr char32_t kRenderContextClass[] = U"RuxalTez4.RenderContext";

// Reads the device as the next argument, so a native has to call it before it reads anything else.
// On null the natives return at once and set no result.
S3DRenderDevice *This(LNativeArgs &args) { return args.NeedEngineObject<S3DRenderDevice>(); }
// Status 0 becomes true and any other value false, so the script learns that a call failed but not
// why.
void ResultStatus(LContext &context, int32_t status) { context.SetResultBoolean(status == 0); }

// A borrowed image (a sprite's shown one) is committed or released under the lock its sprite
// frees it under. Its commit is handed over without waiting there: the render thread that runs
// it takes that lock for its frames, and the work follows the image, skipping one that ended.
template <class Resource, int32_t (*Operation)(S3DRenderDevice &, Resource *, int64_t)>
void ResourceCall(LContext &context) {
  constexpr bool kImage = std::is_same_v<Resource, MGLImageObject>;
  // Asked before the lock is taken, and for images only: for a vertex buffer kImage is false and
  // the call is skipped. The answer is kept because it decides the time-out at the end.
  const bool borrowed = kImage && BorrowedImageLock::Borrows(context, 1);
  // Names argument 1, the image, as the one to lock; a vertex buffer passes an empty list. The
  // lock is declared before the argument reader and so outlives it, holding through the engine
  // call until the function returns.
  const BorrowedImageLock lock(context, kImage ? std::initializer_list<uint64_t>{1} : std::initializer_list<uint64_t>{});
  LNativeArgs args(context);
  S3DRenderDevice *device = This(args);
  if (device == nullptr) return;
  Resource *resource = args.NeedEngineObject<Resource>();
  if (resource == nullptr) return;
  const int64_t timeout = args.NextInt64();
  // A borrowed image gets time-out 0 whatever the script asked for: with 5000 given, a borrowed
  // image passes 0 and any other image or a vertex buffer passes 5000. Waiting here with the lock
  // held would block the render thread that needs it.
  ResultStatus(context, Operation(*device, resource, borrowed ? 0 : timeout));
}

int32_t Commit(S3DRenderDevice &device, MGLImageObject *image, int64_t timeout) { return device.CommitImage(image, timeout); }
int32_t Commit(S3DRenderDevice &device, S3DVertexBufferInterface *buffer, int64_t timeout) {
  return device.CommitVertexBuffer(buffer, timeout);
}
// Releases act at once: the time-out is read and not used.
int32_t Release(S3DRenderDevice &device, MGLImageObject *image, int64_t) { return device.ReleaseImage(image); }
int32_t Release(S3DRenderDevice &device, S3DVertexBufferInterface *buffer, int64_t) {
  return device.ReleaseVertexBuffer(buffer);
}

}  // namespace

SORVATH_NATIVE(RuxalTez4_RenderDevice_isOnRenderThread) {
  LNativeArgs args(context);
  if (S3DRenderDevice *device = This(args)) context.SetResultBoolean(device->IsOnRenderThread());
}

// Queues a script function on the device. The mode is passed through unchecked, and the result
// tells whether the device took the procedure, not what the function returned.
SORVATH_NATIVE(RuxalTez4_RenderDevice_procedure) {
  LNativeArgs args(context);
  S3DRenderDevice *device = This(args);
  if (device == nullptr) return;
  LObjPtr function = args.Reader().NextObject();
  // The cast gives null both for a null argument and for an object that is no function, so both
  // raise the same null pointer exception before anything is allocated.
  if (dynamic_cast<LFunctionObj *>(function.Get()) == nullptr) {
    ThrowNullPointer(context);
    return;
  }
  const int32_t mode = args.NextInt32();
  // Adopt takes over the reference the new task is born with, and both pointers are then moved
  // into the procedure, so this native keeps no reference to the task or the function.
  LObjPtr task = LObjPtr::Adopt(new LTaskObj(context.m_pVM->m_pTaskClass));
  auto *procedure = new LProcedure(std::move(task), std::move(function));
  // This native holds the device until the call returns, so a procedure run at once cannot
  // outlive it; one the device did not take was never run and is ours to delete.
  const int32_t status = device->Procedure(procedure, mode);
  // Only a refused procedure is deleted here. After status 0 it belongs to the device and may
  // already have run, so it must not be touched again.
  if (status != 0) delete procedure;
  ResultStatus(context, status);
}

SORVATH_NATIVE(RuxalTez4_RenderDevice_waitUntilAsyncAllProcedures) {
  LNativeArgs args(context);
  // The time-out is read only once the device is known to be there, and any status but 0 reaches
  // the script as false.
  if (S3DRenderDevice *device = This(args)) ResultStatus(context, device->WaitUntilAsyncAllProcedures(args.NextInt64()));
}

SORVATH_NATIVE(RuxalTez4_RenderDevice_newRenderer) {
  LNativeArgs args(context);
  S3DRenderDevice *device = This(args);
  if (device == nullptr) return;
  MovenaGL::S3DRenderContextInterface *renderer = device->NewRenderer();
  // The renderer is handed over as an owned object, in contrast to the custom shaders, which are
  // returned by reference. It is passed as its MGLPaintContextInterface base, and a null renderer
  // goes on as null.
  ReturnOwnedObject(context, kRenderContextClass,
                    renderer != nullptr ? static_cast<MovenaGL::MGLPaintContextInterface *>(renderer) : nullptr);
}

SORVATH_NATIVE(RuxalTez4_RenderDevice_commitImage) { ResourceCall<MGLImageObject, &Commit>(context); }
SORVATH_NATIVE(RuxalTez4_RenderDevice_commitVertexBuffer) { ResourceCall<S3DVertexBufferInterface, &Commit>(context); }
SORVATH_NATIVE(RuxalTez4_RenderDevice_releaseImage) { ResourceCall<MGLImageObject, &Release>(context); }
SORVATH_NATIVE(RuxalTez4_RenderDevice_releaseVertexBuffer) { ResourceCall<S3DVertexBufferInterface, &Release>(context); }

SORVATH_NATIVE(RuxalTez4_RenderDevice_getDeviceFeatures) {
  LNativeArgs args(context);
  S3DRenderDevice *device = This(args);
  if (device == nullptr) return;
  // The engine fills the script's own memory directly, so the pointer is requested with the full
  // size of the record. If none is given, the engine is not called and no result is set.
  auto *record = static_cast<MovenaGL::DeviceFeatures *>(args.NeedPointer(sizeof(MovenaGL::DeviceFeatures)));
  if (record != nullptr) ResultStatus(context, device->GetDeviceFeatures(record));
}

SORVATH_NATIVE(RuxalTez4_SoftwareRenderDevice_init) {
  LNativeArgs args(context);
  // Constructed under the base type S3DRenderDevice, the type This asks for, so the device natives
  // above work on a software device too.
  args.Construct<S3DRenderDevice>(new MovenaGL::MGLSoftwareRenderDevice());
}

namespace {

// The table is not const because registration takes each entry by non-const reference. The name
// text and the function are paired by hand, so a new native needs its line here to be found by the
// script.
LNativeFuncEntry deviceNatives[] = {
    {U"RuxalTez4_RenderDevice_isOnRenderThread", &sorvath_func_RuxalTez4_RenderDevice_isOnRenderThread, nullptr},
    {U"RuxalTez4_RenderDevice_procedure", &sorvath_func_RuxalTez4_RenderDevice_procedure, nullptr},
    {U"RuxalTez4_RenderDevice_waitUntilAsyncAllProcedures", &sorvath_func_RuxalTez4_RenderDevice_waitUntilAsyncAllProcedures, nullptr},
    {U"RuxalTez4_RenderDevice_newRenderer", &sorvath_func_RuxalTez4_RenderDevice_newRenderer, nullptr},
    {U"RuxalTez4_RenderDevice_commitImage", &sorvath_func_RuxalTez4_RenderDevice_commitImage, nullptr},
    {U"RuxalTez4_RenderDevice_commitVertexBuffer", &sorvath_func_RuxalTez4_RenderDevice_commitVertexBuffer, nullptr},
    {U"RuxalTez4_RenderDevice_releaseImage", &sorvath_func_RuxalTez4_RenderDevice_releaseImage, nullptr},
    {U"RuxalTez4_RenderDevice_releaseVertexBuffer", &sorvath_func_RuxalTez4_RenderDevice_releaseVertexBuffer, nullptr},
    {U"RuxalTez4_RenderDevice_getDeviceFeatures", &sorvath_func_RuxalTez4_RenderDevice_getDeviceFeatures, nullptr},
    {U"RuxalTez4_RenderDevice_getCustomShaderAs", &sorvath_func_RuxalTez4_RenderDevice_getCustomShaderAs, nullptr},
    {U"RuxalTez4_RenderDevice_buildCustomShader", &sorvath_func_RuxalTez4_RenderDevice_buildCustomShader, nullptr},
    {U"RuxalTez4_RenderDevice_removeCustomShader", &sorvath_func_RuxalTez4_RenderDevice_removeCustomShader, nullptr},
};
// The script's name holds <init>, which no C++ identifier can, so the function is called _init and
// only the text carries the brackets.
LNativeFuncEntry softwareDeviceNatives[] = {
    {U"RuxalTez4_SoftwareRenderDevice_<init>", &sorvath_func_RuxalTez4_SoftwareRenderDevice_init, nullptr},
};

// The constant exists to run the loops during static initialisation; its value carries nothing. It
// stands below both tables, and the link objects end with each turn of the loop while the entries
// have static storage.
const bool deviceRegistered = [] {
  for (LNativeFuncEntry &entry : deviceNatives) LNativeFuncRegistration link(entry);
  for (LNativeFuncEntry &entry : softwareDeviceNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
