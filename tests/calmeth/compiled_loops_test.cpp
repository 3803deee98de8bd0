// For loops over plain numbers run compiled; each program here gives the same result run
// that way and walked, and the loops that must stay with the walker do.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "program_fixture.h"
#include "unshared_case.h"

namespace CalmethTest {
namespace {

class CompiledLoops : public ProgramTest {
 protected:
  void Prepare() override { machine_->GetMainContext()->SetLoopKernels(kernels_); }

  // The program's result with loops compiled and walked, and how many loops ran compiled.
  struct Both {
    std::string compiled;
    std::string walked;
    uint64_t compiledLoops;
  };
  Both RunBoth(const std::string &source) {
    Both out;
    used_ = true;  // every run on a fresh machine, set up by Prepare
    kernels_ = true;
    out.compiled = Run(source);
    // By the loop kernel, or round by round with objects.
    out.compiledLoops = machine_->GetMainContext()->GetCompiledLoopCount() +
                        machine_->GetMainContext()->GetCompiledRoundLoopCount();
    kernels_ = false;
    out.walked = Run(source);
    EXPECT_EQ(machine_->GetMainContext()->GetCompiledLoopCount(), 0u);
    EXPECT_EQ(machine_->GetMainContext()->GetCompiledRoundLoopCount(), 0u);
    return out;
  }

  struct Case {
    const char *source;
    const char *expected;
    bool compiled;  // whether its loop runs compiled
  };
  void RunCases(const Case *cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const Both both = RunBoth(cases[i].source);
      EXPECT_EQ(both.compiled, cases[i].expected) << cases[i].source;
      EXPECT_EQ(both.walked, cases[i].expected) << cases[i].source;
      EXPECT_EQ(both.compiledLoops > 0, cases[i].compiled) << cases[i].source;
    }
  }

  bool kernels_ = true;
};

// Integers wrap in 64 bits and are narrowed to their variable's kind on every store; shift
// counts are taken modulo 64; compound assignments and steps act as their operators do.
TEST_F(CompiledLoops, IntegerLoopsGiveTheWalkersResults) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"long s = 0; for (long i = 1; i <= 1000; i++) { s = s + i; } return s;", "500500", true},
      {"long s = 9223372036854775800; for (long i = 0; i < 10; i++) { s = s + 1; } return s;",
       "-9223372036854775806", true},
      {"int s = 2147483646; for (long i = 0; i < 3; i++) { s = s + 1; } return s;", "-2147483647", true},
      {"byte b = 0; long n = 0; for (int i = 0; i < 300; i++) { b++; n = n + b; } return \"\" + n + \",\" + b;",
       "862,44", true},
      {"short h = 0; for (int i = 0; i < 5; ++i) { h -= 13000; } return h;", "536", true},
      {"long s = 1; for (long i = 0; i < 70; i += 7) { s = s ^ (1 << i) + (s >>> 3) - (s >> 1) * 3; } return s;",
       "9104093912790345347", true},
      {"long s = 5; for (long i = 1; i < 20; i++) { s *= 3; s ^= i; s <<= 1; s >>>= 1; s |= 8; s &= 1048575; s -= i; }"
       " return s;",
       "341847", true},
      // Precedence as the walker reads it: * before +, & below +, comparisons last.
      {"long s = 0; for (long i = 0; i < 8; i++) { s = s + i * 2 & 12 | (i - 1) * 3; } return s;", "30", true},
      // The loop's own counter and a body that does nothing.
      {"long i = 0; for (i = 3; i < 10; i++) { } return i;", "10", true},
      {"long i = 0; long n = 0; for (; i != 6; ) { i++; n = n + 2; } return n;", "12", true},
      {"long s = 0; for (long i = 10; i > 0; i--) s = s + i; return s;", "55", true},
      // The bound moved by the body is read as it stands, in the condition and in a sum.
      {"long n = 9; long c = 0; for (long i = 0; i <= n; i++) { n = n - 1; c = c + n; } return \"\" + c + \",\" + n;",
       "30,4", true},
      {"long s = 9223372036854775806; long i = 9223372036854775805; for (; i <= s; i = i + 1) { } return i;",
       "9223372036854775807", true},
      // Inner loops compiled within a walked one.
      {"long s = 0; for (long i = 0; i < 3; i++) { long t = i; for (long j = 0; j < 4; j++) { t = t + j; } s = s + t; }"
       " return s;",
       "21", true},
  };
  RunCases(cases, std::size(cases));
}

