// A call's frame let go of as it returns: the calls the loop runs on frames of its own release
// their this registers and values inline where no count is the last, and take the full release
// for the rest, in the same order. Each program runs twice, as it is and with the call-stack
// trace list on, which sends every call through its own full entry and leave; both must log the
// same, and what the row expects.
#include <gtest/gtest.h>

#include <string>

#include "rxs2/core/rxs_engine.h"
#include "vm/program_run.h"

namespace {

using rxs2program::Joined;
using rxs2program::Outcome;
using rxs2program::RunProgram;

// Runs small scripts whose finalizers write to the log, so that the order of log lines shows when
// each object lost its last count. RunRows puts a shared prelude before each row's source, runs
// the program in both call modes, and checks the runs against each other and against the row. The
// three tests supply the tables: locals released as a frame ends, arguments lent to a callee, and
// this lent to a method. Expected logs depend on the order of a script's locals and on its
// temporaries, so even a small edit to a script can change them.
struct Row {
  // Labels each failure message, since all rows go through the same checks.
  const char *name;
  // Joined straight onto the prelude, so line numbers in an error count the prelude's lines too.
  std::u16string source;
  // The log lines joined with '|'. A 'fin' entry stands where the release happened, so its place
  // matters as much as its presence.
  const char *log;
  // Stays 0 when the script catches its own errors; an error that leaves the program makes it 1.
  int code = 0;
  // The first error line, where the program fails.
  const char *error = "";
};

// The checks are all non-fatal, so a failing row does not hide the results of the rows after it.
void RunRows(const std::u16string &prelude, const Row *rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const Row &row = rows[i];
    const Outcome fast = RunProgram(prelude + row.source);
    // The callback turns the trace on for this run's engine alone. The source is the same as in
    // the run above, so a difference between the two comes from how calls are entered and left.
    const Outcome general =
        RunProgram(prelude + row.source, -1, false, [](RXS::tRXS *engine) { engine->EnableCallStackTrace(); });
    EXPECT_EQ(fast.code, row.code) << row.name << ": " << Joined(fast.err);
    EXPECT_EQ(Joined(fast.log), row.log) << row.name;
    // Comparing the two runs directly tells the failures apart: if both modes change alike, only
    // the check against the row fails; if the modes disagree, this one fails.
    EXPECT_EQ(Joined(fast.log), Joined(general.log)) << row.name;
    EXPECT_EQ(fast.code, general.code) << row.name;
    // Empty stands for no error, like the row's default, so a row that expects none also fails on
    // an unexpected error line. Later error lines are not compared.
    const std::string error = fast.err.empty() ? "" : fast.err[0];
    EXPECT_EQ(error, row.error) << row.name;
    EXPECT_EQ(error, general.err.empty() ? "" : general.err[0]) << row.name;
  }
}

