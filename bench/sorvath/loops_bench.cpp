// The Sorvath machine on the loops of bench/script_vm/loops.lua (10,000,000 iterations: an
// integer sum, a float multiply-add, calls of a one-line function, and 1,000,000 appends of a
// comma and a number to a StringBuf), each written as a Sorvath function, compiled by our
// compiler and called on an execution context, next to Lua 5.4 running the same loop. Each
// benchmark alternates five runs of ours with five of Lua's and reports the medians and their
// ratio ours / Lua's; the results of both must agree. The read-modify-write loop over a
// long[1024] is timed whole on our side, its clearing and summing included; Lua times its loop
// alone, so its ratio is a bound from above.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/round_timing.h"
#include "bench/support/object_allocation.h"
#include "sorvath/classes/class_maker_hooks.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/objects/sorvath_limits.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/types/current_machine.h"
#include "sorvath/types/type_class_hooks.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "sorvath/vm/register_code.h"

namespace {

// RUXAL_LOOP_SCALE=N divides the counts by N and runs one round: short runs for callgrind.
int64_t Scale() {
  const char *text = std::getenv("RUXAL_LOOP_SCALE");
  const long long n = text != nullptr ? std::atoll(text) : 1;
  return n > 1 ? n : 1;
}
const int64_t kIterations = 10000000 / Scale();
const int64_t kAppends = 1000000 / Scale();
const int kRounds = Scale() > 1 ? 1 : 5;

using bench::ThreadSeconds;

using LoopRun = bench::TimedRun;

LoopRun RunLua(const char *name, int64_t iterations) {
  return bench::RunTimedChild(std::string("lua5.4 '") + RUXAL_LOOPS_LUA + "' " + name + " " +
                              std::to_string(iterations));
}

using bench::Median;

void ResetSorvathHooks() {
  Sorvath::g_pCurrentMachine = nullptr;
  Sorvath::SetTypeClassHooks({});
  Sorvath::SetClassMakerHooks({});
  Sorvath::SetSorvathLimits({});
  Sorvath::g_pfnOnReleaseObject = nullptr;
  Sorvath::g_pfnThrowExceptionInCurrent = nullptr;
  Sorvath::g_pfnContextMachine = nullptr;
}

std::string ToUtf8(const Sorvath::LString &text) {
  std::string out;
  text.ToUtf8(out);
  return out;
}

// Compiles `source` into a fresh machine and times one call of its function `name`; the result
// as Lua prints it (an integer, a double with 17 digits, or a String).
LoopRun RunOurs(const std::string &source, const char32_t *name, uint64_t maxTextUnits,
                std::string &error) {
  LoopRun run;
  Sorvath::SorvathLimits limits;
  limits.maxTextUnits = maxTextUnits;
  Sorvath::SetSorvathLimits(limits);
  Sorvath::LObjPtr holder = Sorvath::LObjPtr::Adopt(new Sorvath::LVirtualMachine());
  auto &vm = *static_cast<Sorvath::LVirtualMachine *>(holder.Get());
  vm.Initialize();
  Sorvath::g_pCurrentMachine = &vm;
  {
    std::string reports;
    Sorvath::LCompilerToReceiveOutput compiler(&vm, nullptr,
                                               [&](const Sorvath::LString &line) { reports += ToUtf8(line); });
    Sorvath::LString text;
    text.FromUtf8(source);
    Sorvath::LSourceFile file(text);
    compiler.CompileSource(file);
    Sorvath::LFunctionVariation *functions = vm.GetGlobal()->GetFunctionListAs(name);
    if (!reports.empty() || functions == nullptr || functions->m_vecFunctions.empty()) {
      error = reports.empty() ? "the loop function is missing" : reports;
    } else {
      auto *function = static_cast<Sorvath::LFunctionObj *>(functions->m_vecFunctions[0].Get());
      // RUXAL_DUMP_WORDS=1 lists the words of every function of the program: what each
      // iteration dispatches (a fused word stands for the run it begins).
      if (std::getenv("RUXAL_DUMP_WORDS") != nullptr) {
        for (const auto &[functionName, variation] : vm.GetGlobal()->m_mapFunctions) {
          for (const auto &each : variation.m_vecFunctions) {
            auto *f = static_cast<Sorvath::LFunctionObj *>(each.Get());
            if (f == nullptr || !f->m_spCode) continue;
            std::fprintf(stderr, "%s\n", ToUtf8(f->m_name).c_str());
            int index = 0;
            for (const auto &w : f->m_spCode->m_code) {
              std::fprintf(stderr, "%3d: %3d %3d %3d %3d %8d %lld\n", index++, w.opcode, w.op1, w.op2,
                           w.op3, w.imm32, static_cast<long long>(w.imm64));
            }
            // Then its register form: code, word, stack top and frame end, edges, operands.
            if (const Sorvath::LRegisterCode *form = f->m_spCode->RegisterForm()) {
              int at = 0;
              for (const auto &op : form->m_vecOps) {
                std::fprintf(stderr, "  r%-3d %3d w%-3u d%-4d e%-4d ->%u/%u (%d/%d) dst %d a %d b %d c %d imm %lld\n", at++,
                             op.code, op.word, op.depth, op.frameEnd, op.next0, op.next1, op.jumps0, op.jumps1,
                             op.dst, op.a, op.b, op.c, static_cast<long long>(op.imm));
              }
            }
          }
        }
      }
      Sorvath::LContext context(&vm, 256);
      Sorvath::LContext *saved = Sorvath::LContext::t_pCurrent;
      Sorvath::LContext::t_pCurrent = &context;
      const double start = ThreadSeconds();
      Sorvath::LContext::CallResult result = context.SyncCallFunction(function, nullptr, 0);
      run.seconds = ThreadSeconds() - start;
      Sorvath::LContext::t_pCurrent = saved;
      const Sorvath::LValue &value = result.m_valResult;
      char buffer[64];
      if (result.m_pException) {
        error = "the loop threw";
        run.seconds = -1;
      } else if (value.m_type.m_type == Sorvath::LType::typeDouble) {
        std::snprintf(buffer, sizeof buffer, "%.17g", value.GetDouble());
        run.result = buffer;
      } else if (value.m_type.m_type > Sorvath::LType::typeDouble) {
        run.result = ToUtf8(value.ToString(U"null"));
      } else {
        std::snprintf(buffer, sizeof buffer, "%" PRId64, value.GetInt());
        run.result = buffer;
      }
    }
  }
  vm.ReleaseAll();
  holder = Sorvath::LObjPtr();
  ResetSorvathHooks();
  return run;
}

void RunLoop(benchmark::State &state, const char *luaName, int64_t iterations, const std::string &source,
             uint64_t maxTextUnits = Sorvath::SorvathLimits{}.maxTextUnits) {
  std::vector<double> ours, lua;
  std::string oursResult, luaResult;
  bool equal = true;
  std::u32string name(luaName, luaName + std::char_traits<char>::length(luaName));
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      std::string error;
      const LoopRun mine = RunOurs(source, name.c_str(), maxTextUnits, error);
      if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
      }
      const LoopRun theirs = RunLua(luaName, iterations);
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
  state.SetLabel(equal ? "result " + oursResult + " equal to Lua's"
                       : "MISMATCH ours " + oursResult + " lua " + luaResult);
  std::printf("%-26s ours %.4f s  lua %.4f s  ratio %.2f (goal at most 0.8)  %s\n", luaName, oursMedian,
              luaMedian, oursMedian / luaMedian, equal ? "results equal" : "RESULTS DIFFER");
}

