// The Calmeth interpreter on five loops (an integer sum, a float multiply-add, calls of a
// one-line function, read-modify-writes over a 1,024-element array, a text built by appends),
// each next to Lua 5.4 running the same loop. Each loop is compiled once as a function; the
// timing covers its call only. Each benchmark alternates five runs of ours with five of
// Lua's and reports the medians and their ratio ours / Lua's; the results must agree. Pin the
// process to one core (taskset -c N): the Lua child inherits the affinity.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/round_timing.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/object/cm_object.h"
#include "bench/support/counting_allocator.h"
#include "bench/support/object_allocation.h"
#include "system/thread/system_locks.h"

namespace {

constexpr int kDefaultRounds = 5;

int Rounds() { return bench::Rounds(kDefaultRounds); }

using bench::ThreadSeconds;

struct LoopRun {
  double seconds = -1;  // negative: the run failed
  std::string result;
};

LoopRun RunLua(const char *name, int64_t n) {
  const std::string command =
      std::string("lua5.4 '") + RUXAL_CALMETH_LOOPS_LUA + "' " + name + " " + std::to_string(n);
  LoopRun run;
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

using bench::Median;

std::string Utf8(const SSystem::SString &text) {
  SSystem::SByteArray bytes;
  const char *utf8 = text.GetUTF8(bytes);
  return utf8 != nullptr ? utf8 : "";
}

// The loop's function is compiled on a fresh machine; the timed part is the call alone (a
// one-statement script that calls it). `shape` turns the returned text into the result.
LoopRun RunOurs(const std::wstring &source, const std::wstring &call, std::string (*shape)(const std::string &),
                std::string &error) {
  LoopRun run;
  Calmeth::CMVirtualMachine machine;
  machine.Initialize(-1);
  Calmeth::CMContext *ctx = machine.GetMainContext();
  if (machine.CompileScript(ctx, source.c_str(), L"loops.cm") == nullptr || ctx->GetPendingException() != nullptr) {
    error = "the loop did not compile";
    for (const auto &record : machine.GetErrorLog()) error += ": " + Utf8(record.message);
    machine.TerminateThreads();
    return run;
  }
  ctx->SetCompletionCode(0);
  const double start = ThreadSeconds();
  Calmeth::CMScript *script = machine.CompileScript(ctx, call.c_str(), L"call.cm");
  const double seconds = ThreadSeconds() - start;
  Calmeth::CMObject *value = ctx->GetReturnValue();
  SSystem::SString text;
  if (script == nullptr || ctx->GetPendingException() != nullptr || value == nullptr || !value->ToText(text)) {
    error = "the loop did not return a value";
  } else {
    run.seconds = seconds;
    run.result = shape(Utf8(text));
  }
  ctx->ClearPendingException();
  ctx->SetCompletionCode(0);
  machine.TerminateThreads();
  return run;
}

std::string Plain(const std::string &text) { return text; }
std::string LengthAndTail(const std::string &text) {
  return std::to_string(text.size()) + ":" + text.substr(text.size() >= 8 ? text.size() - 8 : 0);
}

void RunLoop(benchmark::State &state, const char *name, int64_t n, const std::wstring &source,
             std::string (*shape)(const std::string &) = &Plain) {
  std::vector<double> ours, lua;
  std::string oursResult, luaResult;
  bool equal = true;
  const std::wstring call = L"return " + std::wstring(name, name + std::char_traits<char>::length(name)) + L"(" +
                            std::to_wstring(n) + L");";
  for (auto _ : state) {
    for (int round = 0; round < Rounds(); ++round) {
      std::string error;
      const LoopRun mine = RunOurs(source, call, shape, error);
      if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
      }
      const LoopRun theirs = RunLua(name, n);
      if (theirs.seconds <= 0) {
        state.SkipWithError("lua5.4 did not run");
        return;
      }
      ours.push_back(mine.seconds);
      lua.push_back(theirs.seconds);
      equal = equal && mine.result == theirs.result;
      oursResult = mine.result;
      luaResult = theirs.result;
    }
  }
  const double oursMedian = Median(ours), luaMedian = Median(lua);
  state.counters["ours_cpu_s"] = oursMedian;
  state.counters["lua_cpu_s"] = luaMedian;
  state.counters["ratio"] = oursMedian / luaMedian;
  state.SetLabel(equal ? "result " + oursResult + " equal to Lua's" : "MISMATCH ours " + oursResult + " lua " + luaResult);
  std::printf("%-26s n %lld  ours %.4f s  lua %.4f s  ratio %.2f (goal at most 2.0)  %s\n", name, static_cast<long long>(n), oursMedian,
              luaMedian, oursMedian / luaMedian, equal ? "results equal" : "RESULTS DIFFER");
}

// RUXAL_BENCH_ITERATIONS scales every loop (instruction counts per round come from two runs
// of different sizes); the string loop runs a tenth of the others.
int64_t Iterations(int64_t standard) {
  const char *text = std::getenv("RUXAL_BENCH_ITERATIONS");
  const long long wanted = text != nullptr ? std::atoll(text) : -1;
  return wanted >= 0 ? static_cast<int64_t>(wanted) * standard / 1000000 : standard;
}

const int64_t kIterations = Iterations(1000000);

const wchar_t kIntegerSumSource[] =
    L"function integer_sum(long n) { long s = 0; for (long i = 1; i <= n; i++) { s = s + i; } return s; }";
const wchar_t kFloatMultiplyAddSource[] =
    L"function float_multiply_add(long n) { double x = 1.0;"
    L" for (long i = 1; i <= n; i++) { x = x * 0.999999 + 0.5; }"
    L" return Number.doubleToLongBits(x); }";

const wchar_t kFunctionCallsSource[] =
    L"function step(long v) { return v + 1; }\n"
    L"function function_calls(long n) { long s = 0; for (long i = 1; i <= n; i++) { s = step(s); } return s; }";

const wchar_t kArrayReadModifyWriteSource[] =
    L"function array_read_modify_write(long n) { long[] a = new long[1024];"
    L" for (long i = 1; i <= n; i++) { long k = i & 1023; a[k] = a[k] + i; }"
    L" long sum = 0; for (long k = 0; k < 1024; k++) { sum = sum + a[k]; } return sum; }";

void IntegerSum(benchmark::State &state) {
  RunLoop(state, "integer_sum", kIterations, kIntegerSumSource);
}

void FloatMultiplyAdd(benchmark::State &state) {
  RunLoop(state, "float_multiply_add", kIterations, kFloatMultiplyAddSource);
}

void FunctionCalls(benchmark::State &state) { RunLoop(state, "function_calls", kIterations, kFunctionCallsSource); }

void ArrayReadModifyWrite(benchmark::State &state) {
  RunLoop(state, "array_read_modify_write", kIterations, kArrayReadModifyWriteSource);
}

void StringBuilding(benchmark::State &state) {
  RunLoop(state, "string_building", Iterations(100000),
          L"function string_building(long n) { String s = \"\"; for (long i = 1; i <= n; i++) { s += \",\" + i; }"
          L" return s; }",
          &LengthAndTail);
}

// The allocations of one call of a compiled loop; -1 when the call failed.
int64_t CountCallAllocations(Calmeth::CMContext *ctx, Calmeth::CMFunctionObject *function, int64_t n) {
  Calmeth::CMObject *argument = ctx->NewInteger(n, 7);
  bench::StartCountingAllocations();
  Calmeth::CMObject *result = ctx->CallFunctionObject(function, nullptr, &argument, 1);
  const uint64_t count = bench::StopCountingAllocations();
  const bool failed = result == nullptr || ctx->GetPendingException() != nullptr;
  ctx->ReleaseObject(result);
  ctx->ReleaseObject(argument);
  ctx->ClearPendingException();
  ctx->SetCompletionCode(0);
  return failed ? -1 : static_cast<int64_t>(count);
}

// A warm loop makes no allocation per round: after a first call has filled the free lists, a
// call of 100,000 rounds allocates what a call of 10 rounds does (what the loop makes once,
// such as an array's elements).
void WarmLoopAllocations(benchmark::State &state, const char *name, const wchar_t *source) {
  Calmeth::CMVirtualMachine machine;
  machine.Initialize(-1);
  Calmeth::CMContext *ctx = machine.GetMainContext();
  Calmeth::CMObject *found = nullptr;
  if (machine.CompileScript(ctx, source, L"loops.cm") != nullptr && ctx->GetPendingException() == nullptr) {
    const std::wstring wide(name, name + std::char_traits<char>::length(name));
    found = machine.GetMember(ctx, wide.c_str());
  }
  auto *function = found != nullptr ? BSLCast<Calmeth::CMFunctionObject>(found->Dereference()) : nullptr;
  if (function == nullptr) {
    ctx->ReleaseObject(found);
    machine.TerminateThreads();
    state.SkipWithError("the loop did not compile");
    return;
  }
  int64_t few = -1, many = -1;
  for (auto _ : state) {
    CountCallAllocations(ctx, function, 1000);
    few = CountCallAllocations(ctx, function, 10);
    many = CountCallAllocations(ctx, function, 100000);
  }
  ctx->ReleaseObject(found);
  machine.TerminateThreads();
  if (few < 0 || many < 0) {
    state.SkipWithError("the loop did not run");
    return;
  }
  // The free lists hold at most kFreeListLimit values of a kind, so what a call finds in them
  // (and allocates besides) may differ by that much; a round's allocation would add 99,990.
  const bool none = many <= few + Calmeth::CMContext::kFreeListLimit;
  const char *verdict = none ? "no allocation per round" : "ALLOCATES PER ROUND";
  state.counters["allocations_10_rounds"] = static_cast<double>(few);
  state.counters["allocations_100000_rounds"] = static_cast<double>(many);
  state.SetLabel(verdict);
  std::printf("%-26s allocations of a warm call: 10 rounds %lld, 100000 rounds %lld  %s\n", name,
              static_cast<long long>(few), static_cast<long long>(many), verdict);
}

void IntegerSumAllocations(benchmark::State &state) { WarmLoopAllocations(state, "integer_sum", kIntegerSumSource); }

void FloatMultiplyAddAllocations(benchmark::State &state) {
  WarmLoopAllocations(state, "float_multiply_add", kFloatMultiplyAddSource);
}

// Calls too: a call's frame, scope and argument list come back from the free lists.
void FunctionCallsAllocations(benchmark::State &state) {
  WarmLoopAllocations(state, "function_calls", kFunctionCallsSource);
}

// And a variable declared in every round, with the array's elements read and written.
void ArrayReadModifyWriteAllocations(benchmark::State &state) {
  WarmLoopAllocations(state, "array_read_modify_write", kArrayReadModifyWriteSource);
}

struct Locks {
  Locks() { SSystem::CreateSystemLocks(); }
} g_locks;

}  // namespace

