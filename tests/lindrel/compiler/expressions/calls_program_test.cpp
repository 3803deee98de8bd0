// Whole programs with calls: compiled, linked, written, read back and run from "main".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramOptions;
using compilertest::ProgramRun;
using Lines = std::vector<std::string>;

namespace {

ProgramOptions WithoutPrelude() {
  ProgramOptions o;
  o.prelude = false;
  return o;
}

}  // namespace

TEST(CallPrograms, ScriptFunctionsTakeIntegerAndStringArguments) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Option loose type
Function main( String argument )
	Show( "n is", 7 )
	Return 0
EndFunc
Function Show( String text, Integer n )
	Trace( text )
	Trace( n )
EndFunc
)", WithoutPrelude());
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"n is", "7"}));
}

// A function of String and Integer parameters called over and over (its entry read once, the
// later calls bound where their arguments stand): a variable's text, a reference's, a member's
// and a text worked out for the call each become the callee's own String, which it changes
// without touching the caller's.
TEST(CallPrograms, StringParametersOfAFunctionAreItsOwnTexts) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Option loose type
Class Box
Public
	String name
EndClass
Function String Pad( String s, Integer width, String fill )
	While s.GetLength( ) < width
		s := fill + s
	EndWhile
	fill := "#"
	Return s + fill
EndFunc
Function Integer main( )
	String word := "ab"
	String& ref := word
	String dot := "."
	Box b
	b.name := "c"
	String out := ""
	Integer i := 0
	While i < 3
		out := out + Pad( word, 3 + i, dot ) + Pad( ref + "!", 4, "-" ) + Pad( b.name, 2, dot ) + Pad( i.Format( ), 2, "0" ) + ";"
		i += 1
	EndWhile
	Trace( out )
	Trace( word + " " + ref + " " + dot + " " + b.name )
	Trace( Pad( "x", 3, "*" ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{".ab#-ab!#.c#00#;..ab#-ab!#.c#01#;...ab#-ab!#.c#02#;", "ab ab . c", "**x#"}))
      << run.Describe();
}

TEST(CallPrograms, DeclaredFunctionsAreCalledTyped) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Function Integer Twice( Integer n )
	Return n * 2
EndFunc
Function Integer Show( String text, Integer n )
	Trace( text )
	If Twice( n ) == 14
		Trace( "fourteen" )
	EndIf
	Return 0
EndFunc
Function Integer main( String argument )
	Show( argument, 7 )
	Return 0
EndFunc
)", [] {
    ProgramOptions o;
    o.argument = L"arg";
    return o;
  }());
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"arg", "fourteen"})) << run.Describe();
}

// A function declared without body does not keep the program from starting; only a call that
// reaches it stops, instead of running the code at the call's placeholder address.
TEST(CallPrograms, AFunctionWithoutBodyStopsOnlyTheCallThatReachesIt) {
  const wchar_t *source = LR"(
Prototype Integer Ghost( )
Function Integer First( )
	Trace( "first" )
	Return 0
EndFunc
Function Integer main( String argument )
	Trace( "before" )
	If argument == "call"
		Ghost( )
	EndIf
	Trace( "after" )
	Return 0
EndFunc
)";
  const ProgramRun idle = compilertest::RunProgram(source);
  ASSERT_TRUE(idle.Ok()) << idle.Describe();
  EXPECT_EQ(idle.trace, (Lines{"before", "after"}));

  ProgramOptions calling;
  calling.argument = L"call";
  const ProgramRun called = compilertest::RunProgram(source, calling);
  EXPECT_TRUE(called.Compiled()) << called.Describe();
  EXPECT_EQ(called.failure, "main: instruction outside the code image") << called.Describe();
  EXPECT_EQ(called.trace, (Lines{"before"})) << called.Describe();
}

TEST(CallPrograms, ShortCircuitOperatorsCallTheirRightSideOnlyWhenNeeded) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Function Integer Touch( )
	Trace( "touched" )
	Return 1
EndFunc
Function Integer main( String argument )
	If 0 land Touch( )
		Trace( "no" )
	EndIf
	If 1 lor Touch( )
		Trace( "then" )
	EndIf
	If 1 land Touch( )
		Trace( "yes" )
	EndIf
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"then", "touched", "yes"}));
}

TEST(CallPrograms, PublicOverloadsAreChosenByTheArgument) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Class Chooser
Public
	Prototype Integer Which( Integer n )
	Prototype Integer Which( Real r )
EndClass
Function Integer Chooser::Which( Integer n )
	Return 1
EndFunc
Function Integer Chooser::Which( Real r )
	Return 2
