// The callbacks of `RenderDevice`: a `this` that is no device answers false or null quietly.
// Procedures run a script's Runnable on the device's thread in a context of their own.
#include "bindings/calmeth/render/cm_render_device_members.h"

#include "bindings/calmeth/cm_engine_argument.h"
#include "bindings/calmeth/render/cm_library_ids.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/corelib/thread/cm_runnable_procedure.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/memory/cm_array_buffer.h"
#include "calmeth/values/memory/cm_typed_array_pointer.h"
#include "calmeth/values/native/cm_native_object.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/opengl/shader/s3d_shader_descriptor.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "common/movenagl/render/s3d_custom_shader.h"
#include "system/file/s_memory_reference_file.h"
#include "system/xml/s_xml_document.h"

namespace Calmeth {

namespace render_device_members {

namespace {

using MovenaGL::S3DRenderDevice;
using Descriptor = MovenaGL::S3DRenderDevice::ShaderDescriptor;

// Carries out the script calls on a render device and on its shader descriptors. A device callback
// resolves `this` through DeviceOf, unpacks its arguments, calls the engine and turns the outcome
// into a Boolean or a wrapped object; where the engine returns a status, 0 means success.
// Descriptor callbacks go through DescriptorThis instead, which raises an exception when `this`
// does not fit. Descriptors are filled from the `shader` element of an XML document, read from a
// file or from memory, and then handed to BuildCustomShader.
S3DRenderDevice *DeviceOf(CMObject *self) {
  SSystem::SObject *engine = ResolveEngineObject(self);
  return engine != nullptr ? BSLCast<S3DRenderDevice>(engine) : nullptr;
}

// Reads the optional second argument shared by the two commit callbacks. With (img, 500) it gives
// 500; with (img) alone the count is 1 and it gives 0.
int64_t Timeout(const CMNativeArguments &args) { return args.GetCount() >= 2 ? args.GetInteger(1, 0) : 0; }

// Resolves `this` to a descriptor or raises an exception naming the method. The same message
// covers an empty wrapper and one that holds some other engine type. Callers must return at once
// on null, as the exception is already raised.
Descriptor *DescriptorThis(CMContext *ctx, CMObject *self, const wchar_t *method) {
  SSystem::SObject *engine = ResolveEngineObject(self);
  auto *descriptor = engine != nullptr ? BSLCast<Descriptor>(engine) : nullptr;
  if (descriptor == nullptr) {
    SSystem::SString message(L"RenderDeivce.ShaderDesc.");
    message += method;
    message += L" の this が null です";
    RaiseOnce(ctx, message.GetWideCharArray());
  }
  return descriptor;
}

// Last step of both LoadDescriptor and ParseDescriptor. It is false when the document has no
// `shader` element or when the descriptor does not accept that element.
bool ReadShaderElement(Descriptor *descriptor, SSystem::SXMLDocument &document) {
  SSystem::SXMLDocument *shader = document.FindElement(SSystem::SXMLDocument::xmlTag, L"shader");
  return shader != nullptr && descriptor->ReadDescription(shader) == 0;
}

}  // namespace

// A missing device counts as "not on the render thread", so false alone does not prove that a
// device exists.
CMObject *IsOnRenderThread(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  S3DRenderDevice *device = DeviceOf(self);
  return ctx->NewBoolean(device != nullptr && device->IsOnRenderThread());
}

// Wraps the Runnable in a procedure object and queues it under the given mode; without a mode, 0
// (`procedureAsync`) is used. Once the device accepts the procedure, this function no longer owns
// it and must not touch it. True means accepted: in an asynchronous mode the Runnable may not have
// run yet.
CMObject *Procedure(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderDevice *device = DeviceOf(self);
  if (device == nullptr) return ctx->NewBoolean(false);
  const CMNativeArguments args(arguments, count);
  // The context's owner is passed on only if it really is a CMThread; otherwise the procedure gets
  // a null owner.
  CMObject *owner = BSLCast<CMThread>(ctx->GetOwner()) != nullptr ? ctx->GetOwner() : nullptr;
  auto *procedure = new CMThread::RunnableProcedure(ctx->GetMachine(), owner, args.GetObject(0), true);
  // The device blocks a synchronous caller until the run; this callback holds no lock of the
  // machine meanwhile.
  if (device->Procedure(procedure, static_cast<int32_t>(args.GetInteger(1, 0))) != 0) {
    delete procedure;  // never delivered: nothing will run or free it
    return ctx->NewBoolean(false);
  }
  return ctx->NewBoolean(true);
}

CMObject *WaitUntilAsyncAllProcedures(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderDevice *device = DeviceOf(self);
  if (device == nullptr) return ctx->NewBoolean(false);
  // A missing timeout is read as 0. The engine's status 0 becomes true and anything else false.
  return ctx->NewBoolean(device->WaitUntilAsyncAllProcedures(CMNativeArguments(arguments, count).GetInteger(0, 0)) == 0);
}

// Returns null without a device; otherwise it asks the engine for a renderer and wraps it as a
// RenderContext.
CMObject *NewRenderer(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  S3DRenderDevice *device = DeviceOf(self);
  if (device == nullptr) return nullptr;
  MovenaGL::S3DRenderContextInterface *renderer = device->NewRenderer();
  // The cast converts the renderer to its S3DRenderBufferInterface base before wrapping, which
  // settles the base through which the wrapper sees it. The flag is true here, while the shader
  // callbacks pass false for shaders the device keeps.
  return NewWrappedResult(ctx, L"RenderContext", static_cast<MovenaGL::S3DRenderBufferInterface *>(renderer), true);
}

CMObject *CommitDeviceImage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderDevice *device = DeviceOf(self);
  const CMNativeArguments args(arguments, count);
  auto *image = EngineArgumentAs<MovenaGL::MGLImageObject>(args, 0);
  // The null tests come first in the chain, so the engine is called only with a device and an
  // image of the right type. A wrong argument therefore gives false, just like a failed commit.
  return ctx->NewBoolean(device != nullptr && image != nullptr && device->CommitImage(image, Timeout(args)) == 0);
}

CMObject *CommitDeviceVertexBuffer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderDevice *device = DeviceOf(self);
  const CMNativeArguments args(arguments, count);
  auto *buffer = EngineArgumentAs<MovenaGL::S3DVertexBufferInterface>(args, 0);
  // Same order as for images: device, then buffer, then the commit itself, whose status 0 gives
  // true.
  return ctx->NewBoolean(device != nullptr && buffer != nullptr && device->CommitVertexBuffer(buffer, Timeout(args)) == 0);
}

