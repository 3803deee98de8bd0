/*
 * Times pairs of programs, ours and Lua's, and refuses to score a pair whose printed text differs.
 * RunWorkloadSuite registers a case for each workload; a case enters RunWorkload, which reads our
 * source once, then in each round runs an empty program, our program and RunLua. The ratio of the
 * medians goes into the list behind Ratios(), which the suite reads after the selected cases have
 * run. A case that fails returns early and adds nothing to that list.
 */
#include "bench/support/workload_suite.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "bench/round_timing.h"

namespace bench {
namespace {

// The ratios of the cases run so far, for the summary.
std::vector<std::pair<std::string, double>> &Ratios() {
  static std::vector<std::pair<std::string, double>> ratios;
  return ratios;
}

// Lua's print, into the string its upvalue points at (values joined by tabs, a line feed after).
int CapturedPrint(lua_State *lua) {
  auto *out = static_cast<std::string *>(lua_touserdata(lua, lua_upvalueindex(1)));
  const int count = lua_gettop(lua);
  for (int i = 1; i <= count; ++i) {
    size_t length = 0;
    // luaL_tolstring leaves its string on the stack, so it is popped once copied; the count was
    // taken before these pushes.
    const char *text = luaL_tolstring(lua, i, &length);
    if (i > 1) out->push_back('\t');
    out->append(text, length);
    lua_pop(lua, 1);
  }
  out->push_back('\n');
  return 0;
}

ProgramRun RunLua(const std::string &path) {
  ProgramRun run;
  lua_State *lua = luaL_newstate();
  luaL_openlibs(lua);
  lua_pushlightuserdata(lua, &run.output);
  lua_pushcclosure(lua, CapturedPrint, 1);
  // Must follow luaL_openlibs, which installs Lua's own print. The clock starts after this, so the
  // setup is not timed.
  lua_setglobal(lua, "print");
  const double start = ThreadSeconds();
  if (luaL_dofile(lua, path.c_str()) != LUA_OK) {
    // The text belongs to the Lua state, so it is copied into the run before lua_close frees it.
    const char *message = lua_tostring(lua, -1);
    run.error = message != nullptr ? message : "lua failed";
  } else {
    run.seconds = ThreadSeconds() - start;
  }
  lua_close(lua);
  return run;
}

std::string FirstLine(const std::string &text) { return text.substr(0, text.find('\n')); }

}  // namespace

std::string ReadWorkloadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

namespace {

void RunWorkload(benchmark::State &state, const Workload &workload, const std::string &ourFolder,
                 const ProgramRunner &ours) {
  const std::string ourPath = ourFolder + "/" + workload.ourFile;
  const std::string luaPath = std::string(RUXAL_WORKLOADS_LUA) + "/" + workload.luaFile;
  const std::string source = ReadWorkloadFile(ourPath);
  if (source.empty()) {
    state.SkipWithError(("cannot read " + ourPath).c_str());
    return;
  }
  std::vector<double> mine, theirs, ratios;
  for (auto _ : state) {
    for (int round = 0; round < Rounds(5); ++round) {
      const ProgramRun empty = ours("empty", "");
      const ProgramRun run = ours(ourPath, source);
      const ProgramRun lua = RunLua(luaPath);
      const std::string &failure = !run.error.empty() ? run.error : !empty.error.empty() ? empty.error : lua.error;
      // Lua's time is a divisor below, so zero is refused there, while ours may be zero.
      if (!failure.empty() || run.seconds < 0 || lua.seconds <= 0) {
        state.SkipWithError(failure.empty() ? "a run failed" : failure.c_str());
        return;
      }
      if (run.output != lua.output) {
        const std::string error = "outputs differ: ours '" + FirstLine(run.output) + "', Lua's '" + FirstLine(lua.output) + "'";
        std::printf("%-16s %s\n", workload.name, error.c_str());
        state.SkipWithError(error.c_str());
        return;
      }
      // With 0.120 s for our run, 0.020 s for the empty one and 0.050 s for Lua, this gives 0.100
      // s and a ratio of 2.0. The floor of one microsecond keeps the time positive when the empty
      // run took as long.
      const double seconds = std::max(run.seconds - empty.seconds, 1e-6);
      mine.push_back(seconds);
      theirs.push_back(lua.seconds);
      ratios.push_back(seconds / lua.seconds);
    }
  }
  const double o = Median(mine), l = Median(theirs);
  state.counters["ours_ms"] = o * 1e3;
  state.counters["lua_ms"] = l * 1e3;
  state.counters["ratio"] = o / l;
  // This is the ratio of the two medians, not the median of the rounds' ratios; those give only
  // the range printed at the end of the line.
  Ratios().emplace_back(workload.name, o / l);
  std::printf("%-16s ours %8.1f ms  lua %8.1f ms  ratio %5.2f (goal at most 2.0; rounds %.2f..%.2f)\n", workload.name,
              o * 1e3, l * 1e3, o / l, *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()));
}

}  // namespace

int RunWorkloadSuite(int argc, char **argv, const char *language, std::vector<Workload> workloads,
                     std::string ourFolder, ProgramRunner ours) {
  for (const Workload &workload : workloads) {
    // The captures are copies, so the case doesn't depend on the loop variable. One iteration is
    // enough because RunWorkload repeats the rounds itself.
    benchmark::RegisterBenchmark(workload.name, [workload, ourFolder, ours](benchmark::State &state) {
      RunWorkload(state, workload, ourFolder, ours);
    })->Iterations(1)->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::vector<double> values;
  for (const auto &entry : Ratios()) values.push_back(entry.second);
  if (!values.empty()) {
    std::printf("%s workloads: median ratio %.2f (goal at most 1.0), highest %.2f (goal at most 2.0)\n", language,
                Median(values), *std::max_element(values.begin(), values.end()));
  }
  return 0;
}

}  // namespace bench
