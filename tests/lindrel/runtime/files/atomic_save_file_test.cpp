// Staged save files: nothing reaches the destination before the commit, a discarded save leaves
// the old file, a failed or torn write blocks the commit, and an injected failure at each step of
// a commit keeps the old file and reports the failure.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string>

#include "lindrel/runtime/files/legacy_atomic_save_file.h"
#include "lindrel/runtime/files/save_destination.h"
#include "system/file/posix_io.h"
#include "tests/lindrel/runtime/support/save_folder.h"

namespace {

using runtime_test::ReadWholeFile;
using runtime_test::SaveFolder;
using runtime_test::WriteWholeFile;

// Runs saves against real files in a temporary folder and compares what the handle sees with what
// the destination holds. A LegacyAtomicSaveFile carries the position and passes its writes to a
// LegacyAtomicPath, whose staged copy replaces the destination at Close; ReplaceFrom commits by
// itself. Opening with kCreate starts from an empty stage, opening without it from a copy of the
// old file. For the failure cases InjectedIo swaps the process-wide I/O calls for those of Faults
// while it is in scope.
constexpr std::uint32_t kCreate = 1, kRead = 2, kWrite = 4;

// The path is moved into the handle, which becomes its sole owner, so dropping the returned
// pointer also closes the path. Gives null when the path cannot be opened; callers assert on that
// before use.
std::unique_ptr<LegacyAtomicSaveFile> OpenSave(const SaveFolder &folder, const std::string &name, std::uint32_t flags) {
  std::shared_ptr<LegacyAtomicPath> path = OpenLegacyAtomicPath(folder.Path(), folder / name, flags, nullptr);
  if (path == nullptr) return nullptr;
  return std::make_unique<LegacyAtomicSaveFile>(std::move(path), flags);
}

TEST(AtomicSaveFile, WritesReachTheDestinationOnlyAtClose) {
  SaveFolder folder;
  WriteWholeFile(folder / "slot.sav", "old save");
  auto file = OpenSave(folder, "slot.sav", kCreate | kRead | kWrite);
  ASSERT_NE(file, nullptr);
  const std::string data(100, 'n');
  EXPECT_EQ(file->Write(data.data(), 60), 60u);
  EXPECT_EQ(file->Write(data.data() + 60, 40), 40u);
  EXPECT_EQ(ReadWholeFile(folder / "slot.sav"), "old save");
  EXPECT_EQ(file->GetLength(), 100u);  // the handle sees what it staged
  EXPECT_TRUE(file->GetPath().Close());
  EXPECT_EQ(ReadWholeFile(folder / "slot.sav"), data);
  EXPECT_TRUE(folder.Temporaries().empty());
}

// Seeks a script asks for: from either end, never below 0, and a sum past the largest position
// leaves the position where it was.
TEST(AtomicSaveFile, SeeksStayInTheRangeOfPositions) {
  SaveFolder folder;
  WriteWholeFile(folder / "slot.sav", "0123456789");
  auto file = OpenSave(folder, "slot.sav", kRead | kWrite);
  ASSERT_NE(file, nullptr);
  // The file has 10 bytes, so 10-3 gives 7; the next seek works out to 7-100 and is held at 0.
  EXPECT_EQ(file->Seek(-3, BSLFileObject::kSeekEnd), 7u);
  EXPECT_EQ(file->Seek(-100, BSLFileObject::kSeekCurrent), 0u);
  EXPECT_EQ(file->Seek(INT64_MIN, BSLFileObject::kSeekEnd), 0u);
  EXPECT_EQ(file->Seek(5, 9), 0u) << "an unknown origin keeps the position";
  EXPECT_EQ(file->Seek(20, BSLFileObject::kSeekBegin), 20u) << "beyond the end is allowed";
  // 20 plus the largest signed value does not fit, so the position stays at 20. The next line
  // overflows in the same way from the length 10.
  EXPECT_EQ(file->Seek(INT64_MAX, BSLFileObject::kSeekCurrent), 20u);
  EXPECT_EQ(file->Seek(INT64_MAX, BSLFileObject::kSeekEnd), 20u);
}

TEST(AtomicSaveFile, CloseWithoutWritesEmptiesUnlessDiscarded) {
  SaveFolder folder;
  WriteWholeFile(folder / "a.sav", "old");
  WriteWholeFile(folder / "b.sav", "old");
  auto created = OpenSave(folder, "a.sav", kCreate | kWrite);
  ASSERT_NE(created, nullptr);
  // Nothing was written, yet the close commits the empty stage over "old".
  EXPECT_TRUE(created->GetPath().Close());
  EXPECT_EQ(ReadWholeFile(folder / "a.sav"), "");

  auto discarded = OpenSave(folder, "b.sav", kCreate | kWrite);
  ASSERT_NE(discarded, nullptr);
  discarded->Write("new", 3);
  // Must be set before the last handle goes, because that is what closes the path and would
  // otherwise commit "new".
  discarded->GetPath().SetDiscardOnClose(true);
  discarded.reset();  // the last handle closes the path
  EXPECT_EQ(ReadWholeFile(folder / "b.sav"), "old");
  EXPECT_TRUE(folder.Temporaries().empty());
}

TEST(AtomicSaveFile, DirectHandleStagesACopyAndReadsItsOwnWrites) {
  SaveFolder folder;
  WriteWholeFile(folder / "s.sav", "0123456789");
  auto file = OpenSave(folder, "s.sav", kRead | kWrite);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Seek(-1, BSLFileObject::kSeekEnd), 9u);
  char last = 0;
  EXPECT_EQ(file->Read(&last, 1), 1u);
  EXPECT_EQ(last, '9');
  file->Seek(2, BSLFileObject::kSeekBegin);
  EXPECT_EQ(file->Write("ab", 2), 2u);
  // Cuts at the current position: the write at 2 ended at 4, so the staged copy becomes "01ab"
  // while the destination keeps its ten bytes.
  EXPECT_EQ(file->SetEndOfFile(), 0);
  EXPECT_EQ(ReadWholeFile(folder / "s.sav"), "0123456789");
  char back[8] = {};
  file->Seek(-100, BSLFileObject::kSeekCurrent);  // clamps at 0
  // Asks for 8 bytes and gets the 4 that are left after the cut.
  EXPECT_EQ(file->Read(back, sizeof back), 4u);
  EXPECT_EQ(std::string(back, 4), "01ab");
  EXPECT_TRUE(file->GetPath().Close());
  EXPECT_EQ(ReadWholeFile(folder / "s.sav"), "01ab");
}

