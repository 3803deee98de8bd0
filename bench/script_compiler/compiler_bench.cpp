// The script compiler against luac on programs of the same shape (tools/script_program_generator):
// BM_CompileLindrel compiles the Lindrel program in-process (the prelude through its Include,
// EndModule, the image written to memory); BM_Luac runs `luac5.4 -p` on the Lua program, its
// process start included. Each takes five single-shot repetitions, interleaved with the other
// benchmarks' so a loaded machine slows both alike, and the minimum stands for it. At the end
// the binary prints our time over luac's at each size and the 100k/10k growth of ours.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/compile_peer.h"
#include "base/e_memory_file.h"
#include "tests/lindrel/compiler/support/whole_program.h"
#include "tools/lindrel_compiler/lindrel_source_files.h"
#include "tools/script_program_generator/prelude_serving_compiler.h"
#include "tools/script_program_generator/script_program_generator.h"

namespace {

constexpr int kCompilerBenchSizes[] = {10000, 100000};

struct CompilerBenchProgram {
  std::wstring lindrel;
  std::string luaPath;
  int lindrelLines = 0;
};

// The programs and their Lua files, written once into a temporary folder.
class CompilerBenchPrograms {
 public:
  CompilerBenchPrograms() {
    char pattern[] = "/tmp/bench_script_compiler_XXXXXX";
    const char* made = mkdtemp(pattern);
    folder_ = made != nullptr ? made : "/tmp";
    std::ifstream in(std::string(RUXAL_SOURCE_DIR) + "/lindrel/compiler/prelude/" + scriptgen::kPreludeInclude,
                     std::ios::binary);
    prelude_ = "\xEF\xBB\xBF" + std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const int lines : kCompilerBenchSizes) {
      scriptgen::GeneratorOptions options;
      options.lines = lines;
      const scriptgen::GeneratedProgram generated = scriptgen::GenerateProgram(options);
      CompilerBenchProgram& program = programs_[lines];
      std::string error;
      int line = 0;
      if (!lindrelc::DecodeSourceBytes(generated.lindrel, program.lindrel, error, line)) std::abort();
      program.lindrelLines = generated.lindrelLines;
      program.luaPath = folder_ + "/program_" + std::to_string(lines) + ".lua";
      std::ofstream(program.luaPath, std::ios::binary) << generated.lua;
    }
  }
  ~CompilerBenchPrograms() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  const CompilerBenchProgram& At(int lines) const { return programs_.at(lines); }
  const std::string& Prelude() const { return prelude_; }

 private:
  std::string folder_;
  std::string prelude_;
  std::map<int, CompilerBenchProgram> programs_;
};

CompilerBenchPrograms& BenchPrograms() {
  static CompilerBenchPrograms programs;
  return programs;
}

// One whole compilation, as a game's run-time compile or ruxal_lindrelc does it; false on any
// report.
bool CompileGeneratedProgram(const CompilerBenchProgram& program, std::size_t& imageBytes,
                             const char* imagePath = nullptr) {
  scriptgen::PreludeServingCompiler<compilertest::RecordingCompiler> compiler(BenchPrograms().Prelude());
  BVSExecutionImageLinker module;
  compiler.BeginModule(&module, "generated");
  BVSSourceStream source(program.lindrel.c_str(), BVSSourceStream::InPlace{});
  if (compiler.CompileSource(source, "generated.lin") != nullptr) return false;
  if (compiler.EndModule(0) != nullptr || !compiler.errors.empty()) return false;
  EMemoryFile file;
  file.SetBufferLength(1 << 20);
  if (module.WriteExecution(&file) != 0) return false;
  imageBytes = file.GetLength();
  if (imagePath != nullptr) {
    std::ofstream out(imagePath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.GetData()), static_cast<std::streamsize>(imageBytes));
  }
  return true;
}

void BM_CompileLindrel(benchmark::State& state) {
  const CompilerBenchProgram& program = BenchPrograms().At(static_cast<int>(state.range(0)));
  std::size_t imageBytes = 0;
  for (auto _ : state) {
    if (!CompileGeneratedProgram(program, imageBytes)) {
      state.SkipWithError("the generated program does not compile");
      return;
    }
  }
  state.counters["lines"] = program.lindrelLines;
  state.counters["image_bytes"] = static_cast<double>(imageBytes);
}

void BM_Luac(benchmark::State& state) {
  bench::TimeLuacParse(state, BenchPrograms().At(static_cast<int>(state.range(0))).luaPath);
}

}  // namespace

BENCHMARK(BM_CompileLindrel)->Arg(10000)->Arg(100000)->Iterations(1)->Repetitions(5)->UseRealTime()
    ->Unit(benchmark::kMillisecond)->ReportAggregatesOnly(false);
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
  compilertest::ProgramRuntime runtime;
  BenchPrograms();
  // RUXAL_BENCH_IMAGES=folder writes each size's image there, to compare two builds byte for byte.
  if (const char* folder = std::getenv("RUXAL_BENCH_IMAGES")) {
    for (const int lines : kCompilerBenchSizes) {
      const std::string path = std::string(folder) + "/image_" + std::to_string(lines) + ".bin";
      std::size_t bytes = 0;
      if (!CompileGeneratedProgram(BenchPrograms().At(lines), bytes, path.c_str())) return 1;
      std::printf("%s: %zu bytes\n", path.c_str(), bytes);
    }
    return 0;
  }
  bench::FastestRunReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nminimum of 5 (ms)      Lindrel in-process   luac5.4 -p   ratio\n");
  for (const int lines : kCompilerBenchSizes) {
    const std::string size = std::to_string(lines);
    const double ours = reporter.Of("BM_CompileLindrel/" + size), luac = reporter.Of("BM_Luac/" + size);
    std::printf("%7d lines         %12.1f   %12.1f   %6.2f\n", lines, ours, luac, ours / luac);
  }
  const double small = reporter.Of("BM_CompileLindrel/10000"), large = reporter.Of("BM_CompileLindrel/100000");
  std::printf("compile time over luac's at 10k / 100k lines: %.2f / %.2f (goal at most 2.0 at both)\n",
              small / reporter.Of("BM_Luac/10000"), large / reporter.Of("BM_Luac/100000"));
  std::printf("compile time 100k / 10k lines: %.2f (goal at most 11)\n", large / small);
  return 0;
}
