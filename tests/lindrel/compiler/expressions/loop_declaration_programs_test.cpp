// Whole programs that declare locals inside loop bodies: each round runs the same declaration
// again, which must give a fresh variable of its type with the type's first value, whatever
// the last round left in the one before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

TEST(LoopDeclarationPrograms, EachRoundDeclaresAFreshVariable) {
  const compilertest::ProgramRun run = compilertest::RunProgram(LR"(
Function Integer main( )
	Integer i := 0
	String all := ""
	While i < 3
		Integer n
		Real r
		String s
		n += i + 1
		r += 0.5
		s += "x"
		Integer j := 0
		While j < 2
			Integer m
			m += j + n
			all := all + String( m ) + ","
			j += 1
		EndWhile
		all := all + String( n ) + s + String( r * 2.0 ) + ";"
		i += 1
	EndWhile
	Trace( all )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"1,2,1x1.;2,3,2x1.;3,4,3x1.;"}));
}

// Bodies whose locals make them scopes entered and left on every pass, many passes each: left
// by Continue, Break and an exception caught outside the loop, entered inside a method (whose
// members the body reads through its frame) and around calls, with a class object made and
// destroyed every pass, and a Catch that reads the body's locals by name.
TEST(LoopDeclarationPrograms, BodyScopesLeftEveryWayKeepTheirFrames) {
  const compilertest::ProgramRun run = compilertest::RunProgram(LR"(
Class Noted
Public
	Integer id
	Function void Noted( )
		id := 0
	EndFunc
	Function void ~Noted( )
		Trace( "~" + String( id ) )
	EndFunc
EndClass
Function Integer Depth( Integer n )
	If n == 0
		Return 0
	EndIf
	String s := "dd"
	Return Depth( n - 1 ) + s.GetLength( )
EndFunc
Class Counter
Public
	Integer count
	String log
	Function Integer Bump( Integer by, Integer times )
		Integer k := 0
		While k < times
			String piece := String( by ) + "/" + String( k )
			Integer size := piece.GetLength( )
			count := count + by * size
			log := log + piece + ","
			k += 1
		EndWhile
		Return count
	EndFunc
EndClass
Function Integer main( )
	String out := ""
	Integer i := 0
	While i < 7
		i += 1
		String w := "in" + i.Format( )
		If i == 2
			Continue
		EndIf
		Integer d := Depth( i )
		out += w + "=" + d.Format( ) + ","
		If i == 5
			Break
		EndIf
	EndWhile
	Trace( out + String( i ) )
	Integer pass := 0
	While pass < 3
		Noted first
		first.id := pass * 10 + 1
		Noted second
		second.id := pass * 10 + 2
		pass += 1
	EndWhile
	Counter c
	Trace( String( c.Bump( 3, 4 ) ) + " " + c.log + " " + String( c.count ) )
	Integer caught := 0
	Try
		Integer k := 0
		While k < 5
			String t := "t" + k.Format( )
			Integer twice := k * 2
			If twice == 6
				Throw( k )
			EndIf
			out := t
			k += 1
		EndWhile
	Catch ( Integer thrown )
		caught := thrown
	EndTry
	Trace( out + " " + String( caught ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"in1=2,in3=6,in4=8,in5=10,5", "~2", "~1", "~12", "~11", "~22",
                                                 "~21", "36 3/0,3/1,3/2,3/3, 36", "t2 3"}))
      << run.Describe();
}

