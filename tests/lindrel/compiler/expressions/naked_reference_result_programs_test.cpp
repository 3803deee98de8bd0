// Object code calling naked functions whose result is a reference or a pointer: the caller gets
// a reference or pointer to the object the naked function names (the caller's own object when
// that is the argument it was handed, or `this`), reads through it, binds it and assigns through it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;
using Lines = std::vector<std::string>;

namespace {

constexpr wchar_t kFunctions[] = LR"(
Function void NoteId( Integer id ) objected
	Trace( id.Format( ) )
EndFunc
Class Naked Pair
Public
	Integer a
	Integer b
	Function Pair & Self( ) naked
		Return * this
	EndFunc
	Function Integer & RefB( ) naked
		Return b
	EndFunc
EndClass
Class Naked Outer
Public
	Integer pad
	Pair inner
EndClass
Variable naked Pair gp
Variable naked Integer gi
Function Pair & Id( Pair & p ) naked
	Return p
EndFunc
Function Pair * IdP( Pair * p ) naked
	Return p
EndFunc
Function Pair * Maybe( Pair * p, Integer k ) naked
	If k == 0
		Return null
	EndIf
	Return p
EndFunc
Function Integer & B( Pair & p ) naked
	Return p.b
EndFunc
Function Integer & Pick( Integer & x ) naked
	Return x
EndFunc
Function Integer * PickP( Integer * x ) naked
	Return x
EndFunc
Function Real & PickR( Real & x ) naked
	Return x
EndFunc
Function String & SId( String & s ) naked
	Return s
EndFunc
Function Pair & Global( ) naked
	Return gp
EndFunc
Function Integer & GlobalI( ) naked
	Return gi
EndFunc
)";

ProgramRun RunMain(const std::wstring& body) {
  return RunProgram(std::wstring(kFunctions) + L"Function Integer main( )\n" + body + L"\tReturn 0\nEndFunc\n");
}

}  // namespace

