// The walker's short ways through whole programs: operators worked out directly on plain
// numbers, names found again where they were, loop bodies run in one reused scope. Each
// program gives what the general way gives.
#include <gtest/gtest.h>

#include "program_fixture.h"

namespace CalmethTest {
namespace {

class WalkFastPaths : public ProgramTest {};

// Integers wrap in 64 bits and divide towards zero; mixed with a double both sides are
// doubles; a zero divisor still raises; Booleans and Strings keep their own operators.
TEST_F(WalkFastPaths, PlainNumbersFollowTheirClassesRules) {
  const Row rows[] = {
      {"return 9223372036854775807 + 1;", "-9223372036854775808"},
      {"long m = 1 << 63; return \"\" + (m / -1) + \",\" + (m % -1) + \",\" + (m - 1) + \",\" + (m * -1);",
       "-9223372036854775808,0,9223372036854775807,-9223372036854775808"},
      {"return \"\" + (-7 / 2) + \",\" + (-7 % 2) + \",\" + (7 % -2) + \",\" + (7 / -2);", "-3,-1,1,-3"},
      {"return \"\" + (1 << 65) + \",\" + (-8 >> 1) + \",\" + (-8 >>> 60) + \",\" + (6 & 3) + (6 | 3) + (6 ^ 3);",
       "2,-4,15,275"},
      // An int variable's sum is a long: it is not narrowed back to 32 bits.
      {"int x = 2147483647; return \"\" + (x + 1) + \",\" + (x * 2) + \",\" + (x - -1);",
       "2147483648,4294967294,2147483648"},
      {"return 7 / 0;", "!零除算エラー"},
      {"long z = 0; return 7 % z;", "!零除算エラー"},
      // Doubles: the language's own formatting, and the bits.
      {"return \"\" + (0.1 + 0.2) + \",\" + (7 / 2.0) + \",\" + (1.0 / 0) + \",\" + (2 * 0.5) + \",\" + (5 - 7.5);",
       "0.3,3.5,Infinity,1.,-2.5"},
      {"return Number.doubleToLongBits(0.1 + 0.2);", "4599075939470750516"},
      {"return Number.doubleToLongBits(0.0 * -1);", "-9223372036854775808"},
      {"return Number.doubleToLongBits(1.5 * 3 - 0.25 / 8);", "4616717383636090880"},
      // An integer divided by a double zero is a double, not an error.
      {"return \"\" + (1 / 0.0) + \",\" + (-1 / 0.0);", "Infinity,-Infinity"},
      // Comparisons of each pair of kinds, NaN unordered.
      {"return \"\" + (3 < 3.5) + (3.5 <= 3) + (2 == 2.0) + (2 != 2) + (5 >= 5) + (4 > 4.0);",
       "truefalsetruefalsetruefalse"},
      {"double n = 0.0 / 0.0; return \"\" + (n == n) + (n != n) + (n < 1) + (1 >= n);", "falsetruefalsefalse"},
      {"return \"\" + (9007199254740993 == 9007199254740992) + (9007199254740993 > 9007199254740992.0);",
       "falsefalse"},
      // Other values beside a number keep their class's meaning.
      {"return 1 + \"a\" + 2.5;", "1a2.5"},
      {"return 2.5 + \"a\";", "2.5a"},
      // true on the right is the Boolean's integer, not 1.
      {"return \"\" + (true + 1) + \",\" + (1 + true) + \",\" + (1 * true);", "2,0,-1"},
  };
  RunRows(rows, std::size(rows));
}

// A name or number on the right of an operator is taken as it stands only when it is the
// whole operand: tighter operators after it, postfix steps, members, indexes and calls bind
// first, and values other than numbers take their class's way.
TEST_F(WalkFastPaths, OperandsTakenInPlaceBindAsWritten) {
  // Each body runs twice in a function, so that its names are found again the second time.
  const Row rows[] = {
      {"long x = 1; long y = 5; long z = x + y++; r += \"\" + z + \",\" + y;", "6,6|6,6|"},
      {"long x = 1; long y = 5; r += \"\" + (x + y * 2) + \",\" + (x * y + 2) + \",\" + (x - y - 2);",
       "11,7,-6|11,7,-6|"},
      {"r += \"\" + (7 - 2 - 1) + \",\" + (64 / 4 / 2) + \",\" + (2 + 3 * 4) + \",\" + (1 + 2 < 4);",
       "4,8,14,true|4,8,14,true|"},
      {"var a = [1, 2]; long x = 1; String t = \"abc\"; r += \"\" + (x + a[1]) + \",\" + (x + t.length());",
       "3,4|3,4|"},
      {"long x = 1; long y = 2; r += x + y > 2 ? \"big\" : \"small\";", "big|big|"},
      {"long x = 1; var t = \"a\"; double d = 0.5; r += x + t + (d * 4);", "1a2.|1a2.|"},
      {"long x = 3; r += x * two() + x;", "9|9|"},
      {"long x = 1; long y = 5; try { r += x + y[0]; } catch (Exception e) { r += e; }",
       "+ 演算子は評価されませんでした|+ 演算子は評価されませんでした|"},
      {"long x = 10; long z = 0; try { r += x / z; } catch (Exception e) { r += e; }", "零除算エラー|零除算エラー|"},
      {"long x = 10; try { r += x % 0; } catch (Exception e) { r += e; }", "零除算エラー|零除算エラー|"},
      // A name first met on the right: looked up the general way, then taken in place.
      {"long s = 0; long k = 3; for (long i = 0; i < 3; i++) { s = s * 10 + k; long k = i; s = s + k; } r += s;",
       "345|345|"},
  };
  for (const Row &row : rows) {
    const std::string program = std::string("function two() { return 2; }\n"
                                            "function f() { String r = \"\"; for (long round = 0; round < 2; round++) { ") +
                                row.source + " r += \"|\"; } return r; }\nreturn f();";
    EXPECT_EQ(Run(program), row.expected) << row.source;
  }
}

// A name used again finds what the scopes hold now: shadowed partway, captured by closures
// made in a loop, in frames of every depth, defined after its first use, past tables of many
// names, and in a record of the same depth holding another name.
TEST_F(WalkFastPaths, NamesFoundAgainMatchTheScopesNow) {
  const Row rows[] = {
      // Each closure keeps its own round's variable.
      {R"(var fs = new Array();
          for (long i = 0; i < 3; i++) { long j = i * 10; fs.push(function() { return j; }); }
          return "" + fs[0]() + "," + fs[1]() + "," + fs[2]();)",
       "0,10,20"},
      {R"(function make(long n) { return function() { n = n + 1; return n; }; }
          var a = make(10); var b = make(20); a(); return "" + a() + "," + b() + "," + a();)",
       "12,21,13"},
      // The use in the same place reaches a different depth from round to round.
      {R"(function f() { long x = 1; long s = 0;
          for (long i = 0; i < 4; i++) { if (i % 2 == 1) { long x = 7; s = s * 10 + x; } s = s * 10 + x; }
          return s; } return f();)",
       "171171"},
      // Records of the same depth holding a different name at the same place.
      {R"(function f() { long s = 0; long a = 3;
          for (long i = 0; i < 4; i++) { if (i % 2 == 0) { long b = 5; s = s * 10 + a; } else { long a = 8; s = s * 10 + a; } }
          return s; } return f();)",
       "3838"},
      // A table holding the name at another place, as declarations taken in another order make.
      {R"(function f() { long s = 0;
          for (long i = 0; i < 2; i++) { switch (i) { case 1: long a = 5; case 0: long b = 2; long c = 3; s = s * 10 + c; } }
          return s; } return f();)",
       "33"},
      // A table of many names passed on the way, holding the name in the second round only.
      {R"(function f() { long x = 1; long s = 0;
          for (long i = 0; i < 2; i++) {
            switch (i) { case 1: long x = 7;
              case 0: long a1 = 0; long a2 = 0; long a3 = 0; long a4 = 0; long a5 = 0; long a6 = 0; long a7 = 0;
                long a8 = 0; long a9 = 0; for (long k = 0; k < 1; k++) { s = s * 10 + x; } }
          }
          return s; } return f();)",
       "17"},
      // A block of many names, one of them shadowing the name used in the loop.
      {R"(function f() { long x = 1; long s = 0;
          for (long i = 0; i < 3; i++) {
            s = s * 10 + x;
            long a1 = 0; long a2 = 0; long a3 = 0; long a4 = 0; long a5 = 0; long a6 = 0; long a7 = 0;
            long a8 = 0; long a9 = 0;
            for (long k = 0; k < 1; k++) { s = s * 10 + x + a9; }
            long x = 4; s = s * 10 + x;
          }
          return s; } return f();)",
       "114114114"},
      {R"(function f(long p0, long p1, long p2, long p3, long p4, long p5, long p6, long p7, long p8) {
            long s = 0; for (long i = 0; i < 3; i++) { s = s * 10 + p8 + i; } return s; }
          return f(0, 1, 2, 3, 4, 5, 6, 7, 1);)",
       "123"},
      // Recursion: each frame's names are its own.
      {R"(function fact(long n) { if (n <= 1) return 1; long r = n * fact(n - 1); return r; }
          String s = ""; for (long i = 1; i <= 5; i++) { s += fact(i) + ","; } return s;)",
       "1,2,6,24,120,"},
      // Defined after its first use: missing, then found.
      {R"(function f() { return t; } String r = "";
          for (long i = 0; i < 2; i++) { try { r += f(); } catch (Exception e) { r += "missing;"; } var t = 5; }
          return r;)",
       "missing;missing;"},
      {R"(function f() { return t; } String r = "";
          try { r += f(); } catch (Exception e) { r += "missing;"; } var t = 5; r += f(); return r;)",
       "missing;5"},
      {R"(function g() { return h(); } function h() { return 4; } return g();)", "4"},
  };
  RunRows(rows, std::size(rows));
}

