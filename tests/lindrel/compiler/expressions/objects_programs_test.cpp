// Whole programs of construction and destruction: naked arrays from "new", and naked objects
// destroyed through the destruction chain when an exception leaves their block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;
using Lines = std::vector<std::string>;

// A trace from naked code, and a naked class whose destructor says when it runs.
constexpr const wchar_t* kNoteAndNakedK = LR"(
Function void Note( String text ) objected
	Trace( text )
EndFunc
Class Naked K
Public
	Integer v
	Function void ~K( )
		Note( "destructor" )
	EndFunc
EndClass
)";

TEST(ObjectPrograms, NakedArrayFromNewKeepsItsCountInFront) {
  const ProgramRun run = RunProgram(LR"(
Function Integer main( )
	Integer* p := new naked Integer[10]
	p[0] := 7
	p[9] := 9
	Integer n := p[-1]
	Integer first := p[0]
	Integer last := p[9]
	If n == 10
		Trace( "count 10" )
	EndIf
	If first == 7
		Trace( "first 7" )
	EndIf
	If last == 9
		Trace( "last 9" )
	EndIf
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"count 10", "first 7", "last 9"}));
}

// The local is registered in the destruction chain; the exception leaves Fail, the handler's
// class clause matches and the clause entry walks the chain before its body runs.
TEST(ObjectPrograms, NakedLocalInTryIsDestroyedOnceBeforeTheCatch) {
  const ProgramRun run = RunProgram(std::wstring(kNoteAndNakedK) + LR"(
Class Naked E
Public
	Integer code
EndClass
Class Naked R
Public
	Function void Fail( ) throw( E )
		E e
		Throw e
	EndFunc
	Function Integer Run( )
		Try
			K k
			Fail( )
		Catch ( E e )
			Note( "caught" )
		EndTry
		Return 0
	EndFunc
EndClass
Function Integer main( )
	R r
	r.Run( )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"destructor", "caught"}));
}

// Every element of a naked array made by "new" starts from its class image and runs its default
// constructor, with a constant count and a computed one, in naked code and in object code; one
// object with arguments runs the constructor that takes them.
TEST(ObjectPrograms, NewNakedArraysConstructEveryElement) {
  const ProgramRun run = RunProgram(LR"(
Class Naked Cell
Public
	Integer mark
	Integer seed := 5
	Function void Cell( )
		mark := seed + 1
	EndFunc
	Function void Cell( Integer m )
		mark := m
	EndFunc
EndClass
Function Integer SumNaked( Integer n ) naked
	Cell* fixed := new naked Cell[3]
	Cell* counted := new naked Cell[n]
	Cell* one := new naked Cell( 40 )
	Integer sum := 0
	Integer i := 0
	While i < 3
		sum := sum + fixed[i].mark
		i := i + 1
	EndWhile
	i := 0
	While i < n
		sum := sum + counted[i].mark
		i := i + 1
	EndWhile
	Return sum + one->mark
EndFunc
Function Integer SumObject( Integer n )
	Cell* fixed := new naked Cell[2][3]
	Cell* counted := new naked Cell[n]
	Integer sum := 0
	Integer i := 0
	While i < 6
		sum := sum + fixed[i].mark
		i := i + 1
	EndWhile
	i := 0
	While i < n
		sum := sum + counted[i].mark
		i := i + 1
	EndWhile
	Return sum
EndFunc
Function Integer main( )
	Trace( "naked " + String( SumNaked( 4 ) ) )
	Trace( "object " + String( SumObject( 5 ) ) )
	Trace( "none " + String( SumObject( 0 ) ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"naked 82", "object 66", "none 36"}));
}

// A naked object declared after a Label lives in the label's region: a function that runs off its
// end destroys it there, once, after the body and before the caller goes on.
TEST(ObjectPrograms, ANakedLocalAfterALabelIsDestroyedAtTheFunctionsEnd) {
  const ProgramRun run = RunProgram(std::wstring(kNoteAndNakedK) + LR"(
Function void F( ) naked
	Note( "before" )
	Label here
	K k
	Note( "body" )
EndFunc
Function Integer main( )
	F( )
	Note( "after" )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"before", "body", "destructor", "after"}));
}
