/*
 * Reads materials.glb and compares what lands in the importer's tables and the model's libraries
 * with values worked out by hand. The tables chain together: a material's layer comes from a
 * texture entry, that entry points at an image entry, and the image entry holds the picture and
 * its library id. Tests of a limit lower it in a function handed to Import, so it holds while the
 * file is read. Name numbering is tested on its own, with a set standing in for the library, and
 * the last test follows the image memory charged for decoded pixels until the importer goes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <cmath>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "tests/scene3d/model_files/gltf_test_support.h"

namespace {

using MovenaGL::S3DMaterial;
using MovenaGL::SurfaceAttribute;

class GLTFMaterialTest : public gltf_test::GLTFTest {};

TEST_F(GLTFMaterialTest, ImagesGoToTheLibraryUnderUniqueIdsWithAlphaMultipliedIn) {
  // Ids the model already holds are passed over.
  model.textureLibrary.AddTexture(L"texture", new MovenaGL::MGLImage());
  // With texture and texture2 taken, the pictures get texture1, texture3 and texture4. The refused
  // picture between the last two uses up no number.
  model.textureLibrary.AddTexture(L"texture2", new MovenaGL::MGLImage());
  ASSERT_EQ(Import("materials.glb"), 0) << gltf_test::Printable(importer->errors);
  ASSERT_EQ(importer->imageTable.size(), 4u);
  // A picture without an id answers "-", because building a std::wstring from a null pointer is
  // undefined.
  const auto idOf = [&](size_t i) {
    return importer->imageTable[i].textureId != nullptr ? std::wstring(importer->imageTable[i].textureId) : L"-";
  };
  EXPECT_EQ(idOf(0), L"texture1");
  EXPECT_EQ(idOf(1), L"texture3");
  EXPECT_EQ(importer->imageTable[2].image, nullptr);  // two components
  EXPECT_EQ(idOf(3), L"texture4");
  const auto &errors = importer->errors;
  // Counted rather than compared as a whole list, since the same file also reports a texture
  // without a source.
  EXPECT_EQ(std::count(errors.begin(), errors.end(), L"GreyAlpha：未対応の画像形式のためインポートできません"), 1)
      << gltf_test::Printable(errors);
  ASSERT_EQ(model.textureLibrary.FindTexture(L"texture1"), importer->imageTable[0].image);

  // (255, 0, 0, 128) → red × 129 / 256; an opaque pixel keeps its colour.
  MovenaGL::MGLImageBufferInfo info{};
  ASSERT_EQ(importer->imageTable[0].image->GetImageInfo(&info), 0);
  EXPECT_EQ(info.format, MovenaGL::formatARGB);
  // Alpha is in the top byte. Red becomes 255 × 129 / 256 = 128.5, cut to 128 (0x80), while the
  // opaque blue is multiplied by 256 / 256 and stays 0xFF.
  EXPECT_EQ(model_test::PixelsOf(importer->imageTable[0].image),
            (std::vector<uint32_t>{0x80800000u, 0xFF0000FFu, 0x80800000u, 0xFF0000FFu}));
}

// A refused picture does not use up the total: 4 fits, 4 + 8 = 12 passes 9 and is dropped, then 4
// + 4 = 8 and 8 + 1 = 9 fit, so reaching the limit exactly is allowed.
TEST_F(GLTFMaterialTest, PicturesPastTheFileTotalArriveEmpty) {
  // 4 + 8 pixels pass 9; the 4 and 1 after them still fit.
  ASSERT_EQ(Import("materials.glb", [](gltf_test::OpenImporter &one) { one.maxFilePixels = 9; }), 0);
  ASSERT_EQ(importer->imageTable.size(), 4u);
  EXPECT_NE(importer->imageTable[0].image, nullptr);
  EXPECT_EQ(importer->imageTable[1].image, nullptr);
  EXPECT_EQ(importer->imageTable[2].image, nullptr);  // two components
  EXPECT_NE(importer->imageTable[3].image, nullptr);
  // The third picture was still decoded within the total. It has no library picture because of its
  // two components, which is why there is just one warning.
  EXPECT_EQ(importer->gltfModel.images[2].component, 2);
  ASSERT_EQ(importer->warnings.size(), 1u);
  EXPECT_EQ(importer->warnings[0], L"image[1] passes the pictures' total\n");
}

TEST_F(GLTFMaterialTest, TexturesTakeTheirSamplerFlagsAndImageSizes) {
  ASSERT_EQ(Import("materials.glb"), 0);
  struct Row {
    size_t texture;
    uint64_t flags;
    uint32_t width, height;
  };
  // In these rows 0x400 goes with linear filtering and 0x100 with repeating, and clamping a single
  // axis is enough to lose 0x100. Texture 4 has no row because its source is missing; it is
  // checked after the loop.
  const Row rows[] = {
      {0, 0, 2, 2},        // NEAREST, wrapT CLAMP_TO_EDGE
      {1, 0x500, 4, 2},    // magFilter LINEAR, REPEAT
      {2, 0x100, 2, 2},    // no sampler: glTF's default
      {3, 0x400, 4, 2},    // LINEAR_MIPMAP_LINEAR, wrapS CLAMP_TO_EDGE
      {5, 0x100, 1, 1},    // its image was refused
  };
  ASSERT_EQ(importer->textureTable.size(), 6u);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.texture);
    const auto &entry = importer->textureTable[row.texture];
    // This points at an image table entry, not at a picture. Texture 5 has an entry whose own
    // picture is null, so code that follows it must test both.
    ASSERT_NE(entry.image, nullptr);
    EXPECT_EQ(entry.flags, row.flags);
    EXPECT_EQ(entry.width, row.width);
    EXPECT_EQ(entry.height, row.height);
  }
  EXPECT_EQ(importer->textureTable[4].image, nullptr);
  EXPECT_EQ(importer->errors.back(), L"Lost：テクスチャソースが見つかりません");
}

TEST_F(GLTFMaterialTest, MaterialsTakeFactorsAndTextureLayers) {
  ASSERT_EQ(Import("materials.glb"), 0);
  // Expected values start from the engine's defaults, so a row states just what the file changes.
  const SurfaceAttribute base = MovenaGL::DefaultSurfaceAttribute();
  const uint32_t top = base.colorBase.rgbMul & 0xFF000000u;
  struct Layer {
    size_t texture;  // SIZE_MAX: empty
    uint32_t kind;
    float apply;
  };
  struct Row {
    // Ids are unique within the library: the second material called Skin is found as Skin1.
    const wchar_t *id;
    uint64_t flagsAdded;
    // With a base-colour texture the factor goes into mul and add is 0. Without one the colour
    // goes into add, and mul keeps no more than the top byte of its default.
    uint32_t mul, add;
    int32_t transparency, specular, reflection, specularSize;
    std::vector<Layer> layers;
    // Size of the base-colour picture, or 1 × 1 without one. material2 has luminous and normal
    // layers and still stays at 1 × 1.
    float textureWidth, textureHeight;
  };
  const int32_t t = base.nTransparency, s = base.nSpecular, r = base.nReflection, z = base.nSpecularSize;
  const Row rows[] = {
      {L"Skin", 0x11002, 0xFF8000, 0, 128, s, r, z, {{0, MovenaGL::textureDiffusion, 1.0f}}, 2, 2},
      {L"material", 0x10002, top, 0xFF8000, 128, s, r, z, {}, 1, 1},
      {L"material1", 0x10002, top, 0x336699, t, 128, 64, 0, {}, 1, 1},
      // No baseColorFactor is glTF's white (1, 1, 1, 1).
      {L"Skin1", 0x10002, top, 0xFFFFFF, t, 256, 256, 128, {}, 1, 1},
      {L"material2", 0x418002, top, 0xFFFFFF, t, s, r, z,
       {{1, MovenaGL::textureLuminous, 383.0f / 765.0f}, {2, MovenaGL::textureNormal, 1.0f}}, 1, 1},
      {L"material3", 0x419002, 0xFFFFFF, 0, t, s, r, z,
       {{1, MovenaGL::textureDiffusion, 1.0f}, {2, MovenaGL::textureLuminous, 0.0f}, {3, MovenaGL::textureNormal, 1.0f}},
       4, 2},
      // A texture without an entry, out of range or negative is left out.
      {L"material4", 0x10002, top, 0x808080, t, s, r, z, {}, 1, 1},
      {L"material5", 0x10002, top, 0xFFFFFF, t, s, r, z, {}, 1, 1},
  };
  // The rows follow the table's order. Materials whose textures were left out keep their place, so
  // a material's index still finds it.
  ASSERT_EQ(importer->materialTable.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row &row = rows[i];
    SCOPED_TRACE(i);
    S3DMaterial *material = importer->materialTable[i].material;
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(model.materialLibrary.GetMaterialAs(row.id, true), material);
    const SurfaceAttribute &a = material->GetSurfaceAttribute();
    // The whole value is compared, so a flag beyond the row's fails as well as a missing one.
    EXPECT_EQ(a.flagsShading, base.flagsShading | row.flagsAdded);
    EXPECT_EQ(a.colorBase.rgbMul, row.mul);
    EXPECT_EQ(a.colorBase.rgbAdd, row.add);
    EXPECT_EQ(a.nDiffusion, 256);
    EXPECT_EQ(a.nTransparency, row.transparency);
    EXPECT_EQ(a.nSpecular, row.specular);
    EXPECT_EQ(a.nReflection, row.reflection);
    EXPECT_EQ(a.nSpecularSize, row.specularSize);
    EXPECT_EQ(importer->materialTable[i].textureWidth, row.textureWidth);
    EXPECT_EQ(importer->materialTable[i].textureHeight, row.textureHeight);
    for (uint32_t layer = 0; layer < S3DMaterial::kLayerCount; ++layer) {
      SCOPED_TRACE(layer);
      const S3DMaterial::TextureLayer &got = material->GetFrontSurface().layers[layer];
      // Layers are filled from 0 without gaps: material2 has no base texture, so its luminous
      // layer comes first and everything after its two layers must be empty.
      if (layer >= row.layers.size()) {
        EXPECT_EQ(got.image, nullptr);
        continue;
      }
      const auto &image = *importer->textureTable[row.layers[layer].texture].image;
      EXPECT_EQ(got.image, image.image);
      // The kind is in the low byte; the bits above it are not compared here.
      EXPECT_EQ(got.typeFlags & 0xFF, row.layers[layer].kind);
      EXPECT_NEAR(got.apply, row.layers[layer].apply, 1e-6);
      SSystem::SString name(got.name);
      EXPECT_EQ(std::wstring(name.GetWideCharArray()), std::wstring(image.textureId));
    }
  }
}

TEST_F(GLTFMaterialTest, ImagesAndMaterialsPastTheFileCountAreLeftOut) {
  // Pictures and materials are counted apart, so a limit of 2 leaves two of each.
  ASSERT_EQ(Import("materials.glb", [](gltf_test::OpenImporter &one) { one.maxFileItems = 2; }), 0);
  const auto &errors = importer->errors;
  // The count is tested before the format: GreyAlpha is reported for the count here, not for its
  // two components.
  for (const wchar_t *report : {L"GreyAlpha：データ量が上限を超えています", L"texture2：データ量が上限を超えています",
                                L"material：データ量が上限を超えています"}) {
    EXPECT_EQ(std::count(errors.begin(), errors.end(), report), 1) << gltf_test::Printable(errors);
  }
  EXPECT_EQ(model.textureLibrary.GetTextureCount(), 2);
  EXPECT_EQ(model.materialLibrary.GetMaterialCount(), 2u);
  EXPECT_EQ(importer->materialTable.size(), 2u);
}

// Many equal names must not cost a rescan from 1 each: n names take about n tests.
TEST(GLTFNameCounter, NumbersFollowOnWithoutRescanning) {
  std::set<std::wstring> taken = {L"bone", L"bone3"};
  MovenaGL::S3DGLTFNameCounter counter;
  uint64_t tests = 0;
  const auto isTaken = [&](SSystem::SString &name) {
    // Each look into the set is counted, since that is the cost the test bounds.
    ++tests;
    return taken.count(name.GetWideCharArray()) != 0;
  };
  std::vector<std::wstring> first;
  for (int i = 0; i < 2000; ++i) {
    SSystem::SString name = counter.Next(SSystem::SString(L"bone"), isTaken);
    // The answer is entered before the next call, as the counter learns what is taken through
    // isTaken.
    taken.insert(name.GetWideCharArray());
    if (i < 4) first.emplace_back(name.GetWideCharArray());
  }
  EXPECT_EQ(first, (std::vector<std::wstring>{L"bone1", L"bone2", L"bone4", L"bone5"}));
  // Restarting at 1 for each name would take about 2000 × 2000 / 2 = 2,000,000 tests against the
  // 6,002 allowed.
  EXPECT_LE(tests, 3u * 2000 + 2);  // the base, the last answer, the next
  // A free base is answered as it is; the last number is answered when everything is taken.
  EXPECT_EQ(std::wstring(counter.Next(SSystem::SString(L"free"), isTaken).GetWideCharArray()), L"free");
  // The answer here is a name that is taken, so a caller must be ready to find an entry under it.
  SSystem::SString last = counter.Next(SSystem::SString(L"bone"), [](SSystem::SString &) { return true; }, 9999);
  EXPECT_EQ(std::wstring(last.GetWideCharArray()), L"bone9999");
}

}  // namespace

namespace {

class GLTFImageMemoryTest : public gltf_test::GLTFTest {};

// The decoded pixels the importer keeps count to the process's image memory total while it
// keeps them; past the total a picture arrives without pixels, as past the file's own.
TEST_F(GLTFImageMemoryTest, DecodedPicturesCountToTheImageMemoryTotal) {
  const int64_t before = MovenaGL::mglGetImageMemoryStatistics().bytes;
  ASSERT_EQ(Import("materials.glb"), 0);
  uint64_t decoded = 0;
  for (const tinygltf::Image &image : importer->gltfModel.images) decoded += image.image.size();
  ASSERT_GT(decoded, 0u);
  EXPECT_EQ(importer->chargedImageBytes, decoded);
  // Read while the importer lives and compared with the total after it is gone. The pictures
  // handed to the model stay, so the difference is the decoded pixels alone.
  const int64_t during = MovenaGL::mglGetImageMemoryStatistics().bytes;
  importer.reset();
  EXPECT_EQ(during - MovenaGL::mglGetImageMemoryStatistics().bytes, static_cast<int64_t>(decoded))
      << "the decoded pixels were not given back with the importer";

  // The budget belongs to the process. A destructor puts the default back even when an ASSERT
  // leaves the test early, so later tests do not run under the small one.
  struct Restore {
    ~Restore() { MovenaGL::mglSetImageMemoryBudget(MovenaGL::kDefaultImageMemoryBudget); }
  } restore;
  // A negative total is raised to 0 first, as the cast would turn it into a huge budget.
  MovenaGL::mglSetImageMemoryBudget(static_cast<uint64_t>(std::max<int64_t>(before, 0)) + 8);
  // Running out of image memory does not fail the import: it answers 0, and the pictures without
  // pixels are told by warnings.
  ASSERT_EQ(Import("materials.glb"), 0);
  for (const tinygltf::Image &image : importer->gltfModel.images) EXPECT_TRUE(image.image.empty());
  ASSERT_FALSE(importer->warnings.empty());
  EXPECT_NE(importer->warnings[0].find(L"passes the image memory total"), std::wstring::npos) << importer->warnings[0];
}

}  // namespace
