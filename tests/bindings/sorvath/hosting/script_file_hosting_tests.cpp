// How a hosted machine opens Sorvath files: the engine's routes in order, then the root
// schemer, every plain path confined to the host's folders; and the include path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "bindings/sorvath/hosting/engine_hosting.h"
#include "bindings/sorvath/hosting/l_tez4_file.h"
#include "bindings/sorvath/hosting/script_file_hosting.h"
#include "bindings/sorvath/hosting/sorvath_scene_hooks.h"
#include "bindings/sorvath/package/engine_package_directory.h"
#include "sorvath/stdlib/file/l_url_schemer.h"
#include "hosting_machine.h"
#include "sorvath/stdlib/file/file_roots.h"
#include "system/file/file_confinement.h"
#include "sorvath/compiler/l_compiler.h"
#include "system/file/s_file_opener.h"
#include "test_environment.h"
#include "tests/support/link_shapes.h"
#include "tests/system/log_capture.h"

namespace sorvath_hosting_test {
namespace {

using Sorvath::LPureFile;
using Sorvath::OpenEngineFile;

// Checks how a hosted machine opens files and finds its engine package. EngineFileHook makes a
// temporary folder, puts a test environment and opener in the engine's process-wide slots and
// calls OpenEngineFile directly. ManagerMachine builds on it to create whole machines through the
// scene hooks, which install that same function as the opener and read the include path from an
// environment variable. The include-path test between them works on a plain hosting machine and
// rebuilds its directory list for each row.
std::u32string Wide(const std::string &utf8) {
  Sorvath::LString text;
  text.FromUtf8(utf8);
  return text.Text();
}

class EngineFileHook : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/sorvath_hosting_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    folder = tmpl;
    std::ofstream(folder + "/name.svs") << "x";
    // The folder is registered twice because the routes keep separate lists: these roots bound the
    // engine's plain files, the file roots below the runtime's own file scheme.
    SSystem::SetConfinementRoots({}, {folder});
    Sorvath::ClearFileRoots();
    ASSERT_TRUE(Sorvath::AddFileRoot(folder, true));
    SSystem::CurrentEnvironment.store(&environment);
    SSystem::DefaultFileOpener.store(&opener);
  }
  void TearDown() override {
    // The slots point at members of this fixture and must be empty before those are destroyed.
    SSystem::CurrentEnvironment.store(nullptr);
    SSystem::DefaultFileOpener.store(nullptr);
    SSystem::ClearConfinementRoots();
    Sorvath::ClearFileRoots();
    EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
  }
  static bool IsEngineFile(const std::shared_ptr<LPureFile> &file) {
    return dynamic_cast<Sorvath::LTez4File *>(file.get()) != nullptr;
  }

  std::string folder;
  TestEnvironment environment;
  TestOpener opener;
};

TEST_F(EngineFileHook, EachRouteInTurnAnswersWhatTheOnesBeforeCannot) {
  struct Row {
    const char *name;
    std::string path;
    bool engine;  // opened by an engine route (wrapped), else by the root schemer
    int openerRequests;
  };
  // The environment answers its path before the opener is asked, hence 0. The other paths reach
  // the opener once, even the last, which the root schemer then opens.
  const Row rows[] = {
      {"environment", "env:a.svs", true, 0},
      {"virtual URL opener", "url://a.svs", true, 1},
      {"confined plain file", folder + "/name.svs", true, 1},
      {"root schemer's file scheme", "file://" + folder + "/name.svs", false, 1},
  };
  for (const Row &row : rows) {
    // The opener lives for the whole test, so its count starts again for each path.
    opener.requests = 0;
    std::shared_ptr<LPureFile> file = OpenEngineFile(Wide(row.path).c_str(), LPureFile::modeRead);
    // Must come before the type check: a null file would count as "not an engine file" and let the
    // last row pass.
    ASSERT_TRUE(file) << row.name;
    EXPECT_EQ(IsEngineFile(file), row.engine) << row.name;
    EXPECT_EQ(opener.requests, row.openerRequests) << row.name;
  }
  EXPECT_EQ(environment.lastFlags, 0x12u);
}

