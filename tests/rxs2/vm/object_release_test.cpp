// How programs let go of their objects: long chains, the order finalizers run in, and which
// objects run a class's finalizer.
#include <gtest/gtest.h>

#include <string>

#include "vm/program_run.h"

namespace {

using rxs2program::Joined;
using rxs2program::Outcome;
using rxs2program::RunProgram;

// Each link holds the next; letting go of the head once took native stack for every link and
// ended the process some 20,000 links in. 100,000 links is five times that, and a few hundred
// megabytes of Arrays at most.
TEST(RxsObjectRelease, LongChainsGoWithoutDeepNesting) {
  // A chain built in a function and kept on `held.a` has no other reference once the function's
  // frame goes, so setting that member lets go of it then and there.
  const std::u16string link = u"class N { var next; function N(n) { next = n; } }"
                              u" var count = 0, held = %[];"
                              u" class C { var next; function C(n) { next = n; } function finalize() { count++; } }";
  struct Row {
    const char *name;
    std::u16string body;
    const char *log;
  } rows[] = {
      {"objects at the end", u"var a = void; for (var i = 0; i < 100000; i++) a = new N(a);", ""},
      {"Arrays at the end", u"var a = []; for (var i = 0; i < 100000; i++) a = [a];", ""},
      {"Dictionaries at the end", u"var a = %[]; for (var i = 0; i < 100000; i++) a = %[ 'n' => a ];", ""},
      {"Arrays and Dictionaries mixed",
       u"var a = void; for (var i = 0; i < 100000; i++) a = i % 2 ? [a] : %[ 'n' => a ];", ""},
      {"objects in the middle, each finalized once",
       u"function make() { var a = void; for (var i = 0; i < 100000; i++) a = new C(a); held.a = a; }"
       u" make(); log(count); held.a = void; log(count);",
       "0|100000"},
      {"Arrays in the middle",
       u"function make() { var a = []; for (var i = 0; i < 100000; i++) a = [a]; held.a = a; }"
       u" make(); held.a = void; log('gone');",
       "gone"},
      {"Dictionaries in the middle, deleted",
       u"function make() { var a = %[]; for (var i = 0; i < 100000; i++) a = %[ 'n' => a ]; held.a = a; }"
       u" make(); delete held.a; log('gone');",
       "gone"},
      {"a chain an invalidate lets go of",
       u"var a = void; for (var i = 0; i < 100000; i++) a = new N(a); invalidate a; log('gone');", "gone"},
  };
  for (const Row &row : rows) {
    const Outcome o = RunProgram(link + u" " + row.body);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
}

// An object's finalizer runs before those of the objects it held; the objects one release lets
// go of go in the order they were let go of (a finalizer's own releases after it returns), each
// once, and an error of one finalizer leaves the others running and reaches the release.
TEST(RxsObjectRelease, FinalizersRunOnceInReleaseOrder) {
  // As above, `held.a` holds the only reference when the program lets go of it.
  const std::u16string prelude =
      u"class F { var id; var held; function F(i, h) { id = i; held = h; }"
      u" function finalize() { log(id); if (id == 'bad') throw 'from ' + id; } }"
      u" var held = %[]; function keep(f) { held.a = f(); }";
  struct Row {
    const char *name;
    std::u16string body;
    const char *log;
  } rows[] = {
      {"a chain, head first",
       u"keep(function () { var a = void; for (var i = 0; i < 4; i++) a = new F(i, a); return a; });"
       u" held.a = void; log('end');",
       "3|2|1|0|end"},
      {"an Array's elements before what they hold",
       u"keep(function () { return [new F(1, new F(2, void)), new F(3, void)]; }); held.a = void; log('end');",
       "1|3|2|end"},
      {"a finalizer that lets go of another chain",
       u"class G { function finalize() { var t = new F('t', new F('u', void)); t = void; log('g'); } }"
       u" keep(function () { return new F(1, new G()); }); held.a = void; log('end');",
       "1|g|t|u|end"},
      {"an error in the middle of a chain",
       u"function drop() { var a = new F(1, new F('bad', new F(3, void))); }"
       u" try { drop(); } catch (e) { log(e); } log('end');",
       "1|bad|3|from bad|end"},
      {"an instance's fields go after its whole table is empty",
       u"class W { var id; function W(i) { id = i; } function finalize() { log(id + typeof o.x + typeof o.y + typeof o.z); } }"
       u" class O { var x, y, z; } var o = new O(); o.x = new W(1); o.y = new W(2); o.z = new W(3); invalidate o; log('end');",
       "2undefinedundefinedundefined|1undefinedundefinedundefined|3undefinedundefinedundefined|end"},
      // A walk that moves its variable on from a node it held alone: each node goes as the variable
      // leaves it, a text in the temporary or not, on an instance or an object of members.
      {"nodes let go of as a walk moves on",
       u"function walk() { var p = new F(5, new F(6, null)), s = ''; while (p !== null) { s += p.id;"
       u" if (p.held !== null) log('on'); p = p.held; log('at ' + s); } return s; } log(walk());"
       u" var q = %['id' => 'x', 'held' => new F(4, null)], t = 'a'; while (q !== null) { t = t + 'b'; q = q.held; }"
       u" log(t);",
       "on|5|at 5|at 56|6|56|abb|4"},
      // An instance stored over an instance moves the counts itself where the old one is held
      // elsewhere; where it is not, the old one goes at the store.
      {"elements stored over instances",
       u"function run() { var a = [new F(1, void), new F(2, void)]; a[0] = a[1]; log('x'); a[1] = new F(3, void);"
       u" log('y'); a[1] = a[0]; a[0] = void; log('z'); } run(); log('end');",
       "1|x|y|3|z|2|end"},
      // A frame's objects held elsewhere too lose one count each as it returns; one it held alone
      // goes then, a method's this and locals alike (the calls after the first take the loop's
      // own frames).
      {"a frame's objects as it returns",
       u"class K { var f; function take() { var mine = f, own = new F(8, void); return 1; } }"
       u" function g() { var x = held.a, y = new F(7, void); return 1; } held.a = new F(6, void);"
       u" for (var i = 0; i < 3; i++) g(); log('after');"
       u" function h() { var k = new K(); k.f = held.a; held.a = void; for (var i = 0; i < 3; i++) k.take();"
       u" log('taken'); } h(); log('end');",
       "7|7|7|after|8|8|8|taken|6|end"},
      // The instance is finalized once, the class never.
      {"invalidate, then the end",
       u"class A { var id = 5; function finalize() { var x = id; log(x); } } var a = new A(); invalidate a;", "5"},
  };
  for (const Row &row : rows) {
    const Outcome o = RunProgram(prelude + u" " + row.body);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
}

// The loop copies numbers between registers in line and gives anything holding an object to
// one out-of-line step: an object over another, a number, text or void over an object, an
// object over any of those. Each copy must move the counts, so a count not taken shows as a
// finalizer run early and one not let go of as a finalizer that runs late or never.
TEST(RxsObjectRelease, RegisterCopiesOfObjectsKeepTheirCounts) {
  const std::u16string prelude = u"class F { var id; function F(i) { id = i; } function finalize() { log(id); } }";
  struct Row {
    const char *name;
    std::u16string body;
    const char *log;
  } rows[] = {
      {"an instance copied over another",
       u"function run() { var a = new F(1), b = new F(2), c; for (var i = 0; i < 3; i++) { c = a; c = b; }"
       u" a = void; log('a'); b = void; log('b'); c = 5; log('c'); } run(); log('end');",
       "1|a|b|2|c|end"},
      {"a number over a copy, then over the last holder",
       u"function run() { var c = new F(3); for (var i = 0; i < 3; i++) { var t = c; t = i; } log('kept'); c = 0;"
       u" log('c'); } run(); log('end');",
       "kept|3|c|end"},
      {"an Array held as itself, copied and written over",
       u"function run() { var list = [new F(4)], x; for (var i = 0; i < 3; i++) { x = list; x = 1; x = list; }"
       u" list = void; log('l'); x = void; log('x'); } run(); log('end');",
       "l|x|4|end"},
      {"a text over an object and an object over a text",
       u"function run() { var s = 'a', o = new F(5); for (var i = 0; i < 3; i++) { s = o; s = 'b' + i; } log(s);"
       u" s = o; o = void; log('o'); s = 'c'; log(s); } run(); log('end');",
       "b2|o|5|c|end"},
      {"the last count's holder written over by what it holds",
       u"function run() { var h = [new F(6)], e; for (var i = 0; i < 3; i++) { e = h; e = e[0]; } h = void; log('h');"
       u" e = void; log('e'); } run(); log('end');",
       "h|e|6|end"},
  };
  for (const Row &row : rows) {
    const Outcome o = RunProgram(prelude + u" " + row.body);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
}

}  // namespace