// A pass's local that an outer reference was bound to goes as every pass's does: the reference
// is let go of with it (the next pass reads through it and fails), never left on an object the
// next pass takes for its own local of that name.
TEST(LoopDeclarationPrograms, APassLocalReferredToFromOutsideGoesWithItsPass) {
  struct HeldCase {
    const char *name;
    const wchar_t *source;
    const char *failure;  // what reading the reference on the next pass raises
  };
  const HeldCase cases[] = {
      {"Integer", LR"(
Function Integer main( )
	Integer& kept
	Integer i := 0
	String out := ""
	While i < 3
		Integer n := i * 10 + 1
		If i > 0
			out += String( kept ) + ","
		EndIf
		kept ::= n
		i += 1
	EndWhile
	Trace( out )
	Return 0
EndFunc
)",
       "代入元オブジェクトが存在しません。"},
      {"String", LR"(
Function Integer main( )
	String& kept
	Integer i := 0
	String out := ""
	While i < 3
		String n := "s" + i.Format( )
		If i > 0
			out += kept + ","
		EndIf
		kept ::= n
		i += 1
	EndWhile
	Trace( out )
	Return 0
EndFunc
)",
       "演算命令でオペランドの複製に失敗しました。"},
  };
  for (const HeldCase &held : cases) {
    SCOPED_TRACE(held.name);
    const compilertest::ProgramRun run = compilertest::RunProgram(held.source);
    ASSERT_TRUE(run.Compiled()) << run.Describe();
    EXPECT_NE(run.failure.find(held.failure), std::string::npos) << run.Describe();
    EXPECT_TRUE(run.trace.empty()) << run.Describe();
  }
}

// Scopes of number and text locals left on every pass inside calls, recursion and a destructor
// that a pass's class object runs when its own (general) scope is left: each frame goes on
// with its own locals and names.
TEST(LoopDeclarationPrograms, QuietScopesInsideCallsRecursionAndDestructorsKeepEachFrame) {
  const compilertest::ProgramRun run = compilertest::RunProgram(LR"(
Class Tally
Public
	Integer id
	Function void ~Tally( )
		Integer k := 0
		String marks := ""
		While k < 2
			String mark := "~" + id.Format( )
			marks += mark
			k += 1
		EndWhile
		Trace( marks )
	EndFunc
EndClass
Function Integer Walk( Integer depth )
	Integer total := 0
	Integer k := 0
	While k < 2
		Integer here := depth * 10 + k
		Real half := 0.5
		If depth > 0
			Integer below := Walk( depth - 1 )
			here += below
		EndIf
		total += here + Integer( half * 2.0 )
		k += 1
	EndWhile
	Return total
EndFunc
Function Integer main( )
	Integer i := 0
	String out := ""
	While i < 3
		Integer before := i
		String tag := "t" + i.Format( )
		Tally t
		t.id := i
		Integer got := Walk( i )
		String after := tag + ":" + String( before + got )
		out += after + ","
		i += 1
	EndWhile
	Trace( out )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"~0~0", "~1~1", "~2~2", "t0:3,t1:30,t2:103,"})) << run.Describe();
}

// A class object of numbers and texts declared in a loop body, made and dropped on every pass:
// each pass's object starts with its members' first values (a narrow member keeps its range),
// whatever the last pass stored; an object or a member an outer reference was bound to goes
// with its pass as any other local does.
TEST(LoopDeclarationPrograms, APassClassObjectStartsFreshAndGoesWithItsPass) {
  const compilertest::ProgramRun fresh = compilertest::RunProgram(LR"(
Class Cell
Public
	Integer n
	Int8 small
	Real r
	String s
	Function Integer Sum( )
		Return n + small
	EndFunc
EndClass
Class Tag
Public
	String mark
	Integer weight
EndClass
Function Integer main( )
	String out := ""
	Integer i := 0
	While i < 4
		Tag t
		t.mark += "t"
		t.weight += 2
		Cell c
		Integer before := c.Sum( )
		out += String( before ) + c.s + String( c.r ) + "|"
		c.n += i + 1
		c.small := 120 + i * 5
		c.r += 0.5
		c.s += "x" + i.Format( )
		Cell d
		d.n := c.Sum( )
		out += String( d.n ) + c.s + t.mark + String( t.weight ) + ";"
		i += 1
	EndWhile
	Trace( out )
	Return 0
EndFunc
)");
  ASSERT_TRUE(fresh.Ok()) << fresh.Describe();
  EXPECT_EQ(fresh.trace, (std::vector<std::string>{"00.|121x0t2;00.|127x1t2;00.|5x2t2;00.|11x3t2;"}))
      << fresh.Describe();

  struct HeldCase {
    const char *name;
    const wchar_t *declaration;  // the outer reference
    const wchar_t *read;         // what the next pass reads through it
    const wchar_t *bind;         // bound to this pass's object or member
  };
  const HeldCase cases[] = {
      {"the object", L"Cell& kept", L"String( kept.n )", L"kept ::= c"},
      {"a member", L"Integer& kept", L"String( kept )", L"kept ::= c.n"},
  };
  for (const HeldCase &held : cases) {
    SCOPED_TRACE(held.name);
    const std::wstring source = std::wstring(LR"(
Class Cell
Public
	Integer n
EndClass
Function Integer main( )
	)") + held.declaration + LR"(
	Integer i := 0
	String out := ""
	While i < 3
		Cell c
		c.n := i * 10 + 1
		If i > 0
			out += )" + held.read + LR"( + ","
		EndIf
		)" + held.bind + LR"(
		i += 1
	EndWhile
	Trace( out )
	Return 0
EndFunc
)";
    const compilertest::ProgramRun run = compilertest::RunProgram(source.c_str());
    ASSERT_TRUE(run.Compiled()) << run.Describe();
    EXPECT_FALSE(run.failure.empty()) << run.Describe();
    EXPECT_TRUE(run.trace.empty()) << run.Describe();
  }
}

