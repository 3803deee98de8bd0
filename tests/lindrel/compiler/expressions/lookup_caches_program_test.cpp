// Whole programs on the lookups the compiler remembers within one compilation: the type-name
// shortcut (a name first used as a variable becomes a type when a class of that name is
// declared later), the operator candidates of native classes (one operator met with
// arguments of different kinds, constants and variables, in one function), the classes
// found through namespace prefixes, the statement words seen to name no type, and the name
// records a nesting level of an expression reuses from word to word.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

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

// Classes found through the visible prefixes: the nearest namespace's class of a name, a class
// of a namespace brought in by Using Namespace, one named with part of its scope, and a class
// declared after the first lookups of its name (the symbols' index takes it in).
TEST(LookupCachesProgram, PrefixesFindTheNearestClassOfAName) {
  const ProgramRun run = RunProgram(LR"(
Namespace A
Class Item
Public
	Variable Integer v
	Function void Item( )
		v := 1
	EndFunc
EndClass
Namespace B
Class Item
Public
	Variable Integer v
	Function void Item( )
		v := 2
	EndFunc
EndClass
Function Integer Near( )
	Item i
	A::Item j
	Return i.v * 10 + j.v
EndFunc
EndNamespace
EndNamespace
Namespace C
Function Integer Before( )
	A::B::Item k
	Return k.v
EndFunc
Class Item
Public
	Variable Integer v
	Function void Item( )
		v := 3
	EndFunc
EndClass
Function Integer After( )
	Item i
	Return i.v
EndFunc
EndNamespace
Using Namespace A
Function Integer main( )
	Item i
	B::Item k
	Trace( A::B::Near( ).Format( ) + " " + i.v.Format( ) + k.v.Format( ) + " " + C::After( ).Format( ) + C::Before( ).Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"21 12 32"}));
}

// Constants under the visible prefixes: the enclosing namespace's, one brought in by Using
// Namespace, a plain one, each named bare; and a name read as a local before any constant
// existed, then declared a constant in a namespace.
TEST(LookupCachesProgram, ConstantsAreFoundUnderTheVisiblePrefixes) {
  const ProgramRun run = RunProgram(LR"(
Function Integer Early( )
	Integer K := 5
	Return K
EndFunc
Namespace A
Constant K := 7
Function Integer Inside( )
	Return K
EndFunc
EndNamespace
Namespace B
Constant L := 30
EndNamespace
Using Namespace B
Constant M := 400
Function Integer main( )
	Trace( ( Early( ) + A::Inside( ) + L + M ).Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"442"}));
}

// Sixty namespaces deep, every name is looked up under each nest's scope and every enclosing
// qualifier the nests carry; 200 statements there compile in well under a second (each
// statement's lookups once took a search of the image's symbols per prefix, ten seconds in all).
TEST(LookupCachesProgram, DeepNamespacesCompileInLinearTime) {
  constexpr int kDepth = 60;
  constexpr int kStatements = 200;
  std::wstring program;
  std::wstring scope;
  for (int i = 0; i < kDepth; ++i) {
    program += L"Namespace Nn\n";
    scope += L"Nn::";
  }
  program += L"Class Inner\nPublic\n\tVariable Integer v\nEndClass\n";
  program += L"Function Integer Two( )\n\tReturn 2\nEndFunc\n";
  program += L"Function Integer Use( )\n\tInner x\n";
  for (int i = 0; i < kStatements; ++i) program += L"\tx.v := x.v + Two( )\n";
  program += L"\tReturn x.v\nEndFunc\n";
  for (int i = 0; i < kDepth; ++i) program += L"EndNamespace\n";
  program += L"Function Integer main( )\n\tTrace( " + scope + L"Use( ).Format( ) )\n\tReturn 0\nEndFunc\n";
  const auto start = std::chrono::steady_clock::now();
  const ProgramRun run = RunProgram(program);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{std::to_string(2 * kStatements)}));
  EXPECT_LT(seconds, 3.0);
}

// Each word of an expression is read into its level's record, reused from the word before: a
// short name after a long one, a plain name after a scoped one at the same level, and a call's
// arguments (one level deeper) between them each resolve to their own name.
TEST(LookupCachesProgram, EachWordOfAnExpressionResolvesItsOwnName) {
  const ProgramRun run = RunProgram(LR"(
Namespace N
Function Integer Twice( Integer n )
	Return n * 2
EndFunc
EndNamespace
Function Integer Add( Integer a, Integer b )
	Return a + b
EndFunc
Function Integer main( )
	Integer averyveryverylongname := 3
	Integer b := 4
	Trace( Add( N::Twice( averyveryverylongname ), b ).Format( ) )
	Trace( ( N::Twice( b ) + b ).Format( ) )
	Trace( Add( averyveryverylongname, Add( b, N::Twice( averyveryverylongname ) ) ).Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"10", "12", "13"}));
}


