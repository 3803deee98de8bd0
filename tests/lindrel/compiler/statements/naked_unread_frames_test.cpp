// A naked function whose locals all stay in registers, its frame's slots never read or written,
// gets a frame of no room and leaves by "pop bp; ret" alone; one whose code reaches a slot (a
// local kept in memory across a call, one whose address is taken, a frame array, a Try) keeps
// its room. Whole programs check the values against the same functions as object code: a slot
// given up while code still used it would lie under the next call's pushed words and read
// back another value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/lindrelc_run.h"
#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;

namespace {

// " NK" marks the functions compiled naked in one run and as object code in the other; those
// that hand a local's address on are naked in both (object code has no pointer to a local).
constexpr char kFunctions[] = R"(Include "lindrel_prelude.lin"
Function Integer PowMod( Integer b, Integer e, Integer m ) NK
	If e == 0
		Return 1
	EndIf
	Integer h := PowMod( b, e / 2, m )
	h := h * h % m
	If e % 2 == 1
		h := h * b % m
	EndIf
	Return h
EndFunc
Function Integer Count( Integer n, Integer row ) NK
	If row == n
		Return 1
	EndIf
	Integer ways := 0
	Integer c := 0
	While c < n
		If ( c + row ) % 3 != 0
			ways += Count( n, row + 1 )
		EndIf
		c += 1
	EndWhile
	Return ways
EndFunc
Function Integer Blend( Real a, Real b, Integer k ) NK
	Real t := a
	Integer i := 0
	While i < k
		t := t * 0.5 + b * 0.25
		i += 1
	EndWhile
	Return t * 4096.0
EndFunc
Function Integer Depth( Integer n ) NK
	If n == 0
		Return 0
	EndIf
	Integer d := Depth( n - 1 ) + 1
	Return d
EndFunc
Function void Quiet( Integer n ) NK
	Integer k := n * 2
	Integer j := k + n
	k := j - 1
EndFunc
Function Integer Bump( Integer * p ) naked
	p[0] := p[0] * 3 + 1
	Return 0
EndFunc
Function Integer Pointed( Integer n ) naked
	Integer v := n
	Bump( & v )
	Bump( & v )
	Return v + n
EndFunc
Function Integer Filled( Integer n ) NK
	Integer a[8]
	Integer i := 0
	While i < 8
		a[i] := i * n
		i += 1
	EndWhile
	Integer s := 0
	i := 0
	While i < 8
		s += a[7 - i] * ( i + 1 )
		i += 1
	EndWhile
	Return s
EndFunc
Function Integer Spread( Integer * p, Integer n ) naked
	Integer i := 0
	While i < 4
		p[i] := n + i * 5
		i += 1
	EndWhile
	Return 0
EndFunc
Function Integer Sum4( Integer * p ) naked
	Return p[0] + p[1] * 2 + p[2] * 3 + p[3] * 4
EndFunc
Function Integer Through( Integer n ) naked
	Integer a[4]
	Spread( & a[0], n )
	Return Sum4( & a[0] ) + Depth( 3 )
EndFunc
Function Integer Caught( Integer n ) NK
	Integer q := 7
	Try
		q := 100 / n
	Catch ( Uint16 * text )
		q := -1
	EndTry
	Return q + n
EndFunc
Function Integer Nested( Integer n ) NK
	Integer total := 0
	Integer i := 0
	While i < n
		Integer j := 0
		While j < i
			total += PowMod( i + 2, j, 1009 ) % 7
			j += 1
		EndWhile
		i += 1
	EndWhile
	Return total
EndFunc
)";

constexpr char kMain[] = R"(Function Integer main( String argument )
	Trace( PowMod( 3, 200, 1000003 ).Format( ) + " " + PowMod( 7, 0, 13 ).Format( ) + " " + PowMod( 12345, 77, 99991 ).Format( ) )
	Trace( Count( 6, 0 ).Format( ) + " " + Count( 1, 0 ).Format( ) )
	Trace( Blend( 8.0, 2.0, 5 ).Format( ) + " " + Blend( -1.0, 4.0, 0 ).Format( ) )
	Trace( Depth( 1500 ).Format( ) )
	Quiet( 5 )
	Trace( Pointed( 4 ).Format( ) + " " + Filled( 3 ).Format( ) + " " + Through( 6 ).Format( ) )
	Trace( Caught( 0 ).Format( ) + " " + Caught( 5 ).Format( ) )
	Trace( Nested( 30 ).Format( ) )
	Return 0
EndFunc
)";

ProgramRun RunMarked(const char* word) { return compilertest::RunNakedMarked(kFunctions, kMain, word); }

}  // namespace

TEST(NakedUnreadFrames, FunctionsWithLocalsInRegistersGiveTheObjectCodesValues) {
  const ProgramRun naked = RunMarked(" naked");
  const ProgramRun object = RunMarked("");
  ASSERT_TRUE(naked.Ok()) << naked.Describe();
  ASSERT_TRUE(object.Ok()) << object.Describe();
  EXPECT_EQ(naked.trace.size(), 7u);
  EXPECT_EQ(naked.trace, object.trace);
  // The pointer functions, naked in both runs, against their worked-out values: v = 4 -> 13 -> 40
  // and 40 + 4; 3 * (7 + 12 + 15 + 16 + 15 + 12 + 7); 6 + 11 * 2 + 16 * 3 + 21 * 4 and Depth( 3 ).
  ASSERT_GT(naked.trace.size(), 4u);
  EXPECT_EQ(naked.trace[4], "44 252 163");
}

TEST(NakedUnreadFrames, OnlyAFrameWhoseSlotsNoCodeReachesLosesItsRoom) {
  std::string failure;
  const std::string listing = compilertest::NakedListingOf(compilertest::NakedMarked(kFunctions, " naked") + kMain, &failure);
  ASSERT_FALSE(listing.empty()) << failure;
  const auto function = [&](const std::string& name) {
    const std::size_t at = listing.find("naked " + name + ":");
    EXPECT_NE(at, std::string::npos) << listing;
    const std::size_t next = listing.find("naked ", at + 1);
    return at == std::string::npos ? std::string() : listing.substr(at, next - at);
  };
  for (const char* name : {"PowMod", "Blend", "Depth", "Quiet"}) {
    const std::string code = function(name);
    EXPECT_NE(code.find("add.sp 0\n"), std::string::npos) << code;
    EXPECT_EQ(code.find("move sp, bp"), std::string::npos) << code;
  }
  for (const char* name : {"Count", "Pointed", "Filled", "Through", "Caught"}) {
    const std::string code = function(name);
    EXPECT_EQ(code.find("add.sp 0\n"), std::string::npos) << code;
    EXPECT_NE(code.find("add.sp -"), std::string::npos) << code;
  }
}