TEST_F(EngineFileHook, AWriteTheEnvironmentRefusedGoesNoFurther) {
  const std::u32string inside = Wide(folder + "/new.svs");
  EXPECT_FALSE(OpenEngineFile(inside.c_str(), LPureFile::modeCreate));
  // The refusal ends the search at the environment, so the opener is never asked.
  EXPECT_EQ(opener.requests, 0);
  EXPECT_EQ(environment.lastFlags, 0xA5u);
  EXPECT_FALSE(OpenEngineFile(Wide("file://" + folder + "/new.svs").c_str(), LPureFile::modeCreate));
  // A null result alone would not show that no empty file was left on disk.
  EXPECT_NE(access((folder + "/new.svs").c_str(), F_OK), 0);
  // With direct access the plain file inside a writable folder is made.
  environment.directAccess = true;
  // The same path and mode now get past the environment, which shows that its refusal alone
  // stopped the first attempt.
  EXPECT_TRUE(OpenEngineFile(inside.c_str(), LPureFile::modeCreate));
  EXPECT_EQ(opener.requests, 1);
}

TEST_F(EngineFileHook, PathsOutOfTheHostsFoldersOpenNothing) {
  // The target really exists, so an open that fails was refused and did not just miss its file.
  std::ofstream("/tmp/sorvath_hosting_outside.svs") << "secret";
  // The link itself lies inside the folder, so a check of the path's text alone would let it
  // through.
  ASSERT_EQ(symlink("/tmp/sorvath_hosting_outside.svs", (folder + "/link.svs").c_str()), 0);
  const std::string rows[] = {
      folder + "/../sorvath_hosting_outside.svs",
      folder + "/link.svs",
      "file://" + folder + "/link.svs",
      "file:///tmp/sorvath_hosting_outside.svs",
      "../x",
  };
  for (const std::string &path : rows) {
    EXPECT_FALSE(OpenEngineFile(Wide(path).c_str(), LPureFile::modeRead)) << path;
  }
  std::remove("/tmp/sorvath_hosting_outside.svs");
}

// Neither the engine's confined file nor the Sorvath runtime's own file scheme follows a link
// out of a writable folder, whatever its shape.
TEST_F(EngineFileHook, NoWriteFollowsALinkOutOfItsFolder) {
  // Otherwise the environment would refuse the writes and the links would never be put to the
  // test.
  environment.directAccess = true;
  // The name begins with the folder's own, so comparing prefixes without a separator would take it
  // for a path inside.
  const std::string outside = folder + "_outside";
  ruxal_test::MakeLinkShapes(folder, outside);
  const uint32_t modes[] = {LPureFile::modeCreate, LPureFile::modeRead | LPureFile::modeWrite,
                            LPureFile::modeCreate | LPureFile::modeCreateDirsFlag};
  for (const ruxal_test::LinkShape &shape : ruxal_test::LinkShapes()) {
    for (const char *scheme : {"", "file://"}) {
      for (uint32_t mode : modes) {
        ruxal_test::RenewSecondName(folder, outside);
        ruxal_test::LinkSwapAtOpen swap(outside);
        const std::string path = scheme + folder + "/" + shape.written;
        // Opening nothing is as good as opening a file inside. The byte written makes an open that
        // did get out show up in the check below.
        if (std::shared_ptr<LPureFile> file = OpenEngineFile(Wide(path).c_str(), mode)) file->Write("x", 1);
        EXPECT_TRUE(ruxal_test::OutsideUntouched(outside)) << shape.name << ", " << path << ", " << mode;
        // This shape depends on the swap, so the row proves nothing unless it fired. The file is
        // removed so that the next mode starts without it.
        if (std::string(shape.written) == "late.txt") {
          EXPECT_TRUE(swap.HasFired()) << path << ", " << mode;
          std::remove((folder + "/late.txt").c_str());
        }
      }
    }
  }
  EXPECT_EQ(std::system(("rm -rf '" + outside + "'").c_str()), 0);
}

