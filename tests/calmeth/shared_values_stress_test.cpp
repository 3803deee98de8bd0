// Two script threads changing one String, Array, HashMap or instance without "synchronized": updates
// may be lost, but the memory stays sound (the sanitizer build reports any corruption) and
// the program ends normally with a result it can check.
#include <gtest/gtest.h>

#include "runner_program.h"

namespace CalmethTest {
namespace {

TEST(SharedValuesStress, TwoThreadsChangeOneValueWithoutLocking) {
  struct Row {
    const char *name;
    const char *shared;  // declarations before the class
    const char *body;    // one round of each thread, with i its counter
    const char *check;   // the result returned: 0 when it holds
  } rows[] = {
      {"string appends", "var s = \"\";", "s += \"x\";", "return s.length() > 0 && s.length() <= 8000 ? 0 : 2;"},
      {"string sums", "var s = \"\";", "s = s + \"y\"; if (i % 500 == 0) s = \"\";", "return s.length() <= 8000 ? 0 : 2;"},
      {"array add and clear", "var a = [];",
       "a.add(\"e\" + i); if (i % 97 == 0) a.clear(); if (a.length() > 0) { var t = a[0]; }",
       "return a.length() <= 8000 ? 0 : 2;"},
      {"array push and pop", "var a = [];", "a.push(i); if (i % 3 == 0) a.pop(); if (i % 50 == 0) { var text = \"\" + a; }",
       "return a.length() <= 8000 ? 0 : 2;"},
      // Pushed elements kept as words, made objects by the other thread's reads and steps.
      {"typed array words", "long[] w = new long[100000]; double[] d = new double[100000];",
       "w.push(i); d.push(i * 0.5); if (i % 3 == 0) { w.pop(); d.shift(); } w[i % 50]++; d[i % 40] += 1.5;"
       " var t = w[(i * 7) % 50]; if (i % 500 == 0) { var text = \"\" + w + d; }",
       "return w.length() <= 8000 && d.length() <= 8000 ? 0 : 2;"},
      {"map put, remove and clear", "var m = new HashMap();",
       "m.put(\"k\" + (i % 300), \"v\" + i); if (i % 7 == 0) m.remove(\"k\" + (i % 50));"
       " if (i % 701 == 0) m.clear(); var v = m.get(\"k1\");",
       "return m.size() <= 300 ? 0 : 2;"},
      // Members made on their first read, read first by both threads at once.
      {"instance fields", "class P { var x; var y; }\nvar ps = []; for (int i = 0; i < 3000; i++) ps.add(new P());",
       "var p = ps[i]; if (p.x == null) p.y = i; var text = \"\" + p;",
       "return ps[2999].y != null && ps[7].x == null ? 0 : 2;"},
  };
  for (const Row &row : rows) {
    const std::string program = std::string(row.shared) +
                                "\nclass W extends Thread { function run() { for (int i = 0; i < 3000; i++) { " +
                                row.body + " } } }\nvar a1 = new W(); var a2 = new W();\n"
                                "a1.start(); a2.start(); a1.join(); a2.join();\n" +
                                row.check;
    const RunnerResult result = RunProgramText(program);
    EXPECT_EQ(result.exitCode, 0) << row.name << "\n" << result.errors;
  }
}

}  // namespace
}  // namespace CalmethTest