// Doubles follow IEEE bit for bit; an Integer operand beside a double is a double; NaN is
// unordered and counts as true.
TEST_F(CompiledLoops, DoubleLoopsGiveTheWalkersBits) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"double x = 1.0; double c = 999999.0 / 1000000.0; for (long i = 1; i <= 1000; i++) { x = x * c + 0.5; }"
       " return Number.doubleToLongBits(x);",
       "4647516891629253062", true},
      {"double x = 0.5; for (long i = 1; i <= 30; i++) { x = x * 1.5 + i - x / 3.0; } return Number.doubleToLongBits(x);",
       "4661242150114214136", true},
      {"double x = 1.0; long n = 0; for (; x < 1000000.5; n++) { x = x * 2.5; } return \"\" + n + \",\" + x;",
       "16,2328306.436538696", true},
      {"double z = 0.0 / 0.0; double x = 0.0; long n = 0; for (; x < z; ) { n++; }"
       " for (long i = 0; i < 3; i++) { x = x + z; } return \"\" + n + \",\" + (x == x);",
       "0,false", true},
      {"double x = 1.5; for (long i = 0; i < 40; i++) { x *= 1.25; x -= 0.5; x += i; x /= 1.5; }"
       " return Number.doubleToLongBits(x);",
       "4638919380737485571", true},
      {"double x = 3.0; double m = -0.0; for (long i = 0; i < 3; i++) { x = x * m; } return Number.doubleToLongBits(x);",
       "-9223372036854775808", true},
  };
  RunCases(cases, std::size(cases));
}

// Integer division and remainder truncate toward zero as the Integer class does
// (INT64_MIN / -1 wraps); a zero divisor fails its round, which is undone and walked, so the
// exception comes with the variables as the walker leaves them, and a zero met in a round the
// walker does not take (a condition that ends first) raises nothing.
TEST_F(CompiledLoops, DivisionsRunCompiledAndAZeroDivisorIsTheWalkers) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"long s = 100; for (long i = 1; i < 4; i++) { s = s / i; } return s;", "16", true},
      {"long s = 0; for (long i = -7; i <= 7; i++) { s = s * 31 + i / 3 + i % 4 * 100; } return s;",
       "322729820671606144", true},
      {"long m = -9223372036854775807 - 1; long n = 0 - 1; long q = 0; long r = 0; for (long i = 0; i < 2; i++) { q = m / n; r = m % n; }"
       " return \"\" + q + \",\" + r;",
       "-9223372036854775808,0", true},
      {"int s = -2147483647 - 1; int n = 0 - 1; for (long i = 0; i < 1; i++) { s = s / n; } return s;", "-2147483648", true},
      {"long seed = 12345; long sum = 0; for (long i = 1; i <= 1000; i++) { seed = (seed * 1103515245 + 12345) % 1048573;"
       " sum = sum + (seed >> 7) % 1000 + seed / 65536 % 7; } return sum;",
       "486432", true},
      {"long s = 1; long z = 0; for (long i = 0; i < 2; i++) { s = s % z; } return s;", "!零除算エラー", true},
      // The third round divides by zero: the two before stand, the third's first store not.
      {"long s = 0; long d = 2; long i = 0; try { for (i = 0; i < 6; i++) { s = s + 1; s = s + 10 / d; d = d - 1; } }"
       " catch (e) { return \"\" + s + \",\" + d + \",\" + i; } return s;",
       "18,0,2", true},
      {"long[] a = new long[4]; long d = 1; for (long i = 0; i < 8; i++) { a[i % 4] = a[i % 4] + 12 / d; d = d + 1; }"
       " return \"\" + a[0] + \",\" + a[3];",
       "14,4", true},
      // An Integer's own "/=" stays with its class.
      {"long s = 100; for (long i = 1; i < 4; i++) { s /= i; } return s;", "16", false},
  };
  RunCases(cases, std::size(cases));
}

