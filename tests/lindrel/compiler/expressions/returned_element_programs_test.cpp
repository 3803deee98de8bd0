// A reference a function returns or throws that names an element or member of an object going
// with its frame (a local, a local's Array, Hash or naked member, a temporary argument, what a
// reference local names or holds): the caller gets what the object held, bound or read, and
// reads it after other calls have reused the frame. A named object is still reached itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;
using Lines = std::vector<std::string>;

namespace {

constexpr wchar_t kClasses[] = LR"(
Option loose type
Function void NoteId( Integer id ) objected
	Trace( id.Format( ) )
EndFunc
Class Pair
Public
	Integer a
EndClass
Class Naked NBox
Public
	Integer x
	Integer items[ 4 ]
	Function Integer & At( Integer i ) naked
		Return items[ i ]
	EndFunc
EndClass
Class Box
Public
	Integer items[]
	Pair pairs[]
	Integer grid[][]
	Hash h
	NBox n
	Function Integer & At( Integer i )
		Return items[ i ]
	EndFunc
	Function Integer & PairAt( Integer i )
		Return pairs[ i ].a
	EndFunc
	Function Integer & NakedAt( Integer i )
		Return n.items[ i ]
	EndFunc
EndClass
Function Box MakeBox( Integer v )
	Box b
	b.items[ 1 ] := v
	b.pairs[ 1 ].a := v + 1
	Return b
EndFunc
Function Integer & Item( Box & b, Integer i )
	Return b.items[ i ]
EndFunc
Function Integer & LocalArray( )
	Integer a[]
	a[ 1 ] := 10
	Return a[ 1 ]
EndFunc
Function Integer & LocalItem( )
	Box b
	b.items[ 1 ] := 11
	Return b.items[ 1 ]
EndFunc
Function Integer & LocalMethod( )
	Box b
	b.items[ 1 ] := 12
	Return b.At( 1 )
EndFunc
Function Integer & LocalPair( )
	Box b
	b.pairs[ 2 ].a := 13
	Return b.PairAt( 2 )
EndFunc
Function Integer & LocalGrid( )
	Box b
	b.grid[ 1 ][ 2 ] := 14
	Return b.grid[ 1 ][ 2 ]
EndFunc
Function Integer & LocalHash( )
	Box b
	b.h[ "k" ] := 15
	Return b.h[ "k" ]
EndFunc
Function Integer & ViaLocal( )
	Integer x := 16
	Integer & r := x
	Return r
EndFunc
Function Integer & ViaItem( )
	Box b
	b.items[ 0 ] := 17
	Integer & r := b.items[ 0 ]
	Return r
EndFunc
Function Integer & HeldItem( )
	Box & r := MakeBox( 18 )
	Integer & i := r.items[ 1 ]
	Return i
EndFunc
Function Integer & NakedMember( )
	NBox b
	b.x := 19
	Return b.x
EndFunc
Function Integer & NakedItem( )
	NBox b
	b.items[ 1 ] := 20
	Return b.items[ 1 ]
EndFunc
Function Integer & NakedMethod( )
	NBox b
	b.items[ 2 ] := 21
	Return b.At( 2 )
EndFunc
Function Integer & NakedInObject( )
	Box b
	b.n.items[ 3 ] := 22
	Return b.NakedAt( 3 )
EndFunc
Function Integer & Missing( )
	Box b
	b.h[ "k" ] := 1
	Return b.h[ "none" ]
EndFunc
Function Integer & MissingViaLocal( )
	Box b
	Integer & r := b.h[ "none" ]
	Return r
EndFunc
Function ThrowItem( )
	Box b
	b.items[ 1 ] := 23
	Throw( b.items[ 1 ] )
EndFunc
Function Integer Clobber( )
	Box b
	NBox c
	b.items[ 1 ] := 77
	b.pairs[ 2 ].a := 77
	b.n.items[ 3 ] := 77
	c.x := 77
	c.items[ 1 ] := 77
	c.items[ 2 ] := 77
	Return c.x
EndFunc
)";

}  // namespace

TEST(ReturnedElementPrograms, AReferenceToWhatGoesWithTheFrameGivesWhatItHeld) {
  const struct {
    const char* call;
    const char* value;
  } rows[] = {
      {"LocalArray( )", "10"},     {"LocalItem( )", "11"},      {"LocalMethod( )", "12"},
      {"LocalPair( )", "13"},      {"LocalGrid( )", "14"},      {"LocalHash( )", "15"},
      {"ViaLocal( )", "16"},       {"ViaItem( )", "17"},        {"HeldItem( )", "18"},
      {"NakedMember( )", "19"},    {"NakedItem( )", "20"},      {"NakedMethod( )", "21"},
      {"NakedInObject( )", "22"},  {"Item( MakeBox( 24 ), 1 )", "24"},
      {"MakeBox( 25 ).At( 1 )", "25"}, {"MakeBox( 26 ).PairAt( 1 )", "27"},
  };
  for (const auto& row : rows) {
    const std::wstring call(row.call, row.call + std::char_traits<char>::length(row.call));
    // Read at once, and bound, written and read after another call took the frame's place.
    const ProgramRun run = RunProgram(std::wstring(kClasses) + L"Function Integer main( )\n\tNoteId( " + call +
                                      L" )\n\tInteger & r := " + call + L"\n\tClobber( )\n\tNoteId( r )\n\tr += 1\n"
                                      L"\tClobber( )\n\tNoteId( r )\n\tReturn 0\nEndFunc\n");
    const std::string next = std::to_string(std::stoi(row.value) + 1);
    EXPECT_TRUE(run.Ok()) << row.call << "\n" << run.Describe();
    EXPECT_EQ(run.trace, (Lines{row.value, row.value, next})) << row.call;
  }
}

TEST(ReturnedElementPrograms, AThrownElementOfALocalReachesTheCatch) {
  const ProgramRun run = RunProgram(std::wstring(kClasses) + LR"(
Function Integer main( )
	Try
		ThrowItem( )
	Catch( Integer t )
		Clobber( )
		NoteId( t )
	EndTry
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"23"}));
}

// A Hash element not made yet: the reference the caller gets names no dead Hash; a store into
// it is kept by the reference.
TEST(ReturnedElementPrograms, AnElementNotMadeYetInADyingHashNamesNothing) {
  const ProgramRun run = RunProgram(std::wstring(kClasses) + LR"(
Function Integer main( )
	Integer & r := Missing( )
	Clobber( )
	r := 5
	NoteId( r )
	Integer & s := MissingViaLocal( )
	Clobber( )
	s := 6
	NoteId( s )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"5", "6"}));
}

// Through a named object the reference is the element itself: a write lands in the object.
TEST(ReturnedElementPrograms, ANamedObjectsElementIsWrittenThrough) {
  const ProgramRun run = RunProgram(std::wstring(kClasses) + LR"(
Function Integer main( )
	Box q
	q.At( 1 ) := 5
	q.PairAt( 2 ) := 6
	q.NakedAt( 3 ) := 7
	Integer & r := q.At( 1 )
	r += 1
	Item( q, 0 ) := 8
	NoteId( q.items[ 1 ] )
	NoteId( q.pairs[ 2 ].a )
	NoteId( q.n.items[ 3 ] )
	NoteId( q.items[ 0 ] )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"6", "6", "7", "8"}));
}
