/*
 * Tests the two path-confined openers on real temporary folders. The storage opener sends paths
 * whose first element is "game" to a separate read-only folder and the others to the storage root;
 * the disc opener is read-only throughout. The fixture builds the folders and registers them as
 * confinement roots, which are global state, so the tear-down clears them before it deletes the
 * tree. Refusals are checked by the return value, the SDL error text and what is left on disk.
 */
#include "system/file/storage_opener.h"

#include <SDL3/SDL_error.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "file_test_support.h"
#include "system/file/read_only_disc_opener.h"
#include "system/file/s_virtual_url_opener.h"
#include "system/string/s_string_array.h"

namespace {

using ruxal_test::Narrow;
using ruxal_test::WriteFileBytes;

// Folder listings come in no fixed order, so the names are sorted before they are compared.
std::vector<std::string> Names(SSystem::SStringArray &array) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < array.GetLength(); ++i) out.push_back(Narrow(*array[i]));
  std::sort(out.begin(), out.end());
  return out;
}

class StorageOpenerTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = ruxal_test::MakeTempFolder();
    storage_ = root_ + "/storage";
    game_ = root_ + "/game";
    disc_ = root_ + "/disc";
    std::filesystem::create_directories(storage_);
    WriteFileBytes(game_ + "/data.kva", "archive");
    WriteFileBytes(disc_ + "/movie/op.mxi", "movie");
    SSystem::SetConfinementRoots({game_, disc_}, {storage_});
  }
  void TearDown() override {
    SSystem::ClearConfinementRoots();
    std::filesystem::remove_all(root_);
  }
  std::string root_, storage_, game_, disc_;
};

TEST_F(StorageOpenerTest, GameElementLeadsIntoTheReadOnlyGameFolder) {
  kestrin::platform::sdl::StorageOpener opener(storage_, game_);
  // The element matches in any letter case, a backslash separates like a slash, and leading or
  // doubled slashes are ignored.
  for (const wchar_t *path : {L"game/data.kva", L"Game/data.kva", L"GAME\\data.kva", L"/game//data.kva"}) {
    SSystem::SFileInterface *file = opener.OpenFile(path, SSystem::OpenRead);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ruxal_test::ReadAll(file), "archive");
    // The caller owns the opened file.
    delete file;
  }
  EXPECT_EQ(opener.OpenFile(L"game/data.kva", SSystem::OpenWrite), nullptr);
  EXPECT_STREQ(SDL_GetError(), "The game folder is read-only");
  EXPECT_EQ(opener.OpenFile(L"game/new.dat", SSystem::OpenCreate | SSystem::OpenWrite), nullptr);
  // The refusal must come before the file is created, not after.
  EXPECT_FALSE(std::filesystem::exists(game_ + "/new.dat"));
  EXPECT_EQ(opener.DeleteFile(L"game/data.kva"), -1);
  EXPECT_EQ(opener.CreateDirectory(L"game/d", 0), -1);
  EXPECT_EQ(opener.RemoveDirectory(L"game"), -1);
  // A rename is refused whichever side lies in the game folder, since either would change it.
  EXPECT_EQ(opener.RenameFile(L"a", L"game/a"), -1);
  EXPECT_EQ(opener.RenameFile(L"game/data.kva", L"x"), -1);
  EXPECT_TRUE(std::filesystem::exists(game_ + "/data.kva"));
  // "games" is an ordinary storage element.
  WriteFileBytes(storage_ + "/games/x", "s");
  SSystem::SFileInterface *file = opener.OpenFile(L"games/x", SSystem::OpenRead);
  ASSERT_NE(file, nullptr);
  delete file;
}

TEST_F(StorageOpenerTest, StatusOfGameFilesShowsNoWritePermission) {
  kestrin::platform::sdl::StorageOpener opener(storage_, game_);
  ::chmod((game_ + "/data.kva").c_str(), 0666);
  SSystem::FileStatus status{};
  ASSERT_EQ(opener.GetFileStatus(L"game/data.kva", status), 0);
  // The mask keeps the nine permission bits: 0666 without its write bits is 0444.
  EXPECT_EQ(status.attributes & 0x1FF, 0444u);
  EXPECT_EQ(status.size, 7u);
  // The same file reached as a native path keeps its bits.
  SSystem::FileStatus native{};
  ASSERT_EQ(SSystem::GetVirtualURLOpener().GetFileStatus(ruxal_test::W(game_ + "/data.kva").c_str(), native), 0);
  EXPECT_EQ(native.attributes & 0x1FF, 0666u);
  EXPECT_TRUE(opener.IsExisting(L"game"));
  EXPECT_TRUE(opener.IsExisting(L""));
}

