// What the compiler benchmarks share: the peer, `luac5.4 -p` timed on the same program as a
// child process, and a reporter that keeps each benchmark's fastest repetition.
#pragma once

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <vector>

extern char **environ;

namespace bench {

inline constexpr char kLuacPath[] = "/usr/bin/luac5.4";

// One `luac5.4 -p file` per iteration; a missing or failing luac skips the benchmark.
inline void TimeLuacParse(benchmark::State &state, const std::string &file) {
  for (auto _ : state) {
    std::string path = file;
    char parse[] = "-p";
    char luac[sizeof kLuacPath];
    std::copy(std::begin(kLuacPath), std::end(kLuacPath), luac);
    char *arguments[] = {luac, parse, path.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, kLuacPath, nullptr, nullptr, arguments, environ) != 0) {
      state.SkipWithError("luac5.4 cannot be started (./build.sh bench installs lua5.4)");
      return;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("luac5.4 -p failed on the generated program");
      return;
    }
  }
}

// Each benchmark's fastest repetition, in the benchmark's time unit, by "name/args".
class FastestRunReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations <= 0 || run.error_occurred) continue;
      const double time = run.GetAdjustedRealTime();
      std::string name = run.run_name.function_name + "/" + run.run_name.args;
      auto it = fastest.find(name);
      if (it == fastest.end() || time < it->second) fastest[name] = time;
    }
  }
  double Of(const std::string &name) const {
    const auto it = fastest.find(name);
    return it != fastest.end() ? it->second : std::numeric_limits<double>::quiet_NaN();
  }
  std::map<std::string, double> fastest;
};

}  // namespace bench
