// RuxalTez4.RenderDevice.ShaderDesc (a custom shader's description, read from a "shader"
// document) and the device's table of custom shaders built from descriptions.
#include "bindings/sorvath/render/shader_natives.h"

#include <memory>

#include "bindings/sorvath/hosting/engine_file_flags.h"
#include "bindings/sorvath/hosting/s_sorvath_file.h"
#include "bindings/sorvath/hosting/script_file_hosting.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/opengl/shader/s3d_shader_descriptor.h"
#include "common/movenagl/render/s3d_custom_shader.h"
#include "sorvath/text/l_pure_file.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "system/string/s_parser_error_interface.h"
#include "system/xml/s_xml_document.h"

namespace Sorvath {

namespace {

using MovenaGL::S3DRenderDevice;
using Descriptor = MovenaGL::S3DRenderDevice::ShaderDescriptor;

// Lets a script describe a custom shader and manage the device's shaders by name. A description is
// filled from an XML document, opened by path or handed over as an open file, and both ways end in
// ReadShaderDocument. The filled description then goes to buildCustomShader, and the shader found
// or built comes back through ReturnShader. Only the description's own natives are registered
// here; the three that work on the device are listed in the device's table.
constexpr char32_t kCustomShaderClass[] = U"RuxalTez4.CustomShader";

// Reads the first top-level "shader" element of the file into the description; false when the
// file is no document or holds no such element (the description then keeps its members).
bool ReadShaderDocument(Descriptor &descriptor, const std::shared_ptr<LPureFile> &opened) {
  // A null file is an ordinary failure here: loadDescription passes one when the path is empty or
  // the open gave nothing, and the script sees false instead of an exception.
  if (!opened) return false;
  SSorvathFile file(opened);
  SSystem::SXMLDocument document;
  // The parser gets this plain interface object as its error receiver, so a malformed document
  // shows only in the status tested below.
  SSystem::SParserErrorInterface quiet;
  if (document.ReadDocument(&file, &quiet, -1) != 0) return false;
  // The element found belongs to the document, a local of this function, so the description has to
  // be read from it before the function returns.
  const SSystem::SXMLDocument *shader = document.FindElement(SSystem::SXMLDocument::xmlTag, L"shader");
  if (shader == nullptr) return false;
  descriptor.ReadDescription(shader);
  return true;
}

// Both lookup and build end here, so a name that is not found and a build that fails look the same
// to the script: null, with no exception.
void ReturnShader(LContext &context, MovenaGL::S3DCustomShader *shader) {
  if (shader == nullptr) {
    ReturnObject(context, nullptr);
    return;
  }
  // The wrapper gets a reference made from the shader and not ownership through ReturnOwnedObject,
  // since the device's table holds the shader as well.
  LObjPtr wrapper = NewNativeObject(*context.m_pVM, kCustomShaderClass, MakeReference(shader));
  ReturnObject(context, wrapper.Get());
}

}  // namespace

SORVATH_NATIVE(RuxalTez4_RenderDevice_ShaderDesc_init) {
  LNativeArgs args(context);
  args.Construct<Descriptor>(new Descriptor());
}

SORVATH_NATIVE(RuxalTez4_RenderDevice_ShaderDesc_loadDescription) {
  LNativeArgs args(context);
  Descriptor *descriptor = args.NeedEngineObject<Descriptor>();
  if (descriptor == nullptr) return;
  // An empty path skips the open and gives false. This differs from readDescription, where a
  // missing file raises a null pointer exception.
  const LString path = args.Reader().NextString();
  // The game names the document: it opens only where the hosting lets a game's path reach.
  std::shared_ptr<LPureFile> opened = path.IsEmpty() ? nullptr : OpenEngineFile(path.c_str(), LPureFile::modeRead);
  context.SetResultBoolean(ReadShaderDocument(*descriptor, opened));
}

SORVATH_NATIVE(RuxalTez4_RenderDevice_ShaderDesc_readDescription) {
  LNativeArgs args(context);
  Descriptor *descriptor = args.NeedEngineObject<Descriptor>();
  if (descriptor == nullptr) return;
  // The cast is null for a null argument and for a native object of another kind, and both raise.
  // On success it shares ownership, so the file object lives through the read, and this native
  // does not close it.
  auto file = std::dynamic_pointer_cast<LPureFile>(args.Reader().NextNativeObject());
  if (!file) {
    ThrowNullPointer(context);
    return;
  }
  context.SetResultBoolean(ReadShaderDocument(*descriptor, file));
}

SORVATH_NATIVE(RuxalTez4_RenderDevice_getCustomShaderAs) {
  LNativeArgs args(context);
  S3DRenderDevice *device = args.NeedEngineObject<S3DRenderDevice>();
  if (device == nullptr) return;
  const LString name = args.Reader().NextString();
  // Lookup, build and removal all pass the name through EnginePath. They have to stay alike, or a
  // shader built under a name might not be found or removed by it.
  ReturnShader(context, device->GetCustomShaderAs(EnginePath(name.c_str())));
}

SORVATH_NATIVE(RuxalTez4_RenderDevice_buildCustomShader) {
  LNativeArgs args(context);
  S3DRenderDevice *device = args.NeedEngineObject<S3DRenderDevice>();
  if (device == nullptr) return;
  const LString name = args.Reader().NextString();
  // Arguments come in script order: device, name, description. A missing description ends the call
  // before the device is asked to build, so its shaders stay as they were.
  Descriptor *descriptor = args.NeedEngineObject<Descriptor>();
  if (descriptor == nullptr) return;
  ReturnShader(context, device->BuildCustomShader(EnginePath(name.c_str()), descriptor, nullptr, nullptr, nullptr));
}

SORVATH_NATIVE(RuxalTez4_RenderDevice_removeCustomShader) {
  LNativeArgs args(context);
  S3DRenderDevice *device = args.NeedEngineObject<S3DRenderDevice>();
  if (device == nullptr) return;
  const LString name = args.Reader().NextString();
  // Sets no result, so the script is not told whether a shader of that name existed.
  device->RemoveCustomShaderNamed(EnginePath(name.c_str()));
}

namespace {

// Holds the description's natives alone; adding the device's three here as well would register
// them twice.
LNativeFuncEntry shaderDescNatives[] = {
    {U"RuxalTez4_RenderDevice_ShaderDesc_<init>", &sorvath_func_RuxalTez4_RenderDevice_ShaderDesc_init, nullptr},
    {U"RuxalTez4_RenderDevice_ShaderDesc_loadDescription", &sorvath_func_RuxalTez4_RenderDevice_ShaderDesc_loadDescription,
     nullptr},
    {U"RuxalTez4_RenderDevice_ShaderDesc_readDescription", &sorvath_func_RuxalTez4_RenderDevice_ShaderDesc_readDescription,
     nullptr},
};

// Runs during static initialisation like the device's registration, and does not depend on which
// of the two files is initialised first, since each loops over its own tables.
const bool shaderDescRegistered = [] {
  for (LNativeFuncEntry &entry : shaderDescNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
