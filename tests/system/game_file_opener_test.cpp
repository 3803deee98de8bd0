/*
 * Checks that the game folder opener serves reads through shared readers with positions of their
 * own, records files that were not found, refuses paths that leave its folder and feeds the file
 * counters. The fixture puts one ten-byte file in a temporary game folder and registers that
 * folder as a confinement root, and most tests open that file through a GameFileOpener. The miss
 * list, the counters and the roots are shared by the whole process, so tests clear or set them
 * before relying on them.
 */
#include "system/file/game_file_opener.h"

#include <SDL3/SDL_error.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "file_test_support.h"
#include "fake_clock.h"
#include "log_capture.h"
#include "system/file/file_metrics.h"
#include "system/file/game_file_miss_log.h"
#include "system/file/s_memory_reference_file.h"
#include "system/file/shared_read_file.h"

namespace {

using kestrin::platform::sdl::ClearRecentFileMisses;
using kestrin::platform::sdl::GetRecentFileMisses;
using kestrin::platform::sdl::RecordFileMiss;

// Takes every warning captured so far, in order and not just those about misses. Comparing the
// whole list therefore also catches a warning that should not be there.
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
  // An absolute path is reduced to its file name, while a storage address stays whole and a
  // relative path keeps its folder with backslashes turned into slashes. A blank path leaves no
  // entry at all.
  RecordFileMiss("/games/x/data/file.png");
  RecordFileMiss("/games/y/other/file.png");  // the same key: the file name alone
  RecordFileMiss("storage://game/a.png");
  RecordFileMiss("image\\a.png");
  RecordFileMiss(std::string(300, 'n'));
  RecordFileMiss("  \t");
  // A long key of three-byte characters is cut before the character that byte 256 splits.
  std::string kana;
  // 100 characters of 3 bytes make 300 bytes. Byte 256 is the first byte of the 86th character, so
  // the cut falls at 255 and keeps 85 whole ones.
  for (int i = 0; i < 100; ++i) kana += "\xe3\x81\x82";
  RecordFileMiss(kana);
  EXPECT_EQ(MissWarnings(log),
            (std::vector<std::string>{"[vfs:miss] file.png", "[vfs:miss] storage://game/a.png",
                                      "[vfs:miss] image/a.png", "[vfs:miss] " + std::string(256, 'n'),
                                      "[vfs:miss] " + kana.substr(0, 255)}));
  // The 32 new keys push out the five recorded above, which leaves other0 as the oldest, at the
  // front.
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
  // The base class must run first, since Path needs its folder. Its writable root is then replaced
  // by the game folder as a read root, so a test that opens for writing has to set the roots
  // again.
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
  // A reader refuses changes through return values: no bytes written, and -1 for a new end.
  EXPECT_EQ(file->Write("x", 1), 0u);
  EXPECT_EQ(file->SetEndOfFile(), -1);
  // Offset 10 from the end of ten bytes is position 20, where a read finds nothing and returns 0.
  EXPECT_EQ(file->Seek(10, SSystem::SeekEnd), 20u);  // past the end is allowed
  char c;
  EXPECT_EQ(file->Read(&c, 1), 0u);
  EXPECT_EQ(file->Seek(4, SSystem::SeekBegin), 4u);
  // 4 - 5 would be -1. Positions are unsigned, so the largest value serves as the failure result.
  EXPECT_EQ(file->Seek(-5, SSystem::SeekCurrent), UINT64_MAX);  // before the start fails...
  EXPECT_EQ(file->GetPosition(), 4u);                           // ...and keeps the position
  // 4 plus the largest signed 64-bit number does not fit in a signed position, so the seek must
  // fail instead of wrapping round.
  EXPECT_EQ(file->Seek(INT64_MAX, SSystem::SeekCurrent), UINT64_MAX);  // past the largest position
  EXPECT_EQ(file->Seek(1, 7), UINT64_MAX);                             // no such origin
  EXPECT_EQ(file->GetPosition(), 4u);
  delete file;

  ruxal_test::LogCapture log;
  // Both opens fail, but the second finds its key already listed and logs nothing. The fixture
  // emptied the list, so the first is sure to log.
  EXPECT_EQ(opener.OpenFile(ruxal_test::W(game_ + "/data/missing.png").c_str(), SSystem::OpenRead), nullptr);
  EXPECT_EQ(opener.OpenFile(ruxal_test::W(game_ + "/data/missing.png").c_str(), SSystem::OpenRead), nullptr);
  EXPECT_EQ(MissWarnings(log), std::vector<std::string>{"[vfs:miss] missing.png"});

