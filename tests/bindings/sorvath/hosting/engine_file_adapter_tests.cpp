// Engine files as Sorvath files and directories, and Sorvath files as engine files.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "bindings/sorvath/hosting/engine_file_flags.h"
#include "bindings/sorvath/hosting/file_state_conversion.h"
#include "bindings/sorvath/hosting/l_tez4_file.h"
#include "bindings/sorvath/hosting/s_sorvath_file.h"
#include "fake_engine_file.h"
#include "sorvath/stdlib/file/l_buffered_file.h"
#include "sorvath/stdlib/file/l_file_state.h"

namespace sorvath_hosting_test {
namespace {

using Sorvath::LFileState;
using Sorvath::LPureFile;

// Checks the two directions in which files cross between the engine and Sorvath. The first tests
// cover the plain conversions of open flags and file states, which the adapters' opens and queries
// then show at work. The fixture wraps a fake engine file as a Sorvath file, and one test wraps
// that again as an engine file, so a call passes through both adapters before the fake records or
// answers it. The last test uses a memory file with no directory, where opening, listing and
// status queries find nothing but seeking still works.
TEST(EngineFileFlags, EachBitCrossesOnItsOwn) {
  struct Row {
    const char *name;
    uint32_t mode;
    uint64_t flags;
  };
  // Permission bits travel in the engine flags from bit 16 up, so 0644 is added as 0644 << 16
  // beside the flags for the mode itself.
  const Row toEngine[] = {
      {"create", LPureFile::modeCreate, 0xA5},
      {"read", LPureFile::modeRead, 0x12},
      {"read write", LPureFile::modeReadWrite, 0x36},
      {"streaming", LPureFile::modeStreamingFlag, 0x100},
      {"permissions", LPureFile::modeCreate | 0644, 0xA5 | (0644ull << 16)},
  };
  for (const Row &row : toEngine) EXPECT_EQ(Sorvath::EngineFlagsOfMode(row.mode), row.flags) << row.name;
  // The way back is not a mirror of the first table: modeCreate gives 0xA5, yet 0x1 alone gives
  // just modeCreateFlag, and 0x10 and 0x20 by themselves give no mode bit.
  const Row toSorvath[] = {
      {"create", LPureFile::modeCreateFlag, 0x1},
      {"create folders", LPureFile::modeCreateDirsFlag, 0x80},
      {"streaming", LPureFile::modeStreamingFlag, 0x100},
      {"read write", LPureFile::modeReadWrite, 0x36},
      {"no counterpart", 0, 0x10 | 0x20},
      {"permissions", 0755 | LPureFile::modeRead, (0755ull << 16) | 0x2},
  };
  for (const Row &row : toSorvath) EXPECT_EQ(Sorvath::ModeOfEngineFlags(row.flags), row.mode) << row.name;
}

TEST(EngineFileStates, AttributesSizesAndDatesCrossBothWays) {
  SSystem::FileStatus folder{};
  // Only the attributes are marked as present, so only that field may be marked in the Sorvath
  // state.
  folder.flags = SSystem::FileStatusAttributes;
  folder.attributes = SSystem::FileAttributeDirectory | 0x1ED;
  LFileState state;
  Sorvath::FileStateOfStatus(folder, state);
  EXPECT_EQ(state.fields, LFileState::stateHasAttribute);
  EXPECT_EQ(state.attributes, LFileState::attrDirectory | 0x1EDu);

  SSystem::FileStatus full{};
  // The engine's presence bits have a gap after 0x2, while Sorvath's five are adjacent, so all
  // five together become 0x1F. A plain copy of the flags would give 0x73.
  full.flags = 0x1 | 0x2 | 0x10 | 0x20 | 0x40;
  full.attributes = 0x40000000u | 0x1A4;
  // A size above 32 bits shows that it is not narrowed on either crossing.
  full.size = 1ull << 40;
  full.lastAccessTime = {2026, 12, 30, 3, 21, 5, 9, 999};
  full.lastWriteTime = {2025, 1, 2, 4, 0, 0, 1, 7};
  full.creationTime = {2024, 2, 29, 4, 23, 59, 59, 0};
  Sorvath::FileStateOfStatus(full, state);
  EXPECT_EQ(state.fields, 0x1Fu);
  EXPECT_EQ(state.attributes, LFileState::attrHidden | 0x1A4u);
  EXPECT_EQ(state.fileSizeInBytes, 1ull << 40);
  EXPECT_EQ(state.dateAccessed.year, 2026);
  EXPECT_EQ(state.dateAccessed.msec, 999);
  EXPECT_EQ(state.dateModified.year, 2025);
  EXPECT_EQ(state.dateCreated.day, 29);
  // Microseconds exist only on the Sorvath side. They are dropped on the way back, so the result
  // must still equal the first status byte for byte.
  state.dateAccessed.usec = 123;  // no engine field
  SSystem::FileStatus back{};
  Sorvath::StatusOfFileState(state, back);
  EXPECT_EQ(std::memcmp(&back, &full, sizeof back), 0);
}

class EngineFileAsSorvath : public ::testing::Test {
 protected:
  char bytes[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
  // The raw pointer stays here so that tests can steer the fake and read what it recorded; the
  // fixture hands it to Wrap and does not delete it. The members must keep this order, since each
  // is initialized from the one before.
  FakeEngineFile *engine = new FakeEngineFile(bytes, sizeof bytes);
  std::shared_ptr<LPureFile> file = Sorvath::LTez4File::Wrap(engine);
};

TEST_F(EngineFileAsSorvath, StreamsAndOpensThroughTheEngineObject) {
  char read[4] = {};
  file->Seek(3);
  EXPECT_EQ(file->Read(read, 4), 4u);
  EXPECT_EQ(std::memcmp(read, "3456", 4), 0);
  // The read moved the position from 3 to 7, and skipping back 2 gives 5.
  file->Skip(-2);
  EXPECT_EQ(file->GetPosition(), 5);
  EXPECT_EQ(file->GetLength(), 10);
  EXPECT_TRUE(file->IsSeekable());
  EXPECT_TRUE(file->GetFilePath().IsEmpty());  // not a plain file

  Sorvath::LDirectory *directory = file->GetDirectory();
  ASSERT_NE(directory, nullptr);
  std::shared_ptr<LPureFile> opened = directory->OpenFile(U"sub/a.svs", LPureFile::modeRead);
  EXPECT_TRUE(opened);
  EXPECT_EQ(engine->lastOpenPath, L"sub/a.svs");
  EXPECT_EQ(engine->lastOpenFlags, 0x12u);
  // When the engine object returns no file, the caller gets an empty pointer.
  engine->opens = false;
  EXPECT_FALSE(directory->OpenFile(U"b", LPureFile::modeRead));
}

TEST_F(EngineFileAsSorvath, ListsFoldersBeforeFilesAndQueriesStates) {
  engine->files = {L"b.svs", L"a.svs", L"\U0001F600.svs"};
  engine->folders = {L"z", L"y"};
  // The entry already in the list shows that ListFiles appends. Folders follow it, then files,
  // each in the engine's order without sorting: one kept, two folders and three files make six.
  std::vector<Sorvath::LString> names{Sorvath::LString(U"kept")};
  file->GetDirectory()->ListFiles(names, U"dir");
  ASSERT_EQ(names.size(), 6u);
  EXPECT_EQ(names[1].Text(), U"z");
  EXPECT_EQ(names[2].Text(), U"y");
  EXPECT_EQ(names[3].Text(), U"b.svs");
  // A name beyond U+FFFF is one character, as the Sorvath side's own listings give it.
  EXPECT_EQ(names[5].Text(), U"\U0001F600.svs");

  LFileState state;
  // An arbitrary mark that a failed query must leave as it was.
  state.fields = 0x55;
  EXPECT_FALSE(file->GetDirectory()->QueryFileState(&state, U"missing"));
  EXPECT_EQ(state.fields, 0x55u);  // untouched
  engine->statuses[L"dir"] = SSystem::FileStatus{0x1, SSystem::FileAttributeDirectory, 0, {}, {}, {}};
  EXPECT_TRUE(file->GetDirectory()->IsDirectory(U"dir"));
}

// The directory changes reach the engine object's own opener; its code 0 alone is success.
TEST_F(EngineFileAsSorvath, ChangesGoToTheEngineObjectAndSucceedOnZero) {
  Sorvath::LDirectory *directory = file->GetDirectory();
  for (const int32_t answer : {0, 3}) {
    SCOPED_TRACE(answer);
    engine->answer = answer;
    // The record is cleared for each answer, so the comparison below shows that all four calls
    // reach the engine object even when it answers with a failure.
    engine->changes.clear();
    const bool expected = answer == 0;
    EXPECT_EQ(directory->DeleteFile(U"a"), expected);
    EXPECT_EQ(directory->RenameFile(U"old", U"new"), expected);
    EXPECT_EQ(directory->CreateDirectory(U"made"), expected);
    EXPECT_EQ(directory->DeleteDirectory(U"gone"), expected);
    EXPECT_EQ(engine->changes,
              (std::vector<std::wstring>{L"delete a", L"rename old new", L"mkdir made 0", L"rmdir gone"}));
  }
}

TEST_F(EngineFileAsSorvath, BackAsAnEngineFileSeeksFromTheEndAndListsByState) {
  Sorvath::SSorvathFile adapter(file);
  // The file has 10 bytes, so 4 back from the end is 6. The later step of -2 from there gives 4.
  EXPECT_EQ(adapter.Seek(-4, SSystem::SeekEnd), 6u);
  EXPECT_EQ(adapter.GetPosition(), 6u);
  EXPECT_EQ(adapter.Seek(1, 7), 6u);  // an unknown origin moves nothing
  EXPECT_EQ(adapter.Seek(-2, SSystem::SeekCurrent), 4u);
  EXPECT_EQ(adapter.SetEndOfFile(), 0);

  engine->folders = {L"sub", L"gone"};
  engine->files = {L"x.svs", L"bare"};
  // The adapter joins the folder and each listed name, then asks for that path's status, so the
  // keys here are full paths such as "top/sub".
  engine->statuses[L"top/sub"] = SSystem::FileStatus{0x1, SSystem::FileAttributeDirectory, 0, {}, {}, {}};
  // 0x3 marks both attributes and size as present; without the directory attribute the entry
  // counts as a file.
  engine->statuses[L"top/x.svs"] = SSystem::FileStatus{0x3, 0x1A4, 10, {}, {}, {}};
  // A state without attributes tells neither a file nor a folder: the name is left out.
  engine->statuses[L"top/bare"] = SSystem::FileStatus{0x2, 0, 3, {}, {}, {}};
  SSystem::SStringArray folders;
  adapter.EnumerateDirectories(folders, L"top");
  ASSERT_EQ(folders.GetLength(), 1u);  // "gone" has no state
  EXPECT_EQ(folders[0]->Compare(L"sub"), 0);
  SSystem::SStringArray files;
  adapter.EnumerateFiles(files, L"top");
  ASSERT_EQ(files.GetLength(), 1u);
  EXPECT_EQ(files[0]->Compare(L"x.svs"), 0);

  SSystem::FileStatus status{};
  EXPECT_EQ(adapter.GetFileStatus(L"top/x.svs", status), 0);
  EXPECT_EQ(status.size, 10u);
  // Opening through the adapter reaches the engine object with the flags converted twice.
  SSystem::SFileInterface *opened = adapter.OpenFile(L"y", 0x24);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(engine->lastOpenFlags, 0x24u);
  // OpenFile hands over a raw pointer that the caller has to delete.
  delete opened;
  // Duplicates share the position.
  std::unique_ptr<SSystem::SFileInterface> copy(adapter.Duplicate());
  // Moving the copy to 2 also moves the adapter, which stood at 4.
  copy->Seek(2, SSystem::SeekBegin);
  EXPECT_EQ(adapter.GetPosition(), 2u);
}

TEST(SorvathFileWithoutDirectory, OpensListsAndReportsNothing) {
  auto buffer = Sorvath::LArrayBufStorage::Make(10);
  auto memory = std::make_shared<Sorvath::LBufferedFile>(LPureFile::modeReadWrite, buffer, nullptr, U"", nullptr);
  Sorvath::SSorvathFile adapter(memory);
  EXPECT_EQ(adapter.OpenFile(L"x", 0x2), nullptr);
  SSystem::FileStatus status{};
  EXPECT_EQ(adapter.GetFileStatus(L"x", status), 1);
  SSystem::SStringArray names;
  // An old entry shows that this listing replaces the contents of the array, unlike ListFiles,
  // which appends.
  names.AddCopy(SSystem::SString(L"old"));
  adapter.EnumerateFiles(names, L"");
  EXPECT_EQ(names.GetLength(), 0u);
  EXPECT_EQ(adapter.Seek(-4, SSystem::SeekEnd), 6u);
}

}  // namespace
}  // namespace sorvath_hosting_test
