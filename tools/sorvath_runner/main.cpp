/*
 * Runs one Sorvath program inside the tool's engine and turns the outcome into the process's exit
 * code. The shared engine options are handled first, the remaining words go to
 * SorvathRunner::ParseCommandLine, and the engine starts before any script is compiled. RunFile
 * then gets two callbacks from here: one that makes the engine's machine and one that runs the
 * engine's frames after the top-level code.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "bindings/sorvath/hosting/sorvath_scene_hooks.h"
#include "sorvath/stdlib/file/file_roots.h"
#include "tools/engine_setup/tool_engine.h"
#include "tools/sorvath_runner/sorvath_runner.h"

namespace {

void PrintHelp() {
  std::printf("%s\n\nCompiles a Sorvath program into a machine made as the engine makes one (the engine\n"
              "package \"ruxaltez4.svs\" to @include or @import RuxalTez4), then runs its top-level code;\n"
              "its words after FILE are the global String[] \"arguments\". FILE's folder is the game\n"
              "root, only read; scripts open nothing outside it and the save folder. A relative name\n"
              "opens as in a game's environment: in the save folder first, then (reading) in FILE's\n"
              "folder. @include looks there, then beside the including file, then in the folders of\n"
              "SORVATH_INCLUDE_PATH (';' between them).\n\n"
              "%s",
              SorvathRunner::Usage(), RuxalTools::ToolEngineOptionsHelp());
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  RuxalTools::ToolEngineOptions engineOptions;
  engineOptions.toolName = "ruxal_sorvath";
  bool help = false;
  std::string error;
  // This must come before ParseCommandLine, which refuses each option other than --time-ms.
  if (!RuxalTools::TakeToolEngineOptions(words, true, {}, engineOptions, help, error)) {
    std::fprintf(stderr, "ruxal_sorvath: %s\n%s\n", error.c_str(), SorvathRunner::Usage());
    return RuxalTools::kExitRefused;
  }
  if (help) {
    PrintHelp();
    return RuxalTools::StandardOutputWritten("ruxal_sorvath") ? 0 : RuxalTools::kExitRefused;
  }
  SorvathRunner::Options options;
  if (!SorvathRunner::ParseCommandLine(words, options, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // ParseCommandLine resets options, so the engine's limit and the callbacks below can only be set
  // after it.
  options.timeMs = engineOptions.timeMs;
  const size_t slash = options.file.find_last_of('/');
  // The trailing slash is kept: "games/a/start.svs" gives "games/a/", "/start.svs" gives "/" and a
  // bare "start.svs" gives ".".
  engineOptions.programFolder = slash == std::string::npos ? "." : options.file.substr(0, slash + 1);
  RuxalTools::ToolEngine engine(engineOptions);
  if (!engine.Start(error)) {
    std::fprintf(stderr, "ruxal_sorvath: %s\n", error.c_str());
    return 1;
  }
  // Scripts reach the program's own folder through the language's own file roots too.
  Sorvath::AddFileRoot(engineOptions.programFolder, false);
  options.makeMachine = [] { return Sorvath::LSorvathSceneHooks().CreateMachine(nullptr); };
  // The engine is captured by reference and outlives RunFile; a false result makes the run exit
  // with 124.
  options.afterTopLevel = [&engine] { return engine.RunFrames(); };
  SorvathRunner::Sinks sinks;
  sinks.err = [](const std::string &line) { std::fputs(line.c_str(), stderr); };
  const int code = RuxalTools::EndOfRun("ruxal_sorvath", SorvathRunner::RunFile(options, sinks), engine);
  std::fflush(stdout);
  std::fflush(stderr);
  return code;
}
