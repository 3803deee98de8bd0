// Whole programs through the shared routine: control statements traced from "main".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

namespace {

using Lines = std::vector<std::string>;

// The program (loose typing: no prelude declares the Integer class) after a declaration of Trace and an empty first function: the module's
// initialisation currently runs on into the first function body it meets.
compilertest::ProgramRun RunSource(const wchar_t* source) {
  compilertest::ProgramOptions options;
  // Without the prelude the source text has to declare Trace itself, which the second line of the
  // prefix below does.
  options.prelude = false;
  return compilertest::RunProgram(std::wstring(L"Option loose type\nPrototype native Integer Trace( String text )\n"
                                               L"Function Integer first( )\n\tReturn 0\nEndFunc\n") +
                                      source,
                                  options);
}

// One table row: what labels a failure, source goes behind the prefix of RunSource, and trace is
// the complete expected output in order, so a missing, extra or misplaced line fails the row.
struct Program {
  const char* what;
  const wchar_t* source;
  Lines trace;
};

// Compiles and runs each row as a program of its own. The checks are EXPECTs, so a failing row
// does not keep the later ones from running.
void RunPrograms(const Program* programs, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const compilertest::ProgramRun run = RunSource(programs[i].source);
    EXPECT_TRUE(run.Ok()) << programs[i].what << "\n" << run.Describe();
    // Compared even when the run was not Ok, which shows how far the program got.
    EXPECT_EQ(run.trace, programs[i].trace) << programs[i].what;
  }
}

}  // namespace

// Each program traces through a String variable: assigning an Integer gives its digits.
#define FLOW_MAIN(body) L"Function main( String argument )\n\tString s\n" body L"\tReturn 0\nEndFunc\n"

// With To and Step the loop ends on equality: To 9 Step 2 goes 8, 10, 12 without meeting 9, and
// Break If i > 11 stops it at 12, after 10 was traced. In the Continue in Repeat row, n = 1 and n
// = 2 jump back past Until 1; a jump to that test would leave at n = 1 with nothing traced.
TEST(FlowPrograms, Loops) {
  // FLOW_MAIN joins each body to its own text as adjacent literals, so a body must end in a
  // newline or Return 0 would land on its last line.
  const Program programs[] = {
      {"For To", FLOW_MAIN(L"\tFor i := 1 To 3\n\t\ts := i\n\t\tTrace( s )\n\tNext\n"), {"1", "2", "3"}},
      {"For To Step", FLOW_MAIN(L"\tFor i := 0 To 10 Step 2\n\t\ts := i\n\t\tTrace( s )\n\tNext\n"),
       {"0", "2", "4", "6", "8", "10"}},
      {"To 9 Step 2 passes 10, ended by Break If",
       FLOW_MAIN(L"\tFor i := 0 To 9 Step 2\n\t\tBreak If i > 11\n\t\ts := i\n\t\tTrace( s )\n\tNext\n"),
       {"0", "2", "4", "6", "8", "10"}},
      {"Continue in For goes to the increment",
       FLOW_MAIN(L"\tFor i := 1 To 4\n\t\tContinue If i == 2\n\t\ts := i\n\t\tTrace( s )\n\tNext\n"), {"1", "3", "4"}},
      {"While and Continue",
       FLOW_MAIN(L"\tInteger n := 0\n\tWhile n < 4\n\t\tn := n + 1\n\t\tIf n == 2\n\t\t\tContinue\n\t\tEndIf\n"
                 L"\t\ts := n\n\t\tTrace( s )\n\tEndWhile\n"),
       {"1", "3", "4"}},
      {"Repeat Until",
       FLOW_MAIN(L"\tInteger n := 3\n\tRepeat\n\t\ts := n\n\t\tTrace( s )\n\t\tn := n - 1\n\tUntil n == 0\n"),
       {"3", "2", "1"}},
      {"For While By: the By statement runs before every test after the first",
       FLOW_MAIN(L"\tInteger n := 1\n\tFor While n < 20 By n := n * 3\n\t\ts := n\n\t\tTrace( s )\n\tNext\n"
                 L"\ts := n\n\tTrace( s )\n"),
       {"1", "3", "9", "27"}},
      {"Continue in Repeat goes to the body's first statement, not to the test",
       FLOW_MAIN(L"\tInteger n := 0\n\tRepeat\n\t\tn := n + 1\n\t\tContinue If n < 3\n\t\ts := n\n\t\tTrace( s )\n"
                 L"\tUntil 1\n"),
       {"3"}},
      {"For To Until: leaves when the test holds",
       FLOW_MAIN(L"\tFor i := 1 Until i * i > 10\n\t\ts := i\n\t\tTrace( s )\n\tNext\n"), {"1", "2", "3"}},
      {"Break leaves the inner loop only",
       FLOW_MAIN(L"\tFor i := 1 To 2\n\t\tFor j := 1 To 3\n\t\t\tBreak If j == 2\n\t\t\ts := i * 10 + j\n"
                 L"\t\t\tTrace( s )\n\t\tNext\n\tNext\n"),
       {"11", "21"}},
  };
  // The division yields the row count only while programs is a true array; through a pointer it
  // would be wrong.
  RunPrograms(programs, sizeof programs / sizeof programs[0]);
}

