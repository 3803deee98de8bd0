// Values of other kinds in loops run round by round: boolean variables from outside, doubles
// put into maps, objects made with texts and computed arguments. Each program gives the same
// result compiled and walked, and a round that cannot finish (a zero divisor after a store, a
// throwing constructor, a null object, an index outside an array, a value of another form)
// gives its stores back and is the walker's.
#include <gtest/gtest.h>

#include <string>

#include "calmeth/values/object/cm_value_lock.h"
#include "compiled_cases.h"

namespace CalmethTest {
namespace {

class CompiledRoundValues : public CompiledCases {};

// Flags kept in boolean globals: set from comparisons, negated, tested under && and ||, a const
// one only read; a store followed by a zero divisor is given back before the walker's round.
TEST_F(CompiledRoundValues, BooleanVariablesFromOutside) {
  CALMETH_RUN_UNSHARED();
  const RoundCase cases[] = {
      {"boolean up = true; boolean seen = false; const boolean on = true; long n = 0; long downs = 0;\n"
       "for (long i = 0; i < 1000; i++) {\n"
       "  if (i % 7 == 0) up = !up;\n"
       "  if (on && up && i % 3 == 0) { n++; seen = i > 500; }\n"
       "  if (!up || seen) downs++;\n"
       "}\n"
       "return \"\" + up + \":\" + seen + \":\" + n + \":\" + downs;",
       "false:true:166:751", true},
      // The toggle of the round that raises is undone first: the walker toggles it once more.
      {"boolean flag = false; long n = 0;\n"
       "try { for (long i = 0; i < 10; i++) { flag = !flag; n += 10 / (5 - i); } }\n"
       "catch (e) { return \"\" + flag + \":\" + n + \" \" + e; }",
       "false:22 零除算エラー", true},
      // One stored with a number stays the walker's.
      {"boolean b = true; long n = 0; for (long i = 0; i < 8; i++) { b = i; if (b) n++; } return \"\" + b + \":\" + n;",
       "true:7", false},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Doubles put into a map: literals, a double variable, a round's local,
// an element of a double[], arithmetic over what the map holds; a variable still in its whole
// form is put by the walker as its whole form; a put before a zero divisor is taken back.
TEST_F(CompiledRoundValues, DoublesPutIntoMaps) {
  CALMETH_RUN_UNSHARED();
  // The map read back by name, outside any loop: a loop there would count as compiled.
  const RoundCase cases[] = {
      {"HashMap m = new HashMap(); String[] cats = new String[3]; cats[0] = \"a\"; cats[1] = \"b\"; cats[2] = \"c\";\n"
       "double rate = 1.25; double[] w = new double[3]; w[0] = 0.5; w[1] = -2.0; w[2] = 8.25;\n"
       "for (long c = 0; c < 3; c++) m.put(cats[c], 0.0);\n"
       "for (long i = 0; i < 300; i++) { String k = cats[i % 3]; double x = i * rate;\n"
       "  m.put(k, m.get(k) + x); m.put(\"w\" + i % 3, w[i % 3]); m.put(\"r\", rate); m.put(\"x\", x); }\n"
       "return \"\" + m.get(\"a\") + \",\" + m.get(\"b\") + \",\" + m.get(\"c\") + \",\" + m.get(\"w0\") + \",\""
       " + m.get(\"w1\") + \",\" + m.get(\"w2\") + \",\" + m.get(\"r\") + \",\" + m.get(\"x\") + \",\" + m.size();",
       "18562.5,18687.5,18812.5,0.5,-2.,8.25,1.25,373.75,8", true},
      // The variable's first put is of its 32-bit form: the walker's round.
      {"HashMap m = new HashMap(); double v = 2;\n"
       "for (long i = 0; i < 3; i++) { m.put(\"v\" + i, v); v = v + 0.5; }\n"
       "return \"\" + m.get(\"v0\") + \",\" + m.get(\"v1\") + \",\" + m.get(\"v2\");",
       "2,2.5,3.", true},
      // The entry replaced and the entry added by the round that raises are taken back first.
      {"HashMap m = new HashMap(); m.put(\"s\", 0.5); long n = 0;\n"
       "try { for (long i = 0; i < 10; i++) { m.put(\"s\", m.get(\"s\") + 1.5); m.put(\"k\" + i, 0.25);"
       " n += 10 / (4 - i); } }\n"
       "catch (e) { return \"\" + m.get(\"s\") + \",\" + m.get(\"k4\") + \",\" + m.size() + \" \" + n + \" \" + e; }",
       "8.,0.25,6 20 零除算エラー", true},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
}

}  // namespace
}  // namespace CalmethTest
