// A naked call of a function compiled before it leaves the caller's locals bound in the
// registers that function never writes: the caller neither writes them back nor loads them
// again. Where the callee may reach a local through memory (an address taken, an array local)
// or a Catch may read it, the call lets the cache go as before. Each program's value comes out
// wrong if a register kept across a call held a stale value or a slot missed its newer one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/naked_program_rows.h"

using compilertest::CountOf;
using compilertest::ExpectValues;
using compilertest::FunctionListing;
using compilertest::ProgramRun;
using compilertest::RunProgram;
using Lines = std::vector<std::string>;

TEST(NakedCallRegisters, LocalsStayInRegistersTheCalleeLeaves) {
  // Step writes only its result and its own parameter's register; the loop's x and length
  // stay in theirs across the call, changed, and are written back only where the loop ends.
  const std::string source =
      "Function Integer Step( Integer x ) naked\n\tIf x % 2 == 0\n\t\tReturn x / 2\n\tEndIf\n"
      "\tReturn 3 * x + 1\nEndFunc\n"
      "Function Integer Walk( Integer n ) naked\n\tInteger x := n\n\tInteger length := 0\n"
      "\tWhile x != 1\n\t\tx := Step( x )\n\t\tlength += 1\n\tEndWhile\n\tReturn length\nEndFunc\n";
  const std::string f = FunctionListing(source, "Walk");
  const std::size_t call = f.find("call"), back = f.find("jump -> ", call);
  ASSERT_NE(back, std::string::npos) << f;
  const std::string pass = f.substr(f.rfind("cnjump", call), back - f.rfind("cnjump", call));
  EXPECT_EQ(CountOf(pass, "load.64"), 0u) << f;
  EXPECT_EQ(CountOf(pass, "store.64"), 0u) << f;

  ExpectValues({{"Collatz steps of 27", (std::wstring(source.begin(), source.end()) +
                                         L"Function Integer F( ) naked\n\tReturn Walk( 27 )\nEndFunc\n").c_str(),
                 "111"}});
}

TEST(NakedCallRegisters, CallsThatMayReachOrChangeTheLocalsLetTheCacheGo) {
  ExpectValues({
      {"a callee that writes every register through a callee of its own", LR"(
Function Integer Mix( Integer v ) naked
	Integer a := v * 3
	Integer b := a + 7
	Integer c := b * a
	Integer d := c - b
	Integer e := d + a + b + c
	Integer f := e % 5
	Integer g := f + 1
	Integer h := g * 2
	Integer k := h + a
	Return k - k + v
EndFunc
Function Integer Twice( Integer v ) naked
	Return Mix( v ) * 2
EndFunc
Function Integer F( ) naked
	Integer a := 1
	Integer b := 2
	Integer c := 3
	Integer d := 4
	Integer e := 5
	Integer f := 6
	Integer g := 7
	Integer h := 8
	Integer s := Twice( a )
	Return s + a + b * 10 + c * 100 + d * 1000 + e * 10000 + f * 100000 + g * 1000000 + h * 10000000
EndFunc
)",
       "87654323"},
      {"a local whose address the callee writes through", LR"(
Function void Set( Integer* p ) naked
	p[0] := 5
EndFunc
Function Integer F( ) naked
	Integer x := 1
	Integer y := x + 1
	Set( &x )
	Return x * 10 + y
EndFunc
)",
       "52"},
      {"an array local the callee writes through a pointer", LR"(
Function void Set( Integer* p ) naked
	p[1] := 7
EndFunc
Function Integer F( ) naked
	Integer a[2]
	a[0] := 1
	a[1] := 2
	Integer s := a[1]
	Set( &a[0] )
	Return a[1] * 10 + s + a[0] * 100
EndFunc
)",
       "172"},
      {"recursion: a call of the function being compiled", LR"(
Function Integer F2( Integer n, Integer k ) naked
	If k == 0 || k == n
		Return 1
	EndIf
	Integer left := F2( n - 1, k - 1 )
	Return left + F2( n - 1, k )
EndFunc
Function Integer F( ) naked
	Integer m := 3
	Integer c := F2( 10, 4 )
	Return c * 10 + m
EndFunc
)",
       "2103"},
  });
}

