// Objects that object functions make for naked code (a String result, here): the statement
// that called gives each back at its end, so a loop of many calls keeps the heap as it was;
// an address a variable or a Return takes stays the author's, to give back with deselect.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/flat_heap.h"
#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;
using Lines = std::vector<std::string>;

namespace {

constexpr wchar_t kHead[] = LR"(
Function void NoteId( Integer id ) objected
	Trace( id.Format( ) )
EndFunc
Function void Note( String s ) objected
	Trace( s )
EndFunc
Class Naked Counter
Public
	Integer n
	Function String Text( ) objected
		Integer k := n
		Return "n=" + k.Format( )
	EndFunc
EndClass
Function String * Kept( Counter & c ) naked
	Return c.Text( )
EndFunc
Function Integer Length( Counter & c ) naked
	Return c.Text( )->GetLength( )
EndFunc
)";

// `body` ends a loop that runs `times` times in a naked function whose local c has n = 4 (i
// counts from 1).
ProgramRun RunLoop(const wchar_t* body, int times) {
  return RunProgram(std::wstring(kHead) + L"Function void Calls( ) naked\n\tCounter c\n\tc.n := 4\n\tString * t\n" +
                    L"\tInteger i := 0\n\tWhile i < " + std::to_wstring(times) + L"\n\t\ti := i + 1\n" + body +
                    L"\tEndWhile\nEndFunc\nFunction Integer main( )\n\tCalls( )\n\tReturn 0\nEndFunc\n");
}

}  // namespace

// Every way a statement may use the result: run twice and two hundred times, the heap ends
// the same, and each pass traces what it should.
TEST(MadeObjectResultPrograms, TheHeapStaysFlatOverManyCalls) {
  const struct {
    const char* name;
    const wchar_t* body;
    Lines lastPass;  // what the last of the passes traced
  } rows[] = {
      {"a call statement", L"\t\tc.Text( )\n", {}},
      {"an argument", L"\t\tNote( * c.Text( ) )\n", {"n=4"}},
      {"a member call on it", L"\t\tNoteId( c.Text( )->GetLength( ) )\n", {"3"}},
      {"a declaration's value", L"\t\tInteger k := c.Text( )->GetLength( )\n", {}},
      {"a Return's value", L"\t\tNoteId( Length( c ) )\n", {"3"}},
      {"two in one statement", L"\t\tNoteId( c.Text( )->GetLength( ) + c.Text( )->GetLength( ) )\n", {"6"}},
      {"a condition", L"\t\tIf c.Text( )->GetLength( ) == 3\n\t\t\tNoteId( i )\n\t\tEndIf\n", {"200"}},
      {"a For index's start", L"\t\tFor n := c.Text( )->GetLength( ) To 3\n\t\t\tNoteId( n )\n\t\tNext\n", {"3"}},
      // Only the path that made the object gives it back.
      {"after &&", L"\t\tIf i >= 1 && c.Text( )->GetLength( ) == 3\n\t\t\tNoteId( i )\n\t\tEndIf\n", {"200"}},
      {"after ||", L"\t\tIf i < 0 || c.Text( )->GetLength( ) == 3\n\t\t\tNoteId( i )\n\t\tEndIf\n", {"200"}},
      {"a branch of ? :", L"\t\tNoteId( ( i >= 1 ) ? c.Text( )->GetLength( ) : 7 )\n", {"3"}},
      {"the other branch of ? :", L"\t\tNoteId( ( i < 1 ) ? 7 : c.Text( )->GetLength( ) )\n", {"3"}},
      // Taken by a variable: the author gives it back.
      {"assigned, then deselected", L"\t\tt := c.Text( )\n\t\tNote( * t )\n\t\tdeselect t\n", {"n=4"}},
      {"declared, then deselected", L"\t\tString * u := c.Text( )\n\t\tNote( * u )\n\t\tdeselect u\n", {"n=4"}},
      {"returned by a naked function", L"\t\tString * u := Kept( c )\n\t\tNote( * u )\n\t\tdeselect u\n", {"n=4"}},
  };
  for (const auto& row : rows) {
    compilertest::ExpectFlatHeap(row.name, [&](int passes) { return RunLoop(row.body, passes); }, row.lastPass);
  }
}

// A branch of ? : whose value may lie in the object it made cannot give it back before the
// paths meet: the compiler refuses it at its line.
TEST(MadeObjectResultPrograms, ABranchValueInsideItsObjectIsRefused) {
  const ProgramRun run = RunLoop(L"\t\tNote( * ( ( i == 0 ) ? c.Text( ) : c.Text( ) ) )\n", 2);
  ASSERT_EQ(run.errors.size(), 1u) << run.Describe();
  EXPECT_EQ(run.errors[0].line, 29);
  EXPECT_EQ(run.errors[0].message, "分岐式の中で一時オブジェクトが生成されています");
}

// A branch that did not run made nothing to give back: the object the author keeps, made
// after the branch last ran (in the heap slot its object had), survives the statement.
TEST(MadeObjectResultPrograms, ASkippedBranchGivesNothingBack) {
  const struct {
    const char* name;
    const wchar_t* statement;  // calls c.Text( ) only when i is 0
    Lines trace;
  } rows[] = {
      {"&&", L"\t\tNoteId( ( i == 0 && c.Text( )->GetLength( ) == 3 ) ? 1 : 0 )\n", {"1", "0", "0", "n=4"}},
      {"||", L"\t\tNoteId( ( i > 0 || c.Text( )->GetLength( ) == 3 ) ? 1 : 0 )\n", {"1", "1", "1", "n=4"}},
      {"? : first", L"\t\tNoteId( ( i == 0 ) ? c.Text( )->GetLength( ) - 2 : 1 )\n", {"1", "1", "1", "n=4"}},
      {"? : second", L"\t\tNoteId( ( i > 0 ) ? 1 : c.Text( )->GetLength( ) - 2 )\n", {"1", "1", "1", "n=4"}},
  };
  for (const auto& row : rows) {
    const std::wstring body = std::wstring(row.statement) + L"\t\tIf i == 0\n\t\t\tt := c.Text( )\n\t\tEndIf\n";
    const ProgramRun run = RunProgram(std::wstring(kHead) + L"Function void Calls( ) naked\n\tCounter c\n\tc.n := 4\n" +
                                      L"\tString * t\n\tInteger i := 0\n\tWhile i < 3\n" + body +
                                      L"\t\ti := i + 1\n\tEndWhile\n\tNote( * t )\n\tdeselect t\nEndFunc\n" +
                                      L"Function Integer main( )\n\tCalls( )\n\tReturn 0\nEndFunc\n");
    ASSERT_TRUE(run.Ok()) << row.name << "\n" << run.Describe();
    EXPECT_EQ(run.trace, row.trace) << row.name;
  }
}