// A frame's locals go from the last declared back to the first. In the first row's call with n =
// 0, more goes before own, giving 'fin more0' and then 'fin own0', while x and y log nothing
// because k's members still hold those objects. Parameters go after the locals: in W's take, k = c
// makes the parameter a second holder of the object from r, so 'fin q0' comes before 'fin r0'
// although c was declared after b.
TEST(RxsFrameRelease, ReturnsLetGoOfTheFrameAsTheFullLeaveDoes) {
  // Each call runs three times or more: the first takes the function's own entry, the others
  // the loop's frames.
  const std::u16string prelude =
      u"class F { var id; function F(i) { id = i; } function finalize() { log('fin ' + id); } }\n"
      u"class Bad { function finalize() { throw 'from finalize'; } }\n";
  // Locals that only ever hold numbers, so that a frame's release may look at the others alone.
  const std::u16string numbers = u"var q1 = 1, q2 = 2, q3 = 3, q4 = 4, q5 = 5, q6 = q1 + q2 * q3 - q4 % q5; ";
  const Row rows[] = {
      {"a method's locals held elsewhere, its own, a made text and an Array, in frame order",
       u"class K { var a, b; function K() { a = new F('a'); b = new F('b'); }\n"
       u" function m(n) { var x = a, own = new F('own' + n), y = b, more = new F('more' + n), t = 'text' + n;\n"
       u" var list = [x, y]; return x.id + y.id + t + list.count; } }\n"
       u"var k = new K(); var s = ''; for (var i = 0; i < 3; i++) s += k.m(i); log(s); k = void; log('end');",
       "fin more0|fin own0|fin more1|fin own1|fin more2|fin own2|abtext02abtext12abtext22|fin a|fin b|end"},
      {"a plain function's objects on the global object's this registers",
       u"var keep = new F('kept');\n"
       u"function g(n) { var x = keep, own = new F('g' + n); globalCount(); return x.id; }\n"
       u"var s = ''; for (var i = 0; i < 3; i++) s += g(i); log(s); keep = void; log('end');",
       "fin g0|fin g1|fin g2|keptkeptkept|fin kept|end"},
      {"objects a callee held alone between ones held elsewhere",
       u"class H { var f; function H() { f = new F('field'); }\n"
       u" function m(n) { var a = f, b = new F('b' + n), c = f, d = new F('d' + n); return a === c; } }\n"
       u"var h = new H(); var all = true; for (var i = 0; i < 3; i++) all = all && h.m(i); log(all); log(h.f.id);"
       u" h = void; log('end');",
       "fin d0|fin b0|fin d1|fin b1|fin d2|fin b2|1|field|end|fin field"},
      {"a finalizer's error at the call, the values after it still let go of",
       u"class M { function m(n) { var e = new Bad(), g = new F('after' + n); return n; } }\n"
       u"var mm = new M(); for (var i = 0; i < 3; i++) { try { mm.m(i); log('no error'); } catch (x) { log('caught ' + x); } }",
       "fin after0|caught from finalize|fin after1|caught from finalize|fin after2|caught from finalize"},
      {"an uncaught finalizer's error stands at its throw",
       u"class M { function m(n) { var e = n == 2 ? new Bad() : void; return n; } }\n"
       u"var mm = new M();\n"
       u"for (var i = 0; i < 3; i++) { log(mm.m(i)); }",
       "0|1", 1, "test(2): script exception"},
      {"an error leaving the frame lets go of its objects",
       u"class T { var keep; function T() { keep = new F('keep'); }\n"
       u" function m(n) { var k = keep, own = new F('t' + n); if (n > 0) throw 'thrown ' + n; return n; } }\n"
       u"var t = new T(); for (var i = 0; i < 3; i++) { try { log(t.m(i)); } catch (x) { log(x); } } log(t.keep.id);"
       u" t = void; log('end');",
       "fin t0|0|fin t1|thrown 1|fin t2|thrown 2|keep|end|fin keep"},
      {"a method closure, texts and octets in registers",
       u"class C { var id = 'c'; function get() { return id; }\n"
       u" function m(n) { var f = get, o = <% 01 02 %>, t = 'made' + n, u = t; return f() + o.length + u; } }\n"
       u"var c = new C(); var s = ''; for (var i = 0; i < 3; i++) s += c.m(i) + ' '; log(s);",
       "c2made0 c2made1 c2made2 "},
      {"Dictionaries and texts handed in or made, held elsewhere or by the frame alone",
       u"function d(book, key, n) { var own = %[ 'f' => new F('own' + n) ], t = key + n, same = key;\n"
       u" var left = %[ 'g' => new F('left' + n) ]; book.last = left; return book[key].id + t + same + own.f.id; }\n"
       u"var book = %[ 'k' => new F('kept') ]; var s = '';\n"
       u"for (var i = 0; i < 3; i++) s += d(book, 'k', i) + ' '; log(s); book = void; log('end');",
       "fin own0|fin left0|fin own1|fin left1|fin own2|keptk0kown0 keptk1kown1 keptk2kown2 |fin kept|fin left2|end"},
      {"functions, classes and method closures handed in or read, bound to instances held elsewhere or by the frame alone",
       u"class G { var id; function G(i) { id = i; } function get() { return id; } function finalize() { log('fin ' + id); } }\n"
       u"function twice(f) { return f() + f(); }\n"
       u"function make(n) { var c = global.G, m = (new c('m' + n)).get; return twice(m); }\n"
       u"var kept = new G('kept'); var s = '';\n"
       u"for (var i = 0; i < 3; i++) s += twice(kept.get) + make(i) + ' '; log(s); kept = void; log('end');",
       "fin m0|fin m1|fin m2|keptkeptm0m0 keptkeptm1m1 keptkeptm2m2 |end|fin kept"},
      {"an instance's members added and deleted between calls",
       u"class D { var a = 1; function m(n) { var x = this, y = new F('y' + n); return typeof x.b; } }\n"
       u"var d = new D(); d.b = new F('b'); log(d.m(0)); log(d.m(1)); delete d.b; log(d.m(2)); log(d.m(3));",
       "fin y0|Object|fin y1|Object|fin b|fin y2|undefined|fin y3|undefined"},
      {"methods and functions that only store into members and elements, given numbers, texts or objects",
       u"class S { var n = 0, t = '', list = [0, 0], at;\n"
       u" function add(k) { n += k; list[0] = k; list[1] += k; n++; }\n"
       u" function mark(label) { t = label; at = label; }\n"
       u" function finalize() { log('fin s ' + n + t + list[1]); } }\n"
       u"function put(o, k) { o.at = k; }\n"
       u"function count(k) { total += k; }\n"
       u"var total = 0, s = new S();\n"
       u"for (var i = 1; i <= 3; i++) { s.add(i); s.mark('m' + i); put(s, new F('at' + i)); put(s, i); count(i); }\n"
       u"log(s.n + s.t + s.list[0] + ' ' + s.at + ' ' + total); s = void; log('end');",
       "fin at1|fin at2|fin at3|9m33 3 6|end|fin s 9m36"},
      {"frames of numbers but for what their member reads leave, copied on, joined or last",
       u"class R { var item, label = 'r', n = 3;\n"
       u" function R(i) { item = new F('item' + i); }\n"
       u" function look(k) { " + numbers + u"var a = item, b = a, t = label + k, c = n; a = 0; return c + k; }\n"
       u" function drop(k) { " + numbers + u"var a = item, b = a; a = 0; item = k; return k; } }\n"
       u"function first(list) { " + numbers + u"var e = list[0], f = e; return 1; }\n"
       u"var keep = [new F('kept')];\n"
       u"for (var i = 0; i < 3; i++) { var r = new R(i); log(r.look(i)); log(r.drop(i)); log(first(keep)); log('after ' + i); }\n"
       u"keep = void; log('end');",
       "3|fin item0|0|1|after 0|4|fin item1|1|1|after 1|5|fin item2|2|1|after 2|end|fin kept"},
      // The extra locals keep what the reads may reach under two thirds of the frame.
      {"reads that leave numbers, objects held elsewhere, a text, last counts and a finalizer's error",
       u"class W { var p, q, r, n = 2, label = 'w';\n"
       u" function W(i) { p = new F('p' + i); q = new F('q' + i); r = i == 1 ? new Bad() : new F('r' + i); }\n"
       u" function bump(k) { " + numbers + u"var a = n, m1 = k, m2 = k, m3 = k, m4 = k, m5 = k; n = a + 1; return k; }\n"
       u" function take(k) { " + numbers + u"var a = p, t = label, b = q, c = r; q = k; r = k;\n"
       u"  var m1 = k, m2 = k, m3 = k, m4 = k, m5 = k, last = k; k = c; return last; } }\n"
       u"var table = [5, 6];\n"
       u"function at(k) { " + numbers + u"var e = table[k]; return e + 1; }\n"
       u"function taken(w, k) { return w.take(k); }\n"
       u"var w; for (var i = 0; i < 3; i++) { w = new W(i); log(w.bump(i) + at(1));\n"
       u" try { log(taken(w, i)); } catch (x) { log('caught ' + x); } log(w.p.id + w.n); }\n"
       u"w = void; log('end');",
       "7|fin q0|fin r0|0|p03|fin p0|8|fin q1|caught from finalize|p13|fin p1|9|fin q2|fin r2|2|p23|end|fin p2"},
      {"a store's error in a frame of numbers",
       u"function store(a, k) { a[k] = k; }\n"
       u"var seen = '';\n"
       u"for (var i = 0; i < 3; i++) { try { store(i, 1); seen += 'no error '; } catch (x) { seen += 'caught '; } }\n"
       u"var f = new F('kept'); store(f, 2); log(seen + f[2]); f = void; log('end');",
       "caught caught caught 2|end|fin kept"},
  };
  // The count is taken here, where rows is still an array; RunRows receives a bare pointer and
  // could not work it out.
  RunRows(prelude, rows, std::size(rows));
}

