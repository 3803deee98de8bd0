// Images into the owner model's texture library, textures with their sampler flags, and
// materials into engine materials.
#include <algorithm>
#include <cmath>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model_files/gltf/s3d_gltf_conversion_steps.h"

namespace MovenaGL {

namespace {

// Converts the parsed glTF's images, textures and materials into engine objects, in three passes
// linked by tables. ImportImages fills imageTable, ImportTextures makes entries that point into
// it, and ImportMaterials finds those entries by glTF index, so the passes must run in that order.
// Table slots keep the glTF numbering: a refused item leaves its slot unfilled rather than
// shifting later ones. Images and materials go into the owner model's libraries, and the
// importer's tables hold plain pointers to them. The texture sizes gathered on the way end up in
// materialTable, where ImportMesh scales texture coordinates by them.
constexpr int kFilterLinear = 9729;
constexpr int kFilterLinearMipmapNearest = 9985;
constexpr int kFilterLinearMipmapLinear = 9987;
constexpr int kWrapClampToEdge = 33071;

SSystem::SString FromUTF8(const std::string &text, const wchar_t *fallback) {
  SSystem::SString out;
  if (text.empty()) {
    out.AssignWide(fallback);
  } else {
    out.AssignUTF8(text.c_str(), static_cast<int64_t>(text.size()));
  }
  return out;
}

// Source format, stored format and pixel depth for a component count; false for others.
bool PixelFormats(int components, uint32_t &source, uint32_t &stored) {
  switch (components) {
    // Source and stored formats differ in channel order for colour pictures, which is why the
    // pixels are converted and not simply copied. A two-channel picture has no case and is
    // refused.
    case 4: source = formatABGR, stored = formatARGB; return true;
    case 3: source = formatBGR, stored = formatRGB; return true;
    case 1: source = formatGray, stored = formatGray; return true;
    default: return false;
  }
}

// A colour factor's channel: round(value × 255) within 0 … 255.
uint32_t ColourByte(double value) {
  // 0.5 gives 127.5 and so 128; a negative factor gives 0. Both range checks come before the
  // rounding, so an infinite or huge factor never reaches the integer conversion.
  const double scaled = value * 255.0;
  if (!(scaled > 0.0)) return 0;  // NaN too
  if (scaled >= 255.0) return 255;
  return static_cast<uint32_t>(std::llround(scaled));
}

double Clamp01(double value) {
  if (!(value > 0.0)) return 0.0;
  return value < 1.0 ? value : 1.0;
}

// Fixed point with 256 as one: 0.25 gives 64 and 1.0 gives 256. Callers clamp to 0 … 1 first,
// which also keeps NaN out of llround.
int32_t Round256(double value) { return static_cast<int32_t>(std::llround(value * 256.0)); }

// r, g, b of a factor array: one or two numbers give grey, none the fallback.
uint32_t FactorRGB(const std::vector<double> &numbers, uint32_t fallback) {
  if (numbers.empty()) return fallback;
  if (numbers.size() < 3) {
    // With two numbers only the first counts: {0.5, 0.9} gives 0x808080.
    const uint32_t grey = ColourByte(numbers[0]);
    return grey << 16 | grey << 8 | grey;
  }
  return ColourByte(numbers[0]) << 16 | ColourByte(numbers[1]) << 8 | ColourByte(numbers[2]);
}

}  // namespace

void S3DModelGLTFImporter::ImportImages() {
  S3DModelBuffer *owner = OwnerModel();
  S3DTextureLibrary &library = owner->textureLibrary;
  const std::vector<tinygltf::Image> &images = gltfModel.images;
  for (size_t i = 0; i < images.size(); ++i) {
    const tinygltf::Image &source = images[i];
    // The name is drawn before any check because the error messages below quote it. The callback
    // tells the counter which names the library already holds.
    SSystem::SString id = textureIds.Next(FromUTF8(source.name, L"texture"), [&library](SSystem::SString &name) {
      return library.GetEntries().Find(name.GetWideCharArray()) >= 0;
    });
    // Skips instead of stopping, so each image beyond the limit is reported by name.
    if (i >= maxFileItems) {
      SSystem::SString text(id);
      text += L"：データ量が上限を超えています";
      ReportError(text.GetWideCharArray());
      continue;
    }
    uint32_t sourceFormat = 0, storedFormat = 0;
    if (!PixelFormats(source.component, sourceFormat, storedFormat)) {
      SSystem::SString text(id);
      text += L"：未対応の画像形式のためインポートできません";
      ReportError(text.GetWideCharArray());
      continue;
    }
    // Our loader keeps 8 bits a channel; anything else, or pixels that do not fill the
    // declared size, is no picture this importer can take.
    const uint64_t width = source.width > 0 ? static_cast<uint64_t>(source.width) : 0;
    const uint64_t height = source.height > 0 ? static_cast<uint64_t>(source.height) : 0;
    // Rows are taken as tightly packed: five pixels of three channels make 15 bytes, with no
    // padding.
    const uint64_t pitch = width * static_cast<uint64_t>(source.component);
    if (width == 0 || height == 0 || source.bits != 8 || source.image.size() < pitch * height) {
      SSystem::SString text(id);
      text += L"：未対応の画像形式のためインポートできません";
      ReportError(text.GetWideCharArray());
      continue;
    }
    const uint32_t depth = static_cast<uint32_t>(source.component) * 8;
    MGLImageBufferInfo info{};
    info.format = sourceFormat;
    info.depth = depth;
    info.width = static_cast<uint32_t>(width);
    info.height = static_cast<uint32_t>(height);
    info.pitchPixel = source.component;
    info.pitchLine = static_cast<int32_t>(pitch);
    // Wraps the loader's own pixels without copying them. The const_cast only satisfies the
    // parameter type, as this buffer serves purely as the conversion's source.
    MGLImageMemory from = mglMakeImageBuffer(info, const_cast<unsigned char *>(source.image.data()));

    auto *image = new MGLImage();
    MGLImageBufferInfo created = info;
    created.format = storedFormat;
    // The pitches copied from info describe the loader's packed rows, not the new image, so they
    // are cleared.
    created.pitchPixel = created.pitchLine = 0;
    if (image->CreateBuffer(&created, 0, 1, 0) != 0) {
      // The library has not been given the image yet, so it must be freed here. After AddTexture
      // nothing in this function deletes it.
      delete image;
      SSystem::SString text(id);
      text += L"：未対応の画像形式のためインポートできません";
      ReportError(text.GetWideCharArray());
      continue;
    }
    library.AddTexture(id.GetWideCharArray(), image);
    MGLImageBufferInfo locked{};
    if (void *pixels = image->LockBuffer(&locked, lockReadWrite, nullptr)) {
      MGLImageMemory to = mglMakeImageBuffer(locked, pixels);
      // Both buffers carry their own format and pitch, so this step reorders channels and bridges
      // different row lengths at once.
      mglConvertImageBuffer(&to, &from, 0, 0, nullptr);
      image->UnlockBuffer(lockReadWrite);
      // Pictures with alpha are kept premultiplied, as every texture of the engine is.
      if (source.component == 4) MGLImage::MultiplyImageRGBAlpha(image);
    }
    // Growing to i + 1 leaves unfilled slots for images refused earlier, so a texture's source
    // index still finds its own picture. Images refused at the end of the list get no slot at all.
    if (imageTable.size() <= i) imageTable.resize(i + 1);
    // The identity is looked up through the image's place in the library, so this works only after
    // AddTexture.
    imageTable[i].textureId = library.GetTextureIdentityAt(library.IndexOfTexture(image));
    imageTable[i].image = image;
  }
}

void S3DModelGLTFImporter::ImportTextures() {
  const std::vector<tinygltf::Texture> &textures = gltfModel.textures;
  const std::vector<tinygltf::Sampler> &samplers = gltfModel.samplers;
  for (size_t i = 0; i < textures.size(); ++i) {
    const tinygltf::Texture &texture = textures[i];
    const int s = texture.source;
    // The table can be shorter than the file's image list. With three images of which the last was
    // refused it has two slots, and a texture with source 2 is reported here.
    if (s < 0 || static_cast<size_t>(s) >= imageTable.size()) {
      ReportNamed(texture.name, L"：テクスチャソースが見つかりません");
      continue;
    }
    TextureEntry entry;
    // This pointer leads into imageTable itself, so the table must not be resized once textures
    // have been imported.
    entry.image = &imageTable[static_cast<size_t>(s)];
    // A texture without a sampler, or naming none the file has, samples as glTF's default.
    int magFilter = -1, minFilter = -1, wrapS = 10497, wrapT = 10497;
    // A filter of -1 means none was given and matches no linear constant, so such a texture stays
    // unsmoothed. 10497 is repeat, so it tiles.
    if (texture.sampler >= 0 && static_cast<size_t>(texture.sampler) < samplers.size()) {
      const tinygltf::Sampler &sampler = samplers[static_cast<size_t>(texture.sampler)];
      magFilter = sampler.magFilter, minFilter = sampler.minFilter;
      wrapS = sampler.wrapS, wrapT = sampler.wrapT;
    }
    // One flag serves magnification and minification, so a linear filter in either is enough. A
    // filter that is linear only between mipmap levels does not count.
    if (magFilter == kFilterLinear || minFilter == kFilterLinear || minFilter == kFilterLinearMipmapNearest ||
        minFilter == kFilterLinearMipmapLinear) {
      entry.flags |= shadingTextureSmoothing;
    }
    // One flag covers both axes, so clamping in one direction turns tiling off for both. Mirrored
    // repeat counts as tiling.
    if (wrapS != kWrapClampToEdge && wrapT != kWrapClampToEdge) entry.flags |= shadingTextureTiling;
    if (entry.image->image == nullptr) {
      // The size later multiplies texture coordinates, so 1 × 1 leaves them as the file gives them
      // when there is no picture to measure.
      entry.width = entry.height = 1;
    } else {
      MGLImageBufferInfo info{};
      if (entry.image->image->GetImageInfo(&info) == 0) entry.width = info.width, entry.height = info.height;
    }
    if (textureTable.size() <= i) textureTable.resize(i + 1);
    textureTable[i] = entry;
  }
}

void S3DModelGLTFImporter::ImportMaterials() {
  S3DModelBuffer *owner = OwnerModel();
  S3DMaterialLibrary &library = owner->materialLibrary;
  // Finds the texture entry a material parameter names. Null covers a missing parameter, a missing
  // or out-of-range index and a texture that was refused, so callers need just one test. The
  // pointer leads into textureTable, which does not change during this function.
  const auto usable = [this](const tinygltf::ParameterMap &map, const char *key) -> const TextureEntry * {
    const auto found = map.find(key);
    if (found == map.end()) return nullptr;
    const auto index = found->second.json_double_value.find("index");
    if (index == found->second.json_double_value.end()) return nullptr;
    const double value = std::trunc(index->second);
    // Written as a negated comparison so that NaN is refused too; it must come before the cast to
    // an index.
    if (!(value >= 0.0) || value >= static_cast<double>(textureTable.size())) return nullptr;
    const TextureEntry &entry = textureTable[static_cast<size_t>(value)];
    return entry.image != nullptr ? &entry : nullptr;
  };
  const auto setTexture = [](S3DMaterial *material, const TextureEntry &entry, uint32_t layer, uint32_t kind,
                             float apply) {
    material->SetTexture(entry.image->image, layer, kind, entry.image->textureId, apply, 0.0f);
  };
  const std::vector<tinygltf::Material> &materials = gltfModel.materials;
  materialTable.resize(materials.size());
  for (size_t i = 0; i < materials.size(); ++i) {
    const tinygltf::Material &source = materials[i];
    if (i >= maxFileItems) {
      ReportNamed(source.name.empty() ? std::string("material") : source.name, L"：データ量が上限を超えています");
      // Cuts the table to the materials really made, so a primitive naming a later one fails
      // ImportMesh's range check instead of finding an empty entry. Unlike the image loop, this
      // one stops at the first surplus item.
      materialTable.resize(i);
      break;
    }
    SSystem::SString id = materialIds.Next(FromUTF8(source.name, L"material"), [&library](SSystem::SString &name) {
      return library.GetEntries().Find(name.GetWideCharArray()) >= 0;
    });
    auto *material = new S3DMaterial();
    library.AddMaterial(id.GetWideCharArray(), material);

    // Works on a copy of the new material's attributes; values the file does not set keep what the
    // material started with. Nothing takes effect until SetSurfaceAttribute at the end.
    SurfaceAttribute attribute = material->GetSurfaceAttribute();
    uint64_t flags = attribute.flagsShading | shadingSingleSidePlane | shadingMethodGouraud;
    // The next free texture layer. Layers are filled without gaps: with a base texture the
    // emissive one gets layer 1, without it layer 0.
    uint32_t layer = 0;
    float textureWidth = 1.0f, textureHeight = 1.0f;
    if (const TextureEntry *base = usable(source.values, "baseColorTexture")) {
      setTexture(material, *base, 0, textureDiffusion, 1.0f);
      flags |= shadingTextureMapping;
      // Only the base texture's size is kept for scaling coordinates; a material without one keeps
      // 1 × 1 even if it has an emissive or normal texture.
      textureWidth = static_cast<float>(base->width), textureHeight = static_cast<float>(base->height);
      layer = 1;
    }
    const bool mapped = (flags & shadingTextureMapping) != 0;
    // An absent factor is glTF's default (1, 1, 1, 1), which Blender leaves out for white.
    static const std::vector<double> kDefaultFactor = {1.0, 1.0, 1.0, 1.0};
    const auto baseFactor = source.values.find("baseColorFactor");
    {
      const std::vector<double> &numbers =
          baseFactor != source.values.end() ? baseFactor->second.number_array : kDefaultFactor;
      const uint32_t rgb = FactorRGB(numbers, 0xFFFFFF);
      // Rounded alpha of 255 or more (before clamping) is opaque; so is a NaN.
      const bool opaque = numbers.size() < 4 || !(numbers[3] * 255.0 < 254.5);
      // Alpha 0.5 gives 128 and a transparency of 256 - 128 = 128; alpha 0 gives 256, fully
      // transparent. Alpha 0.998 scales to 254.49 and still blends, with a transparency of 2,
      // while 0.999 scales to 254.745 and is opaque.
      const uint32_t a = ColourByte(numbers.size() >= 4 ? numbers[3] : 1.0);
      if (opaque) {
        if (mapped) {
          // With a texture the factor multiplies its colours, so nothing is added.
          attribute.colorBase.rgbMul = rgb, attribute.colorBase.rgbAdd = 0;
        } else {
          // Without a texture the colour is purely the addend: the multiplier's three colour bytes
          // are cleared and its top byte is kept.
          attribute.colorBase.rgbMul &= 0xFF000000u, attribute.colorBase.rgbAdd = rgb;
        }
      } else if (mapped) {
        attribute.colorBase.rgbMul = rgb, attribute.colorBase.rgbAdd = 0;
        attribute.nTransparency = static_cast<int32_t>(256 - a);
      } else {
        // Untextured, the colour is the addend and the opacity the surface's transparency: glTF's
        // blending (the colour by its alpha over what lies below), which every renderer and
        // program draws alike. A grey multiplier would let the background through only where
        // the renderer takes an untextured multiplier for what lies below.
        attribute.colorBase.rgbMul &= 0xFF000000u, attribute.colorBase.rgbAdd = rgb;
        attribute.nTransparency = static_cast<int32_t>(256 - a);
      }
    }
    const auto metallic = source.values.find("metallicFactor");
    if (metallic != source.values.end()) {
      const double m = Clamp01(metallic->second.number_value);
      attribute.nSpecular = Round256(m);
      // Reflection follows the square, so it grows more slowly than the highlight: a factor of 0.5
      // gives a specular of 128 but a reflection of 64.
      attribute.nReflection = Round256(m * m);
    }
    const auto roughness = source.values.find("roughnessFactor");
    if (roughness != source.values.end()) attribute.nSpecularSize = Round256(Clamp01(roughness->second.number_value));
    const auto emissive = source.additionalValues.find("emissiveFactor");
    // The emissive colour serves only as the strength of an emissive texture; without such a
    // texture it changes nothing.
    const uint32_t emission = emissive != source.additionalValues.end() ? FactorRGB(emissive->second.number_array, 0)
                                                                        : 0;
    if (const TextureEntry *luminous = usable(source.additionalValues, "emissiveTexture")) {
      // The mean of the three channels as 0 … 1, since 765 is 3 × 255. A factor of {1, 0.5, 0}
      // gives (255 + 128 + 0) / 765, about 0.5, so the tint itself is lost.
      const float apply = static_cast<float>((emission >> 16) + (emission >> 8 & 0xFF) + (emission & 0xFF)) / 765.0f;
      setTexture(material, *luminous, layer, textureLuminous, apply);
      flags |= shadingLuminousTexture;
      layer += 1;
    }
    if (const TextureEntry *normal = usable(source.additionalValues, "normalTexture")) {
      // The last texture to be placed, so layer is not advanced after it; another kind added below
      // would have to do that first.
      setTexture(material, *normal, layer, textureNormal, 1.0f);
      flags |= shadingNormalTexture;
    }
    attribute.nDiffusion = 256;
    attribute.flagsShading = flags;
    material->SetSurfaceAttribute(attribute);
    materialTable[i] = MaterialEntry{material, textureWidth, textureHeight};
  }
}

}  // namespace MovenaGL
