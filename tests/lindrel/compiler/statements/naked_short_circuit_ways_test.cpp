// Naked || and && in an If's test: an || is false, and an && true, only where its right operand
// ran, so the branch on that value goes on with the locals the right operand loaded; the other
// way (where the left operand decided) must load them again. Each program's value would come
// out wrong if a way took a register its code never loaded: the calls before it leave another
// value there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/lindrelc_run.h"
#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;

namespace {

struct WayRow {
  const char* what;
  const wchar_t* functions;  // F( ) among them
  const char* value;         // what main traces from F( )
};

constexpr wchar_t kMain[] = L"Function Integer main( String argument )\n\tTrace( F( ).Format( ) )\n\tReturn 0\nEndFunc\n";

// An edge test that returns: the code after it reads every parameter the test read.
constexpr char kEdgeTest[] = R"(
Function Integer At( Integer x, Integer y, Integer w, Integer h ) naked
	If x < 0 || y < 0 || x >= w || y >= h
		Return 100
	EndIf
	Return y * w + x
EndFunc
)";

std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

}  // namespace

TEST(NakedShortCircuitWays, TheWayThroughTheRightOperandKeepsItsLoads) {
  std::string failure;
  const std::string listing =
      compilertest::NakedListingOf(std::string("Include \"lindrel_prelude.lin\"\n") + kEdgeTest, &failure);
  ASSERT_FALSE(listing.empty()) << failure;
  for (const char* slot : {"[bp + 16]", "[bp + 24]", "[bp + 32]", "[bp + 40]"}) {
    EXPECT_EQ(Occurrences(listing, slot), 1u) << slot << "\n" << listing;
  }
}

TEST(NakedShortCircuitWays, OnlyThatWayTakesTheRegisters) {
  const std::string edge(kEdgeTest);
  const std::wstring edgeTest(edge.begin(), edge.end());
  const std::vector<WayRow> rows = {
      {"an || chain whose true way returns", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer x := -1
	While x < 5
		Integer y := -1
		While y < 4
			s := ( s * 3 + At( x, y, 4, 3 ) ) % 1000003
			y += 1
		EndWhile
		x += 1
	EndWhile
	Return s
EndFunc
)", "144788"},
      {"&&: its false way may have skipped the right operand", LR"(
Function Integer G( Integer a, Integer b ) naked
	If a > 0 && b > 0
		Return 1
	EndIf
	Return b
EndFunc
Function Integer F( ) naked
	Return G( 5, 7 ) * 100 + G( -1, 9 )
EndFunc
)", "109"},
      {"||: its true way may have skipped the right operand", LR"(
Function Integer H( Integer a, Integer b ) naked
	If a > 0 || b > 0
		Return b
	EndIf
	Return 0
EndFunc
Function Integer F( ) naked
	Return H( -1, 5 ) * 100 + H( 2, 8 )
EndFunc
)", "508"},
      {"&&: its true way keeps the right operand's loads", LR"(
Function Integer T( Integer a, Integer b ) naked
	If a > 0 && b > 0
		Return b * 10
	EndIf
	Return a
EndFunc
Function Integer F( ) naked
	Return T( 2, 3 ) * 10000 + T( 2, -1 ) * 100 + T( -1, 4 )
EndFunc
)", "300199"},
      {"an && inside an ||: the || is false also where the && skipped its right operand", LR"(
Function Integer K( Integer a, Integer b, Integer c ) naked
	If ( a > 0 && b > 0 ) || c > 0
		Return b + c
	EndIf
	Return b - c
EndFunc
Function Integer F( ) naked
	Return K( 1, 2, 0 ) * 100 + K( -1, 5, 0 )
EndFunc
)", "205"},
      {"ElseIf and Else after || tests", LR"(
Function Integer C( Integer a, Integer b ) naked
	Integer r := 0
	If a < 0 || b < 0
		r := 1
	ElseIf b > 10 || a > 10
		r := a + b
	Else
		r := a * b + b
	EndIf
	Return r * 1000 + a + b
EndFunc
Function Integer F( ) naked
	Return C( -1, 5 ) + C( 3, 12 ) * 7 + C( 12, 3 ) * 11 + C( 2, 3 ) * 13 + C( 5, -2 ) * 17
EndFunc
)", "405390"},
      {"an || in a loop, its Else reading the locals it compared", LR"(
Function Integer F( ) naked
	Integer n := 0
	Integer i := -3
	Integer lo := 0
	Integer hi := 5
	While i < 9
		If i < lo || i >= hi
			n += 100
		Else
			n += i * hi
		EndIf
		i += 1
	EndWhile
	Return n
EndFunc
)", "750"},
  };
  for (const WayRow& row : rows) {
    const ProgramRun run = RunProgram(edgeTest + row.functions + kMain);
    ASSERT_TRUE(run.Ok()) << row.what << "\n" << run.Describe();
    EXPECT_EQ(run.trace, (std::vector<std::string>{row.value})) << row.what;
  }
}