const std::string kCount = std::to_string(kIterations);

void IntegerSum(benchmark::State &state) {
  RunLoop(state, "integer_sum", kIterations,
          "long integer_sum() { long s = 0; for (long i = 1; i <= " + kCount + "; i++) s += i; return s; }\n");
}

void FloatMultiplyAdd(benchmark::State &state) {
  RunLoop(state, "float_multiply_add", kIterations,
          // Our literal reader sums the fraction digit by digit and reads 0.999999 one unit in
          // the last place high; the quotient of two exact integers is the double Lua reads.
          "double float_multiply_add() { double k = 999999.0 / 1000000.0; double x = 1.0;"
          " for (long i = 1; i <= " + kCount + "; i++) x = x * k + 0.5; return x; }\n");
}

void FunctionCalls(benchmark::State &state) {
  RunLoop(state, "function_calls", kIterations,
          "long step(long v) { return v + 1; }\n"
          "long function_calls() { long s = 0; for (long i = 1; i <= " + kCount +
              "; i++) s = step(s); return s; }\n");
}

void ArrayReadModifyWrite(benchmark::State &state) {
  RunLoop(state, "array_read_modify_write", kIterations,
          "long array_read_modify_write() { long a[1024]; for (long k = 0; k < 1024; k++) a[k] = 0;"
          " for (long i = 1; i <= " + kCount + "; i++) { long k = i & 1023; a[k] = a[k] + i; }"
          " long sum = 0; for (long k = 0; k < 1024; k++) sum += a[k]; return sum; }\n");
}

