// Sorvath's File class in the machine the engine makes for a game (the engine package, the
// engine's open hook and file system): every open and every static operation goes through the
// engine's file routes, so the save folder is reached by its URL roots and its absolute path,
// and no link shape leads a read or a write out of it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bindings/sorvath/hosting/sorvath_scene_hooks.h"
#include "sorvath/stdlib/file/l_url_schemer.h"
#include "sorvath/text/l_directory.h"
#include "system/file/url_roots.h"
#include "system/platform/system_paths.h"
#include "system/thread/system_locks.h"
#include "tests/sorvath/stdlib/script_run.h"
#include "tests/support/failed_saves.h"
#include "tests/support/link_shapes.h"

namespace sorvath_hosting_test {
namespace {

namespace fs = std::filesystem;

class EngineMachineFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
    root = fs::temp_directory_path() / ("sorvath_engine_files_" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const char *folder : {"storage", "local", "game"}) fs::create_directories(root / folder);
    SSystem::SystemPaths paths;
    paths.storage_root = (root / "storage").string();
    paths.local_root = (root / "local").string();
    paths.game_root = (root / "game").string();
    ASSERT_TRUE(SSystem::ConfigureSystemPaths(paths));
    SSystem::RegisterURLRoots();
  }
  void TearDown() override {
    SSystem::ReleaseURLRoots();
    Sorvath::g_pfnOpenFile.store(&Sorvath::LURLSchemer::OpenURLFile);
    Sorvath::g_pHostFileSystem.store(nullptr);
    fs::remove_all(root);
  }
  // The program in a machine made as the engine makes one; ROOT stands for the folder of the
  // roots. What it printed.
  std::string Run(std::string program) {
    for (size_t at; (at = program.find("ROOT")) != std::string::npos;) program.replace(at, 4, root.string());
    SorvathRunner::Options options;
    options.file = "script.sv";
    options.makeMachine = [] { return Sorvath::LSorvathSceneHooks().CreateMachine(nullptr); };
    SorvathTest::ScriptRun ran;
    SorvathRunner::Sinks sinks;
    sinks.err = [&](const std::string &line) { ran.errors.push_back(line); };
    sinks.out = [&](const std::string &bytes) { ran.out += bytes; };
    ran.exitCode = SorvathRunner::RunSource(options, &program, sinks);
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    return ran.out;
  }
  static std::string ReadBytes(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  fs::path root;
};

// A file just made in the save folder is seen, listed, renamed and deleted by the static
// operations, whichever way the script names it; folders are made and removed; the game folder
// is seen but not changed.
TEST_F(EngineMachineFiles, StaticOperationsReachTheFilesTheOpensReach) {
  std::ofstream(root / "game" / "main.sv") << "x";
  const struct {
    const char *name;
    const char *file;    // the file made, as the script names it
    const char *folder;  // its folder, as the script names it
  } rows[] = {
      {"local root", "local://x.txt", "local://"},
      {"storage root", "storage://x.txt", "storage://"},
      {"absolute path", "ROOT/local/x.txt", "ROOT/local"},
  };
  for (const auto &row : rows) {
    const std::string file = row.file;
    const std::string folder = row.folder;
    const std::string moved = folder + (folder.back() == '/' ? "" : "/") + "y.txt";
    const std::string made = folder + (folder.back() == '/' ? "" : "/") + "d/e";
    const std::string out = Run(
        "File f = new File; Console.print(\"\" + f.open(\"" + file + "\", File.modeCreate)); f.close();"
        "String[] names = File.listFiles(\"" + folder + "\"); boolean seen = false;"
        "for (int i = 0; i < names.length(); ++i) if (names[i] == \"x.txt\") seen = true;"
        "Console.print(\" \" + File.isExisting(\"" + file + "\") + seen);"
        "Console.print(\" \" + File.renameFile(\"" + file + "\", \"" + moved + "\") + File.isExisting(\"" + moved + "\"));"
        "Console.print(\" \" + File.createDirectory(\"" + made + "\") + File.isDirectory(\"" + made + "\")"
        "  + File.deleteDirectory(\"" + made + "\") + File.isExisting(\"" + made + "\"));"
        "Console.print(\" \" + File.deleteFile(\"" + moved + "\") + File.isExisting(\"" + moved + "\"));"
        "Console.print(\" \" + File.isExisting(\"storage://game/main.sv\") + File.deleteFile(\"storage://game/main.sv\")"
        "  + File.createDirectory(\"storage://game/new\"));");
    EXPECT_EQ(out, "1 11 11 1110 10 100") << row.name;
  }
  EXPECT_TRUE(fs::exists(root / "game" / "main.sv"));
  EXPECT_FALSE(fs::exists(root / "game" / "new"));
}

// The link tables: under each way a script reads or changes a name, every link shape in the
// save folder, written through its URL root and as its absolute path, leaves the file outside
// alone; each route refuses it, except that a name with a second name (a hard link) may be
// renamed onto, which replaces the name and not the file outside.
TEST_F(EngineMachineFiles, NoLinkShapeLeadsAReadOrAWriteOutOfTheSaveFolder) {
  const fs::path storage = root / "storage";
  const fs::path outside = root / "outside";
  ruxal_test::MakeLinkShapes(storage, outside);
  // One answer a route, each 1 when the route says it did it, in this order; the rename last,
  // since it may replace the name.
  const std::string program =
      "try { File a = new File(\"PATH\", File.modeCreate); a.outStream() << \"x\"; Console.print(\"1\"); }"
      " catch (Exception e) { Console.print(\"0\"); }"
      "File b = new File; boolean rw = b.open(\"PATH\", File.modeReadWrite);"
      " if (rw) { int* p = new int[1]; b.write(p, 4); } Console.print(\"\" + rw);"
      "File c = new File; boolean dirs = c.open(\"PATH\", File.modeCreate | File.modeCreateDirsFlag);"
      " if (dirs) c.outStream() << \"x\"; Console.print(\"\" + dirs);"
      "File d = new File; boolean read = d.open(\"PATH\"); if (read) { int* q = new int[2]; read = d.read(q, 6) > 0; }"
      " Console.print(\"\" + read);"
      "Console.print(\"\" + File.createDirectory(\"PATH\"));"
      "Console.print(\"\" + File.renameFile(\"storage://moved.txt\", \"PATH\"));";
  for (const ruxal_test::LinkShape &shape : ruxal_test::LinkShapes()) {
    const bool late = std::string(shape.written) == "late.txt";
    for (const std::string &path : {"storage://" + std::string(shape.written), (storage / shape.written).string()}) {
      std::ofstream(storage / "moved.txt") << "x";
      ruxal_test::RenewSecondName(storage, outside);
      ruxal_test::LinkSwapAtOpen swap(outside);
      std::string source = program;
      for (size_t at; (at = source.find("PATH")) != std::string::npos;) source.replace(at, 4, path);
      const std::string out = Run(source);
      ASSERT_EQ(out.size(), 6u) << shape.name << ", " << path << ": " << out;
      if (late) {
        // A file made anew is written beside the name and renamed over it: the link put there
        // late is itself replaced, and what follows meets a plain file inside the folder.
        EXPECT_EQ(out[0], '1') << path;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(storage / "late.txt"))) << path;
      } else if (!shape.secondName) {
        EXPECT_EQ(out, "000000") << shape.name << ", " << path;
      } else {
        // A second name is never opened: a file made anew replaces the name itself.
        EXPECT_EQ(out[1], '0') << path;
      }
      EXPECT_TRUE(ruxal_test::OutsideUntouched(outside)) << shape.name << ", " << path;
      if (late) {
        EXPECT_TRUE(swap.HasFired()) << path;
        fs::remove(storage / "late.txt");
      }
    }
  }
}

