// The Sorvath compiler against luac on programs of the same shape (tools/script_program_generator):
// BM_CompileSorvath compiles the Sorvath text in-process into an initialised machine (made
// outside the timing); BM_Luac runs `luac5.4 -p` on the Lua program, its process start
// included. Each takes five single-shot repetitions, interleaved with the other benchmarks' so
// a loaded machine slows both alike, and the minimum stands for it. At the end the binary
// prints our time over luac's at each size.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "bench/compile_peer.h"
#include "sorvath/classes/class_maker_hooks.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/objects/sorvath_limits.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/types/current_machine.h"
#include "sorvath/types/type_class_hooks.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "tools/script_program_generator/script_program_generator.h"

namespace {

constexpr int kSorvathBenchSizes[] = {10000, 100000};

struct SorvathBenchProgram {
  Sorvath::LString text;
  std::string luaPath;
  int lines = 0;
};

// The programs and their Lua files, written once into a temporary folder.
class SorvathBenchPrograms {
 public:
  SorvathBenchPrograms() {
    char pattern[] = "/tmp/bench_sorvath_compiler_XXXXXX";
    const char* made = mkdtemp(pattern);
    folder_ = made != nullptr ? made : "/tmp";
    for (const int lines : kSorvathBenchSizes) {
      scriptgen::GeneratorOptions options;
      options.lines = lines;
      options.includePrelude = false;
      const scriptgen::GeneratedProgram generated = scriptgen::GenerateProgram(options);
      SorvathBenchProgram& program = programs_[lines];
      program.text.FromUtf8(generated.sorvath);
      program.lines = generated.sorvathLines;
      program.luaPath = folder_ + "/program_" + std::to_string(lines) + ".lua";
      std::ofstream(program.luaPath, std::ios::binary) << generated.lua;
    }
  }
  ~SorvathBenchPrograms() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  const SorvathBenchProgram& At(int lines) const { return programs_.at(lines); }

 private:
  std::string folder_;
  std::map<int, SorvathBenchProgram> programs_;
};

SorvathBenchPrograms& BenchPrograms() {
  static SorvathBenchPrograms programs;
  return programs;
}

// Gives back what a machine installs process-wide.
void ResetSorvathHooks() {
  Sorvath::g_pCurrentMachine = nullptr;
  Sorvath::SetTypeClassHooks({});
  Sorvath::SetClassMakerHooks({});
  Sorvath::SetSorvathLimits({});
  Sorvath::g_pfnOnReleaseObject = nullptr;
  Sorvath::g_pfnThrowExceptionInCurrent = nullptr;
  Sorvath::g_pfnContextMachine = nullptr;
}

void BM_CompileSorvath(benchmark::State& state) {
  const SorvathBenchProgram& program = BenchPrograms().At(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    Sorvath::LObjPtr holder = Sorvath::LObjPtr::Adopt(new Sorvath::LVirtualMachine());
    auto& vm = *static_cast<Sorvath::LVirtualMachine*>(holder.Get());
    vm.Initialize();
    Sorvath::g_pCurrentMachine = &vm;
    uint64_t reports = 0;
    {
      Sorvath::LCompilerToReceiveOutput compiler(&vm, nullptr, [&](const Sorvath::LString&) { ++reports; });
      Sorvath::LSourceFile source(program.text);
      state.ResumeTiming();
      compiler.CompileSource(source);
      state.PauseTiming();
    }
    vm.ReleaseAll();
    holder = Sorvath::LObjPtr();
    ResetSorvathHooks();
    state.ResumeTiming();
    if (reports != 0) {
      state.SkipWithError("the generated program does not compile clean");
      return;
    }
  }
  state.counters["lines"] = program.lines;
}

void BM_Luac(benchmark::State& state) {
  bench::TimeLuacParse(state, BenchPrograms().At(static_cast<int>(state.range(0))).luaPath);
}

}  // namespace

BENCHMARK(BM_CompileSorvath)->Arg(10000)->Arg(100000)->Iterations(1)->Repetitions(5)->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Luac)->Arg(10000)->Arg(100000)->Iterations(1)->Repetitions(5)->UseRealTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // Repetitions of different benchmarks alternate unless the caller says otherwise.
  std::vector<char*> arguments(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  arguments.insert(arguments.begin() + 1, interleave);
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
  BenchPrograms();
  bench::FastestRunReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nminimum of 5 (ms)      Sorvath in-process   luac5.4 -p   ratio\n");
  for (const int lines : kSorvathBenchSizes) {
    const std::string size = std::to_string(lines);
    const double ours = reporter.Of("BM_CompileSorvath/" + size), luac = reporter.Of("BM_Luac/" + size);
    std::printf("%7d lines         %12.1f   %12.1f   %6.2f (goal at most 3.0)\n", lines, ours, luac,
                ours / luac);
  }
  return 0;
}
