// Ratios of our benchmarks against their peers, stable enough to read from one run on a loaded
// machine: every benchmark runs several repetitions, the repetitions of all benchmarks are
// interleaved (so a burst of load falls on both sides of a pair alike), and a ratio compares
// the medians of the repetitions' CPU time per iteration. A pair whose work is spread over
// worker threads compares wall time instead, since the CPU time of a run counts only the
// calling thread.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace peer_bench {

class PeerRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      if (run.error_occurred) continue;
      const std::string name = NameOf(run);
      if (run.run_type == Run::RT_Aggregate) {
        // The median aggregate is the median of the repetitions' times per iteration.
        if (run.aggregate_name != "median") continue;
        medianCpu_[name] = run.GetAdjustedCPUTime();
        medianWall_[name] = run.GetAdjustedRealTime();
      } else if (run.iterations > 0) {
        cpu_[name].push_back(run.GetAdjustedCPUTime());
        wall_[name].push_back(run.GetAdjustedRealTime());
      }
    }
  }

  // Prints "NAME / PEER: RATIO" for two benchmarks of this run (nothing when either is missing,
  // for instance when a filter left it out). `wall` compares wall-time medians.
  void PrintRatio(const std::string &name, const std::string &peer, bool wall = false) const {
    const double a = Median(wall, name), b = Median(wall, peer);
    if (a <= 0 || b <= 0) return;
    std::printf("%s / %s: %.2f%s\n", name.c_str(), peer.c_str(), a / b, wall ? " (wall time)" : "");
  }

  // The benchmark's name with its arguments ("BM_OLBLossless/2", "Ours/additive/0").
  static std::string NameOf(const Run &run) {
    std::string name = run.run_name.function_name;
    if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
    return name;
  }

 private:
  double Median(bool wall, const std::string &name) const {
    const auto &medians = wall ? medianWall_ : medianCpu_;
    if (const auto it = medians.find(name); it != medians.end()) return it->second;
    const auto &times = wall ? wall_ : cpu_;
    const auto it = times.find(name);
    if (it == times.end() || it->second.empty()) return 0;
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }

  std::map<std::string, std::vector<double>> cpu_, wall_;
  std::map<std::string, double> medianCpu_, medianWall_;
};

// The command line with repetitions (5) and interleaving turned on unless the caller chose them.
// The strings live as long as the process.
inline void AddPeerDefaults(int *argc, char ***argv) {
  static std::vector<char *> args;
  static char repetitions[] = "--benchmark_repetitions=5";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char aggregates[] = "--benchmark_display_aggregates_only=true";
  bool hasRepetitions = false, hasInterleave = false, hasAggregates = false;
  for (int i = 0; i < *argc; ++i) {
    hasRepetitions |= std::strncmp((*argv)[i], "--benchmark_repetitions", 23) == 0;
    hasInterleave |= std::strncmp((*argv)[i], "--benchmark_enable_random_interleaving", 38) == 0;
    hasAggregates |= std::strncmp((*argv)[i], "--benchmark_report_aggregates_only", 34) == 0 ||
                     std::strncmp((*argv)[i], "--benchmark_display_aggregates_only", 35) == 0;
  }
  args.assign(*argv, *argv + *argc);
  if (!hasRepetitions) args.push_back(repetitions);
  if (!hasInterleave) args.push_back(interleave);
  if (!hasAggregates) args.push_back(aggregates);
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size()) - 1;
  *argv = args.data();
}

}  // namespace peer_bench
