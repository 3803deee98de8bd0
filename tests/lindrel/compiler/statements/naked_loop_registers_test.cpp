// Naked While loops keep the locals cached before the loop in their registers across passes:
// every way back to the head (the loop's end, Continue) finds them bound again, whatever the
// body did to the registers (calls, more locals than registers, nested loops, Ifs), and a
// label at the head starts it from memory. An If with Else joins its branches with the
// registers still bound when both leave them so. Each program's value would come out wrong if
// a register were not bound again or a value were not written back.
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

constexpr wchar_t kMain[] = L"Function Integer main( String argument )\n\tTrace( F( ).Format( ) )\n\tReturn 0\nEndFunc\n";

// A callee that uses the registers a caller caches its locals in.
constexpr wchar_t kScramble[] = LR"(
Function Integer Scramble( Integer v ) naked
	Integer a := v * 3
	Integer b := a + 7
	Integer c := b * a
	Integer d := c - b
	Integer e := d + a + b + c
	Integer f := e % 5
	Integer g := f + 1
	Return g - g + v
EndFunc
)";

// A naked F( ) beside Scramble, and the value main traces from it.
struct ProgramRow {
  const char* what;
  const wchar_t* function;
  const char* value;
};

// The listing of a naked function F( Integer n ) with `body`, and in `pass` the code from the
// loop's first conditional jump to its jump back.
std::string LoopListing(const std::string& body, std::string* pass) {
  std::string failure;
  const std::string listing = compilertest::NakedListingOf(
      "Include \"lindrel_prelude.lin\"\nFunction Integer F( Integer n ) naked\n" + body + "EndFunc\n", &failure);
  EXPECT_FALSE(listing.empty()) << failure;
  const std::size_t test = listing.find("jump r16"), back = listing.find("jump -> ", test == std::string::npos ? 0 : test);
  EXPECT_NE(back, std::string::npos) << listing;
  *pass = test != std::string::npos && back != std::string::npos ? listing.substr(test, back - test) : std::string();
  return listing;
}

void ExpectValues(const std::vector<ProgramRow>& rows) {
  for (const ProgramRow& row : rows) {
    const ProgramRun run = RunProgram(std::wstring(kScramble) + row.function + kMain);
    ASSERT_TRUE(run.Ok()) << row.what << "\n" << run.Describe();
    EXPECT_EQ(run.trace, (Lines{row.value})) << row.what;
  }
}

// `functions` (F among them) run with main tracing F( `arguments` ): the value traced.
void ExpectTraceOfF(const std::string& functions, const wchar_t* arguments, const char* value) {
  const ProgramRun run = RunProgram(std::wstring(functions.begin(), functions.end()) +
                                    L"Function Integer main( String argument )\n\tTrace( F( " + arguments +
                                    L" ).Format( ) )\n\tReturn 0\nEndFunc\n");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{value}));
}

}  // namespace

TEST(NakedLoopRegisters, EveryWayBackFindsTheLocals) {
  ExpectValues({
      {"plain loop", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer i := 0
	While i < 10
		s += i
		i += 1
	EndWhile
	Return s
EndFunc
)", "45"},
      {"a call in the body", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer i := 0
	While i < 10
		s := s + Scramble( i )
		i += 1
	EndWhile
	Return s
EndFunc
)", "45"},
      {"more locals than registers", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer i := 0
	While i < 5
		Integer a := i + 1
		Integer b := a + 1
		Integer c := b + 1
		Integer d := c + 1
		Integer e := d + 1
		Integer f := e + 1
		Integer g := f + 1
		Integer h := g + 1
		s += a + b + c + d + e + f + g + h
		i += 1
	EndWhile
	Return s
EndFunc
)", "260"},
      {"Continue after a call", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer i := 0
	While i < 10
		i += 1
		If Scramble( i ) % 2 == 0
			Continue
		EndIf
		s += i
	EndWhile
	Return s
EndFunc
)", "25"},
      {"nested loops", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer i := 0
	While i < 4
		Integer j := 0
		While j < i
			s := s * 3 + j
			j += 1
		EndWhile
		i += 1
	EndWhile
	Return s
EndFunc
)", "32"},
      {"If and Else in the body", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer x := 27
	While x != 1
		If x % 2 == 0
			x := x / 2
		Else
			x := 3 * x + 1
		EndIf
		s += 1
	EndWhile
	Return s
EndFunc
)", "111"},
      {"Break", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer i := 0
	While 1
		s += i
		If s > 20
			Break
		EndIf
		i += 1
	EndWhile
	Return s * 100 + i
EndFunc
)", "2106"},
      {"two loops in a row on the same locals", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer i := 0
	While i < 5
		s += i
		i += 1
	EndWhile
	While i > 0
		s := s * 2 + i
		i -= 1
	EndWhile
	Return s * 10 + i
EndFunc
)", "4490"},
      {"Break right after a change", LR"(
Function Integer F( ) naked
	Integer s := 1
	While s < 1000
		s := s * 3
		If s > 100
			Break
		EndIf
	EndWhile
	Return s
EndFunc
)", "243"},
      {"a Try in the body", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer i := 0
	While i < 6
		Try
			s += 1
			If i % 2 == 1
				Integer * p := null
				Integer x := *p
				s += 100
			EndIf
			s += 10
		Catch ( Uint16 * text )
			s += 1000
		EndTry
		i += 1
	EndWhile
	Return s
EndFunc
)", "3036"},
      // A fault in a loop inside a Try: the Catch finds the locals as the last pass left them.
      {"the loop in a Try", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer i := 0
	Integer x := 0
	Try
		s := 1
		i := 0
		While i < 10
			s += i
			x := 100 / ( 4 - i )
			i += 1
		EndWhile
	Catch ( Uint16 * text )
		s := s * 100 + i
	EndTry
	Return s
EndFunc
)", "704"},
      // Goto jumps to the head's label from after the loop, with other values in the registers.
      {"a label at the head", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer i := 0
	Integer round := 0
	Label again
	While i < 3
		s += i
		i += 1
	EndWhile
	round += 1
	If round < 3
		i := 0
		Goto again
	EndIf
	Return s
EndFunc
)", "9"},
  });
}

TEST(NakedLoopRegisters, IfElseJoins) {
  ExpectValues({
      {"a call in the Else branch", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer i := 0
	While i < 10
		If i % 3 == 0
			s += 100
		Else
			s += Scramble( i )
		EndIf
		i += 1
	EndWhile
	Return s
EndFunc
)", "427"},
      {"a call in the Then branch", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer i := 0
	While i < 10
		If i % 3 == 0
			s += Scramble( i )
		Else
			s += 100
		EndIf
		i += 1
	EndWhile
	Return s
EndFunc
)", "618"},
      {"a local of the Then branch", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer i := 0
	While i < 6
		If i > 2
			Integer t := i * 5
			s += t
		Else
			s -= i
		EndIf
		i += 1
	EndWhile
	Return s
EndFunc
)", "57"},
      // A fault after the join inside a Try: the Catch finds what the branch wrote.
      {"in a Try", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer x := 0
	Try
		s := 5
		If s > 3
			s := s + 1
		Else
			s := s - 1
		EndIf
		x := 100 / ( s - 6 )
	Catch ( Uint16 * text )
		s := s * 10
	EndTry
	Return s
EndFunc
)", "60"},
      {"outside a loop, both branches", LR"(
Function Integer F( ) naked
	Integer a := 7
	Integer x := 1
	If a > 3
		x := a * 2
	Else
		x := 0 - a
	EndIf
	Return x * 10 + a
EndFunc
)", "147"},
  });
}

