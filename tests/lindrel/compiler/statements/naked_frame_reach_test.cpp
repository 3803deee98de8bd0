// Where a naked function's frame slots may be reached from outside the register cache. A call
// keeps the caller's locals in registers, and an access through a pointer leaves the cache
// alone, only in a function whose body takes no slot's address anywhere: an address taken
// further on (a loop's next pass or a Goto back runs the earlier code again) counts as much as
// one taken before. Each program's value comes out wrong where a register held a stale value
// or a slot missed its newer one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/naked_program_rows.h"

using compilertest::CountOf;
using compilertest::ExpectValues;
using compilertest::FunctionListing;

TEST(NakedFrameReach, AnAddressTakenAfterACallReachesItOnTheNextPass) {
  ExpectValues({
      {"the address taken after the call, in the same loop", LR"(
Function void Set( Integer* p ) naked
	p[0] := 5
EndFunc
Function Integer F( ) naked
	Integer x := 1
	Integer* p := null
	Integer i := 0
	Integer s := 0
	While i < 2
		If i == 1
			Set( p )
			s := x
		EndIf
		p := &x
		i += 1
	EndWhile
	Return s * 10 + x
EndFunc
)",
       "55"},
      {"a slot passed to a reference parameter after the call, kept by the callee", LR"(
Function Integer Keep( Integer& r, Integer** slot ) naked
	slot[0] := &r
	Return 0
EndFunc
Function void Bump( Integer** slot ) naked
	Integer* p := slot[0]
	If p != null
		p[0] := p[0] + 40
	EndIf
EndFunc
Function Integer Run( Integer** slot ) naked
	Integer x := 2
	Integer s := 0
	Integer i := 0
	While i < 2
		Bump( slot )
		s := s + x
		Keep( x, slot )
		i += 1
	EndWhile
	Return s * 100 + x
EndFunc
Function Integer F( ) naked
	Integer* holder[1]
	holder[0] := null
	Return Run( &holder[0] )
EndFunc
)",
       "4442"},
      {"a slot passed to a member's reference parameter through a pointer, beside a function of the same name",
       LR"(
Class Naked Holder
Public
	Integer** slot
	Function Integer Keep( Integer& r ) naked
		slot[0] := &r
		Return 0
	EndFunc
EndClass
Function Integer Keep( Integer n ) naked
	Return n
EndFunc
Function void Bump( Integer** slot ) naked
	Integer* p := slot[0]
	If p != null
		p[0] := p[0] + 40
	EndIf
EndFunc
Function Integer Run( Holder* h ) naked
	Integer x := 2
	Integer s := 0
	Integer i := 0
	While i < 2
		Bump( h->slot )
		s := s + x
		h->Keep( x )
		i += 1
	EndWhile
	Return s * 100 + x
EndFunc
Function Integer F( ) naked
	Integer* holder[1]
	holder[0] := null
	Holder h
	h.slot := &holder[0]
	Return Run( &h ) + Keep( 0 )
EndFunc
)",
       "4442"},
      {"a Goto back to a call made before the address is taken", LR"(
Function void Set( Integer* p ) naked
	If p != null
		p[0] := 7
	EndIf
EndFunc
Function Integer F( ) naked
	Integer x := 1
	Integer* p := null
	Integer s := 0
	Integer n := 0
	Label again
	s := s * 10 + x
	Set( p )
	s := s * 10 + x
	p := &x
	n += 1
	If n < 2
		Goto again
	EndIf
	Return s
EndFunc
)",
       "1117"},
      {"a read through a pointer that reaches a changed local on the next pass", LR"(
Function Integer Walk( Integer* other ) naked
	Integer x := 1
	Integer* q := other
	Integer s := 0
	Integer i := 0
	While i < 3
		x += 1
		s := s * 10 + q[0]
		q := &x
		i += 1
	EndWhile
	Return s
EndFunc
Function Integer F( ) naked
	Integer w[1]
	w[0] := 3
	Return Walk( &w[0] )
EndFunc
)",
       "334"},
  });
}

