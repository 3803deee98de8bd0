// Temporaries live across a naked call, in a function whose frame has locals, are stored into
// frame slots below the locals before the call and loaded after it instead of pushed and popped.
// Whole programs check the values (a slot placed over a local, a temporary loaded from the wrong
// slot or not at all gives another number); listings check where the slots are taken and where
// the stack keeps them as before: no locals (the exits would need "move sp, bp"), an address of
// a local taken, a Try begun.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/naked_program_rows.h"

using compilertest::CountOf;
using compilertest::ExpectValues;
using compilertest::FunctionListing;

namespace {

constexpr wchar_t kHelpers[] = LR"(
Function Integer G( Integer n ) naked
	Integer t := n * 3
	Return t - 1
EndFunc
Function Integer Sum3( Integer a, Integer b, Integer c ) naked
	Integer t := a * 100
	Return t + b * 10 + c
EndFunc
)";

// F with locals a = 1000, b = 7 returning `expression`.
std::wstring OperatorProgram(const wchar_t* expression) {
  return std::wstring(kHelpers) + L"Function Integer F( ) naked\n\tInteger a := 1000\n\tInteger b := 7\n\tReturn " +
         expression + L"\nEndFunc\n";
}

constexpr wchar_t kTakWithLocal[] = LR"(
Function Integer Tak( Integer x, Integer y, Integer z ) naked
	Integer depth := 0
	If y < x
		Return Tak( Tak( x - 1, y, z ), Tak( y - 1, z, x ), Tak( z - 1, x, y ) ) + depth
	EndIf
	Return z
EndFunc
Function Integer F( ) naked
	Return Tak( 12, 8, 4 ) * 100 + Tak( 18, 12, 6 )
EndFunc
)";

constexpr wchar_t kTakWithoutLocals[] = LR"(
Function Integer Tak( Integer x, Integer y, Integer z ) naked
	If y < x
		Return Tak( Tak( x - 1, y, z ), Tak( y - 1, z, x ), Tak( z - 1, x, y ) )
	EndIf
	Return z
EndFunc
Function Integer F( ) naked
	Return Tak( 12, 8, 4 ) * 100 + Tak( 18, 12, 6 )
EndFunc
)";

constexpr wchar_t kAddressTaken[] = LR"(
Function Integer Bump( Integer* p, Integer n ) naked
	p[0] := p[0] + n
	Return n * 2
EndFunc
Function Integer F( ) naked
	Integer k := 5
	Return ( k * 100 ) + Bump( &k, 3 ) + k
EndFunc
)";

constexpr wchar_t kTryAroundCalls[] = LR"(
Function Integer Div( Integer a, Integer b ) naked
	Return a / b
EndFunc
Function Integer F( ) naked
	Integer k := 5
	Integer out := 0
	Try
		out := ( k + 1 ) * 10 + Div( 100, k ) + Div( 7, 0 )
	Catch ( Uint16 * text )
		out := out + ( k + 2 ) * 100 + Div( 60, k - 2 )
	EndTry
	Return out + ( k + 3 ) * Div( 9, 3 )
EndFunc
)";

constexpr wchar_t kComparisons[] = LR"(
Function Integer F( ) naked
	Integer a := 1000
	Integer b := 7
	Integer c := 0
	If ( a + b ) < G( a )
		c += 10
	EndIf
	If ( a * 2 ) == G( b )
		c += 1
	EndIf
	If ( b * 3 ) >= G( b )
		c += 100
	EndIf
	If ( b + 1 ) != G( b - 5 ) + 3
		c += 1000
	EndIf
	If ( b - 2 ) <= G( b - 5 )
		c += 10000
	EndIf
	Return c
EndFunc
)";

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

}  // namespace

