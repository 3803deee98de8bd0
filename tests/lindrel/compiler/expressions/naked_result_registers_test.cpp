// Results made in the register they go to. A difference whose left side is a local copied into a
// temporary above the one its result goes to (an element, a call's result read before it) is made
// in the lower register at once, as the local plus the right side's negation: no copy of the local
// and no move down after it; a call's result still in acc is taken from the local copied into
// the lower register itself. A run of operations with a negation or a complement in it, stored
// into a local, is made in the local's register. Whole programs check the values (wrap-around
// included: the negation of the lowest Integer is itself); the listings show the shorter code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/naked_program_rows.h"

using compilertest::CountOf;
using compilertest::ExpectValues;
using compilertest::FunctionListing;

namespace {

constexpr char kWays[] = R"(
Function Integer Ways( Integer* coins, Integer count, Integer amount, Integer k ) naked
	If amount == 0
		Return 1
	EndIf
	If amount < 0 || k == count
		Return 0
	EndIf
	Return Ways( coins, count, amount - coins[k], k ) + Ways( coins, count, amount, k + 1 )
EndFunc
)";

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

}  // namespace

TEST(NakedResultRegisters, DifferencesKeepTheirValues) {
  const std::wstring ways = Wide(kWays);
  ExpectValues({
      {"coin change: an element taken from a local, passed on",
       (ways + LR"(
Function Integer F( ) naked
	Integer coins[4]
	coins[0] := 25
	coins[1] := 10
	coins[2] := 5
	coins[3] := 1
	Return Ways( &coins[0], 4, 100, 0 )
EndFunc
)").c_str(),
       "242"},
      {"element differences stored, passed and returned, the lowest Integer among them", LR"(
Function Integer Pair( Integer a, Integer b ) naked
	Return a * 1000 + b
EndFunc
Function Integer F( ) naked
	Integer v[3]
	v[0] := 7
	v[1] := -9223372036854775807 - 1
	v[2] := 40
	Integer x := 5
	Integer s := x - v[0]
	Integer low := 0 - v[1]
	Integer wrapped := x - v[1]
	Integer t := Pair( x - v[2], x - v[0] )
	If low != v[1] || wrapped != -9223372036854775803
		Return -1
	EndIf
	Return t * 10 + s
EndFunc
)",
       "-350022"},
      {"a call's result taken from a local", LR"(
Function Integer Half( Integer n ) naked
	Return n / 2
EndFunc
Function Integer F( ) naked
	Integer x := 100
	Integer y := 30
	Return ( x - Half( y ) ) * 1000 + ( y - Half( x ) )
EndFunc
)",
       "84980"},
  });
}

TEST(NakedResultRegisters, AnElementTakenFromALocalIsMadeInItsArgumentRegister) {
  // amount - coins[k], the third argument: the element loads into r18, its argument register,
  // and the difference is made there without a copy of amount above it or a move down after.
  const std::string f = FunctionListing(kWays, "Ways");
  EXPECT_EQ(CountOf(f, "sub "), 0u) << f;
  EXPECT_EQ(CountOf(f, "neg r18"), 1u) << f;
  EXPECT_EQ(CountOf(f, "move r18, r19"), 0u) << f;
  EXPECT_EQ(CountOf(f, "move r19, r1\n"), 0u) << f;
}

constexpr char kQueens[] = R"(
Function Integer Queens( Integer all, Integer columns, Integer left, Integer right ) naked
	If columns == all
		Return 1
	EndIf
	Integer count := 0
	Integer free := all & ~( columns | left | right )
	While free != 0
		Integer bit := free & -free
		free -= bit
		count += Queens( all, columns | bit, ( ( left | bit ) << 1 ) & all, ( right | bit ) >> 1 )
	EndWhile
	Return count
EndFunc
)";

TEST(NakedResultRegisters, RunsWithANegationOrComplementStoredIntoALocal) {
  ExpectValues({
      {"queens on 8 by 8", (Wide(kQueens) + L"Function Integer F( ) naked\n\tReturn Queens( 255, 0, 0, 0 )\nEndFunc\n").c_str(),
       "92"},
      {"negations and complements of sums, the lowest Integer among them", LR"(
Function Integer F( ) naked
	Integer a := 12
	Integer b := 5
	Integer low := -9223372036854775807 - 1
	Integer x := ~( a | b ) & 255
	Integer y := -( a + b ) * 3
	Integer z := -( low + 0 )
	Integer lowest := a & -a
	If z != low
		Return -1
	EndIf
	Return x * 1000000 + y * 1000 + lowest
EndFunc
)",
       "241949004"},
      {"a real negated in a run", LR"(
Function Integer F( ) naked
	Real p := 1.5
	Real q := 4.0
	Real r := -( p * q ) + 0.25
	Integer k := r * 4.0
	Return k
EndFunc
)",
       "-23"},
  });
  // `Integer bit := free & -free` and `Integer free := all & ~( ... )` are made in the locals'
  // registers: no temporary is moved into a cached register at their ends.
  const std::string f = FunctionListing(kQueens, "Queens");
  EXPECT_EQ(CountOf(f, "move r6, r16"), 0u) << f;
  EXPECT_EQ(CountOf(f, "move r7, r16"), 0u) << f;
  EXPECT_EQ(CountOf(f, "neg r7"), 1u) << f;
}

