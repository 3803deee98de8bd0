// Whole Lindrel programs in one call: compile (the runtime prelude first; EndModule links the
// module's code into its image), write the image to bytes and read it back, start a context on
// it, call "main", and hand back what "Trace" wrote.
//
//   const compilertest::ProgramRun run = compilertest::RunProgram(LR"(
//   Function main( )
//   	Trace( "hi" )
//   EndFunc
//   )");
//   ASSERT_TRUE(run.Ok()) << run.Describe();
//   EXPECT_EQ(run.trace, (std::vector<std::string>{"hi"}));
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lindrel/compiler/linker/bvs_execution_image_linker.h"
#include "tests/lindrel/compiler/support/recording_compiler.h"

namespace BVSMovena2 {
class EnvironmentVM;
}

namespace compilertest {

struct ProgramOptions {
  bool prelude = true;           // compile the runtime prelude before the program
  std::uint32_t endFlags = 0;    // EndModule's flags (1: keep every inline function)
  std::wstring argument;         // main's one String argument
  const char* fileName = "test";  // the program's file name in reports
  // The image's script environment for the run (its file openers, the save folder that
  // "SaveContext" and "LoadContext" stage in); none when null.
  BVSMovena2::EnvironmentVM* environment = nullptr;
};

struct ProgramRun {
  std::vector<Report> errors;    // compiler errors: file, line, message
  std::vector<Report> warnings;
  // The first stage that failed after compiling, as "<stage>: <message>": "EndModule",
  // "WriteExecution", "ReadExecution", "InitializeContext", "main" (also a missing "main").
  // Empty when main returned.
  std::string failure;
  // The lines "Trace" wrote (tag "LegacyLindrel", debug priority), without the tag. The line
  // feed Trace adds after a text without one arrives as an empty entry of its own and is folded
  // into the text before it.
  std::vector<std::string> trace;
  std::vector<std::string> log;  // every log line of the run, for failure messages
  std::vector<std::uint8_t> image;  // the written image
  // Objects in the machine's default heap when main has returned (the objects naked code was
  // handed and has not given back among them).
  std::uint32_t heapObjects = 0;

  bool Compiled() const { return errors.empty() && failure.rfind("EndModule", 0) != 0; }
  bool Ok() const { return errors.empty() && failure.empty(); }
  // Errors, failure and log, for a test's failure message.
  std::string Describe() const;
};

// The runtime (and the system paths, when nobody set them) for a test's span. RunProgram and
// WriteAndRun hold one themselves; a test that calls CompileModule on its own holds one too.
class ProgramRuntime {
 public:
  ProgramRuntime();
  ~ProgramRuntime();
  ProgramRuntime(const ProgramRuntime&) = delete;
  ProgramRuntime& operator=(const ProgramRuntime&) = delete;

 private:
  std::string root_;
  bool ownsSystem_ = false;
};

// The prelude's source text (UTF-8 file read as wide text); empty when it cannot be read.
std::wstring PreludeSource();

// The whole road: compile and link, write, read, run "main".
ProgramRun RunProgram(const std::wstring& source, const ProgramOptions& options = {});

// A traced line's parts between its '|' marks ("a|b|" gives "a", "b" and "").
std::vector<std::string> TracedParts(const std::string& line);

// `functions` with every " NK" at a line's end replaced by `word`: the same functions as naked
// code (" naked") or as object code ("").
std::string NakedMarked(const std::string& functions, const char* word);
// RunProgram of NakedMarked (ASCII; its first line, the raw literal's opening break, dropped),
// then `main`.
ProgramRun RunNakedMarked(const std::string& functions, const std::string& main, const char* word);

// The halves, for tests that build part of an image by other means.
// Compiles prelude and source into `module` (BeginModule, CompileSource, EndModule); false
// when an error was reported or EndModule failed (run.errors / run.failure say why).
bool CompileModule(RecordingCompiler& compiler, BVSExecutionImageLinker& module, const std::wstring& source,
                   const ProgramOptions& options, ProgramRun& run);
// Writes the module's image, reads it back into a fresh image and calls "main" with the
// runtime set up for the call; the trace and log lines land in `run`.
void WriteAndRun(BVSExecutionImage& module, const ProgramOptions& options, ProgramRun& run);

}  // namespace compilertest
