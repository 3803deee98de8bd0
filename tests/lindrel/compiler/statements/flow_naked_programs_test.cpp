// Whole programs through the prelude, mostly naked: what Return hands back (converted to the
// declared type, or built in the caller's memory for a class), labels resolved at the end of
// their function, and the objects of a For increment. Naked functions report through an
// object-mode Note, and main (object form) calls the naked Check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/flat_heap.h"
#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;
using Lines = std::vector<std::string>;

namespace {

constexpr wchar_t kNote[] = LR"(
Function void Note( String text ) objected
	Trace( text )
EndFunc
)";
constexpr wchar_t kMain[] = LR"(
Function Integer main( String argument )
	Check( )
	Return 0
EndFunc
)";

// Note, the declarations, then main calling Check.
ProgramRun RunChecked(const std::wstring& declarations) {
  return RunProgram(std::wstring(kNote) + declarations + kMain);
}

// A naked class whose constructor keeps ten times its argument and whose destructor notes "gone".
constexpr wchar_t kTens[] = LR"(
Class Naked Tens
Public
	Integer v
	Function void Tens( Integer x )
		v := x * 10
	EndFunc
	Function void ~Tens( )
		Note( "gone" )
	EndFunc
EndClass
)";

}  // namespace

TEST(FlowNakedPrograms, ReturnedValueTakesTheDeclaredType) {
  struct Case {
    const char* what;
    const wchar_t* function;
    const wchar_t* check;  // true when the value came back as declared
  };
  const Case cases[] = {
      {"Int8 cuts 300 to 44", L"Function Int8 F( Integer x ) naked\n\tReturn x\nEndFunc\n", L"F( 300 ) == 44"},
      {"Int8 makes 200 negative", L"Function Int8 F( Integer x ) naked\n\tReturn x\nEndFunc\n", L"F( 200 ) == -56"},
      {"Uint8 makes -1 255", L"Function Uint8 F( Integer x ) naked\n\tReturn x\nEndFunc\n", L"F( -1 ) == 255"},
      // An integer left unconverted reads as a tiny real: neither test would hold.
      {"Real from an Integer constant", L"Function Real F( ) naked\n\tReturn 5\nEndFunc\n", L"F( ) > 4.5"},
      {"Real from an Integer variable",
       L"Function Real F( Integer n ) naked\n\tInteger k := n + 1\n\tReturn k\nEndFunc\n", L"F( 2 ) == 3.0"},
  };
  for (const Case& k : cases) {
    const ProgramRun run = RunChecked(std::wstring(k.function) + L"Function void Check( ) naked\n\tIf " + k.check +
                                      L"\n\t\tNote( \"ok\" )\n\tEndIf\nEndFunc\n");
    EXPECT_TRUE(run.Ok()) << k.what << "\n" << run.Describe();
    EXPECT_EQ(run.trace, (Lines{"ok"})) << k.what;
  }
}

TEST(FlowNakedPrograms, ObjectFormReturnConvertsOnlyAValueOfAnotherType) {
  // An Integer leaves a Real function as a Real; an object of the declared class is returned
  // as it is, with no conversion asked of the class.
  const ProgramRun run = RunProgram(LR"(
Class Box
Public
	Integer v
EndClass
Function Box Make( )
	Box b
	Return b
EndFunc
Function Real Half( Integer n )
	Return n
EndFunc
Function Integer main( String argument )
	Real r := Half( 3 )
	If r == 3.0
		Trace( "real" )
	EndIf
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"real"}));
}

TEST(FlowNakedPrograms, StructureIsReturnedIntoTheCallersMemory) {
  // The callee copies its local into the memory the caller passed; the local is gone when
  // the caller reads the copy.
  const ProgramRun run = RunChecked(LR"(
Structure Naked Pair
	Integer x
	Integer y
EndStruct
Function Pair Make( Integer a ) naked
	Pair p
	p.x := a
	p.y := a + 1
	Return p
EndFunc
Function void Check( ) naked
	Pair q
	q := Make( 4 )
	If q.x == 4
		If q.y == 5
			Note( "copied" )
		EndIf
	EndIf
	If Make( 7 ).y == 8
		Note( "member of the result" )
	EndIf
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"copied", "member of the result"}));

  // A member function takes the result's address after this.
  const ProgramRun member = RunChecked(LR"(
Structure Naked Pair
	Integer x
	Integer y
EndStruct
Class Naked Maker
Public
	Integer base
	Function Pair Make( Integer a )
		Pair p
		p.x := base + a
		p.y := a
		Return p
	EndFunc
EndClass
Function void Check( ) naked
	Maker m
	m.base := 100
	Pair q
	q := m.Make( 4 )
	If q.x == 104
		Note( "base and argument" )
	EndIf
	If q.y == 4
		Note( "argument" )
	EndIf
EndFunc
)");
  ASSERT_TRUE(member.Ok()) << member.Describe();
  EXPECT_EQ(member.trace, (Lines{"base and argument", "argument"}));
}

