// Naked arithmetic and comparisons whose right operand was only moved into its temporary
// register read it where it was (a cached local, a constant register) or take it as the
// operation's immediate. Whole programs check the values, wrap-around included; the listing of
// the compiler tool shows the shorter code.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/lindrelc_run.h"
#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;
using Lines = std::vector<std::string>;

namespace {

// main, tracing the text `value` makes.
std::wstring MainTracing(const std::wstring& value) {
  return L"Function Integer main( String argument )\n\tTrace( " + value + L" )\n\tReturn 0\nEndFunc\n";
}

// A naked F( a, b ) returning `expression`, and main tracing F( arguments ).
std::wstring IntegerProgram(const std::wstring& expression, const std::wstring& arguments) {
  return L"Function Integer F( Integer a, Integer b ) naked\n\tReturn " + expression + L"\nEndFunc\n" +
         MainTracing(L"F( " + arguments + L" ).Format( )");
}

std::string Narrow(const wchar_t* text) { return std::string(text, text + std::wcslen(text)); }

}  // namespace

TEST(NakedOperandFolding, IntegerOperationsKeepTheirValues) {
  const struct {
    const wchar_t* expression;
    const wchar_t* arguments;
    const char* value;
  } rows[] = {
      {L"a - 1", L"5, 0", "4"},
      {L"a - 2147483647", L"0, 0", "-2147483647"},
      // -(-2147483648) does not fit an immediate: the subtraction stays.
      {L"a - ( -2147483648 )", L"0, 0", "2147483648"},
      {L"a + ( -2147483648 )", L"0, 0", "-2147483648"},
      {L"a * 1103515245", L"10000000000, 0", "-7411591623709551616"},
      {L"a * -3", L"7, 0", "-21"},
      {L"a * 8", L"-7, 0", "-56"},
      {L"a * 1073741824", L"-9, 0", "-9663676416"},
      {L"a * 1", L"-7, 0", "-7"},
      {L"a * 0", L"-7, 0", "0"},
      {L"a + 0", L"-7, 0", "-7"},
      {L"a * 4294967295", L"3, 0", "12884901885"},
      {L"a - 255", L"0, 0", "-255"},
      {L"a + -1", L"5, 0", "4"},
      {L"a / 65535", L"131070, 0", "2"},
      {L"a + b", L"2, 3", "5"},
      {L"a - b", L"2, 3", "-1"},
      {L"b - a", L"2, 3", "1"},
      {L"a - a", L"7, 0", "0"},
      {L"( a + 1 ) * ( b - 2 )", L"4, 9", "35"},
      {L"b + ( a >> 3 )", L"80, 1", "11"},
      {L"( a * 1103 + b ) % 1000003", L"123456, 7", "171567"},
      {L"a + ( a > 0 && b > 0 )", L"5, 1", "4"},
      {L"a - ( a < 0 || b == 0 )", L"5, 0", "6"},
  };
  for (const auto& row : rows) {
    const ProgramRun run = RunProgram(IntegerProgram(row.expression, row.arguments));
    ASSERT_TRUE(run.Ok()) << run.Describe();
    EXPECT_EQ(run.trace, (Lines{row.value})) << Narrow(row.expression);
  }
  // The lowest integer less one wraps to the highest.
  const ProgramRun wrap = RunProgram(
      L"Function Integer F( ) naked\n\tInteger m := 1\n\tm := m << 63\n\tReturn m - 1\nEndFunc\n" +
      MainTracing(L"F( ).Format( )"));
  ASSERT_TRUE(wrap.Ok()) << wrap.Describe();
  EXPECT_EQ(wrap.trace, (Lines{"9223372036854775807"}));
}

// The && below ends in a move of f into its register, and its false path jumps past that move
// to the addition: the move must stay.
TEST(NakedOperandFolding, NoFoldAcrossAJumpTarget) {
  const struct {
    const wchar_t* arguments;
    const char* value;
  } rows[] = {{L"-5, 1", "-15"}, {L"5, 1", "14"}, {L"5, 0", "15"}};
  for (const auto& row : rows) {
    const ProgramRun run = RunProgram(std::wstring(L"Function Integer F( Integer a, Integer b ) naked\n"
                                                   L"\tBoolean f := b > 0\n\tReturn ( a * 3 ) + ( a > 0 && f )\nEndFunc\n") +
                                      MainTracing(std::wstring(L"F( ") + row.arguments + L" ).Format( )"));
    ASSERT_TRUE(run.Ok()) << run.Describe();
    EXPECT_EQ(run.trace, (Lines{row.value})) << row.value;
  }
}

