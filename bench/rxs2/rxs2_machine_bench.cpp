// The RXS2 machine on three loops of 10,000,000 iterations (an integer sum, a float
// multiply-add, calls of a one-line function taking an argument and returning a value), each
// next to Lua 5.4 running the same loop. Each benchmark alternates runs of ours with runs of
// Lua's (one of each per round, so both see the same load) and reports the medians and their
// ratio ours / Lua's; the results must agree. Pin the process to one core (taskset -c N).
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "rxs2/compiler/rxs_script_compiler.h"
#include "rxs2/core/rxs_engine.h"
#include "rxs2/core/rxs_script_block.h"
#include "rxs2/core/rxs_string.h"

namespace {

constexpr int64_t kIterations = 10000000;

int Rounds() {
  const char *text = std::getenv("RUXAL_BENCH_ROUNDS");
  const int rounds = text != nullptr ? std::atoi(text) : 0;
  return rounds > 0 ? rounds : 5;
}

double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct LoopRun {
  double seconds = -1;
  std::string result;
};

LoopRun RunLua(const char *name) {
  const std::string command =
      std::string("lua5.4 '") + RUXAL_LOOPS_LUA + "' " + name + " " + std::to_string(kIterations);
  LoopRun run;
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char line[256] = {};
  if (std::fgets(line, sizeof(line), pipe)) {
    char result[200] = {};
    if (std::sscanf(line, "%lf %199s", &run.seconds, result) == 2) run.result = result;
  }
  pclose(pipe);
  return run;
}

// Compiles outside the timing, then times the call of run() alone.
LoopRun RunOurs(const std::string &body, bool real) {
  RXS::tRXS *engine = new RXS::tRXS;
  auto *block = new RXS::tRXSScriptBlock(engine);
  const std::string source = "function run(n) {" + body + "}";
  RXS::tRXSString text(source);
  block->CompileAndRun(nullptr, text.c_str(), nullptr, false);
  RXS::tRXSVariant fn, n = RXS::tRXSVariant::FromInteger(kIterations), out;
  engine->GetGlobal()->PropGet(0, u"run", nullptr, &fn, engine->GetGlobal());
  RXS::tRXSVariant *args[1] = {&n};
  LoopRun run;
  const double start = ThreadSeconds();
  fn.Object()->FuncCall(0, nullptr, nullptr, &out, 1, args, engine->GetGlobal());
  run.seconds = ThreadSeconds() - start;
  char buffer[64];
  if (real) std::snprintf(buffer, sizeof(buffer), "%.17g", out.AsReal());
  else std::snprintf(buffer, sizeof(buffer), "%lld", static_cast<long long>(out.AsInteger()));
  run.result = buffer;
  fn.Clear();
  block->Release();
  RXS::tRXSCustomObject *g = engine->TakeGlobal();
  g->ClearMembers();
  g->Release();
  engine->DeleteScriptCache();
  engine->Shutdown();
  engine->Release();
  return run;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void RunLoop(benchmark::State &state, const char *luaName, const std::string &body, bool real) {
  RXS::InstallCompilerHooks();
  std::vector<double> ours, lua;
  std::string oursResult, luaResult;
  for (auto _ : state) {
    for (int i = 0; i < Rounds(); ++i) {
      LoopRun mine = RunOurs(body, real);
      LoopRun theirs = RunLua(luaName);
      if (theirs.seconds < 0) {
        state.SkipWithError("lua5.4 did not run");
        return;
      }
      ours.push_back(mine.seconds);
      lua.push_back(theirs.seconds);
      oursResult = mine.result;
      luaResult = theirs.result;
    }
  }
  const double o = Median(ours), l = Median(lua);
  state.counters["ours_cpu_s"] = o;
  state.counters["lua_cpu_s"] = l;
  state.counters["ratio"] = o / l;
  const bool equal = oursResult == luaResult;
  state.SetLabel(equal ? "result " + oursResult + " equal to Lua's" : "MISMATCH ours " + oursResult + " lua " + luaResult);
  std::printf("%-20s ours %.4f s  lua %.4f s  ratio %.2f  %s\n", luaName, o, l, o / l,
              equal ? "results equal" : "RESULTS DIFFER");
}

void BM_IntegerSum(benchmark::State &state) {
  RunLoop(state, "integer_sum", "var s = 0; for (var i = 1; i <= n; i++) s += i; return s;", false);
}
void BM_FloatMultiplyAdd(benchmark::State &state) {
  RunLoop(state, "float_multiply_add", "var x = 1.0; for (var i = 1; i <= n; i++) x = x * 0.999999 + 0.5; return x;",
          true);
}
void BM_FunctionCalls(benchmark::State &state) {
  RunLoop(state, "function_calls",
          "function step(v) { return v + 1; } var s = 0; for (var i = 1; i <= n; i++) s = step(s); return s;", false);
}

BENCHMARK(BM_IntegerSum)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloatMultiplyAdd)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FunctionCalls)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
