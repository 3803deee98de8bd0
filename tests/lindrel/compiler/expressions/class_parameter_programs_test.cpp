// Whole programs that hand class objects to functions by value, call after call: each call's
// parameter is a copy of its argument, and a function's own objects start as declared, although
// the objects a returning call lets go of quietly are kept for the child object of their class.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;

// The copy a call changes is not the caller's object, and the child call's copy (made from what
// the last one left) holds the new argument, its narrow member at its width, its text its own.
TEST(ClassParameterPrograms, EachCallCopiesItsArgumentAfresh) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Class Pair
Public
	Integer a
	Int8 b
	String tag
	Function Integer Sum( Pair other )
		Integer s := a + other.a + other.b
		other.a := 1000
		other.b := 120
		other.tag := other.tag + "!"
		Return s
	EndFunc
EndClass
Function String Show( Pair p )
	p.b += 100
	Return String( p.a ) + "/" + String( p.b ) + "/" + p.tag
EndFunc
Function String Fresh( Integer n )
	Pair q
	q.a += n
	q.b += 100
	q.b += 100
	q.tag += "q"
	Return String( q.a * 1000 + q.b ) + q.tag
EndFunc
Function Integer main( )
	Pair x
	Pair y
	String out := ""
	Integer i := 0
	While i < 3
		x.a := i
		y.a := 10 * i
		y.b := i
		y.tag := "t" + String( i )
		out += String( x.Sum( y ) ) + " " + Show( y ) + " " + Fresh( i ) + ";"
		i += 1
	EndWhile
	Trace( out + String( y.a ) + y.tag )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"0 0/100/t0 72q;12 10/101/t1 1072q;24 20/102/t2 2072q;20t2"})) << run.Describe();
}

// A class with a destructor: every call's copy is ended as the call returns. Class parameters
// and locals down a recursion deeper than the objects kept: every frame its own.
TEST(ClassParameterPrograms, DestructorsRunPerCallAndRecursionKeepsEachFrame) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Class Noted
Public
	Integer id
	Function void ~Noted( )
		Trace( "~" + String( id ) )
	EndFunc
EndClass
Class Node
Public
	Integer depth
	Integer sum
EndClass
Function Integer Take( Noted n )
	n.id += 100
	Return n.id
EndFunc
Function Integer Walk( Node at )
	If at.depth == 0
		Return at.sum
	EndIf
	Node child
	child.depth := at.depth - 1
	child.sum := at.sum + at.depth
	Integer below := Walk( child )
	Return below + at.depth * 1000 - child.sum + at.sum
EndFunc
Function Integer main( )
	Noted a
	a.id := 1
	Integer i := 0
	While i < 2
		Trace( String( Take( a ) ) )
		Node top
		top.depth := 6 + i
		Trace( String( Walk( top ) ) )
		i += 1
	EndWhile
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"~101", "101", "21000", "~101", "101", "28000", "~1"})) << run.Describe();
}

// A returning frame lets go of its elements from the top down, whatever each of them is: the
// numbers, texts and objects of plain members above and between two objects with a
// destructor go quietly, each destructor runs once per call, the later object first, and what
// a frame let go of is taken afresh by the next call (its texts and members hold only their
// own). A reference parameter leaves the caller's variable with what the callee stored.
TEST(ClassParameterPrograms, AReturningFrameLetsGoOfItsElementsFromTheTop) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Class Noted
Public
	Integer id
	Function void ~Noted( )
		Trace( "~" + String( id ) )
	EndFunc
EndClass
Class Plain
Public
	Integer a
	String t
EndClass
Function Integer Work( Integer n, String label, Plain p, Integer& out )
	Noted first
	first.id := n
	Integer k := n * 2
	Plain q
	q.a := q.a + n
	q.t := q.t + label + "q"
	Noted second
	second.id := n + 100
	String s := label + String( k ) + q.t
	Real half := n / 2.0
	out := k + p.a
	Return k + p.a + q.a + s.GetLength( ) + half * 2
EndFunc
Function Integer main( )
	Plain given
	given.a := 5
	Integer total := 0
	Integer stored := 0
	Integer i := 0
	While i < 3
		total += Work( i, "w" + String( i ), given, stored )
		Trace( String( total ) + "/" + String( stored ) )
		i += 1
	EndWhile
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"~100", "~0", "11/5", "~101", "~1", "26/7", "~102", "~2", "45/9"}))
      << run.Describe();
}