// A logical not of an && whose right operand is a comparison: the false path of the &&
// jumps to the not, so the comparison must not be negated in its place.
TEST(NakedOperandFolding, NotOfAShortCircuitKeepsItsJumpTarget) {
  const struct {
    const wchar_t* expression;
    const wchar_t* arguments;
    const char* value;
  } rows[] = {
      {L"0 - lnot ( a > 0 && b < 0 )", L"-1, -1", "1"}, {L"0 - lnot ( a > 0 && b < 0 )", L"1, -1", "0"},
      {L"0 - lnot ( a > 0 && b < 0 )", L"1, 1", "1"},   {L"0 - lnot ( a > 0 || b < 0 )", L"1, 1", "0"},
      {L"0 - lnot ( a > 0 || b < 0 )", L"-1, 1", "1"},  {L"0 - lnot ( a > 0 || b < 0 )", L"-1, -1", "0"},
  };
  for (const auto& row : rows) {
    const ProgramRun run = RunProgram(IntegerProgram(row.expression, row.arguments));
    ASSERT_TRUE(run.Ok()) << run.Describe();
    EXPECT_EQ(run.trace, (Lines{row.value})) << Narrow(row.expression) << " with " << Narrow(row.arguments);
  }
}

TEST(NakedOperandFolding, ComparisonsWithConstantRegisters) {
  // Each F answers 1 when its comparison holds.
  const struct {
    const wchar_t* comparison;
    const char* answers;  // for a = -1, 0, 1
  } rows[] = {
      {L"a < 0", "100"}, {L"a == 1", "001"}, {L"a > -1", "011"}, {L"a != 0", "101"}, {L"a <= 255", "111"},
  };
  for (const auto& row : rows) {
    const ProgramRun run = RunProgram(std::wstring(L"Function Integer F( Integer a ) naked\n\tIf ") + row.comparison +
                                      L"\n\t\tReturn 1\n\tEndIf\n\tReturn 0\nEndFunc\n" +
                                      MainTracing(L"F( -1 ).Format( ) + F( 0 ).Format( ) + F( 1 ).Format( )"));
    ASSERT_TRUE(run.Ok()) << run.Describe();
    EXPECT_EQ(run.trace, (Lines{row.answers})) << Narrow(row.comparison);
  }
}

TEST(NakedOperandFolding, RealConstantsKeepTheirBits) {
  // 1.0 comes from its constant register; -0.0 keeps its sign (0.0's register would not).
  const struct {
    const wchar_t* expression;
    const char* value;  // the result times 1000, rounded
  } rows[] = {
      {L"r + 1.0", "3500"},
      {L"r * 1.0", "2500"},
      {L"r / 3.141592653589793", "796"},
      {L"1.0 / ( r - 2.5 - -0.0 )", "inf"},
  };
  for (const auto& row : rows) {
    const bool infinite = std::string(row.value) == "inf";
    const std::wstring check = infinite ? L"\tIf v > 0.0\n\t\tTrace( \"inf\" )\n\tElse\n\t\tTrace( \"-inf\" )\n\tEndIf\n"
                                        : L"\tInteger k := v\n\tTrace( k.Format( ) )\n";
    const ProgramRun run = RunProgram(std::wstring(L"Function Real F( Real r ) naked\n\tReturn ") + row.expression +
                                      L"\nEndFunc\nFunction Integer main( String argument )\n"
                                      L"\tReal v := F( 2.5 ) * 1000.0\n" + check + L"\tReturn 0\nEndFunc\n");
    ASSERT_TRUE(run.Compiled()) << run.Describe();
    ASSERT_TRUE(run.failure.empty()) << run.Describe();
    EXPECT_EQ(run.trace, (Lines{row.value})) << Narrow(row.expression);
  }
}

