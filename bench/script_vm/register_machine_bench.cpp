// The fetch loop on four loops of 10,000,000 iterations (an integer sum, a float
// multiply-add, calls of a one-line function that takes an argument and returns a value,
// read-modify-writes over a 1,024-element array), each next to Lua 5.4 running the same loop.
// A loaded machine makes single timings noisy, so each benchmark alternates five rounds of ours
// with five of Lua's (so that both see the same load) and reports the medians of each side and
// their ratio ours / Lua's; the results of both must agree. Pin the process to one core
// (taskset -c N): the Lua child inherits the affinity.
//
// Lua's float loop runs in 0.08 s or 0.15 s depending on where its process stack lands (with
// address randomisation off it is fast with up to 64 bytes of environment and slow from 112 on;
// with it on, about half the runs take each). So that Lua is measured at its best layout, a
// round of either side is the fastest of four runs (RUXAL_BENCH_PLACEMENTS changes the count),
// and each of Lua's runs gets an environment padded by a different length, which moves its
// stack when randomisation is off; ours take their fastest of as many runs.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/round_timing.h"
#include "vm/core/processor_context.h"
#include "test_machine.h"

namespace {

constexpr int64_t kIterations = 10000000;
constexpr int kDefaultRounds = 5;
constexpr int kDefaultPlacements = 4;

// Rounds per loop: 5, or RUXAL_BENCH_ROUNDS from the environment.
int Rounds() { return bench::Rounds(kDefaultRounds); }
int Placements() {
  const char *text = std::getenv("RUXAL_BENCH_PLACEMENTS");
  const int placements = text != nullptr ? std::atoi(text) : 0;
  return placements > 0 ? placements : kDefaultPlacements;
}
constexpr uint64_t kArrayAddress = 0x0400000100000000ull;

using bench::ThreadSeconds;

using LoopRun = bench::TimedRun;

// Lua's own CPU time around the loop (os.clock() in loops.lua), its environment padded by
// `padding` bytes.
LoopRun RunLuaOnce(const char *name, int padding) {
  return bench::RunTimedChild("RUXAL_LUA_PAD=" + std::string(static_cast<size_t>(padding), 'x') + " lua5.4 '" +
                              RUXAL_LOOPS_LUA + "' " + name + " " + std::to_string(kIterations));
}

// The fastest of `placements` runs, each with another padding (16 bytes apart).
LoopRun RunLua(const char *name, int placements) {
  LoopRun best;
  for (int placement = 0; placement < placements; ++placement) {
    const LoopRun run = RunLuaOnce(name, 16 * placement);
    if (run.seconds <= 0) return run;
    if (best.seconds < 0 || run.seconds < best.seconds) best = run;
  }
  return best;
}

using bench::Median;

// Runs `source` on a fresh machine until its break, timing only the fetch loop; `setup`
// prepares registers and memory, `result` reads the answer. Error text in `error`.
template <class Setup, class Result>
LoopRun RunOurs(const std::string &source, Setup setup, Result result, std::string &error) {
  LoopRun run;
  ruxal_test::TestMachine machine(4096);
  error = machine.LoadSource(source);
  if (!error.empty()) return run;
  setup(machine);
  const double start = ThreadSeconds();
  const uint32_t status = machine.Run();
  const double seconds = ThreadSeconds() - start;
  if (status != BVSMovena2Processor::Status::kBreak) {
    error = "the loop did not end on its break";
    return run;
  }
  run.seconds = seconds;
  run.result = result(machine);
  return run;
}

template <class Setup, class Result>
void RunLoop(benchmark::State &state, const char *luaName, const std::string &source, Setup setup, Result result) {
  std::vector<double> ours, lua, ratios;
  std::string oursResult, luaResult;
  bool equal = true;
  for (auto _ : state) {
    const int rounds = Rounds();
    for (int round = 0; round < rounds; ++round) {
      const int placements = Placements();
      LoopRun mine;
      for (int placement = 0; placement < placements; ++placement) {
        std::string error;
        const LoopRun run = RunOurs(source, setup, result, error);
        if (!error.empty()) {
          state.SkipWithError(error.c_str());
          return;
        }
        if (mine.seconds < 0 || run.seconds < mine.seconds) mine = run;
      }
      const LoopRun theirs = RunLua(luaName, placements);
      if (theirs.seconds <= 0) {
        state.SkipWithError("lua5.4 did not run");
        return;
      }
      ours.push_back(mine.seconds);
      lua.push_back(theirs.seconds);
      ratios.push_back(mine.seconds / theirs.seconds);
      equal = equal && mine.result == theirs.result;
      oursResult = mine.result;
      luaResult = theirs.result;
    }
  }
  const double oursMedian = Median(ours), luaMedian = Median(lua);
  state.counters["ours_cpu_s"] = oursMedian;
  state.counters["lua_cpu_s"] = luaMedian;
  state.counters["ratio"] = oursMedian / luaMedian;
  state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  // The fastest runs of each side: the least disturbed by other load.
  const double fastestRatio = *std::min_element(ours.begin(), ours.end()) / *std::min_element(lua.begin(), lua.end());
  state.counters["ratio_fastest"] = fastestRatio;
  state.SetLabel(equal ? "result " + oursResult + " equal to Lua's" : "MISMATCH ours " + oursResult + " lua " + luaResult);
  std::printf("%-26s ours %.4f s  lua %.4f s  ratio %.2f (goal at most 0.7; rounds %.2f..%.2f, fastest runs %.2f)  %s\n", luaName,
              oursMedian, luaMedian, oursMedian / luaMedian, *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()), fastestRatio, equal ? "results equal" : "RESULTS DIFFER");
}

const std::string kCount = std::to_string(kIterations);

// The loops are written as a compiler for this instruction set would emit them. The
// comparisons overwrite their first operand, so a loop test on a counter the body still
// needs costs move, cmp and cjump. Where the body does not use the counter, it runs from -n
// up to 0 and the test is its sign bit: srl t, counter, 63 (a three-operand form) and cjump.
// Steps of one are inc (add r, #one), three bytes against seven for add r, r, 1.

std::string Integer(uint64_t value) { return std::to_string(static_cast<int64_t>(value)); }

// s = 1 + 2 + ... + n, shortest form: the counter runs from -n to 0 and is subtracted.
void IntegerSum(benchmark::State &state) {
  RunLoop(state, "integer_sum",
          "move r1, 0\nmove r2, -" + kCount +
              "\n"
              "loop: sub r1, r2\n"
              "inc r2\n"
              "srl r3, r2, 63\n"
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

// s = step(s) with step(v) = v + 1: the argument goes on the stack and the value comes back
// in r0, as compiled calls pass them; the leaf needs no frame and reads its argument above
// the return address.
void FunctionCalls(benchmark::State &state) {
  RunLoop(state, "function_calls",
          "move r1, 0\nmove r2, -" + kCount +
              "\n"
              "loop: push r1\n"
              "call step\n"
              "add.sp 8\n"
              "move r1, r0\n"
              "inc r2\n"
              "srl r3, r2, 63\n"
              "cjump r3, loop\n"
              "bytes 0xFD\n"
              "step: load r0, [sp + 8]\n"
              "inc r0\n"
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

BENCHMARK(IntegerSum)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(FloatMultiplyAdd)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(FunctionCalls)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ArrayReadModifyWrite)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
