// A scene saved by name, as a scene file or as an archive, never lands outside its writable
// folder through a symbolic link, whatever the link's shape: the copy written beside the name
// is renamed over the name itself, never over what a link there points to.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "system/file/s_replacing_file.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "system/file/file_confinement.h"
#include "system/file/posix_io.h"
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

// The first write of a save turns the folder "sub" of the writable folder into a link to the
// folder outside, as another process could while the save runs.
struct TurnAtFirstWrite {
  static inline fs::path writable, outside;
  static inline bool turned = false;
  static ssize_t Write(int fd, const void *data, size_t count) {
    if (!turned) {
      turned = true;
      ruxal_test::SwapFolderForLink(writable, "sub", outside);
    }
    return ::write(fd, data, count);
  }
};

// What the folder holds, by name.
std::vector<std::string> Names(const fs::path &folder) {
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

// The folder a save was started in stays the one it commits in: a folder on the way turned into
// a link to a folder outside, after the save's check or after its writer was made, leads no
// temporary, no rename and no sweep out; the save is refused or lands in the folder it started in.
TEST_F(SceneSaveLinks, AFolderTurnedIntoALinkBeforeTheCommitLeadsNoSaveOut) {
  const fs::path outside = root_ / "outside";
  ruxal_test::MakeLinkShapes(root_ / "save", outside);
  const fs::path sub = root_ / "save" / "sub";
  const auto reset = [&] {
    fs::remove_all(sub);
    fs::remove_all(root_ / "save" / "sub.real");
    fs::create_directories(sub);
  };
  for (const auto &save : kSaves) {
    SCOPED_TRACE(save.name);
    reset();
    S3DSceneComposer composer(nullptr);
    TurnAtFirstWrite::writable = root_ / "save";
    TurnAtFirstWrite::outside = outside;
    TurnAtFirstWrite::turned = false;
    SSystem::PosixIo io;
    io.write = &TurnAtFirstWrite::Write;
    const SSystem::PosixIo *previous = SSystem::SetPosixIoForTesting(&io);
    const bool saved = (composer.*save.save)(Wide((sub / "scene.xml").string()).c_str()) == 0;
    SSystem::SetPosixIoForTesting(previous);
    EXPECT_TRUE(TurnAtFirstWrite::turned);
    EXPECT_TRUE(ruxal_test::OutsideUntouched(outside));
    EXPECT_EQ(Names(root_ / "save" / "sub.real"), saved ? std::vector<std::string>{"scene.xml"}
                                                         : std::vector<std::string>{});
  }

  // Turned between the check of the name and the making of its writer.
  reset();
  const std::string target = SSystem::SReplacingFile::ResolveTarget(Wide((sub / "scene.xml").string()).c_str());
  ASSERT_FALSE(target.empty());
  ruxal_test::SwapFolderForLink(root_ / "save", "sub", outside);
  {
    SSystem::SReplacingFile file(target);
    if (file.IsOpen()) {
      EXPECT_EQ(file.Write("scene", 5), 5u);
      EXPECT_TRUE(file.Commit());
    }
  }
  EXPECT_TRUE(ruxal_test::OutsideUntouched(outside));
  EXPECT_TRUE(Names(root_ / "save" / "sub.real").empty());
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

// The same saves in a folder left alone write into it, so each outcome above is the turn's.
TEST_F(SceneSaveLinks, EverySaveWritesIntoASubfolderLeftAlone) {
  const fs::path sub = root_ / "save" / "sub";
  for (const auto &save : kSaves) {
    fs::remove_all(sub);
    fs::create_directories(sub);
    S3DSceneComposer composer(nullptr);
    EXPECT_EQ((composer.*save.save)(Wide((sub / "scene.xml").string()).c_str()), 0u) << save.name;
    EXPECT_EQ(Names(sub), std::vector<std::string>{"scene.xml"}) << save.name;
  }
  fs::remove_all(sub);
  fs::create_directories(sub);
  SSystem::SReplacingFile file(SSystem::SReplacingFile::ResolveTarget(Wide((sub / "scene.xml").string()).c_str()));
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(file.Write("scene", 5), 5u);
  EXPECT_TRUE(file.Commit());
  EXPECT_EQ(Names(sub), std::vector<std::string>{"scene.xml"});
}

}  // namespace
