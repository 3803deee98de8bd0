// Naked functions returning a String or a naked class by value: the caller's temporary receives
// the result (a String of the caller's statement, given back at its end or at the end of the
// branch that made it; a naked object in the caller's frame), and naked code uses it as it
// would a variable. Object code cannot receive such a result: the compiler refuses the call at
// its line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/flat_heap.h"
#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;
using Lines = std::vector<std::string>;

namespace {

constexpr wchar_t kFunctions[] = LR"(
Function void Note( String s ) objected
	Trace( s )
EndFunc
Function void NoteId( Integer id ) objected
	Trace( id.Format( ) )
EndFunc
Class Naked Box
Public
	Integer k
	Function String Name( ) naked
		String s := "box"
		Return s
	EndFunc
EndClass
Class Naked Maker
Public
	Function String Text( ) objected
		Return "made"
	EndFunc
EndClass
Function String Size( Integer k ) naked
	If k > 2
		Return "big"
	EndIf
	Return "small"
EndFunc
Function String Same( String a ) naked
	Return a
EndFunc
Function String FromObject( ) naked
	Maker m
	Return * m.Text( )
EndFunc
Class Naked Pair
Public
	Integer x
	Integer y
EndClass
Function Pair Make( Integer k ) naked
	Pair p
	p.x := k
	p.y := k * 2
	Return p
EndFunc
)";

ProgramRun RunCalls(const std::wstring& body) {
  return RunProgram(std::wstring(kFunctions) + L"Function void Calls( ) naked\n" + body +
                    L"EndFunc\nFunction Integer main( )\n\tCalls( )\n\tReturn 0\nEndFunc\n");
}

}  // namespace

TEST(NakedValueResultPrograms, StringsComeBackByValue) {
  const struct {
    const char* name;
    const wchar_t* body;
    Lines trace;
  } rows[] = {
      {"an argument, either Return", L"\tNote( Size( 1 ) )\n\tNote( Size( 3 ) )\n", {"small", "big"}},
      {"a member call on it", L"\tNoteId( Size( 1 ).GetLength( ) )\n", {"5"}},
      {"a variable's value", L"\tString s := Size( 3 )\n\tString t\n\tt := Same( s )\n\tNote( s )\n\tNote( t )\n",
       {"big", "big"}},
      {"a naked member's local", L"\tBox b\n\tNote( b.Name( ) )\n", {"box"}},
      {"an object result's text", L"\tNote( FromObject( ) )\n", {"made"}},
  };
  for (const auto& row : rows) {
    const ProgramRun run = RunCalls(row.body);
    ASSERT_TRUE(run.Ok()) << row.name << "\n" << run.Describe();
    EXPECT_EQ(run.trace, row.trace) << row.name;
  }
}

// Each call's String is its statement's: many calls leave the heap as a few do.
TEST(NakedValueResultPrograms, EachCallsStringIsGivenBack) {
  const auto loop = [](int times) {
    return RunCalls(L"\tInteger i := 0\n\tWhile i < " + std::to_wstring(times) +
                    L"\n\t\ti := i + 1\n\t\tNoteId( Size( i ).GetLength( ) )\n\t\tString s := Size( i )\n\tEndWhile\n");
  };
  const ProgramRun many = compilertest::ExpectFlatHeap("String results", loop, {"3"});
  EXPECT_EQ(many.trace.size(), 200u);
}

// A call in the right operand of && or || or in a branch of ? : runs on one path only: that
// path gives its String back before the paths meet. A branch whose value is the String itself
// cannot, and is refused.
TEST(NakedValueResultPrograms, AStringMadeInABranchIsGivenBackThere) {
  const struct {
    const char* name;
    const wchar_t* statement;  // i counts from 1
    Lines lastPass;
  } rows[] = {
      {"&&", L"\t\tIf i > 1 && Size( i ).GetLength( ) == 3\n\t\t\tNoteId( i )\n\t\tEndIf\n", {"200"}},
      {"||", L"\t\tIf i < 2 || Size( i ).GetLength( ) == 3\n\t\t\tNoteId( i )\n\t\tEndIf\n", {"200"}},
      {"? : first", L"\t\tNoteId( ( i > 1 ) ? Size( i ).GetLength( ) : 7 )\n", {"3"}},
      {"? : second", L"\t\tNoteId( ( i < 2 ) ? 7 : Size( 1 ).GetLength( ) )\n", {"5"}},
  };
  for (const auto& row : rows) {
    const auto loop = [&row](int times) {
      return RunCalls(L"\tInteger i := 0\n\tWhile i < " + std::to_wstring(times) + L"\n\t\ti := i + 1\n" +
                      row.statement + L"\tEndWhile\n");
    };
    compilertest::ExpectFlatHeap(row.name, loop, row.lastPass);
  }
  const ProgramRun refused = RunCalls(L"\tInteger i := 1\n\tNote( ( i == 2 ) ? Size( i ) : Size( 3 ) )\n");
  ASSERT_EQ(refused.errors.size(), 1u) << refused.Describe();
  EXPECT_EQ(refused.errors[0].line, 48);
  EXPECT_EQ(refused.errors[0].message, "分岐式の中で一時オブジェクトが生成されています");
}

TEST(NakedValueResultPrograms, NakedObjectsComeBackByValue) {
  const ProgramRun run = RunCalls(
      L"\tNoteId( Make( 3 ).x + Make( 4 ).y )\n\tPair & r := Make( 5 )\n\tNoteId( r.y )\n"
      L"\tInteger s := Make( 6 ).y\n\tNoteId( s )\n");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"11", "10", "12"}));
}

TEST(NakedValueResultPrograms, WhatCannotReceiveThemIsRefusedAtItsLine) {
  const int end = 46;  // the first line after kFunctions
  const struct {
    const char* name;
    std::wstring program;
    int line;
    const char* message;
  } rows[] = {
      {"object code calling for a String",
       std::wstring(kFunctions) + L"Function Integer main( )\n\tTrace( Size( 1 ) )\n\tReturn 0\nEndFunc\n", end + 1,
       "object モードから直接オブジェクトを返す naked 関数を呼び出すことは出来ません"},
      {"object code calling for a naked object",
       std::wstring(kFunctions) + L"Function Integer main( )\n\tInteger k := Make( 1 ).x\n\tReturn k\nEndFunc\n", end + 1,
       "object モードから直接オブジェクトを返す naked 関数を呼び出すことは出来ません"},
      // A naked object is not copied by a conversion in naked code.
      {"a naked variable taking a copy",
       std::wstring(kFunctions) + L"Function Integer Calls( ) naked\n\tPair q := Make( 3 )\n\tReturn q.x\nEndFunc\n"
                                  L"Function Integer main( )\n\tReturn Calls( )\nEndFunc\n",
       end + 1, "naked モードでの型変換でオブジェクトの構築は出来ません"},
  };
  for (const auto& row : rows) {
    const ProgramRun run = RunProgram(row.program);
    ASSERT_EQ(run.errors.size(), 1u) << row.name << "\n" << run.Describe();
    EXPECT_EQ(run.errors[0].line, row.line) << row.name;
    EXPECT_EQ(run.errors[0].message, row.message) << row.name;
  }
}
