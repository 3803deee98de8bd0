// Whole programs that exercise the declarations: globals, naked classes with constructors and
// destructors, scope exits and returns, templates. They need every share of the compiler;
// the ones still waiting for another share are disabled with the missing piece named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;
using Lines = std::vector<std::string>;

namespace {

// Naked classes report through an object-mode function.
constexpr wchar_t kNote[] = LR"(
Function void Note( String text ) objected
	Trace( text )
EndFunc
)";

ProgramRun RunWithNote(const wchar_t* program) { return RunProgram((std::wstring(kNote) + program).c_str()); }

// A naked class whose constructor and destructor note their names ("X", "~X").
std::wstring NotingClass(const wchar_t* name) {
  const std::wstring n(name);
  return L"Class Naked " + n + L"\nPublic\n\tFunction void " + n + L"( )\n\t\tNote( \"" + n +
         L"\" )\n\tEndFunc\n\tFunction void ~" + n + L"( )\n\t\tNote( \"~" + n + L"\" )\n\tEndFunc\nEndClass\n";
}

// A program text in the failure message (ASCII programs only).
std::string DeclarationProgramText(const wchar_t* text) {
  std::string out;
  for (const wchar_t* p = text; *p != 0; ++p) out.push_back(static_cast<char>(*p));
  return out;
}

}  // namespace

// A shared variable is declared by "Variable shared" (or by "Data name : type", which takes no
// initial value); both kinds are read by name. The runtime defines no String + Integer, so
// the values are traced through Integer's Format.
TEST(DeclarationPrograms, ObjectModeGlobalAndSharedVariables) {
  const ProgramRun run = RunProgram(LR"(
Integer g := 5
Variable shared Integer s := 5
Data t : Integer
Function Integer main( )
	Trace( g.Format( ) )
	Trace( s.Format( ) )
	t := s + 2
	Trace( t.Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"5", "5", "7"}));
}

// Naked globals are reached by address in both kinds of code: read, assigned, combined and
// indexed; the image start fills the addresses the code names them by.
TEST(DeclarationPrograms, NakedGlobalsAreReadAndWrittenFromBothKindsOfCode) {
  const wchar_t* globals = LR"(
Function void NoteId( Integer id ) objected
	Trace( id.Format( ) )
EndFunc
Variable naked Integer count := 7
Variable naked Int16 small[3] := { 1, 2, 3 }
Variable naked String name
Variable naked Hash table
Variable naked String names[3]
)";
  const struct {
    const wchar_t* program;
    Lines trace;
  } rows[] = {
      {L"Function Integer Go( ) naked\n\tNoteId( count )\n\tcount := 9\n\tNoteId( count )\n\tcount += 2\n"
       L"\tNoteId( count )\n\tReturn 0\nEndFunc\nFunction Integer main( )\n\tGo( )\n\tNoteId( count )\n\tReturn 0\nEndFunc\n",
       {"7", "9", "11", "11"}},
      {L"Function Integer Go( ) naked\n\tsmall[1] := small[2] + 40\n\tNoteId( small[1] )\n\tNoteId( small[0] )\n"
       L"\tReturn 0\nEndFunc\nFunction Integer main( )\n\tGo( )\n\tReturn 0\nEndFunc\n",
       {"43", "1"}},
      {L"Function Integer main( )\n\tNoteId( count )\n\tcount := 12\n\tNoteId( count )\n\tReturn 0\nEndFunc\n",
       {"7", "12"}},
  };
  for (const auto& row : rows) {
    const ProgramRun run = RunProgram((std::wstring(globals) + row.program).c_str());
    ASSERT_TRUE(run.Ok()) << run.Describe();
    EXPECT_EQ(run.trace, row.trace);
  }
}

// An array of Strings in a naked frame holds one handle per element: making them at the
// start of the function leaves the locals around it as they were.
TEST(DeclarationPrograms, NakedLocalStringsKeepTheirNeighbours) {
  const ProgramRun run = RunProgram(LR"(
Function void NoteId( Integer id ) objected
	Trace( id.Format( ) )
EndFunc
Function Integer Go( ) naked
	Integer a := 7
	String names[2]
	Integer b := 9
	NoteId( a )
	NoteId( b )
	Return 0
EndFunc
Function Integer main( )
	Go( )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"7", "9"}));
}