// A pass's class object goes back for the next declaration of its class: the objects declared
// after the loop start fresh and are two, whatever the last pass left in its own.
TEST(LoopDeclarationPrograms, ObjectsDeclaredAfterTheLoopStartFreshAndApart) {
  struct ClassCase {
    const char *name;
    const wchar_t *last;      // the third member
    const wchar_t *bump;      // what a pass and the first object after the loop add to it
    const char *expected;
  };
  // Integers only (the members stay with the kept object) and with a String among them; an
  // Int8 member keeps its width (130 is stored as 2).
  const ClassCase classes[] = {
      {"numbers", L"Integer", L"5", "000,000,000,125|210"},
      {"a text", L"String", L"\"x\"", "00,00,00,12x|21"},
  };
  for (const ClassCase &shape : classes) {
    SCOPED_TRACE(shape.name);
    const std::wstring source = std::wstring(LR"(
Class Cell
Public
	Integer n
	Int8 small
	)") + shape.last + LR"( s
EndClass
Function Integer main( )
	Integer i := 0
	String seen := ""
	While i < 3
		Cell c
		seen += String( c.n ) + String( c.small ) + String( c.s ) + ","
		c.n := i + 7
		c.small := 126 + i
		c.s += )" + shape.bump + LR"(
		i += 1
	EndWhile
	Cell a
	Cell b
	a.n += 1
	b.n += 2
	a.small := 130
	b.small += 1
	a.s += )" + shape.bump + LR"(
	Trace( seen + String( a.n ) + String( a.small ) + String( a.s ) + "|" + String( b.n ) + String( b.small ) + String( b.s ) )
	; The run ends with the last pass's object kept.
	i := 0
	While i < 2
		Cell d
		d.n := i
		i += 1
	EndWhile
	Return 0
EndFunc
)";
    const compilertest::ProgramRun run = compilertest::RunProgram(source.c_str());
    ASSERT_TRUE(run.Ok()) << run.Describe();
    EXPECT_EQ(run.trace, (std::vector<std::string>{shape.expected})) << run.Describe();
  }
}