// A call the loop runs lends its arguments to code that only reads them where they stand: the
// frame takes no counts of them and gives none back. What the caller's registers hold must live
// and go exactly as with counted copies, on a return, through nested calls and on an error.
TEST(RxsFrameRelease, ArgumentsLentToCodeThatOnlyReadsThemKeepTheirCounts) {
  // see reads its parameter and never writes or stores it, which makes it the simplest borrower.
  // Other functions in the rows call it to pass a borrowed object one frame deeper.
  const std::u16string prelude =
      u"class F { var id; function F(i) { id = i; } function finalize() { log('fin ' + id); } }\n"
      u"function see(o) { return o.id; }\n";
  // Stores take counts of their own: keep puts each object into list, so no 'fin' appears until
  // list is cleared, even though the caller drops r each round. In the error row, e1 is finalized
  // before 'thrown e1' is logged, so unwinding has released the caller's temporary by then. fill
  // returns n + 2n, giving 0, 3 and 6, and 'still z00' shows that f survived the reuse of the
  // frame's place. The last row is the opposite case: next overwrites o, so 'fin wn0' comes at its
  // return and 'fin n0' only when the caller clears f.
  const Row rows[] = {
      {"objects made for the call alone, their last count the caller's",
       u"var s = ''; for (var i = 0; i < 3; i++) s += see(new F('t' + i)); log(s); log('end');",
       "fin t0|fin t1|fin t2|t0t1t2|end"},
      {"lent on to a second call, and the same object in two arguments",
       u"function both(a, b) { return see(a) + see(b) + (a === b); }\n"
       u"var s = ''; for (var i = 0; i < 3; i++) { var f = new F('b' + i); s += both(f, f); f = void; } log(s);",
       "fin b0|fin b1|fin b2|b0b01b1b11b2b21"},
      {"returned, stored into a member and an element, then let go of by the caller",
       u"var box = %[], list = [];\n"
       u"function keep(o, k) { box.item = o; list[k] = o; return o; }\n"
       u"for (var i = 0; i < 3; i++) { var r = keep(new F('k' + i), i); log(r.id); r = void; }\n"
       u"box.item = void; log('box'); list = void; log('end');",
       "k0|k1|k2|box|fin k0|fin k1|end|fin k2"},
      {"an error leaving frames that borrowed, through a caller the loop ran",
       u"function bad(o, n) { if (n > 0) throw 'thrown ' + o.id; return o.id; }\n"
       u"function via(o, n) { return bad(o, n) + see(o); }\n"
       u"for (var i = 0; i < 3; i++) { try { log(via(new F('e' + i), i)); } catch (x) { log(x); } }\n"
       u"log('end');",
       "e0e0|fin e0|fin e1|thrown e1|fin e2|thrown e2|end"},
      {"texts, Dictionaries and numbers lent",
       u"function pick(d, t, n) { return d[t] + n; }\n"
       u"var d = %[ 'k' => 'v' ]; var s = '';\n"
       u"for (var i = 0; i < 3; i++) s += pick(d, 'k', i) + pick(d, 'k' + '', i * 0.5); log(s);",
       "v0v+0.0v1v0.5v2v1"},
      {"a frame of numbers that borrowed, its place taken by the next call's numbers",
       u"function mark(o, k) { o.seen = k; }\n"
       u"function fill(n) { var x = n, y = n * 2, z = x + y; return z; }\n"
       u"for (var i = 0; i < 3; i++) { var f = new F('z' + i); mark(f, i); log(fill(i)); log('still ' + f.id + f.seen);"
       u" f = void; log('let go'); }\n"
       u"log('end');",
       "0|still z00|fin z0|let go|3|still z11|fin z1|let go|6|still z22|fin z2|let go|end"},
      {"code that writes an argument takes counted copies",
       u"function next(o) { o = new F('w' + o.id); return o.id; }\n"
       u"var s = ''; for (var i = 0; i < 3; i++) { var f = new F('n' + i); s += next(f); f = void; } log(s);",
       "fin wn0|fin n0|fin wn1|fin n1|fin wn2|fin n2|wn0wn1wn2"},
  };
  // These rows set neither code nor error, so the defaults also check that errors thrown in the
  // scripts are caught there.
  RunRows(prelude, rows, std::size(rows));
}