TEST(FlowNakedPrograms, ClassIsReturnedThroughItsConstructor) {
  // Return 5 from a function of class Tens builds the result with Tens( 5 ); the caller's
  // temporary dies at the end of the statement that called.
  const ProgramRun run = RunChecked(std::wstring(kTens) + LR"(
Function Tens FromFive( ) naked
	Return 5
EndFunc
Function void Check( ) naked
	If FromFive( ).v == 50
		Note( "50" )
	EndIf
	Note( "end" )
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"gone", "50", "end"}));
}

TEST(FlowNakedPrograms, PlainClassIsReturnedAsACopyOfItsObject) {
  // A class without a fitting constructor is returned as a copy of the object's bytes; a
  // parameter, by value or by reference, is a variable holding the object's address.
  const ProgramRun run = RunChecked(LR"(
Class Naked P
Public
	Integer v
	Integer w
EndClass
Function P ByValue( P r ) naked
	Return r
EndFunc
Function P ByReference( P& r ) naked
	Return r
EndFunc
Function void Check( ) naked
	P a
	a.v := 7
	a.w := 9
	If ByValue( a ).v == 7
		Note( "by value v" )
	EndIf
	If ByValue( a ).w == 9
		Note( "by value w" )
	EndIf
	If ByReference( a ).v == 7
		Note( "by reference v" )
	EndIf
	If ByReference( a ).w == 9
		Note( "by reference w" )
	EndIf
	Note( "end" )
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"by value v", "by value w", "by reference v", "by reference w", "end"}));
}

TEST(FlowNakedPrograms, LabelsResolveAtTheEndOfTheirFunction) {
  const ProgramRun run = RunChecked(LR"(
Function void Check( ) naked
	Integer n := 0
	Goto forward
	Note( "skipped" )
	Label back
	Note( "back" )
	Goto done
	Label forward
	Note( "forward" )
	n := n + 1
	If n < 2
		Goto back
	EndIf
	Label done
	Note( "done" )
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"forward", "back", "done"}));

  // A label never defined is reported once, at the EndFunc line, however many Gotos name it.
  const ProgramRun undefined = RunChecked(LR"(
Function void Check( ) naked
	Goto nowhere
	Goto nowhere
EndFunc
)");
  ASSERT_EQ(undefined.errors.size(), 1u) << undefined.Describe();
  EXPECT_EQ(undefined.errors[0].message, "ラベル 'nowhere' は定義されていないラベルです。");
  EXPECT_EQ(undefined.errors[0].line, 9);
}

TEST(FlowNakedPrograms, ForIncrementDestroysItsOwnObjectsOnce) {
  // A temporary made by the increment dies right after it: not again at Next or on the way
  // out, and never before it was made (the first pass reaches Next before any increment).
  const ProgramRun run = RunChecked(std::wstring(kTens) + LR"(
Function Tens Make( Integer x ) naked
	Return x
EndFunc
Function void Check( ) naked
	Integer i := 0
	For While i < 2 By i := i + Make( 1 ).v / 10
		Note( "by" )
	Next
	For j := 0 To 4 Step Make( 2 ).v / 10
		Note( "step" )
	Next
	Note( "end" )
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"by", "gone", "by", "gone", "step", "gone", "step", "gone", "step", "end"}));

  // Inside a Try the objects go through the destruction chain: the increment's leave it as
  // they found it, so the block's own local is the one left for the Try's end.
  const ProgramRun chained = RunChecked(std::wstring(kTens) + LR"(
Function Tens Make( Integer x ) naked
	Return x
EndFunc
Function void Check( ) naked
	Try
		Integer i := 0
		For While i < 2 By i := i + Make( 1 ).v / 10
			Note( "by" )
		Next
		Tens t( 1 )
		Note( "end" )
	Catch ( ... )
		Note( "caught" )
	EndTry
	Note( "after" )
EndFunc
)");
  ASSERT_TRUE(chained.Ok()) << chained.Describe();
  EXPECT_EQ(chained.trace, (Lines{"by", "gone", "by", "gone", "end", "gone", "after"}));
}