// In the Switch row i = 1 traces "one" and falls into Case 2 for the first "two"; i = 2 gives the
// second. Break leaves the Switch but not the For around it, and i = 4 reaches the Default
// although it is written first.
TEST(FlowPrograms, BranchesAndSwitch) {
  const Program programs[] = {
      {"If chain",
       FLOW_MAIN(L"\tFor i := 1 To 3\n\t\tIf i == 1\n\t\t\tTrace( \"one\" )\n\t\tElseIf i == 2\n\t\t\tTrace( \"two\" )\n"
                 L"\t\tElse\n\t\t\tTrace( \"many\" )\n\t\tEndIf\n\tNext\n"),
       {"one", "two", "many"}},
      {"one-line If", FLOW_MAIN(L"\tInteger n := 0\n\tIf 1 Then n := 5 Else n := 6\n\ts := n\n\tTrace( s )\n"), {"5"}},
      {"Switch: written order, fall-through, Default anywhere",
       FLOW_MAIN(L"\tFor i := 1 To 4\n\t\tSwitch i\n\t\tDefault\n\t\t\tTrace( \"default\" )\n\t\t\tBreak\n"
                 L"\t\tCase 1\n\t\t\tTrace( \"one\" )\n\t\tCase 2\n\t\t\tTrace( \"two\" )\n\t\t\tBreak\n"
                 L"\t\tCase 3\n\t\t\tTrace( \"three\" )\n\t\tEndSwitch\n\tNext\n"),
       {"one", "two", "two", "three", "default"}},
      {"Begin and Goto",
       FLOW_MAIN(L"\tBegin\n\t\tTrace( \"in\" )\n\tEnd\n\tGoto skip\n\tTrace( \"never\" )\n\tLabel skip\n"
                 L"\tTrace( \"after\" )\n"),
       {"in", "after"}},
  };
  RunPrograms(programs, sizeof programs / sizeof programs[0]);
}

// "never" stands behind the Throw, so its absence shows that the rest of the body is skipped;
// "after" is expected on both paths.
TEST(FlowPrograms, LegacyExceptions) {
  const Program programs[] = {
      {"a text thrown and caught",
       FLOW_MAIN(L"\tTry\n\t\tTrace( \"before\" )\n\t\tThrow( \"boom\" )\n\t\tTrace( \"never\" )\n"
                 L"\tCatch( String e )\n\t\tTrace( e )\n\tEndTry\n\tTrace( \"after\" )\n"),
       {"before", "boom", "after"}},
      {"no throw skips the clause",
       FLOW_MAIN(L"\tTry\n\t\tTrace( \"body\" )\n\tCatch( String e )\n\t\tTrace( e )\n\tEndTry\n\tTrace( \"after\" )\n"),
       {"body", "after"}},
  };
  RunPrograms(programs, sizeof programs / sizeof programs[0]);
}


// A body written inside its class is recorded and compiled when the class is complete: its
// expression statements and control statements replay. (Running it waits on the linking of
// class references of the object-mode class, which the linker refuses at present.)
TEST(FlowPrograms, RecordedMemberBodiesCompile) {
  const compilertest::ProgramRun run = RunSource(LR"(
Class C
Public
	Integer v
	Function Integer Get( )
		v := 5
		If v == 5
			v := 6
		EndIf
		Return v
	EndFunc
EndClass
Function main( String argument )
	Return 0
EndFunc
)");
  // Looks at the errors alone, not at Ok( ) or a trace as the tables do, because this program is
  // only expected to compile.
  EXPECT_TRUE(run.errors.empty()) << run.Describe();
}