  // Opens that write are neither shared readers nor misses (in a folder that may be written).
  SSystem::SetConfinementRoots({}, {game_});
  const uint64_t readWrite = SSystem::OpenRead | SSystem::OpenWrite;
  SSystem::SFileInterface *written = opener.OpenFile(ruxal_test::W(game_ + "/data/file.bin").c_str(), readWrite);
  ASSERT_NE(written, nullptr);
  EXPECT_STRNE(static_cast<SSystem::SFileOpener *>(written)->GetClassName(),
               "kestrin::platform::sdl::SharedReadFile");
  delete written;
  // This open fails like the one for missing.png, yet because it asks for writing neither the log
  // nor the list gains an entry.
  EXPECT_EQ(opener.OpenFile(ruxal_test::W(game_ + "/data/absent.png").c_str(), readWrite), nullptr);
  EXPECT_EQ(MissWarnings(log), std::vector<std::string>{"[vfs:miss] missing.png"});
  EXPECT_EQ(GetRecentFileMisses(), std::vector<std::string>{"missing.png"});
}

TEST_F(GameFileOpenerTest, ReadersShareOneFileAtTheirOwnPositions) {
  kestrin::platform::sdl::GameFileOpener opener(game_);
  SSystem::SFileInterface *first = opener.OpenFile(ruxal_test::W(game_ + "/data/file.bin").c_str(), 0x02);
  ASSERT_NE(first, nullptr);
  char buffer[4];
  ASSERT_EQ(first->Read(buffer, 3), 3u);
  // The duplicate starts at the position of its source, 3, and moves on its own from there.
  SSystem::SFileInterface *second = first->Duplicate();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetPosition(), 3u);
  std::string a, b;
  // Both threads read at the same time. With one common position the seven remaining bytes would
  // be split between them; with separate ones each gets all seven.
  std::thread t1([&] { a = ruxal_test::ReadAll(first); });
  std::thread t2([&] { b = ruxal_test::ReadAll(second); });
  // Both joins must come before the strings are compared and before the first reader is deleted.
  t1.join();
  t2.join();
  EXPECT_EQ(a, "3456789");
  EXPECT_EQ(b, "3456789");
  delete first;  // the shared file lives on with the second reader
  second->Seek(0, SSystem::SeekBegin);
  EXPECT_EQ(ruxal_test::ReadAll(second), "0123456789");
  delete second;
}

// A stream that claims one byte more than it was asked for.
class OverReportingFile : public SSystem::SMemoryReferenceFile {
 public:
  using SMemoryReferenceFile::SMemoryReferenceFile;
  // A request for 4 bytes copies 4 and reports 5, and at the end of the data it still reports 1.
  uint64_t Read(void *buffer, uint64_t count) override { return SMemoryReferenceFile::Read(buffer, count) + 1; }
};

TEST(SharedReadFile, AnImpossibleReadCountIsReportedAndReadsNothing) {
  char bytes[] = "0123456789";
  SSystem::SFileInterface *file =
      kestrin::platform::sdl::SharedReadFile::WrapForReading(new OverReportingFile(bytes, 10), SSystem::OpenRead);
  ASSERT_NE(file, nullptr);
  ruxal_test::LogCapture log;
  // Clears older error text so that the comparison below can only match a message set by this
  // read.
  SDL_ClearError();
  char buffer[4] = {};
  EXPECT_EQ(file->Read(buffer, 4), 0u);
  // The false count of 5 must not be added to the position either.
  EXPECT_EQ(file->GetPosition(), 0u);
  EXPECT_STREQ(SDL_GetError(), "Game stream returned an invalid read count");
  std::vector<std::string> errors;
  for (const ruxal_test::LogLine &line : log.Lines()) {
    if (line.priority == SDL_LOG_PRIORITY_ERROR) errors.push_back(line.text);
  }
  EXPECT_EQ(errors, std::vector<std::string>{"Game folder: Game stream returned an invalid read count"});
  delete file;
}