TEST(NakedCallRegisters, ACatchFindsTheLocalsChangedBeforeTheCall) {
  // The local is changed in its register just before a call that throws; the Catch reads it
  // from its slot.
  const ProgramRun run = RunProgram(LR"(
Class Naked Oops
Public
	Integer code
EndClass
Function Integer Fail( Integer v ) naked throw( Oops )
	If v > 2
		Oops o
		o.code := v
		Throw o
	EndIf
	Return v
EndFunc
Function Integer F( ) naked throw( Oops )
	Integer n := 0
	Integer seen := 0
	Try
		While n < 10
			n += 1
			seen += Fail( n )
		EndWhile
	Catch ( Oops e )
		Return n * 100 + seen * 10 + e.code
	EndTry
	Return -1
EndFunc
Function Integer main( )
	Trace( F( ).Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"333"})) << run.Describe();
}

TEST(NakedCallRegisters, AResultIsTakenBeforeTheSavedTemporariesComeBack) {
  // The second call's result is moved where the machine runs it with the return (right after
  // the stack adjustment), or, read by the operation after the pop, read there from the result
  // register itself.
  const struct {
    const char* what;
    std::string source;
    std::string name;
    std::string sequence;  // consecutive instructions of the listing
    const wchar_t* call;
    const char* value;
  } rows[] = {
      {"a result kept as an argument",
       "Function Integer Tak( Integer x, Integer y, Integer z ) naked\n\tIf y < x\n"
       "\t\tReturn Tak( Tak( x - 1, y, z ), Tak( y - 1, z, x ), Tak( z - 1, x, y ) )\n\tEndIf\n\tReturn z\nEndFunc\n",
       "Tak", "add.sp 24\nmove r17, acc\npop r16\n", L"Tak( 12, 8, 4 )", "5"},
      {"a result added to the one before",
       "Function Integer Fib( Integer n ) naked\n\tIf n < 2\n\t\tReturn n\n\tEndIf\n"
       "\tReturn Fib( n - 1 ) + Fib( n - 2 )\nEndFunc\n",
       "Fib", "pop r16\nadd acc, r16\n", L"Fib( 20 )", "6765"},
  };
  for (const auto& row : rows) {
    std::string code = FunctionListing(row.source, row.name);
    // Only the mnemonics and operands, one instruction a line.
    std::string plain;
    for (std::size_t at = 0; at < code.size();) {
      const std::size_t end = code.find('\n', at);
      const std::string line = code.substr(at, end == std::string::npos ? std::string::npos : end - at);
      if (line.size() > 40) plain += line.substr(40) + "\n";
      if (end == std::string::npos) break;
      at = end + 1;
    }
    EXPECT_NE(plain.find(row.sequence), std::string::npos) << row.what << "\n" << plain;
    const ProgramRun run = RunProgram(std::wstring(row.source.begin(), row.source.end()) +
                                      L"Function Integer main( String argument )\n\tTrace( " + row.call +
                                      L".Format( ) )\n\tReturn 0\nEndFunc\n");
    ASSERT_TRUE(run.Ok()) << row.what << "\n" << run.Describe();
    EXPECT_EQ(run.trace, (Lines{row.value})) << row.what;
  }
}

