// Runs one scenario module from the command line the way a game's host steps it: every
// library registered, steps of 16 ms until every thread halts or the time is up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ScenarioRunner {

struct Options {
  std::string module;     // a file; modules it names are looked for beside it
  int64_t timeMs = 10000;  // stepped time, not wall time
};

// 0 when every thread halted with nothing traced, 1 when the module did not start or the
// kernel traced (the trace is in `trace`), 124 on time-out.
int RunModule(const Options &options, std::string &trace);
// The command line's options, or false with the usage text in `error`.
bool ParseArguments(const std::vector<std::string> &arguments, Options &options, std::string &error);

}  // namespace ScenarioRunner
