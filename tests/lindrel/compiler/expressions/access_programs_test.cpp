// Whole programs through the shared routine: increments, naked division and remainder by
// powers of two, and the private members a class's own functions reach, checked from "main"
// by a Lindrel helper that traces "ok" or what it got.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

namespace {

using Lines = std::vector<std::string>;

// Traces "ok" when the value is the expected one, else "bad".
constexpr wchar_t kExpect[] = LR"(
Function Integer Expect( Integer got, Integer want )
	If got == want
		Trace( "ok" )
	Else
		Trace( "bad" )
	EndIf
	Return 0
EndFunc
)";

compilertest::ProgramRun RunChecked(const wchar_t* body) { return compilertest::RunProgram(std::wstring(kExpect) + body); }

// A member function defined after its class reaches the class's private members, in a naked
// class and in an object class, as one written inside the class does.
TEST(AccessPrograms, MemberFunctionsDefinedOutsideTheirClassReachItsPrivateMembers) {
  const compilertest::ProgramRun run = compilertest::RunProgram(std::wstring(kExpect) + LR"(
Class Naked Pair
Private
	Integer b
Public
	Prototype Integer Second( ) naked
	Prototype void Set( Integer v ) naked
EndClass
Function Integer Pair::Second( ) naked
	Return b
EndFunc
Function void Pair::Set( Integer v ) naked
	b := v
EndFunc
Class Box
Private
	Integer held
	Prototype Integer Twice( )
Public
	Prototype Integer Get( )
	Prototype void Put( Integer v )
EndClass
Function Integer Box::Twice( )
	Return held * 2
EndFunc
Function Integer Box::Get( )
	Return Twice( )
EndFunc
Function void Box::Put( Integer v )
	held := v
EndFunc
Function Integer main( )
	Pair p
	p.Set( 7 )
	Expect( p.Second( ), 7 )
	Box x
	x.Put( 4 )
	Expect( x.Get( ), 8 )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"ok", "ok"}));
}

}  // namespace

TEST(AccessPrograms, PostfixIncrementYieldsTheOldValue) {
  const compilertest::ProgramRun run = RunChecked(LR"(
Function Integer main( String argument )
	Integer x := 5
	Integer old := (x++)
	Expect( old, 5 )
	Expect( x, 6 )
	Expect( --x, 5 )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"ok", "ok", "ok"}));
}

TEST(AccessPrograms, NakedDivisionByPowersOfTwo) {
  // x / 1 is x and x mod 1 is 0 for a negative x too; / 8 and mod 8 round toward zero.
  const compilertest::ProgramRun run = RunChecked(LR"(
Function Integer Div1( Integer x ) naked
	Return x / 1
EndFunc
Function Integer Mod1( Integer x ) naked
	Return x mod 1
EndFunc
Function Integer Div8( Integer x ) naked
	Return x / 8
EndFunc
Function Integer Mod8( Integer x ) naked
	Return x mod 8
EndFunc
Function Integer main( String argument )
	Expect( Div1( -9 ), -9 )
	Expect( Mod1( -9 ), 0 )
	Expect( Div8( -9 ), -1 )
	Expect( Mod8( -9 ), -1 )
	Expect( Div1( 9 ), 9 )
	Expect( Mod1( 9 ), 0 )
	Expect( Div8( 9 ), 1 )
	Expect( Mod8( 9 ), 1 )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, Lines(8, "ok"));
}

// The parents A and B are never instantiated alone, yet the context starts only with their
// initial images in the image. The conversion itself is checked on the machine in access_test.cpp.
TEST(AccessPrograms, NakedPointerToTheSecondParentKeepsNull) {
  // C : Public A, Public B puts B's part at byte 8: a C * becomes a B * 8 bytes on, and a null
  // C * stays null.
  const compilertest::ProgramRun run = RunChecked(LR"(
Class Naked A
Public
	Integer a
EndClass
Class Naked B
Public
	Integer b
EndClass
Class Naked C : Public A, Public B
Public
	Integer c
EndClass
Function Integer Shift( ) naked
	C c
	C * p := & c
	B * q := p
	Return static_cast<Integer>( q ) - static_cast<Integer>( p )
EndFunc
Function Integer NullStays( ) naked
	C * p := null
	B * q := p
	Return static_cast<Integer>( q )
EndFunc
Function Integer main( String argument )
	Expect( Shift( ), 8 )
	Expect( NullStays( ), 0 )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, Lines(2, "ok"));
}
