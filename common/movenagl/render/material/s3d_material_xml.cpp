// The text form of a material: the content of one <material> element of a materials
// document, with a required <face> and an optional <back>.
#include <string>

#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "common/movenagl/render/material/s3d_texture_library_referencer.h"
#include "system/platform/trace.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

namespace {

using SSystem::SXMLDocument;
using NameValueEntry = SXMLDocument::NameValueEntry;

constexpr const wchar_t *kFlagDelimiters = L",|";

// Every entry whose bits are all in the value, in table order, one space apart; overlapping
// entries (the hint values) are all named. 0 is written as the first zero-valued name.
void WriteFlagNames(SXMLDocument &element, const wchar_t *name, const NameValueEntry *table,
                    uint64_t value) {
  std::wstring text;
  for (const NameValueEntry *entry = table; entry->name != nullptr; ++entry) {
    const auto bits = static_cast<uint64_t>(entry->value);
    if (value == 0) {
      if (bits == 0) {
        text = entry->name;
        break;
      }
      continue;
    }
    if (bits == 0 || (bits & ~value) != 0) continue;
    if (!text.empty()) text.push_back(L' ');
    text += entry->name;
  }
  element.SetAttrString(name, text.c_str());
}

uint32_t ReadHex(const SXMLDocument &e, const wchar_t *name, uint32_t def) {
  return static_cast<uint32_t>(e.GetAttrHexInteger(name, def));
}
int32_t ReadInt(const SXMLDocument &e, const wchar_t *name, int32_t def) {
  return static_cast<int32_t>(e.GetAttrInteger(name, def));
}
float ReadReal(const SXMLDocument &e, const wchar_t *name, float def) {
  return static_cast<float>(e.GetAttrReal(name, def));
}

const wchar_t *LayerTypeName(uint32_t typeFlags) {
  if (typeFlags == textureSub || typeFlags > textureGlobalAO) return nullptr;
  for (const NameValueEntry *entry = kTextureLayerTypeNames; entry->name != nullptr; ++entry) {
    if (static_cast<uint32_t>(entry->value) == typeFlags) return entry->name;
  }
  return nullptr;
}

}  // namespace

void ReadSurfaceAttribute(SurfaceAttribute &a, const SXMLDocument &e) {
  const SurfaceAttribute d = DefaultSurfaceAttribute();
  a.flagsShading = static_cast<uint64_t>(
      e.GetAttrFlags(L"flags", kShadingFlagNames, static_cast<int64_t>(d.flagsShading), kFlagDelimiters));
  a.colorBase = {ReadHex(e, L"color_mul", d.colorBase.rgbMul), ReadHex(e, L"color_add", d.colorBase.rgbAdd)};
  a.colorShade = {ReadHex(e, L"shade_mul", d.colorShade.rgbMul), ReadHex(e, L"shade_add", d.colorShade.rgbAdd)};
  a.nAmbient = ReadInt(e, L"ambient", d.nAmbient);
  a.nDiffusion = ReadInt(e, L"diffusion", d.nDiffusion);
  a.nSpecular = ReadInt(e, L"specular", d.nSpecular);
  a.nSpecularSize = ReadInt(e, L"specular_size", d.nSpecularSize);
  a.nTransparency = ReadInt(e, L"transparency", d.nTransparency);
  a.nDeepness = ReadInt(e, L"deepness", d.nDeepness);
  a.nDeepnessPower = ReadInt(e, L"deepness_pow", d.nDeepnessPower);
  a.nReflection = ReadInt(e, L"reflection", d.nReflection);
  a.fpRefraction = ReadReal(e, L"refraction", d.fpRefraction);
  a.nEmission = ReadInt(e, L"emission", d.nEmission);
  a.nExFlags = static_cast<uint32_t>(
      e.GetAttrFlags(L"ex_flags", kShadingExFlagNames, d.nExFlags, kFlagDelimiters));
  a.cosShadeThreshold = ReadReal(e, L"shade_threshold", d.cosShadeThreshold);
  a.fpToonShadeThreshold = ReadReal(e, L"toon_shade_threshold", d.fpToonShadeThreshold);
  a.fpToonShadeBrightness = ReadReal(e, L"toon_shade_brightness", d.fpToonShadeBrightness);
  a.rgbSpecularColor = ReadHex(e, L"specular_color", d.rgbSpecularColor);
  a.rgbBorderColor = ReadHex(e, L"border_color", d.rgbBorderColor);
  a.fpBorderThicknessA = ReadReal(e, L"border_thickness_a", d.fpBorderThicknessA);
  a.fpBorderThicknessB = ReadReal(e, L"border_thickness_b", d.fpBorderThicknessB);
  a.fpBackLight = ReadReal(e, L"back_light", d.fpBackLight);
  a.colorBackLight = {ReadHex(e, L"back_light_mul", d.colorBackLight.rgbMul),
                      ReadHex(e, L"back_light_add", d.colorBackLight.rgbAdd)};
  a.fpRimLight = ReadReal(e, L"rim_light", d.fpRimLight);
  a.fpRimLightDeepness = ReadReal(e, L"rim_light_deepness", d.fpRimLightDeepness);
  a.rgbRimLightColor = ReadHex(e, L"rim_color", d.rgbRimLightColor);
  a.nBackDiffusion = ReadInt(e, L"back_diffusion", d.nBackDiffusion);
}

