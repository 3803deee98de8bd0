// Reads of the global object by a constant name (the literals' Array and Dictionary, new on a
// global class, global.x) remember the member they found: a program that changes the global
// object after the read has run many times sees the change at once.
#include <gtest/gtest.h>

#include <string>

#include "vm/program_run.h"

namespace {

using rxs2program::Joined;
using rxs2program::Outcome;
using rxs2program::RunProgram;

TEST(RxsGlobalLookup, ChangesAfterManyReadsAreSeenAtOnce) {
  // Each program warms its read in a loop before it changes the global object.
  struct Row {
    const char *name;
    std::u16string source;
    const char *log;
  } rows[] = {
      {"Array rebound to a script class",
       u"class Fake { var tag = 'fake'; } function mk() { return []; }"
       u" for (var i = 0; i < 50; i++) mk(); log(typeof mk().count);"
       u" global.Array = Fake; log(mk().tag);",
       "Integer|fake"},
      {"Dictionary rebound to a function",
       u"function mk() { return %[]; } for (var i = 0; i < 50; i++) mk();"
       u" class D { var n = 7; } global.Dictionary = D; log(mk().n);",
       "7"},
      {"class for new rebound",
       u"class A { var v = 'a'; } class B { var v = 'b'; } function mk() { return new A(); }"
       u" for (var i = 0; i < 50; i++) mk(); global.A = B; log(mk().v);",
       "b"},
      {"member removed, another added in its place",
       u"global.a = 1; var s = 0; for (var i = 0; i < 50; i++) s += global.a; log(s);"
       u" delete global.a; global.b = 5; try { log(global.a); } catch (e) { log('gone'); }",
       "50|gone"},
      {"member removed, nothing added",
       u"global.a = 1; for (var i = 0; i < 50; i++) global.a;"
       u" delete global.a; try { log(global.a); } catch (e) { log('gone'); }",
       "gone"},
      {"member removed and added again",
       u"global.a = 1; for (var i = 0; i < 50; i++) global.a; delete global.a; global.a = 9; log(global.a);",
       "9"},
      {"table grown under a remembered read",
       u"global.x = 1; for (var i = 0; i < 50; i++) global.x;"
       u" for (var i = 0; i < 600; i++) global['g' + i] = i; global.x = 2; log(global.x + global.g599);",
       "601"},
      // Top-level variables read and written by their names, as plain values and otherwise.
      {"a top-level variable written in a loop, removed, added again",
       u"var a = 1; for (var i = 0; i < 50; i++) a = a + i; log(a); delete global.a;"
       u" try { a = 3; } catch (e) { log('gone'); } global.a = 'x'; for (var i = 0; i < 3; i++) a = a + i; log(a);",
       "1226|gone|x012"},
      {"a top-level variable removed and added again inside the loop that reads and writes it",
       u"var x = 1, s = 0; for (var i = 0; i < 6; i++) { s += x; if (i == 2) { delete global.x; global.x = 10; }"
       u" if (i == 3) x = 100; } log(s + ',' + global.x);",
       "213,100"},
      {"a top-level variable stepped and added to in a loop, removed and added again",
       u"var n = 0; for (var i = 0; i < 6; i++) { n += 2; n++; if (i == 2) { delete global.n;"
       u" for (var k = 0; k < 600; k++) global['g' + k] = k; global.n = 100; } } log(n); n = 'a'; n += 1; log(n);",
       "109|a1"},
      {"a top-level Array's elements read and written in a loop, the global table grown, the Array replaced",
       u"var a = [1, 2, 3], s = 0; for (var i = 0, k = 1; i < 50; i++) { s += a[k]; a[k + 1] = i; a[k] = 2; }"
       u" for (var k = 0; k < 600; k++) global['g' + k] = k; a = [7, 8, 9];"
       u" for (var i = 0, k = 1; i < 3; i++) { s += a[k]; a[k] = 8; } log(s + ',' + a[0] + a[2]);",
       "124,79"},
      {"a top-level Array sorted in place by swaps, its elements read and written by the variable's name",
       u"var d = [5, 3, 9, 1, 7, 2, 8], n = d.count; for (var p = 0; p < n - 1; p++)"
       u" for (var k = 0; k < n - 1 - p; k++) if (d[k] > d[k + 1]) { var t = d[k]; d[k] = d[k + 1]; d[k + 1] = t; }"
       u" var s = ''; for (var i = 0; i < n; i++) s += d[i]; log(s);",
       "1235789"},
      {"element reads and stores between uses of their registers for texts, objects and the Array",
       u"var d = [1, 2, 3], o = [d], s = ''; for (var i = 0; i < 3; i++) { s = s + d[i] + o[0][i] + (d[i] = i * 2) + d.count"
       u" + ';'; d[i] = d[i] + 1; } log(s + ',' + d[0] + d[1] + d[2]);",
       "1103;2223;3343;,135"},
      {"a top-level Array removed and added again between element reads",
       u"var a = [1, 2], s = 0; for (var i = 0, k = 1; i < 50; i++) s += a[k]; delete global.a; global.a = [5, 6];"
       u" for (var i = 0, k = 1; i < 2; i++) s += a[k]; log(s);",
       "112"},
      {"many top-level variables read by turns",
       u"for (var k = 0; k < 40; k++) global['v' + k] = k; var s = 0;"
       u" for (var i = 0; i < 20; i++) s += v0 + v1 + v2 + v3 + v4 + v5 + v6 + v7 + v8 + v9 + v10 + v11 + v12 + v13"
       u" + v14 + v15 + v16 + v17 + v18 + v19 + v20 + v21 + v22 + v23 + v24 + v25 + v26 + v27 + v28 + v29 + v30"
       u" + v31 + v32 + v33 + v34 + v35 + v36 + v37 + v38 + v39; log(s);",
       "15600"},
      {"a top-level property's setter and getter run from plain code",
       u"var seen = 0; property q { getter { return seen * 2; } setter(v) { seen = v; } }"
       u" for (var i = 0; i < 50; i++) q = i; log(q); var o = [1]; o = 5; log(o);",
       "98|5"},
      {"a top-level variable turned into an object and back",
       u"var v = 1; for (var i = 0; i < 50; i++) v = v + 1; v = [v]; log(v[0]); v = 7; v = v + 1; log(v);",
       "51|8"},
      {"a method's names, warmed on the global object as its this, then run on its instance",
       u"var x = 1, s = 0; class K { var x = 100; function m() { return x; } function w(v) { x = v; } }"
       u" var k = new K(); var gm = k.m incontextof global, gw = k.w incontextof global;"
       u" for (var i = 0; i < 50; i++) { s += gm(); gw(2); } k.w(7); log(s + ',' + k.m() + ',' + x + ',' + gm());",
       "99,7,2,2"},
      {"a global property still runs its getter",
       u"var n = 0; property p { getter { return ++n; } } for (var i = 0; i < 50; i++) global.p; log(global.p);",
       "51"},
  };
  for (const Row &row : rows) {
    Outcome o = RunProgram(row.source);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
}

TEST(RxsGlobalLookup, AnElementReadAfterItsArrayVariableIsRemovedNamesTheVariable) {
  // The element reads bind the variable's name; once it is removed, the next one is refused as
  // a missing member, not served from the record it had.
  for (const char16_t *read : {u"s += a[k];", u"a[k] = 1;"}) {
    Outcome o = RunProgram(u"var a = [1, 2], s = 0;\nfor (var i = 0, k = 1; i < 50; i++) { s += a[k]; a[k] = 2; }\n"
                           u"delete global.a;\nfor (var i = 0, k = 1; i < 2; i++) " +
                           std::u16string(read));
    EXPECT_EQ(o.code, 1) << rxs2test::U8(read);
    EXPECT_NE(Joined(o.err).find("(4): Member \"a\" does not exist"), std::string::npos)
        << rxs2test::U8(read) << ": " << Joined(o.err);
  }
}

TEST(RxsGlobalLookup, InvalidatedGlobalRefusesWarmReadsAndWrites) {
  // The reads and writes of the loops bind their names to the global's records; once the
  // global is invalidated, the next one is refused at its line, not served from the record.
  for (const char16_t *last : {u"s = a;", u"var t = a;", u"a = 2;", u"a++;"}) {
    Outcome o = RunProgram(u"var a = 1, s = 0;\nfunction end() { invalidate global; }\n"
                           u"for (var i = 0; i < 50; i++) { s = s + a; a = a; s += a; }\nend();\n" +
                           std::u16string(last));
    EXPECT_EQ(o.code, 1) << rxs2test::U8(last);
    EXPECT_NE(Joined(o.err).find("(5): The object is already invalidated"), std::string::npos)
        << rxs2test::U8(last) << ": " << Joined(o.err);
  }
}

TEST(RxsGlobalLookup, TopLevelCodeOnAnotherThisReadsAndWritesItsMembers) {
  // Code compiled at the top level but run on an instance (a text run by `!` in a method) reads
  // and writes its names through a this-proxy over the instance: the instance's members, not the
  // global variables of the same names that the top level's own reads find by their records.
  struct Row {
    const char *name;
    std::u16string source;
    const char *log;
  } rows[] = {
      {"text run in a method",
       u"class A { var x = 1; function f() { ('x = x + 41;')!; return x; } }"
       u" var x = 'g'; var a = new A(); log(a.f()); log(x);",
       "42|g"},
      {"text run in a method, warm top-level reads first",
       u"class A { var n = 2; function f() { return ('n * 10 + n')!; } }"
       u" var n = 7, s = 0; for (var i = 0; i < 50; i++) s += n; var b = new A(); log(b.f()); log(s); log(('n')!);",
       "22|350|7"},
  };
  for (const Row &row : rows) {
    Outcome o = RunProgram(row.source);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
}

}  // namespace