// "if" and "else" (nested, chained) run their branches under the condition's truth as the
// walker takes it (a double's NaN is true); "&&" and "||" decide by their left side first, so
// a right side that would raise or read past the elements is not run; "!" negates a truth.
TEST_F(CompiledLoops, ConditionsAndBranchesGiveTheWalkersResults) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"long a = 0; long b = 0; for (long i = 0; i < 20; i++) { if (i % 3 == 0) { a = a + i; } else b = b + 1; } return "
       "\"\" + a + \",\" + b;",
       "63,13", true},
      {"long s = 0; for (long i = 0; i < 30; i++) { if (i < 10) s = s + 1; else if (i < 20) { s = s + 100; } else {"
       " if (i % 2 == 0) s = s + 10000; else s = s - 1; } } return s;",
       "51005", true},
      // The branch's stores see each other; the condition was read once, before them.
      {"long x = 0; long n = 0; for (long i = 0; i < 10; i++) { if (x < 5) { x = x + 3; n = n + x; } } return \"\" + x + \",\" + n;",
       "6,9", true},
      {"long d = 0; long s = 0; for (long i = 0; i < 6; i++) { if (d != 0 && 12 / d > 3) s = s + 1; if (d == 0 || 12 % d == 0)"
       " s = s + 10; d = d + 1; } return s;",
       "53", true},
      {"long[] a = new long[3]; long s = 0; for (long i = 0; i < 6; i++) { if (i < 3 && a[i] == 0) s = s + 1; } return s;",
       "3", true},
      {"long s = 0; for (long i = 0; i < 7; i++) { if (!(i > 2) || !i) s = s + i; } return s;", "3", true},
      {"double z = 0.0 / 0.0; long n = 0; for (long i = 0; i < 3; i++) { if (z) n = n + 1; if (z && 0.0) n = n + 10; }"
       " return n;",
       "3", true},
      // A zero divisor in a branch taken raises as the walker's.
      {"long s = 0; long d = 3; for (long i = 0; i < 6; i++) { if (i > 1) s = s + 6 / d; d = d - 1; } return s;",
       "!零除算エラー", true},
      // A branch's own declaration runs in the compiled rounds' frame.
      {"long s = 0; for (long i = 0; i < 4; i++) { if (i > 1) { long t = i * 2; s = s + t; } } return s;", "10", true},
      // A break: the compiled rounds'.
      {"long s = 0; for (long i = 0; i < 9; i++) { if (i == 4) break; s = s + i; } return s;", "6", true},
  };
  RunCases(cases, std::size(cases));
}

// What the compiled form does not do is walked, with the walker's result or exception: a
// double stored into an Integer or an Integer into a double, a Number in 32-bit
// form, a const, a Boolean, a call, a body's name that hides another, break and continue.
// A return in the body fails the round that reaches it: the walker does that round from its
// start (the round's stores undone) and returns what it returns.
TEST_F(CompiledLoops, AReturnInTheBodyIsTheWalkersRound) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"long[] a = new long[10]; for (long i = 0; i < 10; i++) a[i] = i * i;\n"
       "for (long i = 0; i < 10; i++) { if (a[i] > 20) return \"\" + i; } return \"none\";",
       "5", true},
      {"long s = 0; for (long i = 0; i < 100; i++) { s = s + i; if (s > 50) return s; } return -1;", "55", true},
      {"long c = 0; long k = 1; while (k < 50) { if (k % 7 == 100) return \"x\"; c = c + k; k++; } return c;", "1225",
       true},
      {"function f(n) { long m = n; long s = 0; for (long i = 0; i < 10; i++) { if (i == m) return s; s += i; } return -1; }"
       " return \"\" + f(4) + f(20);",
       "6-1", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(CompiledLoops, WhatItDoesNotDoIsWalked) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      // A negation: the compiled rounds' (0 minus the value).
      {"long s = 0; for (long i = 0; i < 8; i++) { s = s + i * 2 & 12 | (i - 1) * -3; } return s;", "-18", true},
      {"long s = 0; for (long i = 0; i < 3; i++) { s = s + 0.75; } return s;", "3", false},
      {"double x = 0.5; for (long i = 0; i < 3; i++) { x = x + i; x = i; } return x;", "2", false},
      // A Number in its 32-bit form: the walker's first round makes it a double, the rest are
      // compiled.
      {"double x = 1; for (long i = 0; i < 3; i++) { x = x * 2.0; } return x;", "8.", true},
      {"const long c = 1; for (long i = 0; i < 2; i++) { c = c + 1; } return c;", "!const オブジェクトへの代入です",
       false},
      // A boolean variable from outside is taken by the compiled rounds.
      {"boolean b = false; long n = 0; for (long i = 0; i < 3; i++) { n = n + 1; b = !b; } return b;", "true", true},
      // A function reading a global of its closure: compiled with the rounds, the global read
      // where it stands.
      {"long g = 2; function f(long v) { long w = v; return w * g; } long s = 1; for (long i = 0; i < 3; i++) {"
       " s = f(s); } return s;",
       "8", true},
      {"long g = 1; function f(long v) { return v * g; } long s = 1; for (long i = 0; i < 3; i++) { s = f(s); } return s;",
       "1", true},
      {"function f(v) { return v * 2; } long s = 1; for (long i = 0; i < 3; i++) { s = f(s); } return s;", "8", false},
      // A typed function called from the rounds: compiled with them.
      {"long f(long v) { return v * 2; } long s = 1; for (long i = 0; i < 3; i++) { s = f(s); } return s;", "8", true},
      {"long k = 3; long s = 0; for (long i = 0; i < 5; i++) { long k = k + i; s = s + k; } return s;", "10", false},
      // A continue: the compiled rounds'.
      {"long s = 0; for (long i = 0; i < 9; i = i + 1) { s = s + i; continue; } return s;", "36", true},
      {"long s = 0; for (long i = 0; i < 3; i++) { s = s + undefinedName; } return s;", "!未定義シンボル 'undefinedName'",
       false},
      // A text: the compiled rounds'.
      {"String t = \"\"; for (long i = 0; i < 3; i++) { t = t + i; } return t;", "012", true},
      // A call worked out in place is no variable to store to.
      {"function f(long x) { return x; } long n = 0; for (long i = 0; i < 10; i++) { n++; f(i) = 3; } return n;",
       "10", false},
  };
  RunCases(cases, std::size(cases));
}