CMObject *ReleaseDeviceImage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderDevice *device = DeviceOf(self);
  auto *image = EngineArgumentAs<MovenaGL::MGLImageObject>(CMNativeArguments(arguments, count), 0);
  // False covers three cases: no device, an argument that is not an image, and a release the
  // engine refused.
  return ctx->NewBoolean(device != nullptr && image != nullptr && device->ReleaseImage(image) == 0);
}

CMObject *ReleaseDeviceVertexBuffer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderDevice *device = DeviceOf(self);
  auto *buffer = EngineArgumentAs<MovenaGL::S3DVertexBufferInterface>(CMNativeArguments(arguments, count), 0);
  return ctx->NewBoolean(device != nullptr && buffer != nullptr && device->ReleaseVertexBuffer(buffer) == 0);
}

// Looks the shader up by id and creates it on a miss, so this getter can change the device's set
// of shaders.
CMObject *GetCustomShaderAs(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderDevice *device = DeviceOf(self);
  if (device == nullptr) return nullptr;
  CMTextArgument id(CMNativeArguments(arguments, count), 0);
  MovenaGL::S3DCustomShader *shader = device->GetCustomShaderAs(id.Wide());
  // Runs only when the lookup found nothing; a shader already registered under the id is returned
  // as it is.
  if (shader == nullptr) shader = device->CreateEffectShader(id.Wide());
  return NewWrappedResult(ctx, L"CustomShader", shader, false);
}

