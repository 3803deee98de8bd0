/*
 * Runs one scenario module inside a tool engine and turns the outcome into an exit status. The
 * shared engine options are taken first and ParseArguments handles the module's own; then the
 * engine starts, and a ModuleRun steps the module until its threads halt, the time runs out or a
 * stop is requested. The run lives in an inner block so that it is destroyed before the engine,
 * and its trace is copied out first because GetTrace answers a reference into the run.
 */
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bindings/calmeth/cm_engine_hooks.h"
#include "bindings/sorvath/hosting/engine_hosting.h"
#include "tools/engine_setup/tool_engine.h"
#include "tools/scenario_runner/scenario_runner.h"

namespace {

void PrintHelp() {
  std::printf("%s\nSteps a scenario module every 16 ms, as a game's host does, until its threads halt:\n"
              "the engine's processors, a message window and a choice menu on sprites, conditions in\n"
              "Calmeth (their \"this\" is the kernel's map) or, with --sorvath, Sorvath. Its trace goes to\n"
              "stderr (exit status 1), an expression's error after its place (MODULE:LINE: ). MODULE's\n"
              "folder is the game root: the module names its files there as storage://game/NAME.\n\n"
              "It draws no pictures: ruxal_scene_render --scenario MODULE draws a module's screens\n"
              "over a scene's frames.\n\n"
              "  --click MS[:ITEM]  at MS ms the message click, or a press of the open menu's ITEM\n"
              "  --sorvath          conditions and expressions in Sorvath\n"
              "%s",
              ScenarioRunner::Usage(), RuxalTools::ToolEngineOptionsHelp(false));
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  RuxalTools::ToolEngineOptions engineOptions;
  engineOptions.toolName = "ruxal_scenario";
  // The scenario's screens are sprites, not windows: no window frames to run or write.
  engineOptions.windowOptions = false;
  bool help = false;
  std::string error;
  if (!RuxalTools::TakeToolEngineOptions(arguments, false, {"--click"}, engineOptions, help, error)) {
    std::fprintf(stderr, "ruxal_scenario: %s\n%s", error.c_str(), ScenarioRunner::Usage());
    return RuxalTools::kExitRefused;
  }
  if (help) {
    PrintHelp();
    return RuxalTools::StandardOutputWritten("ruxal_scenario") ? 0 : RuxalTools::kExitRefused;
  }
  ScenarioRunner::Options options;
  if (!ScenarioRunner::ParseArguments(arguments, options, error)) {
    std::fputs(error.c_str(), stderr);
    if (!error.empty() && error.back() != '\n') std::fputc('\n', stderr);
    return RuxalTools::kExitRefused;
  }
  // A negative value means the engine options carry no limit, and the one in `options` stands.
  if (engineOptions.timeMs >= 0) options.timeMs = engineOptions.timeMs;
  // With this set the run installs no stepped clock, and Step sleeps until the next step is due.
  options.realTime = true;
  // "game/intro.x" gives "game"; a bare file name has an empty parent, so the current folder is
  // used.
  const std::filesystem::path folder = std::filesystem::path(options.module).parent_path();
  engineOptions.programFolder = folder.empty() ? "." : folder.string();
  // The engine's start installs both languages' hosting; named here, they are linked in.
  Calmeth::InstallEngineHooks();
  Sorvath::InstallEngineHosting();
  RuxalTools::ToolEngine engine(engineOptions);
  if (!engine.Start(error)) {
    std::fprintf(stderr, "ruxal_scenario: %s\n", error.c_str());
    return 1;
  }
  // Stays 1 when Start fails; the reason is then in the trace, which is printed below.
  int result = 1;
  std::string trace;
  {
    ScenarioRunner::ModuleRun run(options);
    engine.AddTimeLimitStop([&run] { run.RequestStop(); });
    if (run.Start()) {
      result = run.RunToEnd();
      // RunToEnd answers 124 only when some thread has not halted. If they had all halted by the
      // time the stop was seen, it answers 0 or 1, and the engine's own record of the time-out
      // overrides that.
      if (result != 124 && engine.TimedOut()) result = 124;
    }
    trace = run.GetTrace();
    // No stop reaches a run that is gone.
    engine.ClearTimeLimitStops();
  }
  // What was traced before the time limit is kept too.
  if (result == 1 || result == RuxalTools::kExitTimedOut) {
    std::fputs(trace.c_str(), stderr);
    if (!trace.empty() && trace.back() != '\n') std::fputc('\n', stderr);
  }
  if (result == 124) std::fputs("time-out\n", stderr);
  // What the scripts printed and could not be written is lost: the run did not succeed.
  if (!RuxalTools::StandardOutputWritten("ruxal_scenario") && result == 0) result = RuxalTools::kExitRefused;
  return result;
}
