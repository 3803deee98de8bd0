// Runs one scenario module from the command line the way a game's host steps it: every
// library registered, a stage for screens, messages and choice menus, steps of 16 ms until
// every thread halts or the time is up.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace MovenaGL {
class MGLSprite;
}
namespace SSystem {
class SXMLDocument;
}
namespace SellundraGL {
class NGLKernelHost;
}

namespace ScenarioRunner {

// A click the run makes for the player once its stepped time reaches `atMs`: the message
// click (item -1), or a press of that item of the open choice menu (it waits for one).
struct Click {
  int64_t atMs = 0;
  int32_t item = -1;
};

struct Options {
  std::string module;      // a file; modules it names are looked for beside it
  int64_t timeMs = 10000;  // stepped time, not wall time
  bool sorvath = false;    // conditions and expressions in Sorvath rather than Calmeth
  std::vector<Click> clicks;  // in order of time
  // Steps on the process's clock, each once its time has come (the tool, whose sounds play in
  // real time), rather than on a stepped clock of the run's own.
  bool realTime = false;
};

// One module's run: the script machines, the screens' parent with a message window and a
// choice menu parent below it, the host with the engine's processors, reset as a game resets
// them, and the stepped clock. Start or Load, then Step; one run at a time per process.
class ModuleRun {
 public:
  static constexpr int64_t kStepMs = 16;

  explicit ModuleRun(const Options &options);
  ~ModuleRun();
  ModuleRun(const ModuleRun &) = delete;
  ModuleRun &operator=(const ModuleRun &) = delete;

  // A thread at the module's start; false (traced) when the module cannot be had.
  bool Start();
  // The kernel's saved state in place of a start.
  void Load(SSystem::SXMLDocument &state);
  // One step, with the clicks that are due; true while some thread runs.
  bool Step();
  // Steps until every thread halted, the time is up or a stop was asked for: 0, 1 when
  // anything was traced, 124.
  int RunToEnd();
  // From any thread: RunToEnd ends after the current step, and a Calmeth evaluation running
  // meanwhile is stopped.
  void RequestStop();

  SellundraGL::NGLKernelHost &GetHost();
  MovenaGL::MGLSprite &GetScreens();
  const std::string &GetTrace() const;
  int64_t GetElapsedMs() const;

 private:
  struct Stage;
  std::unique_ptr<Stage> stage_;
};

// 0 when every thread halted with nothing traced, 1 when the module did not start or the
// kernel traced (the trace is in `trace`), 124 on time-out.
int RunModule(const Options &options, std::string &trace);
// The usage text, its line end included.
const char *Usage();
// The command line's options, or false with the usage text in `error`.
bool ParseArguments(const std::vector<std::string> &arguments, Options &options, std::string &error);

}  // namespace ScenarioRunner