TEST(NakedFrameTemporaries, ProgramsKeepTheirValues) {
  const std::wstring helpers = kHelpers;
  ExpectValues({
      {"Tak with a local: three calls in the arguments of a fourth", kTakWithLocal, "507"},
      {"+ around a call, two temporaries live", OperatorProgram(L"( a + b ) + ( ( a - b ) + G( b - 5 ) )").c_str(),
       "2005"},
      {"-", OperatorProgram(L"( a + b ) - ( ( a - b ) - G( b - 5 ) )").c_str(), "19"},
      {"*", OperatorProgram(L"( a + b ) * ( ( a - b ) * G( b - 5 ) )").c_str(), "4999755"},
      {"/", OperatorProgram(L"( a + b ) * 3 / G( b - 5 )").c_str(), "604"},
      {"%", OperatorProgram(L"( a + b ) * 3 % G( b - 5 )").c_str(), "1"},
      {"<<", OperatorProgram(L"( a + b ) << ( G( b - 5 ) - 2 )").c_str(), "8056"},
      {">>", OperatorProgram(L"( a + b ) >> ( G( b - 5 ) - 2 )").c_str(), "125"},
      {"&", OperatorProgram(L"( a + b ) & ( ( a - b ) & G( b - 5 ) )").c_str(), "1"},
      {"|", OperatorProgram(L"( a + b ) | ( ( a - b ) | G( b - 5 ) )").c_str(), "1007"},
      {"^", OperatorProgram(L"( a + b ) ^ ( ( a - b ) ^ G( b - 5 ) )").c_str(), "11"},
      {"results of calls as arguments of calls, two levels deep",
       OperatorProgram(L"Sum3( Sum3( b - 5, G( b - 5 ), b - 4 ), G( Sum3( 1, 2, G( 3 ) ) ), ( b - 5 ) * 2 )").c_str(),
       "29134"},
      {"comparisons on calls", (helpers + kComparisons).c_str(), "10110"},
      {"&& and || on calls, a comparison's > before a call", (helpers + LR"(
Function Integer F( ) naked
	Integer a := 1000
	Integer b := 7
	Integer c := 0
	If ( a + b ) > G( b - 5 ) && ( a - b ) < G( a )
		c += 10
	EndIf
	If ( a * 2 ) == G( b ) || ( b + 1 ) != G( b - 5 ) + 3
		c += 1
	EndIf
	If ( b * 3 ) >= G( b )
		c += 100
	EndIf
	Return c
EndFunc
)").c_str(),
       "110"},
      {"locals declared after the first call lie above the slots", (helpers + LR"(
Function Integer F( ) naked
	Integer a := 3
	Integer s := ( a + 1 ) * G( a ) + ( a + 2 ) * G( a + 1 )
	If s > 0
		Integer late := s + 1
		Integer later := late * 2
		s := ( late + later ) - G( late ) + later
	EndIf
	Return s
EndFunc
)").c_str(),
       "177"},
      {"a temporary changed after its load is stored again before the next call",
       OperatorProgram(L"Sum3( ( a - b ) - G( b ), G( a ), b )").c_str(), "127297"},
      {"a temporary loaded inside && is stored again after the join",
       (helpers + LR"(
Function Integer Pick( Integer b ) naked
	Integer a := 40
	Return Sum3( G( a ), b > 0 && G( b ) > 5, G( b - 5 ) )
EndFunc
Function Integer F( ) naked
	Return Pick( -3 ) * 100000 + Pick( 7 )
EndFunc
)").c_str(),
       "1187511895"},
      {"no locals: the stack keeps the temporaries", kTakWithoutLocals, "507"},
      {"an address taken: the stack keeps the temporaries", kAddressTaken, "514"},
      {"a Try begun: the stack keeps the temporaries", kTryAroundCalls, "744"},
  });
}

TEST(NakedFrameTemporaries, SlotsLieBelowTheLocalsWhereTheyAreTaken) {
  // Tak's one local at bp - 8; the two temporaries live across its second and third calls at
  // bp - 16 and bp - 24, the frame grown by them.
  const std::string tak = FunctionListing(Narrow(kTakWithLocal), "Tak");
  EXPECT_NE(tak.find("add.sp -24"), std::string::npos) << tak;
  EXPECT_NE(tak.find("store.64 [bp - 16], r16"), std::string::npos) << tak;
  EXPECT_NE(tak.find("store.64 [bp - 24], r17"), std::string::npos) << tak;
  EXPECT_NE(tak.find("load.64 r17, [bp - 24]"), std::string::npos) << tak;
  EXPECT_EQ(CountOf(tak, "push r16\n") + CountOf(tak, "pop r16"), 0u) << tak;
  // The first result is loaded from its slot after the second call and still there at the
  // third: stored once.
  EXPECT_EQ(CountOf(tak, "store.64 [bp - 16], r16"), 1u) << tak;

  const std::string sums = FunctionListing(Narrow(OperatorProgram(L"( a + b ) + ( ( a - b ) + G( b - 5 ) )")), "F");
  EXPECT_NE(sums.find("store.64 [bp - 24], r16"), std::string::npos) << sums;
  EXPECT_NE(sums.find("store.64 [bp - 32], r17"), std::string::npos) << sums;
  EXPECT_EQ(CountOf(sums, "push r16"), 0u) << sums;

  // "a > G( b )" is a comparison with a call's result, no member call through a pointer.
  const std::string greater =
      FunctionListing(Narrow(OperatorProgram(L"( ( a + b ) > G( b - 5 ) ) + ( a - b ) * G( a )")), "F");
  EXPECT_NE(greater.find("store.64 [bp - 24], r16"), std::string::npos) << greater;
  EXPECT_EQ(CountOf(greater, "push r16\n"), 0u) << greater;

  const std::string compared = FunctionListing(Narrow(std::wstring(kHelpers) + kComparisons), "F");
  EXPECT_NE(compared.find("store.64 [bp - 32], r16"), std::string::npos) << compared;
  EXPECT_EQ(CountOf(compared, "push r16\n"), 0u) << compared;
}

