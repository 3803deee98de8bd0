/*
 * Exercises an opener that serves read-only files from one assets folder. Each test builds the
 * opener over a fresh temporary tree, then checks results together with the SDL error text or log
 * line that explains a refusal. Paths are normalised and links resolved before the check against
 * the root, so both the spelling and the real target count. Files handed out belong to the caller,
 * who deletes them.
 */
#include "system/file/asset_opener.h"

#include <SDL3/SDL_error.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "file_test_support.h"
#include "log_capture.h"
#include "system/file/asset_file.h"
#include "system/string/s_string_array.h"

namespace {

using kestrin::platform::sdl::AssetOpener;

// The assets root is the subfolder a of the temporary folder, which leaves room beside it for
// files that lie outside the root.
class AssetOpenerTest : public ruxal_test::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    assets_ = Path("a");
    ruxal_test::WriteFileBytes(assets_ + "/fonts/x.ttf", "font");
    std::string big;
    // The byte at offset i is the digit i % 10, so a read byte tells where the stream stood.
    for (int i = 0; i < 200; ++i) big += static_cast<char>('0' + i % 10);
    ruxal_test::WriteFileBytes(assets_ + "/big.bin", big);
  }
  std::string assets_;
};

TEST_F(AssetOpenerTest, PathsStayBelowTheAssetsFolder) {
  AssetOpener opener(assets_);
  // A parent step is refused even where the result would still lie below the root, as fonts/../x
  // would.
  for (const wchar_t *path : {L"fonts/../x", L"C:x", L"..\\x"}) {
    // Clearing the error keeps a message from the previous path from passing for this one.
    SDL_ClearError();
    EXPECT_EQ(opener.OpenFile(path, SSystem::OpenRead), nullptr);
    EXPECT_STREQ(SDL_GetError(), "Asset paths must stay within their configured root");
  }
  // Single dots, repeated or leading slashes and backslashes are spelling only; these four name
  // the same file.
  for (const wchar_t *path : {L"fonts/./x.ttf", L"/fonts/x.ttf", L"fonts\\x.ttf", L"fonts//./x.ttf"}) {
    SSystem::SFileInterface *file = opener.OpenFile(path, SSystem::OpenRead);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(static_cast<kestrin::platform::sdl::AssetFile *>(file)->GetPath(), assets_ + "/fonts/x.ttf");
    EXPECT_EQ(ruxal_test::ReadAll(file), "font");
    delete file;
  }
}

// A link inside the assets folder is followed to where it leads before the check: a link to
// an outside file is outside, one to another asset is that asset.
TEST_F(AssetOpenerTest, LinksAreJudgedByWhereTheyLead) {
  ruxal_test::WriteFileBytes(Path("secret.txt"), "secret");
  std::filesystem::create_symlink(Path("secret.txt"), assets_ + "/leak.txt");
  // This link leads to the folder that holds the assets folder, so up/secret.txt looks harmless as
  // text and leaves the root only once the link is resolved.
  std::filesystem::create_directory_symlink(Path(""), assets_ + "/up");
  std::filesystem::create_symlink(assets_ + "/big.bin", assets_ + "/alias.bin");
  AssetOpener opener(assets_);
  for (const wchar_t *path : {L"leak.txt", L"up/secret.txt"}) {
    SDL_ClearError();
    EXPECT_EQ(opener.OpenFile(path, SSystem::OpenRead), nullptr) << ruxal_test::Narrow(SSystem::SString(path));
    EXPECT_STREQ(SDL_GetError(), "Asset paths must stay within their configured root");
  }
  SSystem::FileStatus status{};
  // Asking for the status is refused like opening, so a link does not reveal even the size of an
  // outside file.
  EXPECT_EQ(opener.GetFileStatus(L"leak.txt", status), 1);
  SSystem::SFileInterface *inside = opener.OpenFile(L"alias.bin", SSystem::OpenRead);
  ASSERT_NE(inside, nullptr);
  EXPECT_EQ(inside->GetLength(), 200u);
  delete inside;
}