// A local takes the mode of its function, so the block sits in a naked function.
TEST(DeclarationPrograms, NakedLocalsAreDestroyedLastDeclaredFirst) {
  const ProgramRun run = RunWithNote(LR"(
Function void NoteId( Integer id ) objected
	Trace( id.Format( ) )
EndFunc
Class Naked K
Public
	Integer id
	Function void ~K( )
		NoteId( id )
	EndFunc
EndClass
Function Integer Block( ) naked
	Begin
		K x
		x.id := 1
		K y
		y.id := 2
		K z
		z.id := 3
	End
	Note( "after" )
	Return 0
EndFunc
Function Integer main( )
	Block( )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"3", "2", "1", "after"}));
}

// X : P, Q with members a, b: parents before members on the way in; on the way out the
// generated destructor of X (not P's, which X also lists) destroys a, b, then P, Q, keeping
// `this` across each call. Held by an object-form local (its structure's release runs X's
// destructor) and by a naked local (the scope exit calls it).
TEST(DeclarationPrograms, ConstructionAndDestructionOrder) {
  const std::wstring kClasses = NotingClass(L"P") + NotingClass(L"Q") + NotingClass(L"A") + NotingClass(L"B") + LR"(
Class Naked X : Public P, Public Q
Public
	A a
	B b
EndClass
)";
  const struct {
    const char* name;
    const wchar_t* main;
  } kCases[] = {
      {"object-form local", LR"(
Function Integer main( )
	Begin
		X x
	End
	Note( "after" )
	Return 0
EndFunc
)"},
      {"naked local", LR"(
Function void Run( ) naked
	Begin
		X x
	End
	Note( "after" )
EndFunc
Function Integer main( )
	Run( )
	Return 0
EndFunc
)"},
  };
  for (const auto& c : kCases) {
    const ProgramRun run = RunWithNote((std::wstring(kClasses) + c.main).c_str());
    ASSERT_TRUE(run.Ok()) << c.name << "\n" << run.Describe();
    EXPECT_EQ(run.trace, (Lines{"P", "Q", "A", "B", "~A", "~B", "~P", "~Q", "after"})) << c.name;
  }
}

// Members that are arrays of naked instances are built and destroyed element by element, as a
// local array is, whether or not the holder defines a constructor or destructor of its own.
// A holder of String arrays alone gets a destructor that releases them.
TEST(DeclarationPrograms, MemberArraysAreConstructedAndDestroyedPerElement) {
  const std::wstring kClasses = NotingClass(L"A") + LR"(
Class Naked Plain
Public
	Integer id
	A arr[2]
	String names[3]
EndClass
Class Naked Own
Public
	A arr[2]
	String names[3]
	Function void Own( )
		Note( "Own" )
	EndFunc
	Function void ~Own( )
		Note( "~Own" )
	EndFunc
EndClass
Class Naked ByObject
Public
	Integer id
	A arr[3]
	Function void ByObject( ) objected
		Note( "ByObject" )
	EndFunc
EndClass
Class Naked Texts
Public
	String names[3]
	Integer after
EndClass
)";
  const struct {
    const char* name;
    const wchar_t* main;
    Lines trace;
  } kCases[] = {
      {"generated constructor and destructor, object-form local",
       L"Function Integer main( )\n\tBegin\n\t\tPlain p\n\t\tp.id := 1\n\tEnd\n\tNote( \"after\" )\n\tReturn 0\nEndFunc\n",
       {"A", "A", "~A", "~A", "after"}},
      {"generated constructor and destructor, naked local",
       L"Function void Run( ) naked\n\tBegin\n\t\tPlain p\n\t\tp.id := 2\n\tEnd\n"
       L"\tNote( \"after\" )\nEndFunc\nFunction Integer main( )\n\tRun( )\n\tReturn 0\nEndFunc\n",
       {"A", "A", "~A", "~A", "after"}},
      {"own constructor and destructor",
       L"Function Integer main( )\n\tBegin\n\t\tOwn o\n\tEnd\n\tNote( \"after\" )\n\tReturn 0\nEndFunc\n",
       {"A", "A", "Own", "~Own", "~A", "~A", "after"}},
      {"an object-mode constructor",
       L"Function Integer main( )\n\tBegin\n\t\tByObject o\n\tEnd\n\tNote( \"after\" )\n\tReturn 0\nEndFunc\n",
       {"A", "A", "A", "ByObject", "~A", "~A", "~A", "after"}},
      {"an array of naked holders",
       L"Function void Run( ) naked\n\tBegin\n\t\tPlain ps[2]\n\tEnd\n\tNote( \"after\" )\nEndFunc\n"
       L"Function Integer main( )\n\tRun( )\n\tReturn 0\nEndFunc\n",
       {"A", "A", "A", "A", "~A", "~A", "~A", "~A", "after"}},
      {"strings only",
       L"Function void Run( ) naked\n\tBegin\n\t\tTexts t\n\t\tTexts u[2]\n\t\tt.after := 5\n\t\tu[1].after := 6\n\tEnd\n\tNote( \"after\" )\nEndFunc\n"
       L"Function Integer main( )\n\tRun( )\n\tReturn 0\nEndFunc\n",
       {"after"}},
  };
  for (const auto& c : kCases) {
    const ProgramRun run = RunWithNote((std::wstring(kClasses) + c.main).c_str());
    ASSERT_TRUE(run.Ok()) << c.name << "\n" << run.Describe();
    EXPECT_EQ(run.trace, c.trace) << c.name;
  }
}

