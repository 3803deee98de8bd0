// Save destinations: which script paths are save data, the real file they stand for (letter case
// matched against the disk), what lies outside the save folder, and the traces of refusals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

#include "lindrel/runtime/files/legacy_atomic_save_file.h"
#include "lindrel/runtime/files/save_destination.h"
#include "lindrel/runtime/files/save_path_names.h"
#include "lindrel/runtime/paths/bvs_environment.h"
#include "system/file/s_offset_file_opener.h"
#include "system/file/s_standard_file_opener.h"
#include "system/file/s_virtual_url_opener.h"
#include "system/string/s_string.h"
#include "tests/lindrel/runtime/support/context_double.h"
#include "tests/lindrel/runtime/support/log_capture.h"
#include "tests/lindrel/runtime/support/save_folder.h"

namespace {

using runtime_test::ReadWholeFile;
using runtime_test::SaveFolder;
using runtime_test::WriteWholeFile;

namespace fs = std::filesystem;

// Two results are checked apart: the out flag says whether the path counts as save data, the
// returned pointer whether it opened. `dir.sav` and `none.sav` are save data that cannot be
// opened, so their rows expect true together with null.
TEST(SaveDestination, ResolvesInsideTheRootOrRefuses) {
  SaveFolder outside;
  SaveFolder folder;
  const std::string root = folder / "savedata";
  fs::create_directories(root + "/Data/Sub");
  fs::create_directories(root + "/dir.sav");
  fs::create_symlink(outside.Path(), root + "/escape");
  WriteWholeFile(root + "/Save01.DAT", "old");
  WriteWholeFile(root + "/Data/Sub/Slot.sav", "old");

  struct Row {
    const char *name;
    std::string destination;
    std::uint32_t flags;
    bool saveData;     // the out flag
    bool opened;
    std::string target;  // the destination a successful open resolved to
    const char *trace;   // a stage that must be traced, or null for none
  };
  // Flags 7 are flags 6 plus the create bit 1: an existing file opens with 6, while `none.sav`
  // fails with ENOENT (2). Flags 2 lack bit 4 and are refused with EINVAL (22) although the file
  // exists. `/data/../x.sav` would land back inside the root and is refused all the same, its
  // folder `data` matching `Data` only without regard to case.
  const Row rows[] = {
      {"another letter case of the file", root + "/save01.dat", 7, true, true, root + "/Save01.DAT", nullptr},
      {"another letter case of the folders", root + "/DATA/sub/slot.SAV", 6, true, true, root + "/Data/Sub/Slot.sav",
       nullptr},
      {"a new file", root + "/data/new.sav", 7, true, true, root + "/Data/new.sav", nullptr},
      {"trailing slashes on the root", root + "/x.sav", 7, true, true, root + "/x.sav", nullptr},
      {"a link out of the root", root + "/escape/x.sav", 7, false, false, "", nullptr},
      {"dot-dot out of the root", root + "/Data/../../x.sav", 7, false, false, "", nullptr},
      {"dot-dot in a folder walked by case", root + "/data/../x.sav", 7, false, false, "", nullptr},
      {"a name of dot-dot", root + "/..", 7, false, false, "", nullptr},
      {"a missing folder", root + "/missing/x.sav", 7, false, false, "", nullptr},
      {"a folder as the target", root + "/dir.sav", 7, true, false, "", "stage=target not regular flags=0x7 errno=22"},
      {"missing without the create bit", root + "/none.sav", 6, true, false, "",
       "stage=open existing flags=0x6 errno=2 (No such file or directory)"},
      {"not writable", root + "/Save01.DAT", 2, false, false, "", "stage=not writable flags=0x2 errno=22"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    LogCapture log;
    // Starts from the opposite of the expected value, so a call that leaves the flag unset fails
    // the row.
    bool saveData = !row.saveData;
    // One row passes the root with two slashes added while its destination keeps the plain
    // spelling, so `root//` is no textual prefix of the destination and a bare string comparison
    // would refuse it.
    std::shared_ptr<LegacyAtomicPath> path =
        OpenLegacyAtomicPath(row.name == std::string("trailing slashes on the root") ? root + "//" : root,
                             row.destination, row.flags, &saveData);
    EXPECT_EQ(saveData, row.saveData);
    ASSERT_EQ(path != nullptr, row.opened);
    if (path != nullptr) {
      // Only the parent goes through `canonical`, which needs an existing path: a new file is not
      // on disk yet. It also removes links in the path of the temporary folder itself.
      EXPECT_EQ(path->GetTargetPath(), fs::canonical(fs::path(row.target).parent_path()).string() + "/" +
                                           fs::path(row.target).filename().string());
      // The path is released at the end of the row. Discarding keeps that release from putting a
      // file at the destination, which the checks after the loop rely on.
      path->SetDiscardOnClose(true);
    }
    if (row.trace == nullptr) {
      // The streamed text is evaluated only when the assertion fails, so `front()` is not called
      // on an empty list.
      EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    } else {
      ASSERT_EQ(log.lines.size(), 1u);
      EXPECT_NE(log.lines[0].find(std::string("KestrinVantle: Atomic path failure: ") + row.trace), std::string::npos)
          << log.lines[0];
    }
  }
  // Nothing was created or changed by any of them.
  EXPECT_EQ(ReadWholeFile(root + "/Save01.DAT"), "old");
  EXPECT_FALSE(fs::exists(root + "/Data/new.sav"));
  // The row through the `escape` link would have put its file here.
  EXPECT_TRUE(fs::is_empty(outside.Path()));
}

// With a null out flag the trace is what tells an outside path from other failures. The link and
// dot-dot rows above pass a flag and expect silence.
TEST(SaveDestination, OutsideTheRootIsTracedOnlyWithoutAnOutFlag) {
  SaveFolder folder;
  LogCapture log;
  EXPECT_EQ(OpenLegacyAtomicPath(folder.Path(), "/etc/passwd", 6, nullptr), nullptr);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("stage=outside savedata flags=0x6 errno="), std::string::npos) << log.lines[0];
  EXPECT_NE(log.lines[0].find("path=/etc/passwd"), std::string::npos);
}

TEST(SaveDestination, AnExactNameBeatsTheSmallestInByteOrder) {
  SaveFolder folder;
  // The names differ in letter case alone, so the test needs a file system that keeps them as
  // three files.
  for (const char *name : {"aB", "Ab", "ab"}) WriteWholeFile(folder / name, name);
  EXPECT_EQ(SaveDataPaths::FindEntryIgnoringCase(folder.Path(), "ab"), "ab");
  // No entry is spelled `AB`, so byte order decides: `Ab` starts with 0x41, `aB` and `ab` with
  // 0x61.
  EXPECT_EQ(SaveDataPaths::FindEntryIgnoringCase(folder.Path(), "AB"), "Ab");
  EXPECT_EQ(SaveDataPaths::FindEntryIgnoringCase(folder.Path(), "abc"), "");
}

// A root whose full path is always another path under the same root.
class EndlessRoot : public SSystem::SStandardFileOpener {
 public:
  int32_t GetFullPath(SSystem::SString &fullPath, const wchar_t *path) override {
    fullPath.AssignWide((std::wstring(L"loop://") + path + L"x").c_str());
    return 0;
  }
};

// A root that takes one "x" off each time and ends in a plain path: "count://xxx" resolves in
// three steps.
class CountdownRoot : public SSystem::SStandardFileOpener {
 public:
  int32_t GetFullPath(SSystem::SString &fullPath, const wchar_t *path) override {
    const std::wstring rest = path;
    fullPath.AssignWide(rest.size() > 1 ? (L"count://" + rest.substr(1)).c_str() : L"done");
    return 0;
  }
};

TEST(SaveDestination, URLRootsResolveAtMostSevenTimes) {
  SSystem::SVirtualURLOpener &opener = SSystem::GetVirtualURLOpener();
  opener.AddRoot(L"count://", new CountdownRoot());
  // Seven `x` use up exactly the seven steps allowed; the eighth below would need one more and is
  // refused.
  SSystem::SString seven(L"count://xxxxxxx");
  EXPECT_TRUE(SaveDataPaths::ResolveURLRoots(seven));
  EXPECT_EQ(std::wstring(seven.GetWideCharArray()), L"done");
  SSystem::SString eight(L"count://xxxxxxxx");
  EXPECT_FALSE(SaveDataPaths::ResolveURLRoots(eight));
  opener.AddRoot(L"loop://", new EndlessRoot());
  opener.AddRoot(L"plain://", new SSystem::SStandardFileOpener());
  SSystem::SString endless(L"LOOP://a");
  EXPECT_FALSE(SaveDataPaths::ResolveURLRoots(endless));
  // Backslashes come out as slashes once the root is taken off.
  SSystem::SString plain(L"plain://save\\a.sav");
  EXPECT_TRUE(SaveDataPaths::ResolveURLRoots(plain));
  EXPECT_EQ(std::wstring(plain.GetWideCharArray()), L"save/a.sav");
  // The opener is shared by the whole process, so roots left in it would be seen by later tests.
  opener.RemoveAllRoots();
}

TEST(SaveDestination, ScriptPathsLoseDrivesAndLeadingSeparators) {
  ContextDouble context;
  SaveFolder folder;
  // Missing folders are refused rather than made, so `save` has to exist before the first two
  // rows.
  fs::create_directories(folder / "save");
  BVSEnvironment environment;
  environment.AttachEnvironment();
  // Widens the path one `char` at a time, which gives the right name as long as the folder's path
  // is ASCII.
  const std::wstring root(folder.Path().begin(), folder.Path().end());
  environment.SetDefaultOpener(
      new SSystem::SOffsetFileOpener(root.c_str(), L'/', new SSystem::SStandardFileOpener(), true));

  struct Row {
    const wchar_t *path;
    bool absoluteFlag;
    bool saveData;
    const char *written;  // the file under the folder that the save reached, or null
  };
  // The first three rows lose their drive or leading separators and land under the folder. The
  // last keeps its absolute path because other directories are accepted, and so falls outside the
  // save data.
  const Row rows[] = {
      {L"C:\\save\\a.sav", false, true, "save/a.sav"},
      {L"\\\\save/b.sav", false, true, "save/b.sav"},
      {L"c.sav", false, true, "c.sav"},
      {L"/etc/ruxal_never.sav", true, false, nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.path, row.path + wcslen(row.path)));
    // One environment serves all rows, so the setting is renewed for each.
    environment.SetAcceptOtherDirectories(row.absoluteFlag);
    bool saveData = !row.saveData;
    std::unique_ptr<LegacyAtomicSaveFile> file(OpenLegacyAtomicSaveFile(&environment, row.path, 7, &saveData));
    EXPECT_EQ(saveData, row.saveData);
    ASSERT_EQ(file != nullptr, row.written != nullptr);
    if (file == nullptr) continue;
    EXPECT_EQ(file->Write("ok", 2), 2u);
    // `Close` must report success before the destination is read, since the save is completed
    // there.
    EXPECT_TRUE(file->GetPath().Close());
    EXPECT_EQ(ReadWholeFile(folder / row.written), "ok");
  }
  bool saveData = true;
  EXPECT_EQ(OpenLegacyAtomicSaveFile(&environment, L"d.sav", 2, &saveData), nullptr);
  EXPECT_FALSE(saveData);
}

}  // namespace
