// Objects that object functions make for naked code (a String result, here): the statement
// that called gives each back at its end, so a loop of many calls keeps the heap as it was;
// an address a variable or a Return takes stays the author's, to give back with deselect. No
// reference is bound to what a statement gives back, and a template instance compiled in the
// middle of a statement gives back only its own.
#include <gtest/gtest.h>

#include <algorithm>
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

namespace {

// Objects a statement makes for naked code, of every kind: a naked object and a String that
// object functions return, a naked function's String result, a String made for a String
// parameter. Id and SId hand back a reference to their argument.
constexpr wchar_t kMakers[] = LR"(
Function void Note( String s ) objected
	Trace( s )
EndFunc
Function void NoteId( Integer id ) objected
	Trace( id.Format( ) )
EndFunc
Class Naked Pair
Public
	Integer x
	Integer y
EndClass
Function Pair Made( Integer k ) objected
	Pair p
	p.x := k
	p.y := k + 1
	Return p
EndFunc
Function String MadeText( ) objected
	Return "made"
EndFunc
Function Pair Built( Integer k ) naked
	Pair p
	p.y := k * 2
	Return p
EndFunc
Function String Text( ) naked
	String s := "text"
	Return s
EndFunc
Function Pair & Id( Pair & p ) naked
	Return p
EndFunc
Function String & SId( String & s ) naked
	Return s
EndFunc
)";
constexpr int kAfterMakers = 37;  // the first line after kMakers

}  // namespace

// The statement gives back at its end what it made, while a reference bound in it would name
// it for longer: every such binding is refused at its line, whatever the object's kind and
// however the reference reaches it (a member, a call that hands its argument back).
TEST(MadeObjectResultPrograms, AReferenceIsNotBoundToWhatItsStatementGivesBack) {
  const struct {
    const char* name;
    const wchar_t* functions;  // before Calls
    const wchar_t* body;       // Calls' statements; the refused one last
    int line;                  // its line, counted from Calls' first statement
  } rows[] = {
      {"an object function's naked object", L"", L"\tPair & r := * Made( 5 )\n", 0},
      {"a member of it", L"", L"\tInteger & k := Made( 5 )->y\n", 0},
      {"it through a naked call", L"", L"\tPair & r := Id( * Made( 5 ) )\n", 0},
      {"an object function's String", L"", L"\tString & r := * MadeText( )\n", 0},
      {"a naked function's String", L"", L"\tString & r := Text( )\n", 0},
      {"a String made for a parameter", L"", L"\tString & r := SId( \"abc\" )\n", 0},
      {"a naked String result through a call", L"", L"\tString & r := SId( Text( ) )\n", 0},
      {"rebound", L"", L"\tPair q\n\tPair & r := q\n\tr ::= Id( * Made( 5 ) )\n", 2},
      // A naked object a naked function returned lasts as long as the block that made it.
      {"rebound in an inner block", L"", L"\tPair q\n\tPair & r := q\n\tIf q.y == 0\n\t\tr ::= Built( 5 )\n\tEndIf\n", 3},
      // What a reference reaches cannot be told once a call is made: a statement that made an
      // object binds none, even where only a number was read out of the object.
      {"an element indexed out of it", L"", L"\tInteger c[ 8 ]\n\tInteger & d := c[ Made( 3 )->x ]\n", 1},
      {"a reference result", L"Function Pair & Ahead( ) naked\n\tReturn Id( * Made( 5 ) )\nEndFunc\n",
       L"\tNoteId( Ahead( ).y )\n", -1},
      {"a String reference result", L"Function String & Ahead( ) naked\n\tReturn SId( \"abc\" )\nEndFunc\n",
       L"\tNote( Ahead( ) )\n", -1},
  };
  for (const auto& row : rows) {
    const std::wstring functions(row.functions);
    const int functionLines = static_cast<int>(std::count(functions.begin(), functions.end(), L'\n'));
    const ProgramRun run = RunProgram(std::wstring(kMakers) + functions + L"Function void Calls( ) naked\n" +
                                      row.body + L"EndFunc\nFunction Integer main( )\n\tCalls( )\n\tReturn 0\nEndFunc\n");
    EXPECT_EQ(run.errors.size(), 1u) << row.name << "\n" << run.Describe();
    if (run.errors.empty()) continue;
    // A refused Return stands on its function's second line.
    const int line = row.line >= 0 ? kAfterMakers + functionLines + 1 + row.line : kAfterMakers + 1;
    EXPECT_EQ(run.errors[0].line, line) << row.name;
    EXPECT_EQ(run.errors[0].message, "naked モードで参照型へ変換出来ません") << row.name;
  }
}

