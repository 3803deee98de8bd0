// The RXS2 machine on seven loops, each next to Lua 5.4 running the same loop
// (bench/script_vm/loops.lua): an integer sum, a float multiply-add, calls of a one-line
// function taking an argument and returning a value, read-modify-writes of a 1,024-element
// Array (10,000,000 iterations each), and string building (1,000,000 appends, ours in place
// with `s += ',' + i`, Lua's through table.concat); and two that grow a value held on the
// global object (bench/rxs2/growth_loops.lua): the same string built on a global, and
// 1,000,000 new keys in a Dictionary (a Lua table). Our loops run inside a function, as game
// code does, the last two on members of the global object the function is called on. One untimed run of each side first compares the results; then each benchmark
// alternates runs of ours with runs of Lua's (one of each per round, so both see the same load)
// and reports the medians and their ratio ours / Lua's. Pin the process to one core
// (taskset -c N): the Lua child inherits the affinity.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/round_timing.h"
#include "bench/support/object_allocation.h"
#include "rxs2/classes/rxs_class_hooks.h"
#include "rxs2/compiler/rxs_script_compiler.h"
#include "rxs2/core/rxs_engine.h"
#include "rxs2/core/rxs_limits.h"
#include "rxs2/core/rxs_script_block.h"
#include "rxs2/core/rxs_string.h"

