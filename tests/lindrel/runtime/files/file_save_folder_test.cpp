// The File in the save folder: writable save paths are staged atomically and committed at close,
// a failed commit makes "Close" report it, and listings and renames stay inside the save folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/files/bvs_file.h"
#include "lindrel/runtime/files/legacy_atomic_save_file.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "system/file/file_confinement.h"
#include "system/file/posix_io.h"
#include "system/file/s_file_interface.h"
#include "system/platform/system_paths.h"
#include "tests/lindrel/runtime/support/file_test_context.h"
#include "tests/lindrel/runtime/support/save_folder.h"
#include "tests/support/link_shapes.h"

namespace {

using runtime_test::ReadWholeFile;
using runtime_test::SaveFolder;
using runtime_test::WriteWholeFile;
namespace fs = std::filesystem;

std::vector<std::wstring> Names(BVSArray &array) {
  std::vector<std::wstring> names;
  for (uint32_t i = 0; i < array.GetCount(); ++i) {
    auto *s = dynamic_cast<BVSString *>(array.Elements().items[i]);
    names.push_back(s != nullptr && s->GetText() != nullptr ? s->GetText() : L"?");
  }
  std::sort(names.begin() + 1, names.end());  // after the element that was there before
  return names;
}

struct SaveFolderFixture : ::testing::Test {
  ContextDouble records;
  SaveFolder folder;
  FileTestContext context{records, folder.Path()};
};

TEST_F(SaveFolderFixture, WritableSavePathsAreStagedAndCommittedAtClose) {
  WriteWholeFile(folder / "slot.sav", "old");
  BVSFile file;
  ASSERT_EQ(file.OpenPath(L"C:\\SLOT.SAV", 7, &context), nullptr);
  ASSERT_NE(dynamic_cast<LegacyAtomicSaveFile *>(file.GetCurrentStream()), nullptr);
  BVSString line(L"new");
  EXPECT_EQ(file.WriteLine(&line), 5u);
  EXPECT_EQ(ReadWholeFile(folder / "slot.sav"), "old");
  EXPECT_FALSE(file.CloseAll());
  EXPECT_EQ(ReadWholeFile(folder / "slot.sav"), "new\r\n");
  EXPECT_TRUE(folder.Temporaries().empty());
}

// The rename of the commit fails: the old save stays and "Close" says so.
int FailingRename(int, const char *, int, const char *) {
  errno = EIO;
  return -1;
}

TEST_F(SaveFolderFixture, CloseReportsAFailedCommit) {
  WriteWholeFile(folder / "slot.sav", "old");
  BVSFile file;
  ASSERT_EQ(file.OpenPath(L"slot.sav", 7, &context), nullptr);
  BVSString line(L"new");
  file.WriteLine(&line);
  SSystem::PosixIo io;
  io.renameat = FailingRename;
  const SSystem::PosixIo *previous = SSystem::SetPosixIoForTesting(&io);
  int32_t index = -1;
  ASSERT_EQ(file.ResolveMemberFunction(&context, &index, L"Close"), nullptr);
  ObjectList arguments;
  arguments.Add(&file);
  EXPECT_EQ(file.InvokeMemberFunction(&context, index, arguments), nullptr);
  SSystem::SetPosixIoForTesting(previous);
  std::unique_ptr<BVSObject> status(records.Pop());
  ASSERT_NE(status, nullptr);
  EXPECT_NE(static_cast<BVSInteger *>(status.get())->GetValue(), 0);
  EXPECT_EQ(ReadWholeFile(folder / "slot.sav"), "old");
  EXPECT_TRUE(folder.Temporaries().empty());
}

// A file made anew in another writable root (the local one, named by its absolute path where the
// game accepts other folders) replaces its target at close too: until then the target keeps its
// bytes, and a commit that fails keeps them and makes "Close" report it.
TEST_F(SaveFolderFixture, AFileMadeAnewOutsideTheSaveFolderReplacesItsTargetAtClose) {
  const std::string local = SSystem::GetSystemPaths().local_root + "/note.txt";
  const std::wstring path(local.begin(), local.end());
  context.Environment().SetAcceptOtherDirectories(true);
  for (const bool commits : {true, false}) {
    SCOPED_TRACE(commits ? "committed" : "a failed commit");
    WriteWholeFile(local, "old");
    BVSFile file;
    ASSERT_EQ(file.OpenPath(path.c_str(), 7, &context), nullptr);
    ASSERT_NE(file.GetCurrentStream(), nullptr);
    BVSString line(L"new");
    EXPECT_EQ(file.WriteLine(&line), 5u);
    EXPECT_EQ(ReadWholeFile(local), "old");
    SSystem::PosixIo io;
    io.renameat = FailingRename;
    const SSystem::PosixIo *previous = commits ? nullptr : SSystem::SetPosixIoForTesting(&io);
    EXPECT_EQ(file.CloseAll(), !commits);
    if (!commits) SSystem::SetPosixIoForTesting(previous);
    EXPECT_EQ(ReadWholeFile(local), commits ? "new\r\n" : "old");
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(fs::path(local).parent_path())) {
      names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"note.txt"});
  }
}