// A while loop is a for loop without its step: compiled alike, the same results.
TEST_F(CompiledLoops, WhileLoopsRunCompiledToo) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"long i = 0; long s = 0; while (i < 100) { s = s + i * i; i++; } return \"\" + i + \",\" + s;", "100,328350",
       true},
      {"long[] a = new long[8]; long i = 0; while (i < 64) { a[i & 7] += i; i += 3; } return \"\" + a[0] + a[5] + i;",
       "726666", true},
      {"double x = 1.0; long n = 0; while (x < 1e6) { x = x * 1.5; n++; } return n;", "35", true},
      {"long i = 0; while (i < 10) { i++; if (i == 5) break; } return i;", "5", true},
      {"long i = 3; while (i) { i--; } return i;", "0", true},
  };
  RunCases(cases, std::size(cases));
}

// A body's own variables and the elements of an Integer array: the elements are stored as
// each round completes; a round that meets an index outside the elements made, or an
// element that is no plain Integer, is walked from its start, and so is the rest of the loop.
TEST_F(CompiledLoops, ArrayElementsAndTheBodysOwnVariables) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"long[] a = new long[16]; for (long i = 1; i <= 100; i++) { long k = i & 15; a[k] = a[k] + i; }"
       " long s = 0; for (long k = 0; k < 16; k++) { s = s * 3 + a[k]; } return s;",
       "7298190510", true},
      // An untyped parameter keeps the function with the walker, and its loops with the kernel.
      {"function f(n) { long[] a = new long[1024]; for (long i = 1; i <= n; i++) { long k = i & 1023; a[k] = a[k] + i; }"
       " long sum = 0; for (long k = 0; k < 1024; k++) { sum = sum + a[k]; } return sum; } return f(3000);",
       "4501500", true},
      // Elements not made yet are made as the walker's read makes them, their class's default.
      {"long s = 0; long[] a = new long[8]; for (long i = 0; i < 8; i++) { s = s + i; a[i] = s; }"
       " return \"\" + s + \",\" + a[7] + \",\" + a[3];",
       "28,28,6", true},
      // Narrowed to the element's kind, and a later read of the round sees the store.
      {"byte[] a = new byte[2]; long n = 0; for (long i = 0; i < 200; i++) { a[1] = a[1] + 1; a[0] += a[1]; n += a[0]; }"
       " return \"\" + a[0] + \",\" + a[1] + \",\" + n;",
       "-124,-56,952", true},
      {"int[] a = new int[4]; for (long i = 0; i < 10; i++) { a[i & 3]++; ++a[3]; double d = 0.5 * i; } return a[3];",
       "12", true},
      // An index past the elements: that round and the rest are walked, and raise there.
      {"long[] a = new long[4]; long s = 0; for (long i = 0; i < 9; i++) { s = s + i; a[i] = s; } return s;",
       "!配列の指標が範囲を超えています", true},
      {"long[] a = new long[4]; long s = 0; for (long i = 0; i < 9; i++) { s = s + i; if (i < 4) a[i] = s; } return s;",
       "36", true},
      {"long[] a = new long[4]; long s = 0; for (long i = 0; i < 6; i++) { s = s + i; a[(i * 5) & 3] = s; }"
       " return \"\" + s + \",\" + a[0] + a[1] + a[2] + a[3];",
       "15,101536", true},
      // A fresh array's first fill: each element made as the walker's store makes it, of the
      // element's kind, seen by a later read of its round; every other position left for a
      // read to make; past the length and at a zero divisor after a store the walker raises,
      // the elements of the rounds before kept.
      {"int[] a = new int[6]; for (long i = 0; i < 6; i++) { a[i] = 2147483000 + i * 300; a[i] = a[i] + 1; }"
       " return \"\" + a[0] + \",\" + a[3] + \",\" + a[5];",
       "2147483001,-2147483395,-2147482795", true},
      {"long[] a = new long[10]; for (long i = 0; i < 5; i++) a[i * 2 + 1] = i + 7; long s = 0;"
       " for (long i = 0; i < 10; i++) s = s * 10 + a[i]; return s;",
       "708091011", true},
      {"boolean[] b = new boolean[5]; for (long i = 0; i < 5; i++) b[i] = i % 2 == 0; return \"\" + b[0] + b[1] + b[4];",
       "truefalsetrue", true},
      {"long[] a = new long[3]; long s = 0; try { for (long i = 0; i < 5; i++) { a[i] = i + 1; s = s + a[i]; } }"
       " catch (e) { return \"\" + s + \",\" + a[2] + \" \" + e; } return s;",
       "6,3 配列の指標が範囲を超えています", true},
      {"long[] a = new long[5]; long d = 3; try { for (long i = 0; i < 5; i++) { a[i] = 7; d = d - 1; a[i] = 10 / d; } }"
       " catch (e) { return \"\" + a[0] + a[1] + a[2] + \",\" + d + \" \" + e; } return d;",
       "5107,0 零除算エラー", true},
  };
  RunCases(cases, std::size(cases));
}

