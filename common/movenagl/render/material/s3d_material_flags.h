// The shading flags of materials and render states, the extended-attribute flags and the
// texture layer types, with the names the material text form uses for them.
#pragma once

#include <cstdint>

#include "system/xml/s_xml_document.h"

namespace MovenaGL {

enum S3DShadingFlag : uint64_t {
  shadingMethodNothing = 0,
  shadingMethodGouraud = 0x2,
  shadingMethodPhong = 0x4,
  shadingMethodToon = 0x8,
  shadingTextureTiling = 0x100,
  shadingTextureTriming = 0x200,
  shadingTextureSmoothing = 0x400,
  shadingTextureMapping = 0x1000,
  shadingEnvironmentMapping = 0x2000,
  shadingGEnvironmentMapping = 0x4000,
  shadingNormalTexture = 0x8000,
  shadingSingleSidePlane = 0x10000,
  shadingNoZBuffer = 0x20000,
  shadingZBufferNoWrite = 0x40000,
  shadingDrawOffsetBorder = 0x80000,
  shadingHintPriority0 = 0,
  shadingHintPriority1 = 0x100000,
  shadingHintPriority2 = 0x200000,
  shadingHintPriority3 = 0x300000,
  shadingHintMask = 0x300000,
  shadingLuminousTexture = 0x400000,
  shadingAlphaTexture = 0x800000,
  shadingNoShadowObject = 0x1000000,
  shadingNoDropShadow = 0x2000000,
  shadingNoReflectObject = 0x4000000,
  shadingGlobalReflectObject = 0x8000000,
  shadingNoFogEffect = 0x10000000,
  shadingVertexAlpha = 0x20000000,
  shadingHeightTexture = 0x40000000,
  shadingHintNoZSort = 0x200000000,
  shadingMeshSurfaceOffset = 0x400000000,
  shadingMakeBlendAdd = 0x800000000,
  shadingEmisiveTarget = 0x1000000000,
  shadingNoDrawOffsetBorder = 0x2000000000,
  shadingRefractEnvMapping = 0x4000000000,
  shadingSpecularMapping = 0x8000000000,
  shadingNormalizedUVScale = 0x10000000000,
  shadingNoColorEffect = 0x20000000000,
  shadingGlobalAOLightmap = 0x100000000000,
  shadingAppExtension1 = 0x1000000000000,
  shadingAppExtension2 = 0x2000000000000,
  shadingAppExtension3 = 0x4000000000000,
  shadingAppExtension4 = 0x8000000000000,
  shadingAllLocalTextureMask = 0x108040C0B000,
};
constexpr uint32_t shadingHintShifter = 20;

enum S3DShadingExFlag : uint32_t {
  shadingExVarietyShade = 1,
  shadingExBackDiffusion = 2,
  shadingExSpecularColor = 4,
  shadingExBorderParam = 8,
  shadingExBackLight = 16,
  shadingExRimLight = 32,
};

// Layer type in the low byte of a texture layer's type and flags.
enum S3DTextureLayerType : uint32_t {
  textureDiffusion = 0,
  textureSub = 1,
  textureNormal = 2,
  textureLuminous = 3,
  textureEnvironment = 4,
  textureAlpha = 5,
  textureHeight = 6,
  textureSpecular = 7,
  textureGlobalAO = 8,
  textureTypeMask = 255,
};

// Name tables of the text form, in writing order, each ended by a null name.
extern const SSystem::SXMLDocument::NameValueEntry kShadingFlagNames[];
extern const SSystem::SXMLDocument::NameValueEntry kShadingExFlagNames[];
extern const SSystem::SXMLDocument::NameValueEntry kTextureLayerTypeNames[];

}  // namespace MovenaGL