TEST(NakedCallRegisters, ALoopPushesTheRegistersItReadsAroundACallThatMayChangeThem) {
  // Queens calls itself inside its loop: the loop's locals and parameters (registers 1 to 6)
  // are pushed as one block before the arguments and popped after the call, not loaded again,
  // and the result is added to count from the result register. `bit` (register 7), declared
  // in the loop's body and not read after the call, is left out of the block.
  const std::string queens =
      "Function Integer Queens( Integer all, Integer columns, Integer left, Integer right ) naked\n"
      "\tIf columns == all\n\t\tReturn 1\n\tEndIf\n\tInteger count := 0\n"
      "\tInteger free := all & ~( columns | left | right )\n\tWhile free != 0\n"
      "\t\tInteger bit := free & -free\n\t\tfree -= bit\n"
      "\t\tcount += Queens( all, columns | bit, ( ( left | bit ) << 1 ) & all, ( right | bit ) >> 1 )\n"
      "\tEndWhile\n\tReturn count\nEndFunc\n";
  const std::string code = FunctionListing(queens, "Queens");
  const std::size_t call = code.find("call"), back = code.find("jump -> ", call);
  ASSERT_NE(back, std::string::npos) << code;
  const std::string after = code.substr(call, back - call);
  EXPECT_NE(code.rfind("push r1, 6", call), std::string::npos) << code;
  EXPECT_NE(after.find("pop r1, 6"), std::string::npos) << code;
  EXPECT_EQ(CountOf(after, "load.64"), 0u) << code;
  // `count += Queens( ... )` adds the result where the call left it, after the pop.
  EXPECT_EQ(CountOf(after, "move"), 0u) << code;
  EXPECT_NE(after.find(", acc"), std::string::npos) << code;

  ExpectValues({
      {"n queens for n = 1 to 8", (std::wstring(queens.begin(), queens.end()) + LR"(
Function Integer F( ) naked
	Integer total := 0
	Integer n := 1
	While n <= 8
		total := total * 100 + Queens( ( 1 << n ) - 1, 0, 0, 0 )
		n += 1
	EndWhile
	Return total
EndFunc
)").c_str(),
       "100000210044092"},
      {"locals changed after the call, read after the loop and after a Break", LR"(
Function Integer G( Integer v ) naked
	Integer a := v * 2
	Integer b := a + 1
	Integer c := b * 3
	Integer d := c - a
	Integer e := d + b
	Integer f := e * 2
	Integer g := f - c
	Return g - g + v % 7
EndFunc
Function Integer F( ) naked
	Integer i := 0
	Integer s := 0
	Integer t := 1
	Integer u := 5
	While i < 50
		s := s + u + G( i + t % 3 )
		t := t * 3 % 1000
		If s > 300
			Break
		EndIf
		i += 1
	EndWhile
	Return i * 1000000 + s * 1000 + t
EndFunc
)",
       "38308267"},
      {"a block pushed in a function without locals, whose exits pop bp at once", LR"(
Function Integer G( Integer v ) naked
	Integer a := v * 2
	Integer b := a + 1
	Integer c := b * 3
	Integer d := c - a
	Integer e := d + a
	Integer f := e * 2
	Integer g := f - b
	Integer h := g + c
	Integer k := h * 3
	Return k - k + 1 + v % 2
EndFunc
Function Integer H( Integer a, Integer b, Integer c ) naked
	While a > 0
		a := a - G( b + c + a )
		b += 1
	EndWhile
	Return b * 1000 + c
EndFunc
Function Integer F( ) naked
	Return H( 30, 1, 7 )
EndFunc
)",
       "31007"},
  });
}

