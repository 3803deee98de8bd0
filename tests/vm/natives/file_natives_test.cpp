/*
 * Runs the file natives against real files in two host folders: storage, where changes are
 * allowed, and the game folder, where they are refused. NewOpen leaves an object address in R0,
 * which the tests pass as the first slot of the other methods or turn into the C++ object with
 * ObjectAt. A bad pointer comes back from Call as an error text, while a refused or failed file
 * operation gives an empty text and a status in R0. Results are then checked from the host side
 * too, since a status alone would not show what happened on disk. Some effects appear only when
 * RemoveObject releases the object.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "vm/natives/files/file_object.h"
#include "system/file/s_file_interface.h"
#include "system/file/s_smart_buffer.h"
#include "system/platform/system_paths.h"
#include "tests/support/failed_saves.h"
#include "tests/vm/natives/native_call_fixture.h"

namespace {

class FileNativesTest : public vmtest::NativeCallTest {
 protected:
  // NewOpen of a host path; the object's address (0 when nothing opened).
  uint64_t Open(const std::string &path, uint64_t flags) {
    // An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value.
    // The test goes on after a failure, so callers check the address against 0 themselves.
    EXPECT_EQ(Call(L"SSystem_File_NewOpen", {Text(Units(path)), flags}), L"");
    return R0();
  }
};

TEST_F(FileNativesTest, NewOpenGivesAnObjectOnlyForAFileThatOpens) {
  WriteHostFile(StoragePath("present.txt"), "abc");
  struct Row {
    const char *name;
    std::string path;  // empty: a null path
    uint64_t flags;
    bool opened;
  } rows[] = {
      {"missing without create", StoragePath("missing.txt"), 0x2, false},
      {"null path", "", 0x2, false},
      {"existing", StoragePath("present.txt"), 0x2, true},
      {"created", StoragePath("new.txt"), 0x1 | 0x4, true},
      {"created in the game folder", GamePath("new.txt"), 0x1 | 0x4, false},
  };
  for (const Row &row : rows) {
    // R0 starts non-zero, so a row that must not open passes only if the native itself writes 0.
    SetR0(77);
    // An empty path in the table becomes a null pointer, not the address of an empty string.
    const uint64_t path = row.path.empty() ? 0 : Text(Units(row.path));
    EXPECT_EQ(Call(L"SSystem_File_NewOpen", {path, row.flags}), L"") << row.name;
    EXPECT_EQ(R0() != 0, row.opened) << row.name;
    // A non-zero answer is not enough: the address must also resolve to an object that offers the
    // file interface.
    if (row.opened) { EXPECT_NE(ObjectAt<SSystem::SFileInterface>(R0()), nullptr) << row.name; }
  }
  // The refused creation must not leave an empty file behind in the game folder.
  EXPECT_FALSE(std::filesystem::exists(GamePath("new.txt")));
  const uint64_t cut = ExactBlock(4);
  // The address lies just past a 4-byte block, so the path cannot be read. That raises an error
  // text, whereas a null path above merely opens nothing.
  EXPECT_EQ(Call(L"SSystem_File_NewOpen", {cut + 4, 2}), L"invalid pointer for pszFilePath at File::NewOpen");
}

TEST_F(FileNativesTest, ReadAndWriteCheckTheirBufferOnlyForBytesThatMove) {
  // Opened for creating, reading and writing, so the one object serves the whole test and its
  // position carries over from call to call.
  const uint64_t file = Open(StoragePath("data.bin"), 0x1 | 0x2 | 0x4);
  ASSERT_NE(file, 0u);
  const uint64_t buffer = ExactBlock(8);
  std::memcpy(vmtest::Bytes(Context(), buffer, 8), "12345678", 8);

  SetR0(9);
  EXPECT_EQ(Call(L"SSystem_File_Read", {file, 0x0700FFFF00000000ull, 0}), L"");
  EXPECT_EQ(R0(), 0u);  // nothing to move: the bad buffer is never looked at
  SetR0(9);
  // Nine bytes do not fit in the 8-byte block. The error comes with R0 set to 0, so a caller that
  // looks only at the count sees that nothing was read.
  EXPECT_EQ(Call(L"SSystem_File_Read", {file, buffer, 9}), L"invalid buffer pointer at File::Read");
  EXPECT_EQ(R0(), 0u);
  // Only 4 bytes remain after buffer + 4, so a write of 5 is refused as a whole and not shortened
  // to what is there.
  EXPECT_EQ(Call(L"SSystem_File_Write", {file, buffer + 4, 5}), L"invalid buffer pointer at File::Write");

  EXPECT_EQ(Call(L"SSystem_File_Write", {file, buffer, 8}), L"");
  EXPECT_EQ(R0(), 8u);
  // The third slot selects the origin: 0 counts from the start of the file, and 2, used further
  // down, from its end.
  EXPECT_EQ(Call(L"SSystem_File_Seek", {file, 2, 0}), L"");
  EXPECT_EQ(R0(), 2u);
  const uint64_t in = Block(8);
  EXPECT_EQ(Call(L"SSystem_File_Read", {file, in, 8}), L"");
  // From position 2 of an 8-byte file only 6 bytes are left, so a request for 8 is answered with
  // the shorter count and no error.
  EXPECT_EQ(R0(), 6u);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(vmtest::Bytes(Context(), in, 6)), 6), "345678");
  EXPECT_EQ(Call(L"SSystem_File_Seek", {file, 0, 2}), L"");
  // The end is at 8, the length of the one accepted write; the refused write of 5 bytes added
  // nothing to the file.
  EXPECT_EQ(R0(), 8u);
  EXPECT_EQ(Call(L"SSystem_File_IsSeekable", {file}), L"");
  EXPECT_EQ(R0(), ~uint64_t{0});

  // An object that holds no file answers every method with its this-pointer message, and a
  // duplicate of it is no object.
  const uint64_t empty = New(L"SSystem_File");
  EXPECT_EQ(Call(L"SSystem_File_GetLength", {empty}), L"invalid this pointer at File::GetLength");
  EXPECT_EQ(Call(L"SSystem_File_Read", {0, in, 1}), L"invalid this pointer at File::Read");
  // Set to a non-zero value so that the 0 below must come from Duplicate.
  SetR0(5);
  EXPECT_EQ(Call(L"SSystem_File_Duplicate", {empty}), L"");
  EXPECT_EQ(R0(), 0u);
}

TEST_F(FileNativesTest, ListingsHandBackEveryEntryOfTheFolder) {
  std::filesystem::create_directories(StoragePath("empty"));
  std::filesystem::create_directories(StoragePath("full/sub"));
  WriteHostFile(StoragePath("full/a.txt"), "a");
  const uint64_t list = Block(16);
  EXPECT_EQ(Call(L"SSystem_File_ListDirectories", {list, Text(Units(StoragePath("empty")))}), L"");
  auto names = RecordTexts(list);
  // Sorted before comparing, so the test does not depend on the order in which the folder is read.
  std::sort(names.begin(), names.end());
  // Even an empty folder lists the entries for itself and its parent.
  EXPECT_EQ(names, (std::vector<std::u16string>{u".", u".."}));

  EXPECT_EQ(Call(L"SSystem_File_ListFiles", {list, Text(Units(StoragePath("full")))}), L"");
  // The same record is used again: the directory names from before are gone, and the folder "sub"
  // is not counted among the files.
  EXPECT_EQ(RecordTexts(list), (std::vector<std::u16string>{u"a.txt"}));
  EXPECT_EQ(Call(L"SSystem_File_ListFiles", {list, Text(Units(StoragePath("none")))}), L"");
  // A folder that does not exist empties the list, so the "a.txt" of the previous call cannot be
  // mistaken for its content.
  EXPECT_TRUE(RecordTexts(list).empty());
  // Outside the host's folders nothing is listed.
  EXPECT_EQ(Call(L"SSystem_File_ListDirectories", {list, Text(u"/")}), L"");
  EXPECT_TRUE(RecordTexts(list).empty());
}

TEST_F(FileNativesTest, PathChangesStayInsideTheWritableFolders) {
  WriteHostFile(GamePath("keep.txt"), "k");
  WriteHostFile(StoragePath("old.txt"), "o");
  // A sibling of the test's root that carries the root's own name, so tests running with different
  // roots do not meet in the same file.
  const std::string outside = std::filesystem::path(root_).parent_path().string() + "/outside_" +
                              std::filesystem::path(root_).filename().string();
  WriteHostFile(outside, "x");
  // The rows run in order and build on each other: "made" is created and then removed, and
  // "old.txt" must survive the refused rename so that the next row can rename it to "new.txt",
  // which the last row removes. A result of 0 means done and 1 means refused.
  struct Row {
    const char *name;
    const wchar_t *native;
    std::string first, second;
    uint64_t result;
  } rows[] = {
      {"remove a parent path", L"SSystem_File_RemoveFile", "../x", "", 1},
      {"remove outside the roots", L"SSystem_File_RemoveFile", outside, "", 1},
      {"remove in the game folder", L"SSystem_File_RemoveFile", GamePath("keep.txt"), "", 1},
      {"directory in the game folder", L"SSystem_File_CreateDirectory", GamePath("made"), "", 1},
      {"directory in storage", L"SSystem_File_CreateDirectory", StoragePath("made"), "", 0},
      {"remove that directory", L"SSystem_File_RemoveDirectory", StoragePath("made"), "", 0},
      {"rename out of storage", L"SSystem_File_RenameFile", StoragePath("old.txt"), outside + ".2", 1},
      {"rename inside storage", L"SSystem_File_RenameFile", StoragePath("old.txt"), StoragePath("new.txt"), 0},
      {"remove in storage", L"SSystem_File_RemoveFile", StoragePath("new.txt"), "", 0},
  };
  for (const Row &row : rows) {
    // Natives that take a single path get 0 in the second slot.
    const uint64_t second = row.second.empty() ? 0 : Text(Units(row.second));
    EXPECT_EQ(Call(row.native, {Text(Units(row.first)), second}), L"") << row.name;
    EXPECT_EQ(R0(), row.result) << row.name;
  }
  // The refused rows are confirmed on disk: the files are still there and the game folder has no
  // new directory.
  EXPECT_TRUE(std::filesystem::exists(GamePath("keep.txt")));
  EXPECT_TRUE(std::filesystem::exists(outside));
  EXPECT_FALSE(std::filesystem::exists(GamePath("made")));
  EXPECT_FALSE(std::filesystem::exists(StoragePath("new.txt")));
  // This file lies beside the root and not in it, so the test deletes it itself.
  std::filesystem::remove(outside);
}

TEST_F(FileNativesTest, SavedOpenFileComesBackAtItsPositionWithoutBeingCut) {
  WriteHostFile(StoragePath("ten.bin"), "0123456789");
  const uint64_t address = Open(StoragePath("ten.bin"), 0x1 | 0x2 | 0x4 | 0x80);
  ASSERT_NE(address, 0u);
  const uint64_t data = Block(10);
  std::memcpy(vmtest::Bytes(Context(), data, 10), "0123456789", 10);
  // The ten bytes are written through the object, so the content does not rest on what opening
  // with the create flag left in the file.
  ASSERT_EQ(Call(L"SSystem_File_Write", {address, data, 10}), L"");
  ASSERT_EQ(Call(L"SSystem_File_Seek", {address, 4, 0}), L"");
  auto *file = ObjectAt<BVSMovena2::FileObject>(address);
  ASSERT_NE(file, nullptr);
  SSystem::SSmartBuffer stream;
  ASSERT_EQ(file->SaveObject(&stream, machine_.get(), Context()), 0);
  // Rewound so that loading starts at the beginning of the saved record; the same is done again
  // below for the second load.
  stream.Seek(0, SSystem::SeekBegin);

  BVSMovena2::FileObject loaded;
  ASSERT_EQ(loaded.LoadObject(&stream, machine_.get(), Context()), 0);
  ASSERT_NE(loaded.GetFile(), nullptr);
  // The flags come back complete, 0x1 + 0x2 + 0x4 + 0x80 = 0x87, including the create flag. The
  // checks below show that the file kept its ten bytes all the same.
  EXPECT_EQ(loaded.GetOpenFlags(), 0x87u);
  // The position is part of the saved state: 4, where the Seek before saving left it.
  EXPECT_EQ(loaded.GetFile()->GetPosition(), 4u);
  EXPECT_EQ(ReadHostFile(StoragePath("ten.bin")), "0123456789");

  // A saved path that no longer opens loads as an empty object; a short record fails.
  std::filesystem::remove(StoragePath("ten.bin"));
  stream.Seek(0, SSystem::SeekBegin);
  BVSMovena2::FileObject gone;
  // The load itself succeeds with 0, so one deleted file does not make restoring the object fail;
  // GetFile is null afterwards.
  ASSERT_EQ(gone.LoadObject(&stream, machine_.get(), Context()), 0);
  EXPECT_EQ(gone.GetFile(), nullptr);
  SSystem::SSmartBuffer shortRecord;
  // The length word announces 40 but only 6 bytes follow, so the path cannot be read in full and
  // the load answers 1.
  const uint32_t length = 40;
  shortRecord.Write(&length, 4);
  shortRecord.Write(u"abc", 6);
  shortRecord.Seek(0, SSystem::SeekBegin);
  EXPECT_EQ(gone.LoadObject(&shortRecord, machine_.get(), Context()), 1);
  // A length of all ones is the saved form of no path: an empty object, not a failure.
  SSystem::SSmartBuffer noPath;
  const uint32_t none = 0xFFFFFFFF;
  noPath.Write(&none, 4);
  noPath.Seek(0, SSystem::SeekBegin);
  // The object whose load has just failed is used again and can still be loaded.
  EXPECT_EQ(gone.LoadObject(&noPath, machine_.get(), Context()), 0);
  EXPECT_EQ(gone.GetFile(), nullptr);
}

// A duplicate has no path of its own: it saves as an empty object (its length word alone) and
// so never reopens a file when the heap is read back.
TEST_F(FileNativesTest, DuplicateSavesAsAnEmptyObject) {
  WriteHostFile(StoragePath("dup.bin"), "abc");
  const uint64_t address = Open(StoragePath("dup.bin"), 0x2);
  ASSERT_NE(address, 0u);
  ASSERT_EQ(Call(L"SSystem_File_Duplicate", {address}), L"");
  auto *copy = ObjectAt<BVSMovena2::FileObject>(R0());
  ASSERT_NE(copy, nullptr);
  // The duplicate does hold an open file, so the 4-byte record below comes from its missing path
  // and not from an empty object.
  ASSERT_NE(copy->GetFile(), nullptr);
  // The flags of the original, 0x2, are not carried over to the duplicate.
  EXPECT_EQ(copy->GetOpenFlags(), 0u);
  SSystem::SSmartBuffer stream;
  ASSERT_EQ(copy->SaveObject(&stream, machine_.get(), Context()), 0);
  EXPECT_EQ(stream.GetLength(), 4u);
}

TEST_F(FileNativesTest, StateAndTimeQueriesFillTheirRecords) {
  WriteHostFile(StoragePath("state.txt"), "12345");
  const uint64_t state = Block(64);
  EXPECT_EQ(Call(L"SSystem_File_QueryFileState", {Text(Units(StoragePath("state.txt"))), state}), L"");
  EXPECT_EQ(R0(), 0u);
  uint64_t size = 0;
  // The file size is a 64-bit value at offset 8 of the 64-byte state record; 5 is the length of
  // "12345".
  std::memcpy(&size, vmtest::Bytes(Context(), state, 64) + 8, 8);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(Call(L"SSystem_File_QueryFileState", {Text(u"x"), ExactBlock(63)}),
            L"invalid pointer for state at File::QueryFileState");
  EXPECT_EQ(Call(L"SSystem_File_IsExistingFile", {Text(Units(StoragePath("state.txt")))}), L"");
  // This query answers all ones for yes, while the status natives around it answer 0 for success.
  EXPECT_EQ(R0(), ~uint64_t{0});

  const uint64_t file = Open(StoragePath("state.txt"), 2);
  const uint64_t time = Block(16);
  EXPECT_EQ(Call(L"SSystem_File_GetFileTime", {file, time}), L"");
  EXPECT_EQ(R0(), 0u);
  uint16_t year = 0;
  std::memcpy(&year, vmtest::Bytes(Context(), time, 2), 2);
  // The record begins with the year as a 16-bit value. The file was written moments ago, so only a
  // lower bound can be tested.
  EXPECT_GE(year, 2020);
  EXPECT_EQ(Call(L"SSystem_File_SetFileTime", {file, time}), L"");
  // The file is open for reading only, and the status is 1 although the record is the one
  // GetFileTime just filled.
  EXPECT_EQ(R0(), 1u);

  // Without a record there is nothing to fill: the status is 1.
  EXPECT_EQ(Call(L"SSystem_File_GetFileTime", {file, 0}), L"");
  EXPECT_EQ(R0(), 1u);
  EXPECT_EQ(Call(L"SSystem_File_QueryFileState", {Text(Units(StoragePath("state.txt"))), 0}), L"");
  EXPECT_EQ(R0(), 1u);
  EXPECT_EQ(Call(L"SSystem_File_GetDefaultDirectory", {0, Text(u"AppData"), 0}), L"");
  EXPECT_EQ(R0(), 1u);
  // A folder the platform has comes back in the record; one it refuses leaves the record.
  const uint64_t folder = Block(16);
  EXPECT_EQ(Call(L"SSystem_File_GetDefaultDirectory", {folder, Text(u"AppData"), 0}), L"");
  EXPECT_EQ(R0(), 0u);
  EXPECT_EQ(RecordText(folder), Units(SSystem::GetSystemPaths().local_root));
  EXPECT_EQ(Call(L"SSystem_File_GetDefaultDirectory", {folder, Text(u"AppData"), Text(u"x")}), L"");
  EXPECT_EQ(static_cast<int64_t>(R0()), -1);
  // The refused call had a third argument that was not null. The record still holds the folder
  // from the call before, so a caller has to look at the status and not at the text.
  EXPECT_EQ(RecordText(folder), Units(SSystem::GetSystemPaths().local_root));
}

// The file is cut at its position when it was opened for writing; a file opened only for
// reading stays whole and answers 1.
TEST_F(FileNativesTest, SetEndOfFileCutsOnlyAFileOpenForWriting) {
  for (const bool writable : {true, false}) {
    SCOPED_TRACE(writable ? "read and write" : "read only");
    // Written again on each pass, because the writable pass leaves only 4 bytes behind.
    WriteHostFile(StoragePath("cut.bin"), "0123456789");
    // The create flag is left out in both cases, so the ten bytes are still there to be cut.
    const uint64_t file = Open(StoragePath("cut.bin"), writable ? 0x2 | 0x4 : 0x2);
    ASSERT_NE(file, 0u);
    ASSERT_EQ(Call(L"SSystem_File_Seek", {file, 4, 0}), L"");
    ASSERT_EQ(Call(L"SSystem_File_SetEndOfFile", {file}), L"");
    EXPECT_EQ(R0(), writable ? 0u : 1u);
    ASSERT_EQ(Call(L"SSystem_File_GetLength", {file}), L"");
    // The cut is made at position 4, so the length drops from 10 to 4; without write access it
    // stays 10.
    EXPECT_EQ(R0(), writable ? 4u : 10u);
  }
}

// A file made anew replaces its old one only when the object goes: a write cut half-way (a full
// disc) leaves the old bytes and nothing beside them, while a whole write gives the new bytes;
// until then the old file is what another open reads.
TEST_F(FileNativesTest, AFileMadeAnewReplacesTheOldOneWhenReleased) {
  const uint64_t data = Block(64);
  std::memset(vmtest::Bytes(Context(), data, 64), 'n', 64);
  // Writes `count` blocks of 64 bytes and releases the file; the bytes the last write moved.
  const auto writeAndRelease = [&](int count) {
    const uint64_t file = Open(StoragePath("save.bin"), 0x1 | 0x4);
    // The lambda returns a value, which rules out ASSERT here; the checks for 0 below keep a
    // failed open from being written to or released.
    EXPECT_NE(file, 0u);
    uint64_t moved = 0;
    for (int i = 0; i < count && file != 0; ++i) {
      EXPECT_EQ(Call(L"SSystem_File_Write", {file, data, 64}), L"");
      moved = R0();
    }
    // Releasing the object is the step that decides whether the old file is replaced.
    if (file != 0) machine_->RemoveObject(file, Context());
    return moved;
  };
  WriteHostFile(StoragePath("save.bin"), "old bytes");
  {
    // The simulated shortage lasts only for this scope, so the writes further down are complete
    // again.
    ruxal_test::ShortWrites full(100);
    // Four blocks make 256 bytes, more than the 100 given to ShortWrites, so the last write moves
    // nothing and the lambda returns 0.
    EXPECT_EQ(writeAndRelease(4), 0u);
    // Confirms that a write really was cut; without this the old bytes could have survived for
    // some other reason.
    EXPECT_TRUE(ruxal_test::ShortWrites::HasCut());
  }
  EXPECT_EQ(ReadHostFile(StoragePath("save.bin")), "old bytes");
  // The folder holds nothing but the old file, so the half-written data was removed and not left
  // under another name.
  EXPECT_EQ(ruxal_test::FolderNames(std::filesystem::path(StoragePath("save.bin")).parent_path()),
            std::vector<std::string>{"save.bin"});

  // Done without the lambda, since the host file has to be read between the write and the release.
  const uint64_t open = Open(StoragePath("save.bin"), 0x1 | 0x4);
  ASSERT_NE(open, 0u);
  ASSERT_EQ(Call(L"SSystem_File_Write", {open, data, 64}), L"");
  EXPECT_EQ(ReadHostFile(StoragePath("save.bin")), "old bytes");
  machine_->RemoveObject(open, Context());
  // Exactly 64 bytes of the new data: the file was replaced as a whole once the object was gone.
  EXPECT_EQ(ReadHostFile(StoragePath("save.bin")), std::string(64, 'n'));
}

}  // namespace