// An If without Else whose Then branch lost the test's registers (a call, a loop, more locals
// than registers) binds them again at its end, so the path that skips it keeps them.
TEST(NakedLoopRegisters, IfJoinsKeepTheSkippingPathsRegisters) {
  ExpectValues({
      {"a loop in the Then branch", LR"(
Function Integer F( ) naked
	Integer flags[101]
	Integer count := 0
	Integer sum := 0
	Integer i := 2
	While i <= 100
		If flags[i] == 0
			count += 1
			sum += i
			Integer j := i + i
			While j <= 100
				flags[j] := 1
				j += i
			EndWhile
		EndIf
		i += 1
	EndWhile
	Return count * 10000 + sum
EndFunc
)", "251060"},
      {"a call in the Then branch, a local changed before the test", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer t := 1
	Integer i := 0
	While i < 12
		t := t * 3 % 1000
		If i % 4 == 1
			s += Scramble( i ) + t
		EndIf
		s += t
		i += 1
	EndWhile
	Return s * 1000 + t
EndFunc
)", "3962441"},
      {"more locals than registers in the Then branch", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer k := 5
	Integer i := 0
	While i < 9
		k += i
		If k % 2 == 0
			Integer a := i + 1
			Integer b := a * 2
			Integer c := b + a
			Integer d := c * c
			Integer e := d - b
			Integer f := e % 7
			Integer g := f + a + b
			Integer h := g * 2
			s += h + k
			k -= 1
		EndIf
		s += k
		i += 1
	EndWhile
	Return s * 100 + k
EndFunc
)", "35137"},
      {"outside a loop, a local changed before the test", LR"(
Function Integer F( ) naked
	Integer a := 3
	Integer b := 4
	a := a * 5
	If a > 10
		b := b + Scramble( a )
		a := a + 1
	EndIf
	If b > 100
		a := 0
	EndIf
	Return a * 1000 + b
EndFunc
)", "16019"},
      {"nested Ifs", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer i := 0
	While i < 20
		If i % 2 == 0
			s += i
			If i % 3 == 0
				s += Scramble( i * 100 )
			EndIf
			s += 1
		EndIf
		i += 1
	EndWhile
	Return s
EndFunc
)", "3700"},
  });

  // The path that skips the Then branch loads nothing before the way back.
  std::string pass;
  const std::string listing = LoopListing(
      "\tInteger flags[1001]\n\tInteger count := 0\n\tInteger i := 2\n\tWhile i <= n\n"
      "\t\tIf flags[i] == 0\n\t\t\tcount += 1\n\t\t\tInteger j := i + i\n\t\t\tWhile j <= n\n"
      "\t\t\t\tflags[j] := 1\n\t\t\t\tj += i\n\t\t\tEndWhile\n\t\tEndIf\n\t\ti += 1\n\tEndWhile\n"
      "\tReturn count\n",
      &pass);
  const std::size_t skip = pass.find("cnjump r16, -> 0x", pass.find("cmp.eq"));
  ASSERT_NE(skip, std::string::npos) << listing;
  const std::string target = pass.substr(skip + 17, pass.find('\n', skip) - skip - 17);
  const std::size_t at = listing.find(std::string(8 - target.size(), '0') + target + "  ");
  ASSERT_NE(at, std::string::npos) << listing;
  const std::string skipped = listing.substr(at, listing.find("jump -> ", at) - at);
  EXPECT_EQ(skipped.find("load"), std::string::npos) << listing;
}

TEST(NakedLoopRegisters, TheHeadLoadsNothingCachedBefore) {
  std::string failure;
  const std::string listing = compilertest::NakedListingOf(
      "Include \"lindrel_prelude.lin\"\n"
      "Function Integer F( Integer n ) naked\n"
      "\tInteger s := 0\n\tInteger i := n\n"
      "\tWhile i > 0\n\t\ts += i\n\t\ti -= 1\n\tEndWhile\n"
      "\tReturn s\n"
      "EndFunc\n",
      &failure);
  ASSERT_FALSE(listing.empty()) << failure;
  // s and i are not loaded at the head: only n is, and Return takes s from its register.
  std::size_t loads = 0;
  for (std::size_t at = listing.find("load.64 "); at != std::string::npos; at = listing.find("load.64 ", at + 1)) ++loads;
  EXPECT_EQ(loads, 1u) << listing;
  // Nor are they stored: not before the loop, not on the way round, not where the test leaves
  // it (nothing after the loop reads their slots).
  EXPECT_EQ(listing.find("store"), std::string::npos) << listing;
  EXPECT_NE(listing.find("move acc, r"), std::string::npos) << listing;
}

// The branches of && and || read no slot where their join keeps the bindings: a loop whose
// If tests them keeps its locals in their registers, stored neither on the way round nor
// after it.
TEST(NakedLoopRegisters, ShortCircuitTestsKeepTheLocalsOutOfTheirSlots) {
  const char* source =
      "Function Integer F( Integer n ) naked\n"
      "\tInteger s := 0\n\tInteger i := 0\n"
      "\tWhile i < n\n"
      "\t\tIf i % 3 == 0 || ( i % 5 == 0 && i > s % 7 )\n\t\t\ts += i\n\t\tEndIf\n"
      "\t\ti += 1\n\tEndWhile\n"
      "\tReturn s\n"
      "EndFunc\n";
  ExpectTraceOfF(source, L"20", "78");
  std::string failure;
  const std::string listing =
      compilertest::NakedListingOf(std::string("Include \"lindrel_prelude.lin\"\n") + source, &failure);
  ASSERT_FALSE(listing.empty()) << failure;
  EXPECT_EQ(listing.find("store"), std::string::npos) << listing;
}

// Locals set just before a loop are newer than their slots where it begins. The entry writes
// them back only when something in the loop reads the slot (a call that takes the register,
// an If's jump, an inner loop, an address taken), and the exit leaves them in their registers
// for the code after it. Each value comes out wrong if a slot is read before it was written.
TEST(NakedLoopRegisters, LocalsSetBeforeTheLoopReachTheirSlotsWhenRead) {
  ExpectValues({
      {"a loop that never runs", LR"(
Function Integer F( ) naked
	Integer s := 41
	Integer i := 9
	While i < 3
		s += i
		i += 1
	EndWhile
	Return s * 100 + i
EndFunc
)", "4109"},
      {"a call in the loop that takes the registers", LR"(
Function Integer F( ) naked
	Integer s := 5
	Integer t := 0
	Integer i := 0
	While i < 4
		t += Scramble( i ) + s
		i += 1
	EndWhile
	Return t * 100 + s
EndFunc
)", "2605"},
      {"an If with Else in the loop", LR"(
Function Integer F( ) naked
	Integer s := 7
	Integer t := 0
	Integer i := 0
	While i < 6
		If i % 2 == 0
			t += s
		Else
			t -= 1
		EndIf
		i += 1
	EndWhile
	Return t * 100 + s
EndFunc
)", "1807"},
      {"an inner loop bounded by the outer loop's local", LR"(
Function Integer F( ) naked
	Integer s := 3
	Integer t := 0
	Integer i := 0
	While i < 3
		Integer j := 0
		While j < s % 8
			t += j + s
			j += 1
		EndWhile
		i += 1
	EndWhile
	Return t * 100 + s
EndFunc
)", "3603"},
      {"the address of the local taken in the loop", LR"(
Function Integer Bump( Integer* p ) naked
	p[0] += 1
	Return 0
EndFunc
Function Integer F( ) naked
	Integer s := 10
	Integer i := 0
	While i < 3
		Bump( &s )
		i += 1
	EndWhile
	Return s * 100 + i
EndFunc
)", "1303"},
      {"a call after the loop, which takes the registers the exit left", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer i := 0
	While i < 5
		s += i
		i += 1
	EndWhile
	Integer r := Scramble( s )
	Return r * 10000 + s * 100 + i
EndFunc
)", "101005"},
      {"a second loop over what the first left", LR"(
Function Integer F( ) naked
	Integer s := 1
	Integer i := 0
	While i < 4
		s *= 2
		i += 1
	EndWhile
	While i > 0
		s += i
		i -= 1
	EndWhile
	Return s * 100 + i
EndFunc
)", "2600"},
      {"a Break after a call that took the registers", LR"(
Function Integer F( ) naked
	Integer s := 20
	Integer t := 0
	Integer i := 0
	While i < 100
		If i == 4
			t := Scramble( i + s )
			Break
		EndIf
		s += i
		i += 1
	EndWhile
	Return s * 10000 + t * 100 + i
EndFunc
)", "263004"},
      {"a Break out of a loop whose locals were set before it", LR"(
Function Integer F( ) naked
	Integer s := 20
	Integer i := 0
	While i < 100
		If i == 4
			Break
		EndIf
		s += i
		i += 1
	EndWhile
	Return s * 100 + i
EndFunc
)", "2604"},
  });
}