// A loop's body runs every round in an empty scope: what a round declared is gone in the
// next, and a scope a closure took stays the closure's.
TEST_F(WalkFastPaths, LoopBodiesStartEachRoundEmpty) {
  const Row rows[] = {
      {R"(long x = 100; String r = "";
          for (long i = 0; i < 3; i++) { r += x + ","; long x = i; r += x + ";"; } return r;)",
       "100,0;100,1;100,2;"},
      {R"(long x = 100; String r = ""; long i = 0;
          while (i < 3) { r += x + ","; long x = i; i++; if (i == 2) continue; r += x + ";"; } return r;)",
       "100,0;100,100,2;"},
      {R"(long x = 100; String r = ""; long i = 0;
          do { r += x + ","; long x = i; i++; } while (i < 3); return r + x;)",
       "100,100,100,100"},
      {R"(var m = {a: 1, b: 2}; String r = ""; long v = 0; for (k in m) { r += k + v; long v = 5; } return r;)",
       "a0b0"},
      // Taken by a closure in the first round only: the later rounds do not touch it.
      {R"(var f = null;
          for (long i = 0; i < 3; i++) { long j = i * 10; if (i == 0) f = function() { return j; }; }
          return f();)",
       "0"},
      {R"(var fs = new Array(); long i = 0;
          do { long j = i; fs.push(function() { return j; }); i++; } while (i < 3);
          return "" + fs[0]() + fs[1]() + fs[2]();)",
       "012"},
      // Left by break, return and an exception, and entered again.
      {R"(function f(long stop) { long s = 0;
            for (long i = 0; i < 5; i++) { long v = i; if (v == stop) return s; s = s * 10 + v; }
            return s; }
          String r = "" + f(2) + "," + f(9);
          for (long i = 0; i < 3; i++) { long w = i; if (w == 1) break; }
          try { for (long i = 0; i < 3; i++) { long w = i; if (w == 1) throw new Exception("out"); } }
          catch (Exception e) { r += "," + e; }
          return r;)",
       "1,1234,out"},
  };
  RunRows(rows, std::size(rows));
}

