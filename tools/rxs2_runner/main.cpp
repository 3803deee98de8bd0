#include <cstdio>
#include <string>
#include <vector>

#include "tools/rxs2_runner/rxs2_runner.h"

int main(int argc, char **argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  RXS::tRxs2RunOptions options;
  // stdout is the program's own; the engine's reports (every compile error with its line, the
  // warnings) go to stderr beside the line that says why the program stopped.
  options.Diagnostics = [](const std::string &line) {
    std::fputs(line.c_str(), stderr);
    std::fputc('\n', stderr);
  };
  const int code = RXS::RunRxs2Program(args, options);
  if (code == 124) std::fputs("time-out\n", stderr);
  return code;
}