TEST(NakedCallRegisters, AnArgumentCopiedIntoPlaceIsPushedFromWhereItLies) {
  // Q's "n - Q( back )" is worked out in another temporary than the argument's and Catalan's
  // "Catalan( i )" copies the local's register: the push reads the value where it lies. `back`,
  // read by that argument alone, is not stored before the call.
  const std::string q =
      "Function Integer Q( Integer n ) naked\n\tInteger back := n - 1\n\tIf n <= 2\n\t\tReturn 1\n\tEndIf\n"
      "\tReturn Q( n - Q( back ) ) + Q( n - Q( n - 2 ) )\nEndFunc\n";
  const std::string catalan =
      "Function Integer Catalan( Integer n ) naked\n\tInteger total := 0\n\tIf n <= 1\n\t\tReturn 1\n\tEndIf\n"
      "\tInteger i := 0\n\tWhile i < n\n\t\ttotal := total + Catalan( i ) * Catalan( n - 1 - i )\n\t\ti += 1\n"
      "\tEndWhile\n\tReturn total\nEndFunc\n";
  const std::string listing = FunctionListing(q, "Q");
  EXPECT_EQ(CountOf(listing, "move r16, r17"), 0u) << listing;
  EXPECT_EQ(listing.find("store.64 [bp - 8], r2\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("push r2\n"), std::string::npos) << listing;
  EXPECT_NE(FunctionListing(catalan, "Catalan").find("push r3\n"), std::string::npos);

  ExpectValues({
      {"Hofstadter's Q", (std::wstring(q.begin(), q.end()) + LR"(
Function Integer F( ) naked
	Integer s := 0
	Integer n := 1
	While n <= 14
		s := s * 3 % 1000003 + Q( n )
		n += 1
	EndWhile
	Return s
EndFunc
)").c_str(),
       "759282"},
      {"Catalan numbers", (std::wstring(catalan.begin(), catalan.end()) +
                           L"Function Integer F( ) naked\n\tReturn Catalan( 10 )\nEndFunc\n").c_str(),
       "16796"},
      // The copy stays where the pushed register is not the argument alone: a saved temporary
      // below the arguments, a value read again after the call.
      {"saved temporaries and a copy read after the call", LR"(
Function Integer Id( Integer v ) naked
	Return v + 1
EndFunc
Function Integer F( ) naked
	Integer a := 4
	Integer b := a * 10
	b := ( a + b ) * Id( a ) + Id( b ) + b
	Return b * 100 + Id( Id( a ) + a )
EndFunc
)",
       "30110"},
      {"a copy that ends a branch before the join", LR"(
Function Integer Id( Integer v ) naked
	Return v
EndFunc
Function Integer Pick( Integer a, Integer b ) naked
	Integer k := b * 2
	Integer s := 0
	While k > 0
		Integer t := Id( a > 0 ? b + 1 : k + 0 )
		s := s * 10 + t
		k -= 1
	EndWhile
	Return s
EndFunc
Function Integer F( ) naked
	Return Pick( 1, 2 ) * 10000 + Pick( -1, 2 )
EndFunc
)",
       "33334321"},
  });
}

