// `Material`'s class object: its constants and member table.
#include "bindings/calmeth/cm_integer_constants.h"
#include "bindings/calmeth/render/cm_material_classes.h"
#include "bindings/calmeth/render/cm_material_members.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "common/movenagl/render/material/s3d_material.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMMaterialClass, "Calmeth::CMMaterialClass", CMGenericNativeObjectClass)

namespace material_class {

// The texture types fit in one byte because getTextureType and findTextureTypeOf compare only the
// low 8 bits of a layer's flags. The shading flags reach past 32 bits, so they need a 64-bit
// integer. A hint priority is its number shifted by shadingHintShifter: 3 << 20 is 0x300000, which
// is also the mask. The shadingEx values reuse low bits of the shading methods
// (shadingExBackDiffusion and shadingMethodGouraud are both 2), so the two groups can't share one
// flag word.
constexpr CMIntegerConstant kConstants[] = {
    {L"textureMain", 0},
    {L"textureSub", 1},
    {L"textureDiffusion", 0},
    {L"textureNormal", 2},
    {L"textureHeight", 6},
    {L"textureLuminous", 3},
    {L"textureEnvironment", 4},
    {L"textureAlpha", 5},
    {L"textureSpecular", 7},
    {L"textureTypeMask", 0xFF},
    {L"textureMaxCount", 5},
    {L"shadingMethodNothing", 0},
    {L"shadingMethodGouraud", 2},
    {L"shadingMethodPhong", 4},
    {L"shadingMethodToon", 8},
    {L"shadingTextureTiling", 0x100},
    {L"shadingTextureTriming", 0x200},
    {L"shadingTextureSmoothing", 0x400},
    {L"shadingTextureMapping", 0x1000},
    {L"shadingEnvironmentMapping", 0x2000},
    {L"shadingGEnvironmentMapping", 0x4000},
    {L"shadingNormalTexture", 0x8000},
    {L"shadingLuminousTexture", 0x400000},
    {L"shadingAlphaTexture", 0x800000},
    {L"shadingHeightTexture", 0x40000000},
    {L"shadingRefractEnvMapping", 0x4000000000},
    {L"shadingSpecularMapping", 0x8000000000},
    {L"shadingNormalizedUVScale", 0x10000000000},
    {L"shadingAllLocalTextureMask", 0x108040C0B000},
    {L"shadingSingleSidePlane", 0x10000},
    {L"shadingNoZBuffer", 0x20000},
    {L"shadingZBufferNoWrite", 0x40000},
    {L"shadingDrawOffsetBorder", 0x80000},
    {L"shadingMeshSurfaceOffset", 0x400000000},
    {L"shadingHintPriority0", 0},
    {L"shadingHintPriority1", 0x100000},
    {L"shadingHintPriority2", 0x200000},
    {L"shadingHintPriority3", 0x300000},
    {L"shadingHintMask", 0x300000},
    {L"shadingHintShifter", 20},
    {L"shadingHintNoZSort", 0x200000000},
    {L"shadingNoShadowObject", 0x1000000},
    {L"shadingNoDropShadow", 0x2000000},
    {L"shadingNoReflectObject", 0x4000000},
    {L"shadingGlobalReflectObject", 0x8000000},
    {L"shadingNoFogEffect", 0x10000000},
    {L"shadingVertexAlpha", 0x20000000},
    {L"shadingMakeBlendAdd", 0x800000000},
    {L"shadingEmisiveTarget", 0x1000000000},
    {L"shadingNoDrawOffsetBorder", 0x2000000000},
    {L"shadingAppExtension1", 0x1000000000000},
    {L"shadingAppExtension2", 0x2000000000000},
    {L"shadingAppExtension3", 0x4000000000000},
    {L"shadingAppExtension4", 0x8000000000000},
    {L"shadingExVarietyShade", 0x1},
    {L"shadingExBackDiffusion", 0x2},
    {L"shadingExSpecularColor", 0x4},
    {L"shadingExBorderParam", 0x8},
    {L"shadingExBackLight", 0x10},
    {L"shadingExRimLight", 0x20},
};

}  // namespace material_class