// Boolean elements are read as truths and take true, false and conditions; they are made, as
// Integer elements are, when first read or stored. A Boolean element in arithmetic, or a
// number stored into one, is the walker's.
TEST_F(CompiledLoops, BooleanElementsRunCompiled) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"boolean[] c = new boolean[100]; long n = 0; for (long i = 2; i < 100; i++) { if (!c[i]) { n++; long j = 0; } }"
       " return n;",
       "98", true},
      {"boolean[] c = new boolean[101]; for (long i = 2; i * i <= 100; i++) { if (!c[i]) { for (long j = i * i; j <= 100; j += i)"
       " c[j] = true; } } long n = 0; for (long i = 2; i <= 100; i++) { if (!c[i]) n++; } return n;",
       "25", true},
      {"boolean[] b = new boolean[8]; for (long i = 0; i < 8; i++) { b[i] = i % 3 == 0 || i == 5; b[(i + 1) & 7] = !b[i]; }"
       " return \"\" + b[0] + b[1] + b[5] + b[7];",
       "truefalsetruefalse", true},
      {"boolean[] b = new boolean[4]; b[2] = true; long n = 0; for (long i = 0; i < 4; i++) { if (b[i]) n = n + 10; else"
       " { b[i] = false; n = n + 1; } } return n;",
       "13", true},
      {"boolean[] b = new boolean[4]; long n = 0; for (long i = 0; i < 4; i++) { b[i] = 1; } return b[3];", "true", false},
      {"boolean[] b = new boolean[4]; long n = 0; for (long i = 0; i < 4; i++) { n = n + b[i]; } return n;", "0", false},
  };
  RunCases(cases, std::size(cases));
}