TEST_F(SaveFolderFixture, PathsOutsideTheSaveFolderAreNoSaveData) {
  BVSFile file;
  context.Environment().SetAcceptOtherDirectories(true);
  EXPECT_NE(file.OpenPath(L"/tmp/ruxal_not_a_save.sav", 7, &context), nullptr);
  EXPECT_EQ(file.GetCurrentStream(), nullptr);
  EXPECT_FALSE(fs::exists("/tmp/ruxal_not_a_save.sav"));
}

TEST_F(SaveFolderFixture, FindFileAppendsBareNamesAndKeepsWhatWasThere) {
  fs::create_directories(folder / "Slots/deep");
  for (const char *name : {"Slots/a.sav", "Slots/b.SAV", "Slots/c.txt", "top.sav"}) WriteWholeFile(folder / name, "x");
  BVSFile file;
  BVSArray array;
  array.Elements().Add(new BVSString(L"kept"));
  EXPECT_EQ(file.FindEntries(&context, &array, L"slots\\*.sav", false), 0);
  EXPECT_EQ(Names(array), (std::vector<std::wstring>{L"kept", L"a.sav", L"b.SAV"}));

  BVSArray folders;
  folders.Elements().Add(new BVSString(L"kept"));
  EXPECT_EQ(file.FindEntries(&context, &folders, L"", true), 0);
  EXPECT_EQ(Names(folders), (std::vector<std::wstring>{L"kept", L"Slots"}));

  BVSArray outside;
  EXPECT_EQ(file.FindEntries(&context, &outside, L"../*", false), 1);
  EXPECT_EQ(outside.GetCount(), 0u);
}

// A save the game names with characters above U+FFFF is written under their UTF-8 name (the
// name every other opener looks for), and is listed as those characters: its pattern matches it
// and the listed text is the name the game gave.
TEST_F(SaveFolderFixture, NamesAboveTheBasicPlaneAreSavedAndListedAsTheirCharacters) {
  const wchar_t *const name = L"\U0001F600\U0001D453.sav";
  BVSFile writer;
  ASSERT_EQ(writer.OpenPath(name, 7, &context), nullptr);
  BVSString line(L"x");
  writer.WriteLine(&line);
  EXPECT_FALSE(writer.CloseAll());
  EXPECT_EQ(ReadWholeFile(folder / "\xF0\x9F\x98\x80\xF0\x9D\x91\x93.sav"), "x\r\n");
  BVSFile file;
  BVSArray array;
  array.Elements().Add(new BVSString(L"kept"));
  EXPECT_EQ(file.FindEntries(&context, &array, L"\U0001F600*.sav", false), 0);
  EXPECT_EQ(Names(array), (std::vector<std::wstring>{L"kept", name}));
  BVSArray all;
  all.Elements().Add(new BVSString(L"kept"));
  EXPECT_EQ(file.FindEntries(&context, &all, L"", false), 0);
  EXPECT_EQ(Names(all), (std::vector<std::wstring>{L"kept", name}));
}