// A statement's first word that named no type where it was first met, then names one: after
// its class is declared, and inside the namespace whose class it names. Each later statement
// declares a variable of that class rather than being read as an expression.
TEST(LookupCachesProgram, StatementWordsThatNamedNoTypeStartDeclarationsOnceTheyDo) {
  const struct {
    const char* what;
    const wchar_t* program;
  } kCases[] = {
      {"class declared later", LR"(
Function Integer Early( )
	Integer Later := 4
	Later := Later + 1
	Return Later
EndFunc
Class Later
Public
	Variable Integer v
	Function void Later( )
		v := 7
	EndFunc
EndClass
Function Integer Late( )
	Later made
	Return made.v
EndFunc
Function Integer main( )
	Trace( Early( ).Format( ) + " " + Late( ).Format( ) )
	Return 0
EndFunc
)"},
      {"class of a namespace", LR"(
Namespace N
Class Later
Public
	Variable Integer v
	Function void Later( )
		v := 7
	EndFunc
EndClass
EndNamespace
Function Integer Early( )
	Integer Later := 4
	Later := Later + 1
	Return Later
EndFunc
Namespace N
Function Integer Late( )
	Later made
	Return made.v
EndFunc
EndNamespace
Function Integer main( )
	Trace( Early( ).Format( ) + " " + N::Late( ).Format( ) )
	Return 0
EndFunc
)"},
  };
  for (const auto& c : kCases) {
    const ProgramRun run = RunProgram(c.program);
    ASSERT_TRUE(run.Ok()) << c.what << "\n" << run.Describe();
    EXPECT_EQ(run.trace, (std::vector<std::string>{"5 7"})) << c.what;
  }
}

// The member functions of a native class, each name met first with one kind of argument and
// then with others, constants of different widths and variables among them: every call gets
// the overload of its own arguments, which the result type shows (each overload gives another
// width, and storing it in an Int8 names that width in the narrowing warning). The calls sit
// in a function main does not call: native members have no body here.
TEST(LookupCachesProgram, MemberCallsKeepTheOverloadOfEachArgument) {
  const ProgramRun run = RunProgram(LR"(
Class Native Kind
Public
	Prototype Int8 Of( Int8 n )
	Prototype Integer Of( Integer n )
	Prototype Int16 Of( Real r )
	Prototype Int32 Of( String s )
	Prototype Int16 Pair( Integer a, Int8 b )
	Prototype Int32 Pair( Int8 a, Integer b )
	Prototype Integer Pair( Integer a, Integer b )
EndClass
Function Integer Probe( Kind k )
	Int8 small := 3
	Integer wide := 70000
	Real h := 0.5
	String t := "t"
	Int8 r := 0
	r := k.Of( small )
	r := k.Of( wide )
	r := k.Of( h )
	r := k.Of( t )
	r := k.Of( small )
	r := k.Of( wide )
	r := k.Of( 5 )
	r := k.Of( 500 )
	r := k.Of( -5 )
	r := k.Of( 0 )
	r := k.Of( 5 )
	r := k.Pair( wide, small )
	r := k.Pair( small, wide )
	r := k.Pair( wide, wide )
	r := k.Pair( wide, small )
	r := k.Pair( 1000, 1 )
	r := k.Pair( 1, 1000 )
	r := k.Pair( 1000, 1 )
	Return r
EndFunc
Function Integer main( )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  std::vector<std::string> stores;
  for (const auto& w : run.warnings) {
    if (w.message.find("に代入しています。") != std::string::npos) {
      stores.push_back(std::to_string(w.line) + " " + w.message.substr(0, w.message.find(' ')));
    }
  }
  // Lines 18 and 22 take the Int8 overload and store without a warning; the literals are
  // full Integers.
  EXPECT_EQ(stores, (std::vector<std::string>{"19 Integer", "20 int16", "21 int32", "23 Integer", "24 Integer",
                                              "25 Integer", "26 Integer", "27 Integer", "28 Integer", "29 int16",
                                              "30 int32", "31 Integer", "32 int16", "33 Integer", "34 Integer",
                                              "35 Integer"}))
      << run.Describe();
}

// A built-in class's remembered member call keeps constants of one range apart by value: 0 and
// -1 are both Boolean constants, but only 0 binds a pointer parameter (as null). Each -1 takes
// the Integer overload (its String result stored loosely) wherever a 0 was met before it.
TEST(LookupCachesProgram, MemberCallsKeepConstantsOfOneRangeApartByValue) {
  const ProgramRun run = RunProgram(LR"(
Class Native Gadget
Public
	Prototype native Integer Put( Integer* p )
	Prototype native String Put( Integer n )
EndClass
Function Integer Calls( )
	Gadget g
	Integer a := g.Put( 0 )
	Integer b := g.Put( -1 )
	a := g.Put( 0 )
	b := g.Put( -1 )
	Return a + b
EndFunc
Function Integer main( )
	Return 0
EndFunc
)");
  EXPECT_TRUE(run.errors.empty()) << run.Describe();
  std::vector<int> loose;
  for (const auto& w : run.warnings) {
    if (w.message.find("ルーズな型変換") != std::string::npos) loose.push_back(w.line);
  }
  EXPECT_EQ(loose, (std::vector<int>{10, 12})) << run.Describe();
}
