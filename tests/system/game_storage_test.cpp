/*
 * Runs the GameStorage functions against real files in a temporary folder made anew for each test.
 * The tests cover lookup that ignores letter case, the folder listings cached for it, file
 * information, and reads with limits and their errors. The cache outlives a single call and is
 * checked against the folder's modification time, so the cache test sets that time by hand.
 */
#include "system/file/game_storage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

class GameStorageTest : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ruxal_gs_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
  }
  void TearDown() override { fs::remove_all(root_); }

  // Creates missing parent folders and replaces an existing file.
  void Write(const fs::path &rel, const std::string &bytes) {
    fs::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel, std::ios::binary) << bytes;
  }

  fs::path root_;
};

TEST_F(GameStorageTest, MatchCaseFindsOnDiskLetterCase) {
  Write("game/data/image.png", "x");
  EXPECT_EQ(GameStorage::MatchCase(root_ / "game/DATA/Image.PNG"), root_ / "game/data/image.png");
  // Inspect corrects the letter case itself, so callers need not call MatchCase first.
  EXPECT_EQ(GameStorage::Inspect(root_ / "game/DATA/Image.PNG").kind, 1);
  // Relative paths and existing paths are returned as given.
  EXPECT_EQ(GameStorage::MatchCase("Rel/Path"), fs::path("Rel/Path"));
  EXPECT_EQ(GameStorage::MatchCase(root_ / "game/./data"), root_ / "game/./data");
  // A missing path is normalised first.
  EXPECT_EQ(GameStorage::MatchCase(root_ / "game/./x/../DATA"), root_ / "game/data");
  // Once an element has no match the rest stays as written.
  EXPECT_EQ(GameStorage::MatchCase(root_ / "game/Missing/File.txt"), root_ / "game/Missing/File.txt");
  // Non-ASCII letters are compared byte for byte.
  Write("game/\xc3\xa9t\xc3\xa9.txt", "x");
  // The names differ only in the letter case of their accented letters. Those bytes do not match,
  // so the whole name is left as written, its ASCII part included.
  EXPECT_EQ(GameStorage::MatchCase(root_ / "game/\xc3\x89T\xc3\x89.TXT"),
            root_ / "game/\xc3\x89T\xc3\x89.TXT");
}

TEST_F(GameStorageTest, FirstNameInByteOrderWins) {
  // Upper-case D comes before lower-case d in byte order, so Data.txt wins. It is created second,
  // so a rule of first created would give the other name.
  Write("d/data.TXT", "2");
  Write("d/Data.txt", "1");
  EXPECT_EQ(GameStorage::MatchCase(root_ / "d/DATA.TXT"), root_ / "d/Data.txt");
}

TEST_F(GameStorageTest, ListingCacheFollowsTheFolderTime) {
  Write("d/a.txt", "a");
  const fs::path dir = root_ / "d";
  EXPECT_EQ(GameStorage::MatchCase(dir / "B.TXT"), dir / "B.TXT");  // caches {a.txt}
  // Saved before the second write, because adding a file changes the folder's time.
  const fs::file_time_type before = fs::last_write_time(dir);
  Write("d/b.txt", "b");
  // With the old time put back the cached listing is still used and b.txt is not seen.
  fs::last_write_time(dir, before);
  EXPECT_EQ(GameStorage::MatchCase(dir / "B.TXT"), dir / "B.TXT");
  // A changed folder time makes the next lookup list the folder again.
  fs::last_write_time(dir, before + std::chrono::seconds(5));
  EXPECT_EQ(GameStorage::MatchCase(dir / "B.TXT"), dir / "b.txt");
}

TEST_F(GameStorageTest, InspectReportsKindsLinksAndPermissions) {
  Write("f.bin", "12345");
  fs::permissions(root_ / "f.bin", fs::perms::owner_read);
  GameStorage::FileInfo info = GameStorage::Inspect(root_ / "f.bin");
  EXPECT_EQ(info.kind, 1);
  EXPECT_EQ(info.size, 5u);
  EXPECT_FALSE(info.writable);
  // A time in seconds would be about a thousand times smaller, so this bound fixes the unit as
  // milliseconds.
  EXPECT_GT(info.mtime_ms, 1600000000000LL);
  EXPECT_EQ(GameStorage::Inspect(root_).kind, 2);
  info = GameStorage::Inspect(root_ / "missing");
  EXPECT_EQ(info.kind, 0);
  EXPECT_EQ(info.mtime_ms, 0);
  EXPECT_EQ(GameStorage::Inspect(root_ / "f.bin/below").kind, 0);  // ENOTDIR is "missing"
  fs::create_symlink(root_ / "nowhere", root_ / "dangling");
  // The kind describes the target, which does not exist, while the symlink flag describes the link
  // itself.
  info = GameStorage::Inspect(root_ / "dangling");
  EXPECT_EQ(info.kind, 0);
  EXPECT_TRUE(info.symlink);
}

TEST_F(GameStorageTest, ReadWholeFileHonoursTheLimitExactly) {
  Write("ten.bin", "0123456789");
  // A limit equal to the size is enough; one byte less fails in the next step.
  EXPECT_EQ(GameStorage::ReadWholeFile(root_ / "ten.bin", 10).size(), 10u);
  try {
    GameStorage::ReadWholeFile(root_ / "ten.bin", 9);
    // FAIL returns from the test and throws nothing, so the handler below cannot hide it.
    FAIL() << "limit below the size was accepted";
  } catch (const std::runtime_error &e) {
    EXPECT_EQ(std::string(e.what()),
              "Game file is unavailable or exceeds the read limit: " + (root_ / "ten.bin").string());
  }
  Write("empty.bin", "");
  EXPECT_TRUE(GameStorage::ReadWholeFile(root_ / "empty.bin", 0).empty());
  // A folder is refused however large the limit is, with the same exception type as an oversized
  // file.
  EXPECT_THROW(GameStorage::ReadWholeFile(root_, 1 << 20), std::runtime_error);
}

TEST_F(GameStorageTest, PrefixAndStdioErrors) {
  Write("p.bin", "abcdef");
  const std::vector<uint8_t> prefix = GameStorage::ReadPrefix(root_ / "P.BIN", 3);
  EXPECT_EQ(std::string(prefix.begin(), prefix.end()), "abc");
  // Asking for 7 of 6 bytes throws instead of returning a short prefix.
  EXPECT_THROW(GameStorage::ReadPrefix(root_ / "p.bin", 7), std::runtime_error);
  try {
    GameStorage::ReadPrefix(root_ / "none.bin", 0);  // still opens the file
    FAIL();
  } catch (const std::runtime_error &e) {
    // Searching backwards from position 0 can only match at the start, so this tests the beginning
    // of the message and leaves the rest open.
    EXPECT_EQ(std::string(e.what()).rfind("Cannot open game file: ", 0), 0u);
  }
  EXPECT_THROW(GameStorage::ListDirectory(root_ / "none"), fs::filesystem_error);
  const auto entries = GameStorage::ListDirectory(root_);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "p.bin");
  EXPECT_EQ(entries[0].info.size, 6u);
  EXPECT_THROW(GameStorage::RequireExisting(root_ / "none", true), fs::filesystem_error);
  // With false a missing path is allowed and comes back resolved: none/.. cancels out and x need
  // not exist. The expected value uses the canonical root because the fixture keeps the path as
  // mkdtemp gave it.
  EXPECT_EQ(GameStorage::RequireExisting(root_ / "none/../x", false), fs::canonical(root_) / "x");
}

}  // namespace