namespace {

// RUXAL_BENCH_ITERATIONS replaces the loop counts (the string loop takes a tenth of it), so
// that callgrind can count the instructions of an iteration from two short runs.
int64_t IterationsOr(int64_t fallback, int64_t divisor) {
  const char *text = std::getenv("RUXAL_BENCH_ITERATIONS");
  const long long n = text != nullptr ? std::atoll(text) : 0;
  return n > 0 ? std::max<int64_t>(1, n / divisor) : fallback;
}

const int64_t kLoopIterations = IterationsOr(10000000, 1);
const int64_t kAppends = IterationsOr(1000000, 10);

int Rounds() { return bench::Rounds(5); }

using bench::ThreadSeconds;

enum class tResult { kInteger, kReal, kText };

struct tLoop {
  const char *luaName;
  const char *body;  // of `function run(n)`
  int64_t iterations;
  tResult result;
  const char *luaFile = RUXAL_LOOPS_LUA;
};

struct LoopRun {
  double seconds = -1;
  std::string result;
};

LoopRun RunLua(const tLoop &loop) {
  const std::string command =
      std::string("lua5.4 '") + loop.luaFile + "' " + loop.luaName + " " + std::to_string(loop.iterations);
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

// The form loops.lua prints: an integer in decimal, a real in 17 digits, a text as its
// length and its last 8 characters.
std::string ResultText(const RXS::tRXSVariant &out, tResult kind) {
  char buffer[64];
  switch (kind) {
    case tResult::kInteger:
      std::snprintf(buffer, sizeof(buffer), "%lld", static_cast<long long>(out.AsInteger()));
      return buffer;
    case tResult::kReal: std::snprintf(buffer, sizeof(buffer), "%.17g", out.AsReal()); return buffer;
    case tResult::kText: {
      RXS::tRXSString text = out.AsStringValue();
      const std::string narrow = RXS::Utf16ToUtf8(text.c_str());
      return std::to_string(narrow.size()) + ":" + narrow.substr(narrow.size() < 8 ? 0 : narrow.size() - 8);
    }
  }
  return {};
}

// The engine's members are cleared before it goes, so no value outlives the machine.
void TearDown(RXS::tRXS *engine, RXS::tRXSScriptBlock *block) {
  block->Release();
  RXS::tRXSCustomObject *g = engine->TakeGlobal();
  g->ClearMembers();
  g->Release();
  engine->DeleteScriptCache();
  engine->Shutdown();
  engine->Release();
}

// Compiles outside the timing, then times the call of run() alone.
LoopRun RunOurs(const tLoop &loop) {
  RXS::tRXS *engine = new RXS::tRXS;
  auto *block = new RXS::tRXSScriptBlock(engine);
  const std::string source = std::string("function run(n) {") + loop.body + "}";
  RXS::tRXSString text(source);
  block->CompileAndRun(nullptr, text.c_str(), nullptr, false);
  RXS::tRXSVariant fn, n = RXS::tRXSVariant::FromInteger(loop.iterations), out;
  engine->GetGlobal()->PropGet(0, u"run", nullptr, &fn, engine->GetGlobal());
  RXS::tRXSVariant *args[1] = {&n};
  LoopRun run;
  const double start = ThreadSeconds();
  fn.Object()->FuncCall(0, nullptr, nullptr, &out, 1, args, engine->GetGlobal());
  run.seconds = ThreadSeconds() - start;
  run.result = ResultText(out, loop.result);
  out.Clear();
  fn.Clear();
  TearDown(engine, block);
  return run;
}

using bench::Median;

void RunLoop(benchmark::State &state, const tLoop &loop) {
  RXS::InstallCompilerHooks();
  RXS::InstallClassHooks();
  // The built text (about 6.9 million units) is past the default text limit.
  RXS::tRXSLimits limits = RXS::GetLimits();
  limits.maxStringUnits = 1u << 24;
  RXS::SetLimits(limits);
  const LoopRun mineOnce = RunOurs(loop), theirsOnce = RunLua(loop);
  if (theirsOnce.seconds < 0) {
    state.SkipWithError("lua5.4 did not run");
    return;
  }
  if (mineOnce.result != theirsOnce.result) {
    const std::string error = "results differ: ours " + mineOnce.result + ", Lua's " + theirsOnce.result;
    std::printf("%-24s %s\n", loop.luaName, error.c_str());
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<double> ours, lua, ratios;
  for (auto _ : state) {
    for (int i = 0; i < Rounds(); ++i) {
      const LoopRun mine = RunOurs(loop);
      const LoopRun theirs = RunLua(loop);
      if (theirs.seconds < 0) {
        state.SkipWithError("lua5.4 did not run");
        return;
      }
      ours.push_back(mine.seconds);
      lua.push_back(theirs.seconds);
      ratios.push_back(mine.seconds / theirs.seconds);
    }
  }
  const double o = Median(ours), l = Median(lua);
  state.counters["ours_cpu_s"] = o;
  state.counters["lua_cpu_s"] = l;
  state.counters["ratio"] = o / l;
  state.SetLabel("result " + mineOnce.result + " equal to Lua's");
  std::printf("%-24s ours %.4f s  lua %.4f s  ratio %.2f (goal at most 1.0; rounds %.2f..%.2f)\n", loop.luaName, o, l, o / l,
              *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
}

const tLoop kIntegerSum{"integer_sum", "var s = 0; for (var i = 1; i <= n; i++) s += i; return s;", kLoopIterations,
                        tResult::kInteger};
const tLoop kFloatMultiplyAdd{"float_multiply_add",
                              "var x = 1.0; for (var i = 1; i <= n; i++) x = x * 0.999999 + 0.5; return x;",
                              kLoopIterations, tResult::kReal};
const tLoop kFunctionCalls{
    "function_calls",
    "function step(v) { return v + 1; } var s = 0; for (var i = 1; i <= n; i++) s = step(s); return s;",
    kLoopIterations, tResult::kInteger};
const tLoop kArrayReadModifyWrite{"array_read_modify_write",
                                  "var a = []; a.count = 1024; for (var k = 0; k < 1024; k++) a[k] = 0;"
                                  "for (var i = 1; i <= n; i++) { var k = i & 1023; a[k] = a[k] + i; }"
                                  "var sum = 0; for (var k = 0; k < 1024; k++) sum += a[k]; return sum;",
                                  kLoopIterations, tResult::kInteger};
const tLoop kStringBuilding{"string_building", "var s = ''; for (var i = 1; i <= n; i++) s += ',' + i; return s;",
                            kAppends, tResult::kText};

// Unqualified names the function does not declare are members of its this, the global object,
// once they exist there.
const tLoop kGlobalStringBuilding{"global_string_building",
                                  "global.s = ''; for (var i = 1; i <= n; i++) s += ',' + i; return s;", kAppends,
                                  tResult::kText, RUXAL_GROWTH_LUA};
const tLoop kTableInserts{"table_inserts",
                          "global.d = %[]; for (var i = 1; i <= n; i++) d['k' + i] = i;"
                          "var sum = 0; for (var i = 1; i <= n; i += 1000) sum += d['k' + i]; return sum;",
                          kAppends, tResult::kInteger, RUXAL_GROWTH_LUA};

// The allocation cases: `make` fills the Array `k` on the global object, made by `prepare`
// with its slots, with n new values of one kind; dropping it frees them all.
struct tEngineSession {
  RXS::tRXS *engine = new RXS::tRXS;
  RXS::tRXSScriptBlock *block = new RXS::tRXSScriptBlock(engine);

  bool Call(const char16_t *name, int64_t n, std::string &error) {
    RXS::tRXSVariant fn, count = RXS::tRXSVariant::FromInteger(n), out;
    RXS::tRXSVariant *args[1] = {&count};
    try {
      engine->GetGlobal()->PropGet(0, name, nullptr, &fn, engine->GetGlobal());
      if (fn.Type() != RXS::tRXSVariant::kObject) {
        error = "no function " + RXS::Utf16ToUtf8(name);
        return false;
      }
      if (fn.Object()->FuncCall(0, nullptr, nullptr, &out, 1, args, engine->GetGlobal()) < 0) {
        error = RXS::Utf16ToUtf8(name) + " failed";
        return false;
      }
    } catch (...) {
      error = RXS::Utf16ToUtf8(name) + " threw";
      return false;
    }
    return true;
  }

  void Finish() { TearDown(engine, block); }
};

bench::AllocationSteps OurAllocationSteps(const char *value, int64_t objects) {
  auto session = std::make_shared<tEngineSession>();
  const std::string source = std::string(
                                 "class N { var x; }"
                                 "function prepare(n) { global.k = []; k.count = n; }"
                                 "function make(n) { var a = k; for (var i = 0; i < n; i++) a[i] = ") +
                             value + "; }" + "function drop(n) { global.k = void; }";
  bench::AllocationSteps steps;
  steps.prepare = [session, source, objects](std::string &error) {
    RXS::tRXSString text(source);
    session->block->CompileAndRun(nullptr, text.c_str(), nullptr, false);
    return session->Call(u"prepare", objects, error);
  };
  steps.make = [session, objects](std::string &error) { return session->Call(u"make", objects, error); };
  steps.drop = [session, objects](std::string &error) { return session->Call(u"drop", objects, error); };
  steps.finish = [session] { session->Finish(); };
  return steps;
}

void RunAllocations(benchmark::State &state, const char *name, const char *value, const char *luaConstructor) {
  RXS::InstallCompilerHooks();
  RXS::InstallClassHooks();
  // A million objects of today's size are past the default heap total.
  RXS::tRXSLimits limits = RXS::GetLimits();
  limits.maxHeapBytes = uint64_t{8} << 30;
  RXS::SetLimits(limits);
  const int64_t objects = bench::AllocationObjects();
  bench::RunAllocationCase(
      state, name, [&] { return OurAllocationSteps(value, objects); }, luaConstructor, objects);
}

void BM_EmptyArrays(benchmark::State &state) { RunAllocations(state, "empty_arrays", "[]", "{}"); }
void BM_EmptyDictionaries(benchmark::State &state) { RunAllocations(state, "empty_dictionaries", "%[]", "{}"); }
void BM_SmallObjects(benchmark::State &state) {
  RunAllocations(state, "small_objects", "new N()", "{x = false}");
}

void BM_IntegerSum(benchmark::State &state) { RunLoop(state, kIntegerSum); }
void BM_FloatMultiplyAdd(benchmark::State &state) { RunLoop(state, kFloatMultiplyAdd); }
void BM_FunctionCalls(benchmark::State &state) { RunLoop(state, kFunctionCalls); }
void BM_ArrayReadModifyWrite(benchmark::State &state) { RunLoop(state, kArrayReadModifyWrite); }
void BM_StringBuilding(benchmark::State &state) { RunLoop(state, kStringBuilding); }
void BM_GlobalStringBuilding(benchmark::State &state) { RunLoop(state, kGlobalStringBuilding); }
void BM_TableInserts(benchmark::State &state) { RunLoop(state, kTableInserts); }

BENCHMARK(BM_IntegerSum)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloatMultiplyAdd)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FunctionCalls)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayReadModifyWrite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringBuilding)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlobalStringBuilding)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableInserts)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyArrays)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyDictionaries)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallObjects)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
