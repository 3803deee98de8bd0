// Whole programs hand an instance of a script class derived from Array, Hash or String to a
// function parameter of the native class, to a built-in member that takes one and to an
// assignment: each works on the instance's native part, and the instance's own members are
// left as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

namespace {

struct DerivedValueCase {
  const char *name;
  const wchar_t *body;
  std::vector<std::string> trace;
};

const wchar_t kDerivedValueClasses[] = LR"(
Class Pieces : Public Array
Public
	Integer tag
EndClass
Class Word : Public String
Public
	Integer tag
EndClass
Class Bag : Public Hash
Public
	Integer tag
EndClass
Function Integer CountOf( Array list )
	Return list.GetLength( )
EndFunc
Function Integer CountThrough( Array & list )
	Return list.GetLength( )
EndFunc
Function String TextOf( String text )
	Return text
EndFunc
)";

TEST(DerivedValueArgumentPrograms, BuiltInMembersWorkOnTheNativePart) {
  const DerivedValueCase cases[] = {
      // The cast to the native parent is one element step of the machine.
      {"a derived array as an Array parameter", LR"(
	Pieces pieces
	pieces.Push( 4 )
	pieces.tag := 7
	Trace( CountOf( pieces ).Format( ) + " " + CountThrough( pieces ).Format( ) + " " + pieces.tag.Format( ) )
)",
       {"1 1 7"}},
      {"a derived string as a String parameter", LR"(
	Word word
	Trace( TextOf( word ) + "|" )
)",
       {"|"}},
      {"separate into a derived array", LR"(
	Pieces pieces
	pieces.tag := 7
	String text := "a,b,c"
	text.Separate( pieces, "," )
	Trace( pieces.GetLength( ).Format( ) + " " + pieces.Find( "b" ).Format( ) + " " + pieces.tag.Format( ) )
)",
       {"3 1 7"}},
      // The parts argument is untyped: the member itself finds the Array part.
      {"match parts into a derived array", LR"lin(
	Pieces pieces
	pieces.tag := 7
	String text := "x is 1"
	String message := text.IsMatchUsage( "(%t) is (%t)", pieces )
	Trace( "[" + message + "] " + pieces.GetLength( ).Format( ) + " " + pieces.tag.Format( ) )
)lin",
       {"[] 2 7"}},
      {"merge a derived array", LR"(
	Pieces pieces
	pieces.tag := 7
	pieces.Push( 4 )
	pieces.Push( 5 )
	Array all
	all.Push( 3 )
	all.Merge( pieces )
	Trace( all.GetLength( ).Format( ) + " " + pieces.tag.Format( ) )
)",
       {"3 7"}},
      {"compare with a derived string", LR"(
	Word word
	String text := ""
	Trace( text.Compare( word ).Format( ) )
)",
       {"0"}},
      // The operators are the native parent's stores, into the parent's part.
      {"assign into derived values", LR"(
	Word word
	word.tag := 5
	word := "abc"
	word += "d"
	Pieces pieces
	pieces.tag := 7
	Array plain
	plain.Push( 1 )
	plain.Push( 2 )
	pieces := plain
	pieces += 3
	Trace( TextOf( word ) + " " + word.tag.Format( ) + " " + pieces.GetLength( ).Format( ) + " " + pieces.tag.Format( ) )
)",
       {"abcd 5 3 7"}},
      {"assign from derived values", LR"(
	Pieces pieces
	pieces.Push( 4 )
	pieces.Push( 5 )
	Array list
	list := pieces
	Bag bag
	Hash table
	table := bag
	Word word
	String text := "x"
	text := word
	Trace( list.GetLength( ).Format( ) + " [" + text + "]" )
)",
       {"2 []"}},
      // The binary and comparison operators are the native parent's own, on either side.
      {"operators on a derived string", LR"(
	Word word
	word := "abc"
	word.tag := 5
	Word other
	other := "b"
	String joined := word + "|" + other
	Trace( joined + " " + ( "x" + word ) + " " + ( word + other ) + " " + word.tag.Format( ) )
	If word == "abc" && word < other && other != "abc" && "abc" == word
		Trace( "compared" )
	EndIf
)",
       {"abc|b xabc abcb 5", "compared"}},
  };
  for (const DerivedValueCase &row : cases) {
    const std::wstring source = std::wstring(kDerivedValueClasses) +
                                L"Function Integer main( String argument )\n" + row.body + L"\tReturn 0\nEndFunc\n";
    const compilertest::ProgramRun run = compilertest::RunProgram(source);
    ASSERT_TRUE(run.Compiled()) << row.name << "\n" << run.Describe();
    EXPECT_EQ(run.failure, "") << row.name << "\n" << run.Describe();
    EXPECT_EQ(run.trace, row.trace) << row.name << "\n" << run.Describe();
  }
}

// A derived class takes its first value through a constructor, as every class does: without
// one that takes a String, the declaration with a String initial value is refused, and the
// value is given by an assignment instead.
TEST(DerivedValueArgumentPrograms, AnInitialValueNeedsAConstructorOfTheDerivedClass) {
  const compilertest::ProgramRun run = compilertest::RunProgram(std::wstring(kDerivedValueClasses) + LR"(
Function Integer main( )
	Word word := "abc"
	Return 0
EndFunc
)");
  ASSERT_EQ(run.errors.size(), 1u) << run.Describe();
  EXPECT_EQ(run.errors[0].message, "Word クラスには String に一致する構築関数が見つかりませんでした。") << run.Describe();
}

}  // namespace
