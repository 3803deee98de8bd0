#include <cstdio>
#include <string>
#include <vector>

#include "tools/scenario_runner/scenario_runner.h"

int main(int argc, char **argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  ScenarioRunner::Options options;
  std::string error;
  if (!ScenarioRunner::ParseArguments(arguments, options, error)) {
    std::fputs(error.c_str(), stderr);
    return 2;
  }
  std::string trace;
  const int result = ScenarioRunner::RunModule(options, trace);
  if (result == 1) std::fputs(trace.c_str(), stderr);
  if (result == 124) std::fputs("time-out\n", stderr);
  return result;
}
