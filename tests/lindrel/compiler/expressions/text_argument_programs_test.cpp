// Texts written for the String parameters of naked functions: the callee is given a String of
// the statement's own holding the text (it takes a String's address, never the characters'),
// and the statement gives it back, so a loop of many calls keeps the heap as it was.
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
Function void Note( String s ) objected
	Trace( s )
EndFunc
Function void NoteId( Integer id ) objected
	Trace( id.Format( ) )
EndFunc
Function void Show( String & s ) naked
	Note( s )
	NoteId( s.GetLength( ) )
	String t := s
	t += "/"
	Note( t )
EndFunc
Function void ShowConst( const String & s ) naked
	String t := s
	Note( t )
	NoteId( t.GetLength( ) )
EndFunc
Function void ShowValue( String s ) naked
	Note( s )
	NoteId( s.GetLength( ) )
	String t := s
	Note( t )
EndFunc
Function void Both( Integer k, String & a, String s ) naked
	Note( a )
	NoteId( k )
	Note( s )
EndFunc
Function Integer Length( String & s ) naked
	Return s.GetLength( )
EndFunc
Function Integer Counted( ) naked
	Return Length( "abcd" ) + 1
EndFunc
Function void Mark( String & s ) naked
	s += "!"
	Note( s )
EndFunc
Function void Fallback( String & s := "fallback" ) naked
	Note( s )
EndFunc
Function void ObjectFallback( String s := "object" ) objected
	Trace( s )
EndFunc
Class Naked Box
Public
	Integer n
	Function void Put( const String & s ) naked
		String t := s
		Note( t )
	EndFunc
EndClass
)";

ProgramRun RunNaked(const std::wstring& body) {
  return RunProgram(std::wstring(kHead) + L"Function void Calls( ) naked\n\tBox b\n" + body +
                    L"EndFunc\nFunction Integer main( )\n\tCalls( )\n\tReturn 0\nEndFunc\n");
}

// `body` ends a loop that runs `times` times in a naked function (i counts from 1).
ProgramRun RunLoop(const wchar_t* body, int times) {
  return RunNaked(L"\tInteger i := 0\n\tWhile i < " + std::to_wstring(times) + L"\n\t\ti := i + 1\n" + body +
                  L"\tEndWhile\n");
}

}  // namespace

// The parameter reads its text, its length and a copy of it, however the String is declared
// and whichever way the call takes.
TEST(TextArgumentPrograms, TheParameterIsAStringOfTheText) {
  const struct {
    const char* name;
    const wchar_t* body;  // of the naked caller
    Lines trace;
  } rows[] = {
      {"String &", L"\tShow( \"abc\" )\n", {"abc", "3", "abc/"}},
      {"const String &", L"\tShowConst( \"de\" )\n", {"de", "2"}},
      {"String", L"\tShowValue( \"f\" )\n", {"f", "1", "f"}},
      {"a naked member function", L"\tb.Put( \"put\" )\n", {"put"}},
      {"a result", L"\tNoteId( Length( \"four\" ) )\n", {"4"}},
      {"two in one call", L"\tBoth( Length( \"xy\" ), \"a\", \"bc\" )\n", {"a", "2", "bc"}},
      {"beside other arguments", L"\tNoteId( Length( \"ab\" ) + Length( \"cde\" ) )\n", {"5"}},
      {"the empty text", L"\tShow( \"\" )\n", {"", "0", "/"}},
      {"a default value", L"\tFallback( )\n", {"fallback"}},
      {"an object function's default value", L"\tObjectFallback( )\n", {"object"}},
  };
  for (const auto& row : rows) {
    const ProgramRun run = RunNaked(row.body);
    ASSERT_TRUE(run.Ok()) << row.name << "\n" << run.Describe();
    EXPECT_EQ(run.trace, row.trace) << row.name;
  }
}

// Object code passes a String of its own: the same callee reads the same.
TEST(TextArgumentPrograms, ObjectCodeGivesTheSameText) {
  const ProgramRun run = RunProgram(std::wstring(kHead) + L"Function Integer main( )\n\tShow( \"xyz\" )\n" +
                                    L"\tShowConst( \"uv\" )\n\tReturn 0\nEndFunc\n");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"xyz", "3", "xyz/", "uv", "2"}));
}

// Each call is given a String of its own: what a callee writes into it is not seen by the next
// call of the same statement, and every pass gives its String back, on every path.
TEST(TextArgumentPrograms, TheHeapStaysFlatOverManyCalls) {
  const struct {
    const char* name;
    const wchar_t* body;
    Lines lastPass;
  } rows[] = {
      {"a call statement", L"\t\tMark( \"abc\" )\n", {"abc!"}},
      {"a value", L"\t\tInteger k := Length( \"abc\" )\n", {}},
      {"a condition", L"\t\tIf Length( \"abc\" ) == 3\n\t\t\tNoteId( i )\n\t\tEndIf\n", {"200"}},
      {"after &&", L"\t\tIf i >= 1 && Length( \"abc\" ) == 3\n\t\t\tNoteId( i )\n\t\tEndIf\n", {"200"}},
      {"after || not run", L"\t\tIf i >= 1 || Length( \"abc\" ) == 3\n\t\t\tNoteId( i )\n\t\tEndIf\n", {"200"}},
      {"a branch of ? :", L"\t\tNoteId( ( i >= 1 ) ? Length( \"abc\" ) : 7 )\n", {"3"}},
      {"the other branch of ? :", L"\t\tNoteId( ( i >= 1 ) ? 7 : Length( \"abc\" ) )\n", {"7"}},
      {"a default value", L"\t\tFallback( )\n", {"fallback"}},
      {"a Return's value", L"\t\tNoteId( Counted( ) )\n", {"5"}},
      {"a member function", L"\t\tb.Put( \"put\" )\n", {"put"}},
  };
  for (const auto& row : rows) {
    compilertest::ExpectFlatHeap(row.name, [&](int passes) { return RunLoop(row.body, passes); }, row.lastPass);
  }
}
