// Whole programs of the expression parser's primary forms: compiled, linked, written, read
// back and run from "main".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using Lines = std::vector<std::string>;

// A scoped constant C::N is the class's own or one of a public ancestor's.
TEST(ParserPrograms, ScopedConstantsAreFoundThroughTheParents) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Class P
Public
	Constant N := 5
EndClass
Class Q : Public P
Public
	Integer z
EndClass
Function Integer main( String argument )
	If P::N == 5
		Trace( "own" )
	EndIf
	If Q::N == 5
		Trace( "inherited" )
	EndIf
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"own", "inherited"}));
}

// A word in an expression is read whole before it is looked up: "::" after spaces, the word
// "typename", a C-style integer word and a class template's instance all make it a longer name.
// Each program has only its own form, so that no other one sends every word to the full reader.
TEST(ParserPrograms, WordsTheNameReaderLengthensAreReadWhole) {
  const std::wstring classP = L"Class P\nPublic\n\tConstant N := 5\nEndClass\n";
  const struct {
    const char* name;
    std::wstring program;
    Lines trace;
  } rows[] = {
      {"spaced scope", classP + L"Function Integer main( String argument )\n\tTrace( String( P  ::  N ) )\n"
                                L"\tReturn 0\nEndFunc\n", {"5"}},
      {"typename", classP + L"Function Integer main( String argument )\n\tTrace( String( typename P::N ) )\n"
                            L"\tReturn 0\nEndFunc\n", {"5"}},
      {"C-style word", L"Option c style basic type\nFunction Integer main( String argument )\n"
                       L"\tTrace( String( unsigned( 3 ) + 5 ) )\n\tReturn 0\nEndFunc\n", {"8"}},
      {"template instance", L"Template < class T > Class Box\nPublic\n\tConstant N := 7\nEndClass\nEndTemplate\n"
                            L"Function Integer main( String argument )\n\tTrace( String( Box<Integer>::N ) )\n"
                            L"\tReturn 0\nEndFunc\n", {"7"}},
  };
  for (const auto& row : rows) {
    const ProgramRun run = compilertest::RunProgram(row.program.c_str());
    ASSERT_TRUE(run.Ok()) << row.name << "\n" << run.Describe();
    EXPECT_EQ(run.trace, row.trace) << row.name;
  }
}

// A parameter, a result and a TypeDef written with the C words compile as the declaration of a
// local does.
TEST(ParserPrograms, CIntegerWordsTypeParametersResultsAndTypeDefs) {
  const ProgramRun run = compilertest::RunProgram(
      L"Option c style basic type\nOption compatible int32\nTypeDef Small := unsigned short int\n"
      L"Function unsigned int Twice( unsigned int x )\n\tReturn x * 2\nEndFunc\n"
      L"Function Integer main( String argument )\n\tSmall s := 65537\n"
      L"\tTrace( String( Twice( 2147483649 ) ) )\n\tTrace( String( s ) )\n\tReturn 0\nEndFunc\n");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"2", "1"}));
}

// "typename" in a type description: inside a template's instance the scope the argument names
// is its type, so "typename T::Value" is the argument's member type.
TEST(ParserPrograms, ATypenameInAParameterTypeNamesTheArgumentsMemberType) {
  const ProgramRun run = compilertest::RunProgram(
      L"Class W\nPublic\n\tTypeDef Value := Integer\nEndClass\n"
      L"Template < class T > Class Holder\nPublic\n"
      L"\tFunction Integer Get( typename T::Value v )\n\t\tReturn v + 1\n\tEndFunc\nEndClass\nEndTemplate\n"
      L"Function Integer F( typename W::Value v )\n\tReturn v * 10\nEndFunc\n"
      L"Function Integer main( String argument )\n\tHolder<W> h\n"
      L"\tTrace( String( h.Get( 3 ) + F( 1 ) ) )\n\tReturn 0\nEndFunc\n");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"14"}));
}