// A Real constant on the left of + and * changes places with the worked-out right operand (its
// register, or the loop's, instead of a copy): the bits stay, the sign of a zero and NaN included.
TEST(NakedOperandFolding, RealConstantsOnTheLeftKeepTheirBits) {
  const struct {
    const wchar_t* expression;
    const wchar_t* argument;
    const char* value;  // the result times 1000, rounded, or its kind
  } rows[] = {
      {L"1.0 + r * r", L"3.0", "10000"},
      {L"0.5 * ( r + 1.0 )", L"3.0", "2000"},
      {L"2.0 * ( r - 0.25 ) + 1.0", L"3.0", "6500"},
      // subtraction and division keep their order
      {L"1.0 - r * r", L"3.0", "-8000"},
      {L"8.0 / ( r + 1.0 )", L"3.0", "2000"},
      {L"-0.0 + ( r - r )", L"3.0", "+0"},
      {L"-0.0 + ( r * 0.0 )", L"-3.0", "-0"},
      {L"-0.0 * ( r + 1.0 )", L"3.0", "-0"},
      {L"0.0 * ( r - 4.0 )", L"3.0", "-0"},
      {L"1.0 + ( r / r )", L"0.0", "nan"},
      {L"0.0 * ( r / 0.0 )", L"1.0", "nan"},
      {L"1.0 + ( r / 0.0 )", L"-1.0", "-inf"},
  };
  for (const auto& row : rows) {
    const ProgramRun run = RunProgram(
        std::wstring(L"Function Real F( Real r ) naked\n\tReturn ") + row.expression +
        L"\nEndFunc\nFunction Integer main( String argument )\n\tReal v := F( " + row.argument +
        L" ) * 1000.0\n"
        L"\tIf v != v\n\t\tTrace( \"nan\" )\n\tElseIf v == 0.0\n\t\tIf 1.0 / v > 0.0\n\t\t\tTrace( \"+0\" )\n"
        L"\t\tElse\n\t\t\tTrace( \"-0\" )\n\t\tEndIf\n\tElseIf v * 0.5 == v\n\t\tIf v > 0.0\n\t\t\tTrace( \"inf\" )\n"
        L"\t\tElse\n\t\t\tTrace( \"-inf\" )\n\t\tEndIf\n\tElse\n\t\tInteger k := v\n\t\tTrace( k.Format( ) )\n\tEndIf\n"
        L"\tReturn 0\nEndFunc\n");
    ASSERT_TRUE(run.Ok()) << Narrow(row.expression) << run.Describe();
    EXPECT_EQ(run.trace, (Lines{row.value})) << Narrow(row.expression);
  }
  // In a loop the constant comes from the loop's register.
  const ProgramRun loop = RunProgram(
      L"Function Real F( Integer n ) naked\n\tReal s := 0.0\n\tInteger i := 0\n\tWhile i < n\n"
      L"\t\tReal x := i\n\t\ts := s + 4.0 / ( 3.0 + x * x ) + 0.25 * x\n\t\ti += 1\n\tEndWhile\n\tReturn s\nEndFunc\n"
      L"Function Integer main( String argument )\n\tReal v := F( 10 ) * 1000000.0\n\tInteger k := v\n"
      L"\tTrace( k.Format( ) )\n\tReturn 0\nEndFunc\n");
  ASSERT_TRUE(loop.Ok()) << loop.Describe();
  EXPECT_EQ(loop.trace, (Lines{"15128286"}));

  std::string failure;
  const std::string listing = compilertest::NakedListingOf(
      "Include \"lindrel_prelude.lin\"\n"
      "Function Real G( Real r ) naked\n\tReturn 1.0 + r * r\nEndFunc\n",
      &failure);
  ASSERT_FALSE(listing.empty()) << failure;
  EXPECT_NE(listing.find("fadd acc, r249\n"), std::string::npos) << listing;  // 1.0 from its constant register
}

// An order test against a constant next to one a constant register holds is made against that
// register (x < 2 as x <= 1): the answers at and around the constant stay.
TEST(NakedOperandFolding, OrderTestsNextToConstantRegisters) {
  const struct {
    const wchar_t* comparison;
    const wchar_t* arguments[3];
    const char* answers;
  } rows[] = {
      {L"a < 2", {L"1", L"2", L"3"}, "100"},          {L"a >= 2", {L"1", L"2", L"3"}, "011"},
      {L"a <= -2", {L"-3", L"-2", L"-1"}, "110"},     {L"a > -2", {L"-3", L"-2", L"-1"}, "001"},
      {L"a < 256", {L"255", L"256", L"257"}, "100"},  {L"a > 254", {L"254", L"255", L"256"}, "011"},
      {L"a <= 65534", {L"65534", L"65535", L"-70000"}, "101"},
      {L"a >= 4294967296", {L"4294967295", L"4294967296", L"-4294967296"}, "010"},
  };
  for (const auto& row : rows) {
    std::wstring calls;
    for (const wchar_t* argument : row.arguments) {
      calls += std::wstring(calls.empty() ? L"" : L" + ") + L"F( " + argument + L" ).Format( )";
    }
    const ProgramRun run = RunProgram(std::wstring(L"Function Integer F( Integer a ) naked\n\tIf ") + row.comparison +
                                      L"\n\t\tReturn 1\n\tEndIf\n\tReturn 0\nEndFunc\n" + MainTracing(calls));
    ASSERT_TRUE(run.Ok()) << run.Describe();
    EXPECT_EQ(run.trace, (Lines{row.answers})) << Narrow(row.comparison);
  }
}

// A comparison whose right operand is worked out first is made in that operand's register with
// the operands exchanged: every comparison and kind keeps its answers, a NaN's included.
TEST(NakedOperandFolding, ComparisonsWithAWorkedOutRight) {
  const wchar_t* const comparisons[] = {L"<", L"<=", L">", L">=", L"==", L"!="};
  const struct {
    const wchar_t* type;
    const wchar_t* calls;  // F( a, b, c ) for a below, equal to and above b + c, and one more
    const char* answers[6];
  } rows[] = {
      {L"Integer", L"F( -3, 1, 1 ).Format( ) + F( 2, 1, 1 ).Format( ) + F( 3, 1, 1 ).Format( ) + F( 5, -9, 0 ).Format( )",
       {"1000", "1100", "0011", "0111", "0100", "1011"}},
      {L"Uint32", L"F( 1, 1, 1 ).Format( ) + F( 2, 1, 1 ).Format( ) + F( 4000000000, 1, 1 ).Format( ) + F( 0, 7, 0 ).Format( )",
       {"1001", "1101", "0010", "0110", "0100", "1011"}},
      {L"Real", L"F( 0.5, 1.0, 1.0 ).Format( ) + F( 2.0, 1.0, 1.0 ).Format( ) + F( 3.0, 1.0, 1.0 ).Format( ) + G( ).Format( )",
       {"1000", "1100", "0010", "0110", "0100", "1011"}},
  };
  for (const auto& row : rows) {
    for (int k = 0; k < 6; ++k) {
      const std::wstring type = row.type;
      // G compares a NaN (0 / 0) with a worked-out right operand.
      const std::wstring g = type == L"Real" ? std::wstring(L"Function Integer G( ) naked\n\tReal z := 0.0\n\tReal q := z / z\n\tReal one := 1.0\n\tIf q ") +
                                                   comparisons[k] + L" ( one + z )\n\t\tReturn 1\n\tEndIf\n\tReturn 0\nEndFunc\n"
                                             : std::wstring();
      const ProgramRun run = RunProgram(L"Function Integer F( " + type + L" a, " + type + L" b, " + type + L" c ) naked\n\tIf a " +
                                        comparisons[k] + L" ( b + c )\n\t\tReturn 1\n\tEndIf\n\tReturn 0\nEndFunc\n" + g +
                                        MainTracing(row.calls));
      ASSERT_TRUE(run.Ok()) << run.Describe();
      EXPECT_EQ(run.trace, (Lines{row.answers[k]})) << Narrow(row.type) << " " << Narrow(comparisons[k]);
    }
  }
}