TEST(AtomicSaveFile, ReplaceFromKeepsThePrefixAndRefusesOffsetsPastTheEnd) {
  SaveFolder folder;
  WriteWholeFile(folder / "r.sav", "HEADERold-body");
  auto file = OpenSave(folder, "r.sav", kRead | kWrite);
  ASSERT_NE(file, nullptr);
  // The old file is 14 bytes long, so offset 15 would leave a gap. The refusal changes nothing and
  // leaves no temporary behind.
  EXPECT_FALSE(file->ReplaceFrom("x", 1, 15));
  EXPECT_EQ(ReadWholeFile(folder / "r.sav"), "HEADERold-body");
  EXPECT_TRUE(folder.Temporaries().empty());

  // Keeps the first 6 bytes and drops everything after them, so the file shrinks from 14 bytes to
  // 9. The destination has the new content before Close, and the position ends at 6+3=9.
  EXPECT_TRUE(file->ReplaceFrom("new", 3, 6));
  EXPECT_EQ(ReadWholeFile(folder / "r.sav"), "HEADERnew");
  EXPECT_EQ(file->GetPosition(), 9u);
  EXPECT_TRUE(folder.Temporaries().empty());
  EXPECT_TRUE(file->GetPath().Close());
}

TEST(AtomicSaveFile, ThumbnailsNeedAnUnsharedHandle) {
  SaveFolder folder;
  WriteWholeFile(folder / "t.sav", "old");
  auto file = OpenSave(folder, "t.sav", kRead | kWrite);
  ASSERT_NE(file, nullptr);
  std::unique_ptr<BSLFileObject> second(file->Duplicate());
  // Refused while a second writable handle shares the path; once that handle is gone the same call
  // gives null, meaning success.
  EXPECT_STREQ(file->StageThumbnail("BM", 2), "Cannot stage a thumbnail through duplicated writable handles");
  second.reset();
  EXPECT_EQ(file->StageThumbnail("BM", 2), nullptr);
  EXPECT_EQ(file->GetPosition(), 2u);
  // The thumbnail is staged only; the destination would change at the commit.
  EXPECT_EQ(ReadWholeFile(folder / "t.sav"), "old");
}

