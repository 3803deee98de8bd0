// A naked call made while one or two results or operands are still live below its arguments
// (`f( a ) + f( b )`, a call nested in another's arguments) in a function whose frame has no
// room: the live values' copies go just past the arguments and one push takes both, leaving
// the words a push of the live values and one of the arguments would. The callee must find its
// arguments where they were, and the caller's pops after the call must give back the live
// values, not an argument or a word beside them. Whole programs check the values against the
// same functions as object code.
#include <gtest/gtest.h>

#include <string>

#include "tests/lindrel/compiler/support/lindrelc_run.h"
#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;

namespace {

// " NK" marks the functions compiled naked in one run and as object code in the other.
constexpr char kFunctions[] = R"(Include "lindrel_prelude.lin"
Function Integer Tak( Integer x, Integer y, Integer z ) NK
	If y < x
		Return Tak( Tak( x - 1, y, z ), Tak( y - 1, z, x ), Tak( z - 1, x, y ) )
	EndIf
	Return z
EndFunc
Function Integer One( Integer a ) NK
	Return ( a * 5 + 3 ) % 1013
EndFunc
Function Integer Two( Integer a, Integer b ) NK
	Return ( a * 7 + b ) % 1009
EndFunc
Function Integer Three( Integer a, Integer b, Integer c ) NK
	Return ( a * 3 + b * 5 - c ) % 997
EndFunc
Function Integer Sums( Integer n, Integer m ) NK
	If n <= 0
		Return m % 89
	EndIf
	Return Sums( n - 1, m + 1 ) + Sums( n - 2, Two( m, n ) ) * 3 - One( n ) + Three( n, One( m ), Two( n, m ) )
EndFunc
Function Integer Spread( Integer a, Integer b ) NK
	Return One( a ) * 3 + One( b ) * Two( a, b ) - Two( One( a ), One( b ) ) + Three( One( b ), Two( a, 1 ), b )
EndFunc
Function Real Mix( Real a, Real b ) NK
	Return a * 0.5 + b * 0.25
EndFunc
Function Real Wave( Real t, Integer k ) NK
	If k <= 0
		Return t
	EndIf
	Return Mix( Wave( t * 0.9, k - 1 ), t ) - Mix( t, Wave( t + 0.1, k - 2 ) ) * Mix( Wave( t, k - 2 ), t - 1.0 )
EndFunc
Function Integer Scaled( Real t, Integer k ) NK
	Return Wave( t, k ) * 1000000.0
EndFunc
)";

constexpr char kMain[] = R"(Function Integer main( String argument )
	Trace( Tak( 18, 12, 6 ).Format( ) + " " + Tak( 9, 3, 5 ).Format( ) + " " + Tak( 2, 7, 4 ).Format( ) )
	Trace( Sums( 14, 4 ).Format( ) + " " + Sums( 1, 1 ).Format( ) + " " + Sums( 0, 200 ).Format( ) )
	Trace( Spread( 11, 40 ).Format( ) + " " + Spread( -3, 7 ).Format( ) )
	Trace( Scaled( 1.5, 9 ).Format( ) + " " + Scaled( -0.25, 4 ).Format( ) )
	Return 0
EndFunc
)";

ProgramRun RunMarked(const char* word) { return compilertest::RunNakedMarked(kFunctions, kMain, word); }

}  // namespace

TEST(NakedSavedTemporaries, ValuesLiveAcrossCallsGiveTheObjectCodesValues) {
  const ProgramRun naked = RunMarked(" naked");
  const ProgramRun object = RunMarked("");
  ASSERT_TRUE(naked.Ok()) << naked.Describe();
  ASSERT_TRUE(object.Ok()) << object.Describe();
  EXPECT_EQ(naked.trace.size(), 4u);
  EXPECT_EQ(naked.trace, object.trace);
  // Takeuchi's function against its known values.
  ASSERT_FALSE(naked.trace.empty());
  EXPECT_EQ(naked.trace[0], "7 3 4");
}

TEST(NakedSavedTemporaries, LiveValuesGoWithTheArgumentsInOnePush) {
  std::string failure;
  const std::string listing = compilertest::NakedListingOf(compilertest::NakedMarked(kFunctions, " naked") + kMain, &failure);
  ASSERT_FALSE(listing.empty()) << failure;
  const std::size_t at = listing.find("naked Tak:");
  ASSERT_NE(at, std::string::npos) << listing;
  const std::string tak = listing.substr(at, listing.find("naked ", at + 1) - at);
  // the first inner result, live across the second call, is copied past its three arguments
  EXPECT_NE(tak.find("move r20, r16\n"), std::string::npos) << tak;
  EXPECT_NE(tak.find("push r17, 4\n"), std::string::npos) << tak;
  EXPECT_EQ(tak.find("push r16\n"), std::string::npos) << tak;
}