// Naked code reaches each String of a naked String array, a member's or a local's, as the
// handle it holds: at a constant and at a computed index it passes the element on to object
// code, the members around the array keep their values, and the holder's construction and
// destruction stay as they were.
TEST(DeclarationPrograms, NakedStringArrayElementsAreReached) {
  const std::wstring program = NotingClass(L"A") + LR"(
Class Naked Holder
Public
	Integer id
	String names[3]
	A arr[1]
	Integer after
EndClass
Function void Show( String text ) objected
	Trace( "[" + text + "]" )
EndFunc
Function void ShowId( Integer id ) objected
	Trace( id.Format( ) )
EndFunc
Function void Run( ) naked
	Begin
		Holder p
		String local[2]
		Integer i := 2
		p.id := 4
		p.after := 5
		Show( p.names[0] )
		Show( p.names[i] )
		Show( local[1] )
		ShowId( p.id )
		ShowId( p.after )
	End
	Note( "after" )
EndFunc
Function Integer main( )
	Run( )
	Return 0
EndFunc
)";
  const ProgramRun run = RunWithNote(program.c_str());
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"A", "[]", "[]", "[]", "4", "5", "~A", "after"})) << run.Describe();
}

// Naked code writes the Strings it holds (locals, local and global arrays, globals, a
// String parameter) by copying text into the String each slot holds: a plain store and "+="
// of a naked text or of another String, a String copied into itself, a declaration's first
// value. Each read passes the String, so the texts come back, and the Integers around the
// arrays keep their values.
TEST(DeclarationPrograms, NakedStringsAreWrittenThroughTheHandlesTheyHold) {
  const ProgramRun run = RunWithNote(LR"(
Variable naked String title
Variable naked String titles[2]
Function Integer Go( String given ) naked
	Integer before := 7
	String names[3]
	Integer after := 8
	Integer i := 2
	String s := "first"
	Note( s )
	names[1] := "one"
	names[i] := names[1]
	names[i] += "-two"
	names[0] := s
	names[0] += names[i]
	names[0] := names[0]
	given += "!"
	s := given
	title := "t"
	titles[1] := title
	titles[1] += "s"
	Note( names[1] )
	Note( names[i] )
	Note( names[0] )
	Note( s )
	Note( titles[1] )
	Return before * 10 + after
EndFunc
Function Integer main( )
	Integer result := Go( "arg" )
	Note( result.Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"first", "one", "one-two", "firstone-two", "arg!", "ts", "78"})) << run.Describe();
}

// "new" in naked code makes an object of an object class through the object allocator: a
// String is a String (its text reaches object code), and another class an object of it.
TEST(DeclarationPrograms, NakedNewMakesObjectsOfTheirClass) {
  const ProgramRun run = RunWithNote(LR"(
Class Thing
Public
	Integer v
EndClass
Function void ShowThing( Thing& t ) objected
	t.v := 6
	Note( t.v.Format( ) )
EndFunc
Function Integer Go( ) naked
	String* p := new String
	Note( *p )
	Thing* t := new Thing
	ShowThing( *t )
	Return 0
EndFunc
Function Integer main( )
	Go( )
	Note( "end" )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"", "6", "end"})) << run.Describe();
}

// A class template's body ends with EndClass and the definition with EndTemplate. The type
// reader instantiates Vec at its first use; 2*3 names the instance Vec<Integer,6>, which the
// third use finds compiled (a second compile would redefine the class). Size's body is reached
// only through the class's member entry.
TEST(DeclarationPrograms, TemplateInstancesAreCompiledOnce) {
  const ProgramRun run = RunProgram(LR"(
Template < class T, int N > Class Vec
Public
	Function Integer Size( )
		Return N
	EndFunc
EndClass
EndTemplate
Function void Show( Integer n )
	If n == 4
		Trace( "4" )
	ElseIf n == 6
		Trace( "6" )
	Else
		Trace( "other" )
	EndIf
EndFunc
Function Integer main( )
	Vec<Integer,4> a
	Vec< Integer , 2*3 > b
	Vec<Integer,6> c
	Show( a.Size( ) )
	Show( b.Size( ) )
	Show( c.Size( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"4", "6", "6"}));
}