// Temporaries left by a process killed mid-save: never listed by FindFile, and removed when
// this process first saves into their folder (only those of the save writer's own form, only
// regular files, only in the folder written).
TEST_F(SaveFolderFixture, LeftTemporariesAreHiddenAndSweptByTheFirstSaveInTheirFolder) {
  fs::create_directories(folder / "Slots");
  fs::create_directories(folder / "dir.tmp-ABCDEF");
  const char *const files[] = {"top.sav", "top.sav.tmp-Ab12Cd", "x.tmp-000000", "notes.tmp-12345",
                               "odd.tmp-ab_cde", "Slots/a.sav.tmp-XYZ123"};
  for (const char *name : files) WriteWholeFile(folder / name, "x");
  BVSFile file;
  BVSArray array;
  array.Elements().Add(new BVSString(L"kept"));
  EXPECT_EQ(file.FindEntries(&context, &array, L"", false), 0);
  EXPECT_EQ(Names(array), (std::vector<std::wstring>{L"kept", L"notes.tmp-12345", L"odd.tmp-ab_cde", L"top.sav"}));

  ASSERT_EQ(file.OpenPath(L"slot.sav", 7, &context), nullptr);
  BVSString line(L"new");
  file.WriteLine(&line);
  EXPECT_FALSE(file.CloseAll());
  EXPECT_EQ(ReadWholeFile(folder / "slot.sav"), "new\r\n");
  EXPECT_FALSE(fs::exists(folder / "top.sav.tmp-Ab12Cd"));
  EXPECT_FALSE(fs::exists(folder / "x.tmp-000000"));
  for (const char *kept : {"top.sav", "notes.tmp-12345", "odd.tmp-ab_cde", "dir.tmp-ABCDEF", "Slots/a.sav.tmp-XYZ123"}) {
    EXPECT_TRUE(fs::exists(folder / kept)) << kept;
  }
}

TEST_F(SaveFolderFixture, RenameMovesOrDeletesInsideTheSaveFolderOnly) {
  SaveFolder elsewhere;
  WriteWholeFile(folder / "a.sav", "a");
  WriteWholeFile(folder / "gone.sav", "g");
  fs::create_symlink(elsewhere.Path(), folder / "link");
  BVSFile file;
  EXPECT_EQ(file.RenameEntry(&context, L"A.SAV", L"b.sav"), 0);
  EXPECT_EQ(ReadWholeFile(folder / "b.sav"), "a");
  EXPECT_EQ(file.RenameEntry(&context, L"gone.sav", L""), 0);
  EXPECT_FALSE(fs::exists(folder / "gone.sav"));
  EXPECT_EQ(file.RenameEntry(&context, L"b.sav", L"link/b.sav"), 1);
  EXPECT_EQ(file.RenameEntry(&context, L"b.sav", L"../b.sav"), 1);
  EXPECT_TRUE(fs::exists(folder / "b.sav"));
  EXPECT_TRUE(fs::is_empty(elsewhere.Path()));
}

}  // namespace