// Binds script names and parameter texts to the callbacks in material_members. A parameter text
// and the argument indexes its callback reads have to change together.
void CMMaterialClass::DeclareMembers(CMContext *ctx) {
  using namespace material_members;
  MakeNativeTemplate(ctx);
  CMNativeDeclarer declare(ctx, this);
  // The constants belong to the class itself, which lets the parameter text below refer to
  // Material.textureDiffusion.
  DeclareIntegerConstants(declare, material_class::kConstants);
  // Shared by the getters that take a layer. Their callbacks also fall back to 0 when the argument
  // is absent, so both places name the same default.
  const wchar_t *const layer = L"int iTexture = 0";
  // StoreLayer repeats these defaults for absent arguments: layer 0, flags 0, apply 1.0, parameter
  // 0.0. They agree because textureDiffusion is 0; a new default has to be entered in both places.
  const wchar_t *const set =
      L"Image image, int iTexture = 0, int nFlags = Material.textureDiffusion, float nApply = 1.0, float nParam1 = 0.0";
  declare.Constructor(L"", &Construct);
  // No result type is declared because the answer is written into the record the script passes in.
  // The method still counts as const, since the material itself isn't changed.
  declare.Method(L"getSurfaceAttribute", nullptr, L"SurfaceAttribute attr", &GetSurfaceAttribute, kNativeConst);
  declare.Method(L"getBackSurfaceAttribute", nullptr, L"SurfaceAttribute attr", &GetBackSurfaceAttribute,
                 kNativeConst);
  declare.Method(L"isEnabledBackSurfaceAttribute", L"boolean", L"", &IsEnabledBackSurfaceAttribute, kNativeConst);
  declare.Method(L"setSurfaceAttribute", nullptr, L"SurfaceAttribute attr", &SetSurfaceAttribute);
  declare.Method(L"setBackSurfaceAttribute", nullptr, L"SurfaceAttribute attr", &SetBackSurfaceAttribute);
  declare.Method(L"enableBackSurfaceAttribute", nullptr, L"boolean flagBack", &EnableBackSurfaceAttribute);
  declare.Method(L"getTexture", L"Image", layer, &GetTexture, kNativeConst);
  declare.Method(L"getBackTexture", L"Image", layer, &GetBackTexture, kNativeConst);
  // Flags and type come from the same layer field: the flags are the whole value, the type is its
  // low byte. Flags of 0x102 therefore give type 2, textureNormal.
  declare.Method(L"getTextureFlags", L"int", layer, &GetTextureFlags, kNativeConst);
  declare.Method(L"getTextureType", L"int", layer, &GetTextureType, kNativeConst);
  declare.Method(L"getBackTextureFlags", L"int", layer, &GetBackTextureFlags, kNativeConst);
  declare.Method(L"getBackTextureType", L"int", layer, &GetBackTextureType, kNativeConst);
  declare.Method(L"getTextureApplication", L"float", layer, &GetTextureApplication, kNativeConst);
  declare.Method(L"getBackTextureApplication", L"float", layer, &GetBackTextureApplication, kNativeConst);
  declare.Method(L"getTextureParameter", L"float", layer, &GetTextureParameter, kNativeConst);
  declare.Method(L"getBackTextureParameter", L"float", layer, &GetBackTextureParameter, kNativeConst);
  // These two take a texture type and answer a layer index, the reverse of getTextureType; -1
  // means no layer matched.
  declare.Method(L"findTextureTypeOf", L"int", L"int type", &FindTextureTypeOf, kNativeConst);
  declare.Method(L"findBackTextureTypeOf", L"int", L"int type", &FindBackTextureTypeOf, kNativeConst);
  // Both setters share one parameter text because they end in the same StoreLayer and differ only
  // in the side they write.
  declare.Method(L"setTexture", nullptr, set, &SetTexture);
  declare.Method(L"setBackTexture", nullptr, set, &SetBackTexture);
}

// Accepts an engine object only if it really is an S3DMaterial; null is refused before the cast.
bool CMMaterialClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::S3DMaterial>(object) != nullptr;
}

}  // namespace Calmeth
