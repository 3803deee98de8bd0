// Whole programs on the lookups the compiler remembers within one compilation: the type-name
// shortcut (a name first used as a variable becomes a type when a class of that name is
// declared later) and the operator candidates of native classes (one operator met with
// arguments of different kinds, constants and variables, in one function).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/script_compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;

// A name that names no type while the first functions compile, then a class declared under it:
// later expressions make temporary objects of it, earlier ones keep their variables.
TEST(LookupCachesProgram, NameBecomesATypeWhenItsClassIsDeclared) {
  const ProgramRun run = RunProgram(LR"(
Function Integer Early( )
	Integer Later := 4
	Return Later + 1
EndFunc
Class Later
Public
	Integer v
	Function void Later( )
		v := 7
	EndFunc
EndClass
Function Integer Late( )
	Later made := Later( )
	Return made.v
EndFunc
Function Integer main( )
	Trace( Early( ).Format( ) )
	Trace( Late( ).Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"5", "7"}));
}

// The same operators, each met first with one kind of right operand and then with others:
// every use gets the overload of its own argument, which the static type of its result shows
// (an overloaded member picks "I" for an Integer and "R" for a Real).
TEST(LookupCachesProgram, OperatorsKeepTheOverloadOfEachArgumentKind) {
  const ProgramRun run = RunProgram(LR"(
Class Kind
Public
	Prototype String Of( Integer n )
	Prototype String Of( Real r )
EndClass
Function String Kind::Of( Integer n )
	Return "I"
EndFunc
Function String Kind::Of( Real r )
	Return "R"
EndFunc
Function Integer main( )
	Kind k
	Integer i := 3
	Integer j := 4
	Real h := 0.5
	String s := k.Of( i + j ) + k.Of( i + h ) + k.Of( i + 2 ) + k.Of( i + 0.25 ) + k.Of( i + j )
	Trace( s )
	s := k.Of( i * 2 ) + k.Of( i * h ) + k.Of( i - j ) + k.Of( i - 0.5 ) + k.Of( i - 1 )
	Trace( s )
	Real b := i + h
	If b == 3.5
		Trace( "3.5" )
	EndIf
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"IRIRI", "IRIRI", "3.5"}));
}

// The class an Integer operand's operators come from, met once before a namespace declares a
// class Integer of its own: inside the namespace "Integer" names that class, which has no
// operator +, whether or not the global Integer's operators were used before it.
TEST(LookupCachesProgram, ValueOperandsFindAClassDeclaredAfterTheirFirstUse) {
  const wchar_t* const earlyUses[] = {L"", L"Function Integer Early( )\n\tReturn One( ) + One( )\nEndFunc"};
  for (const wchar_t* early : earlyUses) {
    const std::wstring program = std::wstring(LR"(
Function Integer One( )
	Return 1
EndFunc
)") + early + LR"(
Namespace N
Class Integer
Public
	Variable Real v
EndClass
Function Integer Inside( )
	Trace( ( One( ) + One( ) ).Format( ) )
	Return 0
EndFunc
EndNamespace
Function Integer main( )
	Return N::Inside( )
EndFunc
)";
    const ProgramRun run = RunProgram(program);
    const std::string shown = *early != 0 ? "after an early use" : "first use inside";
    bool noOperator = false;
    for (const auto& error : run.errors) noOperator |= error.message == "適合する演算子オーバーロードが見つかりませんでした。";
    EXPECT_TRUE(noOperator) << shown << "\n" << run.Describe();
  }
}