TEST(NakedFrameTemporaries, TheStackKeepsThemWhereSlotsWouldNotDo) {
  const struct {
    const char* what;
    const wchar_t* source;
    const char* function;
  } rows[] = {
      {"no locals", kTakWithoutLocals, "Tak"},
      {"an address taken", kAddressTaken, "F"},
      {"a Try begun", kTryAroundCalls, "F"},
  };
  for (const auto& row : rows) {
    // pushed above the arguments (by themselves, or as copies with the arguments' push) and
    // popped after the call
    const std::string code = FunctionListing(Narrow(row.source), row.function);
    EXPECT_NE(CountOf(code, "pop r16"), 0u) << row.what << "\n" << code;
  }
}

// A call's result that is the right operand of an operation on the temporary loaded back from
// its slot is taken after the load, where the operation reads it from the result's register;
// a result passed on to another call is taken first, in the step of the call's return.
TEST(NakedFrameTemporaries, AResultReadByTheNextOperationIsTakenAfterTheSlotsLoads) {
  ExpectValues({
      {"operations on a call's result, the temporary on the left",
       OperatorProgram(L"( ( a + b ) - G( b ) ) * 1000000 + ( ( a * 2 ) / G( b - 4 ) ) * 1000 + ( a - b ) % G( b - 5 )")
           .c_str(),
       "987250003"},
      {"a call inside the right operand's call, a product on the right",
       OperatorProgram(L"( ( a + b ) - G( G( b ) - 50 ) * 2 ) * 1000 + ( a + b ) * 3 - G( b ) * 4").c_str(),
       "1191941"},
      {"comparisons with a call's result",
       OperatorProgram(L"( ( ( a + b ) < G( a ) ) & 1 ) * 10 + ( ( ( a - b ) >= G( b ) ) & 1 )").c_str(), "11"},
  });
  const std::string sums = FunctionListing(Narrow(OperatorProgram(L"( a + b ) - G( b )")), "F");
  EXPECT_NE(sums.find("load.64 r16, [bp - 24]\n"), std::string::npos) << sums;
  EXPECT_EQ(CountOf(sums, "acc\n"), 1u) << sums;  // the result read once, by the sub, no copy
  EXPECT_NE(sums.find("sub r16, acc"), std::string::npos) << sums;

  // A result that is an argument of the next call is taken with the return, before the load:
  // Tak's second one, and the inner call's in `t + G( G( b ) )`.
  const std::string nested = FunctionListing(Narrow(OperatorProgram(L"( a + b ) + G( G( b ) )")), "F");
  const std::size_t inner = nested.find("move r17, acc"), reloaded = nested.find("load.64 r16, [bp - 24]");
  ASSERT_NE(inner, std::string::npos) << nested;
  EXPECT_LT(inner, reloaded) << nested;
  EXPECT_NE(nested.find("add acc, r16"), std::string::npos) << nested;  // the outer one read where it is
  const std::string tak = FunctionListing(Narrow(kTakWithLocal), "Tak");
  const std::size_t taken = tak.find("move r17, acc"), loaded = tak.find("load.64 r16, [bp - 16]");
  ASSERT_NE(taken, std::string::npos) << tak;
  EXPECT_LT(taken, loaded) << tak;
}

