// Naked code and object code calling each other's member functions of a naked class: the
// object crosses by its address, the members are read and written where the object lies (a
// naked function's local on the machine stack, a naked object handed over from object code).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;
using Lines = std::vector<std::string>;

namespace {

// A naked class whose object-mode members read and write its members, beside two naked ones.
constexpr wchar_t kCounter[] = LR"(
Function void NoteId( Integer id ) objected
	Trace( id.Format( ) )
EndFunc
Function void Note( String s ) objected
	Trace( s )
EndFunc
Class Naked Counter
Public
	Integer a
	Integer n
	Function Integer Get( ) objected
		Return n
	EndFunc
	Function void Add( Integer k ) objected
		n := n + k
	EndFunc
	Function void Put( Integer & out ) objected
		out := n * 10
	EndFunc
	Function String Text( ) objected
		Integer k := n
		Return "n=" + k.Format( )
	EndFunc
	Function static Integer Twice( Integer v ) objected
		Return v * 2
	EndFunc
	Function Integer NGet( ) naked
		Return n
	EndFunc
EndClass
Function Integer Take( Counter * p ) objected
	Return p->Get( ) + p->NGet( )
EndFunc
)";

std::wstring NakedCalls(const wchar_t* body) {
  return std::wstring(kCounter) + L"Function void Calls( ) naked\n\tInteger pad := 3\n\tCounter c\n\tc.n := 4\n" + body +
         L"EndFunc\nFunction Integer main( )\n\tCalls( )\n\tReturn 0\nEndFunc\n";
}

}  // namespace

// A naked function makes the object on its own stack and calls the object-mode members.
TEST(NakedObjectBridgePrograms, NakedCodeCallsObjectMembersOfItsLocal) {
  const struct {
    const char* name;
    const wchar_t* body;
    Lines trace;
  } rows[] = {
      {"by name", L"\tNoteId( c.Get( ) )\n", {"4"}},
      {"through a pointer and a reference",
       L"\tCounter * p := & c\n\tCounter & r := c\n\tNoteId( p->Get( ) )\n\tNoteId( r.Get( ) + pad )\n", {"4", "7"}},
      {"writing a member", L"\tc.Add( 5 )\n\tNoteId( c.n )\n\tNoteId( c.Get( ) + pad )\n", {"9", "12"}},
      // v sits in a register until its address is taken; the call writes its slot.
      {"a reference parameter", L"\tInteger v := 1\n\tc.Put( v )\n\tNoteId( v + pad )\n", {"43"}},
      // The result is an object made for the naked caller, which gives it back.
      {"a String result", L"\tNote( * c.Text( ) )\n\tString * t := c.Text( )\n\tNote( * t )\n\tdeselect t\n", {"n=4", "n=4"}},
      {"a static member", L"\tNoteId( Counter::Twice( 21 ) + pad )\n", {"45"}},
      {"the object handed to an object function", L"\tNoteId( Take( & c ) )\n", {"8"}},
  };
  for (const auto& row : rows) {
    const ProgramRun run = RunProgram(NakedCalls(row.body));
    ASSERT_TRUE(run.Ok()) << row.name << "\n" << run.Describe();
    EXPECT_EQ(run.trace, row.trace) << row.name;
  }
}

// The override of an object-mode virtual member, reached through the object's vector from a
// naked function whose object is a local.
TEST(NakedObjectBridgePrograms, NakedCodeReachesAnObjectModeOverride) {
  const ProgramRun run = RunProgram(LR"(
Function void NoteId( Integer id ) objected
	Trace( id.Format( ) )
EndFunc
Class Naked Shape
Public
	Integer n
	Function virtual Integer Name( Integer k ) objected
		Return n + k
	EndFunc
EndClass
Class Naked Square : Public Shape
Public
	Function virtual Integer Name( Integer k ) objected
		Return n + k + 100
	EndFunc
EndClass
Function void Calls( ) naked
	Square s
	s.n := 3
	Shape * p := & s
	NoteId( p->Name( 4 ) )
	Shape t
	t.n := 5
	p := & t
	NoteId( p->Name( 4 ) )
EndFunc
Function Integer main( )
	Calls( )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"107", "9"}));
}

// Object code hands its own naked object to naked functions, which call both kinds of member.
TEST(NakedObjectBridgePrograms, ObjectCodeHandsItsObjectToNakedCode) {
  const ProgramRun run = RunProgram(std::wstring(kCounter) + LR"(
Function Integer UseRef( Counter & r ) naked
	Return r.Get( ) + r.NGet( )
EndFunc
Function Integer UsePtr( Counter * p ) naked
	p->Add( 1 )
	Return p->Get( )
EndFunc
Function Integer main( )
	Counter d
	d.n := 6
	Trace( UseRef( d ).Format( ) )
	Trace( UsePtr( & d ).Format( ) )
	Trace( Take( & d ).Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"12", "7", "14"}));
}

