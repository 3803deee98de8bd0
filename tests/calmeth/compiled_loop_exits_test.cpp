// break and continue in compiled loops: of functions' loops (nested too) and of a top-level
// loop's rounds, where a break ends the loop before its step and a continue goes on to it; a
// break outside any loop stays the walker's.
#include <gtest/gtest.h>

#include "compiled_cases.h"

namespace CalmethTest {
namespace {

class CompiledLoopExits : public CompiledCases {};

TEST_F(CompiledLoopExits, FunctionsLoopsTakeTheirBreaksAndContinues) {
  CALMETH_RUN_UNSHARED();
  // Over whole numbers alone: compiled whether or not values are shared.
  const Case numbers[] = {
      {"long f(long n) { long s = 0; for (long i = 0; i < n; i++) { if (i % 3 == 0) continue; if (i > 20) break;\n"
       "  long j = 0; while (true) { j++; if (j > i) break; if (j % 2 == 0) continue; s += j * i; } } return s; }\n"
       "return f(100);",
       "8574", true},
      // A condition that is the literal true is never read; one that is false still is.
      {"long f(long n) { long s = 0; do { s++; if (s * s > n) break; } while (true); long t = 0; while (false) t++;\n"
       "  for (long i = 0; true; i++) { if (i == 4) break; t += i; } return s * 100 + t; }\nreturn f(50);",
       "806", true},
      // A break of no loop: the walker's.
      {"long f(long n) { long s = 0; while (s < n) s++; if (s == n) { break; } return s + 1; } return f(3);",
       "!break 文が反復文の内側にありません", false},
  };
  RunCases(numbers, sizeof(numbers) / sizeof(numbers[0]));
  const Case cases[] = {
      {"String f(String s) { String out = \"\"; long i = 0; while (i < s.length()) { i++;"
       " if (s.charAt(i - 1) == \" \") continue; out += s.charAt(i - 1); if (out.length() == 5) break; } return out; }\n"
       "return f(\"a b  cd e fgh\");",
       "abcde", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(CompiledLoopExits, TopLevelRoundsEndAtABreakBeforeTheStep) {
  CALMETH_RUN_UNSHARED();
  const RoundCase cases[] = {
      {"long k = 0; long s = 0; for (k = 0; k < 100; k++) { if (k == 10) break; if (k % 2 == 0) continue; s += k; }"
       " return \"\" + k + \":\" + s;",
       "10:25", true},
      {"String t = \"\"; long n = 0; while (n < 100) { n++; if (n % 3 == 0) continue; t += n; if (t.length() > 10) break; }"
       " return t + \":\" + n;",
       "124578101113:13", true},
      {"long n = 0; while (true) { n++; if (n * 3 > 40) break; } return n;", "14", true},
      {"long c = 0; for (long i = 0; i < 3; i++) { for (long j = 0; j < 10; j++) { if (j == 2) break; c++; } c += 10; }"
       " return c;",
       "36", true},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
}

}  // namespace
}  // namespace CalmethTest