void WriteSurfaceAttribute(const SurfaceAttribute &a, SXMLDocument &e) {
  WriteFlagNames(e, L"flags", kShadingFlagNames, a.flagsShading);
  WriteFlagNames(e, L"ex_flags", kShadingExFlagNames, a.nExFlags);
  e.SetAttrHexInteger(L"color_mul", a.colorBase.rgbMul);
  e.SetAttrHexInteger(L"color_add", a.colorBase.rgbAdd);
  e.SetAttrHexInteger(L"shade_mul", a.colorShade.rgbMul);
  e.SetAttrHexInteger(L"shade_add", a.colorShade.rgbAdd);
  e.SetAttrInteger(L"ambient", a.nAmbient);
  e.SetAttrInteger(L"diffusion", a.nDiffusion);
  e.SetAttrInteger(L"specular", a.nSpecular);
  e.SetAttrInteger(L"specular_size", a.nSpecularSize);
  e.SetAttrInteger(L"transparency", a.nTransparency);
  e.SetAttrInteger(L"deepness", a.nDeepness);
  e.SetAttrInteger(L"deepness_pow", a.nDeepnessPower);
  e.SetAttrInteger(L"reflection", a.nReflection);
  e.SetAttrReal(L"refraction", a.fpRefraction);
  e.SetAttrInteger(L"emission", a.nEmission);
  e.SetAttrReal(L"shade_threshold", a.cosShadeThreshold);
  e.SetAttrReal(L"toon_shade_threshold", a.fpToonShadeThreshold);
  e.SetAttrReal(L"toon_shade_brightness", a.fpToonShadeBrightness);
  e.SetAttrHexInteger(L"specular_color", a.rgbSpecularColor);
  e.SetAttrHexInteger(L"border_color", a.rgbBorderColor);
  e.SetAttrReal(L"border_thickness_a", a.fpBorderThicknessA);
  e.SetAttrReal(L"border_thickness_b", a.fpBorderThicknessB);
  e.SetAttrReal(L"back_light", a.fpBackLight);
  e.SetAttrHexInteger(L"back_light_mul", a.colorBackLight.rgbMul);
  e.SetAttrHexInteger(L"back_light_add", a.colorBackLight.rgbAdd);
  e.SetAttrReal(L"rim_light", a.fpRimLight);
  e.SetAttrReal(L"rim_light_deepness", a.fpRimLightDeepness);
  e.SetAttrHexInteger(L"rim_color", a.rgbRimLightColor);
  e.SetAttrInteger(L"back_diffusion", a.nBackDiffusion);
}