TEST(NakedReferenceResultPrograms, ObjectCodeReachesTheObjectTheResultNames) {
  const struct {
    const char* name;
    const wchar_t* body;
    Lines trace;
  } rows[] = {
      // r names q itself: a later change of q shows through it, a write through it lands in q.
      {"a naked-class reference, bound",
       L"\tPair q\n\tq.a := 5\n\tPair & r := Id( q )\n\tNoteId( r.a )\n\tq.a := 6\n\tNoteId( r.a )\n"
       L"\tr.b := 2\n\tNoteId( q.b )\n",
       {"5", "6", "2"}},
      {"a naked-class reference, used directly",
       L"\tPair q\n\tq.a := 5\n\tNoteId( Id( q ).a )\n\tId( q ).a := 7\n\tNoteId( q.a )\n", {"5", "7"}},
      {"a naked-class pointer",
       L"\tPair q\n\tq.a := 5\n\tPair * p := IdP( & q )\n\tq.a := 6\n\tNoteId( p->a )\n"
       L"\tIdP( & q )->b := 9\n\tNoteId( q.b )\n",
       {"6", "9"}},
      {"a null pointer and a compared one",
       L"\tPair q\n\tq.a := 4\n\tPair * p := Maybe( & q, 0 )\n\tIf p == null\n\t\tTrace( \"none\" )\n\tEndIf\n"
       L"\tp := Maybe( & q, 1 )\n\tNoteId( p->a )\n\tIf Maybe( & q, 1 ) == & q\n\t\tTrace( \"same\" )\n\tEndIf\n",
       {"none", "4", "same"}},
      {"an Integer reference",
       L"\tInteger k := 5\n\tInteger & r := Pick( k )\n\tk := 6\n\tNoteId( r )\n\tr := 1\n\tNoteId( k )\n"
       L"\tPick( k ) := 8\n\tNoteId( k )\n\tNoteId( Pick( k ) + 1 )\n",
       {"6", "1", "8", "9"}},
      // A unary operator reads the value it names; the variable keeps its own.
      {"a unary operator on a reference",
       L"\tInteger k := 5\n\tNoteId( -Pick( k ) )\n\tNoteId( ~Pick( k ) )\n\tNoteId( k )\n\tReal x := 1.5\n"
       L"\tTrace( String( -PickR( x ) ) + \" \" + String( x ) )\n",
       {"-5", "-6", "5", "-1.5 1.5"}},
      // Made an Integer, the Real it names rounds as a Real variable does.
      {"a Real reference made an Integer",
       L"\tReal x := 1.5\n\tInteger j := PickR( x )\n\tNoteId( j )\n\tNoteId( Integer( PickR( x ) ) )\n"
       L"\tx := 1.25\n\tj := PickR( x )\n\tNoteId( j )\n",
       {"2", "2", "1"}},
      {"an Integer pointer", L"\tInteger k := 5\n\tInteger * p := PickP( & k )\n\tNoteId( * p )\n\t* p := 2\n\tNoteId( k )\n",
       {"5", "2"}},
      {"a Real reference",
       L"\tReal x := 1.5\n\tPickR( x ) := 2.5\n\tTrace( String( x ) )\n\tReal & r := PickR( x )\n\tx := 3.5\n\tTrace( String( r ) )\n",
       {"2.5", "3.5"}},
      {"a String reference",
       L"\tString t := \"ab\"\n\tString & r := SId( t )\n\tt := \"cd\"\n\tTrace( r )\n\tSId( t ) := \"ef\"\n\tTrace( t )\n",
       {"cd", "ef"}},
      // An address inside the argument's object, not at its start.
      {"a member of the argument",
       L"\tPair q\n\tq.b := 5\n\tNoteId( B( q ) )\n\tB( q ) := 4\n\tNoteId( q.b )\n\tInteger & r := B( q )\n\tr := 3\n"
       L"\tNoteId( q.b )\n",
       {"5", "4", "3"}},
      // The address is that of the `this` entry, which leaves the object stack after the call.
      {"a member function returning its object",
       L"\tPair q\n\tq.a := 5\n\tNoteId( q.Self( ).a )\n\tq.Self( ).b := 4\n\tNoteId( q.b )\n\tPair & r := q.Self( )\n"
       L"\tr.a := 1\n\tNoteId( q.a )\n",
       {"5", "4", "1"}},
      {"a member function returning a member",
       L"\tPair q\n\tq.b := 5\n\tNoteId( q.RefB( ) )\n\tq.RefB( ) := 4\n\tNoteId( q.b )\n", {"5", "4"}},
      // The argument handed over is itself a reference, a pointer or a view into another object.
      {"a reference variable as the argument",
       L"\tPair q\n\tPair & r := q\n\tPair & s := Id( r )\n\ts.a := 3\n\tNoteId( q.a )\n\tNoteId( r.a )\n", {"3", "3"}},
      {"a pointer variable as the argument",
       L"\tPair q\n\tPair * p := & q\n\tIdP( p )->a := 3\n\tNoteId( q.a )\n\tPair * t := IdP( p )\n\tt->b := 2\n"
       L"\tNoteId( p->b )\n",
       {"3", "2"}},
      {"an object inside another",
       L"\tOuter o\n\to.inner.a := 4\n\tNoteId( Id( o.inner ).a )\n\tPair & s := Id( o.inner )\n\ts.b := 3\n"
       L"\tNoteId( o.inner.b )\n\tIdP( & o.inner )->a := 5\n\tNoteId( o.inner.a )\n\tNoteId( o.inner.Self( ).a )\n"
       L"\to.inner.Self( ).b := 6\n\tNoteId( o.inner.b + o.pad )\n",
       {"4", "3", "5", "5", "6"}},
      {"naked globals",
       L"\tGlobal( ).a := 3\n\tNoteId( Global( ).a )\n\tGlobalI( ) := 4\n\tNoteId( GlobalI( ) )\n", {"3", "4"}},
  };
  for (const auto& row : rows) {
    const ProgramRun run = RunMain(row.body);
    EXPECT_TRUE(run.Ok()) << row.name << "\n" << run.Describe();
    EXPECT_EQ(run.trace, row.trace) << row.name;
  }
}

// The references and pointers made for the results go with their statements: a thousand calls
// leave the heap as one does.
TEST(NakedReferenceResultPrograms, ManyCallsLeaveNothingBehind) {
  const auto loop = [](int times) {
    return L"\tPair q\n\tInteger k := 0\n\tInteger i := 0\n\tInteger s := 0\n\tWhile i < " + std::to_wstring(times) +
           L"\n\t\tq.a := i\n\t\ts += Id( q ).a + IdP( & q )->a + q.Self( ).a + Pick( k )\n\t\tPick( k ) := i\n"
           L"\t\ti += 1\n\tEndWhile\n\tNoteId( s )\n";
  };
  const ProgramRun once = RunMain(loop(1));
  const ProgramRun many = RunMain(loop(1000));
  ASSERT_TRUE(once.Ok()) << once.Describe();
  ASSERT_TRUE(many.Ok()) << many.Describe();
  // 3 × (0 + ... + 999) + (0 + ... + 998)
  EXPECT_EQ(many.trace, (Lines{"1997001"}));
  EXPECT_EQ(many.heapObjects, once.heapObjects);
}
