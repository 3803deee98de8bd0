#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "tools/rxs2_runner/rxs2_runner.h"

namespace {

// The engine's report of a fault outside any try block (the faulting line's code, every register
// with its object addresses) runs from its "====" header to a closing line of dashes. The tool's
// own line names the error and its place, so the report is left out.
class tFaultReportFilter {
 public:
  bool Passes(const std::string &line) {
    if (inReport_) {
      if (!line.empty() && line.find_first_not_of('-') == std::string::npos) inReport_ = false;
      return false;
    }
    if (line.rfind("==== An exception occurred at ", 0) == 0) {
      inReport_ = true;
      return false;
    }
    return true;
  }

 private:
  bool inReport_ = false;
};

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  RXS::tRxs2RunOptions options;
  // stdout is the program's own; the engine's reports (every compile error with its line, the
  // warnings) go to stderr beside the line that says why the program stopped.
  tFaultReportFilter filter;
  options.Diagnostics = [&filter](const std::string &line) {
    if (!filter.Passes(line)) return;
    std::fputs(line.c_str(), stderr);
    std::fputc('\n', stderr);
  };
  int code = RXS::RunRxs2Program(args, options);
  if (code == 124) std::fputs("time-out\n", stderr);
  // The program's output lost on a full disk or a closed pipe fails the run.
  std::cout.flush();
  if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fputs("ruxal_rxs2: cannot write the standard output\n", stderr);
    if (code == 0) code = 1;
  }
  return code;
}
