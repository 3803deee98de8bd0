// Making instances of script classes: the class body and the constructor run on the new
// instance as a call of the class's constructor member by name would run them. Whole programs,
// so that a frame, a count, an argument or an error handled wrongly shows in what they print.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rxs_test_support.h"
#include "vm/program_run.h"

namespace {

using rxs2program::Joined;
using rxs2program::Outcome;
using rxs2program::RunProgram;

// Programs that end normally, each with the lines it logs.
struct LogRow {
  const char *name;
  std::u16string source;
  const char *log;
};

void ExpectLogs(const std::vector<LogRow> &rows) {
  for (const LogRow &row : rows) {
    Outcome o = RunProgram(row.source);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
}

TEST(RxsScriptClassInstances, ConstructorsSeeWhatACallByNameGives) {
  ExpectLogs({
      {"fields, their initial values and the arguments",
       u"class P { var x = 1, y, tag = 'p'; function P(a, b) { x += a; y = b; } }"
       u" var p = new P(2, 'b'); log(p.x + p.y + p.tag);",
       "3bp"},
      {"fewer and more arguments than declared",
       u"class A { var a, b; function A(x, y) { a = x; b = typeof y; } }"
       u" var q = new A(4, 5, 6); var o = new A(1); log(o.a + o.b); log(q.a + q.b);",
       "1void|4Integer"},
      {"collected arguments", u"class A { var n; function A(xs*) { n = xs.count; } } var o = new A(1, 2, 3); log(o.n);", "3"},
      {"this, and names this lacks found on the global object",
       u"var made = 0, seen = []; class A { function A() { seen[made++] = this; } }"
       u" var a = new A(); new A(); log(seen[0] === a); log(made); seen = void;",
       "1|2"},
      {"the class body reads this",
       u"var seen = void; class A { var v = 5; seen = this; } var a = new A(); log(seen === a);", "1"},
      {"instances made inside a constructor",
       u"class N { var next; function N(d) { if (d > 0) next = new global.N(d - 1); } }"
       u" var n = new N(20), c = 0; while (n) { c++; n = n.next; } log(c);",
       "21"},
      {"a constructor replaced while it runs, and the instance made after",
       u"var k = 0; class A { var n; function A() { n = ++k; global.A.A = function() { n = 100; }; } }"
       u" var a = new A(); var b = new A(); log(a.n + ',' + b.n);",
       "1,100"},
      {"a class without a constructor", u"class A { var v = 7; } var a = new A(); log(a.v);", "7"},
      {"a super class's members and constructor",
       u"class A { var a = 1; function A() { a = 2; } function f() { return 'f'; } }"
       u" class B extends A { function B() { a += 10; } } var b = new B(); log(b.a + b.f());",
       "11f"},
      {"finalizers of the instances", u"var f = 0; class F { function F() { } function finalize() { f++; } }"
       u" for (var i = 0; i < 3; i++) new F(); log(f);",
       "3"},
      {"a constructor's result is not the instance",
       u"class A { var v = 1; function A() { return 5; } } var a = new A(); log(typeof a + a.v);", "Object1"},
      {"an error caught outside the constructor",
       u"class A { var v; function A(x) { v = x; throw new Exception('bad ' + x); } }"
       u" var k = 0; for (var i = 0; i < 3; i++) try { new A(i); } catch (e) { k += e.message.length; } log(k);",
       "15"},
  });
}

// A method's this registers and proxy count the instance; they let go of it as the method
// returns, its finalizer running there when they held the last counts.
TEST(RxsScriptClassInstances, MethodsLetGoOfTheirThisAsTheyReturn) {
  ExpectLogs({
      {"the last count goes after the method, as the caller's register lets go",
       u"class A { function drop() { global.a = void; return 1; } function finalize() { log('fin'); } }"
       u" var a = new A(); log(a.drop()); log('after');",
       "1|fin|after"},
      {"the last count goes as the method's caller lets go",
       u"class C { var n = 0; function inc() { n++; } function finalize() { log('fin ' + n); } }"
       u" var c = new C(); for (var i = 0; i < 5; i++) c.inc(); c = void; log('end');",
       "fin 5|end"},
      {"methods calling methods of other instances",
       u"class C { var n = 0, other; function f(k) { n += k; if (k > 0 && other) other.f(k - 1); }"
       u" function finalize() { log('fin ' + n); } }"
       u" var a = new C(), b = new C(); a.other = b; b.other = a; a.f(4); a.other = void; b.other = void;"
       u" a = void; b = void; log('end');",
       "fin 4|end|fin 6"},
  });
}

// An instance's methods are bound to it; they go with the instance's table, the class keeping
// its functions, and a function whose last count the instance held goes with it.
TEST(RxsScriptClassInstances, InstancesGoWithTheirBoundMethods) {
  ExpectLogs({
      {"the class's methods outlive its instances",
       u"var fins = 0; class P { var v; function P(x) { v = x; } function get() { return v; }"
       u" function finalize() { fins++; } }"
       u" function make() { for (var i = 0; i < 50; i++) { var p = new P(i); p.get(); } } make();"
       u" function last() { var q = new P(7); return q.get(); } log(last() + ':' + fins);",
       "7:51"},
      {"the instance holds a method's last count",
       u"class A { function m() { return 'm'; } function finalize() { log('fin'); } }"
       u" function run() { var a = new A(); delete A.m; log(a.m()); } run(); log('end');",
       "m|fin|end"},
  });
}

TEST(RxsScriptClassInstances, ErrorsStopsAndLimitsInAConstructor) {
  struct Row {
    const char *name;
    std::u16string source;
    int64_t timeMs;
    int code;
    const char *firstErr;
  } rows[] = {
      {"an error names the constructor's line", u"class A { function A() {\n\n nothing(); } }\nnew A();", -1, 1,
       "test(3): Member \"nothing\" does not exist"},
      {"an error in the class body", u"class A { var v = missing; }\nnew A();", -1, 1,
       "test(1): Member \"missing\" does not exist"},
      {"endless construction", u"class R { function R() { new global.R(); } }\nnew R();", -1, 1,
       "test(1): Script calls nested too deeply"},
      {"a constructor that is a property", u"class A { property A { getter { return 1; } } }\nnew A();", -1, 1,
       "test(2): Cannot convert the variable type ((int)1 to Object)"},
      {"a constructor that never ends is stopped", u"class A { function A() { for (;;) {} } }\nnew A();", 50, 124, ""},
  };
  for (const Row &row : rows) {
    Outcome o = RunProgram(row.source, row.timeMs);
    EXPECT_EQ(o.code, row.code) << row.name << ": " << Joined(o.err);
    if (*row.firstErr) {
      ASSERT_FALSE(o.err.empty()) << row.name;
      EXPECT_EQ(o.err[0].rfind(row.firstErr, 0), 0u) << row.name << ": " << o.err[0];
    }
  }
}

}  // namespace
