/*
 * Checks how S3DModelBuffer::BuildMaterialAtlas merges several materials into the first one given,
 * drawing their textures into shared atlases. A test gives materials their textures, adds
 * triangles whose texture coordinates are in texels, runs the build, then reads back layers,
 * libraries, mesh records and pixels. Meshes go in before the build, because their coordinates set
 * the size of a material's cell and are shifted into it. The build returns 0 on success and 1 on
 * failure, and a failed build must leave the model as it was.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "tests/scene3d/model/model_test_support.h"
#include "tests/support/golden_png.h"

namespace {

using MovenaGL::MGLImageObject;
using MovenaGL::MGLSmartImage;
using MovenaGL::S3DMaterial;
using MovenaGL::S3DModelBuffer;

// Adds helpers but no state: the model and images are locals of each test, passed in by reference
// or pointer.
class AtlasTest : public model_test::ModelTest {
 protected:
  // A material owned by the model's library under the id, its front layer 0 the texture.
  S3DMaterial *AddMaterial(S3DModelBuffer &model, const wchar_t *id, MGLImageObject *texture, uint32_t kind = 0) {
    auto *material = new S3DMaterial;
    // The id doubles as the layer's texture name, which a later test compares with "a". With a
    // null texture the layers stay untouched, so the caller can fill layer 0 with a kind and name
    // of its own.
    if (texture != nullptr) material->SetTexture(texture, 0, kind, id, 1.0f, 0.0f);
    model.materialLibrary.AddMaterial(id, material);
    return material;
  }
  // A triangle of the material with the texture coordinates given (three u, v pairs).
  void AddMesh(S3DModelBuffer &model, S3DMaterial *material, std::vector<float> uvs) {
    // Four floats per vertex, x, y, z and w, so three vertices take twelve.
    const float positions[12] = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1};
    const uint32_t indices[3] = {0, 1, 2};
    // No length goes along with the coordinates, so uvs must hold six floats. A failed ASSERT
    // leaves just this helper, not the calling test, which then runs on without the mesh.
    ASSERT_EQ(model.AddIndexedTriangleList(material, 0, 1, 3, positions, nullptr, uvs.data(), nullptr, indices), 0);
  }
  static MovenaGL::MGLImageBufferInfo InfoOf(MGLImageObject *image) {
    MovenaGL::MGLImageBufferInfo info{};
    image->GetImageInfo(&info);
    return info;
  }
};

TEST_F(AtlasTest, TwoTexturesShareOneAtlasSideBySide) {
  S3DModelBuffer model;
  MGLSmartImage red, blue;
  model_test::MakeImage(&red, 64, 64, 0xFFFF0000);
  model_test::MakeImage(&blue, 64, 64, 0xFF0000FF);
  S3DMaterial *a = AddMaterial(model, L"a", &red);
  S3DMaterial *b = AddMaterial(model, L"b", &blue);
  AddMesh(model, a, {0, 0, 64, 0, 0, 64});
  // This mesh uses texels 10 to 20 of a 64 texel texture. The shift of 67 expected below shows
  // that its cell still begins at texel 0 of the texture, not at 10.
  AddMesh(model, b, {10, 10, 20, 10, 10, 20});
  S3DMaterial *both[] = {a, b};
  ASSERT_EQ(model.BuildMaterialAtlas(both, 2, L"atlas_", L"back_"), 0);

  MGLImageObject *atlas = a->GetTexture(0);
  ASSERT_NE(atlas, nullptr);
  // Each cell is 64 texels plus a border of one on both sides, 66, and two of them make 132.
  EXPECT_EQ(InfoOf(atlas).width, 136u);   // 132 rounded up to a multiple of 8
  EXPECT_EQ(InfoOf(atlas).height, 72u);   // 66
  EXPECT_EQ(a->GetFrontSurface().layers[0].name.Compare(L"atlas_diffusion"), 0);
  EXPECT_EQ(model.textureLibrary.FindTexture(L"atlas_diffusion"), atlas);
  for (uint32_t layer = 1; layer < 5; ++layer) EXPECT_EQ(a->GetTexture(layer), nullptr) << layer;
  EXPECT_NE(a->GetSurfaceAttribute().flagsShading & 0x1000, 0u);
  // The second material has left the library, so from here on the test reaches its mesh through
  // meshRecords and no longer touches b.
  EXPECT_EQ(model.materialLibrary.GetMaterialCount(), 1u);
  EXPECT_EQ(model.meshRecords[1]->material, a);
  // Cells are the used rectangle plus a border: a's content starts at -1, b's cell at 66.
  EXPECT_EQ(model.meshRecords[0]->texCoords[0], 1.0f);
  EXPECT_EQ(model.meshRecords[1]->texCoords[0], 10.0f + 66 + 1);
  const std::vector<uint32_t> pixels = model_test::PixelsOf(atlas);
  EXPECT_EQ(pixels[1 * 136 + 1], 0xFFFF0000u);
  // Column 67 is the second cell's start at 66 plus its border of one, the first texel of the blue
  // content. Row 1 skips the top border in the same way.
  EXPECT_EQ(pixels[1 * 136 + 67], 0xFF0000FFu);
  EXPECT_EQ(pixels[70 * 136 + 1], 0u);  // below every cell

  // Another build under the same prefix gets a unique id.
  S3DModelBuffer again;
  S3DMaterial *c = AddMaterial(again, L"c", &red);
  // Takes the id the build would choose, so the new atlas has to move on to the same name with a 1
  // behind it.
  again.textureLibrary.AddTextureAs(L"atlas_diffusion", &blue);
  AddMesh(again, c, {0, 0, 1, 0, 0, 1});
  S3DMaterial *one[] = {c};
  ASSERT_EQ(again.BuildMaterialAtlas(one, 1, L"atlas_", nullptr), 0);
  EXPECT_EQ(c->GetFrontSurface().layers[0].name.Compare(L"atlas_diffusion1"), 0);
}

TEST_F(AtlasTest, CellsCoverTheCoordinatesUsedWithTheTextureRepeated) {
  S3DModelBuffer model;
  MGLSmartImage texture;
  model_test::MakeImage(&texture, 64, 64, 0xFF808080);
  S3DMaterial *a = AddMaterial(model, L"a", &texture);
  // Widened to whole texels, -0.3 becomes -1 and 70.2 becomes 71, hence the 72 below. That is more
  // than the 64 the texture has, so the cell holds repeated texels at both ends.
  AddMesh(model, a, {-0.3f, 0, 70.2f, 0, 0, 10});
  S3DMaterial *one[] = {a};
  ASSERT_EQ(model.BuildMaterialAtlas(one, 1, nullptr, nullptr), 0);
  // Content x -1, width 72; with the border -2 and 74: the atlas is 80 wide, coordinates +2.
  EXPECT_EQ(InfoOf(a->GetTexture(0)).width, 80u);
  EXPECT_FLOAT_EQ(model.meshRecords[0]->texCoords[0], 1.7f);
  // A null prefix leaves the bare name of the kind as the id.
  EXPECT_EQ(a->GetFrontSurface().layers[0].name.Compare(L"diffusion"), 0);
}

// Kind 1 marks no surface flag: no atlas is made, yet the meshes still move into their cells.
TEST_F(AtlasTest, TexturesOfAKindWithoutFlagLeaveTheLayersAndStillMerge) {
  S3DModelBuffer model;
  MGLSmartImage red, blue;
  model_test::MakeImage(&red, 8, 8, 0xFFFF0000);
  model_test::MakeImage(&blue, 8, 8, 0xFF0000FF);
  S3DMaterial *a = AddMaterial(model, L"a", &red, 1);
  S3DMaterial *b = AddMaterial(model, L"b", &blue, 1);
  AddMesh(model, a, {0, 0, 8, 0, 0, 8});
  AddMesh(model, b, {0, 0, 8, 0, 0, 8});
  // Counted before the build, so that the comparison afterwards shows that no atlas was
  // registered.
  const int64_t textures = model.textureLibrary.GetTextureCount();
  S3DMaterial *both[] = {a, b};
  ASSERT_EQ(model.BuildMaterialAtlas(both, 2, L"atlas_", nullptr), 0);

  EXPECT_EQ(a->GetTexture(0), &red);
  EXPECT_EQ(a->GetFrontSurface().layers[0].name.Compare(L"a"), 0);
  EXPECT_EQ(model.textureLibrary.GetTextureCount(), textures);
  EXPECT_EQ(model.materialLibrary.GetMaterialCount(), 1u);
  EXPECT_EQ(model.meshRecords[1]->material, a);
  EXPECT_EQ(model.meshRecords[1]->texCoords[0], 0.0f + 10 + 1);  // b's cell (10 x 10) after a's
}

TEST_F(AtlasTest, CellsWithoutATextureOfTheKindAreFilled) {
  S3DModelBuffer model;
  MGLSmartImage normal;
  model_test::MakeImage(&normal, 8, 8, 0xFF8080FF);
  // The normal texture sits in layer 0 and the diffusion texture follows in layer 1, against the
  // order of their kinds. The build has to sort by kind, not keep the layer order.
  S3DMaterial *a = AddMaterial(model, L"a", &normal, 2);
  S3DMaterial *plain = AddMaterial(model, L"b", nullptr);
  MGLSmartImage luminous;
  model_test::MakeImage(&luminous, 8, 8, 0xFFFFFFFF);
  plain->SetTexture(&luminous, 0, 3, L"lum", 1.0f, 0.0f);
  MovenaGL::SurfaceAttribute attribute = plain->GetSurfaceAttribute();
  attribute.colorBase.rgbMul = 0x808080;
  attribute.colorBase.rgbAdd = 0x102030;
  plain->SetSurfaceAttribute(attribute);
  MGLSmartImage diffusion;
  model_test::MakeImage(&diffusion, 8, 8, 0xFF00FF00);
  a->SetTexture(&diffusion, 1, 0, L"dif", 1.0f, 0.0f);
  S3DMaterial *both[] = {a, plain};
  ASSERT_EQ(model.BuildMaterialAtlas(both, 2, L"f_", nullptr), 0);

  // Kinds in ascending order: diffusion, normal, luminous.
  ASSERT_EQ(a->GetFrontSurface().layers[0].name.Compare(L"f_diffusion"), 0);
  ASSERT_EQ(a->GetFrontSurface().layers[1].name.Compare(L"f_normal"), 0);
  ASSERT_EQ(a->GetFrontSurface().layers[2].name.Compare(L"f_luminous"), 0);
  EXPECT_EQ(a->GetSurfaceAttribute().flagsShading & 0x409000, 0x409000u);
  const uint32_t width = InfoOf(a->GetTexture(0)).width;
  // The second material's cell starts at x 10 (cells 10 x 10).
  EXPECT_EQ(model_test::PixelsOf(a->GetTexture(0))[1 * width + 11], 0x7F102030u);  // colour fill
  // The diffusion texture has this colour too, but it is drawn into the atlas of layer 0. Here the
  // value can come from the fill alone, as the second material has no normal texture.
  EXPECT_EQ(model_test::PixelsOf(a->GetTexture(1))[1 * width + 11], 0xFF00FF00u);  // normal ground
  EXPECT_EQ(model_test::PixelsOf(a->GetTexture(1))[1 * width + 1], 0xFF8080FFu);
}

TEST_F(AtlasTest, TheSurvivorTakesTheFirstBackSurfaceAndKeepsItsOwnFlagsAndClearedLayersAreReset) {
  S3DModelBuffer model;
  MGLSmartImage texture;
  model_test::MakeImage(&texture, 8, 8, 0xFF808080);
  S3DMaterial *a = AddMaterial(model, L"a", &texture);
  // Apply and parameter differ from the defaults 1 and 0, so the checks at the end can tell a
  // reset layer from one that merely lost its image.
  a->SetTexture(&texture, 4, 0, L"again", 0.5f, 0.25f);  // a later layer of the same kind
  MovenaGL::SurfaceAttribute own = a->GetSurfaceAttribute();
  own.flagsShading |= 0x4;
  a->SetSurfaceAttribute(own);
  S3DMaterial *b = AddMaterial(model, L"b", &texture);
  S3DMaterial *c = AddMaterial(model, L"c", &texture);
  MovenaGL::SurfaceAttribute backs[2] = {MovenaGL::DefaultSurfaceAttribute(), MovenaGL::DefaultSurfaceAttribute()};
  backs[0].colorBase.rgbAdd = 0x112233;
  backs[1].colorBase.rgbAdd = 0x445566;
  b->EnableBackSurfaceAttribute(true);
  // Two materials bring a back surface and the survivor has none. The different rgbAdd values
  // reveal which one was taken.
  b->SetBackSurfaceAttribute(backs[0]);
  c->EnableBackSurfaceAttribute(true);
  c->SetBackSurfaceAttribute(backs[1]);
  S3DMaterial *all[] = {a, b, c};
  ASSERT_EQ(model.BuildMaterialAtlas(all, 3, L"f_", L"b_"), 0);

  EXPECT_TRUE(a->IsEnabledBackSurfaceAttribute());
  EXPECT_EQ(a->GetBackSurfaceAttribute().colorBase.rgbAdd, 0x112233u) << "the first material with a back";
  // 0x1004 joins the 0x4 set above with 0x1000, the flag that comes with a diffusion atlas.
  EXPECT_EQ(a->GetSurfaceAttribute().flagsShading & 0x1004, 0x1004u) << "its own flags stay";
  const S3DMaterial::TextureLayer &cleared = a->GetFrontSurface().layers[4];
  EXPECT_EQ(cleared.image, nullptr);
  EXPECT_FLOAT_EQ(cleared.apply, 1.0f);
  EXPECT_FLOAT_EQ(cleared.param1, 0.0f);
}

TEST_F(AtlasTest, OnlyTheFiveLowestKindsGetAtlasesAndKindsPastTheNamedOnesCountByTheirBit) {
  S3DModelBuffer model;
  MGLSmartImage texture;
  model_test::MakeImage(&texture, 8, 8, 0xFF808080);
  S3DMaterial *a = AddMaterial(model, L"a", &texture, 2);
  a->SetTexture(&texture, 1, 3, L"t3", 1.0f, 0.0f);
  a->SetTexture(&texture, 2, 4, L"t4", 1.0f, 0.0f);
  a->SetTexture(&texture, 3, 5, L"t5", 1.0f, 0.0f);
  a->SetTexture(&texture, 4, 40, L"t40", 1.0f, 0.0f);  // kind 40 is bit 8, as the ao kind
  // Across both materials the kinds are now 2, 3, 4, 5, 6 and 40, the last counting as 40 - 32 =
  // 8. The five lowest win, so height from this second material displaces the kind 40 texture in
  // the survivor's layer 4.
  S3DMaterial *b = AddMaterial(model, L"b", &texture, 6);
  S3DMaterial *both[] = {a, b};
  ASSERT_EQ(model.BuildMaterialAtlas(both, 2, nullptr, nullptr), 0);
  const wchar_t *names[5] = {L"normal", L"luminous", L"environment", L"alpha", L"height"};
  for (uint32_t layer = 0; layer < 5; ++layer) {
    EXPECT_EQ(a->GetFrontSurface().layers[layer].name.Compare(names[layer]), 0) << layer;
  }
  EXPECT_EQ(model.textureLibrary.FindTexture(L"global_ao"), nullptr) << "the sixth kind gets none";
}

// An atlas drawn from a texture laid out for mipmapping is laid out for mipmapping too; one
// drawn from plain images stays a plain image.
TEST_F(AtlasTest, AnAtlasOfMipmapTexturesIsLaidOutAsOne) {
  for (const bool mipmapped : {false, true}) {
    S3DModelBuffer model;
    MGLSmartImage texture;
    MovenaGL::MGLImageBufferInfo info{};
    info.format = MovenaGL::formatARGB;
    info.depth = 32;
    info.width = 8;
    info.height = 8;
    ASSERT_EQ(texture.CreateBuffer(&info, mipmapped ? uint32_t{MovenaGL::bufferForMipmapTexture} : 0u, 1, 0), 0);
    S3DMaterial *a = AddMaterial(model, L"a", &texture);
    S3DMaterial *one[] = {a};
    ASSERT_EQ(model.BuildMaterialAtlas(one, 1, nullptr, nullptr), 0);
    ASSERT_NE(a->GetTexture(0), nullptr);
    // Masked to the one bit under test, so other buffer flags may differ freely.
    EXPECT_EQ(a->GetTexture(0)->GetBufferFlags() & MovenaGL::bufferForMipmapTexture,
              mipmapped ? uint32_t{MovenaGL::bufferForMipmapTexture} : 0u)
        << mipmapped;
  }
}

// What a file may bring: nothing changes.
TEST_F(AtlasTest, CoordinatesBeyondTheLimitsFailTheBuild) {
  struct Row {
    const char *name;
    std::vector<float> uvs;
  };
  // The rows fail for different reasons. NaN compares false with everything, so a plain "too
  // large" test would let it through. Near 3e9 neighbouring floats lie 256 apart, so adding 1
  // changes nothing: the extent is zero, yet the position is past the range of int32_t, and a
  // check of the size alone would miss it.
  const Row rows[] = {
      {"1e9", {0, 0, 1e9f, 0, 0, 1}},
      {"-1e9", {-1e9f, 0, 1, 0, 0, 1}},
      {"a side of 20000", {0, 0, 20000, 0, 0, 1}},
      {"NaN", {0, 0, std::nanf(""), 0, 0, 1}},
      {"far but small", {3e9f, 3e9f, 3e9f + 1, 3e9f, 3e9f, 3e9f + 1}},
  };
  for (const Row &row : rows) {
    S3DModelBuffer model;
    MGLSmartImage texture;
    model_test::MakeImage(&texture, 4, 4, 0xFF808080);
    S3DMaterial *a = AddMaterial(model, L"a", &texture);
    S3DMaterial *b = AddMaterial(model, L"b", &texture);
    AddMesh(model, a, row.uvs);
    S3DMaterial *both[] = {a, b};
    // The second material is fine by itself, but one bad mesh fails the whole build. The checks
    // after it show that no partial merge remains.
    EXPECT_EQ(model.BuildMaterialAtlas(both, 2, L"x", nullptr), 1) << row.name;
    EXPECT_EQ(a->GetTexture(0), &texture) << row.name;
    EXPECT_EQ(model.materialLibrary.GetMaterialCount(), 2u) << row.name;
    // Zero although both materials hold a texture: setting a layer does not enter its image in the
    // model's texture library.
    EXPECT_EQ(model.textureLibrary.GetTextureCount(), 0) << row.name;
  }
  S3DModelBuffer model;
  // An empty list of materials counts as a failure, not as a build with nothing to do.
  EXPECT_EQ(model.BuildMaterialAtlas(nullptr, 0, nullptr, nullptr), 1);
}

// Two small textures, each texel its own colour, tiled into their cells: the golden picture is
// worked out from the rules by tools/make_model_atlas_golden.py.
TEST_F(AtlasTest, AtlasOfTwoTexturesMatchesItsGoldenPicture) {
  S3DModelBuffer model;
  MGLSmartImage textures[2];
  for (uint32_t m = 0; m < 2; ++m) {
    model_test::MakeImage(&textures[m], 4, 4, 0);
    MovenaGL::MGLImageBufferInfo info{};
    auto *pixels = static_cast<uint8_t *>(textures[m].LockBuffer(&info, MovenaGL::lockWrite, nullptr));
    ASSERT_NE(pixels, nullptr);
    for (uint32_t y = 0; y < 4; ++y) {
      // Rows are pitchLine bytes apart, which need not be four times the width, so the step is
      // taken on the byte pointer before the cast.
      auto *row = reinterpret_cast<uint32_t *>(pixels + int64_t{y} * info.pitchLine);
      for (uint32_t x = 0; x < 4; ++x) {
        // Red tells the column, green the row and blue the texture, so a wrong shift, wrap or cell
        // shows up as a wrong colour. Texel (2, 1) of the first texture is red 140, green 90, blue
        // 200, or 0xFF8C5AC8.
        row[x] = 0xFF000000u | (40 + 50 * x) << 16 | (30 + 60 * y) << 8 | (m == 0 ? 200u : 60u);
      }
    }
    textures[m].UnlockBuffer(MovenaGL::lockWrite);
  }
  S3DMaterial *a = AddMaterial(model, L"a", &textures[0]);
  S3DMaterial *b = AddMaterial(model, L"b", &textures[1]);
  // Both meshes reach past the 4 x 4 textures, below zero as well as above four, so the picture
  // covers repeats in both directions. Here u from -2.5 to 2 widens to -3 and, with the whole
  // texture included, to 4: 7 texels, 9 with the border. Two such cells take 18, rounded up to the
  // 24 read below.
  AddMesh(model, a, {-2.5f, -1.2f, 2.0f, 5.0f, 0.0f, 0.0f});
  AddMesh(model, b, {1.0f, -2.5f, 6.2f, 1.0f, 1.0f, 3.0f});
  S3DMaterial *both[] = {a, b};
  ASSERT_EQ(model.BuildMaterialAtlas(both, 2, L"golden_", nullptr), 0);
  MGLImageObject *atlas = a->GetTexture(0);
  ASSERT_NE(atlas, nullptr);
  const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/model/atlas_two_textures.png";
  const std::vector<uint32_t> golden = golden_png::ReadARGB(path, 24, 16);
  // Checked before the pixels, so a picture of the wrong size is reported with its path.
  ASSERT_EQ(golden.size(), 24u * 16) << path;
  EXPECT_EQ(model_test::PixelsOf(atlas), golden);
}

}  // namespace