void StringBuilding(benchmark::State &state) {
  RunLoop(state, "string_building", kAppends,
          "String string_building() { StringBuf b = new StringBuf(); for (long i = 1; i <= " +
              std::to_string(kAppends) +
              "; i++) b += \",\" + i; String s = b; return \"\" + s.length() + \":\" + s.right(8); }\n",
          // The text grows to 6,888,896 characters, past the default limit for one text.
          uint64_t{1} << 24);
}

// The allocation cases: a holder Array of n slots made untimed, then n new values of one kind
// put into it, then the holder let go of, which frees them all (as Lua's side does).
struct SorvathSession {
  Sorvath::LObjPtr holder;
  Sorvath::LVirtualMachine *vm = nullptr;

  bool Start(const std::string &source, std::string &error) {
    // A million objects of today's size are past the default heap total.
    Sorvath::SorvathLimits limits;
    limits.maxHeapBytes = uint64_t{8} << 30;
    Sorvath::SetSorvathLimits(limits);
    holder = Sorvath::LObjPtr::Adopt(new Sorvath::LVirtualMachine());
    vm = static_cast<Sorvath::LVirtualMachine *>(holder.Get());
    vm->Initialize();
    Sorvath::g_pCurrentMachine = vm;
    std::string reports;
    Sorvath::LCompilerToReceiveOutput compiler(vm, nullptr,
                                               [&](const Sorvath::LString &line) { reports += ToUtf8(line); });
    Sorvath::LString text;
    text.FromUtf8(source);
    Sorvath::LSourceFile file(text);
    compiler.CompileSource(file);
    if (!reports.empty()) error = reports;
    return reports.empty();
  }

  bool Call(const char32_t *name, std::string &error) {
    Sorvath::LFunctionVariation *functions = vm->GetGlobal()->GetFunctionListAs(name);
    if (functions == nullptr || functions->m_vecFunctions.empty()) {
      error = "a step of the allocation case is missing";
      return false;
    }
    auto *function = static_cast<Sorvath::LFunctionObj *>(functions->m_vecFunctions[0].Get());
    Sorvath::LContext context(vm, 256);
    Sorvath::LContext *saved = Sorvath::LContext::t_pCurrent;
    Sorvath::LContext::t_pCurrent = &context;
    Sorvath::LContext::CallResult result = context.SyncCallFunction(function, nullptr, 0);
    Sorvath::LContext::t_pCurrent = saved;
    if (result.m_pException) error = "a step of the allocation case threw";
    return !result.m_pException;
  }

  void Finish() {
    vm->ReleaseAll();
    holder = Sorvath::LObjPtr();
    ResetSorvathHooks();
  }
};

bench::AllocationSteps SorvathAllocationSteps(const char *value, int64_t objects) {
  auto session = std::make_shared<SorvathSession>();
  const std::string n = std::to_string(objects);
  const std::string source = "class N { Object x; }\n"
                             "Array k = [];\n"
                             "long prepare() { for (long i = 0; i < " + n + "; i++) k.add(null); return 0; }\n"
                             "long make() { Array a = k; for (long i = 0; i < " + n + "; i++) a[i] = " + value +
                             "; return 0; }\n"
                             "long drop() { k = null; return 0; }\n";
  bench::AllocationSteps steps;
  steps.prepare = [session, source](std::string &error) {
    return session->Start(source, error) && session->Call(U"prepare", error);
  };
  steps.make = [session](std::string &error) { return session->Call(U"make", error); };
  steps.drop = [session](std::string &error) { return session->Call(U"drop", error); };
  steps.finish = [session] { session->Finish(); };
  return steps;
}

void RunAllocations(benchmark::State &state, const char *name, const char *value, const char *luaConstructor) {
  const int64_t objects = bench::AllocationObjects();
  bench::RunAllocationCase(
      state, name, [&] { return SorvathAllocationSteps(value, objects); }, luaConstructor, objects);
}

void EmptyArrays(benchmark::State &state) { RunAllocations(state, "empty_arrays", "[]", "{}"); }
void EmptyMaps(benchmark::State &state) { RunAllocations(state, "empty_maps", "{}", "{}"); }
void SmallObjects(benchmark::State &state) { RunAllocations(state, "small_objects", "new N()", "{x = false}"); }

}  // namespace

BENCHMARK(IntegerSum)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(FloatMultiplyAdd)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(FunctionCalls)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ArrayReadModifyWrite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(StringBuilding)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(EmptyArrays)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(EmptyMaps)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SmallObjects)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
