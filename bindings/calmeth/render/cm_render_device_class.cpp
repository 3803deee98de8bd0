// `RenderDevice`'s class object: its nested classes, procedure modes and method table.
#include "bindings/calmeth/render/cm_render_device_class.h"

#include "bindings/calmeth/cm_integer_constants.h"
#include "bindings/calmeth/render/cm_render_device_members.h"
#include "calmeth/corelib/cm_exception_class.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/native/cm_native_object.h"
#include "calmeth/values/objects/cm_generic_object.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"

namespace Calmeth {

// Builds the script-side class for the engine's render device. DeclareMembers makes a native
// template, then adds the nested classes, the procedure mode constants and the methods, each
// method bound by address to a callback from `render_device_members`. A nested class has its base
// set before it goes to the declarer. CastNativeObject decides which engine objects count as a
// render device.
BSL_IMPLEMENT_RUNTIME_CLASS(CMRenderDeviceClass, "Calmeth::CMRenderDeviceClass", CMGenericNativeObjectClass)

namespace render_device_class {

// Script class around the engine's shader descriptor. Its native template is what lets
// `ConstructShaderDesc` cast `this` to a CMNativeObject and attach a descriptor to it.
class ShaderDescClass : public CMGenericNativeObjectClass {
 public:
  using CMGenericNativeObjectClass::CMGenericNativeObjectClass;
  void DeclareMembers(CMContext *ctx) override {
    using namespace render_device_members;
    MakeNativeTemplate(ctx);
    CMNativeDeclarer declare(ctx, this);
    declare.Constructor(L"", &ConstructShaderDesc);
    declare.Method(L"loadDescriptor", L"boolean", L"String strDescFile", &LoadDescriptor);
    declare.Method(L"parseDescriptor", L"boolean", L"Uint8Pointer ptrDescXml", &ParseDescriptor);
  }
};

// The ids of the device's default shaders, as String constants.
class DefaultShaderIdClass : public CMClass {
 public:
  using CMClass::CMClass;
  void DeclareMembers(CMContext *ctx) override {
    // A generic object is enough as template here: the class carries constants only and has no
    // engine object behind it.
    SetInstanceTemplate(ctx, new CMGenericObject(this));
    CMNativeDeclarer declare(ctx, this);
    const wchar_t *const ids[3][2] = {
        {L"NonShading", L"DEFAULT_NON_SHADING"}, {L"Gouraud", L"DEFAULT_GOURAUD"}, {L"Phong", L"DEFAULT_PHONG"}};
    // `id[0]` is the constant's name and `id[1]` its text, so `DefaultShaderId.Phong` reads as
    // "DEFAULT_PHONG". The string is wrapped in a pointer typed as String.
    for (const auto &id : ids) declare.Constant(id[0], ctx->NewPointer(ctx->NewString(id[1]), ctx->GetCachedClass(kCachedString)));
  }
};

// These values reach the engine unchanged: the `Procedure` callback passes its second argument
// straight to the device, so they must stay equal to the engine's own mode numbers.
constexpr CMIntegerConstant kModes[] = {
    {L"procedureAsync", 0},  {L"procedureSync", 1},    {L"procedureDelayable", 2},
    {L"procedureLater", 3},  {L"procedureNoRender", 4},
};

}  // namespace render_device_class

void CMRenderDeviceClass::DeclareMembers(CMContext *ctx) {
  using namespace render_device_members;
  using namespace render_device_class;
  MakeNativeTemplate(ctx);
  CMNativeDeclarer declare(ctx, this);
  CMClass *meta = ctx->GetCachedClass(kCachedClass);
  auto *desc = new ShaderDescClass(meta, L"ShaderDesc");
  desc->SetBaseClass(ctx, ctx->GetCachedClass(kCachedNativeObject));
  declare.NestedClass(desc);
  auto *ids = new DefaultShaderIdClass(meta, L"DefaultShaderId");
  ids->SetBaseClass(ctx, ctx->GetCachedClass(kCachedObject));
  declare.NestedClass(ids);
  // `BuildCustomShader` raises this class by its qualified name,
  // "RenderDevice.BuildShaderException"; the name here and the one there have to change together.
  auto *exception = new CMExceptionClass(meta, L"BuildShaderException");
  exception->SetBaseClass(ctx, ctx->GetCachedClass(kCachedException));
  declare.NestedClass(exception);
  DeclareIntegerConstants(declare, kModes);
  declare.Method(L"isOnRenderThread", L"boolean", L"", &IsOnRenderThread, kNativeConst);
  declare.Method(L"procedure", L"boolean", L"Runnable proc, int priority", &Procedure);
  declare.Method(L"waitUntilAsyncAllProcedures", L"boolean", L"long timeout", &WaitUntilAsyncAllProcedures, kNativeConst);
  declare.Method(L"newRenderer", L"RenderContext", L"", &NewRenderer);
  // The declared default of 0 agrees with what `Timeout` returns when the second argument is
  // absent.
  declare.Method(L"commitDeviceImage", L"boolean", L"Image img, long timeout = 0", &CommitDeviceImage);
  declare.Method(L"commitDeviceVertexBuffer", L"boolean", L"VertexBuffer vb, long timeout = 0", &CommitDeviceVertexBuffer);
  declare.Method(L"releaseDeviceImage", L"boolean", L"Image img, long timeout = 0", &ReleaseDeviceImage);
  declare.Method(L"releaseDeviceVertexBuffer", L"boolean", L"VertexBuffer vb, long timeout = 0",
                 &ReleaseDeviceVertexBuffer);
  declare.Method(L"getCustomShaderAs", L"CustomShader", L"String idShader", &GetCustomShaderAs);
  declare.Method(L"buildCustomShader", L"CustomShader", L"String idShader, RenderDevice.ShaderDesc shddsc",
                 &BuildCustomShader);
  // The null return type declares a method without a result, and the callback accordingly returns
  // null on each path.
  declare.Method(L"removeCustomShaderAs", nullptr, L"String idShader", &RemoveCustomShaderAs);
}

// Null is answered with false before the cast is tried.
bool CMRenderDeviceClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::S3DRenderDevice>(object) != nullptr;
}

}  // namespace Calmeth
