// Removals, new folders and renames at a game's paths stay inside the writable roots through
// every shape of link, and through a folder on the way that becomes a link after the check.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "file_test_support.h"
#include "system/file/s_virtual_url_opener.h"
#include "system/file/url_roots.h"
#include "system/platform/system_paths.h"
#include "tests/support/link_shapes.h"

namespace {

namespace fs = std::filesystem;

struct EntryChange {
  const char *name;
  int32_t (*change)(const std::wstring &path);  // the opener's answer: 0 when done
};

SSystem::SFileOpener &Opener() { return SSystem::GetVirtualURLOpener(); }

const EntryChange kChanges[] = {
    {"delete", [](const std::wstring &path) { return Opener().DeleteFile(path.c_str()); }},
    {"make a folder", [](const std::wstring &path) { return Opener().CreateDirectory(path.c_str(), 0); }},
    {"remove a folder", [](const std::wstring &path) { return Opener().RemoveDirectory(path.c_str()); }},
    {"rename onto", [](const std::wstring &path) { return Opener().RenameFile(L"storage://moved.txt", path.c_str()); }},
};

class EntryChangeLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = ruxal_test::MakeTempFolder();
    storage_ = root_ / "storage";
    outside_ = root_ / "outside";
    ruxal_test::MakeLinkShapes(storage_, outside_);
    SSystem::SystemPaths paths;
    paths.storage_root = storage_.string();
    paths.local_root = (root_ / "local").string();
    paths.game_root = (root_ / "game").string();
    fs::create_directories(paths.local_root);
    fs::create_directories(paths.game_root);
    ASSERT_TRUE(SSystem::ConfigureSystemPaths(paths));
    SSystem::RegisterURLRoots();
  }
  void TearDown() override {
    SSystem::ReleaseURLRoots();
    fs::remove_all(root_);
  }
  fs::path root_, storage_, outside_;
};

TEST_F(EntryChangeLinks, NoChangeFollowsALinkOutOfItsRoot) {
  // The shapes whose link is there at the check (the swap at an open does not apply here).
  for (const char *written : {"dangling", "to_file", "to_folder/new.txt", "to_folder/secret.txt", "chain1"}) {
    for (const EntryChange &change : kChanges) {
      for (const std::wstring &path :
           {L"storage://" + ruxal_test::W(written), ruxal_test::W((storage_ / written).string())}) {
        ruxal_test::WriteFileBytes(storage_ / "moved.txt", "x");
        change.change(path);
        EXPECT_TRUE(ruxal_test::OutsideUntouched(outside_)) << written << ", " << change.name;
        EXPECT_TRUE(fs::is_symlink(storage_ / "to_folder")) << written << ", " << change.name;
      }
    }
  }
}

TEST_F(EntryChangeLinks, AFolderTurnedIntoALinkAfterTheCheckLeadsNoChangeOut) {
  for (const EntryChange &change : kChanges) {
    fs::remove_all(storage_ / "sub");  // a link left by the swap goes itself, not its folder
    fs::remove_all(storage_ / "sub.real");
    fs::create_directories(storage_ / "sub" / "secret.txt");  // a folder, so that each change can apply
    ruxal_test::WriteFileBytes(storage_ / "moved.txt", "x");
    ruxal_test::FolderSwapAtOpen swap(outside_);
    EXPECT_NE(change.change(L"storage://sub/secret.txt"), 0) << change.name;
    EXPECT_TRUE(swap.HasFired()) << change.name;
    EXPECT_TRUE(ruxal_test::OutsideUntouched(outside_)) << change.name;
  }
}

// Without a link the same changes are made.
TEST_F(EntryChangeLinks, ChangesInsideTheRootAreMade) {
  ruxal_test::WriteFileBytes(storage_ / "moved.txt", "x");
  EXPECT_EQ(Opener().CreateDirectory(L"storage://made", 0), 0);
  EXPECT_TRUE(fs::is_directory(storage_ / "made"));
  EXPECT_EQ(Opener().RenameFile(L"storage://moved.txt", L"storage://made/moved.txt"), 0);
  EXPECT_EQ(ruxal_test::ReadFileBytes(storage_ / "made" / "moved.txt"), "x");
  EXPECT_EQ(Opener().DeleteFile(L"storage://made/moved.txt"), 0);
  EXPECT_EQ(Opener().RemoveDirectory(L"storage://made"), 0);
  EXPECT_FALSE(fs::exists(storage_ / "made"));
  // A link inside the root is removed itself, never what it points to.
  ruxal_test::WriteFileBytes(storage_ / "inside.txt", "kept");
  fs::create_symlink("inside.txt", storage_ / "to_inside");
  EXPECT_EQ(Opener().DeleteFile(L"storage://to_inside"), 0);
  EXPECT_FALSE(fs::is_symlink(storage_ / "to_inside"));
  EXPECT_EQ(ruxal_test::ReadFileBytes(storage_ / "inside.txt"), "kept");
}

}  // namespace