// A file made anew through the engine's routes replaces the old one only at its close: a write
// cut half-way keeps the old file byte for byte, leaves nothing beside it, and the close says so.
TEST_F(EngineMachineFiles, AFileMadeAnewReplacesTheOldOneOnlyWhole) {
  const std::string write =
      "boolean whole = true; try { File f = new File(\"storage://doc.txt\", File.modeCreate); int* p = new int[16];"
      " for (int i = 0; i < COUNT; ++i) { if (f.write(p, 64) != 64) whole = false; } f.close();"
      " Console.print(whole ? \"1\" : \"0\"); } catch (Exception e) { Console.print(\"0\"); }";
  const auto withCount = [&](int count) {
    std::string source = write;
    source.replace(source.find("COUNT"), 5, std::to_string(count));
    return source;
  };
  const std::vector<ruxal_test::SaveWriter> writers = {
      {"File with modeCreate", "doc.txt", withCount(2), {{"a write cut half-way", withCount(50), 100}}}};
  ruxal_test::ExpectFailedSavesKeepTheFile(root / "storage", writers, "1", "0",
                                           [&](const std::string &program, const ruxal_test::SaveWriter &) {
                                             return Run(program);
                                           });
}

// A name with a character outside the basic plane is made, listed and read back whole: the file
// on disk bears the character's own UTF-8 bytes.
TEST_F(EngineMachineFiles, ANameOutsideTheBasicPlaneRoundTrips) {
  const std::string name = "sv2_\xF0\x9F\x98\x80_tail.txt";
  const std::string out = Run(
      "File f = new File(\"local://" + name + "\", File.modeCreate); f.outStream() << \"emoji\"; f.close();"
      "String[] names = File.listFiles(\"local://\"); boolean seen = false;"
      "for (int i = 0; i < names.length(); ++i) if (names[i] == \"" + name + "\") seen = true;"
      "File back = new File(\"local://" + name + "\");"
      "Console.print(\"\" + seen + File.isExisting(\"local://" + name + "\") + \" \" + back.getLength());");
  EXPECT_EQ(out, "11 5");
  EXPECT_EQ(ReadBytes(root / "local" / name), "emoji");
}

}  // namespace
}  // namespace sorvath_hosting_test