namespace {

// F( s ) with locals a = 1000, b = 7 returning `expression`; naked or object code.
std::wstring TwinProgram(const wchar_t* expression, bool naked) {
  std::wstring s = std::wstring(kHelpers) + L"Function Integer F( Integer s ) naked\n\tInteger a := 1000\n\tInteger b := 7\n"
                   L"\tInteger i := 0\n\tInteger out := 0\n" + expression + L"\n\tReturn out\nEndFunc\n";
  if (!naked) {
    for (std::size_t at = s.find(L" naked\n"); at != std::wstring::npos; at = s.find(L" naked\n", at)) s.erase(at, 6);
  }
  return s + L"Function Integer main( String argument )\n\tTrace( F( 3 ).Format( ) )\n\tTrace( F( 11 ).Format( ) )\n"
             L"\tReturn 0\nEndFunc\n";
}

struct CutRow {
  const char* what;
  const wchar_t* body;  // sets out
};

// Temporaries live across two calls in a row, the lower ones read or not between them: the
// load after the first call of one nothing reads before the second is left out, the code after
// it moved down, and the ones that are read, or changed, stay.
constexpr CutRow kCutRows[] = {
    {"a temporary under two calls", L"\tout := Sum3( b - 5, G( a ), G( b ) ) + s"},
    {"the lower one cut, the upper one changed and kept", L"\tout := Sum3( b - 5, ( b + s ) + G( a ), G( b ) )"},
    {"three results as the arguments of a fourth", L"\tout := Sum3( G( a ), G( b + s ), G( b - 5 ) )"},
    {"two lower ones cut at once",
     L"\tout := Sum3( b + s, Sum3( a, G( b ), G( a - s ) ), G( b - 1 ) )"},
    {"the lower one changed between the calls", L"\tout := ( b - 5 ) + G( a ) - G( b + s )"},
    {"a subtraction from a call's result between", L"\tout := Sum3( s, a - G( b ), a - G( b - s ) )"},
    {"an element read between, indexed by a call's result", L"\tInteger v[4]\n\tv[0] := 3\n\tv[1] := 5\n"
     L"\tv[2] := 9\n\tv[3] := 11\n\tout := Sum3( s, v[ G( 1 ) % 4 ] + G( a ), v[ G( s ) % 4 ] )"},
    {"a join between the calls", L"\tout := Sum3( b - 5, G( a ), b > s && G( b ) > 5 )"},
    {"in a loop that jumps back across the moved code",
     L"\tWhile i < 4\n\t\tout := ( out + Sum3( i + s, G( out % 10 ), G( i ) ) ) % 100003\n\t\ti += 1\n\tEndWhile"},
    {"an If whose jumps are patched after the moved code",
     L"\tIf s > 5\n\t\tout := Sum3( s, G( a ), G( b ) )\n\tElse\n\t\tout := Sum3( b, G( s ), G( a ) ) * 2\n\tEndIf\n"
     L"\tout += G( out % 7 )"},
};

}  // namespace

TEST(NakedFrameTemporaries, UnreadLoadsLeftOutKeepTheObjectCodesValues) {
  for (const CutRow& row : kCutRows) {
    const compilertest::ProgramRun naked = compilertest::RunProgram(TwinProgram(row.body, true));
    const compilertest::ProgramRun object = compilertest::RunProgram(TwinProgram(row.body, false));
    ASSERT_TRUE(naked.Ok()) << row.what << "\n" << naked.Describe();
    ASSERT_TRUE(object.Ok()) << row.what << "\n" << object.Describe();
    EXPECT_EQ(naked.trace, object.trace) << row.what;
  }
}

TEST(NakedFrameTemporaries, ALoadNothingReadsBeforeTheNextCallIsLeftOut) {
  const auto listing = [](const wchar_t* body) { return FunctionListing(Narrow(TwinProgram(body, true)), "F"); };
  // b - 5 in r16: stored before G( a ), loaded for G( b ) only after it.
  const std::string one = listing(kCutRows[0].body);
  EXPECT_EQ(CountOf(one, "store.64 [bp - 40], r16"), 1u) << one;
  EXPECT_EQ(CountOf(one, "load.64 r16, [bp - 40]"), 1u) << one;
  // r16 left out, r17 (changed by the add) loaded, stored and loaded again.
  const std::string kept = listing(kCutRows[1].body);
  EXPECT_EQ(CountOf(kept, "load.64 r16, [bp - 40]"), 1u) << kept;
  EXPECT_EQ(CountOf(kept, "load.64 r17, [bp - 48]"), 2u) << kept;
  // Changed between the calls: loaded after each.
  const std::string changed = listing(kCutRows[4].body);
  EXPECT_EQ(CountOf(changed, "load.64 r16, [bp - 40]"), 2u) << changed;
}
