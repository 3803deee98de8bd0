/*
 * Tests the user shader on its own and as a scene asset. The first test counts how often a shader
 * asks each device for a build and when it forgets a device; CountingDevice fails the builds, so
 * no graphics device is needed. The second loads a scene from memory and checks which shader files
 * end up in the resource table and what is reported for the others.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_user_shader.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "system/file/s_memory_reference_file.h"
#include "tests/scene3d/scene_frame_support.h"
#include "tests/scene3d/composer/composer_files_support.h"

namespace {

using composer_test::MemoryFolder;
using composer_test::RecordingComposer;

using MovenaGL::S3DSceneComposer;

// A device that refuses every build, counting the requests that reach it.
class CountingDevice : public scene_test::FrameDevice {
 public:
  int builds = 0;
  int32_t Procedure(SSystem::SProcedure *, int32_t) override {
    ++builds;
    return 1;
  }
};

TEST(UserShader, EachDeviceBuildsOnceUntilItLetsGo) {
  CountingDevice first, second;
  // Held by a pointer so that the shader can be destroyed while both devices are still alive.
  auto shader = std::make_unique<S3DSceneComposer::UserShader>();
  shader->name = SSystem::SString(L"water");
  EXPECT_EQ(shader->GetDeviceShader(&first, nullptr, nullptr), nullptr);
  EXPECT_EQ(shader->GetDeviceShader(&first, nullptr, nullptr), nullptr);  // the failure is kept
  EXPECT_EQ(first.builds, 1);
  shader->GetDeviceShader(&second, nullptr, nullptr);
  EXPECT_EQ(second.builds, 1);
  EXPECT_EQ(shader->GetDeviceCount(), 2u);

  // Forgetting the device also forgets its failed build, so the next request reaches the device
  // again and brings its count to 2.
  first.NotifyReleaseDevice();  // the device drops its programs: the record goes
  EXPECT_EQ(shader->GetDeviceCount(), 1u);
  shader->GetDeviceShader(&first, nullptr, nullptr);
  EXPECT_EQ(first.builds, 2);
  shader->ReleaseDeviceShader(&second);
  // Releasing a device that has already been let go changes nothing.
  shader->ReleaseDeviceShader(&second);
  EXPECT_EQ(shader->GetDeviceCount(), 1u);

  // Gone with its nodes: the devices' later notifications reach nothing freed.
  shader.reset();
  first.NotifyReleaseDevice();
  second.NotifyReleaseDevice();
}

TEST(UserShader, ShaderAssetsReadTheFirstShaderElementUnderTheirId) {
  RecordingComposer composer(nullptr);
  MemoryFolder folder;
  // The notes element before it is passed over, and the second shader element with 100 must not
  // replace the first.
  folder.files[L"a.xml"] =
      "<notes/><shader><feature version=\"300\"/></shader><shader><feature version=\"100\"/></shader>";
  folder.files[L"plural.xml"] = "<shaders><shader/></shaders>";
  composer.SetCurrentFileSource(&folder);
  std::string scene =
      "<scene><assets><shader_def id=\"w\xF0\x9F\x8C\x8A\" src=\"a.xml\"/>"
      "<shader_def id=\"p\" src=\"plural.xml\"/><shader_def id=\"m\" src=\"missing.xml\"/></assets></scene>";
  SSystem::SMemoryReferenceFile file(scene.data(), scene.size());
  // The load still returns 0 although two of the three assets fail; those show up as messages and
  // as missing table entries.
  ASSERT_EQ(composer.LoadStream(&file, nullptr), 0u);
  S3DSceneComposer::ResourceAssets &table = composer.GetResourceAssets();
  S3DSceneComposer::UserShader *shader = table.GetUserShader(L"w\U0001F30A");
  ASSERT_NE(shader, nullptr);
  ASSERT_EQ(shader->name.GetLength(), 3u);  // a surrogate pair for the wave
  EXPECT_EQ(shader->name.GetText()[1], 0xD83C);
  EXPECT_EQ(shader->version, 300) << "the first shader element is the description";
  // The shader element nested inside shaders does not count: it is looked for at the top level of
  // the file.
  EXPECT_EQ(table.GetUserShader(L"p"), nullptr);
  EXPECT_EQ(table.GetUserShader(L"m"), nullptr);
  // The messages follow the order of the assets in the scene, and tell a file without the element
  // apart from one that could not be opened.
  EXPECT_EQ(composer.messages, (std::vector<std::string>{"plural.xml : <shader> タグが見つかりません",
                                                         "missing.xml : 開けませんでした"}));
}

}  // namespace
