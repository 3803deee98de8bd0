// Where a compiler opens an include file: through the script environment of the game that is
// evaluating, and once the evaluation ends, no longer through it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/bsl_file_object.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/paths/bvs_environment.h"
#include "system/environment/s_environment_interface.h"
#include "system/file/file_confinement.h"
#include "system/file/s_offset_file_opener.h"
#include "system/file/s_standard_file_opener.h"
#include "tests/lindrel/runtime/support/save_folder.h"

namespace {

std::string ReadAll(BSLFileObject &file) {
  std::string bytes(64, '\0');
  bytes.resize(file.Read(bytes.data(), bytes.size()));
  return bytes;
}

TEST(IncludeFiles, AGameEvaluatingOpensThemThroughItsOwnEnvironment) {
  runtime_test::SaveFolder folder;
  runtime_test::WriteWholeFile(folder / "shared.lin", "Const Integer kShared := 7");
  SSystem::SetConfinementRoots({SSystem::ResolveNativePath(folder.Path())}, {});
  // The game's environment is not the process's: only the evaluation can reach its folder.
  SSystem::SEnvironmentInterface *previous = SSystem::CurrentEnvironment.load();
  BVSEnvironment game;
  game.AttachEnvironment();
  SSystem::CurrentEnvironment.store(previous);
  const std::wstring root(folder.Path().begin(), folder.Path().end());
  game.SetDefaultOpener(new SSystem::SOffsetFileOpener(root.c_str(), L'/', new SSystem::SStandardFileOpener(), true));
  BVSExecutionImage image;
  image.SetEnvironmentVM(&game);

  BVSCompiler compiler;
  EXPECT_EQ(std::unique_ptr<BSLFileObject>(compiler.OpenIncludeFile("shared.lin")), nullptr);
  ASSERT_EQ(compiler.BeginEvaluation(&image), nullptr);
  std::unique_ptr<BSLFileObject> file(compiler.OpenIncludeFile("shared.lin"));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ReadAll(*file), "Const Integer kShared := 7");
  file.reset();
  compiler.EndEvaluation();
  EXPECT_EQ(std::unique_ptr<BSLFileObject>(compiler.OpenIncludeFile("shared.lin")), nullptr);
  image.SetEnvironmentVM(nullptr);
  SSystem::ClearConfinementRoots();
}

}  // namespace
