#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;
using Lines = std::vector<std::string>;

namespace {

constexpr wchar_t kPrelude[] = LR"(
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
Variable naked Pair gp
Variable naked Integer gi
Function Pair & Id( Pair & p ) naked
	Return p
EndFunc
Function Pair * IdP( Pair * p ) naked
	Return p
EndFunc
Function Integer & Pick( Integer & x ) naked
	Return x
EndFunc
Function Real & PickR( Real & x ) naked
	Return x
EndFunc
Function Integer & B( Pair & p ) naked
	Return p.b
EndFunc
Function Integer * PickP( Integer * x ) naked
	Return x
EndFunc
Function Pair & Global( ) naked
	Return gp
EndFunc
Function Integer & GlobalI( ) naked
	Return gi
EndFunc
)";

}  // namespace

TEST(Explore, Forms) {
  const wchar_t* bodies[] = {
      L"\tPair q\n\tq.a := 5\n\tPair & r := Id( q )\n\tq.a := 6\n\tNoteId( r.a )\n\tr.b := 2\n\tNoteId( q.b )\n",
      L"\tPair q\n\tq.a := 5\n\tPair * p := IdP( & q )\n\tq.a := 6\n\tNoteId( p->a )\n",
      L"\tInteger k := 5\n\tInteger & r := Pick( k )\n\tk := 6\n\tNoteId( r )\n\tr := 1\n\tNoteId( k )\n",
      L"\tPair q\n\tq.b := 5\n\tNoteId( B( q ) )\n\tB( q ) := 4\n\tNoteId( q.b )\n\tInteger & r := B( q )\n\tr := 3\n\tNoteId( q.b )\n",
      L"\tPair q\n\tq.a := 5\n\tNoteId( q.Self( ).a )\n\tq.Self( ).b := 4\n\tNoteId( q.b )\n\tPair & r := q.Self( )\n\tr.a := 1\n\tNoteId( q.a )\n",
      L"\tPair q\n\tq.b := 5\n\tNoteId( q.RefB( ) )\n\tq.RefB( ) := 4\n\tNoteId( q.b )\n",
      L"\tInteger k := 5\n\tInteger * p := PickP( & k )\n\tNoteId( * p )\n\t* p := 2\n\tNoteId( k )\n",
      L"\tPair q\n\tq.a := 5\n\tPair & r := Id( q )\n\tNoteId( r.a )\n\tNoteId( Id( q ).a )\n",
      L"\tPair q\n\tq.a := 5\n\tId( q ).a := 7\n\tNoteId( q.a )\n",
      L"\tPair q\n\tq.a := 5\n\tPair * p := IdP( & q )\n\tNoteId( p->a )\n\tIdP( & q )->b := 9\n\tNoteId( q.b )\n",
      L"\tInteger k := 5\n\tInteger & r := Pick( k )\n\tNoteId( r )\n\tPick( k ) := 8\n\tNoteId( k )\n\tNoteId( Pick( k ) + 1 )\n",
      L"\tReal x := 1.5\n\tPickR( x ) := 2.5\n\tTrace( String( x ) )\n",
      L"\tGlobal( ).a := 3\n\tNoteId( Global( ).a )\n\tNoteId( gp.a )\n",
      L"\tGlobalI( ) := 4\n\tNoteId( GlobalI( ) )\n\tNoteId( gi )\n",
  };
  for (const wchar_t* body : bodies) {
    const ProgramRun run = RunProgram(std::wstring(kPrelude) + L"Function Integer main( )\n" + body + L"\tReturn 0\nEndFunc\n");
    std::string t;
    for (auto& l : run.trace) t += l + " | ";
    std::string e;
    for (auto& r : run.errors) e += std::to_string(r.line) + ":" + r.message + " ; ";
    ADD_FAILURE() << "trace: " << t << "\nerrors: " << e << "\nfailure: " << run.failure << " heap " << run.heapObjects;
  }
}
