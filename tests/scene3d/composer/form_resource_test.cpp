#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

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
  folder.files[L"broken.xml"] = "<tez4_basic_form><form id=";
  folder.files[L"other.xml"] = "<basic_form/>";
  composer.SetCurrentFileSource(&folder);
  std::string scene =
      "<scene><assets><basic_form id=\"broken\" src=\"broken.xml\"/><basic_form id=\"other\" src=\"other.xml\"/>"
      "<basic_form id=\"gone\" src=\"gone.xml\"/></assets></scene>";
  SSystem::SMemoryReferenceFile file(scene.data(), scene.size());
  ASSERT_EQ(composer.LoadStream(&file, nullptr), 0u);
  S3DSceneComposer::ResourceAssets &table = composer.GetResourceAssets();
  EXPECT_NE(table.GetBasicForm(L"broken"), nullptr);
  EXPECT_NE(table.GetBasicForm(L"other"), nullptr);
  EXPECT_EQ(table.GetBasicForm(L"gone"), nullptr);
  EXPECT_EQ(composer.messages, (std::vector<std::string>{"broken.xml : 読み込みに失敗しました",
                                                         "other.xml : 読み込みに失敗しました",
                                                         "gone.xml : 開けませんでした"}));
}

}  // namespace
