// Exceptions thrown and caught at run time: naked Try blocks on the register machine (a class
// clause that finds the caught class in the thrown object's cast vector, catch-all, a text from
// a machine fault, a rethrow through an inner Try) and the context's own Try and Catch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/flat_heap.h"
#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;
using Lines = std::vector<std::string>;

// F puts its E part 8 bytes in, so the class clause must add the part's offset; G passes the
// class clause of ByAll and lands in catch-all, which frees nothing of the thrower's stack;
// reading through a null pointer raises the machine's text; in Nested the inner Try has no
// clause for G, so its chain goes on to the outer handler, which ends both locals once each;
// PassOn's Try, with nothing to end, hands G on to the Try of its caller.
TEST(ExceptionPrograms, NakedClausesOnTheMachine) {
  const ProgramRun run = RunProgram(LR"(
Function void Note( String text ) objected
	Trace( text )
EndFunc
Class Naked E
Public
	Integer code
EndClass
Class Naked H
Public
	Integer h
EndClass
Class Naked F : Public H, Public E
Public
	Integer more
EndClass
Class Naked G
Public
	Integer g
EndClass
Function void Fail( Integer which ) naked throw( F, G )
	If which == 1
		F f
		f.code := 7
		Throw f
	EndIf
	G g
	Throw g
EndFunc
Function Integer ByClass( ) naked throw( F )
	Try
		Fail( 1 )
	Catch ( G g )
		Note( "G" )
	Catch ( E e )
		If e.code == 7
			Note( "E 7" )
		EndIf
	EndTry
	Return 0
EndFunc
Function Integer ByAll( ) naked
	Try
		Fail( 2 )
	Catch ( E e )
		Note( "E" )
	Catch ( ... )
		Note( "all" )
	EndTry
	Return 0
EndFunc
Function Integer ByText( ) naked
	Try
		Integer * p := null
		Integer x := *p
		Note( "not reached" )
	Catch ( Uint16 * text )
		Note( "text" )
	EndTry
	Return 0
EndFunc
Class Naked K
Public
	Integer v
	Function void ~K( )
		Note( "K ends" )
	EndFunc
EndClass
Function Integer Nested( ) naked throw( F )
	Try
		K outer
		Try
			K inner
			Fail( 2 )
		Catch ( E e )
			Note( "inner clause" )
		EndTry
	Catch ( G g )
		Note( "outer clause" )
	EndTry
	Return 0
EndFunc
Function Integer PassOn( ) naked throw( F, G )
	Try
		Fail( 2 )
	Catch ( E e )
		Note( "never" )
	EndTry
	Return 0
EndFunc
Function Integer Outer( ) naked throw( F )
	Try
		PassOn( )
	Catch ( G g )
		Note( "passed on" )
	EndTry
	Return 0
EndFunc
Function Integer main( )
	ByClass( )
	ByAll( )
	ByText( )
	Nested( )
	Outer( )
	Note( "end" )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"E 7", "all", "text", "K ends", "K ends", "outer clause", "passed on", "end"}));
}

// The context's Catch takes every thrown value as a parameter: an object and a text.
TEST(ExceptionPrograms, LegacyCatchTakesAnObjectAndAText) {
  const ProgramRun run = RunProgram(LR"(
Class P
Public
	Integer v
EndClass
Function Integer main( )
	P p
	p.v := 3
	Try
		Throw( p, "with text" )
	Catch( P q, String t )
		If q.v == 3
			Trace( "P 3" )
		EndIf
		Trace( t )
	EndTry
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"P 3", "with text"}));
}