// Elements of a double[] are read and stored bit for bit (NaN, -0.0), made as the walker
// makes them on a fresh array's first fill; an element or a Number in its 32-bit form (an
// Integer stored, "double s = 0;") changes form as the class says, so a round that meets one
// is the walker's and the text of the value shows its form.
TEST_F(CompiledLoops, DoubleElementsRunCompiled) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"long n = 6; double[] a = new double[n * n]; double[] b = new double[n * n];"
       " for (long i = 0; i < n * n; i++) { a[i] = (i % 5) * 0.5; b[i] = (i % 3) * 0.25 - 0.1; }"
       " double t = 0; for (long i = 0; i < n; i++) { for (long j = 0; j < n; j++) { double s = 0;"
       " for (long k = 0; k < n; k++) s += a[i * n + k] * b[k * n + j]; t = t + s * (i + j); } }"
       " return Number.doubleToLongBits(t);",
       "4641056173028540415", true},
      // No round of the inner loop: its sum keeps the 32-bit form the declaration gave it.
      {"double[] a = new double[4]; long m = 0; double s = 0; for (long k = 0; k < m; k++) s += a[k]; return \"\" + s;",
       "0", true},
      {"double[] a = new double[4]; double s = 0; for (long k = 0; k < 4; k++) s += a[k]; return \"\" + s;", "0.", true},
      {"double m = -0.0; double z = 0.0 / 0.0; double[] a = new double[3];"
       " for (long i = 0; i < 3; i++) { a[i] = m * (i + 1); if (i == 1) a[i] = a[i] + z; else a[i] = a[i] + a[i]; }"
       " return \"\" + Number.doubleToLongBits(a[0]) + \",\" + (a[1] == a[1]) + \",\" + Number.doubleToLongBits(a[2]);",
       "-9223372036854775808,false,-9223372036854775808", true},
      // Stored Integers keep their form in the element: the walker's loop.
      {"double[] a = new double[3]; for (long i = 0; i < 3; i++) a[i] = i; return \"\" + a[2] + \",\" + (a[2] / 4);",
       "2,0.5", false},
      {"double[] a = new double[3]; a[1] = 2; double s = 0.5; for (long i = 0; i < 3; i++) s = s * 2.0 + a[i];"
       " return \"\" + s + \",\" + a[1];",
       "8.,2", true},
      // Past the length: that round and the rest are walked and raise, the earlier stores kept.
      {"double[] a = new double[3]; double s = 0.0; try { for (long i = 0; i < 5; i++) { a[i] = i * 1.5; s = s + a[i]; } }"
       " catch (e) { return \"\" + s + \",\" + a[2] + \" \" + e; } return s;",
       "4.5,3. 配列の指標が範囲を超えています", true},
      // float[] is not taken.
      {"float[] a = new float[3]; double s = 0.0; for (long i = 0; i < 3; i++) { a[i] = i * 0.1; s = s + a[i]; }"
       " return Number.doubleToLongBits(s);",
       "4599075939470750516", false},
  };
  RunCases(cases, std::size(cases));
}

// An untyped array's Integer elements are read in place; a round that meets anything else
// there (a text, a position not made) is the walker's, and so is a store into one (its rounds
// compiled with objects).
TEST_F(CompiledLoops, UntypedArraysIntegersRead) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"var a = []; for (long i = 0; i < 5; i++) a.push(i * 3); long s = 0;"
       " for (long i = 0; i < a.length(); i++) s = s * 10 + a[i]; return s;",
       "3702", true},
      {"var a = [4, \"x\", 6]; long s = 0; try { for (long i = 0; i < 3; i++) s = s + a[i]; }"
       " catch (e) { return \"\" + s + \" \" + e; } return s;",
       "10", true},
      {"var a = [1, 2]; for (long i = 0; i < 2; i++) a[i] = a[i] + 1; return \"\" + a[0] + a[1];", "23", true},
  };
  RunCases(cases, std::size(cases));
}

// An array's length() is its count as the walker reads it; "(long)" rounds a double as the
// Integer class's cast does (halves away from zero, NaN 0, the ends beyond the range) and
// narrows to the kind; Math's functions of one double give the class's doubles.
TEST_F(CompiledLoops, LengthsCastsAndMathFunctions) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      // Positions count once made: a fresh array's length() is 0.
      {"double[] a = new double[5]; double s = 0.0; for (long i = 0; i < a.length(); i++) s += 1.0; a[4] = 0.5;"
       " for (long i = 0; i < a.length(); i++) { a[i] = a[i] + i * 0.5; s += a[i]; } return \"\" + s + \",\" + a.length();",
       "5.5,5", true},
      {"long[] a = new long[8]; long n = 0; for (long i = 0; i < 8; i++) { a[(long) (i * 0.5)] += i; } return \"\" +"
       " a[0] + \",\" + a[1] + \",\" + a[2] + \",\" + a[4];",
       "0,3,7,7", true},
      {"double z = 0.0 / 0.0; double big = 1e300; long s = 0; for (long i = 0; i < 4; i++) { s = s + (long) (i * (0.0 - 0.5))"
       " + (long) z + (int) (i * 1e9) + (byte) (i * 100.0); } return \"\" + s + \",\" + (long) big + \",\" +"
       " (long) -big;",
       "1705032788,9223372036854775807,-9223372036854775808", true},
      {"double s = 0.0; for (long i = 0; i < 20; i++) { s = s + Math.floor(i * 0.7) + Math.sqrt(i) + Math.abs(0.5 - i)"
       " + Math.sin(i) * Math.cos(i); } return Number.doubleToLongBits(s);",
       "4645080827954410582", true},
      {"long n = 0; for (long i = 0; i < 5; i++) { long band = (long) Math.floor(i / 2.0); n = n * 10 + band; } return n;",
       "112", true},
  };
  RunCases(cases, std::size(cases));
}