// A first use of a template instance inside a body that waits for the end of its namespace or
// class compiles the instance at that use, not into the waiting body. A template of a
// namespace is found by its short name inside it and by its qualified name outside; an
// instance of the class being defined gets its bodies once that class is complete.
TEST(DeclarationPrograms, TemplateInstancesFirstUsedInWaitingBodiesCompile) {
  const struct {
    const char* name;
    const wchar_t* program;
    const char* traced;
  } rows[] = {
      {"namespace and class bodies", LR"(
Namespace Geo
Template < int N > Class Box
Public
	Function Integer Size( )
		Return N
	EndFunc
EndClass
EndTemplate
Function Integer Inner( )
	Box<3> b
	Return b.Size( )
EndFunc
EndNamespace
Class Holder
Public
	Function Integer Get( )
		Geo::Box<7> h
		Return h.Size( )
	EndFunc
EndClass
Function Integer main( )
	Geo::Box<5> c
	Holder k
	Trace( String( Geo::Inner( ) + c.Size( ) * 10 + k.Get( ) * 100 ) )
	Return 0
EndFunc
)", "753"},
      {"an instance of the class being defined", LR"(
Template < class T > Class Cell
Public
	Variable T held
	Function Integer Mark( )
		Return 9
	EndFunc
EndClass
EndTemplate
Class Foo
Public
	Variable Integer n
	Function Integer Use( )
		Cell<Foo> c
		Return c.Mark( ) + 1
	EndFunc
EndClass
Function Integer main( )
	Foo f
	Trace( String( f.Use( ) ) )
	Return 0
EndFunc
)", "10"},
  };
  for (const auto& row : rows) {
    const ProgramRun run = RunProgram(row.program);
    EXPECT_TRUE(run.Ok()) << row.name << "\n" << run.Describe();
    EXPECT_EQ(run.trace, (Lines{row.traced})) << row.name;
  }
}

// A recording opens no data blocks, so their lines are kept as plain lines; each instance
// reads them again inside the block its replay has opened: a class template's enumeration and
// a function template's Assembler block.
TEST(DeclarationPrograms, TemplateInstancesReadTheLinesOfTheirDataBlocks) {
  const struct {
    const char* name;
    const wchar_t* program;
    const char* traced;
  } rows[] = {
      {"enumeration", LR"(
Template < int N > Class Palette
Public
	Enumerator Shade <Integer>
	Dark, Light := N, Bright
	EndEnum
	Function Integer Brightest( )
		Return Bright
	EndFunc
EndClass
EndTemplate
Function Integer main( )
	Palette<10> p
	Trace( String( p.Brightest( ) ) )
	Return 0
EndFunc
)", "11"},
      {"Assembler block", LR"(
Function Integer Twice( Integer n ) naked
	Return n * 2
EndFunc
Template < int N > Function Integer Apply( ) naked
	Integer out := 0
	Assembler
	INVOKE Twice, N
	store out, r0
	EndAssembler
	Return out
EndFunc
EndTemplate
Function Integer main( )
	Trace( Apply<5>( ).Format( ) )
	Return 0
EndFunc
)", "10"},
  };
  for (const auto& row : rows) {
    const ProgramRun run = RunProgram(row.program);
    EXPECT_TRUE(run.Ok()) << row.name << "\n" << run.Describe();
    EXPECT_EQ(run.trace, (Lines{row.traced})) << row.name;
  }
}

// An instance made inside the class it is made with gets its declarations at once and its
// member bodies when that class is complete; the second pass adds the bodies to the class
// already declared instead of declaring it again.
TEST(DeclarationPrograms, TemplateInstanceAsMemberOfItsOwnArgument) {
  const ProgramRun run = RunProgram(LR"(
Template < class T > Class Holder
Public
	Integer count
	Function Integer Bump( )
		count := count + 1
		Return count
	EndFunc
EndClass
EndTemplate
Class Foo
Public
	Holder<Foo> held
	Integer id
EndClass
Function Integer main( )
	Foo f
	f.held.Bump( )
	If f.held.Bump( ) == 2
		Trace( "2" )
	EndIf
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"2"}));
}

