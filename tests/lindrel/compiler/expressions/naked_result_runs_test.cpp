// Naked results worked out where they end up: a signed halving biased by the sign bit and
// read from the dividend's own register, and a run of register operations that ends in a copy
// into a local or the result register made on that register itself. Whole programs check the
// values, with the rows where the rewrite must not apply (the target read inside the run, a
// jump into it, a reference parameter); the listing shows the shorter code.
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

std::string Narrow(const wchar_t* text) { return std::string(text, text + std::wcslen(text)); }

// A naked F( a, b ) whose body is `body`, and main tracing F( a, b ) for each pair, one line
// of values separated by spaces.
std::wstring PairProgram(const std::wstring& body, const std::vector<std::wstring>& pairs) {
  std::wstring source = L"Function Integer F( Integer a, Integer b ) naked\n" + body + L"EndFunc\n" +
                        L"Function Integer main( String argument )\n\tInteger lowest := -9223372036854775807 - 1\n"
                        L"\tInteger highest := 9223372036854775807\n\tString s := \"\"\n";
  for (const std::wstring& pair : pairs) source += L"\ts := s + F( " + pair + L" ).Format( ) + \" \"\n";
  return source + L"\tTrace( s )\n\tReturn 0\nEndFunc\n";
}

const std::vector<std::wstring> kPairs = {L"0, 1",  L"1, 2",   L"-1, 3",      L"7, -4",     L"-7, 5",
                                          L"-8, 6", L"lowest, 7", L"highest, 8", L"lowest + 1, -9"};

// The listing's instruction texts, one a line, without their offsets and bytes.
std::string Listing(const std::string& body) {
  std::string failure;
  const std::string listing = compilertest::NakedListingOf("Include \"lindrel_prelude.lin\"\n" + body, &failure);
  EXPECT_FALSE(listing.empty()) << failure;
  constexpr std::size_t kTextColumn = 40;
  std::string texts;
  std::size_t at = 0;
  while (at < listing.size()) {
    std::size_t end = listing.find('\n', at);
    if (end == std::string::npos) end = listing.size();
    if (end - at > kTextColumn && listing[at] != ' ') texts += listing.substr(at + kTextColumn, end - at - kTextColumn) + "\n";
    at = end + 1;
  }
  return texts;
}

}  // namespace

// Every value of each row was worked out by hand from truncating division (toward zero).
TEST(NakedResultRuns, SignedDivisionsByPowersOfTwoTruncate) {
  const struct {
    const wchar_t* body;
    const char* values;  // for kPairs
  } rows[] = {
      {L"\tReturn a / 2\n", "0 0 0 3 -3 -4 -4611686018427387904 4611686018427387903 -4611686018427387903 "},
      {L"\tInteger h := a / 2\n\tReturn h + b\n",
       "1 2 3 -1 2 2 -4611686018427387897 4611686018427387911 -4611686018427387912 "},
      // the dividend read again after its halving
      {L"\tInteger h := a / 2\n\tReturn h * 4 - a\n", "0 -1 1 5 -5 -8 -9223372036854775808 9223372036854775805 -9223372036854775805 "},
      {L"\tReturn a / 4\n", "0 0 0 1 -1 -2 -2305843009213693952 2305843009213693951 -2305843009213693951 "},
      {L"\tReturn a / 1024\n", "0 0 0 0 0 0 -9007199254740992 9007199254740991 -9007199254740991 "},
      {L"\tReturn ( a + b ) / 2\n", "0 1 1 1 -1 -1 -4611686018427387900 -4611686018427387900 4611686018427387900 "},
      // a local halved in place, and halved again from its own register
      {L"\tInteger h := a\n\th := h / 2\n\th := h / 2\n\tReturn h\n",
       "0 0 0 1 -1 -2 -2305843009213693952 2305843009213693951 -2305843009213693951 "},
      // the dividend read inside the run is the target itself: b halved, then b added
      {L"\tb := a / 2 + b\n\tReturn b\n",
       "1 2 3 -1 2 2 -4611686018427387897 4611686018427387911 -4611686018427387912 "},
      {L"\tb := b - a / 2\n\tReturn b\n",
       "1 2 3 -7 8 10 4611686018427387911 -4611686018427387895 4611686018427387894 "},
      // the test leaves true (all ones) in the temporary the halving works in
      {L"\tIf b * b >= 0\n\t\tb += 1\n\tEndIf\n\tReturn a / 2 + b\n", "2 3 4 0 3 3 -4611686018427387896 4611686018427387912 -4611686018427387911 "},
      {L"\tReturn a / 2 - b / 2\n", "0 -1 -1 5 -5 -7 -4611686018427387907 4611686018427387899 -4611686018427387899 "},
  };
  for (const auto& row : rows) {
    const ProgramRun run = RunProgram(PairProgram(row.body, kPairs));
    ASSERT_TRUE(run.Ok()) << run.Describe();
    EXPECT_EQ(run.trace, (Lines{row.values})) << Narrow(row.body);
  }
}

