// The allocation case each language's benchmark shares: make 1,000,000 empty arrays, maps or
// small objects into a holder made beforehand, then drop them all, next to Lua 5.4 (in-process,
// through liblua5.4) making and dropping as many tables. The bytes per object are the counting
// allocator's live bytes after the making over the count (the same allocator counts Lua's);
// the time is the thread's CPU time for making and dropping.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>

namespace bench {

// 1,000,000, or RUXAL_BENCH_OBJECTS when set (shorter runs for callgrind).
int64_t AllocationObjects();

struct AllocationSteps {
  // Each false on failure, with `error` set.
  std::function<bool(std::string &error)> prepare;  // the holder of the objects, untimed
  std::function<bool(std::string &error)> make;
  std::function<bool(std::string &error)> drop;  // every object freed (a collection if needed)
  std::function<void()> finish;                  // the machine torn down, untimed
};

struct AllocationRun {
  double seconds = -1;  // negative: the run failed
  double bytesPerObject = 0;
  std::string error;
};

// Runs the steps once; `makeSteps` is called for each run, so each starts on a fresh machine.
AllocationRun RunAllocation(const std::function<AllocationSteps()> &makeSteps, int64_t objects);

// Lua's steps: `constructor` is the table expression ("{}", "{x = false}").
AllocationSteps LuaAllocationSteps(const char *constructor, int64_t objects);

// Alternates rounds of ours and Lua's, then prints the line with both sides' medians.
void RunAllocationCase(benchmark::State &state, const char *name, const std::function<AllocationSteps()> &ours,
                       const char *luaConstructor, int64_t objects = AllocationObjects());

}  // namespace bench