TEST_F(AssetOpenerTest, AssetsAreReadOnly) {
  AssetOpener opener(assets_);
  // Beside 0x02 or in its place, these sets carry 0x01, 0x04 or 0x80, and one such bit is enough
  // for a refusal. The 0x12 below adds just 0x10 to 0x02 and passes.
  for (uint64_t flags : {uint64_t{0x06}, uint64_t{0x03}, uint64_t{0x04}, uint64_t{0x82}}) {
    EXPECT_EQ(opener.OpenFile(L"fonts/x.ttf", flags), nullptr);
    EXPECT_STREQ(SDL_GetError(), "Packaged assets only support reading");
  }
  SSystem::SFileInterface *file = opener.OpenFile(L"fonts/x.ttf", 0x12);  // other bits pass
  EXPECT_NE(file, nullptr);
  delete file;
  file = opener.OpenFile(L"fonts/x.ttf", SSystem::OpenRead);
  ASSERT_NE(file, nullptr);
  // The file interface still has its writing calls; they fail with their own message and leave the
  // asset alone.
  EXPECT_EQ(file->Write("x", 1), 0u);
  EXPECT_STREQ(SDL_GetError(), "Packaged assets are read-only");
  EXPECT_EQ(file->SetEndOfFile(), -1);
  delete file;
  EXPECT_EQ(opener.DeleteFile(L"fonts/x.ttf"), 1);
  EXPECT_EQ(opener.RenameFile(L"fonts/x.ttf", L"y"), 1);
}

TEST_F(AssetOpenerTest, StreamsSeekAndDuplicate) {
  AssetOpener opener(assets_);
  SSystem::SFileInterface *file = opener.OpenFile(L"big.bin", SSystem::OpenRead);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetLength(), 200u);
  char buffer[100];
  ASSERT_EQ(file->Read(buffer, 100), 100u);
  SSystem::SFileInterface *copy = file->Duplicate();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetPosition(), 100u);
  char a, b;
  EXPECT_EQ(copy->Read(&a, 1), 1u);
  // The copy starts at offset 100, where the digit is 100 % 10 = 0.
  EXPECT_EQ(a, '0');
  EXPECT_EQ(file->Read(&b, 1), 1u);  // independent streams
  // With a shared position this read would be at offset 101 and give 1.
  EXPECT_EQ(b, '0');
  EXPECT_EQ(file->Seek(-10, SSystem::SeekEnd), 190u);
  EXPECT_EQ(file->Seek(5, 3), UINT64_MAX);  // no such origin: refused, nothing moves
  EXPECT_EQ(file->GetPosition(), 190u);
  EXPECT_EQ(file->Seek(-1, SSystem::SeekBegin), UINT64_MAX);  // SDL refuses a place before the start
  EXPECT_EQ(file->GetPosition(), 190u);
  delete copy;
  delete file;
  SSystem::FileStatus status{};
  ASSERT_EQ(opener.GetFileStatus(L"big.bin", status), 0);
  EXPECT_EQ(status.flags, 3u);
  EXPECT_EQ(status.attributes, 0x100u);
  EXPECT_EQ(status.size, 200u);
  // Reset so that the zero flags below are not left from the successful call.
  status = SSystem::FileStatus{};
  EXPECT_EQ(opener.GetFileStatus(L"none.bin", status), 1);
  EXPECT_EQ(status.flags, 0u);
  EXPECT_TRUE(opener.IsExisting(L"big.bin"));
  EXPECT_FALSE(opener.IsExisting(L"none.bin"));
}

TEST_F(AssetOpenerTest, Enumeration) {
  AssetOpener opener(assets_);
  SSystem::SStringArray names;
  opener.EnumerateFiles(names, L"");
  // Just the top level is listed: fonts/x.ttf lies deeper, and the folder itself is not a file.
  ASSERT_EQ(names.GetLength(), 1u);
  EXPECT_EQ(ruxal_test::Narrow(*names[0]), "big.bin");
  opener.EnumerateDirectories(names, L"");  // appends
  ASSERT_EQ(names.GetLength(), 2u);
  EXPECT_EQ(ruxal_test::Narrow(*names[1]), "fonts");
  // The capture has to exist before the failing call, which reports through the log and not by a
  // return value.
  ruxal_test::LogCapture log;
  SSystem::SStringArray none;
  opener.EnumerateFiles(none, L"fonts/*.png");  // a path, not a pattern
  EXPECT_EQ(none.GetLength(), 0u);
  ASSERT_EQ(log.Texts().size(), 1u);
  // Finding the prefix at position 0 checks the start alone, as the rest of the message may vary.
  EXPECT_EQ(log.Texts()[0].rfind("Asset enumeration failed: ", 0), 0u);
  AssetOpener topLevel("");
  topLevel.EnumerateFiles(none, L"");
  EXPECT_EQ(log.Texts().back(), "Packaged-asset directory enumeration is not supported by this SDL backend");
}

}  // namespace