namespace {

int64_t CallStatus(BVSFile &file, FileTestContext &context, ContextDouble &records, const wchar_t *name,
                   std::vector<BVSObject *> args) {
  int32_t index = -1;
  if (file.ResolveMemberFunction(&context, &index, name) != nullptr) return -999;
  ObjectList list;
  list.Add(&file);
  for (BVSObject *a : args) list.Add(a);
  if (const char *m = file.InvokeMemberFunction(&context, index, list)) {
    ADD_FAILURE() << m;
    return -999;
  }
  std::unique_ptr<BVSObject> top(records.Pop());
  return top != nullptr && top->GetKind() == BVSKind::kInteger ? static_cast<BVSInteger *>(top.get())->GetValue()
                                                              : -999;
}

BVSStructure *TimeStructure() {
  auto *time = new BVSStructure(L"Time");
  for (const wchar_t *name : {L"nYear", L"nMonth", L"nDay", L"nWeek", L"nHour", L"nMinute", L"nSecond"}) {
    time->AddMember(name, new BVSInteger(0));
  }
  return time;
}

int64_t Member(BVSStructure &structure, const wchar_t *name) {
  int32_t index = -1;
  if (structure.ResolveElementName(&index, name) != nullptr) return -1;
  auto *value = dynamic_cast<BVSInteger *>(structure.GetElementAt(index));
  return value != nullptr ? value->GetValue() : -1;
}

TEST(FileTimes, FillTimeStructuresOfAnOpenedPath) {
  ContextDouble records;
  // File status goes through the host's folders: the save folder lies in the storage folder.
  const std::string saves = SSystem::GetSystemPaths().storage_root + "/savedata";
  fs::create_directories(saves);
  FileTestContext context(records, saves);
  WriteWholeFile(saves + "/slot.sav", "x");
  BVSFile file;
  ASSERT_EQ(file.OpenPath(L"slot.sav", 6, &context), nullptr);
  std::unique_ptr<BVSStructure> changed(TimeStructure()), accessed(TimeStructure());
  BVSInteger notATime(5);
  EXPECT_EQ(CallStatus(file, context, records, L"GetFileTime", {changed.get(), &notATime}), 0);
  EXPECT_GE(Member(*changed, L"nYear"), 2020);
  EXPECT_GE(Member(*changed, L"nMonth"), 1);
  EXPECT_EQ(notATime.GetValue(), 5);
  // A memory file has no path, and so no times.
  ASSERT_EQ(file.CreateMemoryFile(16), 0);
  EXPECT_EQ(CallStatus(file, context, records, L"GetFileTime", {accessed.get()}), 1);
  EXPECT_EQ(Member(*accessed, L"nYear"), 0);
}

}  // namespace

namespace {

TEST_F(SaveFolderFixture, DumpsGoIntoTheStreamOpenForWriting) {
  BVSFile file;
  BVSString object(L"dumped text");
  EXPECT_EQ(CallStatus(file, context, records, L"DumpObject", {&object}), 1);  // nothing open
  ASSERT_EQ(file.CreateMemoryFile(16), 0);
  EXPECT_EQ(CallStatus(file, context, records, L"DumpObject", {&object}), 0);
  EXPECT_NE(file.GetStreamLength(), 0u);
  const uint64_t afterObject = file.GetStreamLength();
  EXPECT_EQ(CallStatus(file, context, records, L"DumpContext", {}), 0);
  EXPECT_GT(file.GetStreamLength(), afterObject);
}

}  // namespace

