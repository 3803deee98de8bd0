// Programs a game author writes first: values returned from object-mode functions, class
// locals built by their default constructor, postfix steps at the end of a line, macros in
// run-time code and naked code that reads through pointers and array elements. Each table
// row is a whole program; its traces are what the author expects to see.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;

namespace {

using AuthorLines = std::vector<std::string>;

struct AuthorProgram {
  const char* what;
  const wchar_t* source;
  AuthorLines trace;
};

void RunAuthorPrograms(const AuthorProgram* rows, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const AuthorProgram& row = rows[i];
    const ProgramRun run = RunProgram(row.source);
    EXPECT_TRUE(run.Ok()) << row.what << "\n" << run.Describe();
    EXPECT_EQ(run.trace, row.trace) << row.what;
  }
}

template <std::size_t N>
void RunAuthorPrograms(const AuthorProgram (&rows)[N]) {
  RunAuthorPrograms(rows, N);
}

constexpr wchar_t kAuthorBox[] = LR"(
Class Box
Public
	Integer v
	Function void Box( )
		v := 1
	EndFunc
EndClass
Function Box Make( Integer n )
	Box b
	b.v := n
	Return b
EndFunc
)";

std::wstring WithAuthorBox(const wchar_t* program) { return std::wstring(kAuthorBox) + program; }

}  // namespace

// A named local or parameter leaves its function as a copy made before the frame goes; a
// returned temporary or computed value did so already.
TEST(AuthorPrograms, ReturnedLocalsAndParametersAreCopies) {
  const std::wstring boxes[] = {
      WithAuthorBox(LR"(
Function Integer main( )
	Box c := Make( 7 )
	Trace( c.v.Format( ) )
	Trace( Make( 8 ).v.Format( ) )
	Return 0
EndFunc
)"),
      // The copy is independent of the object it came from.
      WithAuthorBox(LR"(
Box kept
Function Box Current( )
	Return kept
EndFunc
Function Box Echo( Box b )
	Return b
EndFunc
Function Integer main( )
	kept.v := 4
	Box c := Current( )
	c.v := 9
	Trace( kept.v.Format( ) )
	Trace( c.v.Format( ) )
	Box d := Echo( c )
	d.v := 11
	Trace( c.v.Format( ) )
	Trace( d.v.Format( ) )
	Return 0
EndFunc
)"),
  };
  const AuthorProgram rows[] = {
      {"Integer parameter and local", LR"(
Function Integer Same( Integer n )
	Return n
EndFunc
Function Integer Twice( Integer n )
	Integer k := n * 2
	Return k
EndFunc
Function Integer main( )
	Integer r := Same( 1 )
	Trace( r.Format( ) )
	Integer s := Same( 1 ) + Same( 2 )
	Trace( s.Format( ) )
	Trace( ( Twice( 3 ) + Twice( 4 ) ).Format( ) )
	Return 0
EndFunc
)",
       {"1", "3", "14"}},
      {"String parameter and local", LR"(
Function String Same( String s )
	Return s
EndFunc
Function String Loud( String s )
	String t := s + "!"
	Return t
EndFunc
Function Integer main( )
	String r := Same( "a" )
	Trace( r )
	Trace( Same( "b" ) + Loud( "c" ) )
	Return 0
EndFunc
)",
       {"a", "bc!"}},
      {"Array local", LR"(
Function Array Three( )
	Array a
	a.Push( 1 )
	a.Push( 2 )
	a.Push( 3 )
	Return a
EndFunc
Function Integer main( )
	Array a := Three( )
	Trace( a.GetLength( ).Format( ) )
	Trace( Three( ).GetLength( ).Format( ) )
	Return 0
EndFunc
)",
       {"3", "3"}},
      {"recursive Fib", LR"(
Function Integer Fib( Integer n )
	If n < 2
		Return n
	EndIf
	Return Fib( n - 1 ) + Fib( n - 2 )
EndFunc
Function Integer main( )
	Trace( Fib( 10 ).Format( ) )
	Return 0
EndFunc
)",
       {"55"}},
      {"class local", boxes[0].c_str(), {"7", "8"}},
      {"class copies", boxes[1].c_str(), {"4", "9", "9", "11"}},
  };
  RunAuthorPrograms(rows);
}