// Runs of operations ending in a copy into a local or into the result: the target itself read
// inside the run (it must keep its old value until then), a jump into the run (the && below
// joins in the middle of the arithmetic), a call's result worked out in the result register,
// a local written through a reference.
TEST(NakedResultRuns, RunsMadeOnTheirTargetKeepTheirValues) {
  const struct {
    const wchar_t* body;
    const char* values;  // for a, b = 6, 4 / -5, 3 / 9, -2
  } rows[] = {
      {L"\tInteger r := b\n\tr := ( a * 3 + 1 ) * 5 - r\n\tReturn r\n", "91 -73 142 "},
      {L"\tInteger r := b\n\tr := ( a * 3 + r ) * 5 - 1\n\tReturn r\n", "109 -61 124 "},
      {L"\tInteger r := ( a * 7 + 1 ) * ( b + 2 ) - 3\n\tReturn r\n", "255 -173 -3 "},
      {L"\tReturn ( a * 3 + 1 ) * 2 + ( a > 0 && b > 0 )\n", "37 -28 56 "},
      {L"\tInteger r := ( a > 0 || b > 0 ) * 5 - 2\n\tReturn r\n", "-7 -7 -7 "},
      // the && and || end in a copy of f, and their short way jumps past it into the run (r
      // holds a there, which the run must not take for the operand)
      {L"\tBoolean f := b > 0\n\tInteger r := a\n\tr := ( a > 0 && f ) * 3 + 1\n\tReturn r\n", "-2 1 1 "},
      {L"\tBoolean f := b > 0\n\tInteger r := a\n\tr := ( a < 0 || f ) * 5 - 2\n\tReturn r\n", "-7 -7 -2 "},
      {L"\tReturn ( G( a - 1, b ) + b ) % a\n", "0 -1 3 "},
      {L"\tReturn ( G( a, b ) * 3 + a ) * G( b, a )\n", "756 -26 285 "},
      {L"\tInteger k := b\n\tInteger& r := k\n\tr := ( a * 4 + 1 ) / 2 + a\n\tReturn k + r\n", "36 -28 54 "},
      // the target read inside a run that starts with its copy: before the run first writes the
      // copy, and after it (where the old value is the one to read)
      {L"\tInteger h := a\n\th := h * h % b\n\tReturn h\n", "0 1 1 "},
      {L"\tInteger r := b\n\tr := r * r - a\n\tReturn r\n", "10 14 -5 "},
      {L"\tInteger r := b\n\tr := r * 3 - r\n\tReturn r\n", "8 6 -4 "},
      {L"\tInteger r := b\n\tr := a * 2 - r\n\tReturn r\n", "8 -13 20 "},
  };
  const std::wstring helpers =
      L"Function Integer G( Integer x, Integer y ) naked\n\tReturn x * 2 + y\nEndFunc\n";
  for (const auto& row : rows) {
    std::wstring source = helpers + L"Function Integer F( Integer a, Integer b ) naked\n" + row.body + L"EndFunc\n" +
                          L"Function Integer main( String argument )\n"
                          L"\tTrace( F( 6, 4 ).Format( ) + \" \" + F( -5, 3 ).Format( ) + \" \" + F( 9, -2 ).Format( ) + \" \" )\n"
                          L"\tReturn 0\nEndFunc\n";
    const ProgramRun run = RunProgram(source);
    ASSERT_TRUE(run.Ok()) << run.Describe();
    EXPECT_EQ(run.trace, (Lines{row.values})) << Narrow(row.body);
  }
}

TEST(NakedResultRuns, ListingShowsTheRunsOnTheirTargets) {
  // The halving of a parameter into a local: three instructions on the local's register.
  const std::string half = Listing(
      "Function Integer S( Integer n ) naked\n\tInteger half := n / 2\n\tReturn half + n\nEndFunc\n");
  EXPECT_NE(half.find("srl r2, r1, 63\nadd r2, r1\nsra r2, r2, 1\n"), std::string::npos) << half;
  EXPECT_EQ(half.find("move r16, r1"), std::string::npos) << half;

  // A call's result stepped and reduced in the result register: no copies out and back.
  const std::string call = Listing(
      "Function Integer J( Integer n, Integer k ) naked\n\tIf n == 1\n\t\tReturn 0\n\tEndIf\n"
      "\tReturn ( J( n - 1, k ) + k ) % n\nEndFunc\n");
  EXPECT_NE(call.find("add acc, r1\n"), std::string::npos) << call;
  EXPECT_NE(call.find("mod acc, r2\n"), std::string::npos) << call;
  EXPECT_EQ(call.find("move acc, r16"), std::string::npos) << call;

  // A local squared and reduced in its own register: the square reads the local before the run
  // writes anything.
  const std::string square = Listing(
      "Function Integer Q( Integer h, Integer m ) naked\n\th := h * h % m\n\tReturn h + m\nEndFunc\n");
  EXPECT_NE(square.find("mul r1, r1\n"), std::string::npos) << square;
  EXPECT_EQ(square.find("move r1, r16"), std::string::npos) << square;

  // Halving into the result register, and a wider divisor keeping its two-shift bias.
  const std::string back = Listing(
      "Function Integer B( Integer x ) naked\n\tIf x > 9\n\t\tReturn x / 2\n\tEndIf\n\tReturn x / 8\nEndFunc\n");
  EXPECT_NE(back.find("srl acc, r1, 63\nadd acc, r1\nsra acc, acc, 1\n"), std::string::npos) << back;
  EXPECT_NE(back.find("sra acc, r1, 63\nsrl acc, acc, 61\nadd acc, r1\nsra acc, acc, 3\n"), std::string::npos) << back;
}

