// The text form of a material: the content of one <material> element of a materials
// document, with a required <face> and an optional <back>.
#include <cstddef>
#include <cstring>
#include <string>

#include "common/movenagl/image/mgl_image_object.h"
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
  // A value of 0x402 gives "gouraud_shading texture_smoothing". Bits that no entry names add
  // nothing to the text.
  std::wstring text;
  for (const NameValueEntry *entry = table; entry->name != nullptr; ++entry) {
    const auto bits = static_cast<uint64_t>(entry->value);
    // Zero needs its own path because the test further down skips zero-valued entries. If the
    // table has no such entry, the loop runs to its end and the text stays empty.
    if (value == 0) {
      if (bits == 0) {
        text = entry->name;
        break;
      }
      continue;
    }
    // The masked result is non-zero when the entry has a bit the value lacks. With the value
    // 0x100000, hint_of_half_alpha (0x300000) leaves 0x200000 and is skipped.
    if (bits == 0 || (bits & ~value) != 0) continue;
    if (!text.empty()) text.push_back(L' ');
    text += entry->name;
  }
  element.SetAttrString(name, text.c_str());
}

float ReadReal(const SXMLDocument &e, const wchar_t *name, float def) {
  return static_cast<float>(e.GetAttrReal(name, def));
}

// Compares the whole word, not just its low byte, so a type with higher bits set, such as 0x102,
// gets null. So does textureSub, which has no name in the table; the caller then writes no flags
// attribute.
const wchar_t *LayerTypeName(uint32_t typeFlags) {
  if (typeFlags == textureSub || typeFlags > textureGlobalAO) return nullptr;
  for (const NameValueEntry *entry = kTextureLayerTypeNames; entry->name != nullptr; ++entry) {
    if (static_cast<uint32_t>(entry->value) == typeFlags) return entry->name;
  }
  return nullptr;
}

}  // namespace

namespace {

// The attributes of a surface in the order they are written, each with where it lives.
enum class FieldKind { shadingFlags, exFlags, colour, integer, real };
// The kind also fixes how many bytes are copied at the offset: eight for shadingFlags, four for
// the others. It must match the member's real type, since nothing here checks it.
struct Field {
  const wchar_t *name;
  FieldKind kind;
  size_t offset;
};

// Reading and writing both loop over this one table, so a new row is enough to carry another
// member of an existing kind both ways.
#define MGL_FIELD(name, kind, member) {name, FieldKind::kind, offsetof(SurfaceAttribute, member)}
const Field kFields[] = {
    MGL_FIELD(L"flags", shadingFlags, flagsShading),
    MGL_FIELD(L"ex_flags", exFlags, nExFlags),
    MGL_FIELD(L"color_mul", colour, colorBase.rgbMul),
    MGL_FIELD(L"color_add", colour, colorBase.rgbAdd),
    MGL_FIELD(L"shade_mul", colour, colorShade.rgbMul),
    MGL_FIELD(L"shade_add", colour, colorShade.rgbAdd),
    MGL_FIELD(L"ambient", integer, nAmbient),
    MGL_FIELD(L"diffusion", integer, nDiffusion),
    MGL_FIELD(L"specular", integer, nSpecular),
    MGL_FIELD(L"specular_size", integer, nSpecularSize),
    MGL_FIELD(L"transparency", integer, nTransparency),
    MGL_FIELD(L"deepness", integer, nDeepness),
    MGL_FIELD(L"deepness_pow", integer, nDeepnessPower),
    MGL_FIELD(L"reflection", integer, nReflection),
    MGL_FIELD(L"refraction", real, fpRefraction),
    MGL_FIELD(L"emission", integer, nEmission),
    MGL_FIELD(L"shade_threshold", real, cosShadeThreshold),
    MGL_FIELD(L"toon_shade_threshold", real, fpToonShadeThreshold),
    MGL_FIELD(L"toon_shade_brightness", real, fpToonShadeBrightness),
    MGL_FIELD(L"specular_color", colour, rgbSpecularColor),
    MGL_FIELD(L"border_color", colour, rgbBorderColor),
    MGL_FIELD(L"border_thickness_a", real, fpBorderThicknessA),
    MGL_FIELD(L"border_thickness_b", real, fpBorderThicknessB),
    MGL_FIELD(L"back_light", real, fpBackLight),
    MGL_FIELD(L"back_light_mul", colour, colorBackLight.rgbMul),
    MGL_FIELD(L"back_light_add", colour, colorBackLight.rgbAdd),
    MGL_FIELD(L"rim_light", real, fpRimLight),
    MGL_FIELD(L"rim_light_deepness", real, fpRimLightDeepness),
    MGL_FIELD(L"rim_color", colour, rgbRimLightColor),
    MGL_FIELD(L"back_diffusion", integer, nBackDiffusion),
};
#undef MGL_FIELD

// Copying bytes avoids reading the member through a pointer of another type.
template <typename T>
T Load(const SurfaceAttribute &a, size_t offset) {
  T value;
  std::memcpy(&value, reinterpret_cast<const uint8_t *>(&a) + offset, sizeof(T));
  return value;
}
// T comes from the argument, so callers cast to the member's exact type first. An uncast double,
// for example, would write eight bytes and spill into the member after a float.
template <typename T>
void Store(SurfaceAttribute &a, size_t offset, T value) {
  std::memcpy(reinterpret_cast<uint8_t *>(&a) + offset, &value, sizeof(T));
}

}  // namespace