// An element access at a variable index lets go only of the cached slots of its own array:
// a constant-index element of the same array is written back before a read and read again
// after a write, a pointer store still reaches every slot, and a local whose address was
// taken still sees what an element write past the array's end put in its slot.
TEST(NakedElementAccess, KeepsWhatTheArrayCannotReach) {
  ExpectValues({
      {"a cached element written at a variable index", LR"(
Function Integer F( ) naked
	Integer a[4]
	Integer i := 2
	a[2] := 5
	Integer before := a[2]
	a[i] := 9
	Return before * 100 + a[2]
EndFunc
)", "509"},
      {"a cached element read at a variable index", LR"(
Function Integer F( ) naked
	Integer a[4]
	Integer i := 3
	a[3] := 4
	a[3] += 3
	Return a[i]
EndFunc
)", "7"},
      {"an array of structures", LR"(
Structure Naked Point
	Integer x
	Integer y
EndStruct
Function Integer F( ) naked
	Point p[3]
	Integer s := 0
	Integer i := 0
	While i < 3
		p[1].y := 40
		p[i].y := p[i].y + i
		s += p[1].y
		i += 1
	EndWhile
	Return s * 1000 + p[1].y
EndFunc
)", "121040"},
      {"a pointer store beside element stores in a loop", LR"(
Function Integer F( ) naked
	Integer a[8]
	Integer s := 0
	Integer* p := &s
	Integer i := 0
	While i < 8
		a[i] := i * i
		*p := *p + a[i]
		i += 1
	EndWhile
	Return s
EndFunc
)", "140"},
      {"constants stored at an index, the index read where it lies", LR"(
Function Integer F( ) naked
	Integer a[10]
	Integer s := 0
	Integer i := 0
	While i < 10
		a[i] := 1
		If i % 3 == 0
			a[i] := 300
		EndIf
		i += 1
	EndWhile
	i := 0
	While i < 10
		s := s * 7 + a[i]
		i += 1
	EndWhile
	Return s
EndFunc
)", "12148087608"},
      {"a store's value used on, an index changed by the value", LR"(
Function Integer F( ) naked
	Integer a[6]
	Integer i := 1
	Integer x := ( a[i] := 5 ) + 1
	a[i] := ( i += 2 )
	a[i] := ( i := 4 )
	Return x * 100000 + a[1] * 10000 + a[3] * 1000 + a[4] * 100 + i
EndFunc
)", "634004"},
      {"an address-taken local behind the array", LR"(
Function Integer F( ) naked
	Integer x := 1
	Integer a[4]
	Integer* p := &x
	Integer n := 4
	x := 2
	a[n] := 7
	Return x * 10 + *p
EndFunc
)", "77"},
  });
}

TEST(NakedElementAccess, LocalsStayInRegistersAcrossElementStores) {
  std::string pass;
  const std::string listing = LoopListing(
      "\tInteger a[100]\n\tInteger i := 0\n\tWhile i < n\n\t\ta[i] := i\n\t\ti += 1\n\tEndWhile\n\tReturn a[n - 1]\n", &pass);
  // The loop's body neither reloads i after the element store nor writes it back.
  EXPECT_FALSE(pass.empty()) << listing;
  EXPECT_EQ(pass.find("load.64 r"), std::string::npos) << listing;
  EXPECT_EQ(pass.find("store.64 [bp -"), std::string::npos) << listing;
}

// Two elements read at computed indexes (both indexes made before either load): the first
// load indexes by the local its index was copied from, whatever comes between.
TEST(NakedElementAccess, ElementsReadInPairs) {
  ExpectValues({
      {"a[j] against a[j + 1], a[j] times a[k], a[j] against itself", LR"(
Function Integer F( ) naked
	Integer a[12]
	Integer i := 0
	While i < 12
		a[i] := ( i * 37 + 11 ) % 100
		i += 1
	EndWhile
	Integer c := 0
	Integer s := 0
	Integer e := 0
	Integer j := 0
	While j < 11
		If a[j] > a[j + 1]
			c += 1
		EndIf
		Integer k := 11 - j
		s += a[j] * a[k]
		If a[j] < a[j]
			e += 1
		EndIf
		j += 1
	EndWhile
	Return c * 1000000 + s * 10 + e
EndFunc
)", "4303580"},
  });
  std::string pass;
  const std::string listing = LoopListing(
      "\tInteger a[100]\n\tInteger j := 0\n\tInteger c := 0\n\tWhile j < n\n\t\tIf a[j] > a[j + 1]\n\t\t\tc += 1\n"
      "\t\tEndIf\n\t\tj += 1\n\tEndWhile\n\tReturn c\n",
      &pass);
  EXPECT_EQ(pass.find("move r16, r"), std::string::npos) << listing;
}

// Naked For runs its increment in place at Next and keeps the locals in their registers
// across passes, as While does; Continue still runs the increment, Break and the test leave
// with the locals written back.
TEST(NakedForLoops, EveryWayRoundKeepsTheLocals) {
  ExpectValues({
      {"To, outer locals changed in the body", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer n := 10
	For i := 0 To n - 1
		s += i * 3
	Next
	Return s * 100 + n
EndFunc
)", "13510"},
      {"Continue runs the increment", LR"(
Function Integer F( ) naked
	Integer s := 0
	For i := 1 To 10
		Continue If i % 3 == 0
		s += i
	Next
	Return s
EndFunc
)", "37"},
      {"Continue after a call that took the registers", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer b := 7
	Integer c := Scramble( 5 )
	For i := 1 To 6
		Continue If Scramble( i ) % 2 == 0
		b := b + c
		s += b
	Next
	Return s * 100 + b
EndFunc
)", "5122"},
      {"Break writes the locals back", LR"(
Function Integer F( ) naked
	Integer s := 0
	For i := 1 To 100
		s += i
		Break If s > 20
	Next
	Return s
EndFunc
)", "21"},
      {"While and By", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer k := 1
	For While k < 100 By k := k * 3
		s += k
	Next
	Return s * 1000 + k
EndFunc
)", "121243"},
      {"Until without a test variable", LR"(
Function Integer F( ) naked
	Integer s := 0
	For i := 5 Until i == 0 By i -= 1
		s := s * 10 + i
	Next
	Return s
EndFunc
)", "54321"},
      {"nested, a call and a body local", LR"(
Function Integer F( ) naked
	Integer s := 0
	For i := 0 To 3
		Integer row := 0
		For j := 0 To i
			row += Scramble( j ) + i
		Next
		s := s * 100 + row
	Next
	Return s
EndFunc
)", "30918"},
      {"the body changes the index", LR"(
Function Integer F( ) naked
	Integer s := 0
	For i := 0 To 20
		i += 4
		s += i
	Next
	Return s
EndFunc
)", "70"},
      {"no test, left by Break", LR"(
Function Integer F( ) naked
	Integer s := 0
	For i := 0
		Break If i > 4
		s += i
	Next
	Return s
EndFunc
)", "10"},
      {"inside a Try", LR"(
Function Integer F( ) naked
	Integer s := 0
	Try
		For i := 1 To 4
			s += i
		Next
	Catch ( ... )
		s := -1
	EndTry
	Return s
EndFunc
)", "10"},
  });
}

