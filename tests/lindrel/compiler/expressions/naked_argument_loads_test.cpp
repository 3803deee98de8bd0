// Naked call arguments that are locals read for the call alone: each is loaded straight into
// its argument register, and the cached register it would have gone through is let go, so
// later code that reads the same local loads it again. One that a later argument of the same
// list names again (`F( v, v[k] )`) is loaded into its cached register and copied, and the
// later read takes that register. A local returned as
// it is is loaded into the result register. Whole programs check the values; the compiler
// tool's listing shows the loads.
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

// Three-argument functions whose results tell the arguments apart and their order, and a naked
// Caller( a, b, c ) whose body is `body`, traced from main with 2, 30 and 500.
std::wstring CallerProgram(const std::wstring& body) {
  return L"Function Integer P( Integer x, Integer y, Integer z ) naked\n"
         L"\tReturn x * 10000 + y * 100 + z\nEndFunc\n"
         L"Function Integer Caller( Integer a, Integer b, Integer c ) naked\n" +
         body +
         L"EndFunc\n"
         L"Function Integer main( String argument )\n\tTrace( Caller( 2, 30, 500 ).Format( ) )\n\tReturn 0\nEndFunc\n";
}

struct CallerRow {
  const wchar_t* body;
  const char* value;  // what main traces
};

void ExpectCallerValues(const std::vector<CallerRow>& rows) {
  for (const CallerRow& row : rows) {
    const ProgramRun run = RunProgram(CallerProgram(row.body));
    ASSERT_TRUE(run.Ok()) << Narrow(row.body) << run.Describe();
    EXPECT_EQ(run.trace, (Lines{row.value})) << Narrow(row.body);
  }
}

}  // namespace

TEST(NakedArgumentLoads, LocalsPassedAsTheyAreKeepTheirValues) {
  ExpectCallerValues({
      // the same local twice and three times: the later reads take the first one's register
      {L"\tReturn P( a, a, b )\n", "20230"},
      {L"\tReturn P( b, b, b )\n", "303030"},
      // a local passed as it is, then read by an operation in a later argument
      {L"\tReturn P( c, c + 1, c * 2 )\n", "5051100"},
      // already cached by the test before the call: a move from its register
      {L"\tIf a < b\n\t\tReturn P( a, c, b )\n\tEndIf\n\tReturn 0\n", "70030"},
      // changed before the call (newer than its slot): the changed value goes
      {L"\ta += 7\n\tReturn P( c, a, a )\n", "5000909"},
      // read again after the call, and a call's result among the arguments
      {L"\tInteger r := P( c, b, a )\n\tReturn r + a + P( b, P( a, a, a ), c )\n", "7323704"},
      // inside a loop whose head binds the locals, passed and changed on every pass
      {L"\tInteger s := 0\n\tInteger i := 0\n\tWhile i < 3\n\t\ts += P( i, a, i )\n\t\ta += 1\n\t\ti += 1\n"
       L"\tEndWhile\n\tReturn s + a\n",
       "30908"},
      // a local read for an operation that makes the argument, also with itself
      {L"\tReturn P( c % b, c - b, b - a )\n", "247028"},
      {L"\tReturn P( c - c, b * b, a )\n", "90002"},
      // a local declared in the function, not a parameter
      {L"\tInteger k := b - a\n\tReturn P( k, k, a ) + k\n", "282830"},
  });
}

TEST(NakedArgumentLoads, ListingLoadsArgumentsIntoTheirRegisters) {
  std::string failure;
  const std::string listing = compilertest::NakedListingOf(
      "Include \"lindrel_prelude.lin\"\n"
      "Function Integer G( Integer x, Integer y ) naked\n\tReturn x - y\nEndFunc\n"
      "Function Integer F( Integer a, Integer b ) naked\n\tReturn G( b, a )\nEndFunc\n"
      "Function Integer H( Integer a, Integer b ) naked\n\tIf b == 0\n\t\tReturn a\n\tEndIf\n\tReturn G( b, a % b )\nEndFunc\n",
      &failure);
  ASSERT_FALSE(listing.empty()) << failure;
  const std::size_t h = listing.find("naked H:");
  const std::string f = listing.substr(listing.find("naked F:"), h - listing.find("naked F:"));
  EXPECT_NE(f.find("load.64 r16, [bp + 24]\n"), std::string::npos) << f;
  EXPECT_NE(f.find("load.64 r17, [bp + 16]\n"), std::string::npos) << f;
  EXPECT_EQ(f.find("move r16, r"), std::string::npos) << f;
  EXPECT_EQ(f.find("move r17, r"), std::string::npos) << f;
  // an operation's left operand, read for the argument alone, loaded into it
  const std::string hCode = listing.substr(h);
  EXPECT_NE(hCode.find("load.64 r17, [bp + 16]\n"), std::string::npos) << hCode;
  EXPECT_EQ(hCode.find("move r17, r"), std::string::npos) << hCode;
}