TEST(AtomicSaveFile, AnotherLetterCaseCreatedBeforeTheCommitIsReplaced) {
  SaveFolder folder;
  auto file = OpenSave(folder, "slot.sav", kCreate | kWrite);
  ASSERT_NE(file, nullptr);
  // Appears after the path was opened, so the commit has to look for an existing spelling again.
  // The save then goes into SLOT.SAV instead of adding a second file beside it, which needs a file
  // system that tells letter case apart.
  WriteWholeFile(folder / "SLOT.SAV", "other");
  file->Write("mine", 4);
  EXPECT_TRUE(file->GetPath().Close());
  EXPECT_EQ(ReadWholeFile(folder / "SLOT.SAV"), "mine");
  EXPECT_EQ(ReadWholeFile(folder / "slot.sav"), "<missing>");
}

// Injected failures: the calls fail when a row says so, counted per kind of call.
struct Faults {
  enum Call { kNone, kShortWrite, kFsyncFile, kRename, kFsyncFolder };
  // Static because the replacements are plain functions without an object to keep state in.
  static inline Call failing = kNone;
  static inline int pwriteCalls = 0;

  static ssize_t Pwrite(int fd, const void *data, size_t count, off_t offset) {
    // Calls are counted only in this mode. The first one gets through by half, for example 500 of
    // 1000 bytes, and each later one reports a full disk.
    if (failing == kShortWrite && ++pwriteCalls >= 2) {
      errno = ENOSPC;
      return -1;
    }
    // The first call writes only half: the next one, asked for the rest, fails.
    if (failing == kShortWrite && count > 1) count /= 2;
    return ::pwrite(fd, data, count, offset);
  }
  static int Fsync(int fd) {
    // Files and folders are flushed through the same call, so the descriptor's type decides which
    // of the two failures applies.
    struct stat status;
    const bool folder = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
    if ((failing == kFsyncFile && !folder) || (failing == kFsyncFolder && folder)) {
      errno = EIO;
      return -1;
    }
    return ::fsync(fd);
  }
  static int Rename(int fromFolder, const char *from, int toFolder, const char *to) {
    // Fails without renaming anything, so the destination name still leads to the old file.
    if (failing == kRename) {
      errno = EXDEV;
      return -1;
    }
    return ::renameat(fromFolder, from, toFolder, to);
  }
};

class InjectedIo {
 public:
  // Starts the call count at 0 again, so that each scope gets its own half write first.
  explicit InjectedIo(Faults::Call call) {
    Faults::failing = call;
    Faults::pwriteCalls = 0;
    io_.pwrite = Faults::Pwrite;
    io_.fsync = Faults::Fsync;
    io_.renameat = Faults::Rename;
    previous_ = SSystem::SetPosixIoForTesting(&io_);
  }
  ~InjectedIo() {
    // Puts back the earlier table while io_ still exists: members are destroyed after this body
    // has run.
    SSystem::SetPosixIoForTesting(previous_);
    Faults::failing = Faults::kNone;
  }

 private:
  SSystem::PosixIo io_;
  const SSystem::PosixIo *previous_ = nullptr;
};