// A parity test that only steers a jump jumps on the masked bit itself; where the comparison's
// value is kept (the && and || below take it to their join) or computed, it stays.
TEST(NakedResultRuns, ParityTestsJumpOnTheMaskedBit) {
  const struct {
    const wchar_t* body;
    const char* values;  // for a, b = 6, 4 / -5, 3 / 9, -2 / -8, -7
  } rows[] = {
      {L"\tInteger r := 0\n\tIf a % 2 == 0\n\t\tr += 1\n\tEndIf\n\tIf b % 2 != 0\n\t\tr += 2\n\tEndIf\n\tReturn r\n",
       "1 2 0 3 "},
      {L"\tInteger n := a\n\tInteger steps := 0\n\tWhile n % 2 == 0\n\t\tn := n / 2\n\t\tsteps += 1\n\tEndWhile\n"
       L"\tReturn steps * 100 + n\n",
       "103 -5 9 299 "},
      {L"\tReturn 10 + ( a % 2 == 0 && b > 0 )\n", "9 10 10 10 "},
      {L"\tReturn 10 + ( a % 2 != 0 || b % 2 == 0 )\n", "9 9 9 10 "},
      {L"\tReturn ( a % 2 == 0 ) - ( b % 2 != 0 )\n", "-1 1 0 0 "},
      {L"\tReturn a % 2 == 0 ? a : b\n", "6 3 -2 -8 "},
  };
  for (const auto& row : rows) {
    const std::wstring source = std::wstring(L"Function Integer F( Integer a, Integer b ) naked\n") + row.body +
                                L"EndFunc\nFunction Integer main( String argument )\n"
                                L"\tTrace( F( 6, 4 ).Format( ) + \" \" + F( -5, 3 ).Format( ) + \" \" + F( 9, -2 ).Format( ) + \" \" "
                                L"+ F( -8, -7 ).Format( ) + \" \" )\n\tReturn 0\nEndFunc\n";
    const ProgramRun run = RunProgram(source);
    ASSERT_TRUE(run.Ok()) << run.Describe();
    EXPECT_EQ(run.trace, (Lines{row.values})) << Narrow(row.body);
  }
  const std::string even = Listing(
      "Function Integer E( Integer x ) naked\n\tIf x % 2 == 0\n\t\tReturn 1\n\tEndIf\n\tReturn 0\nEndFunc\n");
  EXPECT_NE(even.find("and r16, r241\ncjump r16, "), std::string::npos) << even;
  EXPECT_EQ(even.find("cmp.eq"), std::string::npos) << even;
}

// A remainder by a power of two compared with 1 is the dividend masked with the sign bit too:
// a negative dividend's remainder is never 1. In an If, a While, an || and as a value kept.
TEST(NakedResultRuns, RemaindersComparedWithOneMaskTheSignBitToo) {
  const struct {
    const wchar_t* body;
    const char* values;  // for kPairs
  } rows[] = {
      {L"\tIf a % 2 == 1\n\t\tReturn 1\n\tEndIf\n\tReturn 0\n", "0 1 0 1 0 0 0 1 0 "},
      {L"\tIf a % 2 != 1\n\t\tReturn 1\n\tEndIf\n\tReturn 0\n", "1 0 1 0 1 1 1 0 1 "},
      {L"\tIf a % 8 == 1 || b % 4 == 1\n\t\tReturn 1\n\tEndIf\n\tReturn 0\n", "1 1 0 0 1 0 0 0 0 "},
      {L"\tReturn ( a % 2 == 1 ) - ( b % 2 == 1 )\n", "1 -1 1 -1 1 0 1 -1 0 "},
      {L"\tInteger n := a\n\tInteger s := 0\n\tWhile n % 2 == 1\n\t\tn := n / 2\n\t\ts += 1\n\tEndWhile\n"
       L"\tReturn s\n",
       "0 1 0 3 0 0 0 63 0 "},
  };
  for (const auto& row : rows) {
    const ProgramRun run = RunProgram(PairProgram(row.body, kPairs));
    ASSERT_TRUE(run.Ok()) << run.Describe();
    EXPECT_EQ(run.trace, (Lines{row.values})) << Narrow(row.body);
  }
  const std::string odd = Listing(
      "Function Integer O( Integer x ) naked\n\tIf x % 2 == 1\n\t\tReturn 1\n\tEndIf\n\tReturn 0\nEndFunc\n");
  EXPECT_NE(odd.find(", 0x8000000000000001\nand r16, "), std::string::npos) << odd;
  EXPECT_EQ(odd.find("sra"), std::string::npos) << odd;
}
