// The fetch loop on four loops of 10,000,000 iterations (an integer sum, a float
// multiply-add, calls of a one-line function, read-modify-writes over a 1,024-element
// array), each next to Lua 5.4 running the same loop in the same run. Each benchmark reports
// our CPU time, Lua's (its own os.clock() around the loop) and the ratio ours / Lua's; the
// results of both must agree.
#include <benchmark/benchmark.h>
#include <time.h>

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "script/vm/core/processor_context.h"
#include "test_machine.h"

namespace {

constexpr int64_t kIterations = 10000000;
constexpr uint64_t kArrayAddress = 0x0400000100000000ull;

double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct LuaRun {
  double seconds = 0;
  std::string result;
};

LuaRun RunLua(const char *name) {
  const std::string command =
      std::string("lua5.4 '") + RUXAL_LOOPS_LUA + "' " + name + " " + std::to_string(kIterations);
  LuaRun run;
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

// Runs `source` on a fresh machine until its break; `setup` prepares registers and memory,
// `result` reads the answer.
template <class Setup, class Result>
void RunLoop(benchmark::State &state, const char *luaName, const std::string &source, Setup setup, Result result) {
  std::string ours;
  double seconds = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ruxal_test::TestMachine machine(4096);
    const std::string error = machine.LoadSource(source);
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }
    setup(machine);
    state.ResumeTiming();
    const double start = ThreadSeconds();
    const uint32_t status = machine.Run();
    seconds += ThreadSeconds() - start;
    ++runs;
    state.PauseTiming();
    if (status != BVSMovena2Processor::Status::kBreak) {
      state.SkipWithError("the loop did not end on its break");
      return;
    }
    ours = result(machine);
    state.ResumeTiming();
  }
  const LuaRun lua = RunLua(luaName);
  const double oursPerRun = seconds / static_cast<double>(runs);
  state.counters["ours_cpu_s"] = oursPerRun;
  state.counters["lua_cpu_s"] = lua.seconds;
  state.counters["ratio"] = lua.seconds > 0 ? oursPerRun / lua.seconds : 0;
  state.SetLabel(ours == lua.result ? "result " + ours + " equal to Lua's" : "MISMATCH ours " + ours + " lua " + lua.result);
  std::printf("%-26s ours %.3f s  lua %.3f s  ratio %.2f  %s\n", luaName, oursPerRun, lua.seconds,
              lua.seconds > 0 ? oursPerRun / lua.seconds : 0.0, ours == lua.result ? "results equal" : "RESULTS DIFFER");
}

const std::string kCount = std::to_string(kIterations);

// The loops are written as a compiler for this instruction set would emit them. The
// comparisons overwrite their first operand, so a loop test on a counter the body still
// needs costs move, cmp and cjump. Where the body does not use the counter, it runs from -n
// up to 0 and the test is its sign bit: srl t, counter, 63 (a three-operand form) and cjump.
// Steps of one are inc (add r, #one), three bytes against seven for add r, r, 1.

std::string Integer(uint64_t value) { return std::to_string(static_cast<int64_t>(value)); }

void IntegerSum(benchmark::State &state) {
  RunLoop(state, "integer_sum",
          "move r1, 0\nmove r2, 1\nmove r4, " + kCount +
              "\n"
              "loop: add r1, r2\n"
              "inc r2\n"
              "move r3, r2\n"
              "cmp.le r3, r4\n"
              "cjump r3, loop\n"
              "bytes 0xFD",
          [](ruxal_test::TestMachine &) {}, [](ruxal_test::TestMachine &m) { return Integer(m.registers[1]); });
}

void FloatMultiplyAdd(benchmark::State &state) {
  RunLoop(state, "float_multiply_add",
          "move r1, 1.0\nmove r5, 0.999999\nmove r6, 0.5\nmove r2, -" + kCount +
              "\n"
              "loop: fmul r1, r5\n"
              "fadd r1, r6\n"
              "inc r2\n"
              "srl r3, r2, 63\n"
              "cjump r3, loop\n"
              "bytes 0xFD",
          [](ruxal_test::TestMachine &) {},
          [](ruxal_test::TestMachine &m) {
            char text[64];
            std::snprintf(text, sizeof(text), "%.17g", std::bit_cast<double>(m.registers[1]));
            return std::string(text);
          });
}

void FunctionCalls(benchmark::State &state) {
  RunLoop(state, "function_calls",
          "move r1, 0\nmove r2, -" + kCount +
              "\n"
              "loop: call step\n"
              "inc r2\n"
              "srl r3, r2, 63\n"
              "cjump r3, loop\n"
              "bytes 0xFD\n"
              "step: inc r1\n"
              "ret",
          [](ruxal_test::TestMachine &) {}, [](ruxal_test::TestMachine &m) { return Integer(m.registers[1]); });
}

void ArrayReadModifyWrite(benchmark::State &state) {
  const uint8_t *array = nullptr;
  RunLoop(state, "array_read_modify_write",
          "move r2, 1\nmove r7, " + kCount +
              "\nmove r10, 1023\n"
              "loop: move r3, r2\n"
              "and r3, r10\n"
              "load r5, [r4 + r3 << 3]\n"
              "add r5, r2\n"
              "store [r4 + r3 << 3], r5\n"
              "inc r2\n"
              "move r6, r2\n"
              "cmp.le r6, r7\n"
              "cjump r6, loop\n"
              "bytes 0xFD",
          [&array](ruxal_test::TestMachine &m) {
            array = m.AddSegment(0x04000001, 1024 * 8);
            m.registers[4] = kArrayAddress;
          },
          [&array](ruxal_test::TestMachine &) {
            uint64_t sum = 0;
            for (int k = 0; k < 1024; ++k) {
              uint64_t v;
              std::memcpy(&v, array + 8 * k, 8);
              sum += v;
            }
            return Integer(sum);
          });
}

}  // namespace

BENCHMARK(IntegerSum)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FloatMultiplyAdd)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FunctionCalls)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ArrayReadModifyWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
