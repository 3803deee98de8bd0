// The generated benchmark program (tools/script_program_generator) at 10,000 lines: it
// compiles without a report, runs, and its written image keeps the exact bytes pinned here.
// Work on the compiler's speed must not change the code it makes; a change of these bytes
// that is meant (a code-generation fix) re-pins them in the same commit. The prelude it
// includes is a frozen copy (tests/fixtures/script_compiler/), so the prelude's growth leaves
// the pin alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/lindrel/compiler/support/whole_program.h"
#include "tools/lindrel_compiler/lindrel_source_files.h"
#include "tools/script_program_generator/prelude_serving_compiler.h"
#include "tools/script_program_generator/script_program_generator.h"

namespace {

std::uint64_t GeneratedImageHash(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const std::uint8_t byte : bytes) {
    hash ^= byte;
    hash *= 1099511628211ull;
  }
  return hash;
}

// The program includes the prelude; a frozen copy of it is served, so that the script objects'
// classes joining the real prelude do not move the pinned bytes (only the compiler may).
std::string GeneratedPreludeBytes() {
  std::ifstream in(std::string(RUXAL_SOURCE_DIR) + "/tests/fixtures/script_compiler/generated_program_prelude.lin",
                   std::ios::binary);
  return "\xEF\xBB\xBF" + std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(GeneratedProgram, TenThousandLinesCompileRunAndKeepTheirImage) {
  const scriptgen::GeneratedProgram program = scriptgen::GenerateProgram({});
  ASSERT_GE(program.lindrelLines, 10000);
  ASSERT_LT(program.lindrelLines, 10060);
  std::wstring text;
  std::string error;
  int line = 0;
  ASSERT_TRUE(lindrelc::DecodeSourceBytes(program.lindrel, text, error, line)) << error;

  compilertest::ProgramRuntime runtime;
  scriptgen::PreludeServingCompiler<compilertest::RecordingCompiler> compiler(GeneratedPreludeBytes());
  BVSExecutionImageLinker module;
  compilertest::ProgramOptions options;
  options.prelude = false;  // the program includes it
  compilertest::ProgramRun run;
  ASSERT_TRUE(compilertest::CompileModule(compiler, module, text, options, run)) << run.Describe();
  EXPECT_TRUE(run.warnings.empty()) << run.Describe();
  compilertest::WriteAndRun(module, options, run);
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"411294128"}));
  EXPECT_EQ(run.image.size(), 486026u);
  EXPECT_EQ(GeneratedImageHash(run.image), 3170495162960985099ull);
}