// What a callee throws outlives the callee's frames: a named local, a parameter, a value its
// own Catch took, and a class object, each caught by the caller.
TEST(ExceptionPrograms, ThrownLocalsReachTheCallersCatch) {
  const ProgramRun run = RunProgram(LR"(
Class P
Public
	Integer v
EndClass
Function ThrowLocal( )
	String local := "local"
	Throw( local )
EndFunc
Function ThrowParameter( String given )
	Throw( given )
EndFunc
Function Rethrow( )
	Try
		Throw( "caught" )
	Catch( String why )
		Throw( why )
	EndTry
EndFunc
Function ThrowObject( )
	P p
	p.v := 7
	Throw( p, 5 )
EndFunc
Function Integer main( )
	Try
		ThrowLocal( )
	Catch( String t )
		Trace( t )
	EndTry
	Try
		ThrowParameter( "parameter" )
	Catch( String t )
		Trace( t )
	EndTry
	Try
		Rethrow( )
	Catch( String t )
		Trace( t )
	EndTry
	Try
		ThrowObject( )
	Catch( P q, Integer n )
		Trace( q.v.Format( ) + " " + n.Format( ) )
	EndTry
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"local", "parameter", "caught", "7 5"}));
}

// A throw list names its classes as the function's own scope sees them: a class of the
// namespace the function is declared in, or of a namespace it uses.
TEST(ExceptionPrograms, ThrowListsNameClassesThroughTheVisibleScopes) {
  const ProgramRun run = RunProgram(LR"(
Function void Note( String text ) objected
	Trace( text )
EndFunc
Namespace Errors
Class Naked Oops
Public
	Integer code
EndClass
Function void Fail( ) naked throw( Oops )
	Oops o
	o.code := 5
	Throw o
EndFunc
EndNamespace
Using Namespace Errors
Function Integer Catcher( ) naked throw( Oops )
	Try
		Fail( )
	Catch ( Oops e )
		If e.code == 5
			Note( "Oops 5" )
		EndIf
	EndTry
	Return 0
EndFunc
Function Integer main( )
	Catcher( )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"Oops 5"})) << run.Describe();
}

// Naked code outside every function has no handler frame to reach: a Throw there is refused.
TEST(ExceptionPrograms, ANakedThrowOutsideAFunctionIsRefused) {
  const ProgramRun run = RunProgram(LR"(
Option default naked
Class Naked G
Public
	Integer g
EndClass
G g
Throw g
Function Integer main( )
	Return 0
EndFunc
)");
  ASSERT_FALSE(run.errors.empty()) << run.Describe();
  EXPECT_EQ(run.errors[0].message, "グローバルスコープでは throw 出来ません") << run.Describe();
  EXPECT_EQ(run.errors[0].line, 8) << run.Describe();
}

// An object thrown out of one an object function made: the statement gives that back before
// the throw, so the thrower keeps a copy in its frame for the catch to copy from. Each pass's
// object is given back, and the catch sees what was thrown, in the thrower's function or in
// its caller's.
TEST(ExceptionPrograms, AThrownObjectOutlivesWhatItsStatementMade) {
  const std::wstring declarations = LR"(
Function void NoteId( Integer id ) objected
	Trace( id.Format( ) )
EndFunc
Class Naked Err
Public
	Integer code
	Integer more
	Integer last
EndClass
Function Err Made( Integer k ) objected
	Err e
	e.code := k
	e.last := k * 3
	Return e
EndFunc
Function void Thrower( Integer k ) naked throw( Err )
	Throw * Made( k )
EndFunc
)";
  const struct {
    const char* name;
    const wchar_t* thrown;  // the Try's statement, i counts from 1
  } rows[] = {
      {"in the same function", L"\t\t\tThrow * Made( i )\n"},
      {"in the caller", L"\t\t\tThrower( i )\n"},
  };
  for (const auto& row : rows) {
    const auto loop = [&](int times) {
      return RunProgram(declarations + L"Function void Calls( ) naked throw( Err )\n\tInteger i := 0\n\tWhile i < " +
                        std::to_wstring(times) + L"\n\t\ti := i + 1\n\t\tTry\n" + row.thrown +
                        L"\t\tCatch ( Err e )\n\t\t\tNoteId( e.code + e.last )\n"
                        L"\t\tEndTry\n\tEndWhile\nEndFunc\nFunction Integer main( )\n\tCalls( )\n\tReturn 0\nEndFunc\n");
    };
    compilertest::ExpectFlatHeap(row.name, loop, {"800"});
  }
}