// The allocation cases: a holder array of n slots made untimed, then n new values of one kind
// put into it, then the holder let go of, which frees them all (as Lua's side does).
struct CalmethSession {
  Calmeth::CMVirtualMachine machine;
  Calmeth::CMContext *ctx = nullptr;

  bool Run(const std::wstring &text, std::string &error) {
    Calmeth::CMScript *script = machine.CompileScript(ctx, text.c_str(), L"call.cm");
    const bool ok = script != nullptr && ctx->GetPendingException() == nullptr;
    if (!ok) {
      error = "the allocation case did not run: " + std::string(text.begin(), text.begin() + std::min<size_t>(text.size(), 40));
      SSystem::SString why;
      if (Calmeth::CMObject *e = ctx->GetPendingException(); e != nullptr && e->ToText(why)) error += ": " + Utf8(why);
      for (const auto &record : machine.GetErrorLog()) error += ": " + Utf8(record.message);
    }
    ctx->ClearPendingException();
    ctx->SetCompletionCode(0);
    return ok;
  }
};

bench::AllocationSteps CalmethAllocationSteps(const wchar_t *value, int64_t objects) {
  auto session = std::make_shared<CalmethSession>();
  const std::wstring count = std::to_wstring(objects);
  const std::wstring source = std::wstring(
                                  L"var k = [];\n"
                                  L"class N { var x; }\n"
                                  L"function prepare(long n) { for (long i = 0; i < n; i++) { k.add(null); } return 0; }\n"
                                  L"function make(long n) { var a = k; for (long i = 0; i < n; i++) { a[i] = ") +
                              value + L"; } return 0; }\n" +
                              L"function drop(long n) { k = null; return 0; }\n";
  bench::AllocationSteps steps;
  steps.prepare = [session, source, count](std::string &error) {
    session->machine.Initialize(-1);
    session->ctx = session->machine.GetMainContext();
    return session->Run(source, error) && session->Run(L"prepare(" + count + L");", error);
  };
  steps.make = [session, count](std::string &error) { return session->Run(L"make(" + count + L");", error); };
  steps.drop = [session, count](std::string &error) { return session->Run(L"drop(" + count + L");", error); };
  steps.finish = [session] { session->machine.TerminateThreads(); };
  return steps;
}

void RunAllocations(benchmark::State &state, const char *name, const wchar_t *value, const char *luaConstructor) {
  const int64_t objects = bench::AllocationObjects();
  bench::RunAllocationCase(
      state, name, [&] { return CalmethAllocationSteps(value, objects); }, luaConstructor, objects);
}

void EmptyArrays(benchmark::State &state) { RunAllocations(state, "empty_arrays", L"[]", "{}"); }
void EmptyMaps(benchmark::State &state) { RunAllocations(state, "empty_maps", L"new HashMap()", "{}"); }
void SmallObjects(benchmark::State &state) { RunAllocations(state, "small_objects", L"new N()", "{x = false}"); }

BENCHMARK(IntegerSum)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(FloatMultiplyAdd)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(FunctionCalls)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ArrayReadModifyWrite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(StringBuilding)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(IntegerSumAllocations)->Iterations(1);
BENCHMARK(FloatMultiplyAddAllocations)->Iterations(1);
BENCHMARK(FunctionCallsAllocations)->Iterations(1);
BENCHMARK(ArrayReadModifyWriteAllocations)->Iterations(1);
BENCHMARK(EmptyArrays)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(EmptyMaps)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SmallObjects)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