// A statement that reads a cached local, changes it and writes it back is made on the local's
// register; the value of an assignment that is used goes on as it was.
TEST(NakedOperandFolding, StatementsOnALocal) {
  const struct {
    const wchar_t* statement;
    const char* value;  // x * 1000 + y, from x = -20 and y = 3
  } rows[] = {
      {L"x += 5", "-14997"},          {L"x := x + x", "-39997"},  {L"x := x - 7", "-26997"},
      {L"x := x * 3", "-59997"},      {L"x := x >> 1", "-9997"},  {L"x := x % 7", "-5997"},
      {L"x := y - x", "23003"},       {L"x := x - y", "-22997"},  {L"x := x * 1103 + y", "-22056997"},
      {L"y := ( x += 1 ) * 2", "-19038"},
      {L"x := y", "3003"},
      {L"x += 1\n\tx := y", "3003"},
      {L"y := x", "-20020"},
      {L"x := 42", "42003"},
      {L"x := x + y / 2", "-18997"},  {L"x := x * ( y + 1 )", "-79997"},
      {L"x := x xor ( y * 5 )", "-28997"}, {L"y := y - x / 3", "-19991"},
      // the local as the right operand: an operation whose operands may change places works on
      // the local's register, the others keep their order
      {L"x := y + x", "-16997"},      {L"x := y * x", "-59997"},  {L"x := y xor x", "-16997"},
      {L"x := ( y + 4 ) - x", "27003"}, {L"x := ( y + 4 ) / x", "3"}, {L"x := ( y << 3 ) >> x", "3"},
      // a worked-out left operand, then the operation with another operand
      {L"x := ( y - x ) * 3", "69003"},      {L"x := ( y - x ) - y", "20003"},
      {L"x := ( y - x ) - x", "43003"},      {L"x := ( x + y / 2 ) * x", "380003"},
      {L"x := ( x - y ) - x", "-2997"},
      {L"x := ( y - x ) * ( y - x )", "529003"}, {L"y := ( x - y ) / y", "-20007"},
      // another local's register on the left: the new value is made in the written one
      {L"x := y * y", "9003"},         {L"y := x - 1", "-20021"},
      {L"Integer z := y - x\n\tx := z", "23003"}, {L"Integer z := x * y\n\tx := z - z", "3"},
      {L"Integer z := x - y\n\ty := z - x", "-20003"},
      // the local changed first, a value worked out apart, then the two combined: made on the
      // local's register when the work between reads neither
      {L"x := x * 10 + y % 7", "-196997"},   {L"x := x * 10 + x % 7", "-205997"},
      {L"x := ( x << 2 ) - y * y", "-88997"}, {L"x := ( x + 1 ) * ( y - x )", "-436997"},
      {L"x := x * 3 - ( y + 1 ) * 2", "-67997"},
  };
  for (const auto& row : rows) {
    const ProgramRun run = RunProgram(std::wstring(L"Function Integer F( Integer a, Integer b ) naked\n"
                                                   L"\tInteger x := a\n\tInteger y := b\n\t") +
                                      row.statement +
                                      L"\n\tReturn x * 1000 + y\nEndFunc\n" + MainTracing(L"F( -20, 3 ).Format( )"));
    ASSERT_TRUE(run.Ok()) << run.Describe();
    EXPECT_EQ(run.trace, (Lines{row.value})) << Narrow(row.statement);
  }
}