TEST(NakedFrameReach, ABodyWithoutAddressesKeepsItsLocalsAcrossPointerAccesses) {
  // Neither a read nor a write through the pointer writes the loop's locals back or loads them
  // again: their slots cannot be what the pointer reaches.
  const std::string source =
      "Function Integer Sum( Integer* a, Integer n ) naked\n\tInteger s := 0\n\tInteger i := 0\n"
      "\tWhile i < n\n\t\ta[i] := a[i] + i\n\t\ts += a[i]\n\t\ti += 1\n\tEndWhile\n\tReturn s\nEndFunc\n";
  const std::string f = FunctionListing(source, "Sum");
  const std::size_t head = f.find("cnjump"), back = f.find("jump -> ", head);
  ASSERT_NE(back, std::string::npos) << f;
  const std::string pass = f.substr(head, back - head);
  EXPECT_EQ(CountOf(pass, "[bp"), 0u) << f;

  ExpectValues({{"the sum of the changed elements", (std::wstring(source.begin(), source.end()) + LR"(
Function Integer F( ) naked
	Integer w[5]
	Integer i := 0
	While i < 5
		w[i] := i * 10
		i += 1
	EndWhile
	Return Sum( &w[0], 5 ) * 1000 + w[4]
EndFunc
)").c_str(),
                 "110044"}});
}

TEST(NakedFrameReach, ConstantsStoredIntoRegisterHeldElementsGoStraightIntoTheirRegisters) {
  // "c[0] := 5" of a frame array whose elements live in registers: the constant is moved into
  // the element's register itself, not into a temporary first.
  const std::string source =
      "Function Integer Pay( Integer n ) naked\n\tInteger c[3]\n\tc[0] := 5\n\tc[1] := 2\n\tc[2] := 1\n"
      "\tInteger k := 0\n\tInteger s := 0\n\tWhile k < 3\n\t\ts := s * 10 + n / c[k]\n\t\tn := n % c[k]\n"
      "\t\tk += 1\n\tEndWhile\n\tReturn s\nEndFunc\n";
  const std::string f = FunctionListing(source, "Pay");
  for (const char* constant : {", 0x5\n", ", 0x2\n", ", 0x1\n"}) {
    // the register the constant is moved into ("move rN, 0x5"): a local's, below the temporaries
    const std::size_t at = f.find(constant);
    ASSERT_NE(at, std::string::npos) << constant << f;
    EXPECT_LT(std::stoi(f.substr(f.rfind('r', at) + 1)), 16) << constant << f;
  }

  ExpectValues({{"coins counted from constants in a frame array", (std::wstring(source.begin(), source.end()) + LR"(
Function Integer F( ) naked
	Return Pay( 17 ) * 1000 + Pay( 9 )
EndFunc
)").c_str(),
                 "310120"}});
}

TEST(NakedFrameReach, DeclaredConstantsGoStraightIntoTheLocalsRegisters) {
  // "Integer count := 0" of a local held in a register: one move into the local's register,
  // not a move into a temporary and a copy; a Real's bits and a wide constant alike. A local
  // whose address is taken stays in its slot and still gets its value there.
  const std::string source =
      "Function Integer Count( Integer n ) naked\n\tInteger count := 0\n\tReal half := 0.5\n"
      "\tInteger big := 1234567890123\n\tInteger k := 1\n\tWhile k <= n\n"
      "\t\tcount += k\n\t\tk += 1\n\tEndWhile\n"
      "\tInteger h := half * 4.0\n\tReturn count + h + big % 1000\nEndFunc\n";
  const std::string f = FunctionListing(source, "Count");
  for (const char* constant : {", 0x0\n", ", 0x3FE0000000000000\n", ", 0x11F71FB04CB\n", ", 0x1\n"}) {
    const std::size_t at = f.find(constant);
    ASSERT_NE(at, std::string::npos) << constant << f;
    EXPECT_LT(std::stoi(f.substr(f.rfind('r', at) + 1)), 16) << constant << f;
  }

  ExpectValues({{"declared constants in registers", (std::wstring(source.begin(), source.end()) + LR"(
Function Integer F( ) naked
	Return Count( 10 ) * 10000 + Count( 3 )
EndFunc
)").c_str(),
                 "1800131"},
                {"declared constants in slots whose address is taken", LR"(
Function void Twice( Integer* p ) naked
	p[0] := p[0] * 2
EndFunc
Function Integer F( ) naked
	Integer a := 7
	Real r := 2.5
	Integer b := -3
	Twice( &a )
	Twice( &b )
	Integer h := r * 2.0
	Return a * 100 + b + h
EndFunc
)",
                 "1399"}});
}

