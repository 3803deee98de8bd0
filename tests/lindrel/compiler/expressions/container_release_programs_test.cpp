// Whole programs whose class destructors run code that lets go of more objects with
// destructors: a destructor that empties the Array or Hash that let go of it, or calls a
// function whose local has a destructor of its own. The outer destructor goes on with its own
// locals to its end, and the container member that started it finishes on what is left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;
using Lines = std::vector<std::string>;

namespace {

// `mode` picks what the next destructor does; the destructors it sets off in turn find it 0.
constexpr const wchar_t *kNoted = LR"(
Option loose type
Array g
Hash h
Integer mode := 0
Class Noted
Public
	Integer id
	Function void ~Noted( )
		Integer m := mode
		mode := 0
		Integer k := 40 + id
		If m == 1
			g.Remove( 0 )
		EndIf
		If m == 2
			h.Remove( "b" )
		EndIf
		If m == 3
			Integer r := Make( )
			k += r
		EndIf
		If m == 4
			Try
				g.Remove( 0 )
			Catch ( Integer caught )
				Trace( "caught " + String( caught ) )
			EndTry
		EndIf
		If m == 5
			Throw( 7 )
		EndIf
		If m != 0
			Trace( "~" + String( id ) + " " + String( k ) + " " + String( g.GetLength( ) ) + " " + String( h.GetLength( ) ) )
		EndIf
	EndFunc
EndClass
Function Integer Make( )
	Noted y
	y.id := 8
	Return 1
EndFunc
Function Integer Fill( )
	mode := 0
	g.Remove( 0 )
	Integer i := 0
	While i < 3
		Noted x
		x.id := i
		g.Push( x )
		i += 1
	EndWhile
	Return 0
EndFunc
)";

}  // namespace

TEST(ContainerReleasePrograms, ADestructorThatEmptiesItsContainerRunsToItsEnd) {
  const ProgramRun run = RunProgram(std::wstring(kNoted) + LR"(
Function Integer main( )
	Fill( )
	mode := 1
	g.Remove( 2 )
	Fill( )
	mode := 1
	Noted p := g.Pop( )
	Noted a
	a.id := 50
	Noted b
	b.id := 51
	h["a"] := a
	h["b"] := b
	h["c"] := 3
	mode := 2
	h.Remove( "a" )
	Noted c
	c.id := 60
	h["d"] := c
	mode := 3
	h.Remove( "d" )
	Trace( "end " + String( mode ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"~2 42 0 0", "~2 42 0 0", "~50 90 0 1", "~60 101 0 1", "end 0"})) << run.Describe();
}

// An error in a destructor that another destructor's code set off ends only that destructor,
// as it does at the top: the try block of the code around it does not catch it.
TEST(ContainerReleasePrograms, AnErrorOfADestructorInsideAnotherStaysItsOwn) {
  const ProgramRun run = RunProgram(std::wstring(kNoted) + LR"(
Class Thrower
Public
	Integer id
	Function void ~Thrower( )
		If id == 1
			Throw( 7 )
		EndIf
	EndFunc
EndClass
Function Integer main( )
	Fill( )
	Thrower t
	t.id := 1
	g.Remove( 0 )
	g.Push( t )
	Noted n
	n.id := 9
	g.Push( n )
	mode := 4
	g.Remove( 1 )
	Integer v := 4
	Trace( "end " + String( v ) + " " + String( g.GetLength( ) ) )
	t.id := 0
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"~9 49 0 0", "end 4 0"})) << run.Describe();
}

// A destructor whose code lets go of a naked object with a destructor of its own, which calls
// object code: a local of a block it leaves, a local of a function it calls. The naked
// destructor runs, and the code around it goes on from there to its end.
TEST(ContainerReleasePrograms, ANakedDestructorInsideAnotherReturnsToIt) {
  const ProgramRun run = RunProgram(LR"(
Function void Note( String text ) objected
	Trace( text )
EndFunc
Class Naked K
Public
	Integer v
	Function void ~K( )
		Note( "~K" )
	EndFunc
EndClass
Function Integer Make( )
	K k
	k.v := 4
	Return 5
EndFunc
Class Holder
Public
	Integer id
	Function void ~Holder( )
		Trace( "in " + String( id ) )
		Integer r := 0
		If id == 1
			K k
			k.v := 3
		EndIf
		If id == 2
			r := Make( )
		EndIf
		Trace( "out " + String( id ) + " " + String( r ) )
	EndFunc
EndClass
Function Integer main( )
	Holder a
	a.id := 1
	Holder b
	b.id := 2
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"in 2", "~K", "out 2 5", "in 1", "~K", "out 1 0"})) << run.Describe();
}