using IncludePath = HostingMachine;

TEST_F(IncludePath, NonEmptyElementsAreAppendedInOrder) {
  struct Row {
    const char *value;  // null: unset
    std::vector<std::u32string> folders;
  };
  // Empty elements vanish, so "a;;b" gives two folders and ";" none, while spaces are kept: " a ;
  // b" gives " a " and " b".
  const Row rows[] = {
      {"a;;b", {U"a", U"b"}},
      {";", {}},
      {"a;", {U"a"}},
      {" a ; b", {U" a ", U" b"}},
      {"", {}},
      {nullptr, {}},
  };
  for (const Row &row : rows) {
    auto &dirs = vm().m_sources.m_dirs.m_dirs;
    dirs.clear();
    // Stands for a folder the machine already has. New ones must follow it, hence the size plus
    // one and the index i + 1 below.
    dirs.push_back(std::make_shared<Sorvath::LSubDirectory>(nullptr, Sorvath::LString(U"first")));
    if (row.value != nullptr) {
      setenv("SORVATH_HOSTING_TEST_PATH", row.value, 1);
    } else {
      unsetenv("SORVATH_HOSTING_TEST_PATH");
    }
    Sorvath::AddIncludeDirectories(vm(), L"SORVATH_HOSTING_TEST_PATH");
    // A std::string can't be built from the null of the unset row.
    const std::string name = row.value != nullptr ? row.value : "(unset)";
    ASSERT_EQ(dirs.size(), row.folders.size() + 1) << name;
    for (size_t i = 0; i < row.folders.size(); ++i) {
      auto *sub = dynamic_cast<Sorvath::LSubDirectory *>(dirs[i + 1].get());
      ASSERT_NE(sub, nullptr) << name;
      EXPECT_EQ(sub->GetFolder().Text(), row.folders[i]) << name;
      EXPECT_EQ(sub->GetParent(), nullptr) << name;
    }
  }
  unsetenv("SORVATH_HOSTING_TEST_PATH");
}

}  // namespace
}  // namespace sorvath_hosting_test