// Fills every member listed in kFields, whatever it held before: an attribute missing from the
// element gives the default, not the old value. Members outside the table are left as they were.
void ReadSurfaceAttribute(SurfaceAttribute &a, const SXMLDocument &e) {
  const SurfaceAttribute d = DefaultSurfaceAttribute();
  for (const Field &f : kFields) {
    switch (f.kind) {
      case FieldKind::shadingFlags:
        // The default goes through int64_t and the result back to uint64_t; the flags in use reach
        // past 32 bits, so a narrower cast here would lose the upper ones.
        Store(a, f.offset, static_cast<uint64_t>(e.GetAttrFlags(f.name, kShadingFlagNames,
                                                                static_cast<int64_t>(Load<uint64_t>(d, f.offset)),
                                                                kFlagDelimiters)));
        break;
      case FieldKind::exFlags:
        Store(a, f.offset, static_cast<uint32_t>(e.GetAttrFlags(f.name, kShadingExFlagNames,
                                                                Load<uint32_t>(d, f.offset), kFlagDelimiters)));
        break;
      case FieldKind::colour:
        Store(a, f.offset, static_cast<uint32_t>(e.GetAttrHexInteger(f.name, Load<uint32_t>(d, f.offset))));
        break;
      case FieldKind::integer:
        Store(a, f.offset, static_cast<int32_t>(e.GetAttrInteger(f.name, Load<int32_t>(d, f.offset))));
        break;
      case FieldKind::real:
        Store(a, f.offset, static_cast<float>(e.GetAttrReal(f.name, Load<float>(d, f.offset))));
        break;
    }
  }
}

void WriteSurfaceAttribute(const SurfaceAttribute &a, SXMLDocument &e) {
  for (const Field &f : kFields) {
    switch (f.kind) {
      case FieldKind::shadingFlags:
        WriteFlagNames(e, f.name, kShadingFlagNames, Load<uint64_t>(a, f.offset));
        break;
      case FieldKind::exFlags:
        WriteFlagNames(e, f.name, kShadingExFlagNames, Load<uint32_t>(a, f.offset));
        break;
      case FieldKind::colour:
        e.SetAttrHexInteger(f.name, Load<uint32_t>(a, f.offset));
        break;
      case FieldKind::integer:
        e.SetAttrInteger(f.name, Load<int32_t>(a, f.offset));
        break;
      case FieldKind::real:
        e.SetAttrReal(f.name, Load<float>(a, f.offset));
        break;
    }
  }
}

// Layers are filled by position among the texture children; other children are passed over without
// using up a layer.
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
    // The pointer belongs to id, which therefore has to live until StoreLayer has been called.
    const wchar_t *idText = id.GetWideCharArray();
    MGLImageObject *image =
        textures != nullptr && idText != nullptr ? textures->FindTexture(idText) : nullptr;
    // The id goes in even when no image was found, and ResolveTextures can later look up layers
    // that have a name. Textures beyond kLayerCount are parsed but not stored.
    if (layer < kLayerCount) StoreLayer(surface, image, layer, type, idText, apply, param1, nullptr);
    // Counts textures whose image was not found too, so those after them keep their place: if the
    // second of three is unknown, the third still lands in layer 2.
    ++layer;
  }
}

// Returns 0 on success and 1 when a required element is missing. The face and its attribute
// element are both checked before the material is touched.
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
  // The attribute was written in place through Store, which tells nobody, so the listeners are
  // marked here.
  MarkListeners();
  ReadTextures(front_, *face, textures);

  const SXMLDocument *back = element.FindElement(SXMLDocument::xmlTag, L"back");
  // A material with only a front is complete, so this counts as success.
  if (back == nullptr) return 0;
  const SXMLDocument *backAttribute = back->FindElement(SXMLDocument::xmlTag, L"attribute");
  if (backAttribute == nullptr) {
    SSystem::Trace("not found <attribute> tag at <materials><material><back>.\n");
    // The front has already been read at this point, so 1 does not mean that the material is
    // unchanged.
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
    // A layer with a name but no image is still written, so a texture that has not been resolved
    // keeps its reference.
    if (layer.name.IsEmpty() && layer.image == nullptr) continue;
    SXMLDocument *texture = face.AddElement(L"texture");
    if (texture == nullptr) return;
    const wchar_t *id = nullptr;
    // The library's id for the image comes first, then the layer's stored name, then an empty
    // string. A negative index or a null identity falls through to the name.
    if (textures != nullptr && layer.image != nullptr) {
      const int64_t index = textures->IndexOfTexture(layer.image);
      if (index >= 0) id = textures->GetTextureIdentityAt(index);
    }
    // Declared outside the condition because id may point into it until the attribute has been
    // set.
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
  // A disabled back is left out altogether, which ReadFromXML accepts as a material without one.
  if (backEnabled_) {
    if (SXMLDocument *back = element.ProvideElement(SXMLDocument::xmlTag, L"back")) {
      WriteSurface(back_, *back, textures);
    }
  }
  return 0;
}

// Looks the stored names up again, for use once a library is at hand. Both surfaces are covered,
// whether or not the back is enabled; a null library changes nothing and marks no listener.
void S3DMaterial::ResolveTextures(S3DTextureLibraryReferencer *textures) {
  if (textures == nullptr) return;
  for (Surface *surface : {&front_, &back_}) {
    for (TextureLayer &layer : surface->layers) {
      // Without a name there is nothing to look up, so an image in such a layer stays.
      if (layer.name.IsEmpty()) continue;
      SSystem::SString name(layer.name);
      // A named layer takes whatever the library answers, so an unknown name replaces an earlier
      // image with null.
      layer.image = textures->FindTexture(name.GetWideCharArray());
    }
  }
  // Once for all layers, after the last image is in place.
  MarkListeners();
}

}  // namespace MovenaGL
