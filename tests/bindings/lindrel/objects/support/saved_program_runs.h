// A program that saves its context on its first run and resumes from that save on its second:
// both runs, each with the save folder of a game, the argument "first" and then "second".
#pragma once

#include <filesystem>

#include "bindings/lindrel/objects/install_script_objects.h"
#include "tests/bindings/lindrel/objects/support/game_save_folder.h"
#include "tests/lindrel/compiler/support/whole_program.h"

namespace objects_test {

struct SavedProgramRuns {
  compilertest::ProgramRun saving;
  compilertest::ProgramRun loading;
};

// `file` is the save's name in the game's folder: removed before the first run and after the
// second, so neither run meets a save left by another test.
inline SavedProgramRuns RunSavedThenResumed(const wchar_t *program, const char *file) {
  compilertest::ProgramRuntime runtime;
  BVSScriptObjects::InstallScriptObjects();
  GameSaveFolder game;
  std::filesystem::remove(game.Folder() / file);
  SavedProgramRuns runs;
  compilertest::ProgramOptions first;
  first.argument = L"first";
  first.environment = &game.Environment();
  runs.saving = compilertest::RunProgram(program, first);
  compilertest::ProgramOptions second;
  second.argument = L"second";
  second.environment = &game.Environment();
  runs.loading = compilertest::RunProgram(program, second);
  std::filesystem::remove(game.Folder() / file);
  return runs;
}

}  // namespace objects_test
