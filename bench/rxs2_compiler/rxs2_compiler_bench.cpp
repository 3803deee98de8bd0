// The RXS2 compiler against luac on programs of the same shape (tools/script_program_generator):
// BM_CompileRxs2 compiles the RXS2 program in-process (a script block's compile step: lexer,
// parser, code generation and finishing; the top level is not run); BM_Luac runs
// `luac5.4 -p` on the Lua program, its process start included. Five single-shot repetitions
// each, interleaved; the minimum stands for each, and the binary prints our time over luac's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "bench/compile_peer.h"
#include "rxs2/compiler/rxs_script_compiler.h"
#include "rxs2/core/rxs_engine.h"
#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_hooks.h"
#include "rxs2/core/rxs_script_block.h"
#include "rxs2/core/rxs_string.h"
#include "tools/script_program_generator/script_program_generator.h"

namespace {

// Generates a pair of equivalent programs for each size, times the compiling of one in-process and
// the parsing of the other by luac, and prints a table of the fastest times. The RXS2 text stays
// in memory, while the Lua text goes to a temporary folder for the child process to read. A
// replaced compile hook throws as soon as compiling ends, and CompileProgram catches that to tell
// success from failure. main builds the programs and the engine before any benchmark starts, so
// neither setup is timed.
constexpr int kBenchSizes[] = {10000, 100000};

struct BenchProgram {
  RXS::tRXSString rxs2;
  std::string luaPath;
  // The generated RXS2 program's own line count, which may differ from the size requested.
  int lines = 0;
};

class BenchPrograms {
 public:
  BenchPrograms() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // literal pointer.
    char pattern[] = "/tmp/bench_rxs2_compiler_XXXXXX";
    const char* made = mkdtemp(pattern);
    folder_ = made != nullptr ? made : "/tmp";
    for (const int lines : kBenchSizes) {
      scriptgen::GeneratorOptions options;
      options.lines = lines;
      const scriptgen::GeneratedProgram generated = scriptgen::GenerateProgram(options);
      BenchProgram& program = programs_[lines];
      program.rxs2 = RXS::tRXSString(generated.rxs2);
      program.lines = generated.rxs2Lines;
      program.luaPath = folder_ + "/program_" + std::to_string(lines) + ".lua";
      // The temporary stream closes at the end of this statement, so the file is complete before
      // luac reads it.
      std::ofstream(program.luaPath, std::ios::binary) << generated.lua;
    }
  }
  ~BenchPrograms() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  // Looks up by requested size; at() throws for a size not in kBenchSizes, so the Arg values below
  // must come from that list.
  const BenchProgram& At(int lines) const { return programs_.at(lines); }

 private:
  std::string folder_;
  std::map<int, BenchProgram> programs_;
};

BenchPrograms& Programs() {
  static BenchPrograms programs;
  return programs;
}

// The compile step stops the block before it would run its top level.
struct Compiled {};
// Carries the error count from CompileOnly to CompileProgram, since Compiled holds no data.
int g_errors = 0;
// Stands in for the engine's compile hook. The throw unwinds out of CompileAndRun, so even a
// program compiled without errors never reaches its top level.
void CompileOnly(RXS::tRXSScriptBlock* block, const char16_t* text, bool isExpression, bool resultWanted) {
  RXS::CompileScript(block, text, isExpression, resultWanted);
  g_errors = block->ErrorCount();
  throw Compiled{};
}

// True only when the hook threw Compiled with an error count of zero; an eRXSError or a normal
// return gives false. The block is released on each of these paths.
bool CompileProgram(RXS::tRXS* engine, const BenchProgram& program) {
  auto* block = new RXS::tRXSScriptBlock(engine);
  bool ok = false;
  try {
    block->CompileAndRun(nullptr, program.rxs2.c_str(), nullptr, false);
  } catch (const Compiled&) {
    ok = g_errors == 0;
  } catch (const RXS::eRXSError&) {
  }
  block->Release();
  return ok;
}

RXS::tRXS* Engine() {
  static RXS::tRXS* engine = [] {
    RXS::InstallCompilerHooks();
    // The installed hooks are copied and only Compile is replaced, so the others keep working.
    // This has to follow InstallCompilerHooks, which would otherwise put its own hook back.
    RXS::tRXSHooks hooks = RXS::Hooks();
    hooks.Compile = CompileOnly;
    RXS::InstallHooks(hooks);
    return new RXS::tRXS;
  }();
  return engine;
}

void BM_CompileRxs2(benchmark::State& state) {
  const BenchProgram& program = Programs().At(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (!CompileProgram(Engine(), program)) {
      state.SkipWithError("the generated program does not compile");
      return;
    }
  }
  state.counters["lines"] = program.lines;
}

void BM_Luac(benchmark::State& state) {
  bench::TimeLuacParse(state, Programs().At(static_cast<int>(state.range(0))).luaPath);
}

}  // namespace

// One iteration per repetition gives five separate samples for the reporter to take the fastest
// from.
BENCHMARK(BM_CompileRxs2)->Arg(10000)->Arg(100000)->Iterations(1)->Repetitions(5)->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Luac)->Arg(10000)->Arg(100000)->Iterations(1)->Repetitions(5)->UseRealTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  std::vector<char*> arguments(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  // Inserted right after the program name, so a flag the user gives comes later and overrides it.
  arguments.insert(arguments.begin() + 1, interleave);
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
  Programs();
  Engine();
  bench::FastestRunReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nminimum of 5 (ms)      RXS2 in-process   luac5.4 -p   ratio\n");
  for (const int lines : kBenchSizes) {
    const std::string size = std::to_string(lines);
    // The keys join function name and argument, as in "BM_Luac/10000". With 30 ms for ours and 12
    // ms for luac the ratio prints as 2.50.
    const double ours = reporter.Of("BM_CompileRxs2/" + size), luac = reporter.Of("BM_Luac/" + size);
    std::printf("%7d lines         %12.1f   %12.1f   %6.2f\n", lines, ours, luac, ours / luac);
  }
  std::printf("compile time over luac's at 100k lines: %.2f (goal at most 3.0)\n",
              reporter.Of("BM_CompileRxs2/100000") / reporter.Of("BM_Luac/100000"));
  return 0;
}