// A call of a one-line function over its parameters is worked out in place: the arguments
// narrowed to the parameters' kinds, the result stored as the walker's assignment stores it.
TEST_F(CompiledLoops, OneLineFunctionsAreCalledInPlace) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"function step(long v) { return v + 1; } long s = 0; for (long i = 1; i <= 1000; i++) { s = step(s); } return s;",
       "1000", true},
      {"function mix(long a, int b) { return a * 31 + b; } long s = 7;"
       " for (long i = 0; i < 50; i++) { s = mix(s, s) ^ mix(i, 3000000000); } return s;",
       "-800151478329418257", true},
      {"function low(byte b) { return b; } long n = 0; for (long i = 0; i < 300; i++) { n = n + low(i); } return n;",
       "818", true},
      {"function twice(long v) { return v * 2; } function add(long a, long b) { return a + b; } long s = 1;"
       " for (long i = 0; i < 20; i++) { s = add(twice(s), twice(i)) & 65535; } return s;",
       "65494", true},
  };
  RunCases(cases, std::size(cases));
}

// A field reached through this is the loop's variable like a local; the object sees the
// last value once the loop ends, and a method called after it reads that.
TEST_F(CompiledLoops, AFieldOfThisIsWrittenBackWhenTheLoopEnds) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"class A { long n = 1; double d = 0.5;"
       " function run() { for (long i = 0; i < 5; i++) { n = n * 3 + i; d = d * 2.0; } return twice(); }"
       " function twice() { return \"\" + n * 2 + \",\" + d; } }"
       " return new A().run();",
       "602,16.", true},
  };
  RunCases(cases, std::size(cases));
}

// An element made in each round ("a[i] = []", "a[i] = new C()") of an untyped array is made by
// the walker's evaluator and stored by the kernel when the element is an empty one; an element
// that holds a value, one past the count, a typed array and a failing constructor are the
// walker's, with its results and messages. A constructor sees the loop's variables as they are.
TEST_F(CompiledLoops, ElementsMadeInEachRound) {
  CALMETH_RUN_UNSHARED();
  const std::string holder = "var k = []; for (long i = 0; i < 6; i++) { k.add(null); } var a = k;\n";
  const Case cases[] = {
      {"for (long i = 0; i < 6; i++) { a[i] = []; } a[2].add(7);"
       " return \"\" + a.length() + \",\" + a[2].length() + \",\" + a[1].length() + \",\" + (a[0] == a[1]);",
       "6,1,0,false", true},
      {"for (long i = 1; i < 6; i += 2) { a[i] = new HashMap(); } a[3].put(\"x\", 4);"
       " return \"\" + a[3].get(\"x\") + \",\" + a[1].get(\"x\") + \",\" + a[0] + \",\" + a[4];",
       "4,null,undefined,undefined", true},
      {"var made = 0; long seen = 0; class C { var n; var at; C() { made = made + 1; n = made; at = seen; } }\n"
       "for (long i = 0; i < 6; i++) { seen = i * 10; a[i] = new C(); } return \"\" + a[5].n + \",\" + a[5].at + \",\" + made;",
       "6,50,6", true},
      // Past the count, and an element that holds a value already: the walker's assignment.
      {"for (long i = 0; i < 9; i++) { a[i] = []; } return \"\" + a.length() + \",\" + a[8].length();", "9,0", true},
      {"a[1] = [9]; long i = 0; for (; i < 6; i++) { a[i] = []; } return i;", "!\u672a\u5b9a\u7fa9\u306e\u4ee3\u5165\u6f14\u7b97\u5b50\u3067\u3059", true},
      // A map is made before its element is looked at: one not stored goes unseen, and the
      // walker's own statement runs (a map assigned to a number, to the same map again).
      {"a[2] = 5; long i = 0; for (; i < 6; i++) { a[i] = new HashMap(); } return i;", "!\u6574\u6570\u3078\u5909\u63db\u3067\u304d\u307e\u305b\u3093", true},
      // A class of the script's own made from a map is made after the look: where the walker's
      // statement fails, one instance was made and went (finalized under the failure's error),
      // not two; the two stored go with the array.
      {"var gone = 0; class M extends HashMap { function finalize() { gone = gone + 1; } }\n"
       "a[2] = 5; long i = 0; try { for (; i < 6; i++) { a[i] = new M(); } } catch (e) { }"
       " a = null; k = null; return \"\" + i + \",\" + gone;", "2,3", true},
      {"var m = new HashMap(); m.put(\"x\", 1); a[2] = m; for (long i = 0; i < 6; i++) { a[i] = new HashMap(); }"
       " return \"\" + (a[2] == m) + \",\" + m.size() + \",\" + a[1].size() + \",\" + a[5].size();", "true,0,0,0", true},
      {"for (long i = 0; i < 3; i++) { a[i] = new Missing(); } return a[0];",
       "!new \u6f14\u7b97\u5b50\u306e\u578b\u6307\u5b9a\u304c\u4e0d\u6b63\u3067\u3059", true},
      {"Object[] t = new Object[3]; for (long i = 0; i < 3; i++) { t[i] = []; } return \"\" + t[2];", "[]", false},
      // No arguments given: a constructor's defaults; one that needs an argument is not called.
      {"class D { var n; D(long m = 5) { n = m; } } class E { var n = 3; E(long m) { n = m; } }\n"
       "for (long i = 0; i < 3; i++) { a[i] = new D(); a[i + 3] = new E(); } return \"\" + a[2].n + \",\" + a[5].n;",
       "5,3", true},
      // A script's own finalizer runs when what the loop made goes (the root class's empty one
      // is no call at all).
      {"var gone = 0; class F { function finalize() { gone = gone + 1; } }\n"
       "for (long i = 0; i < 6; i++) { a[i] = new F(); } a = null; k = null; return \"\" + gone;", "6", true},
      // A name that is no class (a function's prototype) is the evaluator's.
      {"function P() { this.q = 8; } for (long i = 0; i < 3; i++) { a[i] = new P(); } return \"\" + a[2].q;", "8",
       true},
  };
  std::vector<Case> withHolder;
  std::vector<std::string> sources;
  for (const Case &c : cases) sources.push_back(holder + c.source);
  for (size_t i = 0; i < std::size(cases); ++i) withHolder.push_back(Case{sources[i].c_str(), cases[i].expected, cases[i].compiled});
  RunCases(withHolder.data(), withHolder.size());
}

