// `ImageComposition`'s class object and that of its `Layer`: constants and member tables.
#include "bindings/calmeth/imaging/cm_image_composition_class.h"

#include "bindings/calmeth/imaging/cm_image_composition_members.h"
#include "bindings/calmeth/cm_integer_constants.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/native/cm_native_object.h"
#include "common/movenagl/psd/mgl_image_composition.h"

namespace Calmeth {

// Declares two script classes: the layered image and its nested Layer, which inherits Image's
// members and adds those of a layer. The outer DeclareMembers creates the Layer class, gives it
// Image as base and registers it before declaring methods whose signatures use
// ImageComposition.Layer. Layer's own hooks, Initialize and DeclareMembers, complete the base link
// and fill its table. Image is looked up by name, so it should be registered before this class is
// declared.
BSL_IMPLEMENT_RUNTIME_CLASS(CMImageCompositionClass, "Calmeth::CMImageCompositionClass", CMGenericNativeObjectClass)
BSL_IMPLEMENT_RUNTIME_CLASS(CMImageCompositionClass::LayerClass, "Calmeth::CMImageCompositionClass::LayerClass",
                            CMClass)

namespace composition_class {

// The blend values are all positive in a signed 32-bit int, which matters because getBlendMode and
// setBlendMode pass modes as script ints. The layer kinds are a separate small range, 0 to 3, in
// the same table.
constexpr CMIntegerConstant kConstants[] = {
    {L"blendPass", 0x70617373},       {L"blendNormal", 0x6E6F726D},     {L"blendDarken", 0x6461726B},
    {L"blendLighten", 0x6C697465},    {L"blendHue", 0x68756520},        {L"blendSat", 0x73617420},
    {L"blendColor", 0x636F6C72},      {L"blendLuminosity", 0x6C756D20}, {L"blendMultiply", 0x6D756C20},
    {L"blendDivision", 0x64697620},   {L"blendAddition", 0x6C646467},   {L"blendSubtraction", 0x66737562},
    {L"blendScreen", 0x7363726E},     {L"blendDissolve", 0x64697373},   {L"blendOverlay", 0x6F766572},
    {L"blendHardLight", 0x684C6974},  {L"blendSoftLight", 0x734C6974},  {L"blendDifference", 0x64696666},
    {L"layerNormal", 0},              {L"layerBackground", 1},          {L"layerGroup", 2},
    {L"layerEndOfGroup", 3},
};

}  // namespace composition_class

void CMImageCompositionClass::LayerClass::Initialize(CMContext *ctx) {
  // Only fills in a base that is still missing; one set by the outer class beforehand is kept. If
  // Image cannot be found, the class goes on without it.
  if (GetBaseClass() == nullptr) {
    if (CMClass *image = ctx->FindClass(L"Image")) SetBaseClass(ctx, image);
  }
  // Runs after the base is chosen, so that the general setup sees Image as the parent.
  CMClass::Initialize(ctx);
}

void CMImageCompositionClass::LayerClass::DeclareMembers(CMContext *ctx) {
  // LayerClass derives from CMClass rather than the generic native class, so it installs its own
  // template: a native object that holds no engine object yet.
  SetInstanceTemplate(ctx, new CMNativeObject(this, nullptr));
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"", &layer_members::Construct);
  // The nested class is named by its full path, since a bare Layer is not the name it is
  // registered under.
  declare.Method(L"getParent", L"ImageComposition.Layer", L"", &layer_members::GetParent, kNativeConst);
  declare.Method(L"getName", L"String", L"", &layer_members::GetName, kNativeConst);
  declare.Method(L"setName", nullptr, L"String name", &layer_members::SetName);
  declare.Method(L"getType", L"int", L"", &layer_members::GetType, kNativeConst);
  declare.Method(L"getPosition", L"Point", L"", &layer_members::GetPosition, kNativeConst);
  declare.Method(L"setPosition", nullptr, L"int x, int y", &layer_members::SetPosition);
  declare.Method(L"getBlendMode", L"int", L"", &layer_members::GetBlendMode, kNativeConst);
  declare.Method(L"setBlendMode", nullptr, L"int blend", &layer_members::SetBlendMode);
  declare.Method(L"isVisible", L"boolean", L"", &layer_members::IsVisible, kNativeConst);
  declare.Method(L"getTransparency", L"int", L"", &layer_members::GetTransparency, kNativeConst);
  declare.Method(L"getChildrenCount", L"int", L"", &layer_members::GetChildrenCount, kNativeConst);
  declare.Method(L"getChildAt", L"ImageComposition.Layer", L"int index", &layer_members::GetChildAt, kNativeConst);
  declare.Method(L"layerSizeOf", L"Rect", L"int nThreshold = 0", &layer_members::LayerSizeOf, kNativeConst);
}

void CMImageCompositionClass::DeclareMembers(CMContext *ctx) {
  using namespace composition_members;
  MakeNativeTemplate(ctx);
  CMNativeDeclarer declare(ctx, this);
  auto *layer = new LayerClass(ctx->GetCachedClass(kCachedClass), L"Layer");
  // Set before the class is registered, so Layer is already an Image when it becomes visible. If
  // the lookup fails here, Layer's Initialize tries it again.
  if (CMClass *image = ctx->FindClass(L"Image")) layer->SetBaseClass(ctx, image);
  declare.NestedClass(layer);
  // Declared on the outer class, so scripts write ImageComposition.blendNormal even when the value
  // is meant for a Layer.
  DeclareIntegerConstants(declare, composition_class::kConstants);
  declare.Constructor(L"", &composition_members::Construct);
  declare.Method(L"loadPsdFile", L"boolean", L"String file", &LoadPsdFile);
  // The two readPsdFile overloads share one handler, which must tell the stream types apart
  // itself.
  declare.Method(L"readPsdFile", L"boolean", L"InputStream is", &ReadPsdFile);
  declare.Method(L"readPsdFile", L"boolean", L"RandomAccessFile file", &ReadPsdFile);
  declare.Method(L"savePsdFile", L"boolean", L"String file", &SavePsdFile);
  declare.Method(L"writePsdFile", L"boolean", L"RandomAccessFile file", &WritePsdFile);
  declare.Method(L"setCanvasInfo", nullptr, L"int width, int height, int channels = 3", &SetCanvasInfo);
  declare.Method(L"getCanvasSize", L"Size", L"", &GetCanvasSize, kNativeConst);
  declare.Method(L"getLayerCount", L"int", L"", &GetLayerCount, kNativeConst);
  declare.Method(L"getLayerAt", L"ImageComposition.Layer", L"int index", &GetLayerAt, kNativeConst);
  declare.Method(L"getLayerTreeCount", L"int", L"", &GetLayerTreeCount, kNativeConst);
  declare.Method(L"getLayerTreeAt", L"ImageComposition.Layer", L"int index", &GetLayerTreeAt, kNativeConst);
  // Only the name is required. Image and parent may be left null, and the new layer comes back as
  // the result, so it can serve as the parent argument of a later call.
  declare.Method(L"appendLayer", L"ImageComposition.Layer",
                 L"String name, Image image = null, int x = 0, int y = 0, ImageComposition.Layer parent = null",
                 &AppendLayer);
  declare.Method(L"appendGroupLayer", L"ImageComposition.Layer", L"String name, ImageComposition.Layer parent = null",
                 &AppendGroupLayer);
}

// Only an engine composition is accepted; an ordinary engine image that is not one is refused, as
// is null.
bool CMImageCompositionClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::MGLImageComposition>(object) != nullptr;
}

}  // namespace Calmeth