// A function template is instantiated where an expression names it with arguments: the
// instance is the inline function Twice<Integer>, compiled at its first use only.
TEST(DeclarationPrograms, FunctionTemplateInstanceIsCalled) {
  const ProgramRun run = RunProgram(LR"(
Template < class T > Function T Twice( T x )
	Return x * 2
EndFunc
EndTemplate
Function Integer main( )
	If Twice<Integer>( 3 ) == 6
		Trace( "6" )
	EndIf
	Integer k := Twice< Integer >( 4 )
	If k == 8 && 1 < 2
		Trace( "8" )
	EndIf
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"6", "8"}));
}

// A member function written inside an object class is compiled at the class's end and joins
// the image although no code names it: calls reach it through the class's member entry.
TEST(DeclarationPrograms, InlineMemberOfAnObjectClassIsCalled) {
  const ProgramRun run = RunProgram(LR"(
Class V
Public
	Function Integer Size( )
		Return 4
	EndFunc
EndClass
Function Integer main( )
	V v
	If v.Size( ) == 4
		Trace( "4" )
	EndIf
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"4"}));
}

// B's part lies after A's, so B's slot for F holds an offset gate that moves `this` back to the
// C before it enters C's F; the gate and the vector reach F through the symbol addresses that
// the image start writes. F reads members of all three parts through `this`, which object code
// hands over as the address of an object-stack element: there `p->` is a pointer reference 16
// bytes into c, and the gate's step back must still land inside c's memory.
TEST(DeclarationPrograms, VirtualOverrideThroughTheSecondParent) {
  const ProgramRun run = RunWithNote(LR"(
Class Naked A
Public
	Integer a
EndClass
Class Naked B
Public
	Integer b
	Function virtual void F( )
		Note( "B" )
	EndFunc
EndClass
Class Naked C : Public A, Public B
Public
	Integer c
	Function virtual void F( )
		If a == 7 && b == 8 && c == 9
			Note( "C" )
		Else
			Note( "C with a wrong this" )
		EndIf
	EndFunc
EndClass
Function Integer main( )
	C c
	c.a := 7
	c.b := 8
	c.c := 9
	B * p := & c
	p->F( )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"C"}));
}

// A member object of a class with virtual functions points into its own class's vector, also
// when the outer class has a vector of its own or none at all, and in arrays of members.
TEST(DeclarationPrograms, VirtualCallsOnMemberObjects) {
  const wchar_t* classes = LR"(
Class Naked Link
Public
	Integer n
	Function virtual Integer Has( )
		Return n + 1
	EndFunc
EndClass
Class Naked Box
Public
	Integer pad
	Link link
	Link links[2]
EndClass
Class Naked VBox
Public
	Function virtual Integer Has( )
		Return 100
	EndFunc
	Link link
EndClass
)";
  const struct {
    const wchar_t* main;
    Lines trace;
  } rows[] = {
      {L"\tBox b\n\tb.link.n := 4\n\tNoteId( b.link.Has( ) )\n", {"5"}},
      {L"\tBox b\n\tb.links[1].n := 6\n\tNoteId( b.links[1].Has( ) )\n", {"7"}},
      {L"\tVBox b\n\tb.link.n := 1\n\tNoteId( b.link.Has( ) )\n\tNoteId( b.Has( ) )\n", {"2", "100"}},
  };
  for (const auto& row : rows) {
    const ProgramRun run = RunProgram(std::wstring(L"Function void NoteId( Integer id ) objected\n\tTrace( id.Format( ) )\nEndFunc\n") +
                                      classes + L"Function Integer main( )\n" + row.main + L"\tReturn 0\nEndFunc\n");
    ASSERT_TRUE(run.Ok()) << run.Describe();
    EXPECT_EQ(run.trace, row.trace);
  }
}

// The return takes the handler frame down before the function's own epilogue.
TEST(DeclarationPrograms, ReturnFromTryInANakedMember) {
  const ProgramRun run = RunWithNote(LR"(
Class Naked K
Public
	Function Integer f( )
		Try
			Return 1
		Catch ( ... )
		EndTry
		Return 2
	EndFunc
EndClass
Function Integer main( )
	K k
	k.f( )
	Note( "after" )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"after"}));
}