TEST(NakedForLoops, TheBodyKeepsTheIndexInItsRegister) {
  std::string pass;
  const std::string listing =
      LoopListing("\tInteger s := 0\n\tFor i := 1 To 100\n\t\ts += i\n\tNext\n\tReturn s\n", &pass);
  // One pass: the test, the body and the increment on registers, one jump back.
  EXPECT_FALSE(pass.empty()) << listing;
  EXPECT_EQ(pass.find("load.64"), std::string::npos) << listing;
  EXPECT_EQ(pass.find("store.64"), std::string::npos) << listing;
  // Before the test only the loop's entry jumps (to where it loads the 100 it compares with):
  // no jump over an increment.
  const std::size_t entry = listing.find("jump -> "), test = listing.find("cjump");
  EXPECT_LT(entry, test) << listing;
  EXPECT_EQ(listing.find("jump -> ", entry + 8), listing.find("jump -> ", test)) << listing;
  EXPECT_NE(listing.substr(entry, test - entry).find("r200"), std::string::npos) << listing;  // 100 from its register
  // The index and the sum start as one move each into their own registers, no copy of a temporary.
  const std::string start = listing.substr(0, entry);
  EXPECT_NE(start.find("move r1, 0x0\n"), std::string::npos) << listing;
  EXPECT_NE(start.find("move r2, 0x1\n"), std::string::npos) << listing;
  EXPECT_EQ(start.find("r16"), std::string::npos) << listing;
}

// A branch that ends in Break, Continue or Return never reaches its EndIf: the end goes on with
// the registers of the one path that does, and each path still finds its locals.
// A loop left by Break keeps its changed locals in their registers across passes: the Break
// writes back every register bound as at the head, the way back none of them.
TEST(NakedLoopRegisters, BreaksWriteBackWhatThePassesKept) {
  ExpectValues({
      {"a Break after the changes of the pass", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer i := 0
	While i < 100
		s += i
		If s > 50
			Break
		EndIf
		i += 1
	EndWhile
	Return s * 1000 + i
EndFunc
)", "55010"},
      {"a Break before the changes of the pass", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer i := 0
	While i < 100
		If i >= 5
			Break
		EndIf
		s += i * 2
		i += 1
	EndWhile
	Return s * 1000 + i
EndFunc
)", "20005"},
      {"a Break out of an inner loop, the outer loop's locals read after it", LR"(
Function Integer F( ) naked
	Integer t := 0
	Integer total := 0
	Integer o := 0
	While o < 6
		t += o
		Integer j := 0
		While j < 100
			total += j + t
			If total > 40 * ( o + 1 )
				Break
			EndIf
			j += 1
		EndWhile
		total += j * t
		o += 1
	EndWhile
	Return total * 100 + t
EndFunc
)", "26115"},
      // the outer loop's locals stay bound at the inner head without the inner loop reading
      // them: a later pass finds other values in their registers, which the Break leaves alone
      {"a Break out of an inner loop that does not read the outer loop's locals", LR"(
Function Integer F( ) naked
	Integer count := 0
	Integer digits := 0
	For n := 2 To 299
		Integer prime := 1
		Integer d := 2
		While d * d <= n
			If n % d == 0
				prime := 0
				Break
			EndIf
			d += 1
		EndWhile
		If prime == 1
			count += 1
			Integer m := n
			While m > 0
				digits += m % 10
				m := m / 10
			EndWhile
		EndIf
	Next
	Return count * 1000000 + digits
EndFunc
)", "62000616"},
      {"a local first read and changed after the Break", LR"(
Function Integer F( ) naked
	Integer x := 0
	Integer i := 0
	While i < 10
		If i == 7
			Break
		EndIf
		x += i * i
		i += 1
	EndWhile
	Return x * 100 + i
EndFunc
)", "9107"},
      {"Break If", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer i := 0
	While i < 100
		s += i * 3
		Break If s > 20
		i += 1
	EndWhile
	Return s * 1000 + i
EndFunc
)", "30004"},
      {"a Break out of a For", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer last := 0
	For k := 0 To 50
		s += k * k
		last := k
		If s > 300
			Break
		EndIf
	Next
	Return s * 100 + last
EndFunc
)", "38510"},
  });
  std::string pass;
  const std::string listing =
      LoopListing("\tInteger s := 0\n\tInteger i := 0\n\tWhile i < n\n\t\ts += i\n\t\tIf s > 50\n\t\t\tBreak\n"
                  "\t\tEndIf\n\t\ti += 1\n\tEndWhile\n\tReturn s * 1000 + i\n",
                  &pass);
  // `pass` ends at the Break's jump; from there to the way back nothing is stored
  const std::size_t after = listing.find(pass) + pass.size();
  const std::size_t breakJump = listing.find('\n', after);
  const std::string back = listing.substr(breakJump, listing.find("jump -> ", breakJump) - breakJump);
  EXPECT_NE(pass.find("store"), std::string::npos) << listing;
  EXPECT_EQ(back.find("store"), std::string::npos) << listing;
}

TEST(NakedLoopRegisters, BranchesThatLeave) {
  ExpectValues({
      {"Break in a Then branch", LR"(
Function Integer F( ) naked
	Integer count := 0
	Integer n := 2
	While n < 50
		Integer prime := 1
		Integer d := 2
		While d * d <= n
			If n % d == 0
				prime := 0
				Break
			EndIf
			d += 1
		EndWhile
		count += prime
		n += 1
	EndWhile
	Return count
EndFunc
)", "15"},
      {"Continue in a Then branch, a call before it", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer i := 0
	While i < 10
		i += 1
		If Scramble( i ) % 3 == 0
			s += 100
			Continue
		EndIf
		s += i
	EndWhile
	Return s
EndFunc
)", "337"},
      {"Return in a Then branch", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer i := 0
	While i < 100
		If s > 40
			Return s * 1000 + i
		EndIf
		s += i
		i += 1
	EndWhile
	Return -1
EndFunc
)", "45010"},
      {"the Then branch left, the Else branch goes on", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer t := 5
	Integer i := 0
	While i < 10
		i += 1
		If i == 7
			Break
		Else
			t := t * 2 + i
		EndIf
		s += t
	EndWhile
	Return s * 10 + i
EndFunc
)", "8497"},
  });
}

// Constants a loop compares or computes with are loaded into registers of their own before the
// loop's head; a call (whose callee may load its own) makes the way back load them again, and a
// loop that passes no head of its own (Repeat) or a Try takes them as before.
TEST(NakedLoopRegisters, ConstantsLoadedBeforeTheHead) {
  const std::wstring spin = LR"(
Function Integer Spin( Integer v ) naked
	Integer j := 0
	While j < 5000
		If j == 3
			j -= 1000
		EndIf
		j += 1000
	EndWhile
	Return v + j
EndFunc
)";
  const struct {
    const char* what;
    const wchar_t* function;
    const char* value;
  } rows[] = {
      {"a call in the body loads its own constants", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer i := 0
	While i < 777
		s := ( s + Spin( i ) ) % 1000003
		i += 7
	EndWhile
	Return s * 1000 + i
EndFunc
)", "597735777"},
      {"nested loops and a constant after the inner one", LR"(
Function Integer F( ) naked
	Integer x := 1
	Integer i := 0
	While i < 30
		Integer j := 0
		While j < 20
			x := ( x * 3 + j ) % 1000003
			j += 1
		EndWhile
		x := ( x * 7 ) % 999983
		i += 1
	EndWhile
	Return x
EndFunc
)", "438251"},
      {"Repeat with a call inside a While", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer i := 0
	While i < 40
		Integer k := i
		Repeat
			If k < 1000
				s := ( s * 3 + k ) % 65521
			EndIf
			k += Spin( 9 ) - 5000
		Until k > 60
		i += 1
	EndWhile
	Return s
EndFunc
)", "19849"},
      {"Real constants", LR"(
Function Integer F( ) naked
	Real v := 1.0
	Real s := 0.0
	Integer i := 0
	While i < 1000
		v := v * 0.999 + 0.5
		s := s + v / 3.0
		i += 1
	EndWhile
	Integer k := s * 1000.0
	Return k
EndFunc
)", "61598512"},
      {"Continue after a call", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer i := 0
	While i < 300
		i += 1
		Continue If Spin( i ) % 3 == 0
		s := ( s + i * i ) % 1000003
	EndWhile
	Return s
EndFunc
)", "60082"},
      {"a Try in the body", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer i := 0
	While i < 100
		Try
			s := ( s + i ) % 97
		Catch ( ... )
			s := -1
		EndTry
		i += 1
	EndWhile
	Return s
EndFunc
)", "3"},
  };
  for (const auto& row : rows) {
    const ProgramRun run = RunProgram(spin + row.function + kMain);
    ASSERT_TRUE(run.Ok()) << row.what << "\n" << run.Describe();
    EXPECT_EQ(run.trace, (Lines{row.value})) << row.what;
  }
}