TEST(NakedFrameReach, AConstantStoredThroughAPointerIsAddressedByTheStore) {
  // "g[at] := 2": the constant is made between the sum and the store, and the store still adds
  // the pointer's register and the scaled index itself.
  const std::string source =
      "Function Integer Mark( Integer* g, Integer at, Integer v ) naked\n\tg[at] := 2\n"
      "\tg[at + 1] := v + 1\n\tg[at - 1] := v\n\tReturn g[at] * 100 + g[at + 1]\nEndFunc\n";
  const std::string f = FunctionListing(source, "Mark");
  const std::size_t store = f.find("store.64");
  ASSERT_NE(store, std::string::npos) << f;
  EXPECT_NE(f.substr(store, f.find('\n', store) - store).find("<<3]"), std::string::npos) << f;
  EXPECT_EQ(f.find("sll"), f.find("sll", store)) << f;  // no scaling before the first store

  // Each store lands on its own element, the constant's too, and the others are untouched.
  ExpectValues({{"constants and sums stored through a pointer", (std::wstring(source.begin(), source.end()) + LR"(
Function Integer F( ) naked
	Integer w[4]
	w[0] := 5
	w[1] := 6
	w[2] := 7
	w[3] := 8
	Integer r := Mark( &w[1], 1, 40 )
	Return r * 100000 + w[0] * 10000 + w[1] * 1000 + w[2] * 100 + w[3]
EndFunc
)").c_str(),
                 "24190241"}});
}

TEST(NakedFrameReach, TwoElementsComparedThroughPointersAreBothAddressedByTheirAccesses) {
  // "a[i] <= a[j]": the left element is read after the right one's address was made; both
  // accesses still add the pointer's register and the scaled index themselves.
  const std::string source =
      "Function Integer Order( Integer* a, Integer* b, Integer i, Integer j ) naked\n"
      "\tIf i >= 0 && a[i] <= a[j]\n\t\tReturn a[j] - b[i] + b[j] * 1000\n\tEndIf\n"
      "\tReturn b[j] * 10 + a[i]\nEndFunc\n";
  const std::string f = FunctionListing(source, "Order");
  EXPECT_EQ(CountOf(f, "sll"), 0u) << f;
  EXPECT_EQ(CountOf(f, "[r15 +"), 0u) << f;

  // Each access reads the element it names, through the pointer it names.
  ExpectValues({{"comparisons and sums of elements of two arrays", (std::wstring(source.begin(), source.end()) + LR"(
Function Integer F( ) naked
	Integer a[3]
	Integer b[3]
	a[0] := 7
	a[1] := 3
	a[2] := 5
	b[0] := 2
	b[1] := 9
	b[2] := 4
	Return Order( &a[0], &b[0], 1, 2 ) * 1000000 + Order( &a[0], &b[0], 0, 1 ) * 1000 + Order( &b[0], &a[0], 2, 0 )
EndFunc
)").c_str(),
                 "3996097074"},
                {"indexes worked out in the comparison", LR"(
Function Integer Near( Integer* a, Integer i, Integer j ) naked
	Integer n := 0
	If a[i + 1] <= a[j]
		n += 1
	EndIf
	If a[i] <= a[j - 1]
		n += 10
	EndIf
	If a[i * 2] < a[j] + a[i]
		n += 100
	EndIf
	Return n
EndFunc
Function Integer F( ) naked
	Integer a[4]
	a[0] := 6
	a[1] := 8
	a[2] := 1
	a[3] := 4
	Return Near( &a[0], 1, 3 ) * 1000 + Near( &a[0], 0, 2 )
EndFunc
)",
                 "101110"}});
}

