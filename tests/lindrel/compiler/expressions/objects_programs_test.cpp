// Whole programs of construction and destruction: naked arrays from "new", and naked objects
// destroyed through the destruction chain when an exception leaves their block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;
using Lines = std::vector<std::string>;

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
  const ProgramRun run = RunProgram(LR"(
Function void Note( String text ) objected
	Trace( text )
EndFunc
Class Naked E
Public
	Integer code
EndClass
Class Naked K
Public
	Integer v
	Function void ~K( )
		Note( "destructor" )
	EndFunc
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
