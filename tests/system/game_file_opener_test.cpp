#include "system/file/game_file_opener.h"

#include <SDL3/SDL_error.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "file_test_support.h"
#include "log_capture.h"
#include "system/file/game_file_miss_log.h"
#include "system/file/shared_read_file.h"

namespace {

using kestrin::platform::sdl::ClearRecentFileMisses;
using kestrin::platform::sdl::GetRecentFileMisses;
using kestrin::platform::sdl::RecordFileMiss;

std::vector<std::string> MissWarnings(ruxal_test::LogCapture &log) {
  std::vector<std::string> out;
  for (const ruxal_test::LogLine &line : log.Lines()) {
    if (line.priority == SDL_LOG_PRIORITY_WARN) out.push_back(line.text);
  }
  return out;
}

TEST(FileMissLog, KeysAreLoggedOnceAndTheLastThirtyTwoKept) {
  ClearRecentFileMisses();
  ruxal_test::LogCapture log;
  RecordFileMiss("/games/x/data/file.png");
  RecordFileMiss("/games/y/other/file.png");  // the same key: the file name alone
  RecordFileMiss("storage://game/a.png");
  RecordFileMiss("image\\a.png");
  RecordFileMiss(std::string(300, 'n'));
  RecordFileMiss("  \t");
  EXPECT_EQ(MissWarnings(log),
            (std::vector<std::string>{"[vfs:miss] file.png", "[vfs:miss] storage://game/a.png",
                                      "[vfs:miss] image/a.png", "[vfs:miss] " + std::string(256, 'n')}));
  for (int i = 0; i < 32; ++i) RecordFileMiss("other" + std::to_string(i));
  const std::vector<std::string> listed = GetRecentFileMisses();
  ASSERT_EQ(listed.size(), 32u);
  EXPECT_EQ(listed.front(), "other0");
  RecordFileMiss("/games/x/data/file.png");  // forgotten by now: logged again
  EXPECT_EQ(MissWarnings(log).back(), "[vfs:miss] file.png");
  ClearRecentFileMisses();
  EXPECT_TRUE(GetRecentFileMisses().empty());
}

class GameFileOpenerTest : public ruxal_test::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    game_ = Path("game");
    ruxal_test::WriteFileBytes(game_ + "/data/file.bin", "0123456789");
    SSystem::SetConfinementRoots({game_}, {});
    ClearRecentFileMisses();
  }
  std::string game_;
};

TEST_F(GameFileOpenerTest, ReadOpensAreSharedReadersAndMissesAreRecorded) {
  kestrin::platform::sdl::GameFileOpener opener(game_);
  SSystem::SFileInterface *file = opener.OpenFile(ruxal_test::W(game_ + "/data/file.bin").c_str(), 0x12);
  ASSERT_NE(file, nullptr);
  EXPECT_STREQ(static_cast<SSystem::SFileOpener *>(file)->GetClassName(),
               "kestrin::platform::sdl::SharedReadFile");
  EXPECT_EQ(file->Write("x", 1), 0u);
  EXPECT_EQ(file->SetEndOfFile(), -1);
  EXPECT_EQ(file->Seek(10, SSystem::SeekEnd), 20u);  // past the end is allowed
  char c;
  EXPECT_EQ(file->Read(&c, 1), 0u);
  EXPECT_EQ(file->Seek(4, SSystem::SeekBegin), 4u);
  EXPECT_EQ(file->Seek(-5, SSystem::SeekCurrent), 0u);  // before the start fails...
  EXPECT_EQ(file->GetPosition(), 4u);                  // ...and keeps the position
  delete file;

  ruxal_test::LogCapture log;
  EXPECT_EQ(opener.OpenFile(ruxal_test::W(game_ + "/data/missing.png").c_str(), SSystem::OpenRead), nullptr);
  EXPECT_EQ(opener.OpenFile(ruxal_test::W(game_ + "/data/missing.png").c_str(), SSystem::OpenRead), nullptr);
  EXPECT_EQ(MissWarnings(log), std::vector<std::string>{"[vfs:miss] missing.png"});
}

TEST_F(GameFileOpenerTest, ReadersShareOneFileAtTheirOwnPositions) {
  kestrin::platform::sdl::GameFileOpener opener(game_);
  SSystem::SFileInterface *first = opener.OpenFile(ruxal_test::W(game_ + "/data/file.bin").c_str(), 0x02);
  ASSERT_NE(first, nullptr);
  char buffer[4];
  ASSERT_EQ(first->Read(buffer, 3), 3u);
  SSystem::SFileInterface *second = first->Duplicate();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetPosition(), 3u);
  std::string a, b;
  std::thread t1([&] { a = ruxal_test::ReadAll(first); });
  std::thread t2([&] { b = ruxal_test::ReadAll(second); });
  t1.join();
  t2.join();
  EXPECT_EQ(a, "3456789");
  EXPECT_EQ(b, "3456789");
  delete first;  // the shared file lives on with the second reader
  second->Seek(0, SSystem::SeekBegin);
  EXPECT_EQ(ruxal_test::ReadAll(second), "0123456789");
  delete second;
}

TEST_F(GameFileOpenerTest, LinksLeadingOutOfTheFolderAreRefused) {
  ruxal_test::WriteFileBytes(Path("outside/secret.txt"), "secret");
  std::filesystem::create_directory_symlink(Path("outside"), game_ + "/link");
  // Even with the outside folder among the writable roots, the game opener keeps to its own.
  SSystem::SetConfinementRoots({game_}, {Path("outside")});
  kestrin::platform::sdl::GameFileOpener opener(game_);
  EXPECT_EQ(opener.OpenFile(ruxal_test::W(game_ + "/link/secret.txt").c_str(), SSystem::OpenRead), nullptr);
  EXPECT_FALSE(opener.IsExisting(ruxal_test::W(game_ + "/link/secret.txt").c_str()));
}

}  // namespace
