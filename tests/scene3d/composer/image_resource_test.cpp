/*
 * Covers the way from an image element in a scene to a decoded image: reading the options, taking
 * the extension from the source name, decoding, and filling in a background colour. The last test
 * runs the whole path through LoadStream with files held in memory, then looks at pixels, the
 * resource table and the recorded messages. Images that fail to load are reported without stopping
 * the scene.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "system/file/s_memory_reference_file.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/composer/composer_files_support.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace {

using composer_test::MemoryFolder;
using composer_test::RecordingComposer;

using composer_test::Utf8;
using MovenaGL::MGLImage;
using MovenaGL::S3DSceneComposer;

// A 2 x 1 32-bit TGA, top row first: a transparent pixel, then an opaque red one (B, G, R, A).
std::string TranslucentTga() {
  const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 32, 0x28};
  const uint8_t pixels[8] = {0, 0, 0, 0, 0, 0, 255, 255};
  // The lengths are given explicitly because both arrays contain zero bytes, which would otherwise
  // end the string early.
  std::string bytes(reinterpret_cast<const char *>(header), sizeof(header));
  bytes.append(reinterpret_cast<const char *>(pixels), sizeof(pixels));
  return bytes;
}

// The options are returned by value, so they outlive the local document. If the text held no
// element, null would be passed on and read as options that are all zero.
S3DSceneComposer::ImageOptions OptionsOf(const std::string &xml) {
  SSystem::SXMLDocument document;
  const SSystem::SXMLDocument *element = composer_test::FirstElement(document, xml);
  return S3DSceneComposer::ReadImageOptions(element);
}

TEST(ImageResource, OptionsReadFlagListsEnumsAndNumbers) {
  // Flag names may be separated by a bar or a comma and must match in case, so Mipmap counts for
  // nothing. Unknown names are skipped without losing the known ones beside them, and an unknown
  // format gives 0. The back colour is read as hexadecimal.
  struct Row {
    const char *xml;
    uint32_t textureFlags, normalizeFlags, format, backColor;
  } rows[] = {
      {"<options texture_flags=\"mipmap|tiling\"/>", 0x20020, 0, 0, 0},
      {"<options texture_flags=\"mipmap,tiling\"/>", 0x20020, 0, 0, 0},
      {"<options texture_flags=\"Mipmap\"/>", 0, 0, 0, 0},
      {"<options normalize_flags=\"straight_pixel|no_dithering|other\"/>", 0, 0x10010, 0, 0},
      {"<options format=\"s3tc_dxt1_rgba\" back_color=\"FF000000\"/>", 0, 0, 0x4001103, 0xFF000000},
      {"<options format=\"ARGB\"/>", 0, 0, 0, 0},
      {"<options/>", 0, 0, 0, 0},
  };
  for (const Row &row : rows) {
    const S3DSceneComposer::ImageOptions o = OptionsOf(row.xml);
    EXPECT_EQ(o.textureFlags, row.textureFlags) << row.xml;
    EXPECT_EQ(o.normalizeFlags, row.normalizeFlags) << row.xml;
    EXPECT_EQ(o.format, row.format) << row.xml;
    EXPECT_EQ(o.backColor, row.backColor) << row.xml;
  }
  const S3DSceneComposer::ImageOptions none = S3DSceneComposer::ReadImageOptions(nullptr);
  // The fields are joined with a bitwise or, so one comparison requires each of them to be 0.
  EXPECT_EQ(none.format | none.depth | none.width | none.height | none.textureFlags, 0u);
}

TEST(ImageResource, TheExtensionIsWhatFollowsTheLastDot) {
  // A dot in a folder name counts as well, and without a dot the whole name comes back. The result
  // can therefore be something that is no extension at all.
  EXPECT_EQ(S3DSceneComposer::ImageFileExtension(L"dir.old\\picture"), L"old\\picture");
  EXPECT_EQ(S3DSceneComposer::ImageFileExtension(L"a\\b.PNG"), L"PNG");
  EXPECT_EQ(S3DSceneComposer::ImageFileExtension(L"picture"), L"picture");
}

TEST(ImageResource, ABackColourGoesBehindTranslucentPixelsAndTheIdNamesTheImage) {
  MGLImage::RegisterStandardDecoders();
  RecordingComposer composer(nullptr);
  MemoryFolder folder;
  folder.files[L"pic.tga"] = TranslucentTga();
  // The bytes are the same as in pic.tga, so only the missing extension differs. The junk file is
  // the opposite case: a usable extension over content that is no picture.
  folder.files[L"noext"] = folder.files[L"pic.tga"];
  folder.files[L"junk.png"] = "not a picture";
  composer.SetCurrentFileSource(&folder);
  std::string scene =
      "<scene><assets><image id=\"black\" src=\"pic.tga\"><options back_color=\"FF000000\"/></image>"
      "<image id=\"plain\" src=\"noext\"/><image id=\"junk\" src=\"junk.png\"/>"
      "<image id=\"gone\" src=\"gone.png\"/></assets></scene>";
  SSystem::SMemoryReferenceFile file(scene.data(), scene.size());
  ASSERT_EQ(composer.LoadStream(&file, nullptr), 0u);
  S3DSceneComposer::ResourceAssets &table = composer.GetResourceAssets();
  MovenaGL::MGLImageObject *black = table.GetImage(L"black");
  ASSERT_NE(black, nullptr) << (composer.messages.empty() ? std::string("-") : composer.messages[0]);
  uint32_t argb = 0;
  ASSERT_EQ(MGLImage::GetPixelARGB(black, &argb, 0, 0), 0);
  // The first pixel is fully transparent, so only the background remains, opaque black. The red
  // one is already opaque and stays as it was.
  EXPECT_EQ(argb, 0xFF000000u);
  ASSERT_EQ(MGLImage::GetPixelARGB(black, &argb, 1, 0), 0);
  EXPECT_EQ(argb, 0xFFFF0000u);
  MovenaGL::MGLImageObject *plain = table.GetImage(L"plain");  // found by content
  ASSERT_NE(plain, nullptr);
  ASSERT_EQ(MGLImage::GetPixelARGB(plain, &argb, 0, 0), 0);
  // Without a back colour the transparency is kept, so the alpha byte is still 0.
  EXPECT_EQ(argb >> 24, 0u);
  EXPECT_EQ(table.GetImage(L"junk"), nullptr);
  // The file could be opened but not decoded: the resource stays in the table under its id, only
  // without an image.
  EXPECT_NE(table.FindResource(L"junk"), nullptr);
  EXPECT_EQ(composer.messages,
            (std::vector<std::string>{"junk.png : 読み込みに失敗しました", "gone.png : 開けませんでした"}));
  // The id names the image, and the image is a texture of the scene under it.
  EXPECT_EQ(table.textureLibrary.FindTexture(L"black"), black);
}

}  // namespace