// The path text begins with the game folder, so comparing unresolved text would let it through:
// the link has to be followed before the check. IsExisting applies the same limit, so it does not
// reveal the file either.
TEST_F(GameFileOpenerTest, LinksLeadingOutOfTheFolderAreRefused) {
  ruxal_test::WriteFileBytes(Path("outside/secret.txt"), "secret");
  std::filesystem::create_directory_symlink(Path("outside"), game_ + "/link");
  // Even with the outside folder among the writable roots, the game opener keeps to its own.
  SSystem::SetConfinementRoots({game_}, {Path("outside")});
  kestrin::platform::sdl::GameFileOpener opener(game_);
  EXPECT_EQ(opener.OpenFile(ruxal_test::W(game_ + "/link/secret.txt").c_str(), SSystem::OpenRead), nullptr);
  EXPECT_FALSE(opener.IsExisting(ruxal_test::W(game_ + "/link/secret.txt").c_str()));
}

// With collection on, every duplicate, read, seek and length of a game-folder reader is
// counted with its bytes and time (each SDL clock reading here advances 1 ms); a reader over a
// reader counts once; with collection off nothing moves. The report logs the four counters.
TEST_F(GameFileOpenerTest, CountersFollowTheReadersWhileCollectionIsOn) {
  using kestrin::platform::sdl::FileMetrics;
  FileMetrics &metrics = kestrin::platform::sdl::GetFileMetrics();
  kestrin::platform::sdl::GameFileOpener opener(game_);
  SSystem::SFileInterface *file = opener.OpenFile(ruxal_test::W(game_ + "/data/file.bin").c_str(), 0x02);
  ASSERT_NE(file, nullptr);
  char buffer[8];
  ASSERT_EQ(file->Read(buffer, 4), 4u);
  // Earlier reads in this process must not have been counted, including the one just made.
  EXPECT_EQ(kestrin::platform::sdl::CopyFileMetrics().read.calls, 0u) << "counted while off";
  {
    ruxal_test::FakeClock clock(1000000);
    metrics.enabled = true;
    // Four of the ten bytes are already read, so a request for 8 delivers 6. The counter takes the
    // bytes delivered, not those asked for.
    EXPECT_EQ(file->Read(buffer, 8), 6u);
    EXPECT_EQ(file->Seek(1, SSystem::SeekBegin), 1u);
    EXPECT_EQ(file->GetLength(), 10u);
    SSystem::SFileInterface *copy = file->Duplicate();
    // A reader over this reader: its calls reach the inner one, which must not count again.
    SSystem::SFileInterface *outer = kestrin::platform::sdl::SharedReadFile::WrapForReading(copy, 0x02);
    // If wrapping gave back the same reader there would be no second layer, and the check against
    // double counting would prove nothing.
    ASSERT_NE(outer, copy);
    EXPECT_EQ(outer->Read(buffer, 2), 2u);
    ruxal_test::LogCapture log;
    kestrin::platform::sdl::ReportStartupIO("probe", L"x.kva");
    // Switched off before the next read, whose single byte must not show up in the totals below.
    metrics.enabled = false;
    EXPECT_EQ(file->Read(buffer, 1), 1u);
    delete outer;
    const kestrin::platform::sdl::FileMetricsRecord seen = kestrin::platform::sdl::CopyFileMetrics();
    // Two reads of 6 and 2 bytes make 8. The read through the outer reader reaches the inner one
    // as well but counts as one call.
    EXPECT_EQ(seen.read.calls, 2u);
    EXPECT_EQ(seen.read.bytes, 8u);
    EXPECT_EQ(seen.seek.calls, 1u);
    EXPECT_EQ(seen.length.calls, 1u);
    EXPECT_EQ(seen.duplicate.calls, 1u);
    // The clock moves 1 ms per reading, so the start and end of a call are at least 1 ms apart and
    // two calls take at least 2 ms. These are lower bounds, so extra clock readings do no harm.
    EXPECT_GE(seen.read.total_ns, 2000000u);
    EXPECT_GE(seen.read.longest_ns, 1000000u);
    EXPECT_LE(seen.read.longest_ns, seen.read.total_ns);
    const std::vector<std::string> lines = log.Texts();
    // The capture began just before the report, so it holds one line per counter, in the order
    // duplicate, read, seek, length.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("phase=probe path=x.kva operation=duplicate calls=1 bytes=0 total_ms="), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("operation=read calls=2 bytes=8 total_ms="), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("operation=seek calls=1"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("operation=length calls=1"), std::string::npos) << lines[3];
  }
  ruxal_test::LogCapture quiet;
  // With collection off the report writes nothing, even though the counters still hold values. A
  // null path is accepted here.
  kestrin::platform::sdl::ReportStartupIO("off", nullptr);
  EXPECT_TRUE(quiet.Texts().empty());
  delete file;
}

}  // namespace
