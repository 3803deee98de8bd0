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
  // Expected log lines joined with "|": two log calls giving "1void" and "4Integer" are written
  // "1void|4Integer". The row only borrows the pointer, so text that is not a literal must outlive
  // the ExpectLogs call that reads it.
  const char *log;
};

// Runs each row as a separate RunProgram call and checks the exit code as well as the log, so a
// program that printed the right lines and then failed still fails its row. Both checks are
// EXPECT, not ASSERT: one bad row does not hide the rows after it, and the row's name tells which
// one it was.
void ExpectLogs(const std::vector<LogRow> &rows) {
  for (const LogRow &row : rows) {
    Outcome o = RunProgram(row.source);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
}

TEST(RxsScriptClassInstances, ConstructorsSeeWhatACallByNameGives) {
  // Several results rule out a plausible wrong path. In the super class row a is 1 from A's body,
  // and B's constructor makes it 11; had A's constructor run as well, a would be 12. In the
  // replaced constructor row the first instance finishes the function it began and keeps n = 1,
  // while the second already gets 100. N(20) counts d from 20 down to 0, hence 21 instances, and
  // the caught messages "bad 0" to "bad 2" have five characters each, hence 15.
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

// A class body of fields makes every instance's members; from the second instance on it is
// not run but done as its steps: each row's instances must show what the first one shows.
TEST(RxsScriptClassInstances, EveryInstanceOfABodyOfFieldsGetsTheFirstOnesMembers) {
  // Script helper that lists an object's member names. It assigns the object's members into a
  // dictionary, then the dictionary into an array that holds names and values in turn, so stepping
  // by 2 picks out the names, each followed by a comma. The text depends on the order as well as
  // on the names, so keys(a) == keys(c) checks both.
  const std::u16string keys =
      u"function keys(o) { var d = %[]; (Dictionary.assign incontextof d)(o); var a = []; (Array.assign incontextof a)(d); var s = '';"
      u" for (var i = 0; i < a.count; i += 2) s += a[i] + ','; return s; }";
  // At least two instances are needed in a row, since the first one alone would only show the body
  // being run. In the first row get() strings the fields together: for a, 1, 2.5, t, 1 for the
  // null test, v = 0 and z = 3 give "12.5t103", and only b shows the 5 stored in its i. In the
  // property row neither the field's initial value nor the later b.p = 4 logs a "set" line,
  // because the field has taken the property's place in the instance.
  ExpectLogs({
      {"fields of every kind of constant, listed in one order",
       keys + u" class F { var i = 1, r = 2.5, s = 't', n = null, v, z = 1 + 2; function F(x) { v = x; }"
              u" function get() { return '' + i + r + s + (n === null) + v + z; } }"
              u" var a = new F(0), b = new F(1), c = new F(2); b.i = 5; log(a.get() + ',' + b.get() + ',' + c.get());"
              u" log(keys(a) == keys(c)); log(keys(c));",
       "12.5t103,52.5t113,12.5t123|1|F,n,r,get,v,z,s,i,"},
      {"a field over a method of its name",
       u"class M { function f() { return 'm'; } var f = 5; } var a = new M(), b = new M(); log(a.f + ',' + b.f);", "5,5"},
      {"a field of a property's name",
       u"class P { property p { getter { return 'g'; } setter(v) { log('set ' + v); } } var p = 3; }"
       u" var a = new P(), b = new P(); log(a.p + ',' + b.p); b.p = 4; log(b.p);",
       "3,3|4"},
      {"the class's name", u"class K { var x; } var a = new K(), b = new K(); log((a instanceof 'K') + ',' + (b instanceof 'K'));",
       "1,1"},
      {"a member the class gets after its first instance",
       u"class C { var x = 1; } var a = new C(); C.m = function() { return x + 1; }; var b = new C();"
       u" log(b.m() + ',' + typeof a.m);",
       "2,undefined"},
      {"a field's constant text shared, not changed by an instance",
       u"class T { var t = 'ab'; } var a = new T(); a.t += 'c'; var b = new T(); log(a.t + ',' + b.t);", "abc,ab"},
  });
}

// Once the body of fields has made an instance as its steps, later instances take what it
// made whole: each row makes several, changes some and the class between them, and every later
// instance must still show what a fresh run of the body gives.
TEST(RxsScriptClassInstances, LaterInstancesOfABodyOfFieldsStartAsTheBodyLeavesThem) {
  const std::u16string keys =
      u"function keys(o) { var d = %[]; (Dictionary.assign incontextof d)(o); var a = []; (Array.assign incontextof a)(d); var s = '';"
      u" for (var i = 0; i < a.count; i += 2) s += a[i] + ','; return s; }";
  // The loops make four or five instances so that rows go past the second one, which is still
  // built step by step. Changes to some instances must not show in the others: l[2] becomes "7abc"
  // and l[3] "abd", while l[4] keeps "ab" and the new e has 1, "ab", 0.5 and a void n. In the
  // class change row a keeps the old v, while b and c, made afterwards, use the new one. The last
  // "22" there is two results of 2 appended to text, not a sum.
  ExpectLogs({
      {"fields changed on one instance, texts appended to, others made after",
       u"class F { var i = 1, s = 'ab', r = 0.5, n; } var l = []; for (var k = 0; k < 5; k++) l[k] = new F();"
       u" l[2].i = 7; l[2].s += 'c'; l[3].s += 'd'; l[3].n = l[2]; var e = new F();"
       u" log(e.i + e.s + e.r + typeof e.n + ',' + l[2].i + l[2].s + ',' + l[3].s + ',' + l[4].s);",
       "1ab0.5void,7abc,abd,ab"},
      {"the same members in the same order as the first",
       keys + u" class G { var a = 1, b, c = 'c', d = 4; function f() { } function g() { } }"
              u" var x = new G(), y; for (var k = 0; k < 4; k++) y = new G(); y.b = 2;"
              u" log(keys(x) == keys(y)); log(keys(y)); log(y instanceof 'G');",
       "1|c,a,b,g,d,f,|1"},
      {"a class changed after later instances were made",
       u"class C { var x = 1; function v() { return 'v' + x; } } var a; for (var k = 0; k < 4; k++) a = new C();"
       u" C.v = function() { return 'w' + x; }; C.m = function() { return x + 1; }; var b = new C(), c = new C();"
       u" log(a.v() + b.v() + c.v() + ',' + typeof a.m + ',' + b.m() + c.m());",
       "v1w1w1,undefined,22"},
      {"methods, finalizers and constructors of later instances",
       u"class H { var n = 0, tag = 'h'; function H(k) { n = k; } function finalize() { log('fin ' + n + tag); } }"
       u" for (var k = 0; k < 4; k++) { var h = new H(k); h = void; }",
       "fin 0h|fin 1h|fin 2h|fin 3h"},
      {"a member deleted from one instance",
       u"class D { var p = 1, q = 2; } var l = []; for (var k = 0; k < 4; k++) l[k] = new D(); delete l[2].p;"
       u" var e = new D(); log(typeof l[2].p + ',' + e.p + e.q + l[3].p);",
       "undefined,121"},
  });
}

// A constructor that only stores its arguments and constants into fields is done as those
// stores from the second instance on: each row's later instances must get what a run gives.
TEST(RxsScriptClassInstances, ConstructorsOfStoresGiveWhatTheirRunGives) {
  // The leading ':' in the first row makes every + after it join text; without it the first three
  // values would add up to 3 instead of showing as "012". The missing second argument of new S(9)
  // must arrive as void, not as a value left from an earlier instance. A name that is a property
  // of the class must still go through its setter, once for each instance. In the last row m and
  // the F it holds are gone before make's result is logged, so "fin 0" precedes "x0".
  ExpectLogs({
      {"arguments and constants into fields, an argument missing",
       u"class S { var a, b, c, d; function S(x, y) { a = x; b = y; c = 'k'; d = null; } }"
       u" var l = []; for (var i = 0; i < 3; i++) l[i] = new S(i, [i]); var z = new S(9);"
       u" log(':' + l[0].a + l[1].a + l[2].a + l[2].b[0] + l[2].c + (l[2].d === null) + typeof z.b + z.a);",
       ":0122k1void9"},
      {"a name the instance lacks reaches the global object",
       u"var g = 0; class S { var a; function S(x) { a = x; g = x; } } for (var i = 0; i < 3; i++) new S(i); log(g);",
       "2"},
      {"a property of the class runs its setter",
       u"class P { property p { getter { return 'g'; } setter(v) { log('set ' + v); } } function P(x) { p = x; } }"
       u" for (var i = 0; i < 3; i++) new P(i);",
       "set 0|set 1|set 2"},
      {"a field holding an object",
       u"class H { var o = [], n; function H(x) { o = x; n = x; } } var h; for (var i = 0; i < 3; i++) h = new H(i);"
       u" log(h.o + h.n);",
       "4"},
      {"a field stored twice", u"class D { var a; function D(x) { a = x; a = 5; } } var s = 0;"
       u" for (var i = 0; i < 3; i++) { var d = new D(i); s += d.a; } log(s);",
       "15"},
      {"objects stored are held and let go of with the instance",
       u"class F { var n; function F(x) { n = x; } function finalize() { log('fin ' + n); } }"
       u" class N { var v, w; function N(x, y) { v = x; w = y; } }"
       u" function make(k) { var m = new N(new F(k), 'x'); return m.w; }"
       u" for (var i = 0; i < 3; i++) log(make(i) + i);",
       "fin 0|x0|fin 1|x1|fin 2|x2"},
  });
}

// What a class's instances share once found (whether one can find a "finalize" at its end,
// where a constructor's stores find their fields) must give way to every change a program makes
// to an instance or its class: each row changes one and must see what the change gives.
TEST(RxsScriptClassInstances, WhatInstancesOfAClassShareGivesWayToTheirChanges) {
  const std::u16string keys =
      u"function keys(o) { var d = %[]; (Dictionary.assign incontextof d)(o); var a = []; (Array.assign incontextof a)(d); var s = '';"
      u" for (var i = 0; i < a.count; i += 2) s += a[i] + ','; return s; }";
  // Finalizer rows change either one instance or the class, and the expected lines say who may
  // notice. Giving the class a finalize affects c and d, made afterwards, but not a and b;
  // deleting it leaves a and b with theirs, while c has none. In the two rows that give a single
  // instance a finalizer, its line is expected after "end".
  ExpectLogs({
      {"a finalizer given to one instance after it was made",
       u"class E { var t; function E(x) { t = x; } } var l = []; for (var i = 0; i < 4; i++) l[i] = new E(i);"
       u" l[2].finalize = function() { log('fin ' + t); }; l = void; var e = new E(9); e = void; log('end');",
       "end|fin 2"},
      {"a finalizer given to the class after instances were made",
       u"class E { var t; function E(x) { t = x; } } var a = new E(1), b = new E(2);"
       u" E.finalize = function() { log('fin ' + t); }; var c = new E(3), d = new E(4);"
       u" a = void; b = void; c = void; d = void; log('end');",
       "fin 3|fin 4|end"},
      {"a finalizer of the class taken away after instances were made",
       u"class E { var t; function E(x) { t = x; } function finalize() { log('fin ' + t); } }"
       u" var a = new E(1), b = new E(2); delete E.finalize; var c = new E(3); a = void; c = void; b = void;",
       "fin 1|fin 2"},
      {"a finalizer taken from the instance's own method",
       u"class E { var t; function E(x) { t = x; } function bye() { log('bye ' + t); } }"
       u" var a = new E(1), b = new E(2), c = new E(3); b.finalize = b.bye; a = void; b = void; c = void; log('end');",
       "end|bye 2"},
      {"members added and deleted in instances between the ones a constructor fills",
       u"var k = 0; class V { var pre = ++global.k; if (pre % 3 == 0) this.aa = 1; if (pre % 3 == 1) { this.bb = 2; this.cc = 3; }"
       u" var x, y, z; function V(a, b, c) { x = a; y = b; z = c; } } var s = '';"
       u" for (var i = 0; i < 7; i++) { var v = new V(i, i * 2, 'z' + i); delete v.x; v.q = i; s += typeof v.x + v.y + v.z + v.q + ','; }"
       u" var w = new V(7, 8, 9); log(s + w.x + w.y + w.z);",
       "undefined0z00,undefined2z11,undefined4z22,undefined6z33,undefined8z44,undefined10z55,undefined12z66,789"},
      {"fields sharing buckets, in the first instance's order",
       keys + u" class W { var a = 1, b = 2, c = 'c', d, e = 5, f, g, h = 'h';"
              u" function W(x, y) { d = x; g = y; } function finalize() { log('fin ' + d); } }"
              u" var first = new W(0, 'g'), later = [], s = ''; for (var k = 1; k < 5; k++) later[k] = new W(k, 'g' + k);"
              u" for (var k = 1; k < 5; k++) s += '' + (keys(later[k]) == keys(first)) + later[k].d + later[k].g + later[k].e + ',';"
              u" delete later[2].e; later[3].z = 26; log(s + keys(first)); log(keys(later[2]) + ';' + later[3].z);"
              u" first = void; later = void;",
       "11g15,12g25,13g35,14g45,e,c,h,a,W,g,b,d,f,finalize,|c,h,a,W,g,b,d,f,finalize,;26|fin 0|fin 1|fin 2|fin 3|fin 4"},
      {"three fields in one bucket, with a constructor and without one",
       keys + u" class T { var aa = 1, al = 2, ap = 3, ab = 4; function T(x) { ap = x; aa = -x; } } class U { var aa = 1, al = 2, ap = 3, ab = 4; }"
              u" var t0 = new T(0), u0 = new U(), s = '';"
              u" for (var k = 1; k < 4; k++) { var t = new T(k), u = new U(); s += '' + (keys(t) == keys(t0)) + (keys(u) == keys(u0)) + t.aa + t.al + t.ap + ','; }"
              u" log(s + keys(t0) + ';' + keys(u0));",
       "11-121,11-222,11-323,ab,T,ap,al,aa,;ab,ap,al,aa,"},
      {"fields of one class laid out differently in its instances",
       u"var k = 0; class L { if (++global.k % 2) { this.m0 = 0; this.m1 = 1; this.m2 = 2; this.m3 = 3; this.m4 = 4; this.m5 = 5; }"
       u" var a, b, c; function L(x) { a = x; b = x + 1; c = x + 2; } } var s = '';"
       u" for (var i = 0; i < 6; i++) { var o = new L(i * 10); s += '' + o.a + o.b + o.c + (typeof o.m5) + ','; } log(s);",
       "012Integer,101112undefined,202122Integer,303132undefined,404142Integer,505152undefined,"},
  });
}

// A method's this registers and proxy count the instance; they let go of it as the method
// returns, its finalizer running there when they held the last counts.
TEST(RxsScriptClassInstances, MethodsLetGoOfTheirThisAsTheyReturn) {
  // The position of each "fin" line matters as much as its presence. In the first row drop clears
  // the last variable naming the instance while still running, yet must return its 1 and have it
  // logged before the finalizer runs. In the third row a.f(4) adds 4, 2 and 0 to a and 3 and 1 to
  // b, leaving 6 and 4. The two instances hold each other, so the links are cut before a and b are
  // cleared.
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
  // The first row makes 50 instances in make and one in last. The + operands are taken from left
  // to right, so q has already been finalized when fins is read, giving 51. In the second row A.m
  // is deleted from the class while a exists, and a.m() must still work until run returns.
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
  // A separate row type, because these programs are expected to fail: it holds a time limit, an
  // exit code and the start of the first error in place of a log.
  struct Row {
    const char *name;
    std::u16string source;
    // Passed on to RunProgram. Only the constructor that loops for ever is given a limit, 50; the
    // other rows pass -1 and are expected to end through their own error.
    int64_t timeMs;
    // The rows expect 1 when a script error ends the program and 124 when the time limit stops it.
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
      // ASSERT here, unlike the EXPECT above, because the next line reads o.err[0], which must not
      // happen on an empty list. A failure leaves the test at once, so the remaining rows are not
      // run.
      ASSERT_FALSE(o.err.empty()) << row.name;
      // rfind with a start position of 0 can only match at the very beginning, so a result of 0
      // means that the line starts with the expected text.
      EXPECT_EQ(o.err[0].rfind(row.firstErr, 0), 0u) << row.name << ": " << o.err[0];
    }
  }
}

// An instance binds its class's methods as they are first reached: whatever it shows (its
// members, their order, its methods, a class changed after it was made) is as though it had
// copied them all when it was made. Each program compares an instance touched first with one
// listed at once, which lays out its whole table then, and with the order a copy made at once
// lists (the table's bucket order, chains in the order the members came).
TEST(RxsScriptClassInstances, MethodsBoundAsReachedShowAsACopyMadeAtOnce) {
  // Every row's source is put after this text. P has five fields, a constructor and seven further
  // methods, with sum reading fields and twice calling sum, so a row can reach one method through
  // another. The member set is tied to the order string below: adding, removing or renaming a
  // member here changes that order and the rows that spell it out.
  const std::u16string prelude =
      u"function keys(o) { var d = %[]; (Dictionary.assign incontextof d)(o); var a = []; (Array.assign incontextof a)(d); var s = '';"
      u" for (var i = 0; i < a.count; i += 2) s += a[i] + ','; return s; }"
      u" class P { var x = 1, y, u, v, w; function P(a) { y = a; } function sum() { return x + y; }"
      u" function twice() { return sum() * 2; } function name() { return 'p'; } function more() { }"
      u" function m5() { } function m6() { } function m7() { } }"
      u" function same(o) { return keys(o); }";
  // "same" in a row's lines stands for that order.
  const std::string copied = "w,y,u,m5,m6,P,name,m7,v,x,sum,more,twice,";
  // For q = new P(2), x is 1 and y is 2, so sum gives 3 and twice gives 6. Once q.sum returns
  // 'own', q.twice() must call that replacement, and 'own' * 2 counts as 0: "own", then 6 from the
  // untouched new P(5), then 0 make "own60". Where q and r are compared, keys(r) lays out r's
  // table before the change and q is left untouched until after it. In the Big row 19 + 0 + 16 + 1
  // is 36, and then 5 + 19 is 24, as the new m19 belongs to g alone.
  const LogRow rows[] = {
      {"listed at once", u"log(same(new P(1)));", "same"},
      {"a method called first, calling another", u"var q = new P(2); log(q.twice()); log(same(q));", "6|same"},
      {"a method read first", u"var q = new P(2); var f = q.sum; log(f()); log(same(q));", "3|same"},
      {"a field given first", u"var q = new P(2); q.y = 7; log(q.sum()); log(same(q));", "8|same"},
      {"a method replaced on one instance",
       u"var q = new P(2); q.sum = function() { return 'own'; }; log(q.sum() + (new P(5)).sum() + q.twice());"
       u" log(same(q));",
       "own60|same"},
      {"a member added",
       u"var q = new P(2), r = new P(2); keys(r); q.z = 1; r.z = 1; log(keys(q) == keys(r)); log(keys(q));",
       "1|w,y,u,m5,m6,P,name,m7,v,x,z,sum,more,twice,"},
      {"a method deleted",
       u"var q = new P(2), r = new P(2); keys(r); delete q.sum; delete r.sum; log(keys(q) == keys(r));"
       u" try { q.sum(); } catch (e) { log(e.message); }",
       "1|Member \"sum\" does not exist"},
      {"the class changed after the instance was made",
       u"var q = new P(2); P.sum = function() { return 'new'; }; log(q.sum() + (new P(1)).sum()); log(same(q));",
       "3new|same"},
      {"a super class's methods and the class's own",
       u"class B extends P { var w = 0; function B() { super.P(4); } function sum() { return 'b'; }"
       u" function other() { } } var b = new B(), c = new B(); keys(c); log(b.sum() + b.twice());"
       u" log(keys(b) == keys(c));",
       "b0|1"},
      {"a class of more members than an instance takes as a list",
       u"class Big { var f = 1;"
       u" function m0() { return 0; } function m1() { return 1; } function m2() { return 2; } function m3() { return 3; }"
       u" function m4() { return 4; } function m5() { return 5; } function m6() { return 6; } function m7() { return 7; }"
       u" function m8() { return 8; } function m9() { return 9; } function m10() { return 10; } function m11() { return 11; }"
       u" function m12() { return 12; } function m13() { return 13; } function m14() { return 14; } function m15() { return 15; }"
       u" function m16() { return 16; } function m17() { return 17; } function m18() { return 18; } function m19() { return 19; }"
       u" } var g = new Big(); log(g.m19() + g.m0() + g.m16() + g.f); g.m19 = 5; log(g.m19 + (new Big()).m19());",
       "36|24"},
      {"each instance its own table",
       u"var a = new P(1), b = new P(2); a.sum = 5; log(a.sum + ',' + b.sum() + ',' + b.twice());", "5,3,6"},
  };
  std::vector<LogRow> programs;
  // Owns the expected texts after substitution. The programs built below hold bare pointers into
  // these strings, so this vector must stay alive and unchanged until ExpectLogs has returned.
  std::vector<std::string> logs;
  for (const LogRow &row : rows) {
    std::string log = row.log;
    // Only the first "same" is replaced, so a row's log may hold it once: "6|same" becomes "6|"
    // followed by the whole order. A log without the word is used as it stands.
    if (const size_t at = log.find("same"); at != std::string::npos) log.replace(at, 4, copied);
    logs.push_back(log);
  }
  // A second loop, run only after logs is complete. Taking c_str() while logs still grew could
  // leave dangling pointers, since a reallocation moves the strings and a short string keeps its
  // characters inside the object itself.
  for (size_t i = 0; i < std::size(rows); ++i) programs.push_back({rows[i].name, prelude + rows[i].source, logs[i].c_str()});
  ExpectLogs(programs);
}

// A call by name keeps, at its site, where the class's list held the method it found last: each
// program calls through one site with no argument (the machine's own call) and through another
// with nine (the general call), which must agree, on receivers that change between the calls.
TEST(RxsScriptClassInstances, CallsByNameAtOneSiteFollowTheReceiver) {
  // call0 and call9 each contain one call site, which all receivers pass through in turn, so what
  // a site keeps from one receiver meets the next. An error is turned into text starting with
  // "E:", letting the remaining receivers still be tried. The function each logs a result once
  // when both ways agree and as "f!=g" when they do not, so a difference shows in the expected
  // line. A lists m before n and B the other way round, which puts m at different places.
  const std::u16string prelude =
      u"function call0(o) { try { return o.m(); } catch (e) { return 'E:' + e.message; } }"
      u" function call9(o) { try { return o.m(0, 0, 0, 0, 0, 0, 0, 0, 0); } catch (e) { return 'E:' + e.message; } }"
      u" function each(list) { var s = ''; for (var i = 0; i < list.count; i++) { var f = call0(list[i]),"
      u" g = call9(list[i]); s += (f === g ? f : f + '!=' + g) + ','; } return s; }"
      u" class A { var v = 1; function m() { return 'a' + v; } function n() { return 'an'; } }"
      u" class B { var w = 2; function n() { return 'bn'; } function m() { return 'b' + w; } }"
      u" class C extends A { var v = 3; function n() { return 'cn'; } }"
      u" var a = new A(), b = new B(), c = new A();";
  // The methods read a field, so a result shows which instance was used as well as which function:
  // a1 and b2 for plain instances, a3 for a C, whose v = 3 is seen by the m it takes from A. After
  // delete c.m the call must fail with the missing member error rather than fall back on the
  // class's m, and b, called in between, must still give b2. Replacing A.m reaches only instances
  // made later: a keeps "a1" between two results of "new".
  const LogRow rows[] = {
      {"two classes alternating, the method at another place in each list", u"log(each([a, b, a, b, c, new C()]));",
       "a1,b2,a1,b2,a1,a3,"},
      {"a method replaced on one instance between calls",
       u"log(each([a, c])); c.m = function() { return 'own'; }; log(each([a, c, a, c]));", "a1,a1,|a1,own,a1,own,"},
      {"a member over the method that is no function", u"log(each([a])); a.m = 5; log(each([a, c]));",
       "a1,|E:Not a function or invalid method/property type,a1,"},
      {"the method deleted", u"log(each([c])); delete c.m; log(each([c, b, c]));",
       "a1,|E:Member \"m\" does not exist,b2,E:Member \"m\" does not exist,"},
      {"an instance that gains a member", u"log(each([b])); b.extra = 1; b.w = 5; log(each([b, new B()]));",
       "b2,|b5,b2,"},
      {"the class's method replaced: later instances see it",
       u"log(each([a])); A.m = function() { return 'new'; }; log(each([new A(), a, new A(), b]));",
       "a1,|new,a1,new,b2,"},
      {"receivers that are no instance",
       u"var d = %[ m : function() { return 'dict'; } ]; log(each([a, d, 3, void, 'x', b]));",
       "a1,dict,E:Cannot convert the variable type ((int)3 to Object),E:Cannot convert the variable type (() to "
       "Object),E:Member \"m\" does not exist,b2,"},
  };
  std::vector<LogRow> programs;
  // The logs are string literals used unaltered, so their pointers can be copied directly without
  // a vector to own the texts.
  for (const LogRow &row : rows) programs.push_back({row.name, prelude + row.source, row.log});
  ExpectLogs(programs);
}

}  // namespace