// A for loop's counter stepped by "++" or "--" changes as the operator changes it anywhere:
// narrowed to its kind, on doubles, refused on const, and other values take their own way.
TEST_F(WalkFastPaths, ForStepsCountAsTheirOperators) {
  const Row rows[] = {
      {"long i; long n = 0; for (i = 0; i < 3; i++) { n = n + 1; } return \"\" + i + \",\" + n;", "3,3"},
      {"long s = 0; for (long i = 5; i > 0; i--) { s = s * 10 + i; } return s;", "54321"},
      {"int k = 2147483646; long n = 0; for (; n < 2; k++) { n = n + 1; } return k;", "-2147483648"},
      {"byte b = 126; for (long n = 0; n < 3; b++) { n = n + 1; } return b;", "-127"},
      // A Number steps from its value rounded to a whole number.
      {"double d = 0.5; long n = 0; for (; d < 3; d++) { n = n + 1; } return \"\" + d + \",\" + n;", "3,2"},
      {"const long c = 1; for (long n = 0; n < 2; c++) { n = n + 1; } return c;",
       "!const オブジェクトへのインクリメントです"},
      {"String s = \"a\"; for (long n = 0; n < 2; s++) { n = n + 1; } return s;",
       "!未定義のインクリメント演算子です"},
      {"for (long n = 0; n < 2; missing++) { n = n + 1; } return 1;", "!未定義シンボル 'missing'"},
      // A step of more than the counter is an expression of its own.
      {"long a = 0; long b = 0; for (long n = 0; n < 3; a++, b--) { n = n + 1; } return \"\" + a + b;", "3-3"},
  };
  RunRows(rows, std::size(rows));
}