// An object-mode function whose result is a member of a naked object gives the member's value:
// the caller's member calls work on it, also after the object that held it is gone.
TEST(NakedObjectBridgePrograms, ObjectResultsReadFromNakedMembersAreValues) {
  const ProgramRun run = RunProgram(std::wstring(kCounter) + LR"(
Class Naked Outer
Public
	Integer pad
	Counter inner
EndClass
Function Integer Peek( )
	Counter t
	t.n := 5
	Return t.n
EndFunc
Function Integer main( )
	Counter c
	c.n := 9
	Trace( c.Get( ).Format( ) )
	Outer o
	o.inner.n := 8
	Trace( o.inner.Get( ).Format( ) )
	Trace( Peek( ).Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"9", "8", "5"}));
}

// Object code takes the address of a naked object inside another (not at its start) and calls
// both kinds of member through it, and through the member itself.
TEST(NakedObjectBridgePrograms, ObjectCodeCallsMembersOfAnInnerNakedObject) {
  const ProgramRun run = RunProgram(std::wstring(kCounter) + LR"(
Class Naked Outer
Public
	Integer pad
	Counter inner
EndClass
Function Integer main( )
	Outer o
	o.pad := 1
	o.inner.n := 9
	Counter * p := & o.inner
	Integer k := p->Get( )
	Trace( k.Format( ) )
	k := p->NGet( ) + o.inner.NGet( )
	Trace( k.Format( ) )
	p->Add( 2 )
	k := o.inner.n + o.pad
	Trace( k.Format( ) )
	Trace( Take( p ).Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"9", "18", "12", "22"}));
}

// Results that naked code cannot take from an object function are refused by the compiler at
// the call's line, not met when the program runs.
TEST(NakedObjectBridgePrograms, ResultsNakedCodeCannotTakeAreRefusedAtTheirLine) {
  const struct {
    const char* name;
    const wchar_t* program;
    int line;
    const char* message;
  } rows[] = {
      {"a naked-class pointer",
       L"Class Naked Counter\nPublic\n\tInteger n\nEndClass\n"
       L"Function Counter * Where( Counter * p ) objected\n\tReturn p\nEndFunc\n"
       L"Function Integer Calls( ) naked\n\tCounter c\n\tCounter * q := Where( & c )\n\tReturn 0\nEndFunc\n",
       10, "naked モードから object 関数呼び出しで、返り値が naked クラスポインタは正常に処理できる型ではありません"},
      {"a reference to a number",
       L"Integer g\nFunction Integer & Cell( ) objected\n\tReturn g\nEndFunc\n"
       L"Function Integer Calls( ) naked\n\tInteger v := Cell( )\n\tReturn v\nEndFunc\n",
       6, "naked モードから object 関数呼び出しで、返り値が正常に処理できる型ではありません"},
  };
  for (const auto& row : rows) {
    const ProgramRun run = RunProgram(std::wstring(row.program) + L"Function Integer main( )\n\tReturn Calls( )\nEndFunc\n");
    ASSERT_FALSE(run.errors.empty()) << row.name << "\n" << run.Describe();
    EXPECT_EQ(run.errors[0].line, row.line) << row.name << "\n" << run.Describe();
    EXPECT_EQ(run.errors[0].message, row.message) << row.name;
    EXPECT_TRUE(run.trace.empty()) << row.name;
  }
}

// The other way round: object code calls a static naked member, one taking a String (a made
// object, given back after each call, a thousand times over) and one taking a reference.
TEST(NakedObjectBridgePrograms, ObjectCodeCallsNakedMembersTakingEachKind) {
  const ProgramRun run = RunProgram(LR"(
Class Naked Counter
Public
	Integer n
	Function static Integer NTwice( Integer v ) naked
		Return v * 2
	EndFunc
	Function Integer NLen( String s ) naked
		Return n + s.GetLength( )
	EndFunc
	Function Integer NAdd( Integer & r ) naked
		r := r + n
		Return r
	EndFunc
EndClass
Function Integer main( )
	Counter c
	c.n := 3
	Trace( String( Counter::NTwice( 4 ) ) )
	Integer k := 10
	Trace( String( c.NAdd( k ) ) + "," + String( k ) )
	Integer i := 0
	Integer sum := 0
	While i < 1000
		sum += c.NLen( "xy" )
		i += 1
	EndWhile
	Trace( String( sum ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"8", "13,13", "5000"}));
}