void S3DMaterial::ReadTextures(Surface &surface, const SXMLDocument &face,
                               S3DTextureLibraryReferencer *textures) {
  uint32_t layer = 0;
  for (uint32_t i = 0; i < face.GetChildCount(); ++i) {
    const SXMLDocument *child = face.GetChildAt(i);
    if (!SSystem::IsXmlTag(child, L"texture")) continue;
    SSystem::SString id = child->GetAttrString(L"id");
    const auto type = static_cast<uint32_t>(child->GetAttrEnum(L"flags", kTextureLayerTypeNames, 0));
    const float apply = ReadReal(*child, L"apply", 1.0f);
    const float param1 = ReadReal(*child, L"param1", 0.0f);
    const wchar_t *idText = id.GetWideCharArray();
    MGLImageObject *image =
        textures != nullptr && idText != nullptr ? textures->FindTexture(idText) : nullptr;
    if (layer < kLayerCount) StoreLayer(surface, image, layer, type, idText, apply, param1);
    ++layer;
  }
}

int32_t S3DMaterial::ReadFromXML(const SXMLDocument &element, S3DTextureLibraryReferencer *textures) {
  const SXMLDocument *face = element.FindElement(SXMLDocument::xmlTag, L"face");
  if (face == nullptr) {
    SSystem::Trace("not found <face> tag at <materials><material>.\n");
    return 1;
  }
  const SXMLDocument *attribute = face->FindElement(SXMLDocument::xmlTag, L"attribute");
  if (attribute == nullptr) {
    SSystem::Trace("not found <attribute> tag at <materials><material><face>.\n");
    return 1;
  }
  ReadSurfaceAttribute(front_.attribute, *attribute);
  MarkListeners();
  ReadTextures(front_, *face, textures);

  const SXMLDocument *back = element.FindElement(SXMLDocument::xmlTag, L"back");
  if (back == nullptr) return 0;
  const SXMLDocument *backAttribute = back->FindElement(SXMLDocument::xmlTag, L"attribute");
  if (backAttribute == nullptr) {
    SSystem::Trace("not found <attribute> tag at <materials><material><back>.\n");
    return 1;
  }
  ReadSurfaceAttribute(back_.attribute, *backAttribute);
  MarkListeners();
  EnableBackSurfaceAttribute(true);
  ReadTextures(back_, *back, textures);
  return 0;
}

namespace {

void WriteSurface(const S3DMaterial::Surface &surface, SXMLDocument &face,
                  S3DTextureLibraryReferencer *textures) {
  SXMLDocument *attribute = face.ProvideElement(SXMLDocument::xmlTag, L"attribute");
  if (attribute != nullptr) WriteSurfaceAttribute(surface.attribute, *attribute);
  for (const S3DMaterial::TextureLayer &layer : surface.layers) {
    if (layer.name.IsEmpty() && layer.image == nullptr) continue;
    SXMLDocument *texture = face.AddElement(L"texture");
    if (texture == nullptr) return;
    const wchar_t *id = nullptr;
    if (textures != nullptr && layer.image != nullptr) {
      const int64_t index = textures->GetTextureIndex(layer.image);
      if (index >= 0) id = textures->GetTextureIdAt(index);
    }
    SSystem::SString name(layer.name);
    if (id == nullptr) id = name.GetWideCharArray();
    texture->SetAttrString(L"id", id != nullptr ? id : L"");
    if (const wchar_t *type = LayerTypeName(layer.typeFlags)) texture->SetAttrString(L"flags", type);
    texture->SetAttrReal(L"apply", layer.apply);
    texture->SetAttrReal(L"param1", layer.param1);
  }
}

}  // namespace

int32_t S3DMaterial::WriteToXML(SXMLDocument &element, S3DTextureLibraryReferencer *textures) const {
  if (SXMLDocument *face = element.ProvideElement(SXMLDocument::xmlTag, L"face")) {
    WriteSurface(front_, *face, textures);
  }
  if (backEnabled_) {
    if (SXMLDocument *back = element.ProvideElement(SXMLDocument::xmlTag, L"back")) {
      WriteSurface(back_, *back, textures);
    }
  }
  return 0;
}

void S3DMaterial::ResolveTextures(S3DTextureLibraryReferencer *textures) {
  if (textures == nullptr) return;
  for (Surface *surface : {&front_, &back_}) {
    for (TextureLayer &layer : surface->layers) {
      if (layer.name.IsEmpty()) continue;
      SSystem::SString name(layer.name);
      layer.image = textures->FindTexture(name.GetWideCharArray());
    }
  }
  MarkListeners();
}

}  // namespace MovenaGL