EndFunc
Function Integer main( String argument )
	Chooser c
	If c.Which( 5 ) == 1
		Trace( "1" )
	EndIf
	If c.Which( 2.5 ) == 2
		Trace( "2" )
	EndIf
	Integer n := 7
	If c.Which( n ) == 1
		Trace( "1" )
	EndIf
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"1", "2", "1"}));
  // The Integer overload is the exact one, not the first of a tie.
  for (const auto& warning : run.warnings) ADD_FAILURE() << warning.message;
}

// A class parameter is a fresh object of its class that the argument is assigned into. The
// runtime assigns a structure only from one of the same class (or a hash): a derived object
// reaches a parent-class parameter by reference, and by value it is refused at run time.
constexpr wchar_t kShapeAndBox[] = LR"(
Class Shape
Public
	Integer size
	Prototype String Name( )
EndClass
Class Box : Public Shape
Public
	Prototype String Name( )
EndClass
Function String Shape::Name( )
	Return "shape"
EndFunc
Function String Box::Name( )
	Return "box"
EndFunc
)";

TEST(CallPrograms, AParentReferenceParameterCallsTheDerivedMember) {
  const ProgramRun run = compilertest::RunProgram(std::wstring(kShapeAndBox) + LR"(
Function Integer Tell( Shape& s )
	Trace( s.Name( ) )
	s.size := 5
	Return 0
EndFunc
Function Integer Copy( Shape s )
	Trace( s.Name( ) )
	If s.size == 5
		Trace( "size copied" )
	EndIf
	s.size := 6
	Return 0
EndFunc
Function Integer main( String argument )
	Box b
	Tell( b )
	Shape plain
	plain.size := 5
	Copy( plain )
	If plain.size == 5
		Trace( "caller's shape untouched" )
	EndIf
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"box", "shape", "size copied", "caller's shape untouched"}));
}

TEST(CallPrograms, ADerivedObjectPassedByValueToAParentParameterIsRefused) {
  const ProgramRun run = compilertest::RunProgram(std::wstring(kShapeAndBox) + LR"(
Function Integer Tell( Shape s )
	Trace( s.Name( ) )
	Return 0
EndFunc
Function Integer main( String argument )
	Box b
	Tell( b )
	Trace( "went on" )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Compiled()) << run.Describe();
  EXPECT_NE(run.failure.find("構造体への定義されていない代入操作です。"), std::string::npos) << run.Describe();
  EXPECT_TRUE(run.trace.empty()) << run.Describe();
}

// A type name in an expression constructs a temporary: "T( arguments )" calls the chosen
// constructor, a built-in type converts its one argument, and naked code casts with it.
TEST(CallPrograms, ATypeNameInAnExpressionMakesATemporaryObject) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Class Point
Public
	Integer x
	Prototype void Point( Integer v )
	Prototype String Show( )
EndClass
Function void Point::Point( Integer v )
	x := v
	Trace( "built" )
EndFunc
Function String Point::Show( )
	If x == 3
		Return "three"
	EndIf
	Return "other"
EndFunc
Function Integer Whole( Real r ) naked
	Return Integer( r ) + 1
EndFunc
Function Integer main( String argument )
	Trace( Point( 3 ).Show( ) )
	Point p := Point( 4 )
	Trace( p.Show( ) )
	If Integer( 7 ) == 7 land Whole( 5.0 ) == 6
		Trace( "converted" )
	EndIf
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"built", "three", "built", "other", "converted"}));
}

// A local that holds a naked function pointer is called through it, not looked up by name.
TEST(CallPrograms, ALocalFunctionPointerIsCalledIndirectly) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Function Integer Twice( Integer n ) naked
	Return n * 2
EndFunc
Function Integer Apply( Integer n ) naked
	Integer (*)( Integer ) naked f := Twice
	Return f( n ) + 1
EndFunc
Function Integer main( String argument )
	If Apply( 5 ) == 11
		Trace( "eleven" )
	EndIf
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"eleven"}));
}

// A call "(" after a value that holds no function is refused as such, whether the value is a
// local named before the parenthesis (even one named like a function) or any other operand.
TEST(CallPrograms, ACallOnAValueWithoutAFunctionIsRefused) {
  const wchar_t* bodies[] = {
      L"\tInteger k := 3\n\tReturn k( n ) + 1",
      L"\tInteger Twice := 3\n\tReturn Twice( n )",
      L"\tInteger k := 3\n\tReturn ( k )( n )",
  };
  for (const wchar_t* naked : {L" naked", L""}) {
    for (const wchar_t* body : bodies) {
      const std::wstring source = std::wstring(L"Function Integer Twice( Integer n ) naked\n\tReturn n * 2\nEndFunc\n"
                                               L"Function Integer Apply( Integer n )") +
                                  naked + L"\n" + body + L"\nEndFunc\nFunction Integer main( )\n\tReturn Apply( 1 )\nEndFunc\n";
      const ProgramRun run = compilertest::RunProgram(source);
      ASSERT_FALSE(run.errors.empty()) << run.Describe();
      EXPECT_EQ(run.errors[0].message, "'(' の左項が関数ポインタではありません") << run.Describe();
    }
  }
}

