// Materials and textures a bake gives its model: one model material per id, each source texture
// converted once per bake under an id of its own.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/mesh_editor/baker/s3d_bake_material_conversion.h"
#include "tests/support/test_images.h"

namespace {

using namespace MovenaGL;

std::unique_ptr<MGLImage> Texture() {
  return std::unique_ptr<MGLImage>(test_images::MakeBufferImage(formatARGB, 32, 4, 4));
}

std::wstring LayerName(const S3DMaterial::TextureLayer &layer) {
  const wchar_t *name = const_cast<SSystem::SString &>(layer.name).GetWideCharArray();
  return name != nullptr ? name : L"";
}

TEST(BakeMaterialConversion, OneMaterialPerIdAndOneTexturePerSource) {
  auto wallTexture = Texture(), stoneTexture = Texture(), backTexture = Texture();
  S3DMaterial wall;
  wall.SetTexture(wallTexture.get(), 0, 1, nullptr, 0.5f, 0.25f);
  wall.SetTexture(stoneTexture.get(), 1, 2, L"stone", 1, 0);
  wall.SetBackTexture(backTexture.get(), 0, 1, nullptr, 1, 0);  // one-sided: never converted
  S3DModelBuffer model;
  BakeTextureMap textures;
  S3DMaterial *made = ConvertMaterial(model, nullptr, textures, wall, L"wall", 0);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, &wall);
  EXPECT_EQ(model.materialLibrary.GetMaterialAs(L"wall"), made);
  const S3DMaterial::TextureLayer &first = made->GetFrontSurface().layers[0];
  EXPECT_EQ(LayerName(first), L"wall.000") << "a texture nobody named is named after its material and layer";
  EXPECT_EQ(first.typeFlags, 1u);
  EXPECT_EQ(first.apply, 0.5f);
  EXPECT_EQ(first.param1, 0.25f);
  MGLImageObject *copy = model.textureLibrary.FindTexture(L"wall.000");
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, wallTexture.get()) << "the model owns a copy";
  EXPECT_EQ(made->GetTexture(0), copy);
  EXPECT_EQ(LayerName(made->GetFrontSurface().layers[1]), L"stone");
  EXPECT_EQ(made->GetBackSurface().layers[0].image, nullptr);
  EXPECT_EQ(model.textureLibrary.GetTextureCount(), 2);

  // Another material of the bake on the same texture shares the converted one.
  S3DMaterial roof;
  roof.SetTexture(wallTexture.get(), 3, 1, nullptr, 1, 0);
  S3DMaterial *second = ConvertMaterial(model, nullptr, textures, roof, L"roof", 0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetTexture(3), copy);
  EXPECT_EQ(LayerName(second->GetFrontSurface().layers[3]), L"wall.000");
  EXPECT_EQ(model.textureLibrary.GetTextureCount(), 2);
  // A known id gives the model's material whatever the source.
  EXPECT_EQ(ConvertMaterial(model, nullptr, textures, roof, L"wall", 0), made);

  // A taken generated id moves on to the next number; a two-sided source converts its back.
  auto floorTexture = Texture();
  S3DMaterial floor;
  floor.EnableBackSurfaceAttribute(true);
  floor.SetBackTexture(floorTexture.get(), 2, 1, nullptr, 1, 0);
  model.textureLibrary.AddTexture(L"floor.002", Texture().release());
  S3DMaterial *third = ConvertMaterial(model, nullptr, textures, floor, L"floor", 0);
  ASSERT_NE(third, nullptr);
  EXPECT_TRUE(third->IsEnabledBackSurfaceAttribute());
  EXPECT_EQ(LayerName(third->GetBackSurface().layers[2]), L"floor.003");
  EXPECT_EQ(third->GetBackSurface().layers[2].image, model.textureLibrary.FindTexture(L"floor.003"));
}

TEST(BakeMaterialConversion, SharingAndStrictness) {
  auto texture = Texture();
  S3DMaterial source;
  source.SetTexture(texture.get(), 0, 1, nullptr, 1, 0);
  S3DModelBuffer model;
  BakeTextureMap textures;
  S3DMaterial *made = ConvertMaterial(model, nullptr, textures, source, L"m", BakeFlag::kShareTextures);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(model.textureLibrary.FindTexture(L"m.000"), texture.get()) << "the source texture itself";
  EXPECT_EQ(ConvertMaterial(model, nullptr, textures, source, L"shared", BakeFlag::kShareMaterials), &source);

  // A layer that names a texture it does not hold: strict conversion fails, lenient leaves it.
  S3DMaterial named;
  named.SetTexture(nullptr, 1, 1, L"gone", 1, 0);
  ASSERT_EQ(LayerName(named.GetFrontSurface().layers[1]), L"gone");
  S3DModelBuffer strictModel;
  BakeTextureMap strictTextures;
  EXPECT_EQ(ConvertMaterial(strictModel, nullptr, strictTextures, named, L"n", BakeFlag::kStrict), nullptr);
  S3DModelBuffer lenientModel;
  BakeTextureMap lenientTextures;
  S3DMaterial *lenient = ConvertMaterial(lenientModel, nullptr, lenientTextures, named, L"n", 0);
  ASSERT_NE(lenient, nullptr);
  EXPECT_EQ(lenient->GetTexture(1), nullptr);
  EXPECT_EQ(lenientModel.textureLibrary.GetTextureCount(), 0);
}

}  // namespace