TEST(AtomicSaveFile, AFailureAtAnyStepReportsItAndKeepsTheOldSave) {
  struct Row {
    const char *name;
    Faults::Call call;
    bool whole;          // ReplaceFrom, else two writes and Close
    bool newCopyKept;  // the rename happened before the failure
  };
  const Row rows[] = {
      {"short write, writes", Faults::kShortWrite, false, false},
      {"short write, whole save", Faults::kShortWrite, true, false},
      {"file fsync, writes", Faults::kFsyncFile, false, false},
      {"file fsync, whole save", Faults::kFsyncFile, true, false},
      {"rename, writes", Faults::kRename, false, false},
      {"rename, whole save", Faults::kRename, true, false},
      {"folder fsync, writes", Faults::kFsyncFolder, false, true},
      {"folder fsync, whole save", Faults::kFsyncFolder, true, true},
  };
  const std::string oldSave = "the previous good save";
  const std::string newSave(3000, 'N');
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    SaveFolder folder;
    WriteWholeFile(folder / "slot.sav", oldSave);
    auto file = OpenSave(folder, "slot.sav", row.whole ? kRead | kWrite : kCreate | kRead | kWrite);
    ASSERT_NE(file, nullptr);
    bool saved;
    {
      // The faults end with this scope, so dropping the handle below cleans up with the real
      // calls.
      InjectedIo io(row.call);
      if (row.whole) {
        saved = file->ReplaceFrom(newSave.data(), newSave.size(), 0);
      } else {
        const std::uint64_t first = file->Write(newSave.data(), 1000);
        const std::uint64_t second = file->Write(newSave.data() + 1000, 2000);
        // Close comes first, so the commit is tried even after a short write. The sum then also
        // demands that all 3000 bytes were accepted.
        saved = file->GetPath().Close() && first + second == newSave.size();
      }
    }
    EXPECT_FALSE(saved);
    file.reset();
    // When the folder flush fails, the rename has already taken place: the new save is visible,
    // but the call still reports failure because the flush did not succeed.
    EXPECT_EQ(ReadWholeFile(folder / "slot.sav"), row.newCopyKept ? newSave : oldSave);
    EXPECT_TRUE(folder.Temporaries().empty());
  }
}

TEST(AtomicSaveFile, ATornStageBlocksEverythingUntilACoveringStage) {
  SaveFolder folder;
  WriteWholeFile(folder / "slot.sav", "old");
  auto file = OpenSave(folder, "slot.sav", kCreate | kRead | kWrite);
  ASSERT_NE(file, nullptr);
  {
    InjectedIo io(Faults::kShortWrite);
    // Meant for bytes 4 to 12: the first call writes 4 of the 9 and the next one fails, which
    // leaves the range torn.
    EXPECT_FALSE(file->GetPath().StageAt("thumbnail", 9, 4));
  }
  // While the range is torn, writing, truncating and replacing the whole file are all refused,
  // even where they would not touch it.
  EXPECT_EQ(file->Write("x", 1), 0u);
  EXPECT_EQ(file->SetEndOfFile(), 1);
  EXPECT_FALSE(file->ReplaceFrom("x", 1, 0));
  EXPECT_FALSE(file->GetPath().StageAt("thumb", 5, 4));  // does not cover the torn range
  // Ten bytes from 3 reach to 12 and so cover all of 4 to 12, which lifts the block; "thumb" above
  // ended at 8.
  EXPECT_TRUE(file->GetPath().StageAt("-thumbnail", 10, 3));
  file->Seek(0, BSLFileObject::kSeekBegin);
  // Fills bytes 0 to 2, which the covering stage left open, so the commit yields "abc" followed
  // directly by "-thumbnail".
  EXPECT_EQ(file->Write("abc", 3), 3u);
  EXPECT_TRUE(file->GetPath().Close());
  EXPECT_EQ(ReadWholeFile(folder / "slot.sav"), "abc-thumbnail");
}

}  // namespace