// A local whose first use in a pass comes before anything writes memory or its register is
// loaded once by the loop's entry; the way back loads it again when the pass let go of it, and
// a local first read after a store is loaded where it is read.
TEST(NakedLoopRegisters, LocalsLoadedBeforeTheHead) {
  ExpectValues({
      {"a parameter compared with at the test", LR"(
Function Integer G( Integer n ) naked
	Integer s := 0
	Integer i := 0
	While i < n
		s += i
		i += 1
	EndWhile
	Return s
EndFunc
Function Integer F( ) naked
	Return G( 10 ) * 100 + G( 3 )
EndFunc
)", "4503"},
      {"read first, then changed through a pointer", LR"(
Function Integer G( Integer y ) naked
	Integer* p := &y
	Integer s := 0
	Integer i := 0
	While i < 5
		s += y
		*p := *p + 1
		i += 1
	EndWhile
	Return s * 100 + y
EndFunc
Function Integer F( ) naked
	Return G( 0 )
EndFunc
)", "1005"},
      {"changed through a pointer, then read", LR"(
Function Integer G( Integer x ) naked
	Integer* p := &x
	Integer s := 0
	Integer i := 0
	While i < 5
		*p := *p + i
		s += x
		i += 1
	EndWhile
	Return s
EndFunc
Function Integer F( ) naked
	Return G( 0 )
EndFunc
)", "20"},
      {"an inner loop reading what the outer one changed in memory", LR"(
Function Integer F( ) naked
	Integer q := 0
	Integer* p := &q
	Integer s := 0
	Integer i := 0
	While i < 4
		*p := i + 1
		Integer j := 0
		While j < 3
			s := s * 2 + q
			j += 1
		EndWhile
		i += 1
	EndWhile
	Return s
EndFunc
)", "4676"},
  });
}

// The join after && and || goes on with the locals the left operand had in registers when the
// right operand left them bound: on both ways in (the left operand decided, or the right one
// ran, a call in it included) those registers hold their locals.
TEST(NakedLoopRegisters, ShortCircuitJoins) {
  ExpectValues({
      {"a loop test with a call on the right of ||, Ifs testing && and || in the body", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer i := 0
	Integer k := 3
	While i < 40 && ( i % 7 != 3 || Scramble( i ) < 30 )
		If ( s > 50 && i % 2 == 0 ) || k == i
			s -= k
			k := k + 2
		Else
			s += i * k
		EndIf
		i += 1
	EndWhile
	Return s * 1000 + i * 10 + k
EndFunc
)", "4645343"},
      {"a recursion whose base case tests || and returns", LR"(
Function Integer Parts( Integer n, Integer m ) naked
	If n == 0
		Return 1
	EndIf
	If n < 0 || m == 0
		Return 0
	EndIf
	Return Parts( n - m, m ) + Parts( n, m - 1 )
EndFunc
Function Integer F( ) naked
	Return Parts( 12, 12 ) * 1000 + Parts( 9, 4 )
EndFunc
)", "77018"},
  });
  // n, loaded for the first test, stays in its register through the || to the calls.
  std::string failure;
  const std::string listing = compilertest::NakedListingOf(R"(Include "lindrel_prelude.lin"
Function Integer Parts( Integer n, Integer m ) naked
	If n < 0 || m == 0
		Return 0
	EndIf
	Return Parts( n - m, m ) + Parts( n, m )
EndFunc
)", &failure);
  ASSERT_FALSE(listing.empty()) << failure;
  const std::size_t calls = listing.find("call");
  ASSERT_NE(calls, std::string::npos) << listing;
  const std::string beforeCalls = listing.substr(0, calls);
  std::size_t loads = 0;
  for (std::size_t at = beforeCalls.find("[bp + 16]"); at != std::string::npos; at = beforeCalls.find("[bp + 16]", at + 1)) ++loads;
  EXPECT_EQ(loads, 1u) << listing;
}

// A pointer first read on the right of || or && (or in one branch of an If) is loaded by the
// loop's entry: every way to the join, the one that skipped the right operand too, finds it in
// its register, so neither the branches after the join nor the way back load it again.
TEST(NakedLoopRegisters, JoinsKeepWhatTheEntryLoads) {
  constexpr wchar_t kMerge[] = LR"(
Function void Merge( Integer* a, Integer* t, Integer lo, Integer mid, Integer hi ) naked
	Integer i := lo
	Integer j := mid
	Integer k := lo
	While k < hi
		If j >= hi || ( i < mid && a[i] <= a[j] )
			t[k] := a[i]
			i += 1
		Else
			t[k] := a[j]
			j += 1
		EndIf
		k += 1
	EndWhile
EndFunc
)";
  std::string failure;
  const std::wstring merge(kMerge);
  const std::string listing =
      compilertest::NakedListingOf("Include \"lindrel_prelude.lin\"\n" + std::string(merge.begin(), merge.end()), &failure);
  ASSERT_FALSE(listing.empty()) << failure;
  const std::size_t test = listing.find("jump r16"), back = listing.find("jump -> ", test);
  ASSERT_NE(back, std::string::npos) << listing;
  EXPECT_EQ(listing.substr(test, back - test).find("[bp + 16]"), std::string::npos) << listing;

  const std::wstring sorted = merge + LR"(
Function void Sort( Integer* a, Integer* t, Integer lo, Integer hi ) naked
	If hi - lo < 2
		Return
	EndIf
	Integer mid := ( lo + hi ) / 2
	Sort( a, t, lo, mid )
	Sort( a, t, mid, hi )
	Merge( a, t, lo, mid, hi )
	Integer k := lo
	While k < hi
		a[k] := t[k]
		k += 1
	EndWhile
EndFunc
Function Integer F( ) naked
	Integer a[40]
	Integer t[40]
	Integer x := 7
	Integer i := 0
	While i < 40
		x := ( x * 37 + 11 ) % 101
		a[i] := x
		i += 1
	EndWhile
	Sort( &a[0], &t[0], 0, 40 )
	Integer s := 0
	i := 0
	While i < 40
		s := ( s + a[i] * ( i + 1 ) ) % 1000003
		i += 1
	EndWhile
	Return s
EndFunc
)";
  ExpectValues({
      {"a merge sort whose merge tests || and &&", sorted.c_str(), "44662"},
      {"a parameter read in the Then branch, changed in the Else branch", LR"(
Function Integer G( Integer x, Integer y ) naked
	Integer s := 0
	Integer i := 0
	While i < 6
		If i % 2 == 0
			s += x
		Else
			x := x + y
		EndIf
		i += 1
	EndWhile
	Return s * 100 + x
EndFunc
Function Integer F( ) naked
	Return G( 3, 4 ) * 1000 + G( 1, 2 )
EndFunc
)", "2115907"},
      {"a parameter read in the Then branch, its register taken by the Else branch", LR"(
Function Integer G( Integer x, Integer a, Integer b, Integer c, Integer d, Integer e, Integer f, Integer g ) naked
	Integer s := 0
	Integer i := 0
	While i < 6
		If i % 2 == 0
			s += x
		Else
			s += a + b + c + d + e + f + g * 1000
		EndIf
		i += 1
	EndWhile
	Return s
EndFunc
Function Integer F( ) naked
	Return G( 1000000, 1, 2, 3, 4, 5, 6, 7 )
EndFunc
)", "3021063"},
      {"a parameter first read on the right of ||, read again after the join", LR"(
Function Integer H( Integer x, Integer limit ) naked
	Integer s := 0
	Integer i := 0
	While i < 10
		If i > 5 || x > limit
			s += x
		Else
			s -= 1
		EndIf
		i += 1
	EndWhile
	Return s
EndFunc
Function Integer F( ) naked
	Return H( 3, 5 ) * 1000 + H( 9, 5 )
EndFunc
)", "6090"},
  });
}