TEST(NakedArgumentLoads, ALocalALaterArgumentReadsAgainIsLoadedOnce) {
  const std::wstring sum =
      L"Function Integer G( Integer* v, Integer x, Integer y ) naked\n\tReturn v[0] * 1000 + x * 10 + y\nEndFunc\n"
      L"Function Integer S( Integer* v, Integer k ) naked\n\tReturn G( v, v[k], k ) + G( v, k, v[k + 1] )\nEndFunc\n";
  const std::wstring main =
      L"Function Integer T( Integer k ) naked\n\tInteger a[4]\n\ta[0] := 7\n\ta[1] := 3\n\ta[2] := 5\n\ta[3] := 9\n"
      L"\tReturn S( &a[0], k )\nEndFunc\n"
      L"Function Integer main( String argument )\n\tTrace( T( 1 ).Format( ) )\n\tTrace( T( 2 ).Format( ) )\n\tReturn 0\nEndFunc\n";
  const ProgramRun run = RunProgram(sum + main);
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"14046", "14081"}));
  std::string failure;
  const std::string text = "Include \"lindrel_prelude.lin\"\n" + Narrow(sum.c_str());
  const std::string listing = compilertest::NakedListingOf(text, &failure);
  ASSERT_FALSE(listing.empty()) << failure;
  const std::string s = listing.substr(listing.find("naked S:"));
  const std::string first = s.substr(0, s.find("call"));
  // the pointer is loaded once before the first call: into a cached register, copied into r16,
  // and the element read through that register
  std::size_t loads = 0;
  for (std::size_t at = first.find("[bp + 16]"); at != std::string::npos; at = first.find("[bp + 16]", at + 1)) ++loads;
  EXPECT_EQ(loads, 1u) << s;
  EXPECT_EQ(first.find("load.64 r16, [bp + 16]"), std::string::npos) << s;
  EXPECT_NE(first.find("move r16, r"), std::string::npos) << s;

  ExpectCallerValues({
      // named again only after a call among the arguments, which takes the cached registers
      {L"\tReturn P( a, P( a, b, c ), a )\n", "2370002"},
      {L"\tReturn P( b, P( c, c, b ) % 97, b )\n", "301630"},
      // named again past a parenthesis, in an operation, and in the list's last argument
      {L"\tReturn P( c, ( c + a ) % 90, b + c )\n", "5005730"},
      {L"\tReturn P( a, b, a )\n", "23002"},
      // changed before the list, named again in it
      {L"\tc -= 1\n\tReturn P( c, c, a )\n", "5039902"},
  });
}

TEST(NakedArgumentLoads, LocalsReturnedAsTheyAre) {
  ExpectCallerValues({
      {L"\tIf a > b\n\t\tReturn a\n\tEndIf\n\tReturn c\n", "500"},
      {L"\tIf a < b\n\t\tReturn b\n\tEndIf\n\tReturn c\n", "30"},
      // cached by the test: the result is moved from its register
      {L"\tIf c > 7\n\t\tReturn c\n\tEndIf\n\tReturn a\n", "500"},
      {L"\tInteger k := a\n\tk += b\n\tReturn k\n", "32"},
      {L"\tInteger k := P( c, b, a )\n\tReturn k\n", "5003002"},
      {L"\tReturn c % b\n", "20"},
      {L"\tReturn c - c\n", "0"},
  });
  std::string failure;
  const std::string listing = compilertest::NakedListingOf(
      "Include \"lindrel_prelude.lin\"\n"
      "Function Integer F( Integer a, Integer b ) naked\n\tIf a > 0\n\t\tReturn 1\n\tEndIf\n\tReturn b\nEndFunc\n",
      &failure);
  ASSERT_FALSE(listing.empty()) << failure;
  EXPECT_NE(listing.find("load.64 acc, [bp + 24]\n"), std::string::npos) << listing;
}
