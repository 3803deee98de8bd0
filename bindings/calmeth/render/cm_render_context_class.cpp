// `RenderContext`'s class object: base, interface, records, constants and method table.
#include "bindings/calmeth/render/cm_render_context_class.h"

#include "bindings/calmeth/cm_integer_constants.h"
#include "bindings/calmeth/render/cm_nested_record.h"
#include "bindings/calmeth/render/cm_render_context_members.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"

namespace Calmeth {

// Sets up the script class RenderContext: its base and interface, two nested records, integer
// constants, and the methods that tie script signatures to native callbacks. Initialize looks up
// PaintContext and RenderBuffer by name, so both must be findable before it runs; a name that is
// not found is skipped without an error. DeclareMembers fills in the members, and CastNativeObject
// decides whether an engine object suits the class. The signatures are plain text, so their types
// and order must be kept in step by hand with what the callbacks read.
BSL_IMPLEMENT_RUNTIME_CLASS(CMRenderContextClass, "Calmeth::CMRenderContextClass", CMGenericNativeObjectClass)

namespace render_context_class {

// The light types are numbers to compare, not separate bits: lightTypeSpot, 6, also contains the
// bit of lightTypePoint, 4. Mask with lightTypeMask before comparing. The shadow flag is bit 31,
// outside the mask, so 0x80000004 masked with 0xFF gives 4, a point light.
constexpr CMIntegerConstant kConstants[] = {
    {L"lightTypeAmbient", 1}, {L"lightTypeVector", 2},  {L"lightTypePoint", 4},
    {L"lightTypeSpot", 6},    {L"lightTypeFog", 8},     {L"lightTypeAmbientMul", 9},
    {L"lightTypeMask", 0xFF}, {L"lightShadowMapping", 0x80000000LL}, {L"stereoViewAuto", -1},
    {L"stereoViewRight", 0},  {L"stereoViewLeft", 1},
};

}  // namespace render_context_class

// Base and interface are set before the inherited Initialize runs, so that it already finds them
// in place. A base that was set earlier is kept.
void CMRenderContextClass::Initialize(CMContext *ctx) {
  if (GetBaseClass() == nullptr) {
    if (CMClass *base = ctx->FindClass(L"PaintContext")) SetBaseClass(ctx, base);
  }
  if (CMClass *buffer = ctx->FindClass(L"RenderBuffer")) AddInterface(ctx, buffer, false);
  CMGenericNativeObjectClass::Initialize(ctx);
}

// The records are declared ahead of the methods whose signatures name them. A null return type
// marks a method without a result, and its callback returns nullptr.
void CMRenderContextClass::DeclareMembers(CMContext *ctx) {
  using namespace render_context_members;
  MakeNativeTemplate(ctx);
  CMNativeDeclarer declare(ctx, this);
  // The order of the fields is a memory layout: SetLightEntries copies these bytes straight into
  // MovenaGL::Light. Adding, removing or moving a field here needs the same change in the engine's
  // struct.
  DeclareNestedRecord(ctx, declare, L"Light",
                      {{L"typeLight", kCachedInt, nullptr},
                       {L"rgbColor", kCachedInt, nullptr},
                       {L"fpBrightness", kCachedFloat, nullptr},
                       {L"fpAttenuationPower", kCachedFloat, nullptr},
                       {L"vecPosition", 0, L"Vector3D4"},
                       {L"vecDirection", 0, L"Vector3D4"},
                       {L"fpAngle", kCachedFloat, nullptr},
                       {L"fpGradation", kCachedFloat, nullptr},
                       {L"nReserved2", kCachedInt, nullptr, 2}});
  // SetShadowMap copies sizeof(MovenaGL::ShadowMapInfo) bytes out of this record, so the layout
  // must match that struct too. A record shorter than the struct makes the call raise an
  // exception.
  DeclareNestedRecord(ctx, declare, L"ShadowMapInfo",
                      {{L"vLight", 0, L"Vector3D4"},
                       {L"vRay", 0, L"Vector3D4"},
                       {L"vTarget", 0, L"Vector3D4"},
                       {L"vAxisX", 0, L"Vector3D4"},
                       {L"vAxisY", 0, L"Vector3D4"},
                       {L"fpFixErrorGap", kCachedFloat, nullptr},
                       {L"fpVarErrorGap", kCachedFloat, nullptr},
                       {L"zPersScreen", kCachedFloat, nullptr},
                       {L"zPersScale", kCachedFloat, nullptr},
                       {L"zPersNear", kCachedFloat, nullptr},
                       {L"zPersFar", kCachedFloat, nullptr},
                       {L"nReserved", kCachedInt, nullptr, 4}});
  DeclareIntegerConstants(declare, render_context_class::kConstants);
  declare.Constructor(L"", &Construct);
  declare.Method(L"attachMultiTargetImages", L"boolean", L"Image[] targets", &AttachMultiTargetImages);
  // kNativeConst goes on methods that only query the context, even when they write to their
  // arguments, as getCamera does.
  declare.Method(L"getMultiTargetImages", L"Image[]", L"", &GetMultiTargetImages, kNativeConst);
  // The defaults stand twice, in this text and as fallbacks in the callback, here 1.0 for both
  // numbers. A change must be made in both places; the same goes for the limit of
  // getProjectedPosition and the flag of setPerspectiveMatrix.
  declare.Method(L"setProjectionScreen", L"boolean", L"Vector3D vScreen, double zScale = 1.0, double pixelAspect = 1.0",
                 &SetProjectionScreen);
  declare.Method(L"getProjectionScreen", L"boolean", L"Vector3D vScreen, Float64Pointer zScale, Float64Pointer pixelAspect",
                 &GetProjectionScreen, kNativeConst);
  declare.Method(L"getPerspectiveMatrix", L"boolean", L"Matrix4D matPers", &GetPerspectiveMatrix, kNativeConst);
  declare.Method(L"setPerspectiveMatrix", nullptr, L"int stereoViewIndex, Matrix4D matPers, boolean flagPersMatrix = true",
                 &SetPerspectiveMatrix);
  declare.Method(L"enablePerspectiveMatrix", nullptr, L"boolean flagPersMatrix", &EnablePerspectiveMatrix);
  declare.Method(L"setCamera", nullptr, L"Matrix3D matCamera, Vector3D vCamera", &SetCamera);
  declare.Method(L"getCamera", nullptr, L"Matrix3D matCamera, Vector3D vCamera", &GetCamera, kNativeConst);
  declare.Method(L"setInverseCameraTransformation", nullptr, L"Color3D color = null, int transparency = 0",
                 &SetInverseCameraTransformation);
  declare.Method(L"isSphereIntoView", L"boolean", L"Vector3D vLocalPos, double radius", &IsSphereIntoView, kNativeConst);
  declare.Method(L"getProjectedPosition", L"boolean", L"Vector2D vProjPos, Vector3D vLocalPos, double fpLimit = 100000.0",
                 &GetProjectedPosition, kNativeConst);
  declare.Method(L"setParallax", nullptr, L"double xParallax, double zFocusRate, double xScreenDelta", &SetParallax);
  declare.Method(L"getParallax", L"double", L"", &GetParallax, kNativeConst);
  declare.Method(L"setZClipRange", nullptr, L"double zMin, double zMax", &SetZClipRange);
  declare.Method(L"setLightEntries", nullptr, L"RenderContext.Light pLights, int countLights", &SetLightEntries);
  declare.Method(L"setShadowMap", nullptr, L"int idLight, Image pShadowDepth, RenderContext.ShadowMapInfo infShadowMap",
                 &SetShadowMap);
  declare.Method(L"setFog", nullptr, L"int rgbFog, double zFogNear, double zFogFar", &SetFog);
  declare.Method(L"enableFog", nullptr, L"boolean flagEnable", &EnableFog);
  declare.Method(L"currentParallaxView", L"int", L"", &CurrentParallaxView, kNativeConst);
  declare.Method(L"selectParallaxView", L"boolean", L"int stereoViewIndex", &SelectParallaxView);
  declare.Method(L"begin3DRenderer", L"boolean", L"long flags = 0", &Begin3DRenderer);
  declare.Method(L"end3DRenderer", L"boolean", L"long flags = 0", &End3DRenderer);
  declare.Method(L"getRenderDevice", L"RenderDevice", L"long flags = 0", &GetRenderDevice);
  declare.Method(L"addTemporaryObject", nullptr, L"NativeObject obj", &AddTemporaryObject);
}

// The test is a runtime cast to the context interface, so a plain render buffer is refused even
// though the class implements RenderBuffer. Null is refused before the cast is tried.
bool CMRenderContextClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::S3DRenderContextInterface>(object) != nullptr;
}

}  // namespace Calmeth
