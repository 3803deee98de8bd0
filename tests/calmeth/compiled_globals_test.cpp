// Compiled functions read and store the globals they find by name (whole-number variables,
// arrays of whole numbers or truths, Strings), recursive callees included: each program gives
// the same result compiled and walked; a call that cannot finish gives its stores back before
// the walker makes it, and a statement that reads a global before a call that may store into
// it is the walker's (the walker uses what the variable holds after the call).
#include <gtest/gtest.h>

#include <string>

#include "compiled_cases.h"

namespace CalmethTest {
namespace {

// Each program runs as a game runs a file: its functions and globals in the run's own
// namespace.
class CompiledGlobals : public CompiledCases {
 protected:
  CompiledGlobals() { ownNamespace_ = true; }
};

TEST_F(CompiledGlobals, RecursiveFunctionsStoreIntoGlobals) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      // Flags in a global boolean[] set and cleared by the recursion, int parameters.
      {"boolean[] used = new boolean[8];\n"
       "long count(int depth, int n) { if (depth == n) return 1; long total = 0;\n"
       "  for (int i = 0; i < n; i++) { if (!used[i]) { used[i] = true; total += count(depth + 1, n); used[i] = false; } }\n"
       "  return total; }\n"
       "return \"\" + count(0, 6) + \":\" + used[0];",
       "720:false", true},
      // Queens over a global int[], a boolean function called by the recursion.
      {"int[] cols = new int[6];\n"
       "boolean safe(int row, int col) { for (int r = 0; r < row; r++) { int c = cols[r];\n"
       "  if (c == col || c - col == r - row || c - col == row - r) return false; } return true; }\n"
       "long queens(int row) { if (row == 6) return 1; long s = 0;\n"
       "  for (int c = 0; c < 6; c++) if (safe(row, c)) { cols[row] = c; s += queens(row + 1); } return s; }\n"
       "return \"\" + queens(0) + \":\" + cols[0] + cols[5];",
       "4:51", true},
      // A global counter stepped by every level, read by the caller after the call.
      {"long calls = 0; char last = 'a';\n"
       "long fib(long n) { calls++; last = last + 1; if (n < 2) return n; return fib(n - 1) + fib(n - 2); }\n"
       "long r = fib(15); return \"\" + r + \":\" + calls + \":\" + (long)last;",
       "610:1973:2070", true},
      // Small functions of int results over a global seed, counting into a global int[].
      {"int[] counts = new int[13]; long seed = 11;\n"
       "int die() { seed = (seed * 69069 + 1) % 4294967296; return (int)(seed / 65536 % 6) + 1; }\n"
       "void pair() { int s = die() + die(); counts[s] = counts[s] + 1; }\n"
       "long run() { long w = 0; for (long i = 0; i < 500; i++) { pair(); w += die() * 2147483647; } return w; }\n"
       "long w = run(); return \"\" + w + \":\" + counts[2] + \":\" + counts[7] + \":\" + counts[12];",
       "3758096382250:14:97:15", true},
      // A value an int result cannot hold: the walker's error, the stores before it made once.
      {"long seed = 11; int wide(long k) { seed++; while (false) {} return 2147483647 + k; }\n"
       "long run() { long w = 0; for (long k = -2; k < 3; k++) w += wide(k); return w; }\n"
       "try { run(); } catch (e) { return \"\" + seed + \" \" + e; }",
       "15 Integer から int へキャストできません", true},
      // A callee appending to a global String, read by its caller in a later statement.
      {"String log = \"\"; void note(long k) { log += k + \",\"; }\n"
       "String f() { long i = 0; while (i < 4) { note(i * i); i++; } return log + log.length(); }\nreturn f();",
       "0,1,4,9,8", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// A value read outside before a call that stores into it is read again by the walker: the
// caller is walked (the callee alone runs compiled) and the sums are the walker's.
TEST_F(CompiledGlobals, AReadHeldAcrossAStoringCallIsTheWalkers) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"long x = 1; long bump() { x = x + 10; while (false) {} return 0; }\n"
       "long f() { long s = 0; for (long i = 0; i < 3; i++) s = s + (x + bump()); return s; }\nreturn f();",
       "63", true},
      {"long[] a = new long[2]; long bump() { a[0] = a[0] + 5; while (false) {} return 1; }\n"
       "long deep() { return bump(); }\n"
       "long f() { long s = 0; for (long i = 0; i < 3; i++) s = s + (a[0] + deep()); return s; }\nreturn f();",
       "33", true},
      // Its own arguments are bound before the callee's body runs: compiled.
      {"long x = 1; long add(long v) { x = x + v; while (false) {} return x; }\n"
       "long f() { long s = 0; for (long i = 0; i < 3; i++) s = s + add(x); return s; }\nreturn f();",
       "14", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// A loop's whole-number variable read before a call that stores only array elements may be
// held across it (no element store changes a variable): such rounds run compiled. A call
// storing the variable, or elements read before it, keeps the loop the walker's.
TEST_F(CompiledGlobals, AVariableHeldAcrossACallStoringElements) {
  CALMETH_RUN_UNSHARED();
  const std::string head =
      "long[] a = new long[4]; long q = 0;\n"
      "long mark(long k) { a[k % 4] = a[k % 4] + k; return k % 3; }\n"
      "long bumpQ(long k) { q = q + 100; return k; }\n"
      "long both(long k) { a[0] = a[0] + 1; q = q + 1000; return 1; }\n";
  const std::string elements = head + "for (int k = 0; k < 20; k++) q += mark(k); return \"\" + q + \":\" + a[0] + \":\" + a[3];";
  const std::string variable = head + "for (int k = 0; k < 20; k++) q += bumpQ(k); return \"\" + q;";
  const std::string elementRead = head + "for (int k = 0; k < 20; k++) q = a[0] + mark(0) + mark(4); return \"\" + q + \":\" + a[0];";
  const std::string mixed = head + "for (int k = 0; k < 20; k++) q += both(k); return \"\" + q + \":\" + a[0];";
  // Rounds given back after the call's stores: a zero divisor, an index past the array.
  const std::string zero = head +
      "try { for (int k = 0; k < 20; k++) { q += mark(k); q += 10 / (5 - k); } }\n"
      "catch (e) { return \"\" + q + \":\" + a[1] + \" \" + e; } return \"\" + q;";
  const std::string pastEnd = head +
      "try { for (int k = 0; k < 20; k++) { q += mark(k); if (k == 6) q += a[k]; } }\n"
      "catch (e) { return \"\" + q + \":\" + a[2] + \" \" + e; } return \"\" + q;";
  const RoundCase cases[] = {
      {elements.c_str(), "19:40:55", true},
      {variable.c_str(), "2190", false},
      {elementRead.c_str(), "77:80", false},
      {mixed.c_str(), "20020:20", false},
      {zero.c_str(), "28:6 零除算エラー", true},
      {pastEnd.c_str(), "6:8 指標が範囲を超えています", true},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
  ExpectCompiledRounds(elements, "19:40:55", 20);
}

// A call that cannot finish after storing into globals gives every store back: the walker's
// run of it stores once, then raises.
TEST_F(CompiledGlobals, AFailedCallGivesItsGlobalStoresBack) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"long[] hits = new long[4]; long total = 0; String log = \"\";\n"
       "long mark(long i) { hits[i] = hits[i] + 1; total += i; log += i; return 0; }\n"
       "long f(long k) { long i = 0; while (i < 4) { mark(i); i++; } return 10 / k; }\n"
       "try { f(1); f(0); } catch (e) { return \"\" + hits[0] + hits[3] + \":\" + total + \":\" + log + \" \" + e; }",
       "22:12:01230123 零除算エラー", true},
      // Between calls the walker stores into the globals, or points a name at a new array.
      {"long base = 5; long[] d = new long[2];\n"
       "long f(long n) { long s = 0; while (n > 0) { s += base; d[0] = d[0] + 1; n--; } return s + d[0]; }\n"
       "long a = f(3); base = 7; d[0] = 100; long b = f(3); d = new long[3]; return \"\" + a + \":\" + b + \":\" + f(1);",
       "18:124:8", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

}  // namespace
}  // namespace CalmethTest