TEST_F(StorageOpenerTest, EscapingPathsAreRefused) {
  kestrin::platform::sdl::StorageOpener opener(storage_, game_);
  // Refused are a step up past the root, a drive letter, a step out of the game folder even
  // towards the storage folder, and a climb written with backslashes.
  for (const wchar_t *path : {L"save/../x", L"C:/x", L"game/../storage", L"a\\..\\..\\x"}) {
    // Cleared on each round so that a message left by the previous path cannot satisfy the check.
    SDL_ClearError();
    EXPECT_EQ(opener.OpenFile(path, SSystem::OpenRead), nullptr);
    EXPECT_STREQ(SDL_GetError(), "Storage paths must stay within their configured root");
    EXPECT_FALSE(opener.IsExisting(path));
    // An escaping path gives 1 here, where a path inside the game folder gives -1.
    EXPECT_EQ(opener.DeleteFile(path), 1);
  }
  // Two dots within a longer name are not a parent element.
  WriteFileBytes(storage_ + "/a..b", "dots");
  SSystem::SFileInterface *file = opener.OpenFile(L"a..b", SSystem::OpenRead);
  ASSERT_NE(file, nullptr);
  delete file;
}

TEST_F(StorageOpenerTest, StorageRootListsTheGameFolderOnce) {
  kestrin::platform::sdl::StorageOpener opener(storage_, game_);
  WriteFileBytes(storage_ + "/GAME", "a file named like the game root");
  WriteFileBytes(storage_ + "/save.dat", "s");
  SSystem::SStringArray names;
  opener.EnumerateFiles(names, L"");
  // GAME is left out because that name, in any case, leads to the game folder and the file could
  // not be reached through it.
  EXPECT_EQ(Names(names), std::vector<std::string>{"save.dat"});
  opener.EnumerateDirectories(names, L"");
  // The array is reused, and "save.dat" is gone from it: each listing replaces the earlier
  // contents. "game" is listed though its folder lies outside the storage root.
  EXPECT_EQ(Names(names), (std::vector<std::string>{".", "..", "game"}));
  // Without a separate game folder, game is an ordinary sub-folder of the storage root.
  std::filesystem::remove(storage_ + "/GAME");
  std::filesystem::create_directory(storage_ + "/game");
  // The roots are set anew because the game folder is now the one inside storage.
  SSystem::SetConfinementRoots({storage_ + "/game"}, {storage_});
  kestrin::platform::sdl::StorageOpener inside(storage_, "");
  inside.EnumerateDirectories(names, L"");
  EXPECT_EQ(Names(names), (std::vector<std::string>{".", "..", "game"}));
  // There a file named like it hides nothing and is listed as it is.
  WriteFileBytes(storage_ + "/GAME", "f");
  inside.EnumerateFiles(names, L"");
  EXPECT_EQ(Names(names), (std::vector<std::string>{"GAME", "save.dat"}));
  // A file where the game folder would be is no folder to list.
  std::filesystem::remove(storage_ + "/GAME");
  std::filesystem::remove_all(storage_ + "/game");
  WriteFileBytes(storage_ + "/game", "not a folder");
  inside.EnumerateDirectories(names, L"");
  EXPECT_EQ(Names(names), (std::vector<std::string>{".", ".."}));
}

TEST_F(StorageOpenerTest, DiscIsReadOnlyAsAWhole) {
  kestrin::platform::sdl::ReadOnlyDiscOpener opener(disc_);
  SSystem::SFileInterface *file = opener.OpenFile(L"movie/op.mxi", SSystem::OpenRead);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ruxal_test::ReadAll(file), "movie");
  delete file;
  EXPECT_EQ(opener.OpenFile(L"movie/op.mxi", 0x06), nullptr);
  EXPECT_STREQ(SDL_GetError(), "The install disc is read-only");
  EXPECT_EQ(opener.OpenFile(L"../x", SSystem::OpenRead), nullptr);
  EXPECT_STREQ(SDL_GetError(), "Disc paths must stay within their configured root");
  // The disc opener reports a refused deletion as 1, unlike the -1 for the game folder.
  EXPECT_EQ(opener.DeleteFile(L"movie/op.mxi"), 1);
  ::chmod((disc_ + "/movie/op.mxi").c_str(), 0664);
  SSystem::FileStatus status{};
  ASSERT_EQ(opener.GetFileStatus(L"movie/op.mxi", status), 0);
  // Group write was set on disk as well, and 0664 still reads as 0444.
  EXPECT_EQ(status.attributes & 0x1FF, 0444u);
  EXPECT_TRUE(std::filesystem::exists(disc_ + "/movie/op.mxi"));
}

}  // namespace
