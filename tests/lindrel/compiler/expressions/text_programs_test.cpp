// Whole programs that search and split a long text built by appending: every occurrence
// found by Find from successive starts, and the pieces Separate makes, where the first unit
// of the searched text stands at many places that do not match.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "system/memory/script_limits.h"
#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;
using Lines = std::vector<std::string>;

TEST(TextPrograms, FindWalksEveryOccurrenceAndSeparateCutsAtEach) {
  const ProgramRun run = RunProgram(LR"(
Option loose type
Function Integer main( )
	String text := ""
	Integer i := 0
	While i < 300
		text += "ab" + ( i % 7 ).Format( ) + "a,"
		i += 1
	EndWhile
	Integer count := 0
	Integer first := text.Find( "ab3a" )
	Integer last := -1
	Integer at := first
	While at >= 0
		count += 1
		last := at
		at := text.Find( "ab3a", at + 1 )
	EndWhile
	Array parts
	text.Separate( parts, "a," )
	String fifth := parts[5]
	Trace( count.Format( ) + " " + first.Format( ) + " " + last.Format( ) + " " + text.Find( "6a,ab0a,ab1a,ab2" ).Format( ) )
	Trace( parts.GetLength( ).Format( ) + " " + fifth )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  std::string text;
  for (int i = 0; i < 300; ++i) text += "ab" + std::to_string(i % 7) + "a,";
  int count = 0;
  size_t first = text.find("ab3a"), last = 0;
  for (size_t at = first; at != std::string::npos; at = text.find("ab3a", at + 1)) {
    ++count;
    last = at;
  }
  EXPECT_EQ(run.trace, (Lines{std::to_string(count) + " " + std::to_string(first) + " " + std::to_string(last) +
                                  " " + std::to_string(text.find("6a,ab0a,ab1a,ab2")),
                              "301 ab5"}));
}

// What a script sees of a template match: the matcher's message, or nothing on a match.
TEST(TextPrograms, TemplateMatchesAnswerTheMatchersMessage) {
  const ProgramRun run = RunProgram(LR"lin(
Option loose type
Function Integer main( )
	String text := "x is 1"
	Array parts
	Trace( "[" + text.IsMatchUsage( "(%x)" ) + "]" )
	Trace( "[" + text.IsMatchUsage( "%q" ) + "]" )
	Trace( "[" + text.NextMatchUsage( "(%t) is (%t)\\", parts ) + "] " + parts.GetLength( ).Format( ) + " " + parts[1] + " " + text.GetIndex( ).Format( ) )
	Return 0
EndFunc
)lin");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"[適合する書式が見つかりません。]",
                              "[書式構文のエラー：%q は定義されていないトークンタイプの指定です。]", "[] 2 1 6"}));
}

// Texts joined with + and stored into String variables, many times each: a constant and a
// worked-out text, a variable on the left (which keeps its own text), chains, a text joined to
// itself, a number joined to a text, a reference parameter built up through its reference, a
// variable stored into another (the two stay apart) and into itself, and a text stored into an
// Integer and a number into a String.
TEST(TextPrograms, JoinedAndStoredTextsKeepEveryOperandsOwnText) {
  const ProgramRun run = RunProgram(LR"(
Option loose type
Function Integer Grow( String& s, String t )
	s := s + t
	s := s + "|"
	Return s.GetLength( )
EndFunc
Function Integer main( )
	String all := ""
	String kept := "k"
	String built := ""
	Integer sum := 0
	Integer i := 0
	While i < 40
		String word := "w" + ( i % 7 ).Format( )
		String line := kept + ":" + word + "," + ( i * 3 ).Format( 16 )
		String twice := word + word
		String copy := line
		copy := copy + "!"
		line := line
		Integer back := ( i % 5 ).Format( ) + "7"
		String number := String( i * 2 )
		String half := "r" + 0.5
		sum += back + Grow( built, word ) + line.GetLength( ) + copy.GetLength( ) + twice.GetLength( )
		If i % 13 == 0
			all := all + line + "/" + copy + "/" + twice + "/" + number + "/" + half + ";"
		EndIf
		i += 1
	EndWhile
	Trace( all )
	Trace( kept + " " + sum.Format( ) + " " + built.Middle( 0, 24 ) + " " + built.GetLength( ).Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"k:w0,0/k:w0,0!/w0w0/0/r0.5;k:w6,27/k:w6,27!/w6w6/26/r0.5;k:w5,4E/k:w5,4E!/w5w5/52/"
                              "r0.5;k:w4,75/k:w4,75!/w4w4/78/r0.5;",
                              "k 4288 w0|w1|w2|w3|w4|w5|w6|w0| 120"}))
      << run.Describe();
}