// An expression reads Double, Float, Sizeof, Not ... in any letter case as a basic type or a
// prefix operator, so a top-level function of such a name could never be called (a call of
// Double gave the conversion of its argument): its declaration is refused.
TEST(DeclarationPrograms, FunctionsNamedLikeTypeWordsOrPrefixOperatorsAreRefused) {
  constexpr char kTypeWord[] = "予約語がユーザー定義名に指定されています。";
  constexpr char kOperator[] = "演算子がユーザー定義名に使用されています。";
  const struct {
    const wchar_t* declaration;
    const char* message;
  } rows[] = {
      {L"Function Integer Double( Integer x )\n\tReturn x * 2\nEndFunc\n", kTypeWord},
      {L"Function Real FLOAT( Real x )\n\tReturn x\nEndFunc\n", kTypeWord},
      {L"Prototype Integer string( Integer x )\n", kTypeWord},
      {L"Prototype Integer Sizeof( Integer x )\n", kOperator},
      {L"Function Integer Not( Integer x ) naked\n\tReturn x\nEndFunc\n", kOperator},
  };
  for (const auto& row : rows) {
    const ProgramRun run = RunProgram(std::wstring(row.declaration) + L"Function Integer main( )\n\tReturn 0\nEndFunc\n");
    ASSERT_FALSE(run.errors.empty()) << DeclarationProgramText(row.declaration) << run.Describe();
    EXPECT_EQ(run.errors[0].message, row.message) << DeclarationProgramText(row.declaration);
  }
  // A name that only begins like one stays free.
  const ProgramRun run = RunProgram(LR"(
Function Integer Doubled( Integer x )
	Return x * 2
EndFunc
Function Integer main( )
	If Doubled( 21 ) == 42
		Trace( "42" )
	EndIf
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"42"}));
}

// Uint64 keeps 63 bits and is never negative: local and global variables, stepped below 0 by
// an operator and by an assignment.
TEST(DeclarationPrograms, Uint64VariablesAreNeverNegative) {
  const ProgramRun run = RunProgram(LR"(
Uint64 g := 0
Function Integer main( )
	Uint64 w := 0
	w -= 1
	Trace( w.Format( ) )
	Uint64 v := 5
	v := v - 7
	Trace( v.Format( ) )
	g -= 2
	Trace( g.Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"9223372036854775807", "9223372036854775806", "9223372036854775806"}));
}

// Braced initialisers with computed values in naked code: element by element and member by
// member, nested, with what the braces leave out cleared; naked globals alike.
TEST(DeclarationPrograms, BracedInitialisersWithComputedValues) {
  constexpr wchar_t kBracedHead[] = LR"(
Function void NoteId( Integer id ) objected
	Trace( id.Format( ) )
EndFunc
Class Naked Pair
Public
	Integer a
	Int16 b[2]
	Real r
EndClass
Variable naked Integer seed := 7
Variable naked Integer table[3] := { seed, seed * 2 }
)";
  const struct {
    const wchar_t* body;
    Lines trace;
  } rows[] = {
      {L"\tInteger x := 3\n\tInteger a[4] := { x, 4, x * x }\n\tNoteId( a[0] )\n\tNoteId( a[1] )\n\tNoteId( a[2] )\n"
       L"\tNoteId( a[3] )\n",
       {"3", "4", "9", "0"}},
      {L"\tInteger x := 5\n\tPair p := { x + 1, { x, -x } }\n\tNoteId( p.a )\n\tNoteId( p.b[0] )\n\tNoteId( p.b[1] )\n",
       {"6", "5", "-5"}},
      {L"\tInteger x := 2\n\tPair ps[2] := { { x }, { 1, { x, }, }, }\n\tNoteId( ps[0].a )\n\tNoteId( ps[1].a )\n"
       L"\tNoteId( ps[1].b[0] )\n\tNoteId( ps[1].b[1] )\n",
       {"2", "1", "2", "0"}},
      {L"\tNoteId( table[0] )\n\tNoteId( table[1] )\n\tNoteId( table[2] )\n", {"7", "14", "0"}},
  };
  for (const auto& row : rows) {
    const ProgramRun run = RunProgram(std::wstring(kBracedHead) + L"Function Integer Go( ) naked\n" + row.body +
                                      L"\tReturn 0\nEndFunc\nFunction Integer main( )\n\tGo( )\n\tReturn 0\nEndFunc\n");
    ASSERT_TRUE(run.Ok()) << DeclarationProgramText(row.body) << run.Describe();
    EXPECT_EQ(run.trace, row.trace) << DeclarationProgramText(row.body);
  }

  const struct {
    const wchar_t* body;
    const char* message;
  } refused[] = {
      {L"\tInteger x := 1\n\tInteger a[2] := { x, 2, 3 }\n", "配列の初期子が '}' で閉じられていません"},
      {L"\tInteger x := 1\n\tInteger m[2][2] := { { x, 1 } { 2, 3 } }\n", "配列の初期子が ',' で区切られていません"},
      {L"\tInteger x := 1\n\tPair p := { x, x }\n", "配列の初期値が '{}' 括弧で記述されていません"},
      {L"\tInteger x := 1\n\tPair p := { x, { 1, 2 } 3 }\n", "構造体の初期子が ',' で区切られていません"},
      {L"\tInteger x := 1\n\tPair p := { x, { 1, 2 }, 0.5, 4 }\n", "構造体の初期子が '}' で閉じられていません"},
      {L"\tInteger x := 1\n\tPair ps[1] := { x }\n", "構造体の初期値が '{}' 括弧で記述されていません"},
      {L"\tInteger x := 1\n\tString s[1] := { x }\n", "naked モードで初期化出来ない型の変数です"},
  };
  for (const auto& row : refused) {
    const ProgramRun run = RunProgram(std::wstring(kBracedHead) + L"Function Integer Go( ) naked\n" + row.body +
                                      L"\tReturn 0\nEndFunc\nFunction Integer main( )\n\tGo( )\n\tReturn 0\nEndFunc\n");
    ASSERT_FALSE(run.errors.empty()) << DeclarationProgramText(row.body);
    EXPECT_EQ(run.errors[0].message, row.message) << DeclarationProgramText(row.body);
  }
}