namespace sorvath_hosting_test {
namespace {

class ManagerMachine : public EngineFileHook {
 protected:
  void TearDown() override {
    Sorvath::g_pfnOpenFile.store(&Sorvath::LURLSchemer::OpenURLFile);
    Sorvath::g_pHostFileSystem.store(nullptr);
    unsetenv("SORVATH_INCLUDE_PATH");
    EngineFileHook::TearDown();
  }
  // Called directly to make machines; a test hands each one back through ReleaseMachine.
  Sorvath::LSorvathSceneHooks hooks;
};

TEST_F(ManagerMachine, AFreshMachineCompilesTheEnginePackageAndOpensThroughTheEngine) {
  SSystem::CurrentEnvironment.store(nullptr);
  // Starts from the runtime's own opener, so that the check after CreateMachine proves the
  // machine's creation changed it.
  Sorvath::g_pfnOpenFile.store(&Sorvath::LURLSchemer::OpenURLFile);
  // The trailing separator leaves an empty element, which must not add a third directory.
  setenv("SORVATH_INCLUDE_PATH", (folder + ";").c_str(), 1);
  Sorvath::LVirtualMachine *vm = hooks.CreateMachine(nullptr);
  ASSERT_NE(vm, nullptr);
  EXPECT_EQ(Sorvath::g_pfnOpenFile.load(), &Sorvath::OpenEngineFile);
  auto &dirs = vm->m_sources.m_dirs.m_dirs;
  ASSERT_EQ(dirs.size(), 2u);  // the include folder, then the library's package
  // Last in the list, so the include folders come before the library's package.
  EXPECT_NE(dynamic_cast<Sorvath::LEnginePackageDirectory *>(dirs.back().get()), nullptr);
  EXPECT_NE(vm->GetClassPathAs(U"RuxalTez4.SceneParameter"), nullptr);

  // A machine on the calling script's machine shares its classes and compiles nothing.
  Sorvath::LVirtualMachine *child = hooks.CreateMachine(vm);
  // The same class object, not just one of the same name; the check above has ruled out that both
  // are null.
  EXPECT_EQ(child->GetClassPathAs(U"RuxalTez4.SceneParameter"), vm->GetClassPathAs(U"RuxalTez4.SceneParameter"));
  EXPECT_TRUE(child->m_packages.empty());
  // The child goes first, as it uses the classes of the machine it was made on.
  hooks.ReleaseMachine(child);
  hooks.ReleaseMachine(vm);
}

// The library's package source is clean: a fresh machine compiles it without a line of output.
TEST_F(ManagerMachine, TheEnginePackageCompilesWithoutADiagnostic) {
  SSystem::CurrentEnvironment.store(nullptr);
  ruxal_test::LogCapture log;
  Sorvath::LVirtualMachine *vm = hooks.CreateMachine(nullptr);
  // Without this, a machine that compiled nothing would pass with an empty log.
  EXPECT_NE(vm->GetClassPathAs(U"RuxalTez4.WindowSprite"), nullptr);
  EXPECT_EQ(log.Texts(), std::vector<std::string>{});
  hooks.ReleaseMachine(vm);
}

// "@import RuxalTez4" compiles the package into a machine that lacks it, and into one that has
// it already does nothing more; either way the compile reports nothing.
TEST_F(ManagerMachine, ImportingTheEnginePackageCompilesItOnce) {
  SSystem::CurrentEnvironment.store(nullptr);
  Sorvath::InstallEngineHosting();
  for (const bool hosted : {false, true}) {
    Sorvath::LVirtualMachine *vm = hosted ? hooks.CreateMachine(nullptr) : new Sorvath::LVirtualMachine();
    if (!hosted) vm->Initialize();
    // The import should add one source file to the plain machine and none to the hosted one, which
    // already has the package.
    const size_t before = vm->m_sources.m_mapFiles.size();
    std::string output;
    {
      // The inner block ends the compiler's life before the machine it compiles into is released.
      Sorvath::LCompilerToReceiveOutput compiler(vm, nullptr, [&output](const Sorvath::LString &line) {
        std::string text;
        line.ToUtf8(text);
        output += text;
      });
      Sorvath::LCurrentCompiler current(&compiler);
      // The second line uses a class of the package, so an import that did nothing on the plain
      // machine would show as a compile error.
      Sorvath::LSourceFile source(Sorvath::LString(U"@import RuxalTez4\nRuxalTez4.Image made = new RuxalTez4.Image();\n"));
      compiler.CompileSource(source);
      EXPECT_EQ(compiler.m_nErrorCount, 0u) << hosted;
    }
    EXPECT_EQ(output, "") << hosted;
    EXPECT_NE(vm->GetClassPathAs(U"RuxalTez4.Image"), nullptr) << hosted;
    EXPECT_EQ(vm->m_sources.m_mapFiles.size(), hosted ? before : before + 1) << hosted;
    hooks.ReleaseMachine(vm);
  }
}

TEST_F(ManagerMachine, AGamesOwnPackageSourceWinsOverTheLibrarys) {
  SSystem::CurrentEnvironment.store(nullptr);
  // The file has the package's name in lower case and holds a single class. SceneParameter being
  // absent below therefore shows that the library's source was not compiled as well.
  std::ofstream(folder + "/ruxaltez4.svs") << "namespace RuxalTez4 { class GameOnly { } }\n";
  setenv("SORVATH_INCLUDE_PATH", folder.c_str(), 1);
  Sorvath::LVirtualMachine *vm = hooks.CreateMachine(nullptr);
  EXPECT_NE(vm->GetClassPathAs(U"RuxalTez4.GameOnly"), nullptr);
  EXPECT_EQ(vm->GetClassPathAs(U"RuxalTez4.SceneParameter"), nullptr);
  hooks.ReleaseMachine(vm);
}

}  // namespace
}  // namespace sorvath_hosting_test
