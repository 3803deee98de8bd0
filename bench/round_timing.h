// What the benchmarks that time interleaved rounds themselves share: the round count (which
// RUXAL_BENCH_ROUNDS may change, to shorten a run for callgrind or perf), the calling thread's
// CPU clock, and the median round.
#pragma once

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

inline int Rounds(int fallback) {
  const char *text = std::getenv("RUXAL_BENCH_ROUNDS");
  const int rounds = text != nullptr ? std::atoi(text) : 0;
  return rounds > 0 ? rounds : fallback;
}

inline double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The middle value of an odd count, the upper middle of an even one.
inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// One timed round and what it gave.
struct TimedRun {
  double seconds = -1;  // negative: the run failed
  std::string result;
};

// Runs the command (a peer's script) whose first output line is "<cpu seconds> <result>".
inline TimedRun RunTimedChild(const std::string &command) {
  TimedRun run;
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char line[256] = {};
  if (std::fgets(line, sizeof(line), pipe) != nullptr) {
    char result[200] = {};
    if (std::sscanf(line, "%lf %199s", &run.seconds, result) == 2) run.result = result;
  }
  pclose(pipe);
  return run;
}

// Alternated rounds of ours and the peer's: each side's times, the last results, and whether
// every pair of results agreed.
struct PairedRounds {
  std::vector<double> ours, peer;
  std::string oursResult, peerResult;
  bool equal = true;

  void Add(const TimedRun &mine, const TimedRun &theirs) {
    ours.push_back(mine.seconds);
    peer.push_back(theirs.seconds);
    equal = equal && mine.result == theirs.result;
    oursResult = mine.result;
    peerResult = theirs.result;
  }
};

}  // namespace bench
