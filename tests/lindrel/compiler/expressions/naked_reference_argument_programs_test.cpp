// Object code handing naked functions values for reference parameters: a constant, a worked-out
// value, a default, or a number of another type. Every row runs twice, the functions naked and
// as object functions, and both must trace what object code traces: the callee reads the value
// as its parameter's type, writes reach no caller's variable, and a reference result naming the
// value keeps it alive while the caller uses it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;
using Lines = std::vector<std::string>;

namespace {

// The callees, `%` standing for the word that makes them naked (or nothing).
constexpr wchar_t kFunctions[] = LR"(
Function void NoteId( Integer id ) objected
	Trace( id.Format( ) )
EndFunc
Function Integer Back( Integer id ) objected
	Return id
EndFunc
Function Integer & Pick( Integer & x ) %
	Return x
EndFunc
Function Integer & PickD( Integer & x := 11 ) %
	Return x
EndFunc
Function Real & PickR( Real & x ) %
	Return x
EndFunc
Function Integer Peek( Integer & x ) %
	Return x
EndFunc
Function Integer PeekD( Integer & x := 12 ) %
	Return x
EndFunc
Function Real PeekR( Real & x ) %
	Return x
EndFunc
Function void Poke( Integer & x ) %
	x := 9
EndFunc
Function Real HalfR( Real & x ) %
	Return x / 2
EndFunc
Function Integer TwiceI( Integer & x ) %
	Return x * 2
EndFunc
Function Integer LenD( String & s := "abcd" ) %
	Return s.GetLength( )
EndFunc
Function String & SId( String & s ) %
	Return s
EndFunc
Class Naked Box
Public
	Integer a
EndClass
Function Box Make( Integer v )
	Box b
	b.a := v
	Return b
EndFunc
Function Box & Id( Box & b ) %
	Return b
EndFunc
)";

std::wstring Functions(bool naked) {
  std::wstring text = kFunctions;
  for (std::size_t at = text.find(L'%'); at != std::wstring::npos; at = text.find(L'%', at)) {
    text.replace(at, 1, naked ? L"naked" : L"");
  }
  return text;
}

ProgramRun RunMain(bool naked, const std::wstring& body) {
  return RunProgram(Functions(naked) + L"Function Integer main( )\n\tInteger k := 5\n\tReal x := 2.75\n" + body +
                    L"\tReturn 0\nEndFunc\n");
}

struct Row {
  const char* name;
  const wchar_t* body;
  Lines trace;
};

void ExpectBothCodes(const Row& row) {
  for (const bool naked : {true, false}) {
    const ProgramRun run = RunMain(naked, row.body);
    const char* form = naked ? "naked" : "object";
    EXPECT_TRUE(run.Ok()) << row.name << " (" << form << ")\n" << run.Describe();
    EXPECT_EQ(run.trace, row.trace) << row.name << " (" << form << ")";
  }
}

}  // namespace

// The reference result names the value made for the call: it is read in the statement, bound
// and written through after it.
TEST(NakedReferenceArgumentPrograms, AReferenceResultKeepsTheValueItNames) {
  const Row rows[] = {
      {"a constant", L"\tNoteId( Pick( 3 ) )\n", {"3"}},
      {"a worked-out value", L"\tNoteId( Pick( k + 1 ) )\n\tNoteId( Pick( ~k ) )\n\tNoteId( Pick( +k ) + k )\n",
       {"6", "-6", "10"}},
      {"two in one statement", L"\tNoteId( Pick( 3 ) + Pick( 4 ) )\n", {"7"}},
      {"a result passed on", L"\tNoteId( Pick( Pick( 4 ) ) )\n\tNoteId( Pick( Back( 6 ) ) )\n", {"4", "6"}},
      {"bound to a reference variable",
       L"\tInteger & r := Pick( 7 )\n\tNoteId( r )\n\tr := 8\n\tNoteId( r )\n\tNoteId( k )\n", {"7", "8", "5"}},
      {"written through", L"\tPick( 2 ) := 9\n\tNoteId( k )\n\tPick( k ) := 9\n\tNoteId( k )\n", {"5", "9"}},
      {"a default", L"\tNoteId( PickD( ) )\n\tInteger & r := PickD( )\n\tNoteId( r + 1 )\n", {"11", "12"}},
      {"a Real reference to an Integer", L"\tReal & t := PickR( k + 1 )\n\tNoteId( t * 2 )\n", {"12"}},
      {"a String", L"\tTrace( SId( \"ab\" ) )\n\tString & t := SId( \"cd\" + \"e\" )\n\tTrace( t )\n", {"ab", "cde"}},
      {"a naked object", L"\tNoteId( Id( Make( 4 ) ).a )\n\tBox & r := Id( Make( 5 ) )\n\tNoteId( r.a )\n", {"4", "5"}},
  };
  for (const Row& row : rows) ExpectBothCodes(row);
}