// A local the loop's entry loads for the Then branch holds its slot on the way into the Else
// branch too, when nothing on that way wrote memory or its register: the Else branch reads the
// register. A slot read again there, or a register taken for another local, gives other values.
TEST(NakedLoopRegisters, ElseBranchesReadWhatTheEntryLoads) {
  constexpr char kMerge[] = R"(Include "lindrel_prelude.lin"
Function void Merge( Integer* a, Integer* t, Integer lo, Integer mid, Integer hi ) naked
	Integer i := lo
	Integer j := mid
	Integer k := lo
	While k < hi
		If j >= hi || ( i < mid && a[i] <= a[j] )
			t[k] := a[i]
			i += 1
		Else
			t[k] := a[j]
			j += 1
		EndIf
		k += 1
	EndWhile
EndFunc
)";
  std::string failure;
  const std::string listing = compilertest::NakedListingOf(kMerge, &failure);
  ASSERT_FALSE(listing.empty()) << failure;
  // t ([bp + 24]) is loaded once, by the loop's entry
  const std::size_t load = listing.find("[bp + 24]");
  ASSERT_NE(load, std::string::npos) << listing;
  EXPECT_EQ(listing.find("[bp + 24]", load + 1), std::string::npos) << listing;

  ExpectValues({
      {"the parameter read in an ElseIf and an Else that changes it", LR"(
Function Integer G( Integer x, Integer y ) naked
	Integer s := 0
	Integer i := 0
	While i < 9
		If i % 3 == 0
			s += x
		ElseIf i % 3 == 1
			s += x * 2
		Else
			s += x * 3 + y
			x += 1
		EndIf
		i += 1
	EndWhile
	Return s * 100 + x
EndFunc
Function Integer F( ) naked
	Return G( 3, 4 ) * 1000 + G( 1, 2 )
EndFunc
)", "8410204"},
      {"the parameter read in an Else that breaks out", LR"(
Function Integer G( Integer x, Integer limit ) naked
	Integer s := 0
	Integer i := 0
	While i < 10
		If i % 2 == 0
			s += x
		Else
			If x + s > limit
				Break
			EndIf
			s += 1
		EndIf
		i += 1
	EndWhile
	Return s * 100 + i
EndFunc
Function Integer F( ) naked
	Return G( 2, 20 ) * 1000 + G( 5, 12 )
EndFunc
)", "1511103"},
      {"the parameter passed to a call in the Else, then changed", LR"(
Function Integer Step( Integer v ) naked
	Return v * 2 + 1
EndFunc
Function Integer G( Integer x ) naked
	Integer s := 0
	Integer i := 0
	While i < 5
		If i == 1 || i == 3
			s += x
		Else
			s += Step( x )
			x += 2
		EndIf
		i += 1
	EndWhile
	Return s * 100 + x
EndFunc
Function Integer F( ) naked
	Return G( 4 ) * 1000 + G( 1 )
EndFunc
)", "5312907"},
  });
}