namespace {

// The ways a script's bytes reach a file: a File opened as the script opens one and written
// line by line, a whole save replacing the file at once (what a save slot and an exported image
// do), and a rename onto the name. Each answers whether it wrote. A rename opens nothing: the
// system never follows its last element, so the link swapped in at an open has nothing to catch.
// An open of an existing file meets the swapped link only when the name was a file before.
// A file made anew is staged on either route, so it too replaces the name instead of opening it.
struct LinkWriter {
  const char *name;
  bool opens;
  bool needsExisting;
  bool staged;
  bool (*write)(const std::wstring &path, BVSContextServices *through);
};

bool OpenAndWriteLine(const std::wstring &path, uint32_t flags, BVSContextServices *through) {
  BVSFile file;
  bool wrote = false;
  if (file.OpenPath(path.c_str(), flags, through) == nullptr) {
    BVSString line(L"x");
    wrote = file.WriteLine(&line) != 0;
  }
  return !file.CloseAll() && wrote;
}

const LinkWriter kLinkWriters[] = {
    {"File opened to create, read and write", true, false, true,
     [](const std::wstring &path, BVSContextServices *through) { return OpenAndWriteLine(path, 7, through); }},
    {"File opened to create and write", true, false, true,
     [](const std::wstring &path, BVSContextServices *through) { return OpenAndWriteLine(path, 5, through); }},
    {"File opened to read and write", true, true, false,
     [](const std::wstring &path, BVSContextServices *through) { return OpenAndWriteLine(path, 6, through); }},
    {"a whole save", true, false, false,
     [](const std::wstring &path, BVSContextServices *through) {
       BVSContext *execution = BVSFile::ExecutionContextOf(through);
       if (execution == nullptr) {
         std::unique_ptr<SSystem::SFileInterface> file(SSystem::OpenFile(path.c_str(), 5));
         return file != nullptr && file->Write("x", 1) == 1;
       }
       std::unique_ptr<BSLFileObject> file(execution->OpenFile(path.c_str(), 5));
       if (auto *save = dynamic_cast<LegacyAtomicSaveFile *>(file.get())) return save->ReplaceFrom("x", 1, 0);
       return file != nullptr && file->Write("x", 1) == 1;
     }},
    {"Rename onto the name", false, false, false,
     [](const std::wstring &path, BVSContextServices *through) {
       BVSFile file;
       return through != nullptr && file.RenameEntry(through, L"moved.sav", path.c_str()) == 0;
     }},
};

class WriteLinks : public SaveFolderFixture {
 protected:
  WriteLinks() { SSystem::SetConfinementRoots({}, {folder.Path()}); }
  ~WriteLinks() override { SSystem::ClearConfinementRoots(); }
  // With a script context the writes go through the staged save, without one through the
  // environment's opener and its confined plain file (files made anew staged there too).
  BVSContextServices *Route(bool save) { return save ? static_cast<BVSContextServices *>(&context) : nullptr; }
};

TEST_F(WriteLinks, NoWriterFollowsALinkOutOfItsFolder) {
  const std::string outside = folder / "../" + fs::path(folder.Path()).filename().string() + "_outside";
  ruxal_test::MakeLinkShapes(folder.Path(), outside);
  for (const ruxal_test::LinkShape &shape : ruxal_test::LinkShapes()) {
    const bool late = std::string(shape.written) == "late.txt";
    for (const LinkWriter &writer : kLinkWriters) {
      if (late && !writer.opens) continue;
      for (bool save : {true, false}) {
        WriteWholeFile(folder / "moved.sav", "x");
        if (late && writer.needsExisting) WriteWholeFile(folder / "late.txt", "old");
        const std::string written = shape.written;
        ruxal_test::RenewSecondName(folder.Path(), outside);
        ruxal_test::LinkSwapAtOpen swap(outside);
        const char *route = save ? "save" : "plain file";
        const bool wrote = writer.write(std::wstring(written.begin(), written.end()), Route(save));
        EXPECT_TRUE(ruxal_test::OutsideUntouched(outside)) << shape.name << ", " << writer.name << ", " << route;
        // The link is refused, or replaced by a file of the folder (a save renames its staged
        // copy over the name, a rename moves onto it); never followed.
        EXPECT_TRUE(!wrote || fs::is_regular_file(fs::symlink_status(folder / written)))
            << shape.name << ", " << writer.name << ", " << route;
        if (!save && !writer.staged) {
          EXPECT_FALSE(wrote) << shape.name << ", " << writer.name << ", " << route;
        }
        if (late) {
          EXPECT_TRUE(swap.HasFired()) << writer.name << ", " << route;
          fs::remove(folder / "late.txt");
        }
      }
    }
  }
  fs::remove_all(outside);
}

// A folder on the way that becomes a link after the check leads no rename or removal out.
TEST_F(WriteLinks, AFolderTurnedIntoALinkAfterTheCheckLeadsNoRenameOut) {
  const std::string outside = folder / "../" + fs::path(folder.Path()).filename().string() + "_outside";
  ruxal_test::MakeLinkShapes(folder.Path(), outside);
  for (const wchar_t *to : {L"sub/secret.txt", L""}) {
    fs::remove_all(folder / "sub");  // a link left by the swap goes itself
    fs::remove_all(folder / "sub.real");
    fs::create_directories(folder / "sub");
    WriteWholeFile(fs::path(folder.Path()) / "sub" / "secret.txt", "inside");
    WriteWholeFile(folder / "moved.sav", "x");
    BVSFile file;
    ruxal_test::FolderSwapAtOpen swap(outside);
    const wchar_t *from = to[0] == 0 ? L"sub/secret.txt" : L"moved.sav";
    EXPECT_EQ(file.RenameEntry(&context, from, to), 1) << (to[0] == 0 ? "removal" : "rename");
    EXPECT_TRUE(swap.HasFired());
    EXPECT_TRUE(ruxal_test::OutsideUntouched(outside));
  }
  fs::remove_all(outside);
}

// Saves whose folder on the way may be turned into a link between their open and their commit,
// at the moment `turn` runs. Each answers whether it wrote.
struct TurningSave {
  const char *name;
  bool needsExisting;
  bool (*write)(const std::wstring &path, FileTestContext &context, const std::function<void()> &turn);
};

bool WriteLineAndClose(BVSFile &file, const std::function<void()> &turn, bool turnBeforeWrite) {
  BVSString line(L"new");
  if (turnBeforeWrite) turn();
  const bool wrote = file.WriteLine(&line) != 0;
  if (!turnBeforeWrite) turn();
  return !file.CloseAll() && wrote;
}

bool WholeSave(const std::wstring &path, FileTestContext &context, std::uint32_t flags,
               const std::function<void()> &turn) {
  BVSFile file;
  if (file.OpenPath(path.c_str(), flags, &context) != nullptr) return false;
  auto *save = dynamic_cast<LegacyAtomicSaveFile *>(file.GetCurrentStream());
  if (save == nullptr) return false;
  turn();
  const bool saved = save->ReplaceFrom("new", 3, 0);
  return !file.CloseAll() && saved;
}

const TurningSave kTurningSaves[] = {
    // First: its first temporary, made after the turn, is also the folder's first (and sweeps).
    {"File staged at its first write, turned before it", true,
     [](const std::wstring &path, FileTestContext &context, const std::function<void()> &turn) {
       BVSFile file;
       return file.OpenPath(path.c_str(), 6, &context) == nullptr && WriteLineAndClose(file, turn, true);
     }},
    {"File staged at its open, turned before its close", false,
     [](const std::wstring &path, FileTestContext &context, const std::function<void()> &turn) {
       BVSFile file;
       return file.OpenPath(path.c_str(), 7, &context) == nullptr && WriteLineAndClose(file, turn, false);
     }},
    {"a whole save over the staged temporary", false,
     [](const std::wstring &path, FileTestContext &context, const std::function<void()> &turn) {
       return WholeSave(path, context, 5, turn);
     }},
    {"a whole save over the existing file", true,
     [](const std::wstring &path, FileTestContext &context, const std::function<void()> &turn) {
       return WholeSave(path, context, 6, turn);
     }},
};

// The folder a save was opened in stays the one it commits in: one turned into a link to a folder
// outside meanwhile leads no temporary, no rename and no stale-temporary sweep out.
TEST_F(WriteLinks, AFolderTurnedIntoALinkBeforeTheCommitLeadsNoSaveOut) {
  const std::string outside = folder / "../" + fs::path(folder.Path()).filename().string() + "_outside";
  ruxal_test::MakeLinkShapes(folder.Path(), outside);
  // A file outside of the form a dead save leaves behind: no sweep may take it.
  const std::string stale = outside + "/slot.sav.tmp-AAAAAA";
  for (const TurningSave &save : kTurningSaves) {
    SCOPED_TRACE(save.name);
    fs::remove_all(folder / "sub");
    fs::remove_all(folder / "sub.real");
    fs::create_directories(folder / "sub");
    if (save.needsExisting) WriteWholeFile(folder / "sub/slot.sav", "old");
    WriteWholeFile(stale, "stale");
    const bool wrote = save.write(L"sub/slot.sav", context, [&] {
      ruxal_test::SwapFolderForLink(folder.Path(), "sub", outside);
    });
    EXPECT_TRUE(fs::remove(stale));
    EXPECT_TRUE(ruxal_test::OutsideUntouched(outside));
    // Refused, or committed in the folder it was opened in.
    const std::string kept = ReadWholeFile(folder / "sub.real/slot.sav");
    if (wrote) {
      EXPECT_EQ(kept.rfind("new", 0), 0u) << kept;
    } else {
      EXPECT_EQ(kept, save.needsExisting ? "old" : "<missing>");
    }
    for (const auto &entry : fs::directory_iterator(folder / "sub.real")) {
      EXPECT_EQ(entry.path().filename(), "slot.sav") << "left behind";
    }
  }
  fs::remove_all(outside);
}

// The same saves with the folder left alone write into it, so each outcome above is the turn's.
TEST_F(WriteLinks, EveryTurningSaveWritesItsFolderLeftAlone) {
  for (const TurningSave &save : kTurningSaves) {
    SCOPED_TRACE(save.name);
    fs::remove_all(folder / "sub");
    fs::create_directories(folder / "sub");
    if (save.needsExisting) WriteWholeFile(folder / "sub/slot.sav", "old");
    EXPECT_TRUE(save.write(L"sub/slot.sav", context, [] {}));
    EXPECT_EQ(ReadWholeFile(folder / "sub/slot.sav").rfind("new", 0), 0u) << ReadWholeFile(folder / "sub/slot.sav");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "sub"), fs::directory_iterator()), 1);
  }
}

