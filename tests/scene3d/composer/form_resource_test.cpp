/*
 * Loads scenes whose assets name form files in an in-memory folder, then inspects the resource
 * table and the messages the composer recorded. A form that opens but cannot be read still leaves
 * a parser in the table, while a file that cannot be opened leaves none. A loaded form also
 * resolves image names through the scene, whatever the order of the assets.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_parser.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "system/file/s_memory_reference_file.h"
#include "tests/scene3d/composer/composer_files_support.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace {

using composer_test::MemoryFolder;
using composer_test::RecordingComposer;

using composer_test::Utf8;
using MovenaGL::S3DSceneComposer;

TEST(FormResource, AFormThatFailsToReadIsReportedAndItsParserKept) {
  RecordingComposer composer(nullptr);
  MemoryFolder folder;
  // The first file breaks off inside a tag. The second is well-formed but has basic_form as its
  // root instead of tez4_basic_form. The third source, gone.xml, is deliberately not put in the
  // folder.
  folder.files[L"broken.xml"] = "<tez4_basic_form><form id=";
  folder.files[L"other.xml"] = "<basic_form/>";
  composer.SetCurrentFileSource(&folder);
  std::string scene =
      "<scene><assets><basic_form id=\"broken\" src=\"broken.xml\"/><basic_form id=\"other\" src=\"other.xml\"/>"
      "<basic_form id=\"gone\" src=\"gone.xml\"/></assets></scene>";
  SSystem::SMemoryReferenceFile file(scene.data(), scene.size());
  // A failing asset does not fail the scene: loading still returns 0 and goes on to the next
  // asset.
  ASSERT_EQ(composer.LoadStream(&file, nullptr), 0u);
  S3DSceneComposer::ResourceAssets &table = composer.GetResourceAssets();
  EXPECT_NE(table.GetBasicForm(L"broken"), nullptr);
  EXPECT_NE(table.GetBasicForm(L"other"), nullptr);
  EXPECT_EQ(table.GetBasicForm(L"gone"), nullptr);
  // Messages come in the order of the assets and begin with the source name, not the id. The first
  // two say that reading failed, the last that the file could not be opened.
  EXPECT_EQ(composer.messages, (std::vector<std::string>{"broken.xml : 読み込みに失敗しました",
                                                         "other.xml : 読み込みに失敗しました",
                                                         "gone.xml : 開けませんでした"}));
}

TEST(FormResource, NamesTheFormLeavesUndefinedFallBackToTheScenesTextures) {
  // The decoders have to be registered before the scene is loaded, or the picture could not be
  // decoded.
  MovenaGL::MGLImage::RegisterStandardDecoders();
  RecordingComposer composer(nullptr);
  MemoryFolder folder;
  folder.files[L"form.xml"] = "<tez4_basic_form/>";
  // A 1 x 1 32-bit TGA.
  const uint8_t tga[22] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 0x28, 0, 0, 255, 255};
  // The length is passed explicitly because the data contains zero bytes, at which a plain C
  // string would end.
  folder.files[L"pic.tga"] = std::string(reinterpret_cast<const char *>(tga), sizeof tga);
  composer.SetCurrentFileSource(&folder);
  // The form comes first: the texture exists only once the whole table is loaded.
  std::string scene =
      "<scene><assets><basic_form id=\"form\" src=\"form.xml\"/><image id=\"pic\" src=\"pic.tga\"/>"
      "</assets></scene>";
  SSystem::SMemoryReferenceFile file(scene.data(), scene.size());
  ASSERT_EQ(composer.LoadStream(&file, nullptr), 0u);
  S3DSceneComposer::ResourceAssets &table = composer.GetResourceAssets();
  MovenaGL::MGLBasicFormParser *form = table.GetBasicForm(L"form");
  ASSERT_NE(form, nullptr);
  ASSERT_NE(table.GetImage(L"pic"), nullptr);
  // The pointers are compared, so the form must hand out the scene's own image object and not a
  // copy. A name unknown to both the form and the scene gives null.
  EXPECT_EQ(form->FindImage(L"pic", nullptr), table.GetImage(L"pic"));
  EXPECT_EQ(form->FindImage(L"none", nullptr), nullptr);
  EXPECT_TRUE(composer.messages.empty());
}

}  // namespace