// An inner loop that leaves an outer loop's registers alone hands them on at its exit: the
// outer loop goes on with its locals in their registers, where the way back keeps them newer
// than their slots, and loads the inner loop's constants once at its own entry.
TEST(NakedLoopRegisters, InnerLoopsHandOnTheRegistersTheyLeave) {
  std::string pass;
  const std::string listing = LoopListing(R"(	Integer s := 0
	Integer i := 1
	While i <= n
		Integer v := i
		Integer x := v
		Integer k := 0
		While k < 5
			x := ( x * 3 + v ) % 1000
			k += 1
		EndWhile
		s := s + x
		i += 1
	EndWhile
	Return s
)", &pass);
  // The outer loop reads s, i and n from their registers after the inner loop and writes
  // nothing back: n's load at the entry is the function's only frame access.
  const auto count = [&listing](const char* what) {
    std::size_t n = 0;
    for (std::size_t at = listing.find(what); at != std::string::npos; at = listing.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("load"), 1u) << listing;
  EXPECT_EQ(count("store"), 0u) << listing;
  // The inner loop's constants are loaded by the outer loop's entry, after n's load, not at
  // every entry of the inner loop.
  EXPECT_GT(listing.find("move r20"), listing.find("load.64")) << listing;

  ExpectValues({
      {"an inner loop that writes none of the outer loop's registers", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer i := 1
	While i <= 40
		Integer v := i
		Integer x := v
		Integer k := 0
		While k < 5
			x := ( x * 3 + v ) % 1000
			k += 1
		EndWhile
		s := s + x
		i += 1
	EndWhile
	Return s
EndFunc
)", "18480"},
      {"an inner loop whose locals take the outer loop's registers", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer i := 0
	Integer t := 7
	While i < 6
		Integer a := i
		Integer b := a + 1
		Integer c := b * 2
		Integer d := c + 3
		Integer e := d * 5
		Integer f := e - 1
		Integer g := f + 2
		Integer h := g * 3
		Integer m := h % 11
		Integer j := 0
		While j < 3
			a := a + b + c + d + e + f + g + h + m + j
			j += 1
		EndWhile
		s := s + a + t
		i += 1
	EndWhile
	Return s * 10 + t
EndFunc
)", "59797"},
      {"an inner loop calling a function that uses the registers", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer i := 0
	Integer u := 3
	While i < 5
		Integer j := 0
		While j < 4
			s += Scramble( j + u )
			j += 1
		EndWhile
		s := s * 2 + u
		i += 1
	EndWhile
	Return s
EndFunc
)", "1209"},
      // The outer loop keeps t in its register from pass to pass: whatever in the inner loop
      // lets the register go reads t's slot, so the outer loop's way back writes it.
      {"an outer local changed each pass, its register used by a call in the inner loop", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer t := 0
	Integer u := 0
	Integer i := 0
	While i < 5
		t := t + i * 3
		Integer j := 0
		While j < 3
			u += Scramble( j + t )
			j += 1
		EndWhile
		s := s + t
		i += 1
	EndWhile
	Return s * 10000 + u * 10 + t % 10
EndFunc
)", "601950"},
      {"an outer local changed each pass around an inner loop left by Break", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer t := 1
	Integer i := 0
	While i < 6
		t := t * 2 + 1
		Integer j := 0
		While j < 10
			If j * j > t
				Break
			EndIf
			j += 1
		EndWhile
		s := s + t + j
		i += 1
	EndWhile
	Return s * 100 + t % 100
EndFunc
)", "27927"},
      {"an outer local changed each pass, its register taken by the inner loop's locals", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer t := 5
	Integer i := 0
	While i < 4
		t := t + i
		Integer a := i
		Integer b := a + 1
		Integer c := b * 2
		Integer d := c + 3
		Integer e := d * 5
		Integer f := e - 1
		Integer g := f + 2
		Integer h := g * 3
		Integer m := h % 11
		Integer j := 0
		While j < 2
			a := a + b + c + d + e + f + g + h + m + j
			j += 1
		EndWhile
		s := s + a + t
		i += 1
	EndWhile
	Return s * 100 + t
EndFunc
)", "214611"},
      // The constants of an inner loop live in registers a callee's loops use too.
      {"an inner loop's constants, a call after it in the outer loop", LR"(
Function Integer G( Integer v ) naked
	Integer t := 0
	Integer j := 0
	While j < 9
		t := ( t * 7 + v ) % 1009 + j % 3
		j += 1
	EndWhile
	Return t % 13
EndFunc
Function Integer F( ) naked
	Integer s := 0
	Integer i := 0
	While i < 6
		Integer x := i
		Integer k := 0
		While k < 5
			x := ( x * 3 + 1 ) % 1000
			k += 1
		EndWhile
		s := s + x + G( i )
		i += 1
	EndWhile
	Return s
EndFunc
)", "2393"},
      {"an inner loop's constants, a call before it in the outer loop", LR"(
Function Integer G( Integer v ) naked
	Integer t := 0
	Integer j := 0
	While j < 9
		t := ( t * 7 + v ) % 1009 + j % 3
		j += 1
	EndWhile
	Return t % 13
EndFunc
Function Integer F( ) naked
	Integer s := 0
	Integer i := 0
	While i < 6
		s := s + G( i )
		Integer x := i
		Integer k := 0
		While k < 5
			x := ( x * 3 + 1 ) % 1000
			k += 1
		EndWhile
		s := s + x
		i += 1
	EndWhile
	Return s
EndFunc
)", "2393"},
      {"calls in the outer loop and in an inner loop left by Break", LR"(
Function Integer G2( Integer v ) naked
	Integer t := 0
	Integer j := 0
	While j < 3
		t := ( t * 7 + v ) % 101 + j % 3
		j += 1
	EndWhile
	Return t % 13
EndFunc
Function Integer H( Integer p, Integer q ) naked
	Integer a := p
	Integer b := q
	Integer c := 0
	Integer s := 0
	Integer i := 0
	While i < 6
		If 16 > i
			c := ( 19 - 14 + 1009 ) % 1009
		Else
			a += G2( 14 )
		EndIf
		Integer j := 0
		While j < 1
			If j < 11
				If 13 == j || i > j
					s += G2( i )
				Else
					If s <= s || j < i
						Break
					EndIf
				EndIf
			Else
				b := ( 13 * i + 1009 ) % 1009
			EndIf
			If 18 > c && i <= 17
				b += G2( i )
			Else
				s := ( j * c + 1009 ) % 1009
			EndIf
			j += 1
		EndWhile
		If 17 == p && c == 2
			If 15 < c
				s := ( i * 14 + 1009 ) % 1009
			EndIf
		EndIf
		i += 1
	EndWhile
	Return ( s * 7 + a * 5 + b * 3 + c ) % 100003
EndFunc
Function Integer F( ) naked
	Return H( 3, 5 )
EndFunc
)", "245"},
      {"three loops deep, the outermost local read in the innermost", LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer t := 0
	Integer i := 0
	While i < 3
		t := t + i + 1
		Integer j := 0
		While j < 3
			Integer k := 0
			While k < 2
				s := s + t + j * k
				k += 1
			EndWhile
			j += 1
		EndWhile
		i += 1
	EndWhile
	Return s * 100 + t
EndFunc
)", "6906"},
  });
}

// A loop's head binds a register the loop never reads to its slot on the first pass only (an
// inner loop may take the register for another local). Where an If's branch leaves it newer
// than its slot, the way that skipped the branch writes back only what it holds itself, and a
// join that marks the register newer for the other way's sake makes the loop bind it again on
// its way back: a stale register is never written into the slot.
TEST(NakedLoopRegisters, JoinsWriteBackOnlyWhatTheirWaysHold) {
  ExpectValues({
      {"an Else branch after a Then branch that wrote a local an inner loop's register holds", LR"(
Function Integer G( Integer v ) naked
	Integer t := 0
	Integer j := 0
	While j < 3
		t := ( t * 7 + v ) % 101 + j % 3
		j += 1
	EndWhile
	Return t % 13
EndFunc
Function Integer H( Integer p, Integer q ) naked
	Integer a := p
	Integer b := q
	Integer c := 0
	Integer s := 0
	Integer i := 0
	While i < 6
		If i <= 0
			a := c % 1009 + 1
		Else
			s += G( p )
		EndIf
		Integer j := 0
		While j < 5
			b := s % 1009 + 1
			Integer k := 0
			While k < 3
				b += G( b )
				b := ( s + k * 3 ) % 1009
				k += 1
			EndWhile
			j += 1
		EndWhile
		s := ( i + i + 1009 ) % 1009
		i += 1
	EndWhile
	Return ( s * 7 + a * 5 + b * 3 + c ) % 100003
EndFunc
Function Integer F( ) naked
	Return H( 3, 5 )
EndFunc
)", "120"},
      {"an If without Else joined after its Then branch wrote a local", LR"(
Function Integer G( Integer v ) naked
	Integer t := 0
	Integer j := 0
	While j < 3
		t := ( t * 7 + v ) % 101 + j % 3
		j += 1
	EndWhile
	Return t % 13
EndFunc
Function Integer H( Integer p, Integer q ) naked
	Integer a := p
	Integer b := q
	Integer c := 0
	Integer s := 0
	Integer i := 0
	While i < 2
		c := s % 1009 + 1
		If s > i && i > 18
			s += G( p )
		Else
			If i > c && i <= 11
				a := ( b + 10 + 1009 ) % 1009
			EndIf
		EndIf
		Integer j := 0
		While j < 2
			c := ( s - b + 1009 ) % 1009
			If j < i && i == i
				b += G( 13 )
			EndIf
			If a <= 0 && i == 11
				Break
			EndIf
			j += 1
		EndWhile
		c := c % 1009 + 1
		i += 1
	EndWhile
	Return ( s * 7 + a * 5 + b * 3 + c ) % 100003
EndFunc
Function Integer F( ) naked
	Return H( 3, 5 ) * 10000 + H( 11, 2 )
EndFunc
)", "10431077"},
      // The empty Else goes on with b's register as the head bound it, which the join takes to
      // be newer than b's slot: the way back must bind it again after the inner loop used it.
      {"an empty Else joined with a Then branch that wrote a local, an inner loop using its register", LR"(
Function Integer G( Integer v ) naked
	Integer t := 0
	Integer j := 0
	Return t % 13
EndFunc
Function Integer H( Integer p, Integer q ) naked
	Integer a := p
	Integer b := q
	Integer c := 0
	Integer s := 0
	Integer i := 0
	While i < 5
		If s == i
			b := ( c - 7 + 1009 ) % 1009
		Else
		EndIf
		Integer j := 0
		While j < 3
			If i == i
			Else
				a += G( p )
			EndIf
			Integer k := 0
			While k < 1
				If q > i
				EndIf
				s := ( a + k * 3 ) % 1009
				k += 1
			EndWhile
			j += 1
		EndWhile
		i += 1
	EndWhile
	Return ( s * 7 + a * 5 + b * 3 + c ) % 100003
EndFunc
Function Integer F( ) naked
	Return H( 3, 5 ) * 10000 + H( 11, 2 )
EndFunc
)", "30423138"},
  });
}

// Nine locals changed on every pass fit the cache: registers 1 to 7, 11 and 12 hold them from
// pass to pass, and a callee that uses as many registers (11 and 12 included) leaves the
// caller's values to come back from their slots.
TEST(NakedLoopRegisters, NineLocalsStayInRegisters) {
  const std::string locals =
      "\tInteger a := 1\n\tInteger b := 2\n\tInteger c := 3\n\tInteger d := 4\n\tInteger e := 5\n"
      "\tInteger f := 6\n\tInteger g := 7\n\tInteger h := 8\n\tInteger i := 0\n";
  const std::string steps = "\t\ta := a + b\n\t\tb := b + c\n\t\tc := c + d\n\t\td := d + e\n\t\te := e + f\n"
                            "\t\tf := f + g\n\t\tg := g + h\n";
  const std::string result = "\tReturn a + b * 3 + c * 5 + d * 7 + e * 11 + f * 13 + g * 17 + h * 19\n";
  std::string pass;
  const std::string listing =
      LoopListing(locals + "\tWhile i < 10\n" + steps + "\t\th := h + i\n\t\ti += 1\n\tEndWhile\n" + result, &pass);
  EXPECT_FALSE(pass.empty()) << listing;
  EXPECT_EQ(pass.find("load.64"), std::string::npos) << listing;
  EXPECT_EQ(pass.find("store.64"), std::string::npos) << listing;
  EXPECT_NE(pass.find("r11"), std::string::npos) << listing;
  EXPECT_NE(pass.find("r12"), std::string::npos) << listing;

  const auto wide = [](const std::string& name, const std::string& body) {
    return "Function Integer " + name + "( ) naked\n" + body + "EndFunc\n";
  };
  // Ten locals of its own: every cache register is taken.
  const std::string twice =
      "Function Integer Twice( Integer v ) naked\n" + locals +
      "\tInteger j := a + b + c + d + e + f + g + h + i\n\tReturn j - 36 + v + v\nEndFunc\n";
  const std::string plain = wide("F", locals + "\tWhile i < 10\n" + steps + "\t\th := h + i\n\t\ti += 1\n\tEndWhile\n" + result);
  const std::string called =
      twice + wide("F", locals + "\tWhile i < 10\n" + steps + "\t\th := h + Twice( i )\n\t\ti += 1\n\tEndWhile\n" + result);
  const std::wstring plainText(plain.begin(), plain.end()), calledText(called.begin(), called.end());
  ExpectValues({{"nine locals", plainText.c_str(), "97105"}, {"a callee with ten locals", calledText.c_str(), "107717"}});
}

// After a call in a loop every register is loaded again; a local the loop's head keeps in a
// register is loaded into that one, so the way back to the head need not load it once more.
// After a call of a function known to change the index's register, a loop that reads few
// registers loads the index once, into the register the head keeps it in; a callee that leaves
// the register alone needs no load of it, nor does a loop that reads enough registers to push
// them around the call.
TEST(NakedLoopRegisters, LoadsAfterACallTakeTheHeadsRegisters) {
  const std::string nested =
      "Function Integer F( Integer n ) naked\n\tInteger total := 0\n\tInteger i := 1\n\tWhile i <= n\n"
      "\t\tInteger j := 1\n\t\tWhile j <= n\n\t\t\ttotal += G( i + j )\n\t\t\tj += 1\n\t\tEndWhile\n"
      "\t\ti += 1\n\tEndWhile\n\tReturn total\nEndFunc\n";
  // Reads only j before the call: total, at [bp - 8], and j at [bp - 16].
  const std::string single =
      "Function Integer F( Integer n ) naked\n\tInteger total := 0\n\tInteger j := 1\n\tWhile j <= 25\n"
      "\t\ttotal += G( j / 5 + j % 5 + 1 )\n\t\tj += 1\n\tEndWhile\n\tReturn total\nEndFunc\n";
  const std::string scramble(kScramble, kScramble + std::wcslen(kScramble));
  const std::string leaves = "Function Integer G( Integer v ) naked\n\tReturn v + 1\nEndFunc\n";
  const std::string changes = scramble + "Function Integer G( Integer v ) naked\n\tReturn Scramble( v ) + 1\nEndFunc\n";
  const struct {
    const char* what;
    std::string functions;
    const char* slotOfJ;
    std::size_t loadsOfJ;
    const char* value;
  } rows[] = {
      {"a callee that leaves the index's register", leaves + nested, "[bp - 24]", 0, "175"},
      {"a callee that changes every register, a loop that reads one", changes + single, "[bp - 16]", 1, "155"},
      {"a callee that changes every register, a loop that reads four", changes + nested, "[bp - 24]", 0, "175"},
  };
  for (const auto& row : rows) {
    std::string failure;
    const std::string listing =
        compilertest::NakedListingOf("Include \"lindrel_prelude.lin\"\n" + row.functions, &failure);
    ASSERT_FALSE(listing.empty()) << failure;
    const std::size_t call = listing.find("call", listing.find("naked F")), back = listing.find("jump -> ", call);
    ASSERT_NE(back, std::string::npos) << listing;
    const std::string pass = listing.substr(call, back - call);
    std::size_t loadsOfJ = 0;
    for (std::size_t at = pass.find(row.slotOfJ); at != std::string::npos; at = pass.find(row.slotOfJ, at + 1)) {
      if (pass.rfind("load.64", at) != std::string::npos && pass.rfind("load.64", at) > pass.rfind('\n', at)) ++loadsOfJ;
    }
    EXPECT_EQ(loadsOfJ, row.loadsOfJ) << row.what << "\n" << listing;
    ExpectTraceOfF(row.functions, L"5", row.value);  // G's arguments plus one, summed
  }
}

// An inner loop with more live values than registers takes the registers of values only the
// loops around it read on every pass (their indexes and limits), not those it reads itself:
// an escape-count loop keeps everything but its limit in registers from round to round.
TEST(NakedLoopRegisters, InnerLoopsTakeTheOuterLoopsRegisters) {
  const std::string mandel =
      "Function Integer F( Integer width, Integer height, Integer limit ) naked\n"
      "\tInteger total := 0\n"
      "\tFor py := 0 To height - 1\n"
      "\t\tReal ci := py * 2.0 / height - 1.0\n"
      "\t\tFor px := 0 To width - 1\n"
      "\t\t\tReal cr := px * 3.0 / width - 2.0\n"
      "\t\t\tReal zr := 0.0\n\t\t\tReal zi := 0.0\n\t\t\tInteger k := 0\n"
      "\t\t\tWhile k < limit\n"
      "\t\t\t\tReal zr2 := zr * zr\n\t\t\t\tReal zi2 := zi * zi\n"
      "\t\t\t\tIf zr2 + zi2 > 4.0\n\t\t\t\t\tBreak\n\t\t\t\tEndIf\n"
      "\t\t\t\tzi := 2.0 * zr * zi + ci\n\t\t\t\tzr := zr2 - zi2 + cr\n\t\t\t\tk += 1\n"
      "\t\t\tEndWhile\n"
      "\t\t\ttotal += k\n"
      "\t\tNext\n"
      "\tNext\n"
      "\tReturn total\n"
      "EndFunc\n";
  std::string failure;
  const std::string listing = compilertest::NakedListingOf("Include \"lindrel_prelude.lin\"\n" + mandel, &failure);
  ASSERT_FALSE(listing.empty()) << failure;
  // The While's round: from its head (where its jump back lands) to that jump, the second after
  // the Real comparison (the first is the Break's).
  const std::size_t exit = listing.find("jump -> ", listing.find("fcmp.gt"));
  const std::size_t back = listing.find("jump -> ", exit + 1);
  ASSERT_NE(back, std::string::npos) << listing;
  const std::string target = listing.substr(back + 10, listing.find('\n', back) - back - 10);  // after "jump -> 0x"
  const std::size_t head = listing.find("\n" + std::string(8 - target.size(), '0') + target + " ");
  ASSERT_NE(head, std::string::npos) << target << listing;
  ASSERT_LT(head, back) << listing;
  const std::string round = listing.substr(head, back - head);
  std::size_t loads = 0;
  for (std::size_t at = round.find("load.64"); at != std::string::npos; at = round.find("load.64", at + 1)) ++loads;
  EXPECT_EQ(loads, 0u) << round << listing;

  ExpectTraceOfF(mandel, L"16, 10, 50", "3035");

  // The outer loop's values after the inner one (its index, its locals) come back whole.
  ExpectValues({{"nested loops with ten locals", LR"(
Function Integer F( ) naked
	Integer total := 0
	For i := 0 To 11
		Integer a := i * 3
		Integer b := i + 7
		Integer s := 0
		Integer j := 0
		Integer p := 1
		Integer q := 2
		Integer r := 3
		While j < 40
			p := p + q
			q := q + r
			r := r + a + b
			s := s + ( p xor q ) % 97
			If s > 1500
				Break
			EndIf
			j += 1
		EndWhile
		total := total + s + i * a - b + j
	Next
	Return total
EndFunc
)", "19962"}});
}

// The locals a call writes back are stored before its arguments are pushed: the push of the
// arguments is right before the call (the machine runs the two as one step), and the callee
// finds the caller's values in their slots either way.
TEST(NakedLoopRegisters, ArgumentsArePushedRightBeforeTheCall) {
  const std::string functions =
      "Function Integer G( Integer a, Integer b ) naked\n\tReturn a * 3 + b\nEndFunc\n"
      "Function Integer F( Integer n ) naked\n\tInteger s := 0\n\tInteger k := 1\n\tWhile k <= n\n"
      "\t\tk += 1\n\t\ts := s + G( k, s % 7 )\n\tEndWhile\n\tReturn s\nEndFunc\n";
  std::string failure;
  const std::string listing = compilertest::NakedListingOf("Include \"lindrel_prelude.lin\"\n" + functions, &failure);
  ASSERT_FALSE(listing.empty()) << failure;
  const std::size_t push = listing.find("push r", listing.find("naked F"));
  ASSERT_NE(push, std::string::npos) << listing;
  const std::size_t next = listing.find('\n', push) + 1;
  EXPECT_NE(listing.substr(next, listing.find('\n', next) - next).find("call"), std::string::npos) << listing;

  ExpectTraceOfF(functions, L"6", "101");
}