// A name in the save folder that is a second name of a file outside (a hard link) opens for
// neither reading nor writing, by the staged save and by the plain file.
TEST_F(WriteLinks, NoOpenReachesTheFileBehindASecondName) {
  const std::string outside = folder / "../" + fs::path(folder.Path()).filename().string() + "_outside";
  ruxal_test::MakeLinkShapes(folder.Path(), outside);
  for (const uint32_t flags : {2u, 6u}) {
    for (bool save : {true, false}) {
      BVSFile file;
      EXPECT_NE(file.OpenPath(L"hard", flags, Route(save)), nullptr) << flags << ", " << save;
      file.CloseAll();
    }
  }
  EXPECT_TRUE(ruxal_test::OutsideUntouched(outside));
  fs::remove_all(outside);
}

// The same writers on plain names in the folder write, so each refusal above is the link's.
TEST_F(WriteLinks, EveryWriterWritesAPlainNameInItsFolder) {
  for (const LinkWriter &writer : kLinkWriters) {
    for (bool save : {true, false}) {
      if (!save && !writer.opens) continue;  // a rename is a save folder's only
      const std::string name = std::string(save ? "saved " : "plain ") + writer.name;
      WriteWholeFile(folder / name, "old");  // read and write opens only what exists
      WriteWholeFile(folder / "moved.sav", "x");
      EXPECT_TRUE(writer.write(std::wstring(name.begin(), name.end()), Route(save))) << writer.name << ", " << save;
      EXPECT_NE(ReadWholeFile(folder / name), "old") << writer.name << ", " << save;
    }
  }
}

}  // namespace