// An increment or decrement of a value whose address takes registers (an element, what a
// pointer points to) gives those registers back and leaves its result in the lowest of them,
// moved down from where it was made.
TEST(NakedResultRegisters, StepsOfAddressedValuesEndInTheLowestRegister) {
  ExpectValues({
      {"postfix on an element", LR"(
Function Integer F( ) naked
	Integer k[3]
	k[1] := 5
	Integer i := 1
	Integer a := k[i]++
	Return a * 10 + k[1]
EndFunc
)",
       "56"},
      {"prefix on an element", LR"(
Function Integer F( ) naked
	Integer k[3]
	k[1] := 5
	Integer i := 1
	Integer a := ++k[i]
	Return a * 10 + k[1]
EndFunc
)",
       "66"},
      {"postfix on what a pointer points to, and on the pointer", LR"(
Function Integer F( ) naked
	Integer k[3]
	k[0] := 1
	k[1] := 2
	Integer* p := &k[0]
	Integer a := ( *p )++
	Integer* q := p++
	Return a * 100 + *q * 10 + *p
EndFunc
)",
       "122"},
  });
}

namespace {

constexpr wchar_t kHalf[] = L"Function Integer Half( Integer n ) naked\n\tReturn n / 2 - 3\nEndFunc\n"
                            L"Function Integer Pair( Integer a, Integer b ) naked\n\tReturn a * 1000 + b\nEndFunc\n";

// F( s ) with locals x = 100 and y = 30 returning `expression`, naked or object code, and main
// tracing F( 4 ) and F( -7 ).
std::wstring HalfProgram(const wchar_t* expression, bool naked) {
  std::wstring s = std::wstring(kHalf) + L"Variable naked Integer g\nFunction Integer F( Integer s ) naked\n"
                   L"\tInteger x := 100\n\tInteger y := 30\n\tg := 55\n\tReturn " + expression + L"\nEndFunc\n";
  if (!naked) {
    for (std::size_t at = s.find(L" naked\n"); at != std::wstring::npos; at = s.find(L" naked\n", at)) s.erase(at, 6);
    s.replace(s.find(L"Variable naked"), 14, L"Variable");
  }
  return s + L"Function Integer main( String argument )\n\tTrace( F( 4 ).Format( ) )\n\tTrace( F( -7 ).Format( ) )\n"
             L"\tReturn 0\nEndFunc\n";
}

}  // namespace

TEST(NakedResultRegisters, ACallsResultTakenFromALocalGivesTheObjectCodesValues) {
  const struct {
    const char* what;
    const wchar_t* expression;
  } rows[] = {
      {"a local less a call", L"x - Half( y )"},
      {"a parameter less a call", L"s - Half( s * 7 )"},
      {"a global less a call", L"g - Half( y )"},
      {"passed on as an argument", L"Pair( y, x - Half( s ) )"},
      {"with a temporary live below", L"( x + s ) * 3 + ( y - Half( x ) )"},
      {"one after another, the result read again", L"( x - Half( y ) ) * 1000 + ( y - Half( x - Half( s ) ) )"},
      {"the result changed before the subtraction", L"x - ( Half( y ) + s )"},
      {"the result changed before the subtraction, passed on", L"Pair( s, x - ( Half( y ) * s ) )"},
      {"a local less a call's result made by a call", L"Pair( s, x - Pair( y, Half( s ) ) )"},
      {"the lowest Integer less a call",
       L"( -9223372036854775807 - 1 ) - Half( s ) == 9223372036854775807 - Half( s ) + 1"},
  };
  for (const auto& row : rows) {
    const compilertest::ProgramRun naked = compilertest::RunProgram(HalfProgram(row.expression, true));
    const compilertest::ProgramRun object = compilertest::RunProgram(HalfProgram(row.expression, false));
    ASSERT_TRUE(naked.Ok()) << row.what << "\n" << naked.Describe();
    ASSERT_TRUE(object.Ok()) << row.what << "\n" << object.Describe();
    EXPECT_EQ(naked.trace, object.trace) << row.what;
  }
}

TEST(NakedResultRegisters, ACallsResultIsSubtractedFromALocalWhereTheCallLeftIt) {
  const auto listing = [](const wchar_t* expression) {
    const std::wstring source = HalfProgram(expression, true);
    return FunctionListing(std::string(source.begin(), source.end()), "F");
  };
  // x - Half( y ): x copied into the result's register, acc taken from it.
  const std::string f = listing(L"x - Half( y )");
  EXPECT_NE(f.find("sub r16, acc"), std::string::npos) << f;
  EXPECT_EQ(CountOf(f, "neg "), 0u) << f;
  // A temporary below, loaded back from its frame slot between the take and the subtraction:
  // the slot's kept operand is no way in.
  const std::string below = listing(L"( x + s ) * 3 + ( y - Half( x ) )");
  EXPECT_NE(below.find("load.64 r16, [bp - "), std::string::npos) << below;
  EXPECT_NE(below.find("sub r17, acc"), std::string::npos) << below;
  EXPECT_EQ(CountOf(below, "neg "), 0u) << below;
  // The result changed first: negated and added to, as before.
  const std::string changed = listing(L"x - ( Half( y ) + s )");
  EXPECT_EQ(CountOf(changed, "neg "), 1u) << changed;
  EXPECT_EQ(CountOf(changed, "sub "), 0u) << changed;
}
