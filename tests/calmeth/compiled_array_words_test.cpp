// Integer arrays filled and read by compiled bodies keep their elements as bare words: what a
// script then sees of them (an element it changes through the array, the array's text, the
// Array methods that move positions, a call undone and walked again, an element's narrowing)
// is what it sees of an array walked all along.
#include <gtest/gtest.h>

#include "compiled_cases.h"

namespace CalmethTest {
namespace {

class CompiledArrayWords : public CompiledCases {};

// A member array: made and filled by a method, positions left empty, read past its count
// (which makes them), changed by the walker in place and moved by the Array methods.
constexpr const char *kMemberArray =
    "class H { long[] k; H(long n) { k = new long[n]; }\n"
    "  void fill(long m) { for (long i = 0; i < m; i++) k[i * 2] = i * i + 1; }\n"
    "  long sum() { long s = 0; for (long i = 0; i < 8; i++) s = s * 10 + k[i]; return s; } }\n"
    "H h = new H(10); h.fill(4); String before = \"\" + h.k;\n"
    "h.k[2]++; h.k[4] += 10; long r = h.k.remove(2); h.k.add(1, 7); long top = h.k.shift();\n"
    "return before + \" \" + h.k + \" \" + r + \",\" + top + \",\" + h.sum() + \" \" + h.k + \",\" + h.k.indexOf(15);";

// A call that cannot finish gives back what it stored (long and int elements, by position)
// before the walker makes it again.
constexpr const char *kUndone =
    "class H { long[] k; int[] n; H() { k = new long[3]; n = new int[2]; }\n"
    "  void f(long d) { k[0] = k[0] + 5; n[0] = 2147483647; n[0] = n[0] + 1; k[1] = k[0] * 2; k[2] = 10 / d; } }\n"
    "H h = new H(); h.f(1); try { h.f(0); } catch (e) { return \"\" + h.k + \",\" + h.n + \" \" + e; }";

// Elements of narrower kinds stored by a method that finishes: each store narrowed to the
// element's kind (an int's, a byte's), as the walker's would be.
constexpr const char *kNarrowed =
    "class N { int[] v; byte[] b; N() { v = new int[2]; b = new byte[1]; }\n"
    "  long f(long x) { v[1] = x; b[0] = x; v[0] = v[1] + 1; return v[0] * 1000 + b[0]; } }\n"
    "N n = new N(); return \"\" + n.f(4294967551) + \",\" + n.f(2147483647) + \",\" + n.v;";

// Arrays handed to functions.
constexpr const char *kHanded =
    "void fill(long[] a, long n) { for (long i = 0; i < n; i++) a[i] = i * 3; }\n"
    "long total(long[] a) { long s = 0; for (long i = 0; i < a.length(); i++) s += a[i]; return s; }\n"
    "long[] a = new long[5]; fill(a, 3); a[1] += 100; long t = total(a); a[0]--;\n"
    "return \"\" + a + \",\" + t + \",\" + total(a);";

TEST_F(CompiledArrayWords, ElementsSeenAsTheWalkerLeavesThem) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {kMemberArray, "[1,,2,,5,,10] [7,,,15,,10] 3,1,70151000 [7,0,0,15,0,10,0,0],3", true},
      {kUndone, "[10,20,10],[-2147483648] 零除算エラー", true},
      {kHanded, "[-1,103,6],109,108", true},
      {kNarrowed, "255999,-2147483648001,[-2147483648,2147483647]", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// A top-level table of counts stored by a loop's rounds, then changed by the walker.
TEST_F(CompiledArrayWords, RoundsOverAGlobalTable) {
  CALMETH_RUN_UNSHARED();
  const RoundCase cases[] = {
      {"class Dice { long s; Dice() { s = 7; } long roll() { s = (s * 69069 + 1) % 65536; return s % 6; } }\n"
       "Dice d = new Dice(); long[] counts = new long[6];\n"
       "for (long i = 0; i < 600; i++) { long f = d.roll(); counts[f] = counts[f] + 1; }\n"
       "counts[0]++; counts[5] -= 1000; return \"\" + counts;",
       "[90,94,103,97,108,-891]", true},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
}


// Loops over plain numbers: a fresh double[] filled with gaps, read past what was filled (the
// reads make the positions), then changed by the walker; an int[] narrowed as it is filled;
// the classes of elements made and pushed.
TEST_F(CompiledArrayWords, LoopsOverPlainNumbers) {
  CALMETH_RUN_UNSHARED();
  const struct {
    const char *source;
    const char *expected;
  } cases[] = {
      {"double[] a = new double[6]; for (int i = 0; i < 6; i += 2) a[i] = i * 0.5 + 0.25;\n"
       "double s = 0.0; for (int i = 0; i < 6; i++) s = s + a[i] * 2.0;\n"
       "a[1] = 3; a[3] += 0.5; a[4] = a[4] * 4.0; return \"\" + a + \" \" + s;",
       "[0.25,3,1.25,0.5,9.,0.] 7.5"},
      {"int[] b = new int[4]; for (int i = 0; i < 4; i++) b[i] = 2147483646 + i;\n"
       "long t = 0; for (int i = 0; i < 4; i++) t = t + b[i]; b[0]++; return \"\" + b + \" \" + t;",
       "[2147483647,2147483647,-2147483648,-2147483647] -2"},
      // An element keeps the class it was stored with: the element class's for a default, the
      // Number class conversions give for a pushed one.
      {"double[] a = new double[3]; a[0] = 2.5; double s = a[1]; a.push(7);\n"
       "double[] b = new double[3]; for (int i = 0; i < 3; i++) b[i] = i * 0.5;\n"
       "return \"\" + (a[0] instanceof double) + \",\" + (a[1] instanceof double) + \",\" + (a[0] instanceof Number) +"
       " \",\" + (a[2] instanceof double) + \",\" + (b[1] instanceof double) + \",\" + (b[2] instanceof Number) + \",\" + a + b;",
       "true,true,false,false,true,false,[2.5,0.,7][0.,0.5,1.]"},
  };
  for (const auto &c : cases) {
    used_ = true;
    kernels_ = true;
    EXPECT_EQ(Run(c.source), c.expected) << c.source;
    EXPECT_GT(machine_->GetMainContext()->GetCompiledLoopCount(), 0u) << c.source;
    kernels_ = false;
    EXPECT_EQ(Run(c.source), c.expected) << "walked: " << c.source;
  }
}

}  // namespace
}  // namespace CalmethTest