// The same made on a Real local: the operation keeps its operand order, so the bits of NaN
// and -0.0 results are those of the long form.
TEST(NakedOperandFolding, RealStatementsOnALocal) {
  const struct {
    const wchar_t* statement;
    const char* value;
  } rows[] = {
      {L"s := s + v / 4.0", "2750"},
      {L"s := s - v * 2.0", "-4000"},
      {L"s := s * ( v + 0.5 )", "7000"},
      {L"s := -0.0\n\ts := s + v * 0.0", "0"},
      {L"s := ( s + v / 4.0 ) * 0.5", "1375"},
      {L"s := ( v - s ) / 4.0", "250"},
      {L"s := ( s + v / 4.0 ) * s", "5500"},
      {L"s := ( v - s ) - s", "-1000"},
      {L"Real t := v * v\n\ts := t", "9000"},
      {L"Real t := v - s\n\ts := t - s", "-1000"},
      {L"Real t := v / s\n\ts := t / s", "750"},
  };
  for (const auto& row : rows) {
    const ProgramRun run = RunProgram(std::wstring(L"Function Real F( Real v ) naked\n\tReal s := 2.0\n\t") + row.statement +
                                      L"\n\tReturn s\nEndFunc\nFunction Integer main( String argument )\n"
                                      L"\tReal r := F( 3.0 ) * 1000.0\n\tInteger k := r\n\tTrace( k.Format( ) )\n"
                                      L"\tReturn 0\nEndFunc\n");
    ASSERT_TRUE(run.Ok()) << run.Describe();
    EXPECT_EQ(run.trace, (Lines{row.value})) << Narrow(row.statement);
  }
}

// The same in a loop, where the locals stay in their registers from pass to pass: a local
// made from another by two operations, or changed by one after a worked-out operand, gets its
// value in its own register; an operand that reads the local keeps the long form.
TEST(NakedOperandFolding, LoopStatementsOnLocals) {
  const struct {
    const wchar_t* statement;
    const char* value;  // s * 1000 + t after three passes, from v = 3, s = 1, t = 5, u = 2.5, rounded
  } rows[] = {
      {L"t := ( t + v / t ) * 0.5", "1002"},
      {L"s := t - u + v", "5505"},
      {L"s := t - s + u", "6505"},
      {L"s := t - u + s", "8505"},
      {L"s := u - t - s", "-3495"},
      {L"s := ( s + u ) * ( s - u )", "447978"},
      {L"s := ( t + s ) * s", "4686005"},
      {L"s := s + 4.0 / ( u + t * t )", "1441"},
      {L"s := s - 4.0 / ( u + t * t )", "569"},
      {L"s := ( s - v ) * 0.5\n\t\tt := ( t - s ) * ( u + 0.25 )", "-2353"},
  };
  for (const auto& row : rows) {
    const ProgramRun run = RunProgram(
        std::wstring(L"Function Real F( Real v ) naked\n\tReal s := 1.0\n\tReal t := 5.0\n\tReal u := 2.5\n"
                     L"\tInteger i := 0\n\tWhile i < 3\n\t\t") +
        row.statement +
        L"\n\t\ti += 1\n\tEndWhile\n\tReturn s * 1000.0 + t\nEndFunc\nFunction Integer main( String argument )\n"
        L"\tReal r := F( 3.0 )\n\tInteger k := r\n\tTrace( k.Format( ) )\n\tReturn 0\nEndFunc\n");
    ASSERT_TRUE(run.Ok()) << run.Describe();
    EXPECT_EQ(run.trace, (Lines{row.value})) << Narrow(row.statement);
  }
  std::string failure;
  const std::string listing = compilertest::NakedListingOf(
      "Include \"lindrel_prelude.lin\"\n"
      "Function Real N( Real v ) naked\n\tReal x := v\n\tReal s := 0.0\n\tInteger k := 0\n\tWhile k < 8\n"
      "\t\tx := ( x + v / x ) * 0.5\n\t\ts := x - v + x\n\t\tk += 1\n\tEndWhile\n\tReturn x + s\nEndFunc\n",
      &failure);
  ASSERT_FALSE(listing.empty()) << failure;
  // x's register throughout, and s made in its own: no temporary and no copy
  for (const char* line : {"fadd r2, r16\n", "fmul r2, r201\n", "move r3, r2\n", "fsub r3, r1\n", "fadd r3, r2\n"}) {
    EXPECT_NE(listing.find(line), std::string::npos) << line << listing;
  }
  // A worked-out quotient added to a local: the addition reads the quotient's register.
  const std::string sum = compilertest::NakedListingOf(
      "Include \"lindrel_prelude.lin\"\n"
      "Function Real I( Real h ) naked\n\tReal sum := 0.0\n\tInteger i := 0\n\tWhile i < 4\n"
      "\t\tsum := sum + 4.0 / ( h + h * h )\n\t\ti += 1\n\tEndWhile\n\tReturn sum\nEndFunc\n",
      &failure);
  ASSERT_FALSE(sum.empty()) << failure;
  EXPECT_NE(sum.find("fdiv r17, r16\n"), std::string::npos) << sum;
  EXPECT_NE(sum.find("fadd r1, r17\n"), std::string::npos) << sum;
}