// Declarations between number statements (numbers, a String, a class object the last pass let
// go) run inside the statements' run; a later statement
// that leaves the number path (a Real stored into an Integer, rounded) ends the run after the last
// declaration it made, and the steps from there run one by one without declaring it again: a
// second local of that name would move every later local's place.
TEST(LoopDeclarationPrograms, DeclarationsInsideARunAreMadeOncePerPass) {
  const compilertest::ProgramRun run = compilertest::RunProgram(LR"(
Class Pair
Public
	Integer u
	Integer v
EndClass
Function Integer main( )
	Integer i := 0
	Integer total := 0
	String all := ""
	While i < 4
		total += i
		Integer n := i * 3
		Real h := n / 2.0
		Integer back := 0
		String s
		Pair p
		back := h
		p.u += n
		p.v += 1
		Integer after := back + p.u * p.v
		total += after
		s += "x"
		all := all + after.Format( ) + s + ","
		i += 1
	EndWhile
	Trace( all + total.Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"0x,5x,9x,14x,34"})) << run.Describe();
}

// An If body's scope, entered at its first declaration and left inside the run of the loop's
// test after it, on every one of 25,000 passes whose run stops before the entry (a Real stored
// into an Integer): each pass enters and leaves it once (a scope left behind would pile up past
// the call depth limit of 20,000 blocks) and reads its own local.
TEST(LoopDeclarationPrograms, AScopeEnteredInsideARunIsEnteredOncePerPass) {
  const compilertest::ProgramRun run = compilertest::RunProgram(LR"(
Function Integer main( )
	Real h := 2.5
	Integer back := 0
	Integer sum := 0
	Integer i := 0
	While i < 25000
		i += 1
		If i > 0
			back := h
			Integer n := back + ( i - 1 ) % 3
			sum += n
		EndIf
	EndWhile
	Trace( sum.Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"99999"})) << run.Describe();
}

// Several class objects in one loop body, of a class of Integers (one narrow) and of a class
// with a Real: whichever stands last in the body, each pass's objects start with their members'
// first values, and the Real member is never taken for an Integer.
TEST(LoopDeclarationPrograms, PassObjectsOfSeveralClassesStartFreshInAnyOrder) {
  struct Order {
    const char *name;
    const wchar_t *declarations;
  };
  const Order orders[] = {
      {"the Real's class between", L"Pair p\n\t\tMixed m\n\t\tPair q"},
      {"the Real's class first", L"Mixed m\n\t\tPair p\n\t\tPair q"},
      {"the Real's class last", L"Pair p\n\t\tPair q\n\t\tMixed m"},
  };
  for (const Order &order : orders) {
    SCOPED_TRACE(order.name);
    const std::wstring source = std::wstring(LR"(
Class Pair
Public
	Integer a
	Int8 b
EndClass
Class Mixed
Public
	Integer a
	Real r
EndClass
Function Integer main( )
	String out := ""
	Integer i := 0
	While i < 4
		)") + order.declarations + LR"(
		out += String( p.a + p.b + m.a + q.a + q.b ) + String( m.r ) + "|"
		p.a += i + 1
		p.b := 120 + i * 5
		m.a += 7
		m.r += 0.5
		q.a += 3
		out += String( p.a + p.b + m.a + q.a + q.b ) + String( m.r ) + ";"
		i += 1
	EndWhile
	Trace( out )
	Return 0
EndFunc
)";
    const compilertest::ProgramRun run = compilertest::RunProgram(source.c_str());
    ASSERT_TRUE(run.Ok()) << run.Describe();
    EXPECT_EQ(run.trace, (std::vector<std::string>{"00.|1310.5;00.|1370.5;00.|150.5;00.|210.5;"})) << run.Describe();
  }
}