// A class local declared without an argument list is built by the default constructor, as
// one declared with "( )" and a global are.
TEST(AuthorPrograms, ClassLocalsWithoutArgumentsRunTheDefaultConstructor) {
  const wchar_t* classes = LR"(
Class Shape
Public
	Integer sides
	Prototype void Shape( Integer n )
EndClass
Class Tri : Public Shape
Public
	Integer mark
	Prototype void Tri( )
EndClass
Function void Shape::Shape( Integer n )
	sides := n
EndFunc
Function void Tri::Tri( ) : Shape( 3 )
	mark := 5
EndFunc
)";
  const std::wstring bodies[] = {
      std::wstring(classes) + L"Function Integer main( )\n\tTri tr\n\tTrace( tr.sides.Format( ) )\n"
                              L"\tTrace( tr.mark.Format( ) )\n\tReturn 0\nEndFunc\n",
      std::wstring(classes) + L"Function Integer main( )\n\tTri tr ( )\n\tTrace( tr.sides.Format( ) )\n"
                              L"\tTrace( tr.mark.Format( ) )\n\tReturn 0\nEndFunc\n",
      std::wstring(classes) + L"Tri outer\nFunction Integer main( )\n\tTrace( outer.sides.Format( ) )\n"
                              L"\tTrace( outer.mark.Format( ) )\n\tReturn 0\nEndFunc\n",
      // In a block, once per pass of a loop.
      std::wstring(classes) + L"Function Integer main( )\n\tInteger i := 0\n\tWhile i < 2\n\t\tTri tr\n"
                              L"\t\tTrace( tr.sides.Format( ) )\n\t\ttr.sides := 9\n\t\ti += 1\n\tEndWhile\n"
                              L"\tReturn 0\nEndFunc\n",
  };
  const AuthorProgram rows[] = {
      {"local without arguments", bodies[0].c_str(), {"3", "5"}},
      {"local with ( )", bodies[1].c_str(), {"3", "5"}},
      {"global", bodies[2].c_str(), {"3", "5"}},
      {"local in a loop", bodies[3].c_str(), {"3", "3"}},
  };
  RunAuthorPrograms(rows);
}

// Default constructors that no initialiser list names still run: a parent's under a derived
// constructor, a member's under its class's constructor, and a member's in a class that has
// no constructor of its own.
TEST(AuthorPrograms, ParentAndMemberDefaultConstructorsRun) {
  const wchar_t* classes = LR"(
Class Counter
Public
	Integer ticks
	Function void Counter( )
		ticks := 10
		Trace( "Counter" )
	EndFunc
EndClass
Class Base
Public
	Integer made
	Function void Base( )
		made := 1
		Trace( "Base" )
	EndFunc
EndClass
Class Derived : Public Base
Public
	Counter clock
	Function void Derived( )
		Trace( "Derived" )
	EndFunc
EndClass
Class Holder
Public
	Counter clock
EndClass
Class Grand : Public Derived
Public
	Integer own
EndClass
)";
  const std::wstring bodies[] = {
      std::wstring(classes) + L"Function Integer main( )\n\tDerived d\n\tTrace( d.made.Format( ) + \" \" + "
                              L"d.clock.ticks.Format( ) )\n\tReturn 0\nEndFunc\n",
      std::wstring(classes) + L"Function Integer main( )\n\tHolder h\n\tTrace( h.clock.ticks.Format( ) )\n"
                              L"\tReturn 0\nEndFunc\n",
      std::wstring(classes) + L"Function Integer main( )\n\tGrand g\n\tTrace( g.made.Format( ) )\n"
                              L"\tReturn 0\nEndFunc\n",
  };
  const AuthorProgram rows[] = {
      {"parent and member under a derived constructor", bodies[0].c_str(), {"Base", "Counter", "Derived", "1 10"}},
      {"member of a class without a constructor", bodies[1].c_str(), {"Counter", "10"}},
      {"grandparent through a class without a constructor", bodies[2].c_str(),
       {"Base", "Counter", "Derived", "1"}},
  };
  RunAuthorPrograms(rows);
}