// The Strings of a naked class's String-array member are made when the holder is constructed,
// wherever it lives (an object-form local, a naked global, a naked local, naked "new"), so
// naked code writes them and reads the texts back; the holder's end releases them.
TEST(DeclarationPrograms, NakedStringArrayMembersAreMadeWithTheirHolder) {
  const wchar_t* kClass = LR"(
Class Naked Holder
Public
	Integer id
	String names[3]
	Integer after
EndClass
Function void Fill( Holder& p ) naked
	p.names[1] := "x"
	p.names[2] := p.names[1]
	p.names[2] += "y"
	p.after := 5
	Note( p.names[1] )
	Note( p.names[2] )
EndFunc
)";
  const struct {
    const char* name;
    const wchar_t* main;
  } kCases[] = {
      {"object-form local", L"Function Integer main( )\n\tHolder q\n\tFill( q )\n\tReturn 0\nEndFunc\n"},
      {"naked global", L"Variable naked Holder g\nFunction Integer main( )\n\tFill( g )\n\tReturn 0\nEndFunc\n"},
      {"naked local", L"Function void Run( ) naked\n\tHolder h\n\tFill( h )\nEndFunc\n"
                      L"Function Integer main( )\n\tRun( )\n\tReturn 0\nEndFunc\n"},
      {"naked new", L"Function void Run( ) naked\n\tHolder* p := new Holder\n\tFill( *p )\n\tdeselect p\nEndFunc\n"
                    L"Function Integer main( )\n\tRun( )\n\tReturn 0\nEndFunc\n"},
  };
  for (const auto& c : kCases) {
    const ProgramRun run = RunWithNote((std::wstring(kClass) + c.main).c_str());
    ASSERT_TRUE(run.Ok()) << c.name << "\n" << run.Describe();
    EXPECT_EQ(run.trace, (Lines{"x", "xy"})) << c.name;
  }
}

// Object code reads and writes a naked String global as the String its slot holds, the one
// naked code writes through; a naked Hash global likewise is the Hash its slot holds.
TEST(DeclarationPrograms, ObjectCodeReachesTheObjectANakedGlobalHolds) {
  const ProgramRun run = RunWithNote(LR"(
Variable naked String title
Variable naked Hash table
Function void Set( ) naked
	title := "hello"
EndFunc
Function void Show( ) naked
	Note( title )
EndFunc
Function Integer main( )
	Set( )
	String t := title
	Trace( t )
	Trace( title + "!" )
	title := "set"
	title += " here"
	Show( )
	table["k"] := 5
	table["j"] := 6
	Trace( table.GetLength( ).Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"hello", "hello!", "set here", "2"})) << run.Describe();
}

// "deselect" of naked pointers held in locals: one object gets its destructor and is freed, a
// null pointer calls nothing, "deselect []" ends as many elements as "new" made. (The pointer
// type a local's load replaces is not read after it is gone.)
TEST(DeclarationPrograms, NakedDeselectEndsWhatNewMade) {
  const ProgramRun run = RunWithNote((NotingClass(L"K") + LR"(
Function void Run( ) naked
	K* one := new K
	deselect one
	K* none := 0
	deselect none
	K* many := new K[3]
	deselect [] many
	Note( "after" )
EndFunc
Function Integer main( )
	Run( )
	Return 0
EndFunc
)").c_str());
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"K", "~K", "K", "K", "K", "~K", "~K", "~K", "after"})) << run.Describe();
}