// The start of a For index may be read out of what its statement made: an object an object
// function returned, a naked object or a String a naked function returned. The start goes into
// the index, not into the statement's own slot beside it, before those objects are given back.
TEST(FlowNakedPrograms, ForStartIsReadBeforeItsObjectsAreGivenBack) {
  const std::wstring functions = LR"(
Class Naked Pair
Public
	Integer x
	Integer y
EndClass
Function Pair Made( Integer k ) objected
	Pair p
	p.x := k
	p.y := k + 1
	Return p
EndFunc
Function Pair Built( Integer k ) naked
	Pair p
	p.y := k * 2
	Return p
EndFunc
Function String Text( ) naked
	String s := "ab"
	Return s
EndFunc
Function void NoteId( Integer id ) objected
	Note( id.Format( ) )
EndFunc
)";
  const struct {
    const char* name;
    const wchar_t* loop;
    Lines trace;
  } rows[] = {
      {"an object function's object", L"\tFor i := Made( 5 )->y To 8\n", {"6", "7", "8"}},
      {"with Step", L"\tFor i := Made( 5 )->y To 10 Step 2\n", {"6", "8", "10"}},
      {"a naked object by value", L"\tFor i := Built( 5 ).y To 11\n", {"10", "11"}},
      {"a String by value", L"\tFor i := Text( ).GetLength( ) To 3\n", {"2", "3"}},
  };
  for (const auto& row : rows) {
    const ProgramRun run = RunChecked(functions + L"Function void Check( ) naked\n" + row.loop +
                                      L"\t\tNoteId( i )\n\tNext\nEndFunc\n");
    EXPECT_TRUE(run.Ok()) << row.name << "\n" << run.Describe();
    EXPECT_EQ(run.trace, row.trace) << row.name;
    // The first run's objects are all given back.
    const ProgramRun twice = RunChecked(functions + L"Function void Check( ) naked\n" + row.loop +
                                        L"\t\tNoteId( i )\n\tNext\n" + row.loop + L"\tNext\nEndFunc\n");
    EXPECT_TRUE(twice.Ok()) << row.name << "\n" << twice.Describe();
    if (run.Ok() && twice.Ok()) {
      EXPECT_EQ(twice.heapObjects, run.heapObjects) << row.name;
    }
  }
}

// A Switch block holds no variables of its own, but its value and its Case bodies may call for
// objects: what an object function returns and a naked function's String are given back by
// their statement, and a naked object returned by value with nothing to destroy may lie in the
// block's frame. A temporary the block's end would destroy on paths whose Case never made it
// is still refused.
TEST(FlowNakedPrograms, SwitchValueAndCasesMayMakeObjects) {
  const std::wstring functions = std::wstring(kTens) + LR"(
Class Naked Pair
Public
	Integer x
	Integer y
EndClass
Function Pair Made( Integer k ) objected
	Pair p
	p.x := k
	p.y := k + 1
	Return p
EndFunc
Function Pair Built( Integer k ) naked
	Pair p
	p.y := k * 2
	Return p
EndFunc
Function String Text( ) naked
	String s := "ab"
	Return s
EndFunc
Function Tens MakeTens( Integer x ) naked
	Return x
EndFunc
Function void NoteId( Integer id ) objected
	Note( id.Format( ) )
EndFunc
)";
  const auto loop = [&](int times) {
    return RunChecked(functions + L"Function void Check( ) naked\n\tInteger i := 0\n\tWhile i < " + std::to_wstring(times) +
                      LR"(
		i := i + 1
		Switch Made( i )->x
		Case 1
			NoteId( Made( 3 )->y )
		Case 2
			NoteId( Text( ).GetLength( ) + Built( 5 ).y )
		Default
			NoteId( i )
		EndSwitch
	EndWhile
EndFunc
)");
  };
  const ProgramRun few = loop(2);
  EXPECT_EQ(few.trace, (Lines{"4", "12", "1", "12", "2"})) << few.Describe();
  compilertest::ExpectFlatHeap("Switch", loop, {"200"});

  const ProgramRun refused = RunChecked(functions + LR"(
Function void Check( ) naked
	Integer k := 1
	Switch k
	Case 1
		NoteId( MakeTens( 3 ).v )
	EndSwitch
EndFunc
)");
  ASSERT_EQ(refused.errors.size(), 1u) << refused.Describe();
  EXPECT_EQ(refused.errors[0].message, "Switch ブロックに変数が定義されています");
}
