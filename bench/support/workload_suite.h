// The workload suite each language's benchmark shares: ordinary programs written as an author
// writes them (top-level code and functions, the language's own collections and text), each
// beside the same program in Lua 5.4 (bench/support/workloads/, run in-process through
// liblua5.4). A round runs our program through the language's runner, as its command line tool
// does, then Lua's; our time is the calling thread's CPU time less that of the empty program
// run the same way (machine start and end), Lua's that of loading and running its file. Both
// programs print one line, which must agree. Each case prints its medians, their ratio and the
// goal (at most 2.0); the summary prints the median of the ratios (goal at most 1.0).
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace bench {

struct ProgramRun {
  double seconds = -1;  // negative: the run failed
  std::string output;   // what the program printed
  std::string error;
};

// Runs one program text (UTF-8) under `name`, timing the whole run on the calling thread.
using ProgramRunner = std::function<ProgramRun(const std::string &name, const std::string &source)>;

struct Workload {
  const char *name;
  const char *ourFile;  // beside the language's benchmark
  const char *luaFile;  // in bench/support/workloads/
};

// The file's bytes; empty when it cannot be read.
std::string ReadWorkloadFile(const std::string &path);

// Registers a benchmark for each workload, which times `ours` against Lua's program in
// alternating rounds (RUXAL_BENCH_ROUNDS, 5 unless set); runs those the command line selects,
// then prints the line with the median of the ratios.
int RunWorkloadSuite(int argc, char **argv, const char *language, std::vector<Workload> workloads,
                     std::string ourFolder, ProgramRunner ours);

}  // namespace bench
