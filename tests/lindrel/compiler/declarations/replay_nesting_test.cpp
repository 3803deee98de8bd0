// Malformed class blocks whose completion replays close further classes: compiling them must
// end with errors, never with a crash.
#include <gtest/gtest.h>

#include "tests/lindrel/compiler/support/whole_program.h"

// A member body holds an EndClass of its own. Replayed while its class completes, that line
// must not close the class again (a second completion replays the same body, without end,
// and the close frees the bodies being replayed): it is reported as a mismatch.
TEST(ReplayNesting, ClassClosedFromItsOwnReplayEndsWithAnError) {
  compilertest::ProgramOptions options;
  options.prelude = false;
  const compilertest::ProgramRun run = compilertest::RunProgram(
      L"Class P\nPu\nFunction void P( )\npn v\nFunc\nEndClass\nClass Na nz\n\tEndFunc\nEndClass\nnc\n"
      L"EndClass )\n\tEndFunc\nEndClass\nF( ge",
      options);
  EXPECT_NE(run.Describe().find("EndClass 文が Class 文と対応していません"), std::string::npos) << run.Describe();
}
