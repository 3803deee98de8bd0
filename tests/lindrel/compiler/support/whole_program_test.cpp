// The whole-program routine itself: an image whose "main" is written with the compiler's own
// emitters runs through link, write, read and the context, and its trace comes back; each
// stage's failure is named.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "tests/lindrel/compiler/support/whole_program.h"

namespace {

using compilertest::ProgramOptions;
using compilertest::ProgramRun;
using compilertest::RecordingCompiler;
using Lines = std::vector<std::string>;

// Object-mode code: Trace( text ) for each text, then return.
void WriteTraces(RecordingCompiler& compiler, const std::vector<const wchar_t*>& texts, const wchar_t* native) {
  BVSExecutionImageCompiler& code = *compiler.Output;
  for (const wchar_t* text : texts) {
    compiler.EmitStringConstant(text);
    const std::uint8_t call[] = {BVSLegacy::kOpCall, 0, 1, 0, 0, 0};
    code.WriteBytes(call, sizeof call);
    code.WriteSymbolReference(native);
    code.WriteOpcode(BVSLegacy::kOpDiscard);
  }
  code.WriteOpcode(BVSLegacy::kOpReturn);
  code.WriteByte(1);
}

// A module whose code is the shape a compiled function takes: the module's initialiser jumps
// over the function's body, which is registered under `name`.
ProgramRun RunWithMain(const std::vector<const wchar_t*>& texts, const wchar_t* name = L"main",
                       const wchar_t* native = L"Trace") {
  ProgramRun run;
  compilertest::ProgramRuntime runtime;
  RecordingCompiler compiler;
  BVSExecutionImageLinker module;
  compiler.BeginModule(&module, "test");
  BVSExecutionImageCompiler& code = compiler.ModuleCode;
  code.WriteOpcode(BVSLegacy::kOpJump);
  const std::uint32_t displacement = code.GetCodeSize();
  code.WriteBytes("\0\0\0\0", 4);
  const std::uint32_t body = code.GetCodeSize();
  EXPECT_EQ(code.AddFunction(name, body, 0), nullptr);
  WriteTraces(compiler, texts, native);
  code.PatchDword(displacement, code.GetCodeSize() - body);
  EXPECT_EQ(compiler.EndModule(0), nullptr);
  EXPECT_TRUE(compiler.errors.empty());
  compilertest::WriteAndRun(module, ProgramOptions(), run);
  return run;
}

TEST(WholeProgram, MainWrittenByTheCompilersEmittersRunsAndTraces) {
  const ProgramRun run = RunWithMain({L"hi", L"二行目"});
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"hi", "二行目"}));
  EXPECT_FALSE(run.image.empty());
}

TEST(WholeProgram, TraceLineFeedsFoldIntoTheirLines) {
  // A text ending in a line feed gets no second entry; an empty text is one empty line.
  const ProgramRun run = RunWithMain({L"a\n", L"", L"b"});
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"a", "", "b"}));
}

TEST(WholeProgram, EachStageNamesItsFailure) {
  const ProgramRun noMain = RunWithMain({L"x"}, L"start");
  EXPECT_EQ(noMain.failure, "main: the image has no function \"main\"");
  EXPECT_TRUE(noMain.trace.empty());

  const ProgramRun unknownNative = RunWithMain({L"x"}, L"main", L"NoSuchNative");
  EXPECT_EQ(unknownNative.failure.rfind("main: ", 0), 0u) << unknownNative.failure;
  EXPECT_FALSE(unknownNative.Ok());

  ProgramOptions options;
  options.prelude = false;
  const ProgramRun broken = compilertest::RunProgram(L"Variable\n@Error \"stop here\"\n", options);
  ASSERT_FALSE(broken.errors.empty());
  EXPECT_EQ(broken.errors.back().file, "test");
  EXPECT_EQ(broken.errors.back().line, 2);
  EXPECT_FALSE(broken.Compiled());
}

TEST(WholeProgram, PreludeCompilesWithoutReports) {
  compilertest::ProgramRuntime runtime;
  RecordingCompiler compiler;
  BVSExecutionImageLinker module;
  ProgramRun run;
  EXPECT_TRUE(compilertest::CompileModule(compiler, module, L"", ProgramOptions(), run)) << run.Describe();
  EXPECT_TRUE(run.warnings.empty()) << run.Describe();
  BVSClassInfo* integer = module.FindClassInfo(L"Integer");
  ASSERT_NE(integer, nullptr);
  EXPECT_NE(integer->Flags & 0x80000000u, 0u);
}

TEST(WholeProgram, SmokeProgramTracesFromMain) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Function main( String argument )
	Trace( "hello from main" )
	Trace( argument )
	Return 0
EndFunc
)",
                                                  [] {
                                                    ProgramOptions o;
                                                    o.argument = L"arg";
                                                    return o;
                                                  }());
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"hello from main", "arg"}));
}

// A member of a native class (here String's) is called on the object itself, which answers
// for it by name: the call used to be refused as an invalid native call.
TEST(WholeProgram, NativeClassMembersRunOnTheObject) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Function Integer main( String argument )
	Variable String s := "abcd"
	Trace( s.Left( 2 ) )
	Trace( s.Middle( 1, 2 ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"ab", "bc"}));
}

// The sample game's main, as the build compiles it (its Include of the prelude is the
// routine's own prelude here).
TEST(WholeProgram, SampleGameMainTraces) {
  std::ifstream in(std::string(RUXAL_FIXTURE_DIR) + "/games/sample/main.lin", std::ios::binary);
  ASSERT_TRUE(in);
  std::string text, line;
  while (std::getline(in, line)) {
    if (line.rfind("Include", 0) != 0) text += line + "\n";
  }
  const ProgramRun run = compilertest::RunProgram(std::wstring(text.begin(), text.end()));
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"RuxalTez sample game: main runs"}));
}

}  // namespace