// A postfix step that ends a line ends the statement: the next line is a statement of its own.
TEST(AuthorPrograms, PostfixStepAtTheEndOfALineEndsTheStatement) {
  const AuthorProgram rows[] = {
      {"p++ alone", L"Function Integer main( )\n\tInteger p := 1\n\tInteger r\n\tp++\n\tr := p\n"
                    L"\tTrace( r.Format( ) )\n\tReturn 0\nEndFunc\n",
       {"2"}},
      {"p-- alone", L"Function Integer main( )\n\tInteger p := 1\n\tInteger r\n\tp--\n\tr := p\n"
                    L"\tTrace( r.Format( ) )\n\tReturn 0\nEndFunc\n",
       {"0"}},
      {"r := p++ before If", L"Function Integer main( )\n\tInteger p := 1\n\tInteger r := p++\n\tIf p == 2\n"
                             L"\t\tTrace( r.Format( ) )\n\tEndIf\n\tReturn 0\nEndFunc\n",
       {"1"}},
      {"p ++ with a blank", L"Function Integer main( )\n\tInteger p := 1\n\tp ++\n\tTrace( p.Format( ) )\n"
                            L"\tReturn 0\nEndFunc\n",
       {"2"}},
      // A line that ends in a binary "+" still goes on.
      {"a + continues", L"Function Integer main( )\n\tInteger p := 1 +\n\t\t2\n\tTrace( p.Format( ) )\n"
                        L"\tReturn 0\nEndFunc\n",
       {"3"}},
      {"naked p++ alone", L"Function void Note( Integer n ) objected\n\tTrace( n.Format( ) )\nEndFunc\n"
                          L"Function Integer Go( ) naked\n\tInteger p := 1\n\tp++\n\tNote( p )\n\tReturn 0\nEndFunc\n"
                          L"Function Integer main( )\n\tGo( )\n\tReturn 0\nEndFunc\n",
       {"2"}},
  };
  RunAuthorPrograms(rows);
}

// Function macros give their value in run-time expressions as in constant ones; a statement
// macro switched on by @macromode takes the statements that match its template.
TEST(AuthorPrograms, MacrosExpandInRunTimeCode) {
  const AuthorProgram rows[] = {
      {"function macro in an expression", LR"(
@Macro Square(v)
@ExitMacro v * v
@EndMacro
Integer fixed := Square(3)
Function Integer main( )
	Integer total := 1
	total := total + Square(4)
	Trace( total.Format( ) )
	Trace( fixed.Format( ) )
	Trace( ( Square( 2 ) * 10 ).Format( ) )
	Return 0
EndFunc
)",
       {"17", "9", "40"}},
      {"function macro in naked code", LR"(
@Macro Square(v)
@ExitMacro v * v
@EndMacro
Function void Note( Integer n ) objected
	Trace( n.Format( ) )
EndFunc
Function Integer Go( ) naked
	Integer total := 1
	total := total + Square(4)
	Note( total )
	Return 0
EndFunc
Function Integer main( )
	Go( )
	Return 0
EndFunc
)",
       {"17"}},
      {"statement macro", LR"LIN(
@Macro Bump10 "Bump10 (%t)"
@Compile @arg[0] + " += 10"
@EndMacro
@Let @macromode := 1
Function Integer main( )
	Integer total := 1
	Bump10 total
	Trace( total.Format( ) )
	Return 0
EndFunc
)LIN",
       {"11"}},
  };
  RunAuthorPrograms(rows);
}

