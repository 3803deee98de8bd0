// The Sorvath text of the generated benchmark program (tools/script_program_generator)
// compiles without a diagnostic, and its main runs afterwards.
#include <gtest/gtest.h>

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

}  // namespace
