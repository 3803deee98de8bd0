// A console reporter that also keeps each benchmark's speed, so a benchmark binary can print
// ratios between benchmarks of the same run at its end. With repetitions the median stands for
// the benchmark.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      // The function's name, with its arguments if it has any ("BM_Decode/2").
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      auto it = run.counters.find("bytes_per_second");
      if (it != run.counters.end()) bytes_per_second[name] = it->second.value;
      // Real time per iteration, in the run's time unit.
      if (run.iterations > 0) time_per_iteration[name] = run.GetAdjustedRealTime();
    }
  }

  // a / b of the two maps' entries; 0 when either is missing.
  static double Ratio(const std::map<std::string, double> &values, const std::string &a, const std::string &b) {
    const auto x = values.find(a), y = values.find(b);
    if (x == values.end() || y == values.end() || y->second <= 0) return 0;
    return x->second / y->second;
  }

  std::map<std::string, double> bytes_per_second;
  std::map<std::string, double> time_per_iteration;
};

}  // namespace bench
