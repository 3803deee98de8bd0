// A raise unwinds the frames above its handler at once, letting go of what only they held: a
// change that raises part-way reads none of its operands again after the raise.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

TEST(SorvathUnwoundOperands, AChangeThatRaisesPartWayDoesNotReadWhatTheFrameHeld) {
  struct Row {
    const char *name;
    const char *change;  // the body of `change()`, which raises
    const char *after;   // printed after the handler
    const char *out;
  } rows[] = {
      // The map's class takes Strings only; the store goes on after raising, and its name is a
      // text of the frame that goes.
      {"store by a new name of another class", "Map u = typedMap; u[\"k\" + n] = other;",
       "typedMap.keyAt(0) + \" \" + typedMap.size()", "ClassCastException\nk7 1\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto ran = RunScript(std::string("Map<String> typedMap = Map<String>{};\nObject other = new Array();\nlong n = 7;\n"
                                           "void change() { ") +
                               row.change + " }\n"
                                            "try { change(); } catch (Exception e) { Console.print(e.getClass().getName() + \"\\n\"); }\n"
                                            "Console.print(" +
                               row.after + " + \"\\n\");\n");
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, row.out);
  }
}

}  // namespace