// A local newer than its slot that nothing reads after a call is not stored before it (the
// flood fill's `at`; Hofstadter's `back`, read by the call's own argument alone, above); one
// read anywhere after it (a later statement, the rest of the call's own statement, an outer
// call's arguments, a branch, a compound assignment, a loop's next pass) reaches its slot
// first: the callee, here the function itself, changes every register.
TEST(NakedCallRegisters, ALoopsCallSavesTheLocalsAnyLaterPassMayRead) {
  // Only a local of the innermost loop's body (not a For's own index) that nothing after the
  // call names is left unsaved; each of these reads a local after the call on some way, which
  // a block or a store left out would give a stale value.
  const std::string early =
      "Function Integer K( Integer all, Integer columns, Integer left, Integer right ) naked\n"
      "\tIf columns == all\n\t\tReturn 1\n\tEndIf\n\tInteger count := 0\n"
      "\tInteger free := all & ~( columns | left | right )\n\tInteger bit := 0\n\tWhile free != 0\n"
      "\t\tcount += bit % 3\n\t\tbit := free & -free\n\t\tfree -= bit\n"
      "\t\tcount += K( all, columns | bit, ( ( left | bit ) << 1 ) & all, ( right | bit ) >> 1 )\n"
      "\tEndWhile\n\tReturn count\nEndFunc\n";
  const std::string k = FunctionListing(early, "K");
  EXPECT_NE(k.find("push r1, 7"), std::string::npos) << k;
  const auto boards = [](const char* name) {
    return std::wstring(LR"(
Function Integer F( ) naked
	Integer total := 0
	Integer n := 1
	While n <= 7
		total := ( total * 1000 + )") + std::wstring(name, name + std::char_traits<char>::length(name)) +
           LR"(( ( 1 << n ) - 1, 0, 0, 0 ) ) % 1000000007
		n += 1
	EndWhile
	Return total
EndFunc
)";
  };
  ExpectValues({
      {"declared before the loop, read on the next pass before the call",
       (std::wstring(early.begin(), early.end()) + boards("K")).c_str(), "21049316"},
      {"declared in the body, read after the call", (LR"(
Function Integer L( Integer all, Integer columns, Integer left, Integer right ) naked
	If columns == all
		Return 1
	EndIf
	Integer count := 0
	Integer free := all & ~( columns | left | right )
	While free != 0
		Integer bit := free & -free
		free -= bit
		count += L( all, columns | bit, ( ( left | bit ) << 1 ) & all, ( right | bit ) >> 1 )
		count += bit % 3
	EndWhile
	Return count
EndFunc
)" + boards("L")).c_str(), "64190754"},
      {"declared in an outer loop's body, read on the inner loop's next pass", LR"(
Function Integer N( Integer n, Integer a, Integer b, Integer c ) naked
	If n <= 0
		Return a + b + c
	EndIf
	Integer s := 0
	Integer i := 0
	While i < 2
		Integer w := i + a
		Integer j := 0
		While j < 2
			s := ( s + w ) % 1000
			w := ( w * 3 + j ) % 17
			s := ( s + N( n - 1, a + j, b + s % 5, c ) ) % 1000
			j += 1
		EndWhile
		i += 1
	EndWhile
	Return s
EndFunc
Function Integer F( ) naked
	Return N( 4, 1, 2, 3 )
EndFunc
)", "791"},
      {"a For's index, read by its step", LR"(
Function Integer M( Integer n, Integer a, Integer b ) naked
	If n <= 0
		Return a * 3 + b
	EndIf
	Integer s := ( a + b ) % 2
	For i := 1 To 3
		s := ( s * 7 + M( n - 1, a + i, b ) ) % 1000
	Next
	Return s
EndFunc
Function Integer F( ) naked
	Return M( 4, 1, 2 )
EndFunc
)", "61"},
  });
}

TEST(NakedCallRegisters, LocalsNotReadAfterACallAreNotStoredBeforeIt) {
  const std::string fill =
      "Function Integer Fill( Integer* g, Integer x, Integer y, Integer w, Integer h ) naked\n"
      "\tIf x < 0 || y < 0 || x >= w || y >= h\n\t\tReturn 0\n\tEndIf\n"
      "\tInteger at := y * w + x\n\tIf g[at] != 0\n\t\tReturn 0\n\tEndIf\n\tg[at] := 2\n"
      "\tReturn 1 + Fill( g, x + 1, y, w, h ) + Fill( g, x - 1, y, w, h ) + Fill( g, x, y + 1, w, h ) + "
      "Fill( g, x, y - 1, w, h )\nEndFunc\n";
  const std::string f = FunctionListing(fill, "Fill");
  EXPECT_EQ(CountOf(f, "store.64 [bp - 8]"), 0u) << f;
  EXPECT_EQ(CountOf(f, "call"), 4u) << f;

  ExpectValues({
      {"a flood fill of a 12 by 12 grid", (std::wstring(fill.begin(), fill.end()) + LR"(
Function Integer F( ) naked
	Integer g[144]
	Integer seed := 7
	Integer i := 0
	While i < 144
		seed := ( seed * 1103 + 12345 ) % 1000003
		If seed % 100 < 35
			g[i] := 1
		Else
			g[i] := 0
		EndIf
		i += 1
	EndWhile
	Integer check := 0
	Integer y := 0
	While y < 12
		Integer x := 0
		While x < 12
			Integer size := Fill( &g[0], x, y, 12, 12 )
			check := ( check + size * size ) % 1000000007
			x += 1
		EndWhile
		y += 1
	EndWhile
	Return check
EndFunc
)").c_str(),
       "6475"},
      {"read in the call's arguments and after the call", LR"(
Function Integer Z( Integer n ) naked
	If n <= 0
		Return 1
	EndIf
	Integer at := n * 3
	Return Z( at / 4 ) + at
EndFunc
Function Integer F( ) naked
	Return Z( 8 )
EndFunc
)", "73"},
      {"read in an outer call's arguments after an inner call", LR"(
Function Integer Y( Integer n, Integer m ) naked
	If n <= 0
		Return m
	EndIf
	Integer at := n * 3
	Return Y( 0, Y( n - 1, 0 ) + at )
EndFunc
Function Integer F( ) naked
	Return Y( 5, 0 )
EndFunc
)", "45"},
      {"read twice in an inner call's arguments", LR"(
Function Integer X( Integer n, Integer m ) naked
	If n <= 0
		Return m
	EndIf
	Integer at := n * 3
	Return X( n - 1, X( at / 5, at ) ) + 1
EndFunc
Function Integer F( ) naked
	Return X( 5, 0 )
EndFunc
)", "8"},
      {"read in a later statement", LR"(
Function Integer R( Integer n ) naked
	If n <= 0
		Return 1
	EndIf
	Integer at := n * 3
	Integer b := R( n - 1 )
	Return at + b
EndFunc
Function Integer F( ) naked
	Return R( 6 )
EndFunc
)", "64"},
      {"read after the call in its own statement", LR"(
Function Integer S( Integer n ) naked
	If n <= 0
		Return 1
	EndIf
	Integer at := n * 3
	Return S( n - 1 ) + at
EndFunc
Function Integer F( ) naked
	Return S( 6 )
EndFunc
)", "64"},
      {"added to by the call's result, read in another branch", LR"(
Function Integer T( Integer n ) naked
	If n <= 0
		Return 1
	EndIf
	Integer at := n * 3
	If n % 2 == 0
		at += T( n - 1 )
	Else
		Integer b := T( n - 1 )
		If b > 10
			Return b + at
		EndIf
	EndIf
	Return at
EndFunc
Function Integer F( ) naked
	Return T( 7 )
EndFunc
)", "75"},
      {"read in a branch after the call", LR"(
Function Integer U( Integer n ) naked
	If n <= 0
		Return 1
	EndIf
	Integer at := n * 3
	Integer r := U( n - 1 )
	If r > 5
		Return r - at
	EndIf
	Return r + 1
EndFunc
Function Integer F( ) naked
	Return U( 8 )
EndFunc
)", "-10"},
      {"read after a comment that names the function's end", LR"(
Function Integer W( Integer n ) naked
	If n <= 0
		Return 1
	EndIf
	Integer at := n * 3
	Integer r := W( n - 1 ) ; EndFunc
	Return r + at
EndFunc
Function Integer F( ) naked
	Return W( 6 )
EndFunc
)", "64"},
      {"read on the loop's next pass, before the call", LR"(
Function Integer V( Integer n ) naked
	If n <= 0
		Return 1
	EndIf
	Integer at := 0
	Integer i := 0
	While i < 5
		i += 1 + at % 3
		at := i * 5
		V( 0 )
	EndWhile
	Return i * 10 + n
EndFunc
Function Integer F( ) naked
	Return V( 3 )
EndFunc
)", "73"},
  });
}

// A recursion inside a loop saves the registers its next pass reads around each call and passes
// its parameters on rotated: blocks of every length the machine copies (arguments of two to nine
// words, saved blocks of four to seven registers). A word of a block copied twice, left out or
// put in another place changes the sum.
TEST(NakedCallRegisters, BlocksAroundARecursionInALoopKeepEveryWord) {
  ExpectValues({
      {"1 parameter passed on rotated", LR"(
Function Integer R( Integer depth, Integer p0 ) naked
	If depth == 0
		Return p0 * 2
	EndIf
	Integer s := 0
	Integer i := 0
	While i < 3
		s := ( s * 7 + R( depth - 1, p0 + i ) + p0 * 2 + p0 ) % 1000003
		i += 1
	EndWhile
	Return s
EndFunc
Function Integer F( ) naked
	Return R( 4, 10 )
EndFunc
)",
       "964851"},
      {"2 parameters passed on rotated", LR"(
Function Integer R( Integer depth, Integer p0, Integer p1 ) naked
	If depth == 0
		Return p0 * 2 + p1 * 3
	EndIf
	Integer s := 0
	Integer i := 0
	While i < 3
		s := ( s * 7 + R( depth - 1, p1 + i, p0 ) + p0 * 2 + p1 ) % 1000003
		i += 1
	EndWhile
	Return s
EndFunc
Function Integer F( ) naked
	Return R( 4, 10, 13 )
EndFunc
)",
       "137011"},
      {"3 parameters passed on rotated", LR"(
Function Integer R( Integer depth, Integer p0, Integer p1, Integer p2 ) naked
	If depth == 0
		Return p0 * 2 + p1 * 3 + p2 * 4
	EndIf
	Integer s := 0
	Integer i := 0
	While i < 3
		s := ( s * 7 + R( depth - 1, p1 + i, p2, p0 ) + p0 * 2 + p2 ) % 1000003
		i += 1
	EndWhile
	Return s
EndFunc
Function Integer F( ) naked
	Return R( 4, 10, 13, 16 )
EndFunc
)",
       "271073"},
      {"4 parameters passed on rotated", LR"(
Function Integer R( Integer depth, Integer p0, Integer p1, Integer p2, Integer p3 ) naked
	If depth == 0
		Return p0 * 2 + p1 * 3 + p2 * 4 + p3 * 5
	EndIf
	Integer s := 0
	Integer i := 0
	While i < 3
		s := ( s * 7 + R( depth - 1, p1 + i, p2, p3, p0 ) + p0 * 2 + p3 ) % 1000003
		i += 1
	EndWhile
	Return s
EndFunc
Function Integer F( ) naked
	Return R( 4, 10, 13, 16, 19 )
EndFunc
)",
       "99698"},
      {"5 parameters passed on rotated", LR"(
Function Integer R( Integer depth, Integer p0, Integer p1, Integer p2, Integer p3, Integer p4 ) naked
	If depth == 0
		Return p0 * 2 + p1 * 3 + p2 * 4 + p3 * 5 + p4 * 6
	EndIf
	Integer s := 0
	Integer i := 0
	While i < 3
		s := ( s * 7 + R( depth - 1, p1 + i, p2, p3, p4, p0 ) + p0 * 2 + p4 ) % 1000003
		i += 1
	EndWhile
	Return s
EndFunc
Function Integer F( ) naked
	Return R( 4, 10, 13, 16, 19, 22 )
EndFunc
)",
       "808939"},
      {"6 parameters passed on rotated", LR"(
Function Integer R( Integer depth, Integer p0, Integer p1, Integer p2, Integer p3, Integer p4, Integer p5 ) naked
	If depth == 0
		Return p0 * 2 + p1 * 3 + p2 * 4 + p3 * 5 + p4 * 6 + p5 * 7
	EndIf
	Integer s := 0
	Integer i := 0
	While i < 3
		s := ( s * 7 + R( depth - 1, p1 + i, p2, p3, p4, p5, p0 ) + p0 * 2 + p5 ) % 1000003
		i += 1
	EndWhile
	Return s
EndFunc
Function Integer F( ) naked
	Return R( 4, 10, 13, 16, 19, 22, 25 )
EndFunc
)",
       "753227"},
      {"7 parameters passed on rotated", LR"(
Function Integer R( Integer depth, Integer p0, Integer p1, Integer p2, Integer p3, Integer p4, Integer p5, Integer p6 ) naked
	If depth == 0
		Return p0 * 2 + p1 * 3 + p2 * 4 + p3 * 5 + p4 * 6 + p5 * 7 + p6 * 8
	EndIf
	Integer s := 0
	Integer i := 0
	While i < 3
		s := ( s * 7 + R( depth - 1, p1 + i, p2, p3, p4, p5, p6, p0 ) + p0 * 2 + p6 ) % 1000003
		i += 1
	EndWhile
	Return s
EndFunc
Function Integer F( ) naked
	Return R( 4, 10, 13, 16, 19, 22, 25, 28 )
EndFunc
)",
       "268379"},
      {"8 parameters passed on rotated", LR"(
Function Integer R( Integer depth, Integer p0, Integer p1, Integer p2, Integer p3, Integer p4, Integer p5, Integer p6, Integer p7 ) naked
	If depth == 0
		Return p0 * 2 + p1 * 3 + p2 * 4 + p3 * 5 + p4 * 6 + p5 * 7 + p6 * 8 + p7 * 9
	EndIf
	Integer s := 0
	Integer i := 0
	While i < 3
		s := ( s * 7 + R( depth - 1, p1 + i, p2, p3, p4, p5, p6, p7, p0 ) + p0 * 2 + p7 ) % 1000003
		i += 1
	EndWhile
	Return s
EndFunc
Function Integer F( ) naked
	Return R( 4, 10, 13, 16, 19, 22, 25, 28, 31 )
EndFunc
)",
       "690215"},
  });
}
