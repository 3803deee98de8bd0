// Object functions returning a pointer held by a parameter or a local: the caller gets the
// pointer (the frame that held it is gone by then), uses it directly, stores, compares and
// dereferences it, for naked classes and numbers alike.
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
EndClass
Function Pair * Twice( Pair * p )
	p->a := p->a * 2
	Return p
EndFunc
Function Pair * Kept( Pair * p )
	Pair * r := p
	Return r
EndFunc
Function Pair * Address( Pair & q )
	Return & q
EndFunc
Function Integer * SameI( Integer * p )
	Return p
EndFunc
)";

ProgramRun RunMain(const std::wstring& body) {
  return RunProgram(std::wstring(kFunctions) + L"Function Integer main( )\n\tPair q\n\tq.a := 4\n\tInteger k := 3\n" +
                    body + L"\tReturn 0\nEndFunc\n");
}

}  // namespace

TEST(PointerReturnPrograms, APointerHeldByTheFrameLeavesAsAPointer) {
  const struct {
    const char* name;
    const wchar_t* body;
    Lines trace;
  } rows[] = {
      {"a naked class, used directly", L"\tNoteId( Twice( & q )->a )\n\tTwice( & q )->b := 1\n\tNoteId( q.a + q.b )\n",
       {"8", "17"}},
      {"a naked class, stored", L"\tPair * t := Twice( & q )\n\tNoteId( t->a )\n\tt := Kept( & q )\n\tt->a := 2\n\tNoteId( q.a )\n",
       {"8", "2"}},
      {"a naked class, compared and dereferenced",
       L"\tIf Kept( & q ) == & q\n\t\tTrace( \"same\" )\n\tEndIf\n\tNoteId( ( * Kept( & q ) ).a )\n", {"same", "4"}},
      {"an Integer", L"\tInteger * t := SameI( & k )\n\tNoteId( * t )\n\t* SameI( & k ) := 6\n\tNoteId( k )\n", {"3", "6"}},
      // Not a local's: unchanged.
      {"an address taken in the function", L"\tNoteId( Address( q )->a )\n", {"4"}},
  };
  for (const auto& row : rows) {
    const ProgramRun run = RunMain(row.body);
    EXPECT_TRUE(run.Ok()) << row.name << "\n" << run.Describe();
    EXPECT_EQ(run.trace, row.trace) << row.name;
  }
}