// An element read into a local and a local stored into an element go straight between the
// element and the local's register (a bubble sort's swap); the sorted array is as it should be.
TEST(NakedOperandFolding, ElementsToAndFromLocals) {
  const std::string sort =
      "Function Integer F( ) naked\n\tInteger a[6]\n\tInteger i := 0\n\tWhile i < 6\n\t\ta[i] := ( i * 7 ) % 5\n"
      "\t\ti += 1\n\tEndWhile\n\tInteger top := 5\n\tWhile top > 0\n\t\tInteger j := 0\n\t\tWhile j < top\n"
      "\t\t\tIf a[j] > a[j + 1]\n\t\t\t\tInteger t := a[j]\n\t\t\t\ta[j] := a[j + 1]\n\t\t\t\ta[j + 1] := t\n"
      "\t\t\tEndIf\n\t\t\tj += 1\n\t\tEndWhile\n\t\ttop -= 1\n\tEndWhile\n"
      "\tReturn a[0] + a[1] * 10 + a[2] * 100 + a[3] * 1000 + a[4] * 10000 + a[5] * 100000\nEndFunc\n";
  const ProgramRun run = RunProgram(std::wstring(sort.begin(), sort.end()) + MainTracing(L"F( ).Format( )"));
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"432100"}));  // 0, 2, 4, 1, 3, 0 sorted

  std::string failure;
  const std::string listing = compilertest::NakedListingOf("Include \"lindrel_prelude.lin\"\n" + sort, &failure);
  ASSERT_FALSE(listing.empty()) << failure;
  EXPECT_NE(listing.find("load.64 r3, [bp + r2<<3 - 48]\n"), std::string::npos) << listing;   // t := a[j]
  EXPECT_NE(listing.find("store.64 [bp + r16<<3 - 48], r3\n"), std::string::npos) << listing;  // a[j + 1] := t
}

// Two calls' results combined and returned: the second is in the result register, and only an
// operation whose operands may change places is made on it.
TEST(NakedOperandFolding, CallResultsCombinedInTheirOrder) {
  const struct {
    const wchar_t* expression;
    const char* value;  // from G( 6 ) = 19 and G( 13 ) = 40
  } rows[] = {
      {L"G( a ) - G( b )", "-21"}, {L"G( a ) + G( b )", "59"},  {L"G( a ) * G( b )", "760"},
      {L"G( a ) / G( b )", "0"},   {L"G( b ) % G( a )", "2"},   {L"G( a ) xor G( b )", "59"},
      {L"G( b ) >> G( a )", "0"},  {L"G( a ) < G( b )", "-1"},
  };
  for (const auto& row : rows) {
    const ProgramRun run = RunProgram(std::wstring(L"Function Integer G( Integer x ) naked\n\tReturn x * 3 + 1\nEndFunc\n"
                                                   L"Function Integer F( Integer a, Integer b ) naked\n\tReturn ") +
                                      row.expression + L"\nEndFunc\n" + MainTracing(L"F( 6, 13 ).Format( )"));
    ASSERT_TRUE(run.Ok()) << run.Describe();
    EXPECT_EQ(run.trace, (Lines{row.value})) << Narrow(row.expression);
  }
  std::string failure;
  const std::string listing = compilertest::NakedListingOf(
      "Include \"lindrel_prelude.lin\"\n"
      "Function Integer G( Integer x ) naked\n\tReturn x * 3 + 1\nEndFunc\n"
      "Function Integer F( Integer a, Integer b ) naked\n\tReturn G( a ) + G( b )\nEndFunc\n",
      &failure);
  ASSERT_FALSE(listing.empty()) << failure;
  const std::string f = listing.substr(listing.find("naked F:"));
  EXPECT_NE(f.find("add acc, r16\n"), std::string::npos) << f;
  EXPECT_EQ(f.find("move acc, r16\n"), std::string::npos) << f;
}

// A remainder by a power of two tested against zero is the mask alone; against any other value
// it stays the signed remainder (-3 % 2 is -1, not 1).
TEST(NakedOperandFolding, RemaindersByPowersOfTwoTestedForZero) {
  const std::wstring source =
      L"Function Integer F( Integer x ) naked\n\tInteger r := 0\n"
      L"\tIf x % 2 == 0\n\t\tr += 1\n\tEndIf\n\tIf x % 8 != 0\n\t\tr += 2\n\tEndIf\n"
      L"\tIf x % 256 == 0\n\t\tr += 4\n\tEndIf\n\tIf x % 1024 != 0\n\t\tr += 8\n\tEndIf\n"
      L"\tIf x % 2 == 1\n\t\tr += 16\n\tEndIf\n\tIf x % 4 == -3\n\t\tr += 32\n\tEndIf\n\tReturn r\nEndFunc\n"
      L"Function Integer main( String argument )\n\tInteger lowest := -9223372036854775807 - 1\n"
      L"\tTrace( F( 0 ).Format( ) + \" \" + F( 1 ).Format( ) + \" \" + F( -1 ).Format( ) + \" \" + F( 6 ).Format( ) )\n"
      L"\tTrace( F( -6 ).Format( ) + \" \" + F( 8 ).Format( ) + \" \" + F( -8 ).Format( ) + \" \" + F( 256 ).Format( ) )\n"
      L"\tTrace( F( -256 ).Format( ) + \" \" + F( 1024 ).Format( ) + \" \" + F( -1024 ).Format( ) + \" \" + F( -3 ).Format( ) )\n"
      L"\tTrace( F( lowest ).Format( ) + \" \" + F( 9223372036854775807 ).Format( ) )\n\tReturn 0\nEndFunc\n";
  const ProgramRun run = RunProgram(source);
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"5 26 10 11", "11 9 9 13", "13 5 5 42", "5 26"}));

  std::string failure;
  const std::string listing = compilertest::NakedListingOf(
      "Include \"lindrel_prelude.lin\"\n"
      "Function Integer G( Integer x ) naked\n\tIf x % 2 == 0\n\t\tReturn 1\n\tEndIf\n\tReturn 0\nEndFunc\n",
      &failure);
  ASSERT_FALSE(listing.empty()) << failure;
  EXPECT_NE(listing.find("and r16, r241\n"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("sra "), std::string::npos) << listing;
}