// Empty argument lists, however spaced, still choose among overloads and take defaults: the
// overload without parameters, a member's default, and an empty list beside a full one.
TEST(CallPrograms, EmptyArgumentListsChooseOverloadsAndDefaults) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Class Box
Public
	Variable Integer v
	Prototype Integer Pick( )
	Prototype Integer Pick( Integer n )
	Function Integer Get( Integer extra := 7 )
		Return v + extra
	EndFunc
EndClass
Function Integer Box::Pick( )
	Return 1
EndFunc
Function Integer Box::Pick( Integer n )
	Return n * 10
EndFunc
Function Integer Later( Integer n := 5 )
	Return n + 100
EndFunc
Function Integer main( )
	Box b
	b.v := 30
	Trace( ( b.Pick( ) + b.Pick(   ) + b.Pick( 4 ) ).Format( ) )
	Trace( ( Later( ) + Later( b.Pick( ) ) ).Format( ) )
	Trace( ( b.Get( ) + b.Get( b.Pick() ) ).Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"42", "206", "68"}));
}

// Naked code omits arguments the way object code does: a leading or middle "," takes the
// parameter's default, in a call by name and in a member call.
TEST(CallPrograms, NakedCallsTakeTheDefaultsOfOmittedArguments) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Class Naked Pair
Public
	Variable Integer base
	Function Integer Mix( Integer a := 3, Integer b := 4 ) naked
		Return base + a * 10 + b
	EndFunc
EndClass
Function Integer Two( Integer a := 1, Integer b := 2, Integer c := 3 ) naked
	Return a * 100 + b * 10 + c
EndFunc
Function Integer Caller( ) naked
	Pair p
	p.base := 1000
	Return Two( , 5 ) + Two( 7, , 9 ) * 1000 + p.Mix( , 8 ) * 1000000
EndFunc
Function Integer main( )
	Trace( Caller( ).Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"1038729153"}));
}

// "Double" and "Float" name conversions only alone: qualified by a namespace or a class they
// are the functions of that name, called from outside and from inside their scope, while the
// word alone still converts.
TEST(CallPrograms, DoubleAndFloatInAScopeAreFunctions) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Namespace Geometry
Function Integer Double( Integer n )
	Return n * 2
EndFunc
Function Integer Float( Integer n )
	Return n + 1
EndFunc
Function Integer Inside( )
	Return Geometry::Double( 5 )
EndFunc
EndNamespace
Class Scale
Public
	Function static Integer Double( Integer n )
		Return n * 3
	EndFunc
	Function static Integer Float( Integer n )
		Return n + 2
	EndFunc
EndClass
Function Integer main( )
	Trace( Geometry::Double( 21 ).Format( ) )
	Trace( Geometry::Float( 21 ).Format( ) )
	Trace( Geometry::Inside( ).Format( ) )
	Trace( Scale::Double( 21 ).Format( ) )
	Trace( Scale::Float( 21 ).Format( ) )
	If Double( 21 ) / 2 > 10.25
		Trace( "real" )
	EndIf
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"42", "22", "10", "63", "23", "real"}));
}

// A member function sees its object through its own class's part: the second parent's members
// lie after the first's, and its functions, called on the derived object directly, from the
// derived class's own function and through a reference to the parent, read and write its part.
TEST(CallPrograms, AMemberFunctionSeesItsOwnClassPartOfTheObject) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Class A
Public
	Integer a
	Function Integer GetA( )
		Return a
	EndFunc
EndClass
Class B
Public
	Integer b
	Function Integer GetB( )
		Return b
	EndFunc
	Function void Bump( Integer by )
		b += by
	EndFunc
EndClass
Class C : Public A, Public B
Public
	Integer c
	Function Integer All( )
		Bump( 1 )
		Return GetA( ) * 100 + GetB( ) * 10 + c
	EndFunc
EndClass
Function Integer main( )
	String out := ""
	Integer i := 0
	While i < 2
		C x
		x.a := 1 + i
		x.b := 2
		x.c := 3
		Integer all := x.All( )
		B& part
		part ::= x
		part.Bump( 4 )
		out += String( all ) + "," + String( x.GetB( ) ) + "," + String( part.GetB( ) ) + "," + String( x.GetA( ) ) + ";"
		i += 1
	EndWhile
	Trace( out )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"133,7,7,1;233,7,7,2;"})) << run.Describe();
}
