/*
 * Turns scene materials and their layer textures into entries of the bake's library model. A
 * material is looked up by id first and then either shared or rebuilt, with its surface attributes
 * copied and its layers converted one at a time. The texture map, keyed by source image, is
 * carried across calls, so an image used by several layers or materials keeps one id and one baked
 * texture.
 */
#include "scene3d/mesh_editor/baker/s3d_bake_material_conversion.h"

#include <cwchar>
#include <string>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/s3d_scene_composer.h"

namespace MovenaGL {

namespace {

// Ids tried for a texture nobody named: material id and layer + i, three digits.
constexpr uint32_t kGeneratedIdTries = 900;

// For material id "skin" and layer 2 the first try is "skin.002", then "skin.003", until the
// library has no entry of that name. A null material id leaves just the dot and the digits.
std::wstring GeneratedTextureId(S3DTextureLibrary &library, const wchar_t *materialId, uint32_t layer) {
  std::wstring base = materialId != nullptr ? materialId : L"";
  wchar_t digits[16];
  for (uint32_t i = 0;; ++i) {
    std::swprintf(digits, 16, L".%03u", layer + i);
    std::wstring id = base + digits;
    // Past the tries the count goes on to a free id: a taken one would replace another
    // material's texture.
    if (library.GetEntries().Find(id.c_str()) < 0) return id;
    if (i > kGeneratedIdTries + 100000) return id;
  }
}

// Null when there is no composition or composer to ask; the caller then generates an id.
const wchar_t *AssetIdOf(S3DSceneComposer::Composition *composition, MGLImageObject *image) {
  if (composition == nullptr) return nullptr;
  S3DSceneComposer *composer = composition->GetComposer();
  if (composer == nullptr) return nullptr;
  return composer->GetResourceAssets().GetResourceIDOf(image);
}

}  // namespace

// The first layer to use an image decides its id and baked texture, and later layers take both
// from the map. An out-of-range layer or one without an image leaves the target material
// untouched.
void ConvertMaterialTexture(S3DModelBuffer &model, S3DSceneComposer::Composition *composition,
                            BakeTextureMap &textures, S3DMaterial &material, const S3DMaterial &source,
                            uint32_t layer, uint32_t side, const wchar_t *materialId, uint32_t options) {
  if (layer >= S3DMaterial::kLayerCount) return;
  const S3DMaterial::TextureLayer &from =
      (side == 0 ? source.GetFrontSurface() : source.GetBackSurface()).layers[layer];
  if (from.image == nullptr) return;
  S3DTextureLibrary &library = BakeLibraryModel(model).textureLibrary;
  auto found = textures.find(from.image);
  if (found == textures.end()) {
    BakedTexture baked;
    const wchar_t *named = const_cast<SSystem::SString &>(from.name).GetWideCharArray();
    // The id is settled in order: the layer's own texture name, then the image's asset id, then a
    // generated one. Each step runs only if the id is still empty.
    if (named != nullptr && *named != 0) baked.id = named;
    if (baked.id.empty()) {
      const wchar_t *asset = AssetIdOf(composition, from.image);
      if (asset != nullptr) baked.id = asset;
    }
    if (baked.id.empty()) baked.id = GeneratedTextureId(library, materialId, layer);
    // Sharing files the scene's own image in the library; otherwise the library and the material
    // get a duplicate.
    if ((options & BakeFlag::kShareTextures) != 0) {
      library.AddTextureAs(baked.id.c_str(), from.image);
      baked.texture = from.image;
    } else {
      auto *copy = new MGLImage;
      // The failed copy is deleted here because the library has not received it yet. No map entry
      // is made either, so a later layer with the same image tries again.
      if (MGLImage::DuplicateImage(copy, from.image, 0) != 0) {
        delete copy;
        return;
      }
      library.AddTexture(baked.id.c_str(), copy);
      baked.texture = copy;
    }
    found = textures.emplace(from.image, std::move(baked)).first;
  }
  // Only the id and the texture come from the map. Type flags, apply and param1 are read from this
  // layer, so two layers can use one image with different settings.
  const BakedTexture &baked = found->second;
  if (side == 0)
    material.SetTexture(baked.texture, layer, from.typeFlags, baked.id.c_str(), from.apply, from.param1);
  else
    material.SetBackTexture(baked.texture, layer, from.typeFlags, baked.id.c_str(), from.apply, from.param1);
}

S3DMaterial *ConvertMaterial(S3DModelBuffer &model, S3DSceneComposer::Composition *composition,
                             BakeTextureMap &textures, S3DMaterial &source, const wchar_t *materialId,
                             uint32_t options) {
  S3DMaterialLibrary &library = BakeLibraryModel(model).materialLibrary;
  // The id alone decides: a second source under an id already filed is not looked at, and the
  // first material is returned.
  if (S3DMaterial *existing = library.GetMaterialAs(materialId)) return existing;
  if ((options & BakeFlag::kShareMaterials) != 0) {
    // The scene keeps owning its material: the model only refers to it.
    library.AddMaterialAs(materialId, &source);
    return &source;
  }
  auto *material = new S3DMaterial;
  material->SetSurfaceAttribute(source.GetSurfaceAttribute());
  material->SetBackSurfaceAttribute(source.GetBackSurfaceAttribute());
  material->EnableBackSurfaceAttribute(source.IsEnabledBackSurfaceAttribute());
  library.AddMaterial(materialId, material);
  // A one-sided source has only its side 0 layers converted, whatever its back layers hold.
  const bool twoSided = source.IsEnabledBackSurfaceAttribute();
  for (uint32_t layer = 0; layer < S3DMaterial::kLayerCount; ++layer) {
    for (uint32_t side = 0; side < (twoSided ? 2u : 1u); ++side) {
      const S3DMaterial::TextureLayer &from =
          (side == 0 ? source.GetFrontSurface() : source.GetBackSurface()).layers[layer];
      if (from.image != nullptr) {
        ConvertMaterialTexture(model, composition, textures, *material, source, layer, side, materialId, options);
      } else if (!from.name.IsEmpty() && (options & BakeFlag::kStrict) != 0) {
        return nullptr;
      }
    }
  }
  return material;
}

}  // namespace MovenaGL