// A naked global reference, or a reference member of a naked object, is no reference variable
// for ::= : a naked object a block made for the statement, which the variable would outlive,
// is never bound to it.
TEST(MadeObjectResultPrograms, AGlobalOrMemberReferenceIsNotReboundToABlocksObject) {
  const ProgramRun run = RunProgram(std::wstring(kMakers) + LR"(
Class Naked Holder
Public
	Pair & r
EndClass
Variable naked Pair gp
Variable naked Pair & gr
Variable naked Holder gh
Function void Calls( ) naked
	If gp.y == 0
		gr ::= Built( 5 )
		gh.r ::= Built( 6 )
	EndIf
	gr ::= Built( 7 )
EndFunc
Function Integer main( )
	Calls( )
	Return 0
EndFunc
)");
  ASSERT_EQ(run.errors.size(), 3u) << run.Describe();
  for (std::size_t i = 0; i < run.errors.size(); ++i) {
    EXPECT_EQ(run.errors[i].line, kAfterMakers + 10 + static_cast<int>(i) + (i == 2 ? 1 : 0)) << i;
    EXPECT_EQ(run.errors[i].message, "::= の左辺式が参照型変数ではありません。") << i;
  }
}

// What the reference may name beyond its statement binds as before: a naked object a naked
// function returned (it lasts as long as the scope), the object a pointer variable took, and an
// object made by a Return that hands it to its caller. A statement after the bindings that
// makes objects of every kind gives them back without touching what the references name.
TEST(MadeObjectResultPrograms, AReferenceBindsWhatOutlastsItsStatement) {
  const ProgramRun run = RunProgram(std::wstring(kMakers) + LR"(
Function Pair & Handed( ) naked
	Return * Made( 8 )
EndFunc
Function void Calls( ) naked
	Pair & a := Built( 5 )
	Pair * p := Made( 2 )
	Pair & b := * p
	Pair & e := Handed( )
	If a.y == 10
		Pair & c := a
		c ::= Built( 6 )
		NoteId( c.y )
	EndIf
	NoteId( Made( 1 )->y + Text( ).GetLength( ) + SId( "abc" ).GetLength( ) )
	NoteId( a.y )
	NoteId( b.y )
	NoteId( e.x )
	deselect p
EndFunc
Function Integer main( )
	Calls( )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"12", "9", "10", "3", "8"}));
}

// A function template's instance is compiled where an expression first names it, perhaps in a
// call's argument list while the compiler only tries the arguments: the instance is code of
// its own all the same, whose statements make and give back their objects, and the statement
// that named it keeps what it made itself.
TEST(MadeObjectResultPrograms, AnInstanceNamedInACallMakesItsOwnObjects) {
  const struct {
    const char* name;
    const wchar_t* body;  // the template's statement before `Return x + k`
    const wchar_t* call;  // the statement in the loop, i counts from 1
    std::vector<std::string> lastPass;
  } rows[] = {
      {"an object function's object", L"\tInteger k := Made( 1 )->y\n", L"\t\tNoteId( Plus<Integer>( 4 ) )\n", {"6"}},
      {"beside the caller's own", L"\tInteger k := Made( 1 )->y\n",
       L"\t\tNoteId( Made( 3 )->y + Plus<Integer>( 4 ) )\n", {"10"}},
      {"a naked function's String", L"\tInteger k := Text( ).GetLength( )\n", L"\t\tNoteId( Plus<Integer>( i ) )\n",
       {"204"}},
      {"a naked function's object", L"\tInteger k := Built( 3 ).y\n", L"\t\tNoteId( Plus<Integer>( 4 ) )\n", {"10"}},
  };
  for (const auto& row : rows) {
    const auto loop = [&row](int times) {
      return RunProgram(std::wstring(kMakers) + L"Template < class T > Function T Plus( T x ) naked\n" + row.body +
                        L"\tReturn x + k\nEndFunc\nEndTemplate\nFunction void Calls( ) naked\n\tInteger i := 0\n" +
                        L"\tWhile i < " + std::to_wstring(times) + L"\n\t\ti := i + 1\n" + row.call +
                        L"\tEndWhile\nEndFunc\nFunction Integer main( )\n\tCalls( )\n\tReturn 0\nEndFunc\n");
    };
    compilertest::ExpectFlatHeap(row.name, loop, row.lastPass);
  }
}

// A statement that fails after making an object stops before its end: the next statement
// starts with nothing of it, and a reference it binds is reported only where it is wrong.
TEST(MadeObjectResultPrograms, AFailedStatementLeavesNothingForTheNext) {
  const ProgramRun run = RunProgram(std::wstring(kMakers) + LR"(
Function void Calls( ) naked
	Integer k := Made( 1 )->y + nothing
	Pair q
	Pair & r := q
	NoteId( r.y )
EndFunc
Function Integer main( )
	Calls( )
	Return 0
EndFunc
)");
  ASSERT_EQ(run.errors.size(), 1u) << run.Describe();
  EXPECT_EQ(run.errors[0].line, kAfterMakers + 2);
}
