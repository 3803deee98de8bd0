// Numbers turned into text and texts read as numbers at their edges, in whole programs: a
// Real's and an Integer's text, Integer Format, a String given to an Integer, and the String
// readers NextInteger and NextRealNumber.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

namespace {

struct Row {
  const wchar_t* expression;  // a String expression; z is 0.0 and one 1.0 at run time
  const char* text;
};

void Check(const Row* rows, std::size_t count) {
  std::wstring program = L"Function Integer main( String argument )\n\tReal z := 0.0\n\tReal one := 1.0\n";
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < count; ++i) {
    program += std::wstring(L"\tTrace( ") + rows[i].expression + L" )\n";
    expected.push_back(rows[i].text);
  }
  program += L"\tReturn 0\nEndFunc\n";
  const compilertest::ProgramRun run = compilertest::RunProgram(program);
  ASSERT_TRUE(run.Ok()) << run.Describe();
  ASSERT_EQ(run.trace.size(), count) << run.Describe();
  for (std::size_t i = 0; i < count; ++i) {
    EXPECT_EQ(run.trace[i], expected[i]) << std::string(rows[i].expression, rows[i].expression + std::wcslen(rows[i].expression));
  }
}

TEST(NumberTextEdgesPrograms, NumbersAsText) {
  const Row rows[] = {
      // Nine places at most, always a full stop, no sign for -0.0 or a NaN.
      {LR"(String( 0.0 ) + "|" + String( -z ) + "|" + String( one ) + "|" + String( -one ))", "0.|0.|1.|-1."},
      {LR"(String( 0.1 ) + "|" + String( one / 3.0 ) + "|" + String( 0.0000001 ))",
       "0.1|0.333333333|0.0000001"},
      {LR"(String( z / z ) + "|" + String( one / z ) + "|" + String( -one / z ))", "0.0|0.0|-0.0"},
      // Large values keep their integer part rather than the bare "0.0" (a choice of the base text).
      {LR"(String( 1000000000.0 ) + "|" + String( 1000000000000000.0 ))", "1000000000.|1000000000000000."},
      {LR"(String( 9223372036854775807 ) + "|" + String( -9223372036854775807 - 1 ) + "|" + String( 9007199254740993 ))",
       "9223372036854775807|-9223372036854775808|9007199254740993"},
      {LR"(( -9223372036854775807 - 1 ).Format( ) + "|" + ( -9223372036854775807 - 1 ).Format( -16 ) + "|" + ( -1 ).Format( 16 ))",
       "-9223372036854775808|-8000000000000000|FFFFFFFFFFFFFFFF"},
      {LR"(( -5 ).Format( 0, 3 ) + "|" + ( -100 ).Format( 0, 3 ) + "|" + ( 0 ).Format( ) + "|" + ( 255 ).Format( 2 ))",
       "-05|-00|0|11111111"},
  };
  Check(rows, std::size(rows));
}

// A String read as a number: the stream's number syntax (radix letters, no exponent, no 0x),
// blanks and a sign first; no number reads as 0. An Integer is given the 32-bit reading.
TEST(NumberTextEdgesPrograms, TextsAsNumbers) {
  const compilertest::ProgramRun run = compilertest::RunProgram(LR"(
Function Integer Read( String t )
	Integer n := t
	Return n
EndFunc
Function Integer main( String argument )
	Trace( String( Read( " 42" ) ) + "|" + String( Read( "+7" ) ) + "|" + String( Read( "-0" ) ) + "|" + String( Read( "- 3" ) ) )
	Trace( String( Read( "0x1F" ) ) + "|" + String( Read( "1e3" ) ) + "|" + String( Read( "12abc" ) ) + "|" + String( Read( "12 abc" ) ) )
	Trace( String( Read( "" ) ) + "|" + String( Read( "0FFh" ) ) + "|" + String( Read( "17o" ) ) + "|" + String( Read( "101b" ) ) )
	Trace( String( Read( "4294967297" ) ) + "|" + String( Read( "9223372036854775808" ) ) + "|" + String( Read( "2147483648" ) ) )
	Trace( String( Read( "１２" ) ) )
	Integer n := "4294967297"
	Integer m := 1 + "4294967297"
	Trace( String( n ) + "|" + String( m ) )
	String t := "4294967297"
	Trace( String( t.NextInteger( ) ) )
	t := "1.5e400"
	Trace( String( t.NextRealNumber( ) ) )
	t := " -0.8h"
	Trace( String( t.NextRealNumber( ) ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"42|7|0|-3", "0|0|0|12", "0|255|15|5", "1|0|-2147483648", "0", "1|2", "1",
                                                 "0.", "-0.5"}))
      << run.Describe();
}

}  // namespace