TEST(NakedFrameReach, ElementsThroughAPointerAreAddressedByTheAccess) {
  // "a[i]" through a pointer parameter: the access adds the pointer's register and the scaled
  // index itself, with no sum in a temporary before it.
  const std::string source =
      "Function void Copy( Integer* to, Integer* from, Integer n ) naked\n\tInteger i := 0\n"
      "\tWhile i < n\n\t\tto[i] := from[i]\n\t\ti += 1\n\tEndWhile\nEndFunc\n";
  const std::string f = FunctionListing(source, "Copy");
  EXPECT_EQ(CountOf(f, "sll"), 0u) << f;
  EXPECT_EQ(CountOf(f, "<<3]"), 2u) << f;

  // Widths and their scales, an index changed in the same statement, an element read twice, a
  // pointer that is itself an element: each must read and write the elements it names.
  ExpectValues({
      {"a copy between Integer arrays", (std::wstring(source.begin(), source.end()) + LR"(
Function Integer F( ) naked
	Integer a[4]
	Integer b[4]
	a[0] := 4
	a[1] := 3
	a[2] := 2
	a[3] := 1
	Copy( &b[0], &a[0], 4 )
	Return b[0] * 1000 + b[1] * 100 + b[2] * 10 + b[3]
EndFunc
)").c_str(),
       "4321"},
      {"bytes, halves and words through pointers", LR"(
Function Integer Mix( Uint8* b, Int16* h, Int32* w, Integer i ) naked
	b[i] := b[i] + 1
	h[i] := h[i - 1] - 5
	w[i] := w[i + 1] * 2
	Return b[i] * 1000000 + h[i] * 1000 + w[i]
EndFunc
Function Integer F( ) naked
	Uint8 b[4]
	Int16 h[4]
	Int32 w[4]
	Integer k := 0
	While k < 4
		b[k] := 10 + k
		h[k] := 100 + k
		w[k] := 20 + k
		k += 1
	EndWhile
	Return Mix( &b[0], &h[0], &w[0], 2 )
EndFunc
)",
       "13096046"},
      {"an operand copied between the element's address and its load", LR"(
Function Integer Less( Integer* w, Integer i, Integer left ) naked
	Integer k := left - w[i]
	Return k * 100 + ( i + w[i + 1] )
EndFunc
Function Integer F( ) naked
	Integer w[3]
	w[0] := 5
	w[1] := 8
	w[2] := 40
	Return Less( &w[0], 1, 20 )
EndFunc
)",
       "1241"},
      {"a swap through a pointer and an index read from the array", LR"(
Function Integer Swap( Integer* a, Integer i, Integer j ) naked
	Integer t := a[i]
	a[i] := a[j]
	a[j] := t
	Integer k := a[0]
	a[k] := a[k] + 100
	Return a[0] * 10000 + a[1] * 100 + a[2]
EndFunc
Function Integer F( ) naked
	Integer a[3]
	a[0] := 7
	a[1] := 1
	a[2] := 9
	Return Swap( &a[0], 0, 1 )
EndFunc
)",
       "20709"},
  });
}

TEST(NakedFrameReach, ElementsAtWorkedOutIndexesAreAddressedByTheAccess) {
  // "a[i - 1] == b[j - 1]": each index is worked out in its temporary, and the access adds the
  // pointer's register and the index, scaled by its mode, where the sum was made before.
  // (The edit distance's test: i and j were read by the tests before it, so that the left
  // access, read after the right one's address was made, folds with its own sum too.)
  const std::string source =
      "Function Integer Same( Uint8* a, Integer i, Integer* b, Integer j ) naked\n"
      "\tIf i == 0\n\t\tReturn -1\n\tEndIf\n\tIf j == 0\n\t\tReturn -1\n\tEndIf\n"
      "\tIf a[i - 1] == b[j - 1]\n\t\tReturn 1\n\tEndIf\n\tReturn 0\nEndFunc\n";
  const std::string f = FunctionListing(source, "Same");
  EXPECT_EQ(CountOf(f, "[r15 +"), 0u) << f;
  EXPECT_EQ(CountOf(f, "sll"), 0u) << f;
  EXPECT_NE(f.find(" + r16]"), std::string::npos) << f;
  EXPECT_NE(f.find(" + r17<<3]"), std::string::npos) << f;

  // Loads and stores at indexes made by add, sub, mul and shifts, negative ones through a pointer
  // into the middle of an array, and an index whose temporary is the one the sum took.
  ExpectValues({
      {"loads and stores at worked-out indexes", (std::wstring(source.begin(), source.end()) + LR"(
Function Integer Walk( Integer* p, Uint8* q, Integer i ) naked
	p[i - 3] := p[i * 2 - 1] + 1
	q[i + i] := q[i - 1] + p[( i << 1 ) - 4]
	Return p[i - 3] * 10000 + q[2 * i] * 100 + Same( q, i, p, i - 2 )
EndFunc
Function Integer F( ) naked
	Integer a[6]
	Uint8 c[6]
	Integer k := 0
	While k < 6
		a[k] := 10 * k + 1
		c[k] := k + 2
		k += 1
	EndWhile
	Return Walk( &a[2], &c[0], 1 )
EndFunc
)").c_str(),
       "323400"},
      {"equal and unequal elements compared", (std::wstring(source.begin(), source.end()) + LR"(
Function Integer F( ) naked
	Uint8 u[2]
	Integer b[2]
	u[0] := 5
	u[1] := 9
	b[0] := 9
	b[1] := 5
	Return Same( &u[0], 1, &b[0], 2 ) * 10 + Same( &u[0], 2, &b[0], 2 )
EndFunc
)").c_str(),
       "10"},
  });
}
