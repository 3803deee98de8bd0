// Which variable a name means, through whole programs: declarations that come later than a
// use, shadowing at each level, the one scope a switch's cases share, closures that outlive
// their frame or share it, and recursion, each frame with its own variables. Each program
// runs twice where a name is found again the second time (the way a warm call goes).
#include <gtest/gtest.h>

#include "program_fixture.h"

namespace CalmethTest {
namespace {

class ScopePrograms : public ProgramTest {
 protected:
  // The body runs in a function called twice: both calls must give the same text.
  void RunWarmRows(const Row *rows, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const std::string program = std::string(rows[i].source) + "\nreturn \"\" + f() + \"|\" + f();";
      const std::string expected = std::string(rows[i].expected) + "|" + rows[i].expected;
      EXPECT_EQ(Run(program), expected) << rows[i].source;
    }
  }
};

// A name means the innermost variable declared so far: a later declaration of the block does
// not reach back, an inner one ends with its block, and a global is seen until a local
// takes its name.
TEST_F(ScopePrograms, NamesMeanTheInnermostVariableDeclaredSoFar) {
  const Row rows[] = {
      {"long g = 100; function f() { long a = g; long g = 5; return a + g; }", "105"},
      {"long x = 1; function f() { long x = 2; if (x == 2) { long x = 3; x++; } return x; }", "2"},
      {"long x = 1; function f() { String t = \"\"; for (long i = 0; i < 3; i++) { t += x; long x = i * 10; t += x; }"
       " return t + \":\" + x; }",
       "10110120:1"},
      {"function f() { long v = 1; String t = \"\"; while (v < 4) { long w = v * 2; t += w; v++; } return t; }",
       "246"},
      {"function f() { long n = 3; var g = function(long n) { return n * 2; }; return g(5) + n; }", "13"},
      {"function f() { long e = 1; try { throw new Exception(\"x\"); } catch (Exception e) { return e; } }", "x"},
      {"function f() { long t = 0; for (long i = 0; i < 2; i++) { for (long i = 5; i < 7; i++) { t = t * 10 + i; } }"
       " return t; }",
       "5656"},
  };
  RunWarmRows(rows, std::size(rows));
}

// A case's declaration goes into the scope all the cases share, only when the case runs:
// later cases and the rest of the body see it then, and a later declaration of the name
// meets it.
TEST_F(ScopePrograms, SwitchCasesDeclareIntoOneSharedScope) {
  const Row rows[] = {
      {"function s(long v) { String t = \"\"; switch (v) { case 1: long x = 5; t += x; case 2: x = 7; t += \"/\" + x;"
       " break; } return t; }\nfunction f() { return s(1); }",
       "5/7"},
      {"function s(long v) { String t = \"\"; switch (v) { case 1: long x = 5; t += x; case 2: x = 7; break; }"
       " return t; }\nfunction f() { try { return s(2); } catch (Exception e) { return e; } }",
       "未定義シンボル 'x'"},
      {"function s(long v) { String t = \"\"; switch (v) { case 1: long z = 5; t += z; break; } long z = 9;"
       " return t + z; }\nfunction f() { String r = s(2); try { s(1); } catch (Exception e) { r += \",\" + e; }"
       " return r; }",
       "9,z は二重定義です"},
      {"function f() { var fs = []; for (long i = 0; i < 2; i++) { switch (1 + i) { case 1: long y = 10 + i;"
       " fs.push(function() { return y; }); break; case 2: long y = 20 + i; fs.push(function() { return y; });"
       " break; } } return \"\" + fs[0]() + \",\" + fs[1](); }",
       "10,21"},
  };
  RunWarmRows(rows, std::size(rows));
}

// A name found the round before past a block's table is found again there once a case of
// this round declared it into that table, small or large: the name read after the switch
// is the case's variable.
TEST_F(ScopePrograms, ACaseDeclaringANameShadowsItForTheRestOfTheRound) {
  const Row rows[] = {
      {"function f() { long x = 1; String t = \"\"; for (long r = 0; r < 3; r++) { long a0 = r;"
       " switch (r) { case 1: long x = 7; } t += x; } return t; }",
       "171"},
      {"function f() { long x = 1; String t = \"\"; for (long r = 0; r < 3; r++) { long a0 = 0; long a1 = 0;"
       " long a2 = 0; long a3 = 0; long a4 = 0; long a5 = 0; long a6 = 0; long a7 = 0; long a8 = 0;"
       " long a9 = 0; switch (r) { case 1: long x = 7; } t += x; } return t; }",
       "171"},
      {"function f() { long x = 1; String t = \"\"; for (long r = 0; r < 3; r++) { long a0 = 0; long a1 = 0;"
       " long a2 = 0; long a3 = 0; long a4 = 0; long a5 = 0; long a6 = 0; long a7 = 0; long a8 = 0;"
       " t += x; switch (r) { case 1: long x = 7; } t += x; } return t; }",
       "111711"},
  };
  RunWarmRows(rows, std::size(rows));
}

// A top-level name a function found before is found again as the top level now stands:
// after new top-level names moved it in its table, after it was given another value, and
// behind a local that now shadows it.
TEST_F(ScopePrograms, TopLevelNamesAreFoundAsTheyNowStand) {
  const Row rows[] = {
      {"long gz = 5; function f() { return gz; } String r = \"\" + f(); long a0 = 1; long ga = 2; long g0 = 3;"
       " r += f(); return r;",
       "55"},
      {"var g = function() { return 1; }; function f() { return g(); } String r = \"\" + f();"
       " g = function() { return 2; }; r += f(); return r;",
       "12"},
      {"long g = 1; function f() { String t = \"\"; for (long r = 0; r < 3; r++) { t += g; g = g + 1; } return t; }"
       " return f() + \"|\" + f();",
       "123|456"},
      {"long g = 1; function f() { String t = \"\"; for (long r = 0; r < 3; r++) { switch (r) { case 1: long g = 7; }"
       " t += g; } return t; } return f() + \"|\" + f();",
       "171|171"},
  };
  RunRows(rows, std::size(rows));
}

// A closure reaches the variables themselves, not copies: its writes are seen by the frame
// and by other closures of that frame, each call of the maker has its own, and a loop
// body's variable is one per round while the loop's counter is one for the loop.
TEST_F(ScopePrograms, ClosuresShareTheVariablesTheyCapture) {
  const Row rows[] = {
      {"function f() { long n = 0; var inc = function() { n++; }; inc(); inc(); return n; }", "2"},
      {"function mk() { long c = 0; return function() { c = c + 1; return c; }; }\n"
       "function f() { var a = mk(); var b = mk(); a(); a(); return \"\" + a() + b(); }",
       "31"},
      {"function f() { long c = 0; var up = function() { c += 10; }; var get = function() { return c; }; up(); c++;"
       " up(); return get(); }",
       "21"},
      {"function f() { var fs = []; for (long i = 0; i < 3; i++) { long j = i * 10; fs.push(function() { return j + i; }); }"
       " String r = \"\"; for (long k = 0; k < 3; k++) { r += fs[k]() + \",\"; } return r; }",
       "3,13,23,"},
      {"function f() { long a = 1; var outer = function() { long b = 2; return function() { a++; return a + b; }; };"
       " var inner = outer(); inner(); return \"\" + inner() + a; }",
       "53"},
      {"function f() { long v = 1; var g = function() { return v; }; v = 7; return g(); }", "7"},
  };
  RunWarmRows(rows, std::size(rows));
}

// Each call has its own variables: a recursive call's declarations leave the caller's alone,
// and a closure made in one depth keeps that depth's variable.
TEST_F(ScopePrograms, RecursiveCallsKeepTheirOwnVariables) {
  const Row rows[] = {
      {"function fib(long n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }\n"
       "function f() { return fib(15); }",
       "610"},
      {"function rec(long n) { long here = n; if (n > 0) rec(n - 1); return here; }\nfunction f() { return rec(5); }",
       "5"},
      {"function mk(long n, Array fs) { long m = n * 3; fs.push(function() { return m; }); if (n > 0) mk(n - 1, fs); }\n"
       "function f() { var fs = []; mk(2, fs); return \"\" + fs[0]() + fs[1]() + fs[2](); }",
       "630"},
  };
  RunWarmRows(rows, std::size(rows));
}

}  // namespace
}  // namespace CalmethTest
