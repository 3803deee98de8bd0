// A class value converted through its "operator <type>" member function: an explicit cast
// calls the operator the class (or a parent) declares; a class without one is refused, and
// a native class converts only through dynamic_cast.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;

namespace {

using Lines = std::vector<std::string>;

// Runs whole programs that cast class objects, checking the traced lines when a cast is allowed
// and the first compile error when it is refused. The shared text declares a class with an Integer
// and a String operator and a child class with an empty body. A program that needs them appends
// its own main to that text.
constexpr wchar_t kTemperature[] = LR"(
Class Temperature
Public
	Integer degrees
	Prototype operator Integer ( )
	Prototype operator String ( )
EndClass
Function Temperature::operator Integer ( )
	Return degrees * 2
EndFunc
Function Temperature::operator String ( )
	Return "warm"
EndFunc
Class Warm : Public Temperature
EndClass
)";

TEST(ConversionOperatorPrograms, ACastCallsTheOperatorOfTheClassOrItsParent) {
  const ProgramRun run = RunProgram(std::wstring(kTemperature) + LR"(
Function Integer main( String argument )
	Temperature t
	t.degrees := 21
	Integer n := static_cast<Integer>( t )
	If n == 42
		Trace( "own operator" )
	EndIf
	Trace( static_cast<String>( t ) )
	Warm w
	w.degrees := 5
	If static_cast<Integer>( w ) == 10
		Trace( "parent's operator" )
	EndIf
	Return 0
EndFunc
)");
  // The program traces a line only when its number is right: 21 doubled is 42 and 5 doubled is 10.
  // An operator run on the wrong object would therefore show up as a missing line.
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"own operator", "warm", "parent's operator"}));
}

TEST(ConversionOperatorPrograms, RefusalsNameTheTypesOrAskForDynamicCast) {
  const struct {
    const char* name;
    std::wstring source;
    std::string message;
  } rows[] = {
      {"no operator for the target", std::wstring(kTemperature) + LR"(
Function Integer main( String argument )
	Temperature t
	Real r := static_cast<Real>( t )
	Return 0
EndFunc
)",
       "Temperature& から Real へ型変換できません。"},
      {"native class without dynamic_cast", LR"(
Class Native Gadget
Public
	Prototype native operator Integer ( )
EndClass
Function Integer main( String argument )
	Gadget g
	Integer n := static_cast<Integer>( g )
	Return 0
EndFunc
)",
       "ネイティブ型の型変換は dynamic_cast でなければなりません。"},
  };
  for (const auto& row : rows) {
    const ProgramRun run = RunProgram(row.source);
    // ASSERT leaves the test at the first row that compiles cleanly, so errors[0] is never read
    // from an empty list.
    ASSERT_FALSE(run.errors.empty()) << row.name << run.Describe();
    EXPECT_EQ(run.errors[0].message, row.message) << row.name;
  }
}

}  // namespace