// An object class's naked member function called directly crosses over: from object code the
// object stays on the object stack and the function takes its address as this. Dispatched
// (member functions are virtual tacitly) there is no way into naked code, and the compiler
// refuses the call instead of leaving the run time to start a naked body as object code.
TEST(DeclarationPrograms, NakedMemberFunctionsOfAnObjectClass) {
  const wchar_t* counter = LR"(
Class Counter
Public
	Integer n
	Function Integer Five( ) naked
		Return 5
	EndFunc
	Function Integer Twice( Integer x ) naked
		Return x * 2
	EndFunc
EndClass
)";
  const wchar_t* fromObject = LR"(
Function Integer main( )
	Counter c
	Integer a := c.Five( )
	Integer b := c.Twice( 21 )
	Note( a.Format( ) + " " + b.Format( ) )
	Return 0
EndFunc
)";
  const wchar_t* fromNaked = LR"(
Function void NoteId( Integer id ) objected
	Trace( id.Format( ) )
EndFunc
Function void Go( Counter* p ) naked
	NoteId( p->Five( ) + p->Twice( 21 ) )
EndFunc
Function Integer main( )
	Counter c
	Go( & c )
	Return 0
EndFunc
)";
  // A member function calling the naked one on its own this.
  const wchar_t* fromMember = LR"(
Class Tally
Public
	Function Integer Five( ) naked
		Return 5
	EndFunc
	Function Integer Six( )
		Return Five( ) + 1
	EndFunc
EndClass
Function Integer main( )
	Tally t
	Integer s := t.Six( )
	Note( s.Format( ) )
	Return 0
EndFunc
)";
  const struct {
    const char* name;
    const wchar_t* option;
    const wchar_t* program;
    Lines trace;  // empty: the call is refused
  } rows[] = {
      {"direct from object code", L"Option expressly virtual\n", fromObject, {"5 42"}},
      {"direct from naked code", L"Option expressly virtual\n", fromNaked, {"47"}},
      {"direct through this", L"Option expressly virtual\n", fromMember, {"6"}},
      {"dispatched from object code", L"", fromObject, {}},
      {"dispatched from naked code", L"", fromNaked, {}},
      {"dispatched through this", L"", fromMember, {}},
  };
  for (const auto& row : rows) {
    const ProgramRun run = RunWithNote((std::wstring(row.option) + counter + row.program).c_str());
    if (!row.trace.empty()) {
      ASSERT_TRUE(run.Ok()) << row.name << "\n" << run.Describe();
      EXPECT_EQ(run.trace, row.trace) << row.name;
    } else {
      // A body compiled late reports the class it belongs to first.
      bool refused = false;
      for (const auto& error : run.errors) refused = refused || error.message == "呼び出せないメンバ関数です";
      EXPECT_TRUE(refused) << row.name << "\n" << run.Describe();
    }
  }
}

// A virtual call on a naked class reads the function's address from the object's vector: from
// naked code for a naked function, from object code for a naked and an object-mode one.
TEST(DeclarationPrograms, VectorCallsFromBothModesReachTheOverride) {
  const wchar_t* classes = LR"(
Function void NoteId( Integer id ) objected
	Trace( id.Format( ) )
EndFunc
Class Naked Shape
Public
	Integer n
	Function virtual Integer Pad( )
		Return 1
	EndFunc
	Function virtual Integer Area( Integer k )
		Return n * k
	EndFunc
	Function virtual Integer Name( Integer k ) objected
		Return n + k
	EndFunc
EndClass
Class Naked Square : Public Shape
Public
	Function virtual Integer Area( Integer k )
		Return n * k * 10
	EndFunc
	Function virtual Integer Name( Integer k ) objected
		Return n + k + 100
	EndFunc
EndClass
)";
  const wchar_t* setUp = L"\tSquare s\n\ts.n := 3\n\tShape * p := & s\n";
  const struct {
    const char* name;
    std::wstring program;
    Lines trace;
  } rows[] = {
      {"from naked code",
       std::wstring(L"Function void Calls( ) naked\n") + setUp +
           L"\tNoteId( p->Area( 2 ) )\nEndFunc\nFunction Integer main( )\n\tCalls( )\n\tReturn 0\nEndFunc\n",
       {"60"}},
      {"from object code",
       std::wstring(L"Function Integer main( )\n") + setUp +
           L"\tNoteId( p->Area( 2 ) )\n\tNoteId( p->Name( 4 ) )\n\tReturn 0\nEndFunc\n",
       {"60", "107"}},
  };
  for (const auto& row : rows) {
    const ProgramRun run = RunProgram((classes + row.program).c_str());
    ASSERT_TRUE(run.Ok()) << row.name << ": " << run.Describe();
    EXPECT_EQ(run.trace, row.trace) << row.name;
  }
}
