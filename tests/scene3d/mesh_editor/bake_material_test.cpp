// Materials and textures a bake gives its model.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/mesh_editor/baker/s3d_bake_material_conversion.h"
#include "scene3d/mesh_editor/baker/s3d_bake_merge_by_id.h"
#include "tests/scene3d/items/items_test_support.h"
#include "tests/scene3d/scene_frame_support.h"

namespace {

using namespace MovenaGL;

// One model and one texture map serve every Convert call of a test, so ids taken and textures
// converted by an earlier call affect the later ones. A test that needs independent conversions
// has to make its own model and map.
class BakeMaterial : public ::testing::Test {
 protected:
  // The returned pointer stays valid while the vector grows, because each image has its own heap
  // allocation and only the owning pointers move.
  MGLImage *NewImage() {
    images.push_back(std::make_unique<MGLImage>());
    scene_test::MakeImage(*images.back(), 4, 4);
    return images.back().get();
  }
  S3DMaterial *Convert(S3DMaterial &source, const wchar_t *id, uint32_t options = 0) {
    return ConvertMaterial(model, nullptr, textures, source, id, options);
  }
  std::wstring TextureId(S3DMaterial *material, uint32_t layer, bool back = false) {
    const S3DMaterial::Surface &s = back ? material->GetBackSurface() : material->GetFrontSurface();
    const wchar_t *text = const_cast<SSystem::SString &>(s.layers[layer].name).GetWideCharArray();
    // A layer without a name may give a null pointer, and building a std::wstring from null is
    // undefined, so it is turned into empty text first.
    return text != nullptr ? text : L"";
  }

  // Declared before the model and the map, so destroyed after them: with kShareTextures the model
  // holds these very images, not copies.
  std::vector<std::unique_ptr<MGLImage>> images;
  S3DModelBuffer model;
  BakeTextureMap textures;
};

// Only the first source is red, so a second conversion that overwrote the material would show up
// in the colour, and one that added another would show up in the count.
TEST_F(BakeMaterial, AnIdAlreadyInTheModelGivesThatMaterialAndIgnoresTheSecondSource) {
  S3DMaterial first, second;
  SurfaceAttribute red = DefaultSurfaceAttribute();
  red.colorBase.rgbMul = 0xFF0000;
  first.SetSurfaceAttribute(red);
  S3DMaterial *a = Convert(first, L"skin");
  S3DMaterial *b = Convert(second, L"skin");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, &first);
  EXPECT_EQ(a->GetSurfaceAttribute().colorBase.rgbMul, 0xFF0000u);
  EXPECT_EQ(model.materialLibrary.GetMaterialCount(), 1u);
}

// The second source gives no name for the image, yet its layer reports "bark": the id goes with
// the converted texture, while apply and param1 are carried over per layer.
TEST_F(BakeMaterial, OneTextureObjectInTwoMaterialsIsAddedOnceUnderOneId) {
  MGLImage *image = NewImage();
  S3DMaterial one, two;
  one.SetTexture(image, 0, 1, L"bark", 0.5f, 2.0f);
  two.SetTexture(image, 1, 1, nullptr, 1.0f, 0.0f);
  S3DMaterial *a = Convert(one, L"one");
  S3DMaterial *b = Convert(two, L"two");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(model.textureLibrary.GetTextureCount(), 1);
  ASSERT_NE(a->GetTexture(0), nullptr);
  EXPECT_NE(a->GetTexture(0), image);  // the model owns a copy
  EXPECT_EQ(a->GetTexture(0), b->GetTexture(1));
  EXPECT_EQ(TextureId(b, 1), L"bark");
  EXPECT_FLOAT_EQ(a->GetFrontSurface().layers[0].apply, 0.5f);
  EXPECT_FLOAT_EQ(a->GetFrontSurface().layers[0].param1, 2.0f);
}

// After the merge by id only the textures some material still shows stay, a back face's too.
TEST_F(BakeMaterial, TheMergeByIdDropsTexturesNoMaterialShows) {
  MGLImage *image = NewImage();
  S3DMaterial backed;
  // Without this the back layers would not be converted at all, and "lining" would never reach the
  // library. The image is on a back layer only, so a merge that looked just at front layers would
  // drop it.
  backed.EnableBackSurfaceAttribute(true);
  backed.SetBackTexture(image, 2, 1, L"lining", 1.0f, 0.0f);
  ASSERT_NE(Convert(backed, L"x@cloth"), nullptr);
  ASSERT_EQ(model.textureLibrary.GetTextureCount(), 1);
  auto *spare = new MGLImage;
  scene_test::MakeImage(*spare, 4, 4);
  ASSERT_EQ(model.textureLibrary.AddTexture(L"spare", static_cast<MGLImageObject *>(spare)), 0);
  BakeMergeMaterialsById(model);
  EXPECT_NE(model.materialLibrary.GetMaterialAs(L"cloth"), nullptr);
  EXPECT_EQ(model.textureLibrary.GetTextureCount(), 1);
  EXPECT_EQ(model.textureLibrary.FindTexture(L"spare"), nullptr);
  EXPECT_NE(model.textureLibrary.FindTexture(L"lining"), nullptr);
}