// Builds a shader from a descriptor under the given id. Failure is reported as an exception,
// whereas a missing device gives a quiet null.
CMObject *BuildCustomShader(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderDevice *device = DeviceOf(self);
  if (device == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  auto *descriptor = EngineArgumentAs<Descriptor>(args, 1);
  CMTextArgument id(args, 0);
  // Receives the build messages. It must outlive the call, because its text becomes the
  // exception's message when no shader comes back.
  SSystem::SString log(L"");
  // Waits for the device's thread; the machine's and the compile lock are not held here.
  MovenaGL::S3DCustomShader *shader = device->BuildCustomShader(id.Wide(), descriptor, nullptr, &log, nullptr);
  if (shader == nullptr) return RaiseOnce(ctx, log.GetWideCharArray(), L"RenderDevice.BuildShaderException");
  return NewWrappedResult(ctx, L"CustomShader", shader, false);
}

// Returns null whether or not a shader was removed, so a script cannot tell the two apart.
CMObject *RemoveCustomShaderAs(CMContext *, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderDevice *device = DeviceOf(self);
  if (device == nullptr) return nullptr;
  CMTextArgument id(CMNativeArguments(arguments, count), 0);
  // A missing id is the empty one; the shader's values empty as it goes.
  device->RemoveCustomShaderNamed(id.Wide() != nullptr ? id.Wide() : L"");
  return nullptr;
}

// Gives a new ShaderDesc its engine object. `this` must already be a CMNativeObject, which the
// native template of ShaderDescClass provides; otherwise an exception is raised and nothing is
// allocated.
CMObject *ConstructShaderDesc(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  auto *wrapper = BSLCast<CMNativeObject>(self);
  if (wrapper == nullptr) {
    return RaiseOnce(ctx, L"RenderDeivce.ShaderDesc.<init> の this が ShaderDesc ではありません");
  }
  // The wrapper takes ownership of the descriptor, so no delete belongs here. Later calls find it
  // again through DescriptorThis.
  AttachOwnedObject(wrapper, new Descriptor());
  return nullptr;
}

// The path opens through the file layer, whose roots confine it.
CMObject *LoadDescriptor(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Descriptor *descriptor = DescriptorThis(ctx, self, L"loadDescriptor");
  if (descriptor == nullptr) return nullptr;
  CMTextArgument path(CMNativeArguments(arguments, count), 0);
  // A null path is refused before the document is opened. The result is false, not an exception,
  // as for an unreadable file.
  if (path.Wide() == nullptr) return ctx->NewBoolean(false);
  SSystem::SXMLDocument document;
  if (document.ReadFile(path.Wide(), &document, 1) != 0) return ctx->NewBoolean(false);
  return ctx->NewBoolean(ReadShaderElement(descriptor, document));
}

// Parses descriptor XML straight from a script's typed pointer, without a temporary file. An
// argument that is null, of another type or without memory gives false; only a bad `this` raises.
CMObject *ParseDescriptor(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Descriptor *descriptor = DescriptorThis(ctx, self, L"parseDescriptor");
  if (descriptor == nullptr) return nullptr;
  CMObject *value = CMNativeArguments(arguments, count).GetObject(0);
  auto *pointer = value != nullptr ? BSLCast<CMTypedArrayPointer>(value) : nullptr;
  CMArrayBuffer *buffer = pointer != nullptr ? pointer->GetBuffer() : nullptr;
  // The buffer test must precede the address test, since `buffer` is null for each kind of
  // unsuitable argument.
  if (buffer == nullptr || buffer->GetViewAddress() == nullptr) return ctx->NewBoolean(false);
  const uint64_t offset = pointer->GetOffset();
  const uint64_t length = pointer->GetByteLength();
  // Only what the view covers inside the buffer is read.
  if (offset > buffer->GetViewLength() || length > buffer->GetViewLength() - offset) return ctx->NewBoolean(false);
  // The file object refers to the script's memory at the view's start. With a buffer of 100 bytes
  // and an offset of 40, a length of 60 gets here and 61 does not. Testing the offset first keeps
  // the unsigned subtraction from wrapping.
  SSystem::SMemoryReferenceFile file(buffer->GetViewAddress() + offset, length);
  SSystem::SXMLDocument document;
  if (document.ReadDocument(&file, &document, 1) != 0) return ctx->NewBoolean(false);
  return ctx->NewBoolean(ReadShaderElement(descriptor, document));
}

}  // namespace render_device_members

}  // namespace Calmeth
