// Values a script still holds after the scope, object or frame that made them ends: whole
// programs through the runner, each checking its own result (exit 0 when it holds, another
// code naming what was lost), and the text an uncaught exception leaves.
#include <gtest/gtest.h>

#include "runner_program.h"

namespace CalmethTest {
namespace {

TEST(HeldValues, AValueSharedWithALiveHolderOutlivesItsScope) {
  struct Row {
    const char *name;
    const char *source;
  } rows[] = {
      {"catch", "var c = null; try { throw \"s\"; } catch (e) { c = e; } return c == \"s\" ? 0 : 2;"},
      {"caught exception",
       "var c = null; try { throw new IOException(\"io\"); } catch (IOException e) { c = e; }"
       " return (String)c == \"io\" ? 0 : 2;"},
      {"loop", "var best = null; for (int i = 0; i < 3; i++) { var cand = \"c\" + i; best = cand; }"
               " return best == \"c2\" ? 0 : 2;"},
      {"while loop", "var best = null; int i = 0; while (i < 2) { var cand = \"w\" + i; best = cand; i++; }"
                     " return best == \"w1\" ? 0 : 2;"},
      {"function", "var cache = null; function remember(v) { var local = v; cache = local; }"
                   " remember(\"kept\"); return cache == \"kept\" ? 0 : 2;"},
      {"returned local", "function make() { var local = \"made\"; var other = local; return other; }"
                         " var r = make(); return r == \"made\" ? 0 : 2;"},
      {"array element", "var a = []; function put(arr) { var t = \"el\"; arr.add(t); var u = t; } put(a);"
                        " return a[0] == \"el\" ? 0 : 2;"},
      {"array cleared", "var s = \"kept\"; var a = [s]; a.clear(); return s == \"kept\" ? 0 : 2;"},
      {"map value", "var m = new HashMap(); function fill(map) { var v = \"mv\"; map.put(\"k\", v); } fill(m);"
                    " return m.get(\"k\") == \"mv\" ? 0 : 2;"},
      {"map cleared", "var s = \"mv\"; var m = new HashMap(); m.put(\"k\", s); m.clear();"
                      " return s == \"mv\" ? 0 : 2;"},
      {"object member", "class Box { var v; } var kept = null;"
                        " function f() { var b = new Box(); b.v = \"inside\"; kept = b.v; } f();"
                        " return kept == \"inside\" ? 0 : 2;"},
      {"thrown local", "function f() { var ex = new Exception(\"local msg\"); throw ex; }"
                       " try { f(); } catch (Exception e) { return (String)e == \"local msg\" ? 0 : 2; } return 3;"},
      {"derived exception", "class MyEx extends Exception { MyEx(String m) { super(m); } }"
                            " try { throw new MyEx(\"mine\"); } catch (MyEx e) { return (String)e == \"mine\" ? 0 : 2; }"
                            " return 3;"},
      {"derived exception field",
       "class CodedEx extends Exception { int code; CodedEx(String m, int c) { super(m); code = c; } }"
       " try { throw new CodedEx(\"coded\", 4); } catch (CodedEx e) { return (String)e == \"coded\" && e.code == 4"
       " ? 0 : 2; } return 3;"},
  };
  for (const Row &row : rows) {
    const RunnerResult result = RunProgramText(row.source);
    EXPECT_EQ(result.exitCode, 0) << row.name << "\n" << result.errors;
  }
}

TEST(HeldValues, AnUncaughtExceptionReportsItsMessage) {
  struct Row {
    const char *name;
    const char *source;
    const char *message;
  } rows[] = {
      {"thrown local", "function f() { var ex = new Exception(\"local msg\"); throw ex; } f();", ": local msg\n"},
      {"derived", "class MyEx extends Exception { MyEx(String m) { super(m); } }\nthrow new MyEx(\"mine\");",
       ": mine\n"},
      {"plain text", "var t = \"plain\"; throw t;", ": plain\n"},
  };
  for (const Row &row : rows) {
    const RunnerResult result = RunProgramText(row.source);
    EXPECT_EQ(result.exitCode, 1) << row.name;
    const std::string &errors = result.errors;
    const std::string tail = row.message;
    EXPECT_TRUE(errors.size() >= tail.size() && errors.compare(errors.size() - tail.size(), tail.size(), tail) == 0)
        << row.name << "\n" << errors;
  }
}

// An assignment that would make a variable lead back to itself is collapsed to what its value
// designates: every read ends, on the main thread and in a script thread alike.
TEST(HeldValues, AssignmentsThatLeadBackToThemselvesCollapse) {
  struct Row {
    const char *name;
    const char *source;
  } rows[] = {
      {"self", "var p = null; p = p; System.console().printf(\"[%s]\", p); return p == null ? 0 : 2;"},
      {"self with a value", "var p = \"v\"; p = p; return p == \"v\" ? 0 : 2;"},
      {"pair", "var q = null; var r = null; q = r; r = q; return q == null && r == null ? 0 : 2;"},
      {"pair with a value", "var x = \"v\"; var y = x; x = y; return x == \"v\" && y == \"v\" ? 0 : 2;"},
      {"ring of three", "var a = 1; var b = a; var c = b; a = c; return a == 1 && b == 1 && c == 1 ? 0 : 2;"},
      {"in a thread", "var seen = null; class W extends Thread { function run() { var p = null; p = p;"
                      " seen = \"[\" + p + \"]\"; } } var t = new W(); t.start(); t.join();"
                      " return seen == \"[null]\" ? 0 : 2;"},
  };
  for (const Row &row : rows) {
    const RunnerResult result = RunProgramText(row.source, 5000);
    EXPECT_EQ(result.exitCode, 0) << row.name << "\n" << result.errors;
  }
}

}  // namespace
}  // namespace CalmethTest