// "value.method(...)" calls the method with the value as its this, in every place a call can
// stand: chained on results, as a statement whether or not the value has a member of the
// method's name, and through members that are no methods.
TEST_F(WalkFastPaths, MethodCallsTakeTheirValueAsThis) {
  const Row rows[] = {
      {R"(return "  ab ".trim().toUpperCase() + "," + " xy ".trim().length();)", "AB,2"},
      {R"(class A { long n; A(long v) { n = v; } long get() { return n; } A twice() { return new A(n * 2); } }
          A a = new A(3); return "" + a.twice().twice().get() + "," + a.get();)",
       "12,3"},
      // this inside the method is the value before the dot, not an earlier bound one.
      {R"(class B { String tag; B(String t) { tag = t; } String name() { return tag; } }
          class C { B inner; C() { inner = new B("inner"); } String name() { return "outer"; } }
          C c = new C(); return c.inner.name() + "," + c.name();)",
       "inner,outer"},
      // As statements: a map with entries named as its methods still calls the methods.
      {R"(var m = new HashMap(); m.put("put", 5); m.put("put", 7); m.put("get", 1);
          return "" + m.get("put") + "," + m.get("get");)",
       "7,1"},
      {R"(var m = new HashMap(); m.put("f", function(long x) { return x + 1; }); return m.f(2);)", "3"},
      // A member that is a function, called as a statement: its this is the map.
      {R"(var m = new HashMap(); m.put("count", 0); m.put("f", function() { count = count + 1; });
          m.f(); m.f(); return m.get("count");)",
       "2"},
      {R"(class O { static long k() { return 4; } } O.k(); return O.k() + 1;)", "5"},
      {R"(class D { long n = 0; void add(long k) { n += k; } } D d = new D();
          for (long i = 0; i < 3; i++) { d.add(i); } d.add(10); return d.n;)",
       "13"},
      // Refused before anything is called.
      {R"(class E { long calls = 0; private long secret() { calls++; return 1; } }
          E e = new E(); try { e.secret(); } catch (Exception x) { return "" + x + "," + e.calls; } return "called";)",
       "secret は保護されたメンバです,0"},
      {R"(String s = null; return s.length();)", "!String.length 関数の this が String ではありません"},
      {R"(return "abc".missing(1);)", "!missing メンバが見つかりません"},
  };
  RunRows(rows, std::size(rows));
}

// The names null, true, false and undefined are their values; other names that begin the
// same way are looked up.
TEST_F(WalkFastPaths, LiteralNamesAndNamesLikeThem) {
  const Row rows[] = {
      {R"(long nul = 1; long tru = 2; long falsey = 3; long u = 4; long undefinedX = 5;
          return "" + nul + tru + falsey + u + undefinedX;)",
       "12345"},
      {R"(return "" + (null == undefined) + true + false + (null === null);)", "truetruefalsetrue"},
      {R"(var o = new HashMap(); o.put("true", 9); return "" + o.get("true") + (o.get("null") == null);)", "9true"},
  };
  RunRows(rows, std::size(rows));
}

}  // namespace
}  // namespace CalmethTest