// A value of another type reaches the callee as a value of its parameter's type (a Real
// rounded, a String's number, not their bits read as an Integer), and what the callee writes
// stays there.
TEST(NakedReferenceArgumentPrograms, AValueOfAnotherTypeIsConvertedIntoOneOfItsOwn) {
  const Row rows[] = {
      {"a Real variable for an Integer", L"\tNoteId( Peek( x ) )\n\tNoteId( Pick( x ) )\n", {"3", "3"}},
      {"Real constants for an Integer", L"\tNoteId( Peek( -2.5 ) )\n\tNoteId( Peek( 2.5 ) )\n", {"-3", "3"}},
      {"a worked-out Real for an Integer", L"\tNoteId( Peek( x * 2 ) )\n", {"6"}},
      {"an Integer for a Real", L"\tNoteId( PeekR( k ) * 2 )\n\tNoteId( PeekR( 3 ) * 2 )\n", {"10", "6"}},
      {"a String and a Boolean for an Integer",
       L"\tString s := \"12\"\n\tNoteId( Peek( s ) )\n\tBoolean b := true\n\tNoteId( Peek( b ) )\n", {"12", "-1"}},
      {"written, the caller's Real unchanged", L"\tPoke( x )\n\tTrace( String( x ) )\n", {"2.75"}},
      {"written, the caller's Integer unchanged", L"\tPickR( k ) := 1.5\n\tNoteId( k )\n", {"5"}},
      // The callee works in its parameter's type: an Integer given for a Real & divides as a
      // Real and comes back one; a Real given for an Integer & is its rounded value.
      {"an Integer for a Real works as a Real",
       L"\tTrace( String( HalfR( k ) ) )\n\tTrace( String( PickR( k ) ) )\n\tTrace( String( HalfR( 5 ) ) )\n",
       {"2.5", "5.", "2.5"}},
      {"a Real for an Integer works as an Integer", L"\tNoteId( TwiceI( x ) )\n\tNoteId( TwiceI( \"21\" ) )\n",
       {"6", "42"}},
      {"defaults", L"\tNoteId( PeekD( ) )\n\tNoteId( LenD( ) )\n", {"12", "4"}},
  };
  for (const Row& row : rows) ExpectBothCodes(row);
}

// The values made for the calls go with their statements, whatever the results made of them.
TEST(NakedReferenceArgumentPrograms, ManyCallsLeaveNothingBehind) {
  const auto loop = [](int times) {
    return L"\tInteger i := 0\n\tInteger s := 0\n\tWhile i < " + std::to_wstring(times) +
           L"\n\t\ts += Pick( i + 1 ) + Peek( x ) + PickD( )\n\t\tInteger & r := Pick( i )\n\t\ts += r\n"
           L"\t\tReal & t := PickR( i )\n\t\ts += Integer( t )\n\t\ti += 1\n\tEndWhile\n\tNoteId( s )\n";
  };
  const ProgramRun once = RunMain(true, loop(1));
  const ProgramRun many = RunMain(true, loop(1000));
  ASSERT_TRUE(once.Ok()) << once.Describe();
  ASSERT_TRUE(many.Ok()) << many.Describe();
  // (1 + ... + 1000) + 1000 × (3 + 11) + 2 × (0 + ... + 999)
  EXPECT_EQ(many.trace, (Lines{"1513500"}));
  EXPECT_EQ(many.heapObjects, once.heapObjects);
}

// Null handed to a naked pointer parameter is null there, written or held by a variable, and
// comes back as null.
TEST(NakedReferenceArgumentPrograms, NullReachesANakedFunctionAsNull) {
  const ProgramRun run = RunProgram(LR"(
Class Naked Pair
Public
	Integer a
EndClass
Function Integer IsNull( Pair * p ) naked
	If p == null
		Return 1
	EndIf
	Return 0
EndFunc
Function Pair * Same( Pair * p ) naked
	Return p
EndFunc
Function Integer main( )
	Pair q
	Pair * p := null
	Trace( IsNull( null ).Format( ) + IsNull( p ).Format( ) + IsNull( & q ).Format( ) )
	If Same( p ) == null
		Trace( "null" )
	EndIf
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"110", "null"}));
}

// Operator functions taking a reference: object code hands a naked one its operand as it hands
// a call its argument (a constant as a value of its own, a Real converted), and both codes give
// what the object operators give.
TEST(NakedReferenceArgumentPrograms, OperatorFunctionsTakeTheirOperandsAsCallsDo) {
  const std::wstring operators = LR"(
Class Naked Pair
Public
	Integer a
	Function Integer operator + ( Integer & x ) %
		Return a + x
	EndFunc
	Function Integer & operator [] ( Integer & i ) %
		Return i
	EndFunc
	Function Boolean operator == ( Integer & x ) %
		Return a == x
	EndFunc
	Function void operator := ( Integer & x ) %
		a := x
	EndFunc
EndClass
)";
  const auto run = [&](const wchar_t* word, const std::wstring& body) {
    std::wstring text = operators;
    for (std::size_t at = text.find(L'%'); at != std::wstring::npos; at = text.find(L'%', at)) text.replace(at, 1, word);
    return RunProgram(Functions(false) + text + L"Function Integer main( )\n\tInteger k := 5\n\tReal x := 2.75\n"
                      L"\tPair q\n\tq.a := 10\n" + body + L"\tReturn 0\nEndFunc\n");
  };
  const std::wstring body =
      L"\tNoteId( q + k )\n\tNoteId( q + 3 )\n\tNoteId( q + x )\n\tNoteId( q[ k ] )\n\tNoteId( q[ 4 ] + 1 )\n"
      L"\tIf q == 10\n\t\tTrace( \"equal\" )\n\tEndIf\n\tq := 7\n\tNoteId( q.a )\n";
  for (const wchar_t* word : {L"naked", L"objected"}) {
    const ProgramRun result = run(word, body);
    EXPECT_TRUE(result.Ok()) << (word[0] == L'n' ? "naked" : "object") << "\n" << result.Describe();
    EXPECT_EQ(result.trace, (Lines{"15", "13", "13", "5", "5", "equal", "7"})) << (word[0] == L'n' ? "naked" : "object");
  }
  // The Real reaches the naked operator converted, as Peek( x ) reads it (the object operator's
  // store into the naked member cuts its copy instead).
  const ProgramRun real = run(L"naked", L"\tq := x\n\tNoteId( q.a )\n");
  EXPECT_TRUE(real.Ok()) << real.Describe();
  EXPECT_EQ(real.trace, (Lines{"3"}));
}