TEST_F(BakeMaterial, AnUnnamedTextureIsNamedAfterItsMaterialAndLayerUntilFree) {
  S3DMaterial first, second, third;
  first.SetTexture(NewImage(), 0, 1, nullptr, 1, 0);
  second.SetTexture(NewImage(), 0, 1, nullptr, 1, 0);
  third.SetTexture(NewImage(), 2, 1, nullptr, 1, 0);
  EXPECT_EQ(TextureId(Convert(first, L"wall"), 0), L"wall.000");
  // The search starts at the layer number, not at zero: layer 2 of "stone" tries stone.002 first,
  // finds it taken here and moves on to stone.003.
  model.textureLibrary.AddTexture(L"stone.002", new MGLImage);
  EXPECT_EQ(TextureId(Convert(third, L"stone"), 2), L"stone.003");
}

TEST_F(BakeMaterial, PastNineHundredTakenIdsTheCountGoesOnToAFreeOne) {
  for (int i = 0; i < 905; ++i) {
    wchar_t id[32];
    // The zero padding has to match the generated ids, or the names would not collide. The loop
    // takes wall.000 to wall.904, so a search from layer 0 first finds wall.905 free, and the
    // library grows from 905 textures to 906.
    std::swprintf(id, 32, L"wall.%03d", i);
    model.textureLibrary.AddTexture(id, new MGLImage);
  }
  S3DMaterial source;
  source.SetTexture(NewImage(), 0, 1, nullptr, 1, 0);
  EXPECT_EQ(TextureId(Convert(source, L"wall"), 0), L"wall.905");
  EXPECT_EQ(model.textureLibrary.GetTextureCount(), 906);
}

TEST_F(BakeMaterial, SidesAreVisitedAsTheSourceHasThem) {
  S3DMaterial oneSided, twoSided;
  oneSided.SetBackTexture(NewImage(), 0, 1, L"back", 1, 0);
  twoSided.EnableBackSurfaceAttribute(true);
  twoSided.SetBackTexture(NewImage(), 1, 1, L"back2", 1, 0);
  S3DMaterial *a = Convert(oneSided, L"a");
  EXPECT_EQ(a->GetBackTexture(0), nullptr);
  // The back texture of a one-sided source is skipped entirely: it is neither set on the new
  // material nor left behind in the library.
  EXPECT_EQ(model.textureLibrary.GetTextureCount(), 0);
  S3DMaterial *b = Convert(twoSided, L"b");
  EXPECT_TRUE(b->IsEnabledBackSurfaceAttribute());
  EXPECT_NE(b->GetBackTexture(1), nullptr);
  EXPECT_EQ(TextureId(b, 1, true), L"back2");
}

TEST_F(BakeMaterial, StrictConversionFailsOnANamedLayerWithoutTexture) {
  struct Case {
    const char *name;
    uint32_t options;
    bool converted;
  } cases[] = {{"strict", BakeFlag::kStrict, false}, {"lenient", 0, true}};
  for (const Case &c : cases) {
    // Both are made anew for each case, since the id "m" would otherwise return the material
    // already stored by the case before.
    S3DModelBuffer target;
    BakeTextureMap map;
    S3DMaterial source;
    source.SetTexture(nullptr, 3, 1, L"missing", 1, 0);
    S3DMaterial *got = ConvertMaterial(target, nullptr, map, source, L"m", c.options);
    EXPECT_EQ(got != nullptr, c.converted) << c.name;
    // The count is 1 for the strict case too: a null result does not mean the model is unchanged,
    // as the material entered under the id stays in the library.
    EXPECT_EQ(target.materialLibrary.GetMaterialCount(), 1u) << c.name;
    if (got != nullptr) {
      EXPECT_EQ(got->GetTexture(3), nullptr) << c.name;
    }
  }
}

TEST_F(BakeMaterial, SharingOptionsAddTheSourceObjectsThemselves) {
  MGLImage *image = NewImage();
  S3DMaterial source;
  source.SetTexture(image, 0, 1, L"t", 1, 0);
  // Sharing textures still makes a new material, which points at the source image; sharing
  // materials, below, returns the source material itself.
  S3DMaterial *copy = Convert(source, L"copy", BakeFlag::kShareTextures);
  EXPECT_EQ(copy->GetTexture(0), image);
  S3DMaterial *shared = Convert(source, L"shared", BakeFlag::kShareMaterials);
  EXPECT_EQ(shared, &source);
}

// An unnamed texture that the scene holds as an asset takes the asset's id.
class BakeMaterialInComposition : public items_test::ComposedItems {};

TEST_F(BakeMaterialInComposition, AnUnnamedTextureTakesTheIdOfTheAssetHoldingIt) {
  auto *image = new MGLImage;
  scene_test::MakeImage(*image, 4, 4);
  composer->GetResourceAssets().SetResource(
      L"bark_asset", new S3DSceneComposer::ResourceContainer(new SSystem::SSmartObject(static_cast<BSLObject *>(image)),
                                                            L"image", nullptr, nullptr, nullptr));
  std::unique_ptr<S3DSceneComposer::Composition> composition = Build("");
  ASSERT_NE(composition, nullptr);
  S3DMaterial source;
  source.SetTexture(image, 1, 1, nullptr, 1, 0);
  S3DModelBuffer model;
  BakeTextureMap textures;
  // The composition is passed so that the image can be looked up among the scene's assets. With
  // null in its place, as in the tests above, layer 1 of "wall" would get the generated id
  // wall.001.
  S3DMaterial *converted = ConvertMaterial(model, composition.get(), textures, source, L"wall", 0);
  ASSERT_NE(converted, nullptr);
  const wchar_t *id = const_cast<SSystem::SString &>(converted->GetFrontSurface().layers[1].name).GetWideCharArray();
  EXPECT_EQ(std::wstring(id != nullptr ? id : L""), L"bark_asset");
  EXPECT_EQ(model.textureLibrary.GetTextureCount(), 1);
}

}  // namespace
