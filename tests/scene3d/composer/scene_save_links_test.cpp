// A scene saved by name, as a scene file or as an archive, never lands outside its writable
// folder through a symbolic link, whatever the link's shape: the copy written beside the name
// is renamed over the name itself, never over what a link there points to.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "scene3d/composer/s3d_scene_composer.h"
#include "system/file/file_confinement.h"
#include "system/string/s_string.h"
#include "tests/support/link_shapes.h"

namespace {

namespace fs = std::filesystem;
using MovenaGL::S3DSceneComposer;

std::wstring Wide(const std::string &utf8) {
  SSystem::SString text(utf8.c_str());
  const wchar_t *wide = text.GetWideCharArray();
  return wide != nullptr ? wide : L"";
}

const struct {
  const char *name;
  uint32_t (S3DSceneComposer::*save)(const wchar_t *);
} kSaves[] = {{"scene file", &S3DSceneComposer::SaveFile}, {"archive", &S3DSceneComposer::SaveArchiveFile}};

class SceneSaveLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ruxal_scene_links_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "save");
    SSystem::SetConfinementRoots({}, {(root_ / "save").string()});
  }
  void TearDown() override {
    SSystem::ClearConfinementRoots();
    fs::remove_all(root_);
  }
  fs::path root_;
};

TEST_F(SceneSaveLinks, NoSaveFollowsALinkOutOfItsFolder) {
  const fs::path outside = root_ / "outside";
  ruxal_test::MakeLinkShapes(root_ / "save", outside);
  for (const ruxal_test::LinkShape &shape : ruxal_test::LinkShapes()) {
    for (const auto &save : kSaves) {
      const fs::path written = root_ / "save" / shape.written;
      S3DSceneComposer composer(nullptr);
      ruxal_test::LinkSwapAtOpen swap(outside);
      const bool saved = (composer.*save.save)(Wide(written.string()).c_str()) == 0;
      EXPECT_TRUE(ruxal_test::OutsideUntouched(outside)) << shape.name << ", " << save.name;
      // Refused, or the link itself replaced by the saved file; never followed.
      EXPECT_TRUE(!saved || fs::is_regular_file(fs::symlink_status(written))) << shape.name << ", " << save.name;
      if (std::string(shape.written) == "late.txt") {
        EXPECT_TRUE(swap.HasFired()) << save.name;
        fs::remove(written);
      }
    }
  }
}

// The same saves on a plain name write it, so each refusal above is the link's.
TEST_F(SceneSaveLinks, EverySaveWritesAPlainNameInItsFolder) {
  for (const auto &save : kSaves) {
    const fs::path written = root_ / "save" / (std::string("plain ") + save.name);
    S3DSceneComposer composer(nullptr);
    EXPECT_EQ((composer.*save.save)(Wide(written.string()).c_str()), 0u) << save.name;
    EXPECT_TRUE(fs::is_regular_file(written)) << save.name;
  }
}

}  // namespace