TEST(NakedOperandFolding, ListingShowsTheShorterForms) {
  std::string failure;
  const std::string listing = compilertest::NakedListingOf(
      "Include \"lindrel_prelude.lin\"\n"
      "Function Integer F( Integer a, Integer b ) naked\n"
      "\tReturn ( a - 7 ) * ( b + a ) + ( a < 0 ) + ( a - 1 )\n"
      "EndFunc\n",
      &failure);
  ASSERT_FALSE(listing.empty()) << failure;
  EXPECT_NE(listing.find("add r16, r1, -7\n"), std::string::npos) << listing;  // a - 7 as a + -7, from a's register
  EXPECT_NE(listing.find("add r17, r1, -1\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("add r17, r1\n"), std::string::npos) << listing;       // b + a: a from its cached register
  EXPECT_NE(listing.find("cmp.lt r17, r240\n"), std::string::npos) << listing;  // a < 0: 0 from its constant register
  EXPECT_EQ(listing.find("move r17, 0x"), std::string::npos) << listing;

  const std::string base = compilertest::NakedListingOf(
      "Include \"lindrel_prelude.lin\"\n"
      "Function Integer B( Integer n ) naked\n\tIf n < 2\n\t\tReturn n\n\tEndIf\n\tReturn 0\nEndFunc\n",
      &failure);
  ASSERT_FALSE(base.empty()) << failure;
  EXPECT_NE(base.find("cmp.le r16, r241\n"), std::string::npos) << base;  // n < 2 as n <= 1

  // A call's result returned as it is stays in the result register: no move onto itself.
  const std::string tail = compilertest::NakedListingOf(
      "Include \"lindrel_prelude.lin\"\n"
      "Function Integer T( Integer n ) naked\n\tIf n < 1\n\t\tReturn 0\n\tEndIf\n\tReturn T( n - 1 )\nEndFunc\n",
      &failure);
  ASSERT_FALSE(tail.empty()) << failure;
  EXPECT_EQ(tail.find("move acc, acc"), std::string::npos) << tail;

  const std::string counter = compilertest::NakedListingOf(
      "Include \"lindrel_prelude.lin\"\n"
      "Function Integer G( Integer a ) naked\n\tInteger i := a\n\ti += 1\n\tReturn i >> 2\nEndFunc\n",
      &failure);
  ASSERT_FALSE(counter.empty()) << failure;
  EXPECT_NE(counter.find("add r2, r2, 1\n"), std::string::npos) << counter;   // i += 1 on i's register
  EXPECT_NE(counter.find("sra acc, r2, 2\n"), std::string::npos) << counter;  // i >> 2 straight from it

  // A local changed by an operation whose other operand is worked out first: the operation
  // writes the local's register, in the order the source gives for Real.
  const std::string statements = compilertest::NakedListingOf(
      "Include \"lindrel_prelude.lin\"\n"
      "Function Real H( Integer a, Real v ) naked\n\tInteger i := a\n\tReal s := v\n"
      "\ti := i + a / 3\n\ts := s + v / 3.0\n\tReturn s + i\nEndFunc\n",
      &failure);
  ASSERT_FALSE(statements.empty()) << failure;
  EXPECT_NE(statements.find("add r2, r16\n"), std::string::npos) << statements;
  EXPECT_NE(statements.find("fadd r4, r16\n"), std::string::npos) << statements;

  // Digits reversed: r times 10 and the digit added on r's own register.
  const std::string digits = compilertest::NakedListingOf(
      "Include \"lindrel_prelude.lin\"\n"
      "Function Integer R( Integer n ) naked\n\tInteger x := n\n\tInteger r := 0\n\tWhile x > 0\n"
      "\t\tr := r * 10 + x % 10\n\t\tx := x / 10\n\tEndWhile\n\tReturn r\nEndFunc\n",
      &failure);
  ASSERT_FALSE(digits.empty()) << failure;
  EXPECT_NE(digits.find("mul r3, r3, 10\n"), std::string::npos) << digits;
  EXPECT_NE(digits.find("add r3, r17\n"), std::string::npos) << digits;

  // A local declared from an operation on another: the operation writes its register.
  const std::string declared = compilertest::NakedListingOf(
      "Include \"lindrel_prelude.lin\"\n"
      "Function Real D( Real v ) naked\n\tReal s := v * v\n\tReturn s - v\nEndFunc\n",
      &failure);
  ASSERT_FALSE(declared.empty()) << failure;
  EXPECT_NE(declared.find("move r2, r1\n"), std::string::npos) << declared;
  EXPECT_NE(declared.find("fmul r2, r1\n"), std::string::npos) << declared;
}

// Two constants fold as their registers compute: a Uint64 word with its top bit set shifts
// right logically, divides unsigned by a narrow unsigned divisor and compares unsigned with
// another unsigned kind. Each row's naked G folds the constants, F takes them as arguments.
TEST(NakedOperandFolding, UnsignedConstantsFoldAsTheirRegistersCompute) {
  const struct {
    const wchar_t *left, *leftValue, *op, *right, *rightValue;
    const char* value;
  } rows[] = {
      {L"Uint64", L"-1", L">>", L"Int8", L"7", "144115188075855871"},
      {L"Uint64", L"-1", L">>", L"Uint64", L"-1", "1"},
      {L"Uint64", L"-1", L"/", L"Uint8", L"7", "2635249153387078802"},
      {L"Uint64", L"-1", L"%", L"Uint16", L"7", "1"},
      {L"Uint64", L"-1", L"<", L"Uint32", L"7", "0"},
      {L"Uint64", L"-1", L">", L"Uint8", L"7", "-1"},
      {L"Uint32", L"7", L"<=", L"Uint64", L"-1", "-1"},
      {L"Uint64", L"7", L">=", L"Uint64", L"-1", "0"},
      {L"Uint64", L"-1", L"/", L"Uint32", L"7", "0"},  // the full divide stays signed
      {L"Int64", L"-1", L">>", L"Int8", L"7", "-1"},
      {L"Uint8", L"200", L"<", L"Int8", L"-1", "0"},   // a signed side compares signed
  };
  for (const auto& row : rows) {
    const std::wstring left = std::wstring(L"static_cast<") + row.left + L">( " + row.leftValue + L" )";
    const std::wstring right = std::wstring(L"static_cast<") + row.right + L">( " + row.rightValue + L" )";
    const std::wstring source = std::wstring(L"Function Integer G( ) naked\n\tReturn ") + left + L" " + row.op + L" " +
                                right + L"\nEndFunc\nFunction Integer F( " + row.left + L" a, " + row.right +
                                L" b ) naked\n\tReturn a " + row.op + L" b\nEndFunc\n" +
                                // The arguments are made in naked code: an object Uint64 keeps 63 bits.
                                L"Function " + row.left + L" A( ) naked\n\tReturn " + left + L"\nEndFunc\n" +
                                L"Function " + row.right + L" B( ) naked\n\tReturn " + right + L"\nEndFunc\n" +
                                MainTracing(L"G( ).Format( ) + \" \" + F( A( ), B( ) ).Format( )");
    const ProgramRun run = RunProgram(source);
    ASSERT_TRUE(run.Ok()) << run.Describe();
    EXPECT_EQ(run.trace, (Lines{std::string(row.value) + " " + row.value}))
        << Narrow(row.left) << " " << Narrow(row.op) << " " << Narrow(row.right);
  }
}

// A number taken as a Boolean in naked code is true unless all its bits are 0, as the
// register's 64-bit compare decides at run time: folded in a declaration or an assignment, and
// computed, every form agrees (-0.0 and NaN are true, 1 and 2 are true).
TEST(NakedOperandFolding, NumbersTakenAsBooleansFoldAsTheyRun) {
  const struct {
    const wchar_t* type;
    const wchar_t* value;
    const char* truth;
  } rows[] = {{L"Real", L"0.0", "0"},   {L"Real", L"-0.0", "1"}, {L"Real", L"1.5", "1"}, {L"Real", L"( 0.0 / 0.0 )", "1"},
              {L"Integer", L"0", "0"},  {L"Integer", L"1", "1"}, {L"Integer", L"2", "1"}, {L"Integer", L"-1", "1"},
              {L"Integer", L"( 1 << 63 )", "1"}};
  const std::wstring tail = L"\t\tReturn 1\n\tEndIf\n\tReturn 0\nEndFunc\n";
  for (const auto& row : rows) {
    const std::wstring v = row.value, t = row.type;
    const ProgramRun run = RunProgram(
        L"Function Integer Ran( " + t + L" r ) naked\n\tBoolean b := r\n\tIf b\n" + tail +
        L"Function Integer Declared( ) naked\n\tBoolean b := " + v + L"\n\tIf b\n" + tail +
        L"Function Integer Assigned( ) naked\n\tBoolean b\n\tb := " + v + L"\n\tIf b\n" + tail +
        MainTracing(L"Ran( " + v + L" ).Format( ) + Declared( ).Format( ) + Assigned( ).Format( )"));
    ASSERT_TRUE(run.Ok()) << run.Describe();
    const std::string all = std::string(row.truth) + row.truth + row.truth;
    EXPECT_EQ(run.trace, (Lines{all})) << Narrow(row.type) << " " << Narrow(row.value);
  }
}