// More class objects in a body than the context keeps between passes, and an inner loop's body
// with objects of its own between the outer body's: every object of every pass starts with its
// members' first values, the outer ones kept across the inner loop's passes included.
TEST(LoopDeclarationPrograms, ManyPassObjectsAndInnerBodiesStartFresh) {
  const compilertest::ProgramRun run = compilertest::RunProgram(LR"(
Class Pair
Public
	Integer a
	Int8 b
EndClass
Class Step
Public
	Integer n
EndClass
Function Integer main( )
	Integer total := 0
	Integer firsts := 0
	Integer i := 0
	While i < 5
		Pair p1
		Pair p2
		Pair p3
		Pair p4
		Pair p5
		Pair p6
		firsts += p1.a + p2.a + p3.a + p4.a + p5.a + p6.a + p1.b + p6.b
		p1.a += 1
		p2.a += 2
		p3.a += 3
		p4.a += 4
		p5.a += 5
		p6.a += 6
		p1.b := 100 + i * 10
		p6.b := 100 + i * 10
		Integer j := 0
		While j < 3
			Step s
			Pair q
			firsts += s.n + q.a + q.b
			s.n += j + 1
			q.a := 7
			q.b := 9
			total += s.n + q.a
			j += 1
		EndWhile
		total += p1.a + p2.a + p3.a + p4.a + p5.a + p6.a + p1.b + p6.b
		i += 1
	EndWhile
	Trace( String( firsts ) + " " + String( total ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  // Each pass: 21 from the six, the narrow pair 2 * ((100 + 10 i) & 127): 200, 220, 240, 4, 24;
  // the inner passes 1 + 7, 2 + 7, 3 + 7.
  EXPECT_EQ(run.trace, (std::vector<std::string>{"0 928"})) << run.Describe();
}

// An If's body that declares an object of one class, kept as it is left, right before the loop
// body declares one of another class of as many Integer members: each gets an object of its own
// class (the narrow member keeps its width), never the other's kept one.
TEST(LoopDeclarationPrograms, AKeptObjectOfAnotherClassIsNotTaken) {
  const compilertest::ProgramRun run = compilertest::RunProgram(LR"(
Class Pair
Public
	Integer a
	Int8 b
EndClass
Class Span
Public
	Integer lo
	Integer hi
EndClass
Function Integer main( )
	String out := ""
	Integer i := 0
	While i < 4
		If i % 2 == 0
			Span s
			out += String( s.lo + s.hi ) + ","
			s.hi := 200 + i
		EndIf
		Pair p
		out += String( p.a + p.b ) + ","
		p.b := 130 + i
		out += String( p.b ) + ";"
		i += 1
	EndWhile
	Trace( out )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"0,0,2;0,3;0,0,4;0,5;"})) << run.Describe();
}

// A body of more texts and numbers than the context's pools keep (140 of each, the pools hold
// 128): every pass's locals start empty and hold their own texts, those let go past a full pool
// included, however the pass's texts were made (a join, a copy, an append).
TEST(LoopDeclarationPrograms, BodiesOfMoreLocalsThanThePoolsKeepStartFresh) {
  std::wstring source = L"Function Integer main( )\n\tString out := \"\"\n\tInteger i := 0\n\tWhile i < 3\n";
  for (int k = 0; k < 140; ++k) {
    const std::wstring n = std::to_wstring(k);
    source += L"\t\tString s" + n + L"\n\t\tInteger n" + n + L"\n";
    source += k % 3 == 0   ? L"\t\ts" + n + L" += \"" + n + L"\" + i.Format( )\n"
              : k % 3 == 1 ? L"\t\ts" + n + L" := s" + std::to_wstring(k - 1) + L" + \"+\"\n"
                           : L"\t\ts" + n + L" += s" + std::to_wstring(k - 2) + L"\n";
    source += L"\t\tn" + n + L" += " + n + L" + i\n";
  }
  source += L"\t\tout += s0 + s1 + s2 + \" \" + s137 + s138 + s139 + \" \" + String( n0 + n139 ) + \";\"\n";
  source += L"\t\ti += 1\n\tEndWhile\n\tTrace( out )\n\tReturn 0\nEndFunc\n";
  const compilertest::ProgramRun run = compilertest::RunProgram(source);
  ASSERT_TRUE(run.Ok()) << run.Describe();
  std::string expected;
  for (int i = 0; i < 3; ++i) {
    const std::string a = "0" + std::to_string(i), b = "138" + std::to_string(i);
    expected += a + a + "+" + a + " 135" + std::to_string(i) + b + b + "+ " + std::to_string(139 + 2 * i) + ";";
  }
  EXPECT_EQ(run.trace, (std::vector<std::string>{expected})) << run.Describe();
}
