/*
 * Times how long a batch of objects takes to make and drop, and how many heap bytes each holds,
 * for a caller's own steps beside the same work in Lua. Each measurement takes a fresh set of
 * closures through prepare, make, drop and finish, with the thread's clock and allocation counter
 * running only around make and drop. The case runner alternates the two sides and reports medians.
 */
#include "bench/support/object_allocation.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/round_timing.h"
#include "bench/support/counting_allocator.h"

namespace bench {

// Unset, non-numeric, zero and negative values all fall back to 1000000, so the later division by
// the count is never by zero.
int64_t AllocationObjects() {
  const char *text = std::getenv("RUXAL_BENCH_OBJECTS");
  const long long n = text != nullptr ? std::atoll(text) : 0;
  return n > 0 ? n : 1000000;
}

// The seconds are stored only when both timed steps succeed; the case runner takes a negative
// value as failure.
AllocationRun RunAllocation(const std::function<AllocationSteps()> &makeSteps, int64_t objects) {
  AllocationRun run;
  AllocationSteps steps = makeSteps();
  bool ok = steps.prepare(run.error);
  if (ok) {
    StartCountingAllocations();
    const double start = ThreadSeconds();
    ok = steps.make(run.error);
    // Read before drop, which frees the blocks and would lower the figure.
    const int64_t bytes = CountedLiveBytes();
    ok = ok && steps.drop(run.error);
    const double seconds = ThreadSeconds() - start;
    StopCountingAllocations();
    if (ok) {
      run.seconds = seconds;
      run.bytesPerObject = static_cast<double>(bytes) / static_cast<double>(objects);
    }
  }
  // Runs after a failed step too, since this is where the Lua state gets closed.
  if (steps.finish) steps.finish();
  return run;
}

namespace {

bool RunLuaText(lua_State *lua, const std::string &text, std::string &error) {
  if (luaL_dostring(lua, text.c_str()) == LUA_OK) return true;
  const char *message = lua_tostring(lua, -1);
  error = std::string("Lua: ") + (message ? message : "error");
  lua_pop(lua, 1);
  return false;
}

}  // namespace

AllocationSteps LuaAllocationSteps(const char *constructor, int64_t objects) {
  // The shared pointer owns only the cell holding the state's address, so the state itself lives
  // until finish calls lua_close.
  auto lua = std::make_shared<lua_State *>(luaL_newstate());
  const std::string count = std::to_string(objects);
  AllocationSteps steps;
  steps.prepare = [lua, count](std::string &error) {
    luaL_openlibs(*lua);
    // The holder's slots exist before the count starts, as ours do.
    return RunLuaText(*lua, "holder = {} for i = 1, " + count + " do holder[i] = false end collectgarbage()", error);
  };
  steps.make = [lua, count, constructor = std::string(constructor)](std::string &error) {
    return RunLuaText(*lua, "local k = holder for i = 1, " + count + " do k[i] = " + constructor + " end", error);
  };
  // The full collection puts the cost of freeing inside the timed span.
  steps.drop = [lua](std::string &error) { return RunLuaText(*lua, "holder = nil collectgarbage()", error); };
  steps.finish = [lua] { lua_close(*lua); };
  return steps;
}

void RunAllocationCase(benchmark::State &state, const char *name, const std::function<AllocationSteps()> &ours,
                       const char *luaConstructor, int64_t objects) {
  std::vector<double> oursSeconds, luaSeconds, oursBytes, luaBytes;
  for (auto _ : state) {
    for (int round = 0; round < Rounds(5); ++round) {
      const AllocationRun mine = RunAllocation(ours, objects);
      if (mine.seconds < 0) {
        state.SkipWithError(("ours: " + mine.error).c_str());
        return;
      }
      const AllocationRun theirs =
          RunAllocation([&] { return LuaAllocationSteps(luaConstructor, objects); }, objects);
      if (theirs.seconds < 0) {
        state.SkipWithError(theirs.error.c_str());
        return;
      }
      oursSeconds.push_back(mine.seconds);
      luaSeconds.push_back(theirs.seconds);
      oursBytes.push_back(mine.bytesPerObject);
      luaBytes.push_back(theirs.bytesPerObject);
    }
  }
  const double o = Median(oursSeconds), l = Median(luaSeconds);
  const double ob = Median(oursBytes), lb = Median(luaBytes);
  state.counters["ours_cpu_s"] = o;
  state.counters["lua_cpu_s"] = l;
  state.counters["ours_bytes"] = ob;
  state.counters["lua_bytes"] = lb;
  // Ratios are ours over Lua's: 0.3 s against 0.2 s prints 1.50.
  std::printf("%-26s %lld made and dropped: ours %.4f s, %.0f B each; Lua %s %.4f s, %.0f B each;"
              " ratio time %.2f, bytes %.2f (goal at most 2.0)\n",
              name, static_cast<long long>(objects), o, ob, luaConstructor, l, lb, o / l, ob / lb);
}

}  // namespace bench
