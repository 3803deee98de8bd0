/*
 * Puts the engine's set-up round the script runner. TakeToolEngineOptions sees the words first,
 * ParseCommandLine reads the list after it, and RunMain runs the script once the engine has
 * started, calling back into it for the frames after the top level.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "tools/calmeth_runner/calmeth_runner.h"
#include "tools/engine_setup/tool_engine.h"

namespace {

void PrintHelp() {
  std::printf("%s\n\nRuns a Calmeth script the way a game runs one: its top level in a machine whose engine\n"
              "classes reach files, images, fonts and sound; its words after FILE as the String[]\n"
              "\"arguments\"; \"return v;\" gives the exit status. FILE's folder is the game root. A\n"
              "relative name opens as in a game's environment: in the save folder first, then\n"
              "(reading) in FILE's folder.\n\n"
              "%s",
              CalmethRunner::Usage(), RuxalTools::ToolEngineOptionsHelp());
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  RuxalTools::ToolEngineOptions engineOptions;
  engineOptions.toolName = "ruxal_calmeth";
  bool help = false;
  std::string error;
  if (!RuxalTools::TakeToolEngineOptions(words, true, {}, engineOptions, help, error)) {
    std::fprintf(stderr, "ruxal_calmeth: %s\n%s\n", error.c_str(), CalmethRunner::Usage());
    return RuxalTools::kExitRefused;
  }
  if (help) {
    PrintHelp();
    return RuxalTools::StandardOutputWritten("ruxal_calmeth") ? 0 : RuxalTools::kExitRefused;
  }
  CalmethRunner::Options options;
  if (!CalmethRunner::ParseCommandLine(words, options, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // The engine options' limit replaces the one ParseCommandLine left.
  options.timeMs = engineOptions.timeMs;
  options.ownRoots = false;
  const size_t slash = options.file.find_last_of('/');
  // The slash stays on: "games/a.cm" gives "games/", a bare name gives ".".
  engineOptions.programFolder = slash == std::string::npos ? "." : options.file.substr(0, slash + 1);
  // Every machine the runner starts builds the engine's classes, as a game's does.
  RuxalTools::ToolEngine engine(engineOptions);
  if (!engine.Start(error)) {
    std::fprintf(stderr, "ruxal_calmeth: %s\n", error.c_str());
    return 1;
  }
  // Holds the engine by reference, which is sound because RunMain returns before engine goes out
  // of scope. A false from RunFrames makes the run end as timed out.
  options.afterTopLevel = [&engine] { return engine.RunFrames(); };
  return RuxalTools::EndOfRun("ruxal_calmeth", CalmethRunner::RunMain(options), engine);
}