// A lent this has no count in the callee's frame, so the object lives by what its callers and
// other holders keep. depth and via call further methods of the same object by bare name, which
// passes the borrowed this on from frame to frame. keep goes further and stores this in a member
// and an Array, and those holders must keep the object alive after the caller lets go. Because box
// and list belong to the prelude, each program starts with them empty.
TEST(RxsFrameRelease, ThisLentToMethodsThatOnlyReadItKeepsItsCounts) {
  // Each method reads this only in place, so a caller holding the object lends it.
  const std::u16string prelude =
      u"var box = %[], list = [];\n"
      u"class F { var id, n = 0; function F(i) { id = i; } function finalize() { log('fin ' + id); }\n"
      u"  function name() { return id; }\n"
      u"  function depth(k) { n++; return k == 0 ? id + n : depth(k - 1); }\n"
      u"  function keep() { box.item = this; list.add(this); return id; }\n"
      u"  function bad(k) { if (k > 0) throw 'thrown ' + id; return id; }\n"
      u"  function via(k) { return bad(k) + name(); }\n"
      u"  function drop() { box.item = void; return id; }\n"
      u"  function see(o) { return o.name() + id; } }\n";
  // The drop row is the tightest case: box.item = void runs inside the object's own method and
  // removes its other holder, yet return id must still read a live object. The caller's temporary
  // keeps it until the next round, so 'd0' and 'after' come before 'fin d0', and d2 goes only
  // after 'end'. In the recursive row, depth(2) raises n once at each of three levels, so r2 gives
  // 'r23'. In the last row, see joins the argument's name and its own id, giving 'b0a', and each b
  // object goes while a stays until the end.
  const Row rows[] = {
      {"objects made for the call alone, their last count the caller's",
       u"var s = ''; for (var i = 0; i < 3; i++) s += (new F('t' + i)).name(); log(s); log('end');",
       "fin t0|fin t1|fin t2|t0t1t2|end"},
      {"a method of this by its name, recursively, lent through the caller's this",
       u"var s = ''; for (var i = 0; i < 3; i++) s += (new F('r' + i)).depth(i); log(s);",
       "fin r0|fin r1|fin r2|r01r12r23"},
      {"stored into a member and an element, then let go of by the caller",
       u"for (var i = 0; i < 3; i++) { var f = new F('k' + i); log(f.keep()); f = void; }\n"
       u"box.item = void; log('box'); list = void; log('end');",
       "k0|k1|k2|box|fin k0|fin k1|fin k2|end"},
      {"an error leaving two frames that borrowed this",
       u"for (var i = 0; i < 3; i++) { try { log((new F('e' + i)).via(i)); } catch (x) { log(x); } }\n"
       u"log('end');",
       "e0e0|fin e0|fin e1|thrown e1|fin e2|thrown e2|end"},
      {"the object's other holder let go of during the call (the caller's temporary keeps it)",
       u"for (var i = 0; i < 3; i++) { box.item = new F('d' + i); log(box.item.drop()); log('after'); }\n"
       u"log('end');",
       "d0|after|fin d0|d1|after|fin d1|d2|after|end|fin d2"},
      {"a method handed another object, both lent",
       u"var a = new F('a'), s = ''; for (var i = 0; i < 3; i++) s += a.see(new F('b' + i)); log(s);\n"
       u"a = void; log('end');",
       "fin b0|fin b1|fin b2|b0ab1ab2a|end|fin a"},
  };
  RunRows(prelude, rows, std::size(rows));
}

}  // namespace
