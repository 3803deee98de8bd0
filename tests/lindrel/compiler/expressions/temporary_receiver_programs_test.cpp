// A call's result used as the object of a member function, or as a function's argument, whose
// reference result names it or one of its members: the result gives what the object held, in
// object code and in naked code, with object and naked classes alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;
using Lines = std::vector<std::string>;

namespace {

// Put in front of each program. NoteId runs as object code, so naked callers can trace through it
// too. NMade sets y to k + 1, which lets a trace tell y from x: NMade( 4 ) holds x = 4 and y = 5.
constexpr wchar_t kClasses[] = LR"(
Function void NoteId( Integer id ) objected
	Trace( id.Format( ) )
EndFunc
Class Pair
Public
	Integer a
	Function Pair & Self( )
		Return this
	EndFunc
	Function Integer & RefA( )
		Return a
	EndFunc
	Function Integer & operator [] ( Integer i )
		Return a
	EndFunc
EndClass
Class Outer
Public
	Pair inner
EndClass
Function Pair Make( Integer v )
	Pair p
	p.a := v
	Return p
EndFunc
Function Outer MakeOuter( Integer v )
	Outer o
	o.inner.a := v
	Return o
EndFunc
Function Integer & First( Pair & p )
	Return p.a
EndFunc
Function Integer & Inner( Outer & o )
	Return o.inner.a
EndFunc
Function Integer & LocalA( Integer v )
	Pair p
	p.a := v
	Return p.a
EndFunc
Class Naked NPair
Public
	Integer x
	Integer y
	Function NPair & Self( ) naked
		Return * this
	EndFunc
	Function Integer & RefY( ) naked
		Return y
	EndFunc
	Function Integer & operator [] ( Integer i ) naked
		Return y
	EndFunc
EndClass
Function NPair NMade( Integer k ) objected
	NPair p
	p.x := k
	p.y := k + 1
	Return p
EndFunc
)";

}  // namespace

// Each body becomes the start of main. In the row for a local's member both results are needed at
// once: 3 + 4 gives 7 only if the second call leaves the first result alone. In the bound row the
// reference must keep 7 and then take the store of 8, though the object came from a call. The last
// row checks the opposite case: q.a is set to 2 through RefA and raised to 3 through Self, so no
// copy may stand in for a named object.
TEST(TemporaryReceiverPrograms, AReferenceResultNamingACallsResultGivesWhatItHeld) {
  const struct {
    const char* name;
    const wchar_t* body;
    Lines trace;
  } rows[] = {
      {"an object method returning its object", L"\tNoteId( Make( 5 ).Self( ).a )\n", {"5"}},
      {"then a member call on a member", L"\tTrace( Make( 9 ).Self( ).a.Format( ) )\n", {"9"}},
      {"an object method returning a member", L"\tNoteId( Make( 6 ).RefA( ) )\n", {"6"}},
      {"bound, then written", L"\tInteger & k := Make( 7 ).RefA( )\n\tNoteId( k )\n\tk := 8\n\tNoteId( k )\n",
       {"7", "8"}},
      {"an argument's member", L"\tNoteId( First( Make( 8 ) ) )\n\tNoteId( Inner( MakeOuter( 4 ) ) )\n", {"8", "4"}},
      {"a local's member", L"\tNoteId( LocalA( 3 ) + LocalA( 4 ) )\n", {"7"}},
      {"a naked method from object code", L"\tNoteId( NMade( 4 ).Self( ).y )\n\tNoteId( NMade( 5 ).RefY( ) )\n",
       {"5", "6"}},
      {"an element operator", L"\tNoteId( Make( 3 )[ 0 ] )\n\tNoteId( NMade( 3 )[ 0 ] )\n", {"3", "4"}},
      // Named objects are still reached themselves.
      {"a variable's member written through",
       L"\tPair q\n\tq.RefA( ) := 2\n\tq.Self( ).a += 1\n\tNoteId( q.a )\n\tNPair n\n\tn.RefY( ) := 4\n\tNoteId( n.y )\n",
       {"3", "4"}},
  };
  for (const auto& row : rows) {
    const ProgramRun run =
        RunProgram(std::wstring(kClasses) + L"Function Integer main( )\n" + row.body + L"\tReturn 0\nEndFunc\n");
    // A failed row does not stop the test, so the remaining rows still run and are reported by
    // name.
    EXPECT_TRUE(run.Ok()) << row.name << "\n" << run.Describe();
    EXPECT_EQ(run.trace, row.trace) << row.name;
  }
}

// Here the caller is naked and reaches the object function's result with an arrow. NMade( 6 )
// holds y = 7, NMade( 7 ) holds y = 8 and NMade( 8 ) holds x = 8. The last one is stored in k
// first, so the value must outlast the statement that made the object.
TEST(TemporaryReceiverPrograms, NakedCodeReadsThroughAnObjectFunctionsResult) {
  const ProgramRun run = RunProgram(std::wstring(kClasses) + LR"(
Function void Calls( ) naked
	NoteId( NMade( 6 )->Self( ).y )
	NoteId( NMade( 7 )->RefY( ) )
	Integer k := NMade( 8 )->Self( ).x
	NoteId( k )
EndFunc
Function Integer main( )
	Calls( )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"7", "8", "8"}));
}
