// Script paths: environment strings, the disc drive, legacy file opening inside the host's
// folders, the mounted archive list and the refused Windows modules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "lindrel/runtime/paths/bvs_environment.h"
#include "lindrel/runtime/paths/mounted_archives.h"
#include "system/file/game_file_miss_log.h"
#include "system/file/legacy_file_adapter.h"
#include "system/file/s_file_opener.h"
#include "system/file/url_roots.h"
#include "system/platform/system_paths.h"
#include "tests/lindrel/runtime/support/archive_writer.h"
#include "tests/lindrel/runtime/support/context_double.h"
#include "tests/lindrel/runtime/support/log_capture.h"

namespace {

// Looks for the text anywhere inside a captured line, so whatever the log puts before or after it
// does not matter. An empty capture gives false.
bool Logged(const LogCapture &log, const std::string &text) {
  for (const std::string &line : log.lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

// A null text becomes an empty string, because building a std::wstring from a null pointer is
// undefined.
std::wstring Text(const EWideString &s) { return s.GetText() != nullptr ? s.GetText() : L""; }

TEST(ScriptPaths, EnvironmentStringsAndTheDiscDrive) {
  struct Row {
    const wchar_t *path;
    const wchar_t *withDisc;
    const wchar_t *withoutDisc;
  };
  const Row rows[] = {
      {L"$(CURRENT)/save", L"storage://game/save", L"storage://game/save"},
      {L"$(NOTSET)/a", L"$(NOTSET)/a", L"$(NOTSET)/a"},
      {L"q:/a\\b", L"disc://a/b", L"q:/a\\b"},
      {L"Q:", L"disc://", L"Q:"},
      {L"Q:\\movie\\op.mpg", L"disc://movie/op.mpg", L"Q:\\movie\\op.mpg"},
      {L"Qx:\\a", L"Qx:\\a", L"Qx:\\a"},
      {L"Q:a", L"Q:a", L"Q:a"},
  };
  for (bool disc : {true, false}) {
    // Each pass builds its own context and attaches a new environment to it, so the answers with a
    // disc cannot carry over into the pass without one.
    ContextDouble context(disc);
    BVSEnvironment environment;
    environment.AttachEnvironment();
    for (const Row &row : rows) {
      EXPECT_EQ(Text(environment.ResolveScriptPath(row.path)), disc ? row.withDisc : row.withoutDisc)
          << (disc ? "disc " : "no disc ") << std::string(row.path, row.path + wcslen(row.path));
    }
  }
}

TEST(ScriptPaths, LegacyFilesOpenOnlyInsideTheHostsFolders) {
  ContextDouble context;
  // Naming the roots' registration links it in: the system start then installs the roots.
  if (SSystem::DefaultFileOpener.load() == nullptr) SSystem::RegisterURLRoots();
  BVSEnvironment environment;
  environment.AttachEnvironment();
  // The list of misses is shared by the whole process. Misses left by an earlier test would break
  // the check below that it is still empty.
  kestrin::platform::sdl::ClearRecentFileMisses();

  const std::string folder = SSystem::GetSystemPaths().game_root;
  std::filesystem::create_directories(folder);
  // The temporary stream closes at the end of this statement, so both bytes are on disk before the
  // script path opens the file.
  std::ofstream(folder + "/note.txt") << "hi";
  std::unique_ptr<LegacyFileAdapter> read(environment.OpenLegacyFile("$(CURRENT)/note.txt", 2));
  ASSERT_NE(read, nullptr);
  char bytes[2] = {};
  EXPECT_EQ(read->Read(bytes, 2), 2u);
  EXPECT_EQ(std::string(bytes, 2), "hi");
  read.reset();

  EXPECT_EQ(environment.OpenLegacyFile(nullptr, 0), nullptr);
  // With 4 added to the mode, a missing file still gives null but leaves no entry in the miss
  // list; the same path with 2 alone leaves one. The quiet open has to come first, since the later
  // one fills the list.
  EXPECT_EQ(environment.OpenLegacyFile("storage://game/missing.dat", 4 | 2), nullptr);
  EXPECT_TRUE(kestrin::platform::sdl::GetRecentFileMisses().empty());
  EXPECT_EQ(environment.OpenLegacyFile("storage://game/missing.dat", 2), nullptr);
  EXPECT_FALSE(kestrin::platform::sdl::GetRecentFileMisses().empty());

  // The script's "other directories" setting never widens where files may be written.
  environment.SetAcceptOtherDirectories(true);
  EXPECT_EQ(environment.OpenLegacyFile("/tmp/ruxal_outside_the_roots.txt", 6), nullptr);
  EXPECT_EQ(environment.OpenLegacyFile("../../outside.txt", 6), nullptr);
}

TEST(ScriptPaths, MountedArchivesAreListedOnceUpToSixtyFour) {
  ContextDouble context;
  BVSEnvironment environment;
  environment.AttachEnvironment();
  // The mounted list is static and outlives each environment, so the test empties it before
  // counting and again at the end for the tests that follow.
  BVSRuntime::ClearMountedArchives();
  LogCapture log;
  // A null path has its own result, 3, and logs nothing, while a path to a missing archive gives
  // 1. The log is checked between the two calls because the capture keeps growing.
  EXPECT_EQ(environment.MountLegacyArchive(nullptr, "key", nullptr), 3);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(environment.MountLegacyArchive(L"storage://game/none.dat", "secret-key", nullptr), 1);
  // Whatever the failed mount logs, the key must not appear in it.
  for (const std::string &line : log.lines) EXPECT_EQ(line.find("secret-key"), std::string::npos);

  struct Row {
    const char *path;
    const char *name;
  };
  // The name is what follows the last slash or backslash. "dir/" has nothing after its separator,
  // so the whole path is kept rather than an empty name, which the list would drop.
  const Row names[] = {{"data\\arc\\voice.dat", "voice.dat"},
                       {"storage://game/a/b.arc", "b.arc"},
                       {"plain.arc", "plain.arc"},
                       {"dir/", "dir/"}};
  for (const Row &row : names) EXPECT_EQ(BVSRuntime::ArchiveFileName(row.path), row.name) << row.path;

  BVSRuntime::ListMountedArchive("voice.dat");
  BVSRuntime::ListMountedArchive("voice.dat");
  BVSRuntime::ListMountedArchive("");
  EXPECT_EQ(BVSRuntime::CopyMountedArchives(), std::vector<std::string>{"voice.dat"});
  // "voice.dat" already holds one place, so a0 to a62 fill the other 63 and a63 to a69 are
  // dropped. A full list keeps its oldest entries, which is why the last one is "a62".
  for (int i = 0; i < 70; ++i) BVSRuntime::ListMountedArchive("a" + std::to_string(i));
  const std::vector<std::string> listed = BVSRuntime::CopyMountedArchives();
  EXPECT_EQ(listed.size(), BVSRuntime::kMountedArchiveLimit);
  EXPECT_EQ(listed.back(), "a62");
  BVSRuntime::ClearMountedArchives();
  EXPECT_TRUE(BVSRuntime::CopyMountedArchives().empty());
}

// An archive a script mounts can be switched off and on by the path it was mounted from: its
// files stop opening and open again; a path that names no mounted archive is not listed.
TEST(ScriptPaths, AMountedArchiveIsSwitchedByItsPath) {
  ContextDouble context;
  if (SSystem::DefaultFileOpener.load() == nullptr) SSystem::RegisterURLRoots();
  BVSEnvironment environment;
  environment.AttachEnvironment();
  BVSRuntime::ClearMountedArchives();
  const std::string folder = SSystem::GetSystemPaths().game_root;
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/extra.kva", std::ios::binary) << runtime_test::WriteArchive({{L"inside.txt", "in the archive"}});
  // The qualified call bypasses any override and asks the base environment directly. The file is
  // closed again on return, so no open handle is left when the archive is switched.
  auto opens = [&environment] {
    std::unique_ptr<SSystem::SFileInterface> file(environment.SSystem::SEnvironment::OpenFile(L"inside.txt", SSystem::OpenRead));
    return file != nullptr;
  };
  // The archive already exists on disk here, yet switching it gives 1: the path is looked up among
  // the mounted archives, not among the files.
  EXPECT_EQ(environment.EnableLegacyArchive(L"storage://game/extra.kva", false), 1) << "not mounted yet";
  ASSERT_EQ(environment.MountLegacyArchive(L"storage://game/extra.kva", "", nullptr), 0);
  EXPECT_TRUE(opens());
  EXPECT_EQ(environment.EnableLegacyArchive(L"storage://game/extra.kva", false), 0);
  EXPECT_FALSE(opens());
  EXPECT_EQ(environment.EnableLegacyArchive(L"storage://game/extra.kva", true), 0);
  EXPECT_TRUE(opens());
  // An unmounted path, an empty one and a null one all give the same 1, so a caller cannot tell
  // them apart by the result.
  EXPECT_EQ(environment.EnableLegacyArchive(L"storage://game/other.kva", false), 1);
  EXPECT_EQ(environment.EnableLegacyArchive(L"", false), 1);
  EXPECT_EQ(environment.EnableLegacyArchive(nullptr, false), 1);
  BVSRuntime::ClearMountedArchives();
}

TEST(ScriptPaths, WindowsModulesAreNeverLoaded) {
  ContextDouble context;
  BVSEnvironment environment;
  struct Row {
    const wchar_t *name;
    const char *line;
  };
  // The name alone picks the message. A system library is recognised with or without its
  // extension, but only one ".dll" is taken off: "kernel32.dll.dll" leaves "kernel32.dll", which
  // is no system name, and counts as a plug-in. A null name is logged as an empty one.
  const Row rows[] = {
      {L"KERNEL32.DLL", "Windows system library not loaded: KERNEL32.DLL"},
      {L"winmm", "Windows system library not loaded: winmm"},
      {L"myplugin.dll", "Windows Lindrel plugin unsupported: myplugin.dll"},
      {L"kernel32.dll.dll", "Windows Lindrel plugin unsupported: kernel32.dll.dll"},
      {nullptr, "Windows Lindrel plugin unsupported: "},
  };
  for (const Row &row : rows) {
    // Each row needs a new capture. The null row expects only the common start of the plug-in
    // message, which the lines of the rows before it would also satisfy.
    LogCapture log;
    EXPECT_EQ(environment.LoadPluginModule(row.name), -1);
    EXPECT_TRUE(Logged(log, row.line)) << row.line;
  }
}

}  // namespace
