// Malformed class blocks whose completion replays close further classes: compiling them must
// end with errors, never with a crash.
#include <gtest/gtest.h>

#include "tests/script_compiler/support/whole_program.h"

// Blocked: completing class P replays a recorded EndClass that completes the next class,
// whose replay closes another one, without end (stack overflow, found by the module fuzz
// target). Capping the replay nesting alone is not enough: the outer replay then reads its
// statement list after a nested close freed it.
TEST(ReplayNesting, DISABLED_ClassClosedFromItsOwnReplayEndsWithAnError) {
  compilertest::ProgramOptions options;
  options.prelude = false;
  const compilertest::ProgramRun run = compilertest::RunProgram(
      L"Class P\nPu\nFunction void P( )\npn v\nFunc\nEndClass\nClass Na nz\n\tEndFunc\nEndClass\nnc\n"
      L"EndClass )\n\tEndFunc\nEndClass\nF( ge",
      options);
  EXPECT_FALSE(run.errors.empty()) << run.Describe();
}
