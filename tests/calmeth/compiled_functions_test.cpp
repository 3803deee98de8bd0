// Functions over whole numbers run compiled when the walker calls them; each program here
// gives the same result run that way and walked, and the calls the compiled form cannot finish
// (a zero divisor, a recursion past the nesting bound, a stop) end as the walker ends them.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>

#include "calmeth/values/object/cm_value_lock.h"
#include "compiled_cases.h"

namespace CalmethTest {
namespace {

class CompiledFunctions : public CompiledCases {};

TEST_F(CompiledFunctions, WholeNumberBodiesGiveTheWalkersResults) {
  CALMETH_RUN_UNSHARED();
  // Functions that reach values outside them compile only while values are not shared.
  const Case cases[] = {
      {"long fib(long n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); } return fib(20);", "6765", true},
      // Locals, stores, else chains, and the walker's precedence (a shift below "|").
      {"long f(long n) {\n  long x = n * 2 + 1;\n  if (x > 10) {\n    x = x - 10;\n  } else if (x > 5) x = 0;\n"
       "  else { x = x * 3; }\n  n = n << 2 | x & 7;\n  return n + x;\n}\n"
       "long via(long n) { return f(n); }\nreturn \"\" + via(1) + \",\" + via(3) + \",\" + via(7);",
       "17,12,901", true},
      // Loops of the frame's own, steps and compound assignments.
      {"long chain(long n) { long steps = 0; while (n != 1) { if (n % 2 == 0) { n = n / 2; } else { n = 3 * n + 1; }"
       " steps++; } return steps; } return chain(27);",
       "111", true},
      {"long f(long n) { long s = 0; while (n > 0) { s += n; s *= 3; s -= 1; s ^= 5; s <<= 1; s >>= 1; s |= 64;"
       " s &= 1048575; --n; } n--; ++n; return s + n; } return f(10);",
       "317259", true},
      // An Integer's "/=" is its class's own.
      {"long f(long n) { n /= 2; return n; } return f(9);", "4", false},
      // Division and remainder toward zero, recursion through two functions.
      {"long steps(long n) { if (n == 1) return 0; if (n % 2 == 0) return 1 + steps(n / 2); return 1 + up(n); }\n"
       "long up(long n) { return steps(3 * n + 1); }\nreturn steps(27);",
       "111", true},
      {"long g(long a, long b) { if (a > 0 && !(b > 0) || a == b) return 1; else return 0; }\n"
       "long via(long a, long b) { return g(a, b); }\n"
       "return \"\" + via(1, 0) + via(1, 1) + via(1, 2) + via(0, -1) + via(-3, -3);",
       "11001", true},
      {"long twice(long x) { return x * 2; } long via(long x) { return twice(x); }\n"
       "return \"\" + via(9223372036854775807) + \",\" + (-7 / 2) + \",\" + via(-7 % 3);",
       "-2,-3,-2", true},
      {"long half(long x) { return x / 2; } long via(long x) { return half(x); }\n"
       "return \"\" + via(-7) + \",\" + via(9223372036854775807);",
       "-3,4611686018427387903", true},
      // A local plus or minus a constant wraps as the class's sum does; an int's is worked out
      // on its value sign-extended and narrowed as it is stored.
      {"long f(long x) { long s = 0; int k = 2147483646; long i = 0; while (i < 3) { x = x + 1; s = s - 3; k = k + 1; i = i + 1; }"
       " return x + s + k; }\n"
       "return \"\" + f(9223372036854775806) + \",\" + f(-9223372036854775807 - 1);",
       "9223372034707292153,9223372034707292155", true},
      // Straight arithmetic alone is walked: it is walked about as fast as it is compiled.
      {"long twice(long x) { return x * 2; } return twice(4);", "8", false},
      // A parameter named as a function is the parameter; a call of it is the walker's to refuse.
      {"long g(long x) { return x + 1; } long h(long g) { if (g < 0) return h(0); return g * 2; } return h(5);", "10",
       true},
      // A zero divisor anywhere in the recursion: the walker makes the call again and raises.
      {"long f(long n) { if (n == 0) return 10 / n; return f(n - 1) + 1; } return f(5);",
       "!零除算エラー", true},
      // No return on the path taken: null, as the walker gives.
      {"long f(long n) { if (n > 0) return f(n - 1); } return f(-1);", "null", true},
      // Names from outside: globals and the members of this, read as each call starts.
      {"long k = 3; long f(long n) { if (n < 0) return f(0); return n * k; } long a = f(2); k = 5;"
       " return \"\" + a + \",\" + f(2);",
       "6,10", true},
      {"class S { long base; S() { base = 10; } long sum(long n) { if (n == 0) return base; return n + sum(n - 1); } }"
       " S s = new S(); return s.sum(4);",
       "20", true},
      // A callee's names are its own: g's k is the global, not the caller's parameter.
      {"long k = 100; long g(long n) { if (n < 0) return g(0); return n + k; } long f(long k) { return g(k); }"
       " return f(1);",
       "101", true},
      {"long f(long n) { return n * missing; } return f(4);", "!未定義シンボル 'missing'", false},
      // Outside the compiled kind: an int result, a double.
      {"int f(long n) { return n; } return f(4294967297);", "!Integer から int へキャストできません", false},
      {"long f(double n) { return 2; } return f(1.5);", "2", false},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// For loops (nested too) and arrays of long or boolean that the function makes for itself and
// only indexes run compiled; an index outside the array, a length past the limits or an array
// used any other way is the walker's, with its result or its error.
// "a ? b : c" of whole numbers, truths and texts, nested and as a side of another operator;
// one of objects or doubles is the walker's.
TEST_F(CompiledFunctions, ConditionalValues) {
  CALMETH_RUN_UNSHARED();
  // Functions that reach values outside them compile only while values are not shared.
  const Case cases[] = {
      {"long f(long n) { long s = 0; for (long i = 0; i < n; i++) s += i % 3 == 0 ? 10 : (i % 3 == 1 ? 1 : -1);"
       " return s * (n > 5 ? 2 : 3) + (n < 0 ? 1 : 0); }\n"
       "long via(long n) { return f(n); } return \"\" + via(7) + \",\" + via(3);",
       "60,30", true},
      // A "?" after a second value takes the whole as its condition: of two sorts here.
      {"long f(long n) { return n > 0 ? 1 : n < 0 ? 2 : 3; } long via(long n) { return f(n); }\n"
       "return \"\" + via(5) + via(0) + via(-1);",
       "232", false},
      {"boolean odd(long n) { boolean b = n % 2 == 1 ? n >= 0 : n < -5; return n > 100 ? !b : b; }\n"
       "long count(long n) { long c = 0; long i = 0; while (i < n) { if (odd(i) ? i > 2 : i == 0) c++; i++; } return c; }\n"
       "return count(10);",
       "5", true},
      {"String pick(long n) { String s = n > 1 ? \"many\" : (n == 1 ? \"one\" : \"none\"); return s + (n % 2 == 0 ? \"!\" : \"\"); }\n"
       "String all(long n) { String t = \"\"; for (long i = 0; i < n; i++) t += pick(i) + \",\"; return t; }\n"
       "return all(4);",
       "none!,one,many!,many,", true},
      {"long f(long n) { double d = n > 0 ? 1.5 : 2.5; return n > 0 ? 1 : 0; } return f(3);", "1", false},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Locals of the narrower kinds take every store narrowed as their assignment narrows: the
// value bits kept, the sign bit replicated upwards for the signed kinds, "char" unsigned.
TEST_F(CompiledFunctions, NarrowLocalsWrapAtTheirKindsBounds) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"long f(long x) { byte v = 0; long k = 0; while (k < 1) { v = x; k++; } long a = v; v++; return a * 1000 + v; }\n"
       "return \"\" + f(127) + \",\" + f(255) + \",\" + f(-129) + \",\" + f(384);",
       "126872,-1000,126872,-128127", true},
      {"long f(long x) { short v = 0; long k = 0; while (k < 1) { v = x; k++; } long a = v; v += 1; return a * 100000 + v; }\n"
       "return \"\" + f(32767) + \",\" + f(65535) + \",\" + f(-32769) + \",\" + f(98304);",
       "3276667232,-100000,3276667232,-3276832767", true},
      {"long f(long x) { char v = 0; long k = 0; while (k < 1) { v = x; k++; } long a = v; v--; return a * 100000 + v; }\n"
       "return \"\" + f(0) + \",\" + f(65535) + \",\" + f(-1) + \",\" + f(65537);",
       "65535,6553565534,6553565534,100000", true},
      {"long f(long x) { int v = 0; long k = 0; while (k < 1) { v = x; k++; } long a = v; v = v * 2; return a * 10 + v; }\n"
       "return \"\" + f(2147483647) + \",\" + f(4294967295) + \",\" + f(-2147483649) + \",\" + f(6442450944);",
       "21474836468,-12,21474836468,-21474836480", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Both sides of every whole-number operator are read left first, as the walker reads them,
// and the right side of "&&" and "||" only when needed: calls that note their order in a
// global show it, with arithmetic, a zero divisor and comparisons over calls, elements and
// members.
TEST_F(CompiledFunctions, OperatorSidesRunLeftFirst) {
  CALMETH_RUN_UNSHARED();
  const char *kNote = "long g = 0; long f(long x) { g = g * 10 + x; return x; }\n";
  const Case cases[] = {
      {"long h(long n) { long s = 0; while (n > 0) { s = s + (f(1) - f(2)) * (f(3) + f(4)); n--; } return s; }\n"
       "return \"\" + h(1) + \":\" + g;",
       "-7:1234", true},
      {"long h(long n) { long s = 0; while (n > 0) { s = (f(9) / f(2)) % f(3) + (f(1) << f(2)) - (f(6) & f(3)); n--; }"
       " return s; }\nreturn \"\" + h(1) + \":\" + g;",
       "3:9231263", true},
      {"long h(long n) { long s = 0; while (n > 0) { if (f(1) < f(2) && f(3) >= f(3)) s = s + 1; n--; } return s; }\n"
       "return \"\" + h(2) + \":\" + g;",
       "2:12331233", true},
      {"double d(double x, long k) { f(k); return x; }\n"
       "double h(long n) { double s = 0.5; while (n > 0) { s = s + (d(1.5, 1) - d(2.5, 2)) * d(1.25, 3);"
       " if (d(3.5, 4) < d(1.5, 5)) s = 0; n--; } return s; }\nreturn \"\" + h(1) + \":\" + g;",
       "-0.75:12345", true},
      // "&&" and "||" run their right side only when the left does not decide.
      {"long h(long n) { long s = 0; while (n > 0) { if (f(2) < f(1) && f(3) > 0) s = s + 1;"
       " if (f(4) > 0 || f(5) > 0) s = s + 10; if (!(f(6) > 0) && f(7) > 0) s = s + 100; n--; } return s; }\n"
       "return \"\" + h(2) + \":\" + g;",
       "20:21462146", true},
      // A zero divisor read after its dividend's call: the walker's exception, its calls made once.
      {"long h(long n) { long s = 0; while (n > 0) { s = f(4) % f(0); n--; } return s; }\n"
       "return \"\" + h(1);",
       "!零除算エラー", true},
      {"class C { long[] v; long m; C() { v = new long[4]; m = 2; }\n"
       "  long run(long n) { long s = 0; while (n > 0) { v[f(1)] = f(5); s = s * 10 + (v[f(1)] - f(2)) * (m + f(3)); n--; }"
       " return s; } }\n"
       "C c = new C(); return \"\" + c.run(2) + \":\" + g;",
       "165:1512315123", true},
  };
  std::string sources[sizeof(cases) / sizeof(cases[0])];
  Case noted[sizeof(cases) / sizeof(cases[0])];
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    sources[i] = std::string(kNote) + cases[i].source;
    noted[i] = Case{sources[i].c_str(), cases[i].expected, cases[i].compiled};
  }
  RunCases(noted, sizeof(noted) / sizeof(noted[0]));
}

// Functions of double parameters and results, called by the walker and by one another: a
// whole number handed to a double parameter, and a result read where a whole number is
// wanted, are the walker's.
TEST_F(CompiledFunctions, DoubleParametersAndResults) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"double area(double r) { return 3.5 * r * r; }\n"
       "double sum(double step, long n) { double s = 0; long i = 0; while (i < n) { s += area(i * step); i++; } return s; }\n"
       "return \"\" + sum(0.5, 10) + \":\" + sum(0.25, 0);",
       "249.375:0", true},
      {"double power(double x, long n) { if (n == 0) return x / x; return x * power(x, n - 1); }\n"
       "long count(double limit) { long c = 0; double v = 1.5; while (v < limit) { v = v * power(1.5, 2); c++; } return c; }\n"
       "return count(1000.0);",
       "9", true},
      {"double half(double x) { long i = 0; while (i < 1) i++; return x / 2; } return \"\" + half(3) + \":\" + half(3.0);",
       "1.5:1.5", true},
      {"double f(double x) { return x + 0.5; } long g(long n) { long s = 0; long i = 0; while (i < n) { s += f(i); i++; } return s; }\n"
       "return g(3);",
       "6", false},
      {"double f(double x) { return x + 0.5; }\n"
       "double g(long n) { double s = 0.0; long i = 0; while (i < n) { s += f(i); i++; } return s; }\n"
       "return \"\" + g(3);",
       "4.5", false},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// "a.length()" of arrays handed over and of the call's own, read as the walker reads it.
TEST_F(CompiledFunctions, ArrayLengths) {
  CALMETH_RUN_UNSHARED();
  // Functions that reach values outside them compile only while values are not shared.
  const Case cases[] = {
      {"void sort(int[] a) { boolean swapped = true; int n = a.length();\n"
       "  while (swapped) { swapped = false; for (int i = 1; i < n; i++) {\n"
       "    if (a[i - 1] > a[i]) { int t = a[i]; a[i] = a[i - 1]; a[i - 1] = t; swapped = true; } } n--; } }\n"
       "int[] a = new int[7]; for (int i = 0; i < 7; i++) a[i] = (i * 5) % 7; sort(a);\n"
       "return \"\" + a[0] + a[1] + a[2] + a[3] + a[4] + a[5] + a[6] + \":\" + a.length();",
       "0123456:7", true},
      // As the Array class counts: the elements made so far.
      {"long f(long[] a, long n) { long c = 0; while (c < n) { a[c] = c; c++; } return c * 100 + a.length(); }\n"
       "long[] a = new long[8]; a[1] = 1; return \"\" + a.length() + \":\" + f(a, 5) + \":\" + a.length();",
       "2:505:5", true},
      {"long f(long n) { boolean[] seen = new boolean[n * 2]; long c = 0; while (c < 3) c++; return c + seen.length(); }\n"
       "return f(5);",
       "3", false},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// "switch" over a whole number as the walker runs it: from the label of the value (else from
// "default:", wherever it stands) to a break or the block's end; continue and return pass
// through. A label that is no Integer literal, or a name declared in the block, is the walker's.
TEST_F(CompiledFunctions, SwitchBlocks) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"long f(long n) { long s = 0; long i = 0; while (i < n) {\n"
       "  switch (i % 5) { case 0: s += 1; case 1: s += 10; break; default: s += 100; case 3: s += 1000; break; case 4: i++; continue; }\n"
       "  i++; } return s; }\n"
       "return f(12);",
       "4263", true},
      {"long f(long n) { long i = 0; while (true) { switch (n) { case 2: for (long k = 0; k < 9; k++) { if (k == 4) break; i++; }"
       " break; case 7: return 70; } i++; if (i > 20) return i; } return -1; }\n"
       "return \"\" + f(2) + \":\" + f(7) + \":\" + f(3);",
       "25:70:21", true},
      {"long f(long n) { long s = 0; long i = 0; while (i < n) { switch (i) { case 1: long t = i; s += t; break; } i++; } return s; }\n"
       "return f(4);",
       "1", false},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// "do ... while (c);": the body once before the condition is read, a continue going on to it.
TEST_F(CompiledFunctions, DoLoops) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"long steps(long n) { long s = 0; do { if (n % 2 == 0) n = n / 2; else n = 3 * n + 1; s++; } while (n != 1); return s; }\n"
       "return \"\" + steps(27) + \":\" + steps(1);",
       "111:3", true},
      {"long f(long n) { long s = 0; long i = 0; do { i++; if (i % 3 == 0) continue; if (i > 10) break; s += i; } while (i < n); return s * 100 + i; }\n"
       "return \"\" + f(7) + \":\" + f(0) + \":\" + f(20);",
       "1907:101:3711", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(CompiledFunctions, ForLoopsAndArraysOfTheirOwn) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"long primes(long n) { boolean[] crossed = new boolean[n + 1]; long count = 0;\n"
       "  for (long i = 2; i <= n; i++) { if (!crossed[i]) { count++;\n"
       "    for (long j = i * i; j <= n; j += i) crossed[j] = true; } }\n"
       "  return count; }\nreturn \"\" + primes(1000) + \",\" + primes(2);",
       "168,1", true},
      // Elements start as their class's default; the counter's name ends with its loop.
      {"long f(long n) { long[] a = new long[n]; long s = 0; for (long i = 0; i < n; i++) { a[i] += i * i; a[i]++; }\n"
       "  for (long i = n - 1; i >= 0; i--) { s = s * 3 + a[i]; }\n"
       "  for (long r = 0; r < 1; r++) for (long i = 0; i < 1; ) i++; return s; }\n"
       "return f(6);",
       "8017", true},
      // A declaration in a loop's body is made again each round, arrays too.
      {"long f(long n) { long s = 0; for (long r = 0; r < n; r++) { long[] a = new long[3]; long k = r % 3;\n"
       "  a[k] = a[k] + r; for (long q = 0; q < 1; q++) s = s + a[0] * 100 + a[1] * 10 + a[2]; } return s; }\n"
       "return f(7);",
       "957", true},
      {"long f(long n) { boolean[] b = new boolean[2]; long i = 0; while (i < 2) { b[i] = n > 2 && true; i++; }\n"
       "  b[0] = false; if (b[0] || !b[1]) return -n; return n; }\n"
       "return \"\" + f(1) + \",\" + f(5);",
       "-1,5", true},
      // Outside the positions, or a length the walker refuses: the walker's error.
      {"long f(long n) { long[] a = new long[n]; long i = 0; while (i <= n) { a[i] = i; i++; } return a[0]; }"
       " return f(4);",
       "!配列の指標が範囲を超えています", true},
      {"long f(long n) { boolean[] a = new boolean[n]; while (a[0]) n++; return 0; } return f(-3);",
       "!配列の指標が範囲を超えています", true},
      {"long f(long n) { long[] a = new long[n]; long i = 0; while (i < 3) { a[i] = i; i++; } return a[2]; }"
       " return f(3000000000);",
       "2", true},
      // Loops of one level are left to the loop kernel under the walker.
      {"long f(long n) { long s = 0; for (long i = 0; i < n; i++) s = s + i; return s; } return f(5);", "10", false},
      // An array that is passed on or read whole is the walker's.
      {"long f(long n) { long[] a = new long[n]; long s = 0; for (long i = 0; i < n; i++) s += i; long[] b = a;"
       " return s; } return f(3);",
       "3", false},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Arrays handed to the first call (long[], int[], boolean[], the same one twice) are read and
// changed in place, recursion passing them on; a call that cannot finish gives every changed
// element its value back, and its count, before the walker makes the call again, so the
// walker's partial changes and its error are what the script sees.
TEST_F(CompiledFunctions, HandedArraysChangedInPlace) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"void sort(long[] a, long[] t, long lo, long hi) { if (hi - lo < 2) return; long m = (lo + hi) / 2;\n"
       "  sort(a, t, lo, m); sort(a, t, m, hi); long i = lo; long j = m; long k = lo;\n"
       "  while (i < m && j < hi) { if (a[i] <= a[j]) { t[k] = a[i]; i++; } else { t[k] = a[j]; j++; } k++; }\n"
       "  while (i < m) { t[k] = a[i]; i++; k++; } while (j < hi) { t[k] = a[j]; j++; k++; }\n"
       "  for (k = lo; k < hi; k++) a[k] = t[k]; }\n"
       "long[] a = new long[9]; long[] t = new long[9]; long s = 7;\n"
       "for (long i = 0; i < 9; i++) { s = (s * 31 + 11) % 97; a[i] = s; }\n"
       "sort(a, t, 0, 9); return \"\" + a;",
       "[19,29,34,35,37,46,79,91,95]", true},
      // Stores narrowed to the element's kind; Booleans; one array under two names.
      {"long f(int[] a, boolean[] b, long n) { for (long i = 0; i < n; i++) { a[i] = 4294967296 + i - 2; b[i] = a[i] < 0; }"
       " return n; }\nint[] a = new int[3]; boolean[] b = new boolean[3]; f(a, b, 3); return \"\" + a + b;",
       "[-2,-1,0][true,true,false]", true},
      {"long f(long[] a, long[] b, long n) { for (long i = 1; i < n; i++) a[i] = b[i - 1] * 2; return a[n - 1]; }\n"
       "long[] x = new long[5]; x[0] = 1; return f(x, x, 5);",
       "16", true},
      // An index past the length after some stores: the walker's changes and its error.
      {"void fill(long[] a, long n) { for (long i = 0; i <= n; i++) a[i] = a[i] + i + 1; }\n"
       "long[] a = new long[3]; a[0] = 10; try { fill(a, 3); } catch (e) { return \"\" + a + \" \" + e; }",
       "[11,2,3] 配列の指標が範囲を超えています", true},
      {"long f(long[] a, long d) { for (long i = 0; i < 3; i++) { a[i] = 5; } return a[0] / d; }\n"
       "long[] a = new long[4]; try { f(a, 0); } catch (e) { return \"\" + a + \" \" + e; }",
       "[5,5,5] 零除算エラー", true},
      // An array of another element class than the parameter's is the walker's to refuse.
      {"long f(long[] a) { long s = 0; for (long i = 0; i < 2; i++) s += a[i]; return s; }\n"
       "int[] a = new int[2]; a[1] = 4; return f(a);",
       "!関数の呼び出しで引数がプロトタイプに一致しません", false},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// A function's parameters and locals of a script class hold its objects: their members are
// read and stored, objects are compared with null, handed on through members and returned. A
// call it cannot finish (a null's member, an object of another class, a zero divisor after
// stores) gives back every member it changed, and the walker raises what it raises.
TEST_F(CompiledFunctions, ObjectsReadChangedAndReturned) {
  CALMETH_RUN_UNSHARED();
  constexpr const char *kNode =
      "class Node { long value; Node next; Node(long value, Node next) { this.value = value; this.next = next; } }\n"
      "class Other { long value; Other() { value = 9; } }\n"
      "long sum(Node head) { long s = 0; Node node = head; while (node != null) { s = s * 3 + node.value;"
      " node = node.next; } return s; }\n"
      "Node reverse(Node head) { Node previous = null; Node node = head;\n"
      "  while (node != null) { Node next = node.next; node.next = previous; previous = node; node = next; }\n"
      "  return previous; }\n"
      "Node list = null; for (long i = 1; i <= 6; i++) list = new Node(i, list);\n";
  const std::string node = kNode;
  const std::string programs[] = {
      node + "Node back = reverse(list); return \"\" + sum(list) + \",\" + sum(back) + \",\" + back.value + \",\""
             " + (reverse(null) == null) + \",\" + sum(reverse(reverse(back)));",
      // Long members stored through the object; a division by zero after them gives them back.
      node + "long scale(Node head, long d) { Node n = head; while (n != null) { n.value = n.value * 10; n = n.next; }\n"
             "  return 100 / d; }\n"
             "long a = scale(list, 4); try { scale(list, 0); } catch (e) { return \"\" + a + \",\" + sum(list) + \" \" + e; }",
      // A null's member, past the list's end, is the walker's error.
      node + "long third(Node head) { Node n = head; long i = 0; while (i < 3) { n = n.next; i++; } return n.value; }\n"
             "return \"\" + third(list) + \",\" + third(list.next.next.next);",
      // An object of another class stored into a Node is the walker's error, nothing changed.
      node + "long mix(Node head, Other o) { head.value = 0; Node n = head; while (n.next != null) n = n.next; n = o; return 1; }\n"
             "try { mix(list, new Other()); } catch (e) { return \"\" + sum(list) + \" \" + e; }",
      // Links changed before a zero divisor are given back before the walker's run.
      node + "Node flip(Node head) { Node previous = null; Node node = head;\n"
             "  while (node != null) { long q = 10 / (node.value - 3); Node next = node.next; node.next = previous;"
             " previous = node; node = next; }\n"
             "  return previous; }\n"
             "Node one = list.next.next.next.next.next; Node four = list.next.next;\n"
             "try { flip(list); } catch (e) { return \"\" + sum(list) + \",\" + sum(one) + \",\" + sum(four) + \" \" + e; }"
             " return \"none\";",
  };
  const Case cases[] = {
      {programs[0].c_str(), "6,543,1,true,543", true},
      {programs[1].c_str(), "25,200500 零除算エラー", true},
      {programs[2].c_str(), "!null ポインタに対して value メンバを参照しています", true},
      {programs[3].c_str(), "547 Other から Node へ型変換できません", true},
      {programs[4].c_str(), "6,1,57 零除算エラー", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// "new C(...)" in a function makes the instance and runs its constructor compiled; what the
// call made and stored stays, and a call it cannot finish (a constructor's zero divisor)
// leaves none of its objects behind: the walker makes them again.
TEST_F(CompiledFunctions, ObjectsMadeByAFunction) {
  CALMETH_RUN_UNSHARED();
  constexpr const char *kTree =
      "class T { long key; long w; T left; T right; T(long key) { this.key = key; w = 100 / key; } }\n"
      "T insert(T root, long key) { T node = root;\n"
      "  while (true) { if (key < node.key) { if (node.left == null) { node.left = new T(key); return root; }"
      " node = node.left; }\n"
      "    else { if (node.right == null) { node.right = new T(key); return root; } node = node.right; } } return root; }\n"
      "long sum(T node, long depth) { if (node == null) return 0;"
      " return node.key * depth + node.w + sum(node.left, depth + 1) + sum(node.right, depth + 1); }\n"
      "T root = new T(50); for (long i = 1; i < 30; i++) insert(root, i * 37 % 97 + 1);\n";
  const std::string tree = kTree;
  const std::string programs[] = {
      tree + "return sum(root, 1);",
      // The constructor's zero divisor raises from the walker's run, the tree as it left it.
      tree + "try { insert(root, 0); } catch (e) { return \"\" + sum(root, 1) + \" \" + e; }",
  };
  const Case cases[] = {
      {programs[0].c_str(), "6253", true},
      {programs[1].c_str(), "6253 零除算エラー", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
  // The first constructor, the constructor each insert runs (the inserts run in the loop's
  // compiled rounds, as calls of their own), and the sum, which calls itself over objects
  // compiled.
  ExpectCompiledCalls(programs[0], "6253", 31);
}

// A constructor handed objects (null among them) from a function's "new".
TEST_F(CompiledFunctions, ObjectsHandedToAConstructor) {
  CALMETH_RUN_UNSHARED();
  constexpr const char *kProgram =
      "class Node { long value; Node next; Node(long value, Node next) { this.value = value; this.next = next; } }\n"
      "Node build(long n) { Node head = null; long i = 0; while (i < n) { head = new Node(i * i, head); i++; }"
      " return head; }\n"
      "long s = 0; Node node = build(5); while (node != null) { s = s * 100 + node.value; node = node.next; } return s;";
  const Case cases[] = {{kProgram, "1609040100", true}};
  RunCases(cases, 1);
  // The function and its five constructors.
  ExpectCompiledCalls(kProgram, "1609040100", 6);
}

// A function's body is read once and kept while the names it read from outside find what
// they found: a global's new value is read again.
TEST_F(CompiledFunctions, KeptBodiesSeeWhatTheirNamesFindNow) {
  CALMETH_RUN_UNSHARED();
  // Functions that reach values outside them compile only while values are not shared.
  const Case cases[] = {
      {"long k = 2; long f(long n) { long s = 0; while (n > 0) { s = s + k; n--; } return s; }\n"
       "long a = f(3); long b = f(4); k = 5; return \"\" + a + \",\" + b + \",\" + f(3);",
       "6,8,15", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// A compiled loop calls such a function from its rounds; a round whose call cannot finish is
// the walker's, and the callee's names are found where the callee is, not where the loop is.
TEST_F(CompiledFunctions, CompiledLoopsCallThemFromTheirRounds) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"long gcd(long a, long b) { if (b == 0) return a; return gcd(b, a % b); }\n"
       "long s = 0; for (long i = 1; i <= 30; i++) { for (long j = 1; j <= 30; j++) s = s + gcd(i, j); } return s;",
       "2205", true},
      {"long inv(long a) { long q = 100; return q / a; }\n"
       "long s = 0; for (long i = -2; i <= 2; i++) { s = s + inv(i); } return s;",
       "!零除算エラー", true},
      {"long h(long x) { return x + 1; } long other(long x) { return x + 100; }\n"
       "long g(long x) { if (x > 0) return h(x); return 0; }\n"
       "long run() { var h = other; long s = 0; for (long i = 0; i < 3; i++) { s = s + g(i); } return s; }\n"
       "return run();",
       "5", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// The compiled form goes no deeper than the walker's nesting bound lets it: a recursion the
// walker refuses is refused with the walker's message, wherever the call sits in its body.
TEST_F(CompiledFunctions, DeepRecursionEndsAtTheWalkersBound) {
  CALMETH_RUN_UNSHARED();
  const std::string shapes[] = {
      "long down(long n) { if (n == 0) return 0; return 1 + down(n - 1); }",
      "long down(long n) { if (n == 0) return 0; return down(n - 1); }",
      "long down(long n) { if (n == 0) return 0; return 1 + (1 + (1 + (1 + (1 + down(n - 1))))) - 5; }",
      "long down(long n) { long a = n; if (a > 0) { if (a > -1) { if (a != -7) { return down(a - 1) + 0; } } }"
      " return 0; }",
  };
  for (const std::string &shape : shapes) {
    // The deepest call the walker makes, found by halving, is the compiled form's too.
    long lo = 1;
    long hi = 2048;
    kernels_ = false;
    while (hi - lo > 1) {
      const long mid = (lo + hi) / 2;
      (Run(shape + " return down(" + std::to_string(mid) + ");")[0] == '!' ? hi : lo) = mid;
    }
    kernels_ = true;
    for (const long n : {lo / 4, lo - 1, lo, hi, hi + 1}) {
      const std::string program = shape + " return down(" + std::to_string(n) + ");";
      const std::string compiled = Run(program);
      kernels_ = false;
      EXPECT_EQ(compiled, Run(program)) << program;
      kernels_ = true;
    }
    // Expressions or statements nested too deep, whichever bound the shape meets first.
    EXPECT_NE(Run(shape + " return down(" + std::to_string(hi) + ");").find("の入れ子が深すぎます"), std::string::npos)
        << shape;
  }
}

// A stop from another thread ends a compiled call that would not end for years, called by the
// walker or from a compiled loop's round.
TEST_F(CompiledFunctions, AStopEndsACompiledCall) {
  CALMETH_RUN_UNSHARED();
  // The stopped call gives null, as the walker's own stopped call does: the loop's sum meets it,
  // unless the stop comes before the loop's first round.
  const std::pair<const char *, const char *> callers[] = {
      {"return f(60);", ""},
      {"return g(1);", ""},
      {"long s = 0; for (long i = 0; i < 3; i++) { s = s + f(60); } return s;", "!+ 演算子は評価されませんでした"},
  };
  for (const auto &[caller, expected] : callers) {
    used_ = true;
    kernels_ = true;
    FreshMachine();
    used_ = false;  // this machine runs the program
    Calmeth::CMContext *ctx = machine_->GetMainContext();
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
      while (ctx->GetCompiledCallCount() == 0) std::this_thread::yield();
      ctx->SetCompletionCode(1);
      stopped = true;
    });
    const std::string result =
        Run(std::string("long f(long n) { if (n == 0) return 1; return f(n - 1) + f(n - 1); }\n"
                        "long g(long n) { while (n == n) n++; return n; }\n") +
            caller);
    stopper.join();
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(result == expected || result.empty()) << caller << ": " << result;
  }
}

}  // namespace
}  // namespace CalmethTest