// A variable on the left of a join is copied into a String given back before it, whose room
// may hold the left text and the right one, the left text only, or neither (around the room a
// given-back String keeps): every join holds both texts whole, and the variable its own.
TEST(TextPrograms, JoinsFromAVariableHoldBothTextsWhateverRoomTheyReuse) {
  const ProgramRun run = RunProgram(LR"(
Option loose type
Function Integer main( )
	String source := ""
	Integer i := 0
	While i < 90
		source += ( i % 10 ).Format( ) + "xyz"
		i += 1
	EndWhile
	String sizes := "0,1,15,16,17,100,254,255,256,257,300,3"
	Array parts
	sizes.Separate( parts, "," )
	String report := ""
	Integer k := 0
	While k < 12
		Integer n := parts[k]
		Integer m := parts[11 - k]
		String left := source.Left( n )
		String joined := left + source.Middle( n, m )
		String again := left + "#"
		report += joined.GetLength( ).Format( ) + "/" + left.GetLength( ).Format( ) + "/" + joined.Right( 3 ) + "/"
		report += again.Right( 2 ) + "/" + ( joined == source.Left( n + m ) ).Format( ) + ";"
		k += 1
	EndWhile
	Trace( report )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  std::string source;
  for (int i = 0; i < 90; ++i) source += std::to_string(i % 10) + "xyz";
  const int sizes[] = {0, 1, 15, 16, 17, 100, 254, 255, 256, 257, 300, 3};
  std::string report;
  for (int k = 0; k < 12; ++k) {
    const int n = sizes[k], m = sizes[11 - k];
    const std::string left = source.substr(0, n);
    const std::string joined = left + source.substr(n, m);
    const std::string again = left + "#";
    const auto tail = [](const std::string &t, size_t c) { return t.substr(t.size() < c ? 0 : t.size() - c); };
    report += std::to_string(joined.size()) + "/" + std::to_string(left.size()) + "/" + tail(joined, 3) + "/" +
              tail(again, 2) + "/-1;";
  }
  EXPECT_EQ(run.trace, (Lines{report})) << run.Describe();
}

// Member results and joins reuse the Strings given back before them: each result holds its
// own text whatever room the String it reuses had (less, the same, more, past the room a given
// back String keeps), and a String given back while a reference still reads it is not reused
// under that reference.
TEST(TextPrograms, ResultsInGivenBackStringsHoldOnlyTheirOwnText) {
  const ProgramRun run = RunProgram(LR"(
Option loose type
Function Integer Measure( String& s )
	Return s.GetLength( )
EndFunc
Function Integer main( )
	String source := ""
	Integer i := 0
	While i < 70
		source += ( i % 10 ).Format( ) + "abc"
		i += 1
	EndWhile
	String lengths := "3,16,17,1,40,255,256,2,257,280,0,5"
	Array parts
	lengths.Separate( parts, "," )
	String report := ""
	Integer sum := 0
	Integer k := 0
	While k < 12
		Integer n := parts[k]
		String piece := source.Middle( 1, n )
		String& view := piece
		sum += Measure( source.Left( n ) ) + view.GetLength( )
		report += piece.Right( 2 ) + "/" + source.Left( n ).Right( 1 ) + ( n * 7 ).Format( ) + ";"
		k += 1
	EndWhile
	Trace( report )
	Trace( sum.Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  std::string source;
  for (int i = 0; i < 70; ++i) source += std::to_string(i % 10) + "abc";
  const int lengths[] = {3, 16, 17, 1, 40, 255, 256, 2, 257, 280, 0, 5};
  std::string report;
  int sum = 0;
  for (int n : lengths) {
    const std::string piece = source.substr(1, n);
    const std::string left = source.substr(0, n);
    sum += static_cast<int>(left.size() + piece.size());
    report += piece.substr(piece.size() < 2 ? 0 : piece.size() - 2) + "/" +
              left.substr(left.empty() ? 0 : left.size() - 1) + std::to_string(n * 7) + ";";
  }
  EXPECT_EQ(run.trace, (Lines{report, std::to_string(sum)})) << run.Describe();
}

// Texts appended with += to String variables of every kind (a local, a global, a class
// object's member, an Array's and a Hash's element, a reference parameter, a declared
// reference), of every kind of text (a constant, a join, another variable, which keeps its own,
// the variable itself, a member's result), each beside the same text built with `s := s + t`:
// both forms leave the same texts; constants and variables stored into variables (an empty
// constant among them) leave each its own text.
TEST(TextPrograms, AppendedTextsMatchTheJoinsStoredBack) {
  const ProgramRun run = RunProgram(LR"(
Option loose type
String g := "g"
String h := "g"
Class Box
Public
	String text
EndClass
Function Integer Add( String& s, String t )
	s += t + "."
	Return s.GetLength( )
EndFunc
Function Integer Join( String& s, String t )
	s := s + ( t + "." )
	Return s.GetLength( )
EndFunc
Function Integer main( )
	String a := ""
	String b := ""
	String other := "o"
	Box p
	Box q
	Array xs
	Array ys
	xs[0] := "x"
	ys[0] := "x"
	Hash hs
	Hash ks
	hs["k"] := "h"
	ks["k"] := "h"
	String c := "c"
	String d := "c"
	String& v := c
	Integer n := 0
	Integer i := 0
	While i < 30
		String word := "w" + ( i % 4 ).Format( )
		a += word
		b := b + word
		a += ","
		b := b + ","
		a += other
		b := b + other
		g += other.Left( 1 ) + word
		h := h + ( other.Left( 1 ) + word )
		p.text += word.Middle( 1 )
		q.text := q.text + word.Middle( 1 )
		xs[0] += word
		ys[0] := ys[0] + word
		hs["k"] += word
		ks["k"] := ks["k"] + word
		v += word
		d := d + word
		n += Add( a, word ) - Join( b, word )
		If i % 10 == 0
			a += a
			b := b + b
		EndIf
		a += ( i * 5 ).Format( 16 )
		b := b + ( i * 5 ).Format( 16 )
		String mark := "m"
		mark += "!"
		a += mark
		b := b + "m!"
		mark := ""
		a += mark
		String before := other
		other := word
		other += "+"
		word := before
		word += word
		i += 1
	EndWhile
	Trace( a )
	Trace( ( a == b ).Format( ) + " " + ( g == h ).Format( ) + " " + ( p.text == q.text ).Format( ) + " " + ( xs[0] == ys[0] ).Format( ) + " " + ( hs["k"] == ks["k"] ).Format( ) + " " + ( c == d ).Format( ) + " " + n.Format( ) + " " + other )
	Trace( g.Right( 6 ) + " " + p.text.Right( 4 ) + " " + xs[0].Right( 4 ) + " " + hs["k"].Right( 4 ) + " " + c.Right( 4 ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  std::string a, other = "o", g = "g", c = "c";
  for (int i = 0; i < 30; ++i) {
    const std::string word = "w" + std::to_string(i % 4);
    a += word + "," + other + word + ".";
    g += other.substr(0, 1) + word;
    c += word;
    if (i % 10 == 0) a += a;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%X", i * 5);
    a += digits;
    a += "m!";
    other = word + "+";
  }
  ASSERT_EQ(run.trace.size(), 3u) << run.Describe();
  EXPECT_EQ(run.trace[0], a);
  EXPECT_EQ(run.trace[1], "-1 -1 -1 -1 -1 -1 0 " + other);
  EXPECT_EQ(run.trace[2], g.substr(g.size() - 6) + " 2301 w0w1 w0w1 " + c.substr(c.size() - 4));
}

// An append past the length limit fails as the join stored back fails, at its own line, and
// the variable keeps the text it had.
TEST(TextPrograms, AnAppendPastTheLengthLimitFailsAsTheJoinDoes) {
  const wchar_t *program = LR"(
Option loose type
Function Integer main( )
	String s := ""
	String t := "abcdef"
	Integer i := 0
	While i < 100
		Trace( s.GetLength( ).Format( ) )
		APPEND
		i += 1
	EndWhile
	Return 0
EndFunc
)";
  SSystem::ScriptLimits limits;
  limits.maxStringUnits = 20;
  SSystem::SetScriptLimits(limits);
  std::vector<ProgramRun> runs;
  for (const wchar_t *append : {L"s += \"abcdef\"", L"s := s + \"abcdef\"", L"s += t", L"s := s + t",
                                L"s := ( s + \"\" ) + \"abcdef\""}) {
    std::wstring source = program;
    source.replace(source.find(L"APPEND"), 6, append);
    runs.push_back(RunProgram(source));
  }
  SSystem::SetScriptLimits(SSystem::ScriptLimits{});
  for (const ProgramRun &run : runs) {
    EXPECT_NE(run.failure.find("メモリが不足しています。"), std::string::npos) << run.Describe();
    EXPECT_EQ(run.trace, (Lines{"0", "6", "12", "18"})) << run.Describe();
  }
  ASSERT_EQ(runs.size(), 5u);
  for (const ProgramRun &run : runs) EXPECT_EQ(run.failure, runs[3].failure);
}

// A variable's text joined with a constant or another variable's is made in one step where it
// fits a given-back String's room: a join past the length limit still fails as the join, before
// anything reads it, and one at the limit holds both texts.
TEST(TextPrograms, AJoinFromAVariablePastTheLengthLimitFailsBeforeItIsRead) {
  const wchar_t *program = LR"(
Option loose type
Function Integer main( )
	String s := "abcdefghijklmnop"
	String t := "wxyz"
	Trace( s + "abcd" )
	Trace( s + t )
	Trace( t + s )
	JOIN
	Trace( "after" )
	Return 0
EndFunc
)";
  SSystem::ScriptLimits limits;
  limits.maxStringUnits = 20;
  SSystem::SetScriptLimits(limits);
  std::vector<ProgramRun> runs;
  for (const wchar_t *join : {L"Trace( s + \"abcde\" )", L"Trace( t + s + \"a\" )", L"Trace( s + s )",
                              L"If s + \"abcde\" == t\n\t\tTrace( t )\n\tEndIf",
                              L"If t + s + \"a\" == t\n\t\tTrace( t )\n\tEndIf"}) {
    std::wstring source = program;
    source.replace(source.find(L"JOIN"), 4, join);
    runs.push_back(RunProgram(source));
  }
  SSystem::SetScriptLimits(SSystem::ScriptLimits{});
  for (const ProgramRun &run : runs) {
    EXPECT_EQ(run.failure, "main: メモリが不足しています。") << run.Describe();
    EXPECT_EQ(run.trace, (Lines{"abcdefghijklmnopabcd", "abcdefghijklmnopwxyz", "wxyzabcdefghijklmnop"}))
        << run.Describe();
  }
}

// A String constant on the right of `+` beside the same text held in a variable, on the left
// every kind of text (a local, a global, a class object's member, an Array's and a Hash's
// element, a reference parameter, a declared reference, a join, a member's result): the same
// texts, and the variables on the left keep their own.
TEST(TextPrograms, ConstantsJoinedOnTheRightMatchTheSameTextFromAVariable) {
  const ProgramRun run = RunProgram(LR"(
Option loose type
String g := "g"
Class Box
Public
	String text
EndClass
Function String Both( String& s, String comma )
	String x := s + ","
	String y := s + comma
	Return x + "|" + y + "|" + s
EndFunc
Function Integer main( )
	String comma := ","
	String none := ""
	String a := "a"
	Box p
	p.text := "p"
	Array xs
	xs[0] := "x"
	Hash hs
	hs["k"] := "h"
	String& v := a
	String made := ""
	Integer same := 0
	Integer i := 0
	While i < 12
		String w := "w" + i.Format( )
		String l1 := a + ","
		String l2 := a + comma
		String g1 := g + ","
		String g2 := g + comma
		String p1 := p.text + ","
		String p2 := p.text + comma
		String x1 := xs[0] + ","
		String x2 := xs[0] + comma
		String h1 := hs["k"] + ","
		String h2 := hs["k"] + comma
		String v1 := v + ","
		String v2 := v + comma
		String j1 := w + "-" + a + "," + ( i * 3 ).Format( ) + "," + w.Left( 1 ) + ""
		String j2 := w + "-" + a + comma + ( i * 3 ).Format( ) + comma + w.Left( 1 ) + none
		If l1 == l2 && g1 == g2 && p1 == p2 && x1 == x2 && h1 == h2 && v1 == v2 && j1 == j2
			same += 1
		EndIf
		made := made + j1 + ";"
		a := a + w.Right( 1 )
		g := g + "."
		p.text := p.text + w.Right( 1 )
		xs[0] := xs[0] + "x"
		hs["k"] := hs["k"] + "h"
		i += 1
	EndWhile
	Trace( same.Format( ) + " " + a + " " + g + " " + p.text + " " + xs[0] + " " + hs["k"] + " " + v )
	Trace( made )
	Trace( Both( a, comma ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  std::string a = "a", g = "g", p = "p", x = "x", h = "h", made;
  for (int i = 0; i < 12; ++i) {
    const std::string w = "w" + std::to_string(i);
    made += w + "-" + a + "," + std::to_string(i * 3) + "," + w.substr(0, 1) + ";";
    a += w.substr(w.size() - 1);
    g += ".";
    p += w.substr(w.size() - 1);
    x += "x";
    h += "h";
  }
  EXPECT_EQ(run.trace, (Lines{"12 " + a + " " + g + " " + p + " " + x + " " + h + " " + a, made,
                              a + ",|" + a + ",|" + a}))
      << run.Describe();
}
