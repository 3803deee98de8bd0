// Reads and writes of members by a constant name: of this in a method, of an object in a
// register and of the global object. The machine reads and replaces a member that a read gives
// as itself in place; properties, members not there, invalidated objects and every other class
// take the object's own operation. Each program warms its accesses in a loop first.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "rxs2/core/rxs_string.h"
#include "rxs_test_objects.h"
#include "vm/program_run.h"

using namespace RXS;

namespace {

using rxs2program::Joined;
using rxs2program::Outcome;
using rxs2program::RunProgram;

TEST(RxsMemberAccess, InPlaceAccessesMatchTheObjectsOwn) {
  const std::u16string prelude =
      u"class P { var n = 0, s = 'a', o = null, list = [];"
      u" property twice { getter { return n * 2; } setter(v) { n = v \\ 2; } }"
      u" function step() { n = n + 1; s = s + n; return n; } function get(k) { return this[k]; }"
      u" function fromGlobal() { return top + 1; } function toGlobal(v) { top = v; } }"
      u" var top = 10; var p = new P(); var q = new P();";
  struct Row {
    const char *name;
    std::u16string source;
    const char *log;
  } rows[] = {
      {"members of this written and read in a method",
       u"for (var i = 0; i < 50; i++) p.step(); log(p.n + ':' + p.s.length);", "50:92"},
      {"members of an object in a register", u"var t = 0; for (var i = 0; i < 50; i++) { p.n = i; t += p.n; } log(t);",
       "1225"},
      {"another object's members stay apart", u"for (var i = 0; i < 50; i++) { p.n = i; q.n = -i; } log(p.n + q.n);",
       "0"},
      {"a property of this runs its getter and setter",
       u"var t = 0; for (var i = 0; i < 50; i++) { p.twice = i * 2; t += p.twice; } log(t + ':' + p.n);", "2450:49"},
      {"a name this lacks is the global object's", u"var t = 0; for (var i = 0; i < 50; i++) { p.toGlobal(i); t += p.fromGlobal(); }"
       u" log(t + ':' + top);", "1275:49"},
      {"object members read as themselves",
       u"for (var i = 0; i < 50; i++) { p.o = q; p.list.add(i); p.o.n = i; } log(p.o === q); log(q.n + ':' + p.list.count);",
       "1|49:50"},
      {"an object read from a member is counted as it is kept",
       u"p.o = global; var before = globalCount(); for (var i = 0; i < 50; i++) { var x = p.o; var y = p.o; x = 1; }"
       u" log(globalCount() - before);",
       "2"},
      {"an object read from an Array element is counted as it is kept",
       u"var list = [global, p, 1], x, y; var before = globalCount(); for (var i = 0; i < 50; i++) { x = list[0];"
       u" y = list[0]; x = list[1]; } log(globalCount() - before); log(x === p); log(list[-3] === global);",
       "1|1|1"},
      {"a method read as a member keeps its object",
       u"var m; for (var i = 0; i < 50; i++) m = p.step; p.n = 0; m(); log(p.n);", "1"},
      {"a member added and removed under warm reads",
       u"var t = 0; for (var i = 0; i < 50; i++) t += p.n; delete p.n; try { log(p.n); } catch (e) { log('gone'); }"
       u" p.n = 3; log(p.n + t);", "gone|3"},
      {"members that share buckets, each in turn deleted and given again",
       u"class W { var a0 = 0, a1 = 1, a2 = 2, a3 = 3, a4 = 4, a5 = 5, a6 = 6, a7 = 7, a8 = 8, a9 = 9, a10 = 10, a11 = 11; }"
       u" var t = 0; for (var d = 0; d < 12; d++) { var w = new W(); for (var i = 0; i < 3; i++) t += w.a0 + w.a11;"
       u" delete w['a' + d]; w['a' + d] = 100; t += w.a0 + w.a1 + w.a2 + w.a3 + w.a4 + w.a5 + w.a6 + w.a7 + w.a8 + w.a9"
       u" + w.a10 + w.a11; } log(t);",
       "2322"},
      {"an instance's own members of each kind read by name from a register",
       u"class Q { var n = 2, s = 'q', o = null, a = [5]; property twice { getter { return n * 2; } } }"
       u" var q = new Q(), t = 0, u = ''; for (var i = 0; i < 5; i++) { t += q.twice + q.n + q.a[0]; u += q.s; }"
       u" invalidate q; try { log(q.n); } catch (e) { log('invalid'); } log(t + u);",
       "invalid|55qqqqq"},
      {"a member turned into an object and back",
       u"for (var i = 0; i < 50; i++) p.n = i; p.n = [p.n]; log(p.n[0]); p.n = 'x'; p.n += 1; log(p.n);", "49|x1"},
      {"a top-level Array read by its name",
       u"var a = [1, 2, 3]; var t = 0; for (var i = 0; i < 50; i++) t += a[i % 3]; log(t); a = 'no'; log(a);",
       "99|no"},
      {"a Dictionary's members", u"var d = %[]; for (var i = 0; i < 50; i++) { d.k = i; d.k += 1; } log(d.k);", "50"},
      // Compound assignments to members by name, on each kind the machine changes in place and
      // on the kinds it leaves to the object.
      {"compound assignments to a top-level variable",
       u"var s = 0, r = 1.0, b = 0; for (var i = 0; i < 50; i++) { s += i; s -= 1; s *= 1; r *= 1.5; r -= 0.25; b |= i;"
       u" b &= 0x3f; b ^= 1; } log(s + ':' + (r > 1e8) + ':' + b);",
       "1175:1:62"},
      {"their results used", u"var s = 0, t = 0; for (var i = 0; i < 50; i++) t += (s += 2); log(s + ':' + t);",
       "100:2550"},
      {"an integer and a real, a text and an octet",
       u"var s = 1, t = 'x', o = <% 01 %>; for (var i = 0; i < 3; i++) { s += 0.5; t += i; t -= 0; } o += <% 02 %>;"
       u" log(s + ':' + t + ':' + o.length);",
       "2.5:3:2"},
      {"a compound assignment to a property runs its getter and setter",
       u"for (var i = 0; i < 50; i++) { p.twice = 4; p.twice += 2; } log(p.n + ':' + p.twice);", "3:6"},
      {"++ and -- on members",
       u"var c = 0, r = 0.5; for (var i = 0; i < 50; i++) { c++; ++c; c--; r++; p.n++; --p.n; p.n++; }"
       u" log(c + ':' + r + ':' + p.n); log(p.n++ + ':' + ++p.n + ':' + p.n-- + ':' + p.n);"
       u" p.n = 'x'; p.n++; log(p.n);",
       "50:50.5:50|50:52:52:51|1"},
      {"fields made as instances are made, over a base's field and method",
       u"class B { var a = 1, t = 'b'; function f() { return 'f'; } } class D extends B { var a = 2, f = 3; }"
       u" var s = ''; for (var i = 0; i < 3; i++) { var d = new D(); s += d.a + d.t + d.f; } log(s);",
       "2b32b32b3"},
      {"a compound assignment to a member of this", u"for (var i = 0; i < 50; i++) p.step(); p.n *= 2; p.n -= 1;"
       u" log(p.n);", "99"},
      // A temporary register holds an Array or instance, then a number: its counts go with it,
      // the last one running the finalizer there.
      {"a temporary that held an instance or an Array, then a number",
       u"class F { var n; function F(k) { n = k; } function finalize() { log('fin' + n); } }"
       u" var f = new F(1), a = [4, 5], t = 0; for (var i = 0; i < 3; i++) { t += f.n + a[1]; var y = f; y = 7; }"
       u" log(t); f = void; log('end'); var z = (new F(2)).n + (new F(3)).n; log(z);",
       "18|fin1|end|fin2|5|fin3"},
      // An Array's count property read by name, as the loop's test reads it.
      {"an Array's count and length as it grows and shrinks",
       u"var a = [1, 2, 3], t = ''; for (var i = 0; i < a.count; i++) { if (a.count < 6) a.add(i); t += a.length + ','; }"
       u" a.count = 1; log(t + a.count); a.pop(); log(a.count);",
       "4,5,6,6,6,6,1|0"},
      {"a count member deleted, then given again",
       u"var a = [1]; log(a.count); delete a.count; try { log(a.count); } catch (e) { log(e.message); }"
       u" a.count = 5; log(a.count + ':' + [1, 2].count);",
       "1|Member \"count\" does not exist|5:2"},
      {"names read by turns from Arrays that hold their class's members uncopied, then copied",
       u"var a = [1, 2], b = [3], t = ''; for (var i = 0; i < 4; i++) { t += a.count + b.length + ':' + typeof a.add"
       u" + typeof b.count + ','; a.add(i); var c = [a]; t += c.count; } a.extra = 1; t += a.count; delete b.length;"
       u" try { t += b.length; } catch (e) { t += 'gone'; } t += b.count; log(t);",
       "3:ObjectInteger,14:ObjectInteger,15:ObjectInteger,16:ObjectInteger,16gone1"},
      {"counts of a constant Array, an Array in a method and one bound to another",
       u"var k = (const) [1, 2]; class R { function c(x) { return x.count; } } var r = new R(); var b = [1, 2, 3];"
       u" var c = (b incontextof k); log(k.count + ':' + r.c(b) + ':' + c.count + ':' + r.c(c));",
       "2:3:3:3"},
      // A text's length by name, as the loop's test reads it; a name of six units that is not
      // it still fails as the text's own read fails.
      {"a text's length as it grows, an empty text's, and a name a text lacks",
       u"var s = '', t = ''; for (var i = 0; i < 4; i++) { s += 'ab'; t += s.length + ','; } var e = '';"
       u" for (var i = 0; i < 3; i++) t += e.length; var w = 'abc'; w = w.length; log(t + w); var m = '';"
       u" for (var i = 0; i < 2; i++) { try { m += s.lenght; } catch (x) { m += x.message; } } log(m);",
       "2,4,6,8,0003|Member \"lenght\" does not existMember \"lenght\" does not exist"},
  };
  for (const Row &row : rows) {
    Outcome o = RunProgram(prelude + row.source);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
  // An invalidated object refuses a read and a write after many that passed.
  for (const char16_t *access : {u"log(p.n);", u"p.n = 1;"}) {
    Outcome o = RunProgram(prelude + u"for (var i = 0; i < 50; i++) { p.n = i; p.n; } invalidate p; " + access);
    EXPECT_EQ(o.code, 1) << rxs2test::U8(std::u16string(access));
  }
}

// A number or null read by name over a register that holds a reference: the element or holder
// the register held (p = items[i]; p.time), the null a test against null left there, an object
// held nowhere else. Each program reads the same members by a computed key too (the object's own
// read) and logs the finalizers, so a count taken too often shows as a finalizer run early, one
// not taken as a finalizer that never runs, and a copy made after the last count went as a
// wrong value.
TEST(RxsMemberAccess, NumbersAndNullReadOverAHeldObjectKeepItsCounts) {
  const std::u16string prelude =
      u"class E { var time, next = null; function E(t) { time = t; } function finalize() { log('fin' + time); } }";
  struct Row {
    const char *name;
    std::u16string source;
    const char *log;
  } rows[] = {
      {"elements of an Array read, then a number of each over its register",
       u"function run() { var items = [new E(1), new E(2)], t = 0, u = 0; for (var i = 0; i < 50; i++) {"
       u" var e = items[i % 2]; t += items[i % 2].time; e = e.time; u += e; } log(t + ':' + u + ':' + items[0]['time']); }"
       u" run(); log('end');",
       "75:75:1|fin2|fin1|end"},
      {"a member read over the register of its own holder, in a method",
       u"class H { var e; function H() { e = new E(3); } function run() { var t = 0; for (var i = 0; i < 20; i++)"
       u" { var x = e; x = x.time; t += x; } return t; } } function run() { var h = new H(); log(h.run() + ':'"
       u" + h.e['time']); } run(); log('end');",
       "60:3|fin3|end"},
      {"a walk down a chain to its null end, each node held by the one before",
       u"function run() { var head = new E(1); head.next = new E(2); head.next.next = new E(3); var n = 0, p;"
       u" for (var k = 0; k < 20; k++) { p = head; while (p !== null) { n += p.time; p = p.next; } }"
       u" log(n + ':' + (p === null)); } run(); log('end');",
       "120:1|fin1|fin2|fin3|end"},
      {"a walk that drops each node as it steps off it: the next one read over the last count",
       u"function run() { var p = new E(1); p.next = new E(2); p.next.next = new E(3); var n = 0;"
       u" while (p !== null) { n += p.time; p = p.next; } log(n); } run(); log('end');",
       "fin1|6|fin2|fin3|end"},
      {"a number over a register that holds a Dictionary, held elsewhere too and held there alone",
       u"function run() { var d = %[], t = 0; d['e'] = new E(1); for (var i = 0; i < 20; i++) { var x = d;"
       u" t += x['e'].time; x = 2; t += x; } log(t); } run(); function last() { var x = %[]; x['e'] = new E(2);"
       u" x = 3; log(x); } last(); log('end');",
       "60|fin1|fin2|3|end"},
      {"an Array's count read by a loop's test over the element its body read, and over a last count",
       u"function run() { var items = [new E(1), new E(2), new E(3)], t = 0; for (var k = 0; k < 10; k++)"
       u" for (var i = 0; i < items.count; i++) { var e = items[i]; t += e.time; } log(t); } run();"
       u" function last() { var items = [5, 6, 7], t = 0; for (var i = 0; i < items.count; i++) t += (new E(i)).time;"
       u" log(t); } last(); log('end');",
       "60|fin1|fin2|fin3|fin0|fin1|fin2|3|end"},
      {"null tested, then a number over it",
       u"function run() { var e = new E(4), t = 0; for (var i = 0; i < 20; i++) { var x = e.next; if (x === null)"
       u" x = e.time; t += x; } log(t); } run(); log('end');",
       "80|fin4|end"},
      {"the last holder's member read over it: the value copied before the finalizer runs",
       u"var t = 0; for (var i = 0; i < 3; i++) { var p = new E(i + 5); p = p.time; t += p; log(t); }"
       u" var q = new E(9); q = q.next; log(q === null); function f(k) { var p = new E(k); p = p.time; log(p);"
       u" var q = new E(k + 1); q = q.next; log(q === null); var r = new E(k + 2); return r.time; } log(f(20));",
       "fin5|5|fin6|11|fin7|18|fin9|1|fin20|20|fin21|1|fin22|22"},
  };
  for (const Row &row : rows) {
    Outcome o = RunProgram(prelude + row.source);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
}

// Elements that hold objects (rows of a grid, instances of a list, Dictionaries, functions)
// read by an integer key over every kind of register: what the register held is let go of at
// the read (a last count runs its finalizer there, after the element is taken), the element is
// counted as it is kept, and keys past either end, Arrays bound to another object and
// invalidated Arrays read as the Array's own read reads them.
TEST(RxsMemberAccess, ObjectElementsReadOverEachKindOfRegister) {
  const std::u16string prelude =
      u"class E { var time; function E(t) { time = t; } function finalize() { log('fin' + time); } }";
  struct Row {
    const char *name;
    std::u16string source;
    const char *log;
  } rows[] = {
      {"rows of a grid, each read over the row before",
       u"function run() { var grid = [], t = 0; for (var r = 0; r < 3; r++) { var line = []; for (var c = 0; c < 3; c++)"
       u" line[c] = r * 3 + c; grid[r] = line; } for (var k = 0; k < 20; k++) for (var r = 0; r < 3; r++)"
       u" { var line = grid[r]; t += line[r]; } log(t + ':' + grid[2][1]); } run(); log('end');",
       "240:7|end"},
      {"instances read over the same one, another one, a number, a text and a Dictionary",
       u"function run() { var items = [new E(1), new E(2)], t = 0; var x = 5, y = 'text', z = %[];"
       u" for (var i = 0; i < 20; i++) { var e = items[i % 2]; e = items[i % 2]; t += e.time; x = items[0];"
       u" y = items[1]; z = items[0]; t += x.time + y.time + z.time; x = 5; y = 'text'; z = %[]; } log(t); }"
       u" run(); log('end');",
       "110|fin1|fin2|end"},
      {"an element read over the last count of the register's object",
       u"function run() { var items = [new E(1)]; var e = new E(2); e = items[0]; log(e.time); e = new E(3);"
       u" e = items[-1]; log(e.time); } run(); log('end');",
       "fin2|1|fin3|1|fin1|end"},
      {"a number and a text read over the last count of the register's object",
       u"function run() { var a = [1, 'two']; for (var i = 0; i < 3; i++) { var e = new E(i); e = a[0];"
       u" log(e); var f = new E(i + 10); f = a[1]; log(f); } } run(); log('end');",
       "fin0|1|fin10|two|fin1|1|fin11|two|fin2|1|fin12|two|end"},
      {"a number and a text read over an instance the Array holds too",
       u"function run() { var a = [new E(1), 5, 'six'], t = ''; for (var i = 0; i < 3; i++) { var x = a[0]; x = a[1];"
       u" t += x; x = a[0]; x = a[2]; t += x; } log(t); } run(); log('end');",
       "5six5six5six|fin1|end"},
      {"an Array read into its own register",
       u"function run() { var a = [[new E(4)]]; for (var i = 0; i < 3; i++) { var b = [a]; b = b[0]; a = b; }"
       u" a = a[0]; log(a[0].time + ':' + a.count); a = a[0]; log(a.time); } run(); log('end');",
       "4:1|4|fin4|end"},
      {"keys past either end, and elements that are Dictionaries and functions",
       u"function f() { return 'f'; } function run() { var a = [%[ 'k' => 7 ], f, new E(5)], s = '';"
       u" for (var i = 0; i < 3; i++) { var d = a[0]; var g = a[1]; var e = a[-1]; var v = a[3]; var w = a[-4];"
       u" s += d['k'] + g() + e.time + typeof v + typeof w + ','; } log(s); } run(); log('end');",
       "7f5voidvoid,7f5voidvoid,7f5voidvoid,|fin5|end"},
      {"an Array bound to another Array, whose elements it reads, and one invalidated under warm reads",
       u"function run() { var k = [new E(7)], a = [new E(6)], b = (a incontextof k), t = 0; for (var i = 0; i < 5; i++)"
       u" { var e = b[0]; t += e.time; e = a[0]; t += e.time; } log(t); invalidate a;"
       u" try { var x = a[0]; log('read'); } catch (err) { log('invalid'); } } run(); log('end');",
       "65|invalid|fin7|fin6|end"},
  };
  for (const Row &row : rows) {
    Outcome o = RunProgram(prelude + row.source);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
}

// An element read into a variable whose read's temporary the next statement writes over (var s
// = shelves[i] in a walk) goes straight into the variable: the element is counted there as the
// copy counts it, what the variable held is let go of where the copy let go of it (a last count's
// finalizer at the copy), and the Array's other holders come and go as before.
TEST(RxsMemberAccess, ElementsReadStraightIntoVariablesKeepTheirCounts) {
  const std::u16string prelude =
      u"class E { var time; function E(t) { time = t; } function finalize() { log('fin' + time); } }";
  struct Row {
    const char *name;
    std::u16string source;
    const char *log;
  } rows[] = {
      {"the Array's count let go of after the copy, the variable's the last",
       u"function run() { var items = [new E(1), new E(2), new E(3)], t = 0; for (var i = 0; i < 3; i++)"
       u" { var e = items[i]; t += e.time; items[i] = null; log('read' + e.time); } log(t); } run(); log('end');",
       "read1|fin1|read2|fin2|read3|6|fin3|end"},
      {"the Array itself let go of while the variable holds an element",
       u"function run() { var items = [new E(4), new E(5)], e; for (var i = 0; i < 2; i++) { e = items[i];"
       u" var t = e.time; } items = null; log('dropped'); log(e.time); } run(); log('end');",
       "fin4|dropped|5|fin5|end"},
      {"over the variable's own Array, a text, a Dictionary and a number, and the same instance again",
       u"function run() { var items = [new E(6), 7, 'eight', new E(9)], x = items, s = '';"
       u" for (var k = 0; k < 2; k++) { x = items; for (var i = 0; i < 4; i++) { x = items[i]; var n = i;"
       u" s += (i == 0 || i == 3 ? x.time : x) + ','; } x = %[]; x = items[3]; s += x.time + ';'; }"
       u" log(s); } run(); log('end');",
       "6,7,eight,9,9;6,7,eight,9,9;|fin6|fin9|end"},
      {"a method's walk of an Array it is handed, the instance kept past the walk",
       u"class W { var best; function W() { best = null; } function walk(list) { var top = 0;"
       u" for (var i = 0; i < list.count; i++) { var e = list[i]; if (e.time > top) { top = e.time; best = e; } }"
       u" return top; } } function run() { var w = new W(), a = [new E(2), new E(3), new E(8)];"
       u" log(w.walk(a) + w.walk(a)); a = null; log(w.best.time); } run(); log('end');",
       "16|fin2|fin3|8|fin8|end"},
  };
  for (const Row &row : rows) {
    Outcome o = RunProgram(prelude + row.source);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
}

// Elements of a member's Array (a member of this, a top-level variable) read into a variable
// whose read's temporary is written over later go straight into the variable: each element is
// counted there as the copy counts it, what the variable held is let go of where the copy let go
// of it (a last count's finalizer at the copy, as a ring's slot read and then replaced), and
// the Array's other holders come and go as before.
TEST(RxsMemberAccess, ElementsOfAMembersArrayReadStraightIntoVariablesKeepTheirCounts) {
  const std::u16string prelude =
      u"class E { var time; function E(t) { time = t; } function finalize() { log('fin' + time); } }";
  struct Row {
    const char *name;
    std::u16string source;
    const char *log;
  } rows[] = {
      {"a method's walk that clears each slot it read, a member stepped on the way",
       u"class D { var items, seen = 0; function D(n) { items = []; for (var i = 0; i < n; i++) items.push(new E(i + 1)); }"
       u" function walk() { for (var i = 0; i < items.count; i++) { var e = items[i]; var t = e.time; items[i] = null;"
       u" seen++; log('read' + t); } log('walked' + seen); } } var d = new D(3); d.walk(); log('end');",
       "read1|fin1|read2|fin2|read3|walked3|fin3|end"},
      {"the same instance in three slots, numbers, a text and a Dictionary, walked twice",
       u"class D { var items; function D(a, b) { items = [a, a, 3, 'four', %[], a, b]; }"
       u" function walk() { var n = 0; for (var i = 0; i < items.count; i++) { var e = items[i]; var k = i; n++; }"
       u" return n; } } var d = new D(new E(1), new E(2)); log(d.walk() + d.walk()); d.items = void; log('end');",
       "14|fin1|fin2|end"},
      {"a ring's slots read, then replaced, in a method",
       u"class R { var ring; function R() { ring = [new E(1), new E(2)]; } function turn(k) {"
       u" for (var i = 0; i < 4; i++) { var slot = i % 2; var old = ring[slot]; var t = old.time;"
       u" ring[slot] = new E(k + i); log('old' + t); } } }"
       u" var r = new R(); r.turn(10); log('turned'); r = void; log('end');",
       "old1|fin1|old2|fin2|old10|fin10|old11|fin11|turned|end|fin12|fin13"},
      {"a top-level Array's elements over the variable's own Array, a text, a Dictionary and a number",
       u"var items = [new E(6), 7, 'eight', new E(9)]; function run() { var s = '', x = items;"
       u" for (var k = 0; k < 2; k++) { x = items; for (var i = 0; i < items.count; i++) { x = items[i]; var n = i;"
       u" s += (i == 0 || i == 3 ? x.time : x) + ','; } x = %[]; x = items[3]; s += x.time + ';'; } return s; }"
       u" log(run()); items = void; log('dropped'); log('end');",
       "6,7,eight,9,9;6,7,eight,9,9;|fin6|dropped|end|fin9"},
  };
  for (const Row &row : rows) {
    Outcome o = RunProgram(prelude + row.source);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
}

// A walk over an Array of objects (a top-level variable, a member of this, a local, an
// argument) whose variable holds the object read the round before: the variable's object is
// replaced by the element where both are instances or Arrays held as themselves and the old one
// is held elsewhere too; every other pair, and an old object whose count there is its last (its
// finalizer at the copy), takes the copy's own path. The finalizers show each count.
TEST(RxsMemberAccess, ObjectElementsReadIntoAVariableOverTheRoundBeforesObject) {
  const std::u16string prelude =
      u"class E { var time; function E(t) { time = t; } function finalize() { log('fin' + time); } }";
  struct Row {
    const char *name;
    std::u16string source;
    const char *log;
  } rows[] = {
      {"a function's count over a top-level Array, the last element kept in the variable past the loop",
       u"function make(n) { var a = []; for (var i = 0; i < n; i++) a.push(new E(i % 3 + 1)); return a; }"
       u" var rs = make(4); function count(t) { var n = 0, r;"
       u" for (var j = 0; j < rs.count; j++) { r = rs[j]; if (r.time == t) n++; } log('last' + r.time); return n; }"
       u" log(count(1) + count(3)); rs.pop(); log('popped'); rs = void; log('end');",
       "last1|last1|3|fin1|popped|fin1|fin2|fin3|end"},
      {"a method's walk of its member: the same instance in a row, Arrays among the instances",
       u"class P { var items; function P(a) { items = [a, a, [1, 2], a, [3], a, [4, 5, 6]]; items[3] = new E(2); }"
       u" function walk() { var s = ''; for (var i = 0; i < items.count; i++) { var x = items[i];"
       u" s += (x instanceof 'Array' ? 'a' + x.count : 'e' + x.time) + ','; } return s; }"
       u" function drop() { items[0] = void; items[1] = void; log('cleared'); items = void; } }"
       u" function make() { return new P(new E(1)); } var p = make(); log(p.walk() + p.walk()); p.drop(); log('end');",
       "e1,e1,a2,e2,a1,e1,a3,e1,e1,a2,e2,a1,e1,a3,|cleared|fin2|fin1|end"},
      {"instances over a Dictionary, a text, a number, null and a function, and those over instances",
       u"function f() {} function make() { return [new E(1), %[k: 1], new E(2), 'text', new E(3), 7, new E(4), null,"
       u" new E(5), f, new E(6)]; } var xs = make(); function walk() { var s = ''; for (var i = 0; i < xs.count; i++) {"
       u" var x = xs[i]; s += (x instanceof 'E' ? x.time : typeof x) + ','; } return s; } log(walk()); log(walk());"
       u" xs = void; log('end');",
       "1,Object,2,String,3,Integer,4,Object,5,Object,6,|1,Object,2,String,3,Integer,4,Object,5,Object,6,|"
       "fin1|fin2|fin3|fin4|fin5|fin6|end"},
      {"the variable's own last count let go of at the first read, each slot replaced after its read",
       u"function make() { return [new E(1), new E(2), new E(3)]; } var rs = make(); function run() { var r = new E(99);"
       u" for (var j = 0; j < rs.count; j++) { r = rs[j]; log('at' + r.time); rs[j] = new E(10 + j); }"
       u" log('kept' + r.time); } run(); log('ran'); rs = void; log('end');",
       "fin99|at1|fin1|at2|fin2|at3|kept3|fin3|ran|fin10|fin11|fin12|end"},
      {"a top-level walk, its variable and Array both top-level",
       u"function make() { return [new E(4), new E(5), new E(6)]; } var ps = make(), total = 0;"
       u" for (var d = 0; d < 3; d++) { for (var j = 0; j < ps.count; j++) { var r = ps[j]; total += r.time; } }"
       u" log(total); ps = void; log('end');",
       "45|fin4|fin5|end|fin6"},
      {"a local Array of instances, Arrays and others walked twice, the last element kept past the walks",
       u"function run() { var a = new E(1), xs = [a, a, [1, 2], new E(2), 'text', %[], a, null, 7, new E(3)], s = '', x;"
       u" for (var k = 0; k < 2; k++) for (var i = 0; i < xs.count; i++) { x = xs[i];"
       u" s += (x instanceof 'E' ? x.time : typeof x) + ','; } a = void; xs = void; log(s); log('kept' + x.time); }"
       u" run(); log('end');",
       "fin2|fin1|1,1,Object,2,String,Object,1,Object,Integer,3,1,1,Object,2,String,Object,1,Object,Integer,3,|kept3|fin3|end"},
      {"numbers over the instances the round before read, in a local Array and in a member's",
       u"var freed = 0; class F { function finalize() { freed++; } } function make() { var a = [];"
       u" for (var i = 0; i < 20; i++) { a.push(new F()); a.push(i); } return a; }"
       u" class P { var items; function P() { items = make(); } function walk() { var x;"
       u" for (var i = 0; i < items.count; i++) { x = items[i]; var n = i; } items = void; log('items ' + x + ' ' + freed); } }"
       u" function run() { var xs = make(), x; for (var i = 0; i < xs.count; i++) { x = xs[i]; var n = i; } xs = void;"
       u" log('xs ' + x + ' ' + freed); } run(); (new P()).walk(); log('end');",
       "xs 19 20|items 19 40|end"},
      {"an argument's ring of slots read, then replaced, over the variable's last count",
       u"function turn(ring) { var old = new E(99); for (var i = 0; i < 4; i++) { var slot = i % 2; old = ring[slot];"
       u" var t = old.time; ring[slot] = new E(10 + i); log('old' + t); } log('kept' + old.time); }"
       u" function make() { return [new E(1), new E(2)]; } function run() { var ring = make(); turn(ring); log('turned'); }"
       u" run(); log('end');",
       "fin99|old1|fin1|old2|fin2|old10|fin10|old11|kept11|fin11|turned|fin12|fin13|end"},
  };
  for (const Row &row : rows) {
    Outcome o = RunProgram(prelude + row.source);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
}

// A member tested at once against another register where it stands (h.owner == a in a walk):
// what the temporary held before is let go of there, as the read let go of it, and the member's
// object keeps only the counts its holders give it, so each finalizer runs where it ran with
// the read and the compare one by one.
TEST(RxsMemberAccess, MembersComparedWhereTheyStandKeepEveryCount) {
  const std::u16string prelude =
      u"class E { var time; function E(t) { time = t; } function finalize() { log('fin' + time); } }"
      u" class H { var owner, n; function H(o, k) { owner = o; n = k; } function finalize() { log('finH' + n); } }";
  struct Row {
    const char *name;
    std::u16string source;
    const char *log;
  } rows[] = {
      {"a walk's compare of each element's member, the holders let go of after",
       u"function run() { var a = new E(1), b = new E(2), hs = [new H(a, 1), new H(b, 2), new H(a, 3)], c = 0, h;"
       u" for (var i = 0; i < hs.count; i++) { h = hs[i]; if (h.owner == a) c++; }"
       u" log(c); hs = null; log('hs'); h = null; log('h'); b = null; log('b'); a = null; log('a'); } run(); log('end');",
       "2|finH1|finH2|hs|h|fin2|b|a|finH3|fin1|end"},
      {"a method's walk of a member's Array, which its loop's test leaves in the temporary",
       u"class W { var hs; function W(list) { hs = list; } function count(a) { var c = 0;"
       u" for (var i = 0; i < hs.count; i++) { var h = hs[i]; if (h.owner == a) c++; } return c; } }"
       u" function run() { var a = new E(1), w = new W([new H(a, 1), new H(new E(2), 2), new H(a, 3)]);"
       u" log(w.count(a)); w = null; log('w'); a = null; log('a'); } run(); log('end');",
       "2|w|a|finH1|finH2|finH3|fin2|fin1|end"},
      {"a member's number against a number, and a member compared after its holder's last count",
       u"function run() { var h = new H(new E(7), 3), c = 0; for (var i = 0; i < 5; i++) { if (h.n < i) c++; }"
       u" var o = h.owner; h = null; log('h ' + c); if (o.time == 7) log('seven'); o = null; log('o'); }"
       u" run(); log('end');",
       "finH3|h 1|seven|fin7|o|end"},
      {"a member deleted, then its holder invalidated, between compares of it",
       u"function run() { var h = new H(new E(1), 4), c = 0; for (var i = 0; i < 3; i++) { if (h.n == 4) c++; }"
       u" log(c); delete h.n; try { if (h.n == 4) log('still'); else log('gone ' + typeof h.n); }"
       u" catch (e) { log('refused'); } h.n = 4; invalidate h; try { if (h.n == 4) log('still'); else log('no'); }"
       u" catch (e) { log('refused'); } } run(); log('end');",
       "3|refused|finH4|fin1|refused|end"},
      {"members and other names compared inside with",
       u"var x = 4; function run() { var h = new H(null, 4), c = 0; with (h) { for (var i = 0; i < 3; i++) {"
       u" if (.n == x) c++; if (x == 4) c += 10; } } log(c); h.n = 5; with (h) { if (.n == x) log('same'); else log('apart'); }"
       u" h = null; } run(); log('end');",
       "33|apart|finH5|end"},
  };
  for (const Row &row : rows) {
    Outcome o = RunProgram(prelude + row.source);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
}

// Elements of a member's Array of instances (a top-level variable, a member of this) read for
// one of their members and stored, where the Array's register is written over before it is read
// again: the Array is left where the member holds it, and what the register held before is let
// go of at the read as before; a store over an element's last count runs its finalizer at the
// store, as before.
TEST(RxsMemberAccess, ElementsOfAMembersArrayReadAndStoredOverOtherObjects) {
  const std::u16string prelude =
      u"class E { var time; function E(t) { time = t; } function finalize() { log('fin' + time); } }";
  struct Row {
    const char *name;
    std::u16string source;
    const char *log;
  } rows[] = {
      {"over another Array, over the last count of an instance",
       u"var items = [new E(1), new E(2), new E(3)], others = [7, 8, 9], t = 0;"
       u" for (var i = 0; i < 3; i++) { var o = others[i]; t += items[i].time; var n = (new E(10 + i)).time;"
       u" t += items[i].time + n; log(t); } items = void; log('end');",
       "fin10|12|fin11|27|fin12|45|fin1|fin2|end|fin3"},
      {"an insertion sort of instances by a member",
       u"var xs = [new E(5), new E(3), new E(9), new E(1), new E(7)];"
       u" for (var i = 1; i < xs.count; i++) { var v = xs[i], j = i - 1;"
       u" while (j >= 0 && xs[j].time > v.time) { xs[j + 1] = xs[j]; j--; } xs[j + 1] = v; }"
       u" var s = ''; for (var i = 0; i < xs.count; i++) s += xs[i].time + ','; log(s); xs = void; log('end');",
       "1,3,5,7,9,|fin1|fin3|fin5|fin9|end|fin7"},
      {"a heap of instances in a method: elements moved up and down, the last slot cleared",
       u"class H { var items = [], size = 0; function push(e) { var i = size++; items[i] = e; while (i > 0) {"
       u" var parent = (i - 1) \\ 2; var p = items[parent]; if (p.time <= e.time) break; items[i] = p; i = parent; }"
       u" items[i] = e; } function pop() { var top = items[0]; var last = items[--size]; var i = 0; while (true) {"
       u" var child = i * 2 + 1; if (child >= size) break; var c = items[child];"
       u" if (child + 1 < size && items[child + 1].time < c.time) { child++; c = items[child]; }"
       u" if (c.time >= last.time) break; items[i] = c; i = child; } items[i] = last; items[size] = void; return top; } }"
       u" var h = new H(); for (var k = 0; k < 6; k++) h.push(new E((k * 7) % 6)); var s = '';"
       u" while (h.size > 0) s += h.pop().time; log(s + ':' + h.items.count); h = void; log('end');",
       "fin0|fin1|fin2|fin3|fin4|fin5|012345:6|end"},
      {"stores over the last count of an element, at a key and at a made key",
       u"var xs = [new E(1), new E(2), new E(3)]; for (var i = 0; i < 2; i++) { xs[i] = new E(10 + i); log('at' + i); }"
       u" for (var i = 0; i < 2; i++) { xs[i + 1] = xs[i]; log('made' + i); } log(xs[2].time); xs = void; log('end');",
       "fin1|at0|fin2|at1|fin11|made0|fin3|made1|10|end|fin10"},
      {"void stored over an element held elsewhere too, then over its last count",
       u"var ys = [new E(4), new E(5)], keep = ys[0]; for (var i = 0; i < 2; i++) { ys[i] = void; log('void' + i); }"
       u" log(ys.count); keep = void; log('end');",
       "void0|fin5|void1|2|end|fin4"},
  };
  for (const Row &row : rows) {
    Outcome o = RunProgram(prelude + row.source);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
}

// A member read of an element at once (list[i].v, board[j].score): read from an instance the
// Array holds as the same read of the element in a variable reads it, at one site over holders
// of every kind, with the finalizers of elements replaced after the read at the same places.
TEST(RxsMemberAccess, MembersOfElementsMatchTheElementsOwnRead) {
  const std::u16string prelude =
      u"class A { var v, next = null; function A(x) { v = x; } function finalize() { log('fin' + v); } }"
      u" function at(list, i) { try { return list[i].v; } catch (e) { return 'E:' + e.message; } }"
      u" function plain(o) { try { return o.v; } catch (e) { return 'E:' + e.message; } }"
      u" function each(list) { var s = ''; for (var i = 0; i <= list.count; i++) { for (var w = 0; w < 3; w++)"
      u" at(list, i); var f = at(list, i), g = plain(list[i]); s += (f === g ? f : f + '!=' + g) + ','; }"
      u" return s; }";
  struct Row {
    const char *name;
    std::u16string source;
    const char *log;
  } rows[] = {
      {"instances holding numbers, texts and void, then past the end",
       u"log(each([new A(1), new A('t'), new A(void), new A(2.5)]));",
       "1,t,,2.5,E:Cannot convert the variable type (() to Object),|fin1|fint|fin|fin2.5"},
      {"holders that are no instance",
       u"log(each([%[v: 'dict'], [1], 3, 'x', null]));",
       "dict,E:Member \"v\" does not exist,E:Cannot convert the variable type ((int)3 to Object),"
       "E:Member \"v\" does not exist,E:Accessing to nullptr object,"
       "E:Cannot convert the variable type (() to Object),"},
      {"an instance that lost the member, an invalidated one",
       u"class B { var v; function B(x) { v = x; } } var a = new B(4), c = new B(5); log(each([a, c]));"
       u" delete a.v; invalidate c; log(each([a, c]));",
       "4,5,E:Cannot convert the variable type (() to Object),|E:Member \"v\" does not exist,"
       "E:The object is already invalidated,E:Cannot convert the variable type (() to Object),"},
      {"a member holding an instance, read on",
       u"var a = new A(1); a.next = new A(2); var xs = [a], t = 0; for (var i = 0; i < 5; i++) t += xs[0].next.v;"
       u" log(t); xs = a = void; log('end');", "10|end|fin1|fin2"},
      {"a top-level Array's elements replaced after each read",
       u"var xs = [new A(1), new A(2)], t = 0; for (var i = 0; i < 4; i++) { t += xs[i % 2].v;"
       u" xs[i % 2] = new A(10 + i); log(t); } xs = void; log('end');",
       "fin1|1|fin2|3|fin10|13|fin11|24|end|fin12|fin13"},
      {"a local Array's elements replaced after each read",
       u"function run() { var xs = [new A(1), new A(2)], t = 0; for (var i = 0; i < 4; i++) { t += xs[i % 2].v;"
       u" xs[i % 2] = new A(10 + i); log(t); } log('out'); } run(); log('end');",
       "fin1|1|fin2|3|fin10|13|fin11|24|out|fin12|fin13|end"},
  };
  for (const Row &row : rows) {
    Outcome o = RunProgram(prelude + row.source);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
}

// A method's own members read by name come through its this-proxy; the machine reads them in
// place only where the proxy's first object is a class instance, valid, with the member: any
// other this (an Array, a Dictionary, an instance given by incontextof) and any name it lacks
// read as the proxy itself reads them.
TEST(RxsMemberAccess, MembersReadThroughThisMatchTheProxysOwnRead) {
  const std::u16string prelude =
      u"class M { var n = 3, s = 'm', o = null; property twice { getter { return n * 2; } }"
      u" function sum() { var t = 0; for (var i = 0; i < 20; i++) t += n; return t; }"
      u" function text() { var t = ''; for (var i = 0; i < 3; i++) t += s + count; return t; }"
      u" function both() { return twice + ':' + typeof sum + ':' + (o === null); }"
      u" function finish() { var t = n; invalidate this; return t + n; } }"
      u" var count = 'G', n = 100; var m = new M(), k = new M(); k.n = 7;"
      u" function outside() { var t = 0; for (var i = 0; i < 20; i++) t += n; return t; }";
  struct Row {
    const char *name;
    std::u16string source;
    const char *log;
  } rows[] = {
      {"numbers, texts, properties and methods of this", u"log(m.sum() + ':' + m.text() + ':' + m.both());",
       "60:mGmGmG:6:Object:1"},
      {"another instance of the class", u"m.sum(); log(k.sum() + ':' + (m.sum incontextof k)());", "140:140"},
      {"a Dictionary and an Array as this",
       u"m.sum(); var d = %[n: 5, s: 'd']; var a = [1, 2]; log((m.sum incontextof d)() + ':' + (m.text incontextof d)()"
       u" + ':' + (m.text incontextof %[s: 'e', count: 9])() + ':' + (m.sum incontextof a)()); try { (m.text incontextof a)(); } catch (e) { log(e.message); }",
       "100:ddd:e9e9e9:2000|Member \"s\" does not exist"},
      {"a function bound to the global object", u"m.sum(); log(outside());", "2000"},
      {"an object member kept by a method's read, then let go of",
       u"class F { function finalize() { log('fin'); } } class H { var f; function H() { f = new F(); }"
       u" function take() { var x; for (var i = 0; i < 5; i++) x = f; f = void; log('kept'); return x; } }"
       u" function run() { var got = (new H()).take(); log('back'); got = void; log('dropped'); } run(); log('end');",
       "kept|back|dropped|fin|end"},
  };
  for (const Row &row : rows) {
    Outcome o = RunProgram(prelude + row.source);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
  // An instance invalidated by its own method refuses the method's next read of a member.
  Outcome o = RunProgram(prelude + u"m.sum(); try { m.finish(); log('read'); } catch (e) { log('refused'); }");
  EXPECT_EQ(o.code, 0) << Joined(o.err);
  EXPECT_EQ(Joined(o.log), "refused");
  // A this that is no custom object at all (a host's function object): its reads are its own,
  // then the global object's.
  o = RunProgram(prelude + u"m.sum(); log((m.sum incontextof plain)());", -1,
                 false, [](tRXS *engine) {
                   tRXSVariant f = rxs2test::MakeFunction([](tRXSVariant *, int32_t, tRXSVariant **, iRXSDispatch2 *) {
                     return int32_t(RXS::Ok);
                   });
                   engine->GetGlobal()->PropSet(MemberFlag::MemberEnsure, u"plain", nullptr, &f, engine->GetGlobal());
                 });
  EXPECT_EQ(o.code, 0) << Joined(o.err);
  EXPECT_EQ(Joined(o.log), "2000");
}

// One read, one write and one increment by a constant name, each at one site (a function's, and
// a method's on this), warmed on one holder and then given others, must agree with the read by
// a computed key (the object's own read) of the same member on each.
TEST(RxsMemberAccess, AccessesAtOneSiteFollowTheHolder) {
  const std::u16string prelude =
      u"function get(o) { try { return o.v; } catch (e) { return 'E:' + e.message; } }"
      u" function key(o) { try { return o['v']; } catch (e) { return 'E:' + e.message; } }"
      u" function put(o, x) { try { o.v = x; return key(o); } catch (e) { return 'E:' + e.message; } }"
      u" function bump(o) { try { o.v++; o.v += 2; return key(o); } catch (e) { return 'E:' + e.message; } }"
      u" function each(list) { var s = ''; for (var i = 0; i < list.count; i++) { var o = list[i];"
      u" for (var w = 0; w < 3; w++) get(o); var f = get(o), g = key(o); s += (f === g ? f : f + '!=' + g) + ','; }"
      u" return s; }"
      u" class A { var v = 1; function own() { return v; } function setOwn(x) { v = x; return v; } }"
      u" class B { var w = 2, x = 3, v = 'b'; }"
      u" class C extends A { var c0, c1, c2, c3, c4, c5, c6, c7, c8, c9; function C() { v = 'c'; } }"
      u" class P { property v { getter { return 'got'; } setter(x) { log('set ' + x); } } }"
      u" var a = new A(), b = new B(), c = new C(), a2 = new A();";
  struct Row {
    const char *name;
    std::u16string source;
    const char *log;
  } rows[] = {
      {"instances of classes that keep the member at other places, alternating",
       u"log(each([a, b, a, c, b, a2, c]));", "1,b,1,c,b,1,c,"},
      {"an instance that gains members between two reads, the member then behind them",
       u"log(each([a])); for (var k = 0; k < 12; k++) a['m' + k] = k; a.v = 9; log(each([a, a2, a]));",
       "1,|9,1,9,"},
      {"an instance that loses the member between two reads, then gets it again",
       u"log(each([a])); delete a.v; log(each([a, a2])); a.v = 'back'; log(each([a, a2]));",
       "1,|E:Member \"v\" does not exist,1,|back,1,"},
      {"a member that is a property at the same site",
       u"log(each([a, new P(), a])); log(put(new P(), 5)); log(bump(a));", "1,got,1,|set 5|got|4"},
      {"holders that are no instance at the same site",
       u"log(each([a, %[v: 'dict'], [1], 3, 'x', a]));",
       "1,dict,E:Member \"v\" does not exist,E:Cannot convert the variable type ((int)3 to Object),"
       "E:Member \"v\" does not exist,1,"},
      {"an invalidated instance after warm reads", u"log(each([c])); invalidate c; log(each([c, a]));",
       "c,|E:The object is already invalidated,1,"},
      {"writes and increments at one site on each kind",
       u"var t = ''; for (var i = 0; i < 3; i++) t += put(a, i) + put(b, 'x' + i) + put(c, i * 10) + ',';"
       u" log(t); log(bump(a) + ':' + bump(c) + ':' + bump(%[v: 1]) + ':' + bump(b)); delete a.v;"
       u" log(put(a, 7) + ':' + get(a));",
       "0x00,1x110,2x220,|5:23:4:3|7:7"},
      {"a method's own member through this, the method's site on two classes' instances",
       u"var t = ''; for (var i = 0; i < 3; i++) t += a.own() + c.own() + a2.setOwn(i) + c.setOwn('s' + i) + ',';"
       u" log(t); delete a.v; try { a.own(); } catch (e) { log(e.message); } log(a2.own() + c.own());",
       "1c0s0,1s01s1,1s12s2,|Member \"v\" does not exist|2s2"},
  };
  for (const Row &row : rows) {
    Outcome o = RunProgram(prelude + row.source);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
}

// Methods, classes and nested functions take the process's record of their name as members:
// calls by name, from a register and on this, find each one as a call by its text finds it,
// with methods enough to share buckets, names in any script, overrides and replacements.
TEST(RxsMemberAccess, MembersMadeFromDeclarationsAreFoundByTheirNames) {
  const std::u16string prelude =
      u"class Many { function m0() { return 0; } function m1() { return 1; } function m2() { return 2; }"
      u" function m3() { return 3; } function m4() { return 4; } function m5() { return 5; }"
      u" function m6() { return 6; } function m7() { return 7; } function m8() { return 8; }"
      u" function m9() { return 9; } function m10() { return 10; } function m11() { return 11; }"
      u" function \u540d\u524d() { return 100; } function all() { return m0() + m11() + \u540d\u524d(); } }"
      u" class A { function f() { return 1; } function g() { return f() * 10; } class Inner { function h() { return 7; } } }"
      u" class B extends A { function f() { return 2; } }"
      u" function outer(x) { function inner(y) { return y * 2; } return inner(x) + 1; }";
  struct Row {
    const char *name;
    std::u16string source;
    const char *log;
  } rows[] = {
      {"every method of a class of many, by name and on this",
       u"var m = new Many(), t = 0; for (var i = 0; i < 3; i++) t += m.m0() + m.m1() + m.m2() + m.m3() + m.m4() + m.m5()"
       u" + m.m6() + m.m7() + m.m8() + m.m9() + m.m10() + m.m11() + m.\u540d\u524d() + m['m' + i]();"
       u" log(t + ':' + m.all() + ':' + typeof m.m5);",
       "501:111:Object"},
      {"an override, the base's caller and a class inside a class",
       u"var b = new B(), a = new A(); log(b.f() + ':' + b.g() + ':' + a.g() + ':' + (new A.Inner()).h());", "2:20:10:7"},
      {"a function inside a function", u"log(outer(4) + ':' + outer(5));", "9:11"},
      {"a method replaced on an instance, then deleted",
       u"var m = new Many(); m.m3(); m.m3 = function() { return -3; }; log(m.m3()); delete m.m3;"
       u" try { log(m.m3()); } catch (e) { log('gone'); }",
       "-3|gone"},
      {"a method replaced on its class", u"var m = new Many(); m.m4(); Many.m4 = function() { return 44; };"
       u" log((new Many()).m4() + ':' + m.m4());", "44:4"},
  };
  for (const Row &row : rows) {
    Outcome o = RunProgram(prelude + row.source);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
}

// Methods called by their names, on an object in a register and on this, run in the machine's
// own frames with this and the this-proxy their own call would give.
TEST(RxsMemberAccess, MethodsCalledByNameMatchTheirOwnCall) {
  const std::u16string prelude =
      u"class C { var n = 0, name = 'c';"
      u" function C(s) { name = s; } function me() { return this; } function add(k) { n += k; return n; }"
      u" function twice(k) { add(k); return add(k); } function depth(k) { return k == 0 ? n : depth(k - 1) + 1; }"
      u" function fail(k) { if (k == 0) throw new Exception('at the bottom'); return fail(k - 1); }"
      u" function swap() { add = function(k) { return 'replaced'; }; return add(1); }"
      u" function useGlobal() { return helper(n); } function self() { var s = this; return s.name; }"
      u" function fewer(a, b) { return typeof b; } }"
      u" function helper(v) { return 'h' + v; } var p = new C('p'), q = new C('q');";
  struct Row {
    const char *name;
    std::u16string source;
    const char *log;
  } rows[] = {
      {"this is the object called", u"var t = 0; for (var i = 0; i < 50; i++) t += p.me() === p; log(t);", "50"},
      {"members of this through methods calling methods",
       u"for (var i = 0; i < 50; i++) { p.twice(1); q.add(2); } log(p.n + ':' + q.n);", "100:100"},
      {"recursion of a method past the loop's own frames",
       u"var t = 0; for (var i = 0; i < 20; i++) t += p.depth(i); log(t);", "190"},
      {"an exception through methods called in the loop",
       u"for (var i = 0; i < 3; i++) try { p.fail(9); } catch (e) { log(e.message); }",
       "at the bottom|at the bottom|at the bottom"},
      {"the nesting limit", u"try { p.depth(100000); } catch (e) { log(e.message); }", "Script calls nested too deeply"},
      {"a method a global function calls", u"for (var i = 0; i < 50; i++) p.add(1); log(p.useGlobal());", "h50"},
      {"a method replaced during its own call", u"log(p.swap()); log(p.add(1)); log(q.add(1));",
       "replaced|replaced|1"},
      {"a method read off another object", u"var m = q.add; for (var i = 0; i < 50; i++) m(1); log(q.n + ':' + p.n);",
       "50:0"},
      {"this in a register", u"var t = ''; for (var i = 0; i < 3; i++) t += q.self(); log(t);", "qqq"},
      {"methods of objects made for the call",
       u"var t = ''; for (var i = 0; i < 3; i++) t += (new C('t')).add(2) + (new C('u')).me().name; log(t);", "2u2u2u"},
      {"fewer arguments than declared", u"log(p.fewer(1)); log(p.fewer(1, 'x', 3));", "void|String"},
      {"a missing method", u"try { p.nothing(); } catch (e) { log(e.message); }",
       "Member \"nothing\" does not exist"},
  };
  for (const Row &row : rows) {
    Outcome o = RunProgram(prelude + row.source);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
  // An instance of many methods (each a closure over it) lets go of every one as it goes.
  std::u16string many = u"var gone = 0; class M { var v = 1; function finalize() { gone++; }";
  for (int i = 0; i < 20; ++i) many += u" function m" + RXS::tRXSString(std::to_string(i)).ToU16() + u"() { return v; }";
  many += u" } function make() { for (var i = 0; i < 5; i++) { var m = new M(); m.m19(); } } make(); log(gone);";
  Outcome manyMethods = RunProgram(many);
  EXPECT_EQ(manyMethods.code, 0) << Joined(manyMethods.err) << Joined(manyMethods.out);
  EXPECT_EQ(Joined(manyMethods.log), "5");
  // Twelve methods of one instance share its table's buckets: each call by name, cold and once
  // bound, reaches the method of its own name.
  std::u16string each = u"class N { var v = 1;";
  std::u16string calls, expected;
  for (int i = 0; i < 12; ++i) {
    const std::u16string n = RXS::tRXSString(std::to_string(i)).ToU16();
    each += u" function m" + n + u"() { return " + n + u"; }";
    calls += u" s += n.m" + n + u"() + ',';";
    expected += n + u",";
  }
  each += u" } var n = new N(), s = ''; for (var r = 0; r < 3; r++) {" + calls + u" s += '|'; } log(s);";
  Outcome eachMethod = RunProgram(each);
  EXPECT_EQ(eachMethod.code, 0) << Joined(eachMethod.err);
  EXPECT_EQ(Joined(eachMethod.log), rxs2test::U8(expected + u"|" + expected + u"|" + expected + u"|"));
  // An error's report names the method where it stands.
  Outcome o = RunProgram(prelude + u"for (var i = 0; i < 3; i++) p.add(1); p.add(null.x);");
  EXPECT_EQ(o.code, 1);
}

// An Array's own push, pop and add called by name run the Array's functions straight from the
// call: what each gives and leaves must be what the method's own call gives, warm or cold.
TEST(RxsMemberAccess, AnArraysEndMethodsCalledByNameMatchTheirOwnCall) {
  struct Row {
    const char *name;
    std::u16string source;
    const char *log;
  } rows[] = {
      {"a stack in a function: results of push, pop and add, pop of an empty Array",
       u"function f() { var s = [], t = ''; for (var i = 0; i < 4; i++) t += s.push(i * 2) + ',';"
       u" t += s.push(7, 8) + ':' + s.add(9) + ':'; while (s.count > 0) t += s.pop() + ' ';"
       u" return t + typeof s.pop() + ':' + s.count; } log(f()); log(f());",
       "1,2,3,4,6:6:9 8 7 6 4 2 0 void:0|1,2,3,4,6:6:9 8 7 6 4 2 0 void:0"},
      {"results dropped, the count and the methods read by name between",
       u"var a = [], t = ''; for (var i = 0; i < 6; i++) { a.push(i); a.add(i); if (i % 2) a.pop();"
       u" t += a.count + typeof a.push + a.length + ','; } log(t + a.join(''));",
       "2Object2,3Object3,5Object5,6Object6,8Object8,9Object9,001223445"},
      {"objects pushed and popped go when the last holder lets go",
       u"class F { var n; function F(k) { n = k; } function finalize() { log('fin' + n); } }"
       u" function g() { var s = []; for (var i = 0; i < 3; i++) s.push(new F(i)); var x = s.pop(); log(x.n);"
       u" x = 0; log('dropped'); s.pop(); log('popped'); return s.count; } log(g());",
       "2|fin2|dropped|fin1|popped|fin0|1"},
      {"the result into the register that holds the Array",
       u"function h(a) { var t = ''; for (var i = 0; i < 2; i++) { var b = [a[i]]; b = b.pop(); t += b.count; }"
       u" var c = [5]; c = c.push(6); return t + c; } log(h([[1, 2], [3]]));",
       "212"},
      {"a push of its own after warm calls, then the Array's again elsewhere",
       u"var a = [], t = ''; for (var i = 0; i < 50; i++) a.push(i); a.push = function(v) { return 'own' + v; };"
       u" t += a.push(1) + ':' + a.count + ':'; var b = []; for (var i = 0; i < 3; i++) b.push(i); log(t + b.count);",
       "own1:50:3"},
      {"an Array with a member of its own pushes and pops as the Array",
       u"var a = [1]; a.extra = 1; var t = ''; for (var i = 0; i < 3; i++) t += a.push(i) + ':' + a.pop() + ',';"
       u" log(t + a.count);",
       "2:0,2:1,2:2,1"},
      {"pushes and pops of an Array bound to another object",
       u"var k = [1], b = [2, 3], c = (b incontextof k), t = ''; for (var i = 0; i < 3; i++) t += c.push(i) + c.pop();"
       u" log(t + ':' + b.count + ':' + k.count);",
       "345:2:1"},
  };
  for (const Row &row : rows) {
    Outcome o = RunProgram(row.source);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
  // add with nothing to add raises as its own call does, warm or cold.
  for (const char16_t *source : {u"var a = []; a.add();", u"var a = []; for (var i = 0; i < 50; i++) a.add(i); a.add();"}) {
    Outcome o = RunProgram(source);
    EXPECT_EQ(o.code, 1) << rxs2test::U8(std::u16string(source));
  }
}

// Stores by a constant name find the member a read by the same record finds, wherever the
// table keeps it: fields that share buckets, members deep in a chain, a member made under a
// key made at run time (another record of the same text). Every member is read back by a
// computed key (the object's own read); `a.count` of an Array in a register is checked against
// the Array's own read the same way.
TEST(RxsMemberAccess, StoresAndCountsByNameMatchTheObjectsOwnRead) {
  const std::u16string prelude =
      u"class W { var f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11;"
      u" function fill(x) { f0 = x; f1 = x + 1; f2 = x + 2; f3 = x + 3; f4 = x + 4; f5 = x + 5; f6 = x + 6;"
      u" f7 = x + 7; f8 = x + 8; f9 = x + 9; f10 = x + 10; f11 = 's' + x; } }"
      u" function all(o, prefix, n) { var s = ''; for (var k = 0; k < n; k++) s += o[prefix + k] + ','; return s; }";
  struct Row {
    const char *name;
    std::u16string source;
    const char *log;
  } rows[] = {
      {"a method's stores into twelve fields that share buckets",
       u"var w = new W(), v = new W(); for (var i = 0; i < 20; i++) { w.fill(i); v.fill(-i); }"
       u" log(all(w, 'f', 12)); log(all(v, 'f', 12));",
       "19,20,21,22,23,24,25,26,27,28,29,s19,|-19,-18,-17,-16,-15,-14,-13,-12,-11,-10,-9,s-19,"},
      {"stores through a register into fields that share buckets",
       u"var w = new W(); for (var i = 0; i < 20; i++) { w.f2 = i; w.f9 = i * 2; w.f11 = 't' + i; w.f6 = w.f2 + w.f9; }"
       u" log(all(w, 'f', 12));",
       ",,19,,,,57,,,38,,t19,"},
      {"members deep in the chains of a small table, stored at one site",
       u"var o = new W(); for (var k = 0; k < 40; k++) o['m' + k] = k;"
       u" for (var i = 0; i < 20; i++) { o.m0 = i; o.m7 = i + 1; o.m23 = i + 2; o.m39 = o.m23 + o.m0; }"
       u" var s = 0; for (var k = 0; k < 40; k++) s += o['m' + k]; log(o.m0 + ':' + o.m7 + ':' + o.m23 + ':' + o.m39 + ':' + s);",
       "19:20:21:40:811"},
      {"a member made under a key made at run time, then stored by its constant name",
       u"var o = new W(), k = 'g' + 'x'; o[k] = 1; for (var i = 0; i < 20; i++) o.gx = i; log(o[k] + ':' + o.gx);"
       u" o.hx = 'c'; for (var i = 0; i < 20; i++) o['h' + 'x'] = i; o.hx = o.hx + 1; log(o['hx']);",
       "19:19|20"},
      {"counts of Arrays read in a register, as the Array's own read gives them",
       u"var a = [], t = ''; for (var i = 0; i < 30; i++) { a.push(i); if (a.count != a['count']) t += 'x'; }"
       u" a.count = 3; var b = [7, 8], c = (b incontextof a); log(t + a.count + ':' + a['count'] + ':' + c.count + ':'"
       u" + c['count'] + ':' + [].count);",
       "3:3:2:2:0"},
  };
  for (const Row &row : rows) {
    Outcome o = RunProgram(prelude + row.source);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
}

// `hide(object, name)`: the member given the hidden flag, as a host's registration gives it.
int32_t HideMember(tRXSVariant *, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *) {
  if (numparams < 2 || params[0]->Type() != tRXSVariant::kObject) return InvalidParam;
  iRXSDispatch2 *o = params[0]->Object();
  const tRXSString name = params[1]->AsStringValue();
  tRXSVariant value;
  if (o->PropGet(0, name.c_str(), nullptr, &value, o) < 0) return InvalidParam;
  return o->PropSet(MemberFlag::MemberEnsure | MemberFlag::HiddenMember, name.c_str(), nullptr, &value, o);
}

// Each program twice: its members named by constants (`$n` written `.n`, `@n` a method's bare
// `n`), read and written in the loop's own steps, and named by keys made at run time (`[key('n')]`,
// `this[key('n')]`), which take the objects' own reads and writes. Both must log the same, and
// the pinned log: values, errors, finalizers and what a walk of the visible members finds.
TEST(RxsMemberAccess, InstanceMembersByConstantNamesMatchTheirReadsByMadeKeys) {
  const std::u16string prelude =
      u"function key(s) { return ('#' + s).substring(1); }"
      u" class B { var base = 3; }"
      u" class P extends B { var n = 0, s = 'a', o = null;"
      u" property twice { getter { return @n * 2; } setter(v) { @n = v \\ 2; } }"
      u" function bump(k) { @n = @n + k; @s = @n; return @n + @base; } function put(v) { @n = v; } }"
      u" class F { var id; function F(k) { id = k; } function finalize() { log('fin' + id); } }"
      u" class W { var a0 = 0, a1 = 1, a2 = 2, a3 = 3, a4 = 4, a5 = 5, a6 = 6, a7 = 7, a8 = 8, a9 = 9, a10 = 10, a11 = 11; }"
      u" var top = new P();\n";
  struct Row {
    const char *name;
    std::u16string source;
    const char *log;
  } rows[] = {
      {"numbers of an instance in a local, its base's field among them",
       u"var p = new P(), t = 0; for (var i = 0; i < 40; i++) { p$n = p$n + i; t += p$n + p$base; } log(t + ':' + p$n);",
       "10780:780"},
      {"a top-level instance's members from a function",
       u"function f(i) { top$n = i; return top$n * 2 + top$base; } var t = 0; for (var i = 0; i < 40; i++) t += f(i);"
       u" log(t + ':' + top$n);",
       "1680:39"},
      {"this's own members in a method, through its proxy",
       u"var p = new P(), t = 0; for (var i = 0; i < 40; i++) t += p.bump(i); log(t + ':' + p$s + ':' + typeof p$s);",
       "10780:780:Integer"},
      {"a member's kind changing under the reads and writes",
       u"var p = new P(), t = ''; for (var i = 0; i < 12; i++) { var v = p$s; t += typeof v + ',';"
       u" p$s = i % 3 == 0 ? 'x' + i : i; if (i % 4 == 0) p$s = [i]; if (i % 4 == 1) p$s = p$s + 0.5; p$o = i; p$o = null; }"
       u" log(t + p$s + ':' + (p$o === null));",
       "String,Object,Real,Integer,String,Object,Real,String,Integer,Object,String,Integer,11:1"},
      {"numbers read over registers holding objects, the holder's own among them",
       u"var p = new P(), t = 0; for (var i = 0; i < 40; i++) { p$n = i; var x = new F(i); x = p$n; var y = p; y = y$n;"
       u" t += x + y; } log(t);",
       "fin0|fin1|fin2|fin3|fin4|fin5|fin6|fin7|fin8|fin9|fin10|fin11|fin12|fin13|fin14|fin15|fin16|fin17|fin18|fin19|"
       "fin20|fin21|fin22|fin23|fin24|fin25|fin26|fin27|fin28|fin29|fin30|fin31|fin32|fin33|fin34|fin35|fin36|fin37|fin38|"
       "fin39|1560"},
      {"a property's getter and setter",
       u"var p = new P(), t = 0; for (var i = 0; i < 40; i++) { p$twice = i * 2; t += p$twice + p$n; } log(t);", "2340"},
      {"fields that share buckets",
       u"var w = new W(), t = 0; for (var i = 0; i < 20; i++) { w$a3 = w$a3 + 1; w$a11 = w$a0 + w$a11 + i; w$a6 = i;"
       u" t += w$a1 + w$a2 + w$a3 + w$a4 + w$a5 + w$a6 + w$a7 + w$a8 + w$a9 + w$a10 + w$a11; } log(t);",
       "2930"},
      {"a member deleted and given again, then the instance invalidated",
       u"var p = new P(), t = 0; for (var i = 0; i < 40; i++) t += p$n + i; delete p$n; try { t += p$n; } catch (e) {"
       u" log(e.message); } for (var i = 0; i < 40; i++) p$n = i; log(t + p$n); invalidate p; try { p$n = 1; } catch (e) {"
       u" log(e.message); } try { log(p$n); } catch (e) { log(e.message); }",
       "Member \"n\" does not exist|819|The object is already invalidated|The object is already invalidated"},
      {"null and a number as holders",
       u"var z = null, k = 1, m = ''; for (var i = 0; i < 3; i++) { try { m += z$n; } catch (e) { m += e.message + ','; }"
       u" try { z$n = i; } catch (e) { m += e.message + ','; } try { m += k$n; } catch (e) { m += e.message + ','; } }"
       u" log(m);",
       "Accessing to nullptr object,Accessing to nullptr object,Cannot convert the variable type ((int)1 to Object),"
       "Accessing to nullptr object,Accessing to nullptr object,Cannot convert the variable type ((int)1 to Object),"
       "Accessing to nullptr object,Accessing to nullptr object,Cannot convert the variable type ((int)1 to Object),"},
      {"a hidden member written by its name is shown again",
       u"var p = new P(), q = new P(); hide(p, 'n'); hide(q, 'n'); var a = [], b = [], c = []; a.assign(p);"
       u" for (var i = 0; i < 40; i++) { var v = p$n; p$n = v + i; q.put(i); } b.assign(p); c.assign(q);"
       u" log((b.count - a.count) + ':' + (c.count - a.count) + ':' + p$n + ':' + q$n);",
       "2:2:780:39"},
  };
  auto hide = [](tRXS *engine) {
    auto *f = new tRXSNativeClassMethod(HideMember);
    tRXSVariant v;
    v.SetObject(f, nullptr);
    f->Release();
    engine->GetGlobal()->PropSet(MemberFlag::MemberEnsure, u"hide", nullptr, &v, engine->GetGlobal());
  };
  auto written = [](std::u16string source, bool byKey) {
    for (size_t at = 0; (at = source.find_first_of(u"$@", at)) != std::u16string::npos;) {
      size_t end = at + 1;
      while (end < source.size() && (std::isalnum(int(source[end])) != 0)) ++end;
      const std::u16string name = source.substr(at + 1, end - at - 1);
      std::u16string with;
      if (source[at] == u'$') with = byKey ? u"[key('" + name + u"')]" : u"." + name;
      else with = byKey ? u"this[key('" + name + u"')]" : name;
      source.replace(at, end - at, with);
      at += with.size();
    }
    return source;
  };
  for (const Row &row : rows) {
    Outcome byName = RunProgram(written(prelude + row.source, false), -1, false, hide);
    Outcome byKey = RunProgram(written(prelude + row.source, true), -1, false, hide);
    EXPECT_EQ(byName.code, 0) << row.name << ": " << Joined(byName.err);
    EXPECT_EQ(byKey.code, 0) << row.name << ": " << Joined(byKey.err);
    EXPECT_EQ(Joined(byName.log), Joined(byKey.log)) << row.name;
    EXPECT_EQ(Joined(byName.log), row.log) << row.name;
  }
}

}  // namespace