// A stop from another thread ends a compiled loop that would never end by itself.
TEST_F(CompiledLoops, AStopEndsACompiledLoop) {
  CALMETH_RUN_UNSHARED();
  used_ = true;
  Calmeth::CMContext *ctx = nullptr;
  std::atomic<bool> stopped{false};
  kernels_ = true;
  FreshMachine();
  used_ = false;  // this machine runs the program
  ctx = machine_->GetMainContext();
  std::thread stopper([&] {
    // The count goes up as the loop starts: only then is the stop the loop's to see.
    while (ctx->GetCompiledLoopCount() == 0) std::this_thread::yield();
    ctx->SetCompletionCode(1);
    stopped = true;
  });
  const std::string result = Run("long n = 0; for (long i = 0; ; i++) { n = n + i; } return n;");
  stopper.join();
  EXPECT_TRUE(stopped);
  EXPECT_EQ(result, "");  // stopped: no return
}

// The variables are read and written round by round: a loop waiting on a value another
// thread changes sees the change, and that thread sees the loop's own counter move.
TEST_F(CompiledLoops, AnotherThreadSeesAndMovesTheVariablesRoundByRound) {
  CALMETH_RUN_UNSHARED();
  Calmeth::CMContext *ctx = machine_->GetMainContext();
  ASSERT_NE(machine_->CompileScript(ctx, L"long flag = 0; long seen = 0;", L"globals.cm"), nullptr);
  Calmeth::CMObject *flag = machine_->GetMember(ctx, L"flag");
  Calmeth::CMObject *seen = machine_->GetMember(ctx, L"seen");
  ASSERT_NE(flag, nullptr);
  ASSERT_NE(seen, nullptr);
  std::thread setter([&] {
    // Once the loop has counted a while, tell it to end.
    int64_t count = 0;
    while (ctx->GetCompiledLoopCount() == 0 || !seen->GetInteger(count) || count < 1000) std::this_thread::yield();
    flag->SetInteger(1);
  });
  ASSERT_NE(machine_->CompileScript(ctx, L"for (; flag == 0; ) { seen = seen + 1; }", L"wait.cm"), nullptr);
  setter.join();
  EXPECT_EQ(ctx->GetPendingException(), nullptr);
  int64_t count = 0;
  EXPECT_TRUE(seen->GetInteger(count));
  EXPECT_GE(count, 1000);
  EXPECT_EQ(ctx->GetCompiledLoopCount(), 1u);
  ctx->ReleaseObject(flag);
  ctx->ReleaseObject(seen);
}

}  // namespace
}  // namespace CalmethTest
