// The Sorvath text of the generated benchmark program (tools/script_program_generator)
// compiles without a diagnostic, and its main runs afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "machine_codegen_fixture.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/text/l_source_file.h"
#include "tools/script_program_generator/script_program_generator.h"

namespace {

using namespace Sorvath;

class SorvathGeneratedProgram : public sorvath_test::MachineCodegenTest {};

TEST_F(SorvathGeneratedProgram, CompilesCleanAndItsMainRuns) {
  scriptgen::GeneratorOptions options;
  options.lines = 2000;
  const scriptgen::GeneratedProgram program = scriptgen::GenerateProgram(options);
  ASSERT_GT(program.functions, 20);
  EXPECT_GT(program.sorvathLines, 1900);
  LString text;
  text.FromUtf8(program.sorvath);
  m_compiler.m_spContext.reset();
  LSourceFile source(text);
  m_compiler.CompileSource(source);
  EXPECT_TRUE(Diagnostics().empty()) << Diagnostics().size() << " diagnostics, the first " << Diagnostics()[0];
  // main, called from a later text, gives the same sum twice.
  std::u32string check = U"{ long t = main(); if (t != main()) throw \"main\"; }\n";
  LCompilerToReceiveOutput again(&vm(), nullptr, [&](const LString &line) { ADD_FAILURE() << line.GetLength(); });
  LSourceFile call(check.c_str());
  again.CompileSource(call);
}

// Each break or continue that leaves a try block puts words in front of its jump when the loop
// closes. One function of many such loops compiles in time that grows with its length, not
// with its square (the square took minutes at this size), and runs as written.
TEST_F(SorvathGeneratedProgram, AFunctionOfManyJumpsOutOfTryBlocksCompilesInLinearTime) {
  constexpr int kLoops = 6000;
  std::string text = "long f(long n) {\n";
  for (int i = 0; i < kLoops; ++i) {
    text += "  while (n >= 0) { try { n++; break; } catch (Exception e) { } }\n";
    text += "  for (long i" + std::to_string(i) + " = 0; i" + std::to_string(i) + " < 1; i" + std::to_string(i) +
            "++) { try { n++; continue; } finally { n++; } }\n";
  }
  text += "  return n;\n}\nif (f(0) != " + std::to_string(3 * kLoops) + ") throw \"wrong count\";\n";
  LString source;
  source.FromUtf8(text);
  m_compiler.m_spContext.reset();
  LSourceFile file(source);
  const auto start = std::chrono::steady_clock::now();
  m_compiler.CompileSource(file);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(Diagnostics().empty()) << Diagnostics().size() << " diagnostics, the first " << Diagnostics()[0];
  // Well under a second here; generous for sanitizer builds and loaded machines.
  EXPECT_LT(took.count(), 20.0);
}

}  // namespace