// Naked code that reads memory through an address sees what was just stored there, though the
// value may still sit in a register.
TEST(AuthorPrograms, NakedReadsThroughAddressesSeeStoredValues) {
  const AuthorProgram rows[] = {
      {"pointer to a local", LR"(
Function void Note( Integer n ) objected
	Trace( n.Format( ) )
EndFunc
Function Integer Go( ) naked
	Integer v := 7
	Integer* q := &v
	Integer w := *q
	Note( w )
	v := 8
	Note( *q )
	Return 0
EndFunc
Function Integer main( )
	Go( )
	Return 0
EndFunc
)",
       {"7", "8"}},
      {"array element", LR"(
Function void Note( Integer n ) objected
	Trace( n.Format( ) )
EndFunc
Function Integer Go( ) naked
	Integer a[3] := { 3, 4 }
	If a[2] == 0
		Note( 1 )
	EndIf
	Integer i := 1
	a[i] := 6
	Note( a[1] )
	Return 0
EndFunc
Function Integer main( )
	Go( )
	Return 0
EndFunc
)",
       {"1", "6"}},
      {"member through a pointer", LR"(
Function void Note( Integer n ) objected
	Trace( n.Format( ) )
EndFunc
Class Naked Counter
Public
	Integer count
EndClass
Function Integer Go( ) naked
	Counter c
	c.count := 5
	Counter* p := &c
	Note( p->count )
	p->count := 6
	Note( c.count )
	Return 0
EndFunc
Function Integer main( )
	Go( )
	Return 0
EndFunc
)",
       {"5", "6"}},
      // A write through a pointer on one path of an If: the variable is read after the join.
      {"write through a pointer in a branch", LR"(
Function void Note( Integer n ) objected
	Trace( n.Format( ) )
EndFunc
Function Integer Go( Integer which ) naked
	Integer x := 1
	Integer* p := &x
	x := 2
	If which == 1
		*p := 5
	EndIf
	Note( x )
	x := x + 1
	Note( *p )
	Return 0
EndFunc
Function Integer main( )
	Go( 1 )
	Go( 0 )
	Return 0
EndFunc
)",
       {"5", "6", "2", "3"}},
  };
  RunAuthorPrograms(rows);
}


// Each parent's constructor builds its own part: the second parent's members lie after the
// first's, whether the list names the parents (in any order) or they are built by default.
TEST(AuthorPrograms, EachParentConstructorBuildsItsOwnPart) {
  const wchar_t* parents = LR"(
Class A
Public
	Integer a
	Function void A( )
		a := 7
	EndFunc
	Function void A( Integer n )
		a := n
	EndFunc
EndClass
Class B
Public
	Integer b
	Function void B( )
		b := 8
	EndFunc
	Function void B( Integer n )
		b := n
	EndFunc
EndClass
)";
  const wchar_t* main = L"Function Integer main( )\n\tC x\n\tTrace( x.a.Format( ) )\n\tTrace( x.b.Format( ) )\n"
                        L"\tTrace( x.c.Format( ) )\n\tReturn 0\nEndFunc\n";
  const std::wstring programs[] = {
      std::wstring(parents) +
          L"Class C : Public A, Public B\nPublic\n\tInteger c\n\tPrototype void C( )\nEndClass\n"
          L"Function void C::C( ) : B( 2 ), A( 1 )\n\tc := 3\nEndFunc\n" + main,
      std::wstring(parents) +
          L"Class C : Public A, Public B\nPublic\n\tInteger c\n\tPrototype void C( )\nEndClass\n"
          L"Function void C::C( )\n\tc := 3\nEndFunc\n" + main,
      std::wstring(parents) + L"Class C : Public A, Public B\nPublic\n\tInteger c\nEndClass\n" + main,
  };
  const AuthorProgram rows[] = {
      {"both named, out of order", programs[0].c_str(), {"1", "2", "3"}},
      {"both by default", programs[1].c_str(), {"7", "8", "3"}},
      {"generated constructor", programs[2].c_str(), {"7", "8", "0"}},
  };
  RunAuthorPrograms(rows);
}
