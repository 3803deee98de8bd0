// Whole programs that call the members of Strings, Integers, Reals and Hashes in loops, with
// temporaries and references to locals as receivers and arguments: the argument objects of one
// call are used again by the next ones, and each call site sees its member many times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"
#include "system/memory/script_limits.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;
using Lines = std::vector<std::string>;

namespace {

// A row's traced line on one pass: the run's answer, the separator, the member's own answer.
// The two must agree; the run's answer is given back (empty when the line has no separator).
std::string AgreedAnswer(const std::string &line, char separator, long long pass, size_t row) {
  const size_t at = line.find(separator);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no '" << separator << "' in " << line;
    return std::string();
  }
  EXPECT_EQ(line.substr(0, at), line.substr(at + 1)) << "pass " << pass << ", row " << row;
  return line.substr(0, at);
}


std::string Hex(long long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%llX", value);
  return text;
}

}  // namespace

TEST(ValueMemberPrograms, TemporaryArgumentsAndReceiversKeepTheirValues) {
  const ProgramRun run = RunProgram(LR"(
Function Integer main( )
	Hash seen
	Integer sum := 0
	String joined := ""
	Integer i := 0
	While i < 300
		String line := "k" + ( i % 40 ).Format( ) + "=" + ( i * 3 ).Format( 16 )
		Integer at := line.Find( "=" )
		String key := line.Left( at )
		If seen.IsEmpty( key )
			seen[key] := i
		EndIf
		sum += line.Middle( at + 1 ).GetLength( ) * 1000 + ( "x" + key ).Find( key.Right( 1 ), at - 1 )
		sum += ( i ).TestBit( 3 ) + key.Compare( line.Left( 2 ) )
		Real r := i
		sum += ( r * 4.0 ).Sqrt( ).Floor( )
		i += 1
	EndWhile
	i := 0
	While i < seen.GetLength( )
		joined += seen.GetTagName( i ).Middle( 1 ) + ","
		i += 7
	EndWhile
	Trace( sum.Format( ) + " " + seen.GetLength( ).Format( ) + " " + joined )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  long long sum = 0;
  std::map<std::string, int> seen;
  for (int i = 0; i < 300; ++i) {
    const std::string key = "k" + std::to_string(i % 40);
    const std::string line = key + "=" + Hex(i * 3);
    const size_t at = line.find('=');
    seen.emplace(key, i);
    const std::string marked = "x" + key;
    const size_t found = marked.find(key.substr(key.size() - 1), at - 1);
    sum += static_cast<long long>(line.size() - at - 1) * 1000 +
           (found == std::string::npos ? -1 : static_cast<long long>(found));
    sum += ((i >> 3) & 1 ? -1 : 0) + (key == line.substr(0, 2) ? 0 : key.compare(line.substr(0, 2)) > 0 ? 1 : -1) *
                                         (key.size() > 2 ? static_cast<long long>(key[2]) : 0);
    sum += static_cast<long long>(std::floor(std::sqrt(i * 4.0)));
  }
  std::string joined;
  std::vector<std::string> keys;
  for (const auto& [key, first] : seen) keys.push_back(key);
  for (size_t i = 0; i < keys.size(); i += 7) joined += keys[i].substr(1) + ",";
  EXPECT_EQ(run.trace, (Lines{std::to_string(sum) + " " + std::to_string(seen.size()) + " " + joined}));
}

// String.Call hands its arguments to the function it names, which reads them once it runs:
// they stay where the call put them.
TEST(ValueMemberPrograms, CallByNameKeepsTheArgumentsForTheFunction) {
  const ProgramRun run = RunProgram(LR"(
Function Integer Twice( Integer v, String tag )
	Return v * 2 + tag.GetLength( )
EndFunc
Function Integer main( )
	String name := "Twice"
	Integer sum := 0
	Integer i := 0
	While i < 50
		sum += name.Call( i + 1, "t" + i.Format( ) )
		i += 1
	EndWhile
	Trace( sum.Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  long long sum = 0;
  for (int i = 0; i < 50; ++i) sum += (i + 1) * 2 + 1 + static_cast<long long>(std::to_string(i).size());
  EXPECT_EQ(run.trace, (Lines{std::to_string(sum)}));
}

// Literal texts read where the image holds them: a literal passed as a parameter and changed
// there in place (MakeUpper, SetChar, the reversing minus, an append), the minus on a literal
// itself, a literal longer than a
// pooled String's spare room, and the same literals loaded again on the next round, which must
// still read as written in the source.
TEST(ValueMemberPrograms, LiteralsChangedInPlaceLeaveTheirConstantAlone) {
  const ProgramRun run = RunProgram(LR"(
Function String Upper( String s )
	s.MakeUpper( )
	Return s
EndFunc
Function String Marked( String s )
	s.SetChar( 1, "*" )
	Return s
EndFunc
Function String Reversed( String s )
	Return -s
EndFunc
Function String Grown( String s )
	s += "!"
	Return s
EndFunc
Function Integer main( )
	Integer i := 0
	While i < 3
		Trace( Upper( "abc" ) + " " + Marked( "xyz" ) + " " + Reversed( "pqr" ) + " " + Grown( "hi" ) + " " + -"pqr" + " " + "abc" + "xyz" + "pqr" + "hi" )
		String long := Grown( "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789" )
		Trace( long.GetLength( ).Format( ) + long.Right( 3 ) + "0123456789".Right( 2 ) )
		i += 1
	EndWhile
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  const std::string round = "ABC x*z rqp hi! rqp abcxyzpqrhi";
  const std::string longRound = "28189!89";
  EXPECT_EQ(run.trace, (Lines{round, longRound, round, longRound, round, longRound}));
}

// Many member sites of Strings, Integers and Reals in one loop, far more than there are slots
// for remembered calls, so that some share a slot: each site keeps its own member.
TEST(ValueMemberPrograms, EachSiteKeepsItsOwnMember) {
  // Each site's expression on s ("item" and the round's number), i and r (i as a Real), and
  // what it gives.
  struct Site {
    const wchar_t *expression;
    long long (*value)(int i);
  };
  static const Site kSites[] = {
      {L"s.GetLength( )", [](int i) { return 4LL + static_cast<long long>(std::to_string(i).size()); }},
      {L"s.Find( \"e\" )", [](int) { return 2LL; }},
      {L"s.Left( 3 ).GetLength( )", [](int) { return 3LL; }},
      {L"s.Right( 2 ).GetLength( )", [](int) { return 2LL; }},
      {L"s.Middle( 1 ).GetLength( )", [](int i) { return 3LL + static_cast<long long>(std::to_string(i).size()); }},
      {L"( i + 11 ).Abs( )", [](int i) { return i + 11LL; }},
      {L"( i * 5 + 300 ).Format( 16 ).GetLength( )", [](int i) { return i * 5 + 300 >= 0x1000 ? 4LL : 3LL; }},
      {L"s.Replace( \"t\", \"tt\" ).GetLength( )", [](int i) { return 5LL + static_cast<long long>(std::to_string(i).size()); }},
      {L"( r * 2.0 ).Floor( )", [](int i) { return 2LL * i; }},
      {L"s.Find( \"m\", 1 )", [](int) { return 3LL; }},
  };
  constexpr int kStatements = 70;
  std::wstring program = LR"(
Function Integer main( )
	Integer sum := 0
	Integer i := 0
	While i < 12
		String s := "item" + i.Format( )
		Real r := i
)";
  for (int k = 0; k < kStatements; ++k) {
    program += L"\t\tsum := ( sum * 31 + " + std::wstring(kSites[(k * 7) % std::size(kSites)].expression) + L" ) % 1000003\n";
  }
  program += LR"(		i += 1
	EndWhile
	Trace( sum.Format( ) )
	Return 0
EndFunc
)";
  const ProgramRun run = RunProgram(program);
  ASSERT_TRUE(run.Ok()) << run.Describe();
  long long sum = 0;
  for (int i = 0; i < 12; ++i) {
    for (int k = 0; k < kStatements; ++k) sum = (sum * 31 + kSites[(k * 7) % std::size(kSites)].value(i)) % 1000003;
  }
  EXPECT_EQ(run.trace, (Lines{std::to_string(sum)}));
}

// A member that fails at a site already remembered (a Hash asked with a Real after texts and
// numbers): the run stops with the member's own message, after the rounds before it, and the
// arguments of the failed call are given back with the context (a leak or a second release
// shows under the sanitizers).
TEST(ValueMemberPrograms, AMemberFailingAtARememberedSiteStopsWithItsMessage) {
  const ProgramRun run = RunProgram(LR"(
Function Integer main( )
	Hash h
	h["a"] := 1
	Array keys
	keys.Push( "a" )
	keys.Push( "b" )
	keys.Push( 0 )
	keys.Push( 2.5 )
	Integer i := 0
	While i < 4
		Trace( ( i * 10 + h.IsEmpty( keys[i] ) ).Format( ) )
		i += 1
	EndWhile
	Return 0
EndFunc
)");
  EXPECT_EQ(run.trace, (Lines{"0", "9", "20"})) << run.Describe();
  EXPECT_NE(run.failure.find("指標は整数、または文字列でなければなりません。"), std::string::npos) << run.Describe();
}

// String members called on variables with number arguments in loops, each site many times:
// the receiver a local or a reference parameter (and its String replaced between rounds), the
// arguments constants, locals, Int8 locals and worked-out values, one or two of them, and a
// site whose receiver is a worked-out text. Every call gives what the member gives.
TEST(ValueMemberPrograms, MembersOfVariablesWithNumberArgumentsGiveTheirValues) {
  const ProgramRun run = RunProgram(LR"(
Function Integer Scan( String& text, Integer from )
	Integer sum := 0
	Integer i := from
	While i < text.GetLength( )
		sum := ( sum * 7 + text.Char( i ) ) % 1000003
		i += 1
	EndWhile
	Return sum
EndFunc
Function Integer main( )
	String s := "a[b](c)*d*"
	Integer at := 0
	Int8 small := 2
	While at < 10
		Integer n := 3
		Trace( s.Middle( at, n - 1 ) + "|" + s.Char( at ).Format( ) + "|" + s.Char( small ).Format( ) + "|" + s.Char( 1 ).Format( ) + "|" + s.Left( at ) + "|" + ( s + "!" ).Char( at + 1 ).Format( ) )
		at += 1
	EndWhile
	String t := "xyz"
	Integer r := 0
	While r < 3
		Trace( Scan( s, r ).Format( ) + " " + Scan( t, r ).Format( ) )
		s := s.Middle( 1 )
		r += 1
	EndWhile
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  auto scan = [](const std::string &text, size_t from) {
    long long sum = 0;
    for (size_t i = from; i < text.size(); ++i) sum = (sum * 7 + static_cast<unsigned char>(text[i])) % 1000003;
    return std::to_string(sum);
  };
  Lines expected;
  std::string s = "a[b](c)*d*";
  const std::string bang = s + "!";
  for (size_t at = 0; at < 10; ++at) {
    expected.push_back(s.substr(at, 2) + "|" + std::to_string(static_cast<int>(s[at])) + "|" +
                       std::to_string(static_cast<int>(s[2])) + "|" + std::to_string(static_cast<int>(s[1])) + "|" +
                       s.substr(0, at) + "|" + std::to_string(static_cast<int>(bang[at + 1])));
  }
  for (size_t r = 0; r < 3; ++r) {
    expected.push_back(scan(s, r) + " " + scan("xyz", r));
    s = s.substr(1);
  }
  EXPECT_EQ(run.trace, expected);
}

// A String's Char and GetLength answered inside the number steps around them: compared at once
// (in `&&` and `||` chains too), stored, added into sums, on a local, a reference parameter, a
// global and the this object's member, at indexes before, inside and past the text, without an
// index, on an empty String and on texts replaced between rounds; another member at such a site
// (`s.Left( i )`) still gives its text.
TEST(ValueMemberPrograms, CharAndLengthAnswerWhereTheirNumbersAreUsed) {
  const ProgramRun run = RunProgram(LR"(
String word := "k*m"
Class Line
Public
	String name
	Function Integer Marks( )
		Integer n := 0
		Integer i := 0
		While i < name.GetLength( )
			If name.Char( i ) == 42
				n += 1
			EndIf
			i += 1
		EndWhile
		Return n
	EndFunc
EndClass
Function Integer Fold( String& text, Integer from )
	Integer sum := 0
	Integer i := from
	While i < text.GetLength( ) + 2 && text.Char( i - 1 ) != 93
		sum := ( sum * 7 + text.Char( i ) + text.GetLength( ) * text.Char( ) ) % 1000003
		i += 1
	EndWhile
	Return sum
EndFunc
Function Integer main( )
	String s := "a*b[c]d*"
	Line l
	Integer r := 0
	While r < 4
		l.name := s + word
		Integer i := -2
		Integer seen := 0
		Integer check := 0
		String lefts := ""
		While i < s.GetLength( ) + 2
			Integer c := s.Char( i )
			If s.Char( i ) == 42 || c == 91 || word.Char( i ) >= 109
				seen += 1
			EndIf
			check := ( check * 31 + c + s.Char( i + 1 ) ) % 1000003
			lefts += s.Left( i ) + "|"
			i += 1
		EndWhile
		Trace( seen.Format( ) + " " + check.Format( ) + " " + Fold( s, r ).Format( ) + " " + l.Marks( ).Format( ) + " " + lefts )
		s := s.Middle( 1 )
		r += 1
	EndWhile
	String empty := ""
	Trace( ( empty.GetLength( ) * 10 + empty.Char( 0 ) + empty.Char( ) ).Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  auto at = [](const std::string &text, long long i) -> long long {
    return i >= 0 && static_cast<size_t>(i) < text.size() ? static_cast<unsigned char>(text[static_cast<size_t>(i)]) : 0;
  };
  const std::string word = "k*m";
  std::string s = "a*b[c]d*";
  Lines expected;
  for (long long r = 0; r < 4; ++r) {
    const long long length = static_cast<long long>(s.size());
    long long seen = 0, check = 0;
    std::string lefts;
    for (long long i = -2; i < length + 2; ++i) {
      const long long c = at(s, i);
      if (c == 42 || c == 91 || at(word, i) >= 109) ++seen;
      check = (check * 31 + c + at(s, i + 1)) % 1000003;
      // A negative count reads as a large one: the whole text.
      lefts += (i < 0 ? s : s.substr(0, static_cast<size_t>(std::min(i, length)))) + "|";
    }
    long long fold = 0;
    for (long long i = r; i < length + 2 && at(s, i - 1) != 93; ++i) fold = (fold * 7 + at(s, i) + length * at(s, 0)) % 1000003;
    const std::string name = s + word;
    long long marks = 0;
    for (char ch : name) marks += ch == '*';
    expected.push_back(std::to_string(seen) + " " + std::to_string(check) + " " + std::to_string(fold) + " " +
                       std::to_string(marks) + " " + lefts);
    s = s.substr(1);
  }
  expected.push_back("0");
  EXPECT_EQ(run.trace, expected);
}

// A step after a Char that the run cannot take (a division by the 0 it answers past the text)
// fails as the division's own step: the rounds before it traced, the Integer's error.
TEST(ValueMemberPrograms, ADivisionByACharsZeroIsStillTheDivisionsError) {
  const ProgramRun run = RunProgram(LR"(
Function Integer main( )
	String s := "ab"
	Integer i := 0
	Integer q := 0
	While i < 3
		q := 9800 / s.Char( i ) + q
		Trace( q.Format( ) )
		i += 1
	EndWhile
	Return 0
EndFunc
)");
  EXPECT_EQ(run.trace, (Lines{"101", "201"})) << run.Describe();
  EXPECT_NE(run.failure.find("零除算エラー"), std::string::npos) << run.Describe();
}

// Members called on variables with variables for arguments, each site many times: a Hash asked
// with String locals and a reference parameter, a String searched for another String variable,
// and an Integer variable a member writes its answer into (NextToken's kind), which is the
// variable itself, not a copy.
TEST(ValueMemberPrograms, VariableArgumentsAreTheVariablesThemselves) {
  const ProgramRun run = RunProgram(LR"(
Function Integer Known( Hash& h, String& key )
	Return h.IsEmpty( key )
EndFunc
Function Integer main( )
	Hash counts
	String text := "ab + cd - ef *"
	Integer kind := -5
	Integer i := 0
	While i < 6
		String token := text.NextToken( kind )
		String key := "k" + ( i % 4 ).Format( )
		Integer was := counts.IsEmpty( key )
		If counts.IsEmpty( key )
			counts[key] := 1
		Else
			counts[key] += 1
		EndIf
		String tail := text.Middle( text.Find( token ) )
		Trace( token + " " + kind.Format( ) + " " + was.Format( ) + " " + Known( counts, key ).Format( ) + " " + Known( counts, tail ).Format( ) + " " + tail.GetLength( ).Format( ) )
		i += 1
	EndWhile
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"ab 0 -1 0 -1 14", "+ 1 -1 0 -1 11", "cd 0 -1 0 -1 9", "- 1 -1 0 -1 6", "ef 0 0 0 -1 4",
                              "* 1 0 0 -1 1"}));
}

// Members of worked-out Integers and Reals (`( i * 7 - 9 ).Format( )`) called by the run of
// number steps before them give what the same members give on a call's result, each site many
// times, with and without arguments.
TEST(ValueMemberPrograms, MembersOfWorkedOutNumbersGiveWhatTheyGiveOnResults) {
  const ProgramRun run = RunProgram(LR"(
Function Integer Id( Integer v )
	Return v
EndFunc
Function Real RId( Real v )
	Return v
EndFunc
Function Integer main( )
	Integer i := 0
	Real x := 0.75
	While i < 5
		Integer r := ( x * i - 1.5 ).Abs( ) * 4
		Integer q := RId( x * i - 1.5 ).Abs( ) * 4
		Trace( ( i * 7 - 9 ).Format( ) + " " + ( i * 1000 + 15 ).Format( 16 ) + " " + ( i - 2 ).Abs( ).Format( ) + " " + r.Format( ) )
		Trace( Id( i * 7 - 9 ).Format( ) + " " + Id( i * 1000 + 15 ).Format( 16 ) + " " + Id( i - 2 ).Abs( ).Format( ) + " " + q.Format( ) )
		i += 1
	EndWhile
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  ASSERT_EQ(run.trace.size(), 10u) << run.Describe();
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(run.trace[2 * i], run.trace[2 * i + 1]) << i;
    const int n = static_cast<int>(i);
    EXPECT_EQ(run.trace[2 * i], std::to_string(n * 7 - 9) + " " + Hex(n * 1000 + 15) + " " + std::to_string(std::abs(n - 2)) +
                                    " " + std::to_string(static_cast<int>(std::fabs(0.75 * n - 1.5) * 4)));
  }
}

// A remembered member that fails on a variable argument (a Hash asked with a Real local), caught
// every pass: each pass stops at the member with its own message, the same at the first call
// and the later ones, and the failed calls' arguments are given back (a leak or a second
// release shows under the sanitizers).
TEST(ValueMemberPrograms, AMemberFailingOnAVariableArgumentIsCaughtEveryPass) {
  const ProgramRun run = RunProgram(LR"(
Function Integer main( )
	Hash h
	h["a"] := 1
	Real r := 2.5
	String key := "a"
	Integer i := 0
	Integer caught := 0
	Integer found := 0
	While i < 4
		Try
			found += h.IsEmpty( key )
			Integer e := h.IsEmpty( r )
			found += 100
		Catch( Integer code, String text )
			caught += 1
			If i == 0 || i == 3
				Trace( text )
			EndIf
		EndTry
		i += 1
	EndWhile
	Trace( caught.Format( ) + " " + found.Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  ASSERT_EQ(run.trace.size(), 3u) << run.Describe();
  EXPECT_NE(run.trace[0].find("指標は整数、または文字列でなければなりません。"), std::string::npos) << run.Describe();
  EXPECT_EQ(run.trace[1], run.trace[0]);
  EXPECT_EQ(run.trace[2], "4 0");
}

// String constants handed to members with the numbers worked out beside them, each site many
// times (`row.Find( ",", a + 1 )`), the first pass before the site is remembered: a constant
// between numbers of a function's call or below a member's receiver is pushed as its load
// pushes it, and a member given a variable and a constant writes into the variable itself.
TEST(ValueMemberPrograms, StringConstantArgumentsBesideWorkedOutNumbers) {
  const ProgramRun run = RunProgram(LR"(
Function Integer Pick( Integer n, String s, Integer m )
	Return n * 100 + s.GetLength( ) * 10 + m
EndFunc
Function Integer main( )
	Hash h
	Array pieces
	Integer sum := 0
	String all := ""
	Integer i := 0
	While i < 6
		String row := "a" + i.Format( ) + ",bb,c" + ( i * 7 ).Format( ) + ",d"
		Integer a := row.Find( "," )
		Integer b := row.Find( ",", a + 1 )
		Integer c := row.Find( ",", b + 1 )
		String kept := row.Middle( c - c, a + 1 )
		kept += "!"
		String part := row.Right( 2 )
		part.MakeUpper( )
		Integer p := Pick( a + 1, "xyz", b )
		Integer q := Pick( a + 1, "w", row.Find( ",", c - 1 ) )
		h[row.Left( 2 )] := i
		sum += h.IsEmpty( "a" + i.Format( ) ) * 7
		row.Separate( pieces, "," )
		all += kept + row.Middle( b + 1, c - b - 1 ) + part + ","
		sum += a * 1000000 + b * 10000 + c * 100 + p + q
		i += 1
	EndWhile
	Trace( sum.Format( ) + " " + pieces.GetLength( ).Format( ) + pieces[6] + " " + all + " " + "x,y".Find( "," ).Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"12309122 24c7 a0,!c0,D,a1,!c7,D,a2,!c14,D,a3,!c21,D,a4,!c28,D,a5,!c35,D, 1"}))
      << run.Describe();
}

// A Hash's elements by String keys read and stored inside the runs of number steps, each site
// many times: a count by a String variable, a sum by a key read on both sides, a constant key,
// a key absent until the pass that adds it, elements that hold text (the store leaves the
// number path after the key was entered), the same key on both sides of another Hash, and
// a Hash reached by a reference parameter.
TEST(ValueMemberPrograms, HashElementsByStringKeysInsideNumberRuns) {
  const ProgramRun run = RunProgram(LR"(
Option loose type
Function Integer Bump( Hash& h, String& key )
	h[key] += 10
	Return h[key]
EndFunc
Function Integer main( )
	Hash counts
	Hash total
	Hash names
	Integer bumped := 0
	counts["all"] := 0
	Integer i := 0
	While i < 12
		String word := "w" + ( i % 3 ).Format( )
		If counts.IsEmpty( word )
			counts[word] := 0
			total[word] := 0.5
			names[word] := "n"
		EndIf
		counts[word] += 1
		total[word] := total[word] + i * 0.25
		counts["all"] += 2
		names[word] += word
		If i == 7
			counts["late"] := 100
		EndIf
		If i >= 7
			counts["late"] -= i
		EndIf
		bumped += Bump( counts, word )
		i += 1
	EndWhile
	Trace( counts["w0"].Format( ) + " " + counts["w1"].Format( ) + " " + counts["w2"].Format( ) + " " + counts["all"].Format( ) + " " + counts["late"].Format( ) + " " + bumped.Format( ) )
	Integer t0 := total["w0"] * 4
	Integer t2 := total["w2"] * 4
	Trace( t0.Format( ) + " " + t2.Format( ) + " " + names["w1"] + " " + counts.GetLength( ).Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"44 44 44 24 55 330", "20 28 nw1w1w1w1 5"})) << run.Describe();
}

// Worked-out Integer arguments handed to remembered members by the runs before them, each site
// many times, beside the same calls with each argument through a function's result (the step by
// step path): one and two of them, a Real among them, and a member failing with two of them,
// caught every pass (its arguments kept for the failed step, then given back to the pools: an
// argument that was never the pool's own breaks the pool's later temporaries or its deletion).
TEST(ValueMemberPrograms, WorkedOutIntegerArgumentsGiveWhatResultsGive) {
  const ProgramRun run = RunProgram(LR"(
Option loose type
Function Integer Id( Integer v )
	Return v
EndFunc
Function Integer Pick( Integer n, String t )
	Return n * 10 + t.GetLength( )
EndFunc
Function Integer main( )
	String s := "abcdefghij"
	Real r := 1.5
	Integer i := 0
	Integer caught := 0
	Integer sum := 0
	While i < 8
		Trace( s.Middle( i % 5 + 1, i % 3 + 1 ) + s.Right( i % 4 + 1 ) + s.Find( "e", i % 6 ).Format( ) + s.Middle( r * 2.0, i + 1 ) + ( i * 3 ).Format( 16 ) )
		Trace( s.Middle( Id( i % 5 + 1 ), Id( i % 3 + 1 ) ) + s.Right( Id( i % 4 + 1 ) ) + s.Find( "e", Id( i % 6 ) ).Format( ) + s.Middle( r * 2.0, Id( i + 1 ) ) + Id( i * 3 ).Format( 16 ) )
		Try
			Trace( s.Left( i + 1, i + 2 ) )
		Catch( Integer code, String text )
			caught += 1
			If i == 0 || i == 7
				Trace( text )
			EndIf
		EndTry
		Integer a := Pick( i * 1000 + 7, s.Middle( i % 4 + 1, i % 2 + 1 ) )
		Integer b := Pick( a + 3, s.Middle( i % 3 + 2, i % 5 + 1 ) ) + s.Find( "h", i % 9 )
		sum := sum + a % 97 + b % 89
		i += 1
	EndWhile
	Trace( caught.Format( ) + " " + sum.Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  const std::string s = "abcdefghij";
  const std::string failure = "String::Left の呼び出し\n関数の引数の数が一致しません。";
  Lines expected;
  long long sum = 0;
  for (int i = 0; i < 8; ++i) {
    const size_t e = s.find('e', static_cast<size_t>(i % 6));
    const std::string line = s.substr(static_cast<size_t>(i % 5 + 1), static_cast<size_t>(i % 3 + 1)) +
                             s.substr(s.size() - static_cast<size_t>(i % 4 + 1)) +
                             (e == std::string::npos ? "-1" : std::to_string(e)) +
                             s.substr(3, static_cast<size_t>(i + 1)) + Hex(i * 3);
    expected.push_back(line);
    expected.push_back(line);
    if (i == 0 || i == 7) expected.push_back("");  // the failure's text, compared below
    const long long a = (i * 1000 + 7) * 10 + (i % 2 + 1);
    const long long b = (a + 3) * 10 + (i % 5 + 1) + static_cast<long long>(s.find('h', static_cast<size_t>(i % 9)));
    sum += a % 97 + b % 89;
  }
  expected.push_back("8 " + std::to_string(sum));
  ASSERT_EQ(run.trace.size(), expected.size()) << run.Describe();
  for (size_t k = 0; k < expected.size(); ++k) {
    if (expected[k].empty()) {
      EXPECT_EQ(run.trace[k].rfind(failure, 0), 0u) << run.trace[k];
    } else {
      EXPECT_EQ(run.trace[k], expected[k]) << "line " << k;
    }
  }
}

// String constants handed to remembered members by the runs before them, each site many times
// and several constants at one site (`s.Replace( ",", "-" )`): every call reads its own
// constants' text, whatever the call before it at that argument had. A remembered member that
// fails with two constants as its arguments (a replacement past the length limit), caught every
// pass from the fourth on, keeps copies of its own for the failed step (the list's copies are
// deleted with the next call's arguments: a constant handed on as the context's own String would
// be deleted with them and read after), and the calls after it read their constants as before.
TEST(ValueMemberPrograms, StringConstantArgumentsReadTheirOwnTextEveryCall) {
  const SSystem::ScriptLimits saved = SSystem::GetScriptLimits();
  SSystem::ScriptLimits small = saved;
  small.maxStringUnits = 64;
  SSystem::SetScriptLimits(small);
  const ProgramRun run = RunProgram(LR"(
Function Integer main( )
	String s := "a,b;c,d;e"
	String grown := "a,b"
	Hash h
	h["k"] := 1
	Integer i := 0
	Integer caught := 0
	Integer sum := 0
	String made := ""
	While i < 6
		Integer a := s.Find( ",", i % 3 )
		Integer b := s.Find( ";", i % 6 + 2 )
		String r := s.Replace( ",", "-" )
		String t := r.Replace( ";", "" )
		made += s.Middle( a + 1, 1 ) + r.Left( 3 ) + t.Right( 2 )
		sum += s.Compare( "a,b;c,d;e" ) == 0
		sum += h.IsEmpty( "k" ) * 100 + h.IsEmpty( "q" ) * 1000
		grown += ",,,,"
		Try
			sum += grown.Replace( ",", "<-->" ).GetLength( ) * 100000
		Catch( Integer code, String text )
			caught += 1
			If i == 3 || i == 5
				Trace( text )
			EndIf
		EndTry
		sum += a * 10 + b + s.Find( "d;", i )
		i += 1
	EndWhile
	Trace( caught.Format( ) + " " + sum.Format( ) + " " + made )
	Return 0
EndFunc
)");
  SSystem::SetScriptLimits(saved);
  ASSERT_TRUE(run.Ok()) << run.Describe();
  const std::string s = "a,b;c,d;e";
  auto find = [&](const std::string &what, size_t from) {
    const size_t at = s.find(what, from);
    return at == std::string::npos ? -1LL : static_cast<long long>(at);
  };
  long long sum = 0;
  std::string made;
  for (int i = 0; i < 6; ++i) {
    const long long a = find(",", static_cast<size_t>(i % 3)), b = find(";", static_cast<size_t>(i % 6 + 2));
    made += s.substr(static_cast<size_t>(a + 1), 1) + "a-b" + "de";
    // A truth is -1: the comparison's and IsEmpty's of the absent key.
    sum += -1 - 1000 + a * 10 + b + find("d;", static_cast<size_t>(i));
    // "a,b" and four more commas a pass, each comma replaced by four units.
    const long long commas = 1 + 4 * (i + 1), replaced = 3 + 4 * (i + 1) + 3 * commas;
    if (replaced <= 64) sum += replaced * 100000;
  }
  ASSERT_EQ(run.trace.size(), 3u) << run.Describe();
  // The limit's message at the call's own position, the same every pass.
  const std::string failure = "メモリが不足しています。 (ip=";
  EXPECT_EQ(run.trace[0].rfind(failure, 0), 0u) << run.trace[0];
  EXPECT_EQ(run.trace[1], run.trace[0]);
  EXPECT_EQ(run.trace[2], "3 " + std::to_string(sum) + " " + made);
}

// A String member that answers an Integer (Find, Compare) called as a step of the run around
// it, which goes on with the answer (`from := words.Find( ",", from ) + 1`, `If s.Find( ";" ) >=
// 0`), each site many times and the first pass before the site is remembered, beside the same
// expressions with the call's answer through a function's result: the same values every pass.
// Where a step after such a call leaves the number path (a division by zero, by a constant or
// by a variable, a Real stored into an Integer), the statement runs step by step, with the
// step's own message at its own position, the same on the first pass as on the later ones.
// Members that answer a text, or take an element, are called where the run stops as before, and
// Char with one argument too many fails as the member fails.
TEST(ValueMemberPrograms, IntegerMembersAsStepsOfTheirRun) {
  const ProgramRun run = RunProgram(LR"(
Option loose type
Function Integer Id( Integer v )
	Return v
EndFunc
Function Integer main( )
	String words := "sun,river,stone,apple,night,"
	Array at
	at[0] := 2
	Integer zero := 0
	Integer i := 0
	Integer sum := 0
	Integer same := 0
	While i < 5
		Integer from := 0
		Integer slow := 0
		Integer j := 0
		While j < i
			from := words.Find( ",", from ) + 1
			slow := Id( words.Find( ",", slow ) ) + 1
			j += 1
		EndWhile
		same += from == slow
		Integer n := words.Compare( "sun" ) * 2 + words.CompareLeft( "sun" ) + words.Find( "o", at[0] ) * 1000
		Integer m := Id( words.Compare( "sun" ) ) * 2 + Id( words.CompareLeft( "sun" ) ) + Id( words.Find( "o", at[0] ) ) * 1000
		same += n == m
		If words.Find( "ap", from ) >= 0 && words.Find( "zz" ) < 0
			sum += 1
		EndIf
		String piece := words.Middle( from, words.Find( ",", from ) - from )
		sum += piece.GetLength( ) * 100 + from * 10000
		Integer half := words.Find( "t", from ) * 1.5
		Integer halfSlow := Id( words.Find( "t", from ) ) * 1.5
		same += half == halfSlow
		sum += half
		Try
			sum += words.Find( "," ) / 0
		Catch( Integer code, String text )
			If i == 0 || i == 3
				Trace( text )
			EndIf
		EndTry
		Try
			sum += words.Find( "," ) % zero
		Catch( Integer code, String text )
			If i == 0 || i == 3
				Trace( text )
			EndIf
		EndTry
		Try
			sum += words.Char( 1, 2 ) * 1000000
		Catch( Integer code, String text )
			If i == 0 || i == 3
				Trace( text )
			EndIf
		EndTry
		i += 1
	EndWhile
	Trace( same.Format( ) + " " + sum.Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  const std::string words = "sun,river,stone,apple,night,";
  long long sum = 0;
  for (int i = 0; i < 5; ++i) {
    size_t from = 0;
    for (int j = 0; j < i; ++j) from = words.find(',', from) + 1;
    if (words.find("ap", from) != std::string::npos) sum += 1;
    sum += static_cast<long long>(words.find(',', from) - from) * 100 + static_cast<long long>(from) * 10000;
    // The Real product stored into an Integer, rounded as the loose store rounds it.
    sum += std::llround(static_cast<double>(words.find('t', from)) * 1.5);
  }
  ASSERT_EQ(run.trace.size(), 7u) << run.Describe();
  // The first pass (the sites not remembered yet) and the fourth give the same messages, at the
  // same positions.
  EXPECT_NE(run.trace[0], run.trace[1]);
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(run.trace[k + 3], run.trace[k]);
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(run.trace[k].rfind("零除算エラー。", 0), 0u) << run.trace[k];
    EXPECT_NE(run.trace[k].find("(ip="), std::string::npos) << run.trace[k];
  }
  EXPECT_EQ(run.trace[2].rfind("String::Char の呼び出し\n関数の引数の数が一致しません。", 0), 0u) << run.trace[2];
  // A truth is -1: every one of the 15 comparisons held.
  EXPECT_EQ(run.trace[6], "-15 " + std::to_string(sum));
}

// A String's Find of a String constant or a String variable from an Integer start, answered by
// the run from the texts where they lie: every row beside the same call made through a
// function's argument (the member's own call) and the answer worked out here, each pass after
// the first with the site remembered. The rows cover an empty needle, a start at or past the
// end, a negative start, a start wider than 32 bits (its low 32 bits count), a needle longer
// than what is left, and arguments the run leaves to the member: an Integer needle (written
// out as text), a Real start worked out or in a variable, an element start.
TEST(ValueMemberPrograms, FindAnsweredInItsRunAsTheMemberAnswers) {
  struct Row {
    const wchar_t *expression;
    long long (*expected)(long long k);
  };
  static const std::string s = "sun,river,stone,apple,night,5";
  auto find = [](const std::string &needle, long long from) -> long long {
    const uint32_t start = static_cast<uint32_t>(static_cast<uint64_t>(from));
    if (start >= s.size()) return -1;
    const size_t at = s.find(needle, start);
    return at == std::string::npos ? -1 : static_cast<long long>(at);
  };
  static long long (*const kFind)(const std::string &, long long) = +find;
  const Row rows[] = {
      {L"s.Find( \"o\" )", [](long long) { return kFind("o", 0); }},
      {L"s.Find( \",\", k )", [](long long k) { return kFind(",", k); }},
      {L"s.Find( comma, k + 1 )", [](long long k) { return kFind(",", k + 1); }},
      {L"s.Find( none, k )", [](long long k) { return k; }},
      {L"s.Find( \"\", k * 10 )", [](long long k) { return k * 10 < 29 ? k * 10 : -1LL; }},
      {L"s.Find( \",\", k - 5 )", [](long long k) { return kFind(",", k - 5); }},
      {L"s.Find( \",\", big + k )", [](long long k) { return kFind(",", 4294967298LL + k); }},
      {L"s.Find( \"night,5x\" )", [](long long) { return -1LL; }},
      {L"s.Find( \"e\", k ) * 100 + s.Find( \"r\", k + 1 )",
       [](long long k) { return kFind("e", k) * 100 + kFind("r", k + 1); }},
      {L"s.Find( digit, k )", [](long long k) { return kFind("5", k); }},
      {L"s.Find( \",\", r + k )", [](long long k) { return kFind(",", 7 + k); }},
      {L"s.Find( \",\", r )", [](long long) { return kFind(",", 7); }},
      {L"s.Find( \",\", at[0] + k )", [](long long k) { return kFind(",", 2 + k); }},
  };
  std::wstring body;
  for (size_t n = 0; n < std::size(rows); ++n) {
    const std::wstring e = rows[n].expression;
    body += L"\t\tInteger v" + std::to_wstring(n) + L" := " + e + L"\n";
    body += L"\t\tInteger w" + std::to_wstring(n) + L" := Id( " + e + L" )\n";
    body += L"\t\tTrace( v" + std::to_wstring(n) + L".Format( ) + \" \" + w" + std::to_wstring(n) + L".Format( ) )\n";
  }
  const ProgramRun run = RunProgram(LR"(
Option loose type
Function Integer Id( Integer v )
	Return v
EndFunc
Function Integer main( )
	String s := "sun,river,stone,apple,night,5"
	String comma := ","
	String none := ""
	Integer digit := 5
	Real r := 7.0
	Integer big := 4294967298
	Array at
	at[0] := 2
	Integer i := 0
	While i < 4
		Integer k := i * 3
)" + body + LR"(		i += 1
	EndWhile
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  ASSERT_EQ(run.trace.size(), 4 * std::size(rows)) << run.Describe();
  for (long long i = 0; i < 4; ++i) {
    for (size_t n = 0; n < std::size(rows); ++n) {
      const std::string answer = AgreedAnswer(run.trace[static_cast<size_t>(i) * std::size(rows) + n], ' ', i, n);
      EXPECT_EQ(answer, std::to_string(rows[n].expected(i * 3))) << "pass " << i << ", row " << n;
    }
  }
}

// Left and Middle of a String variable by Integers, pushed by the run that works the arguments
// out: every row beside the same call with its arguments through a function's result (the
// member's own call) and the piece worked out here. Starts and counts past either end, negative
// and wider than 32 bits (their low 32 bits count), Middle without a count, entries the run
// pushes below the call, and arguments the run leaves to the member (a Real, a String
// variable, a String constant).
TEST(ValueMemberPrograms, LeftAndMiddleMadeByTheRunAsTheMemberMakesThem) {
  struct Row {
    const wchar_t *fast;
    const wchar_t *slow;
    std::string (*expected)(long long k);
  };
  static const std::string s = "sun,river,stone,apple,night,5";
  static std::string (*const kMiddle)(long long, long long) = [](long long start, long long count) {
    const uint32_t from = static_cast<uint32_t>(static_cast<uint64_t>(start));
    const int32_t n = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(count)));
    if (from >= s.size()) return std::string();
    if (n >= 0 && uint64_t{from} + static_cast<uint32_t>(n) <= s.size()) return s.substr(from, static_cast<size_t>(n));
    return s.substr(from);
  };
  static std::string (*const kLeft)(long long) = [](long long count) {
    return s.substr(0, std::min<uint64_t>(static_cast<uint32_t>(static_cast<uint64_t>(count)), s.size()));
  };
  const Row rows[] = {
      {L"s.Middle( k )", L"s.Middle( Id( k ) )", [](long long k) { return kMiddle(k, -1); }},
      {L"s.Middle( k, 4 )", L"s.Middle( Id( k ), Id( 4 ) )", [](long long k) { return kMiddle(k, 4); }},
      {L"s.Middle( k + 20, 15 )", L"s.Middle( Id( k + 20 ), Id( 15 ) )", [](long long k) { return kMiddle(k + 20, 15); }},
      {L"s.Middle( k - 4, 2 )", L"s.Middle( Id( k - 4 ), Id( 2 ) )", [](long long k) { return kMiddle(k - 4, 2); }},
      {L"s.Middle( 2, k - 4 )", L"s.Middle( Id( 2 ), Id( k - 4 ) )", [](long long k) { return kMiddle(2, k - 4); }},
      {L"s.Middle( big + k, width )", L"s.Middle( Id( big + k ), Id( width ) )",
       [](long long k) { return kMiddle(4294967298LL + k, 3); }},
      {L"s.Middle( k, big )", L"s.Middle( Id( k ), Id( big ) )", [](long long k) { return kMiddle(k, 2); }},
      {L"s.Left( k )", L"s.Left( Id( k ) )", [](long long k) { return kLeft(k); }},
      {L"s.Left( k - 4 )", L"s.Left( Id( k - 4 ) )", [](long long k) { return kLeft(k - 4); }},
      {L"s.Left( k * 10 )", L"s.Left( Id( k * 10 ) )", [](long long k) { return kLeft(k * 10); }},
      {L"Pick( k + 1, s.Middle( k, 2 ) )", L"Pick( k + 1, s.Middle( Id( k ), Id( 2 ) ) )",
       [](long long k) { return std::to_string(k + 1) + kMiddle(k, 2); }},
      {L"s.Middle( r + k, 2 )", L"s.Middle( Id( r + k ), Id( 2 ) )", [](long long k) { return kMiddle(7 + k, 2); }},
      {L"s.Middle( three, k )", L"s.Middle( three, Id( k ) )", nullptr},
      {L"s.Left( \"3\" )", L"s.Left( three )", nullptr},
  };
  std::wstring body;
  for (size_t n = 0; n < std::size(rows); ++n) {
    body += L"\t\tTrace( " + std::wstring(rows[n].fast) + L" + \"|\" + " + rows[n].slow + L" )\n";
  }
  const ProgramRun run = RunProgram(LR"(
Option loose type
Function Integer Id( Integer v )
	Return v
EndFunc
Function String Pick( Integer a, String t )
	Return a.Format( ) + t
EndFunc
Function Integer main( )
	String s := "sun,river,stone,apple,night,5"
	String three := "3"
	Real r := 7.0
	Integer big := 4294967298
	Integer width := 3
	Integer i := 0
	While i < 4
		Integer k := i * 3
)" + body + LR"(		i += 1
	EndWhile
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  ASSERT_EQ(run.trace.size(), 4 * std::size(rows)) << run.Describe();
  for (long long i = 0; i < 4; ++i) {
    for (size_t n = 0; n < std::size(rows); ++n) {
      const std::string answer = AgreedAnswer(run.trace[static_cast<size_t>(i) * std::size(rows) + n], '|', i, n);
      if (rows[n].expected != nullptr) {
        EXPECT_EQ(answer, rows[n].expected(i * 3)) << "pass " << i << ", row " << n;
      }
    }
  }
}

// An Integer's Format without arguments and a Hash's IsEmpty of a String key, answered at the
// end of the run that works their values out: every row beside the same call on a function's
// result (the member's own call) and the answer worked out here, each pass after the first
// with the site remembered. Negative and 64-bit numbers, a variable receiver, entries the run
// pushes below the call, and calls the run leaves to the member: a radix or a width, an
// Integer position or a worked-out key.
TEST(ValueMemberPrograms, FormatAndIsEmptyAnsweredAtTheRunsEndAsTheMembersAnswer) {
  struct Row {
    const wchar_t *fast;
    const wchar_t *slow;
    std::string (*expected)(long long k);
  };
  static std::string (*const kEmpty)(bool) = [](bool empty) { return std::string(empty ? "-1" : "0"); };
  const Row rows[] = {
      {L"( k * 7 - 10 ).Format( )", L"Id( k * 7 - 10 ).Format( )",
       [](long long k) { return std::to_string(k * 7 - 10); }},
      {L"( k * big - 1 ).Format( )", L"Id( k * big - 1 ).Format( )",
       [](long long k) { return std::to_string(k * 4294967298LL - 1); }},
      {L"( 0 - big * big ).Format( )", L"Id( 0 - big * big ).Format( )",
       [](long long) { return std::to_string(static_cast<long long>(0 - 4294967298ULL * 4294967298ULL)); }},
      {L"k.Format( )", L"Id( k ).Format( )", [](long long k) { return std::to_string(k); }},
      {L"\"n\" + k.Format( )", L"\"n\" + Id( k ).Format( )", [](long long k) { return "n" + std::to_string(k); }},
      {L"Pick( k, big.Format( ) )", L"Pick( k, Id( big ).Format( ) )", [](long long k) { return std::to_string(k) + "4294967298"; }},
      {L"Pick( k + 1, ( k * 3 ).Format( ) )", L"Pick( k + 1, Id( k * 3 ).Format( ) )",
       [](long long k) { return std::to_string(k + 1) + std::to_string(k * 3); }},
      {L"( k + 10 ).Format( 16 )", L"Id( k + 10 ).Format( 16 )", [](long long k) { return Hex(k + 10); }},
      {L"( k + 1 ).Format( 10, 4 )", L"Id( k + 1 ).Format( 10, 4 )",
       [](long long k) { return std::string(3, '0') + std::to_string(k + 1); }},
      {L"h.IsEmpty( key ).Format( )", L"h.IsEmpty( Text( key ) ).Format( )",
       [](long long k) { return kEmpty(k >= 2); }},
      {L"h.IsEmpty( \"a6\" ).Format( )", L"h.IsEmpty( Text( \"a6\" ) ).Format( )", [](long long k) { return kEmpty(k != 3); }},
      {L"h.IsEmpty( \"b\" ).Format( )", L"h.IsEmpty( Text( \"b\" ) ).Format( )", [](long long) { return kEmpty(true); }},
      {L"none.IsEmpty( key ).Format( )", L"none.IsEmpty( Text( key ) ).Format( )", [](long long) { return kEmpty(true); }},
      {L"Sum( k, h.IsEmpty( key ) ).Format( )", L"Sum( k, h.IsEmpty( Text( key ) ) ).Format( )",
       [](long long k) { return std::to_string(k * 10 + (k >= 2 ? -1 : 0)); }},
      {L"h.IsEmpty( k ).Format( )", L"h.IsEmpty( Id( k ) ).Format( )", [](long long k) { return kEmpty(k >= 2); }},
      {L"h.IsEmpty( k - 3 ).Format( )", L"h.IsEmpty( Id( k - 3 ) ).Format( )", [](long long k) { return kEmpty(k != 3); }},
  };
  std::wstring body;
  for (size_t n = 0; n < std::size(rows); ++n) {
    body += L"\t\tTrace( " + std::wstring(rows[n].fast) + L" + \"|\" + " + rows[n].slow + L" )\n";
  }
  const ProgramRun run = RunProgram(LR"(
Option loose type
Function Integer Id( Integer v )
	Return v
EndFunc
Function String Text( String t )
	Return t
EndFunc
Function String Pick( Integer a, String t )
	Return a.Format( ) + t
EndFunc
Function Integer Sum( Integer a, Integer b )
	Return a * 10 + b
EndFunc
Function Integer main( )
	Hash h
	Hash none
	h["a0"] := 1
	h["a2"] := 2
	Integer big := 4294967298
	Integer i := 0
	While i < 4
		Integer k := i
		String key := "a" + ( k * 2 ).Format( )
		If k == 3
			h["a6"] := 3
			key := "a7"
		EndIf
)" + body + LR"(		i += 1
	EndWhile
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  ASSERT_EQ(run.trace.size(), 4 * std::size(rows)) << run.Describe();
  for (long long i = 0; i < 4; ++i) {
    for (size_t n = 0; n < std::size(rows); ++n) {
      const std::string answer = AgreedAnswer(run.trace[static_cast<size_t>(i) * std::size(rows) + n], '|', i, n);
      if (rows[n].expected != nullptr) {
        EXPECT_EQ(answer, rows[n].expected(i)) << "pass " << i << ", row " << n;
      }
    }
  }
}

// A String's Compares of a String variable or constant, answered by the run from the texts
// where they lie: every row beside the same call on a function's result (the member's own
// call), and the answer where the row gives one, each pass after the first with the site
// remembered. Case folding, the Left forms' shorter side, empty texts, entries the run keeps
// below the call, and an element argument left to the member.
TEST(ValueMemberPrograms, ComparesAnsweredInTheirRunAsTheMembersAnswer) {
  struct Row {
    const wchar_t *fast;
    const wchar_t *slow;
    long long expected;  // the answer, k added; kAny where only the two forms are compared
  };
  constexpr long long kAny = 1LL << 40;
  const Row rows[] = {
      {L"a.Compare( b ) + k", L"a.Compare( Text( b ) ) + k", -2},
      {L"b.Compare( a ) + k", L"b.Compare( Text( a ) ) + k", 2},
      {L"a.Compare( \"apple\" ) + k", L"a.Compare( Text( \"apple\" ) ) + k", 0},
      {L"a.Compare( u ) + k", L"a.Compare( Text( u ) ) + k", 32},
      {L"a.CompareNoCase( u ) + k", L"a.CompareNoCase( Text( u ) ) + k", 0},
      {L"a.CompareNoCase( \"APRIL\" ) + k", L"a.CompareNoCase( Text( \"APRIL\" ) ) + k", -2},
      {L"p.CompareLeft( a ) + k", L"p.CompareLeft( Text( a ) ) + k", 0},
      {L"a.CompareLeft( p ) + k", L"a.CompareLeft( Text( p ) ) + k", 0},
      {L"u.CompareLeftNoCase( p ) + k", L"u.CompareLeftNoCase( Text( p ) ) + k", 0},
      {L"u.CompareLeft( p ) + k", L"u.CompareLeft( Text( p ) ) + k", -32},
      {L"e.Compare( a ) + k", L"e.Compare( Text( a ) ) + k", kAny},
      {L"a.Compare( e ) + k", L"a.Compare( Text( e ) ) + k", kAny},
      {L"e.CompareLeft( a ) + k", L"e.CompareLeft( Text( a ) ) + k", kAny},
      {L"Sum( k, a.Compare( b ) ) - k * 9", L"Sum( k, a.Compare( Text( b ) ) ) - k * 9", -2},
      {L"a.Compare( at[0] ) + k", L"a.Compare( Text( at[0] ) ) + k", 0},
  };
  // A loop of its own for each row: its sites stay remembered from one pass to the next.
  std::wstring body;
  for (size_t n = 0; n < std::size(rows); ++n) {
    const std::wstring v = L"v" + std::to_wstring(n), w = L"w" + std::to_wstring(n);
    body += L"\ti := 0\n\tWhile i < 4\n\t\tInteger k := i\n";
    body += L"\t\tInteger " + v + L" := " + rows[n].fast + L"\n";
    body += L"\t\tInteger " + w + L" := " + rows[n].slow + L"\n";
    body += L"\t\tTrace( " + v + L".Format( ) + \" \" + " + w + L".Format( ) )\n";
    body += L"\t\ti += 1\n\tEndWhile\n";
  }
  const ProgramRun run = RunProgram(LR"(
Option loose type
Function String Text( String t )
	Return t
EndFunc
Function Integer Sum( Integer a, Integer b )
	Return a * 10 + b
EndFunc
Function Integer main( )
	String a := "apple"
	String b := "apricot"
	String u := "APPLE"
	String p := "app"
	String e := ""
	Array at
	at[0] := "apple"
	Integer i := 0
)" + body + LR"(	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  ASSERT_EQ(run.trace.size(), 4 * std::size(rows)) << run.Describe();
  for (size_t n = 0; n < std::size(rows); ++n) {
    for (long long i = 0; i < 4; ++i) {
      const std::string answer = AgreedAnswer(run.trace[n * 4 + static_cast<size_t>(i)], ' ', i, n);
      if (rows[n].expected != kAny) {
        EXPECT_EQ(answer, std::to_string(rows[n].expected + i)) << "pass " << i << ", row " << n;
      }
    }
  }
}
