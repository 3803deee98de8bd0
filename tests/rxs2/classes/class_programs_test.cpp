// The built-in classes as whole programs see them, through the runner's code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rxs2/core/rxs_engine.h"
#include "rxs2/core/rxs_native_class.h"
#include "rxs2/core/rxs_variant.h"
#include "rxs_test_support.h"
#include "tools/rxs2_runner/rxs2_runner.h"

namespace {

using namespace RXS;

std::vector<std::string> &Logged() {
  static std::vector<std::string> lines;
  return lines;
}

int32_t LogValue(tRXSVariant *, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *) {
  Logged().push_back(numparams > 0 ? rxs2test::U8(params[0]->AsStringValue()) : "");
  return Ok;
}

// The program's `log` lines joined by "|", or its error lines after "error: ".
std::string RunLogged(const std::u16string &source) {
  Logged().clear();
  std::vector<std::string> err;
  tRxs2RunOptions options;
  options.Err = [&](const std::string &s) { err.push_back(s); };
  options.Out = [](const std::string &) {};
  options.Prepare = [](tRXS *engine) {
    auto *log = new tRXSNativeClassMethod(LogValue);
    tRXSVariant v;
    v.SetObject(log, nullptr);
    log->Release();
    engine->GetGlobal()->PropSet(MemberFlag::MemberEnsure, u"log", nullptr, &v, engine->GetGlobal());
  };
  int code = RunRxs2Source("test", source, 5000, options);
  std::string s;
  for (const std::string &line : Logged()) s += (s.empty() ? "" : "|") + line;
  if (code != 0) {
    s += " error:";
    for (const std::string &line : err) s += " " + line;
  }
  return s;
}

TEST(RxsClassPrograms, Rows) {
  struct Row {
    const char *name;
    std::u16string source;
    const char *log;
  } rows[] = {
      {"array index names", u"var a = [10, 20, 30]; log(a[1]); log(a[-1]); log(a[' +2 ']); log(a[1.9]);"
                            u"log(typeof a[-4]);", "20|30|30|20|undefined"},
      {"array remove by ===", u"var a = [1, '1', 1.0, 1]; log(a.remove(1)); log(a.count);", "2|2"},
      // A constant literal is read through its own native part, at the top level and in a
      // method whose this is another object, nested literals included.
      {"constant array elements",
       u"var k = (const) [1, -2, (const) [4], (const) %['a', (const) [5]]]; log(k[1]); log(k[2][0]);"
       u"log(k[3].a[0]); k[0] = 7; log(k[0]); class R { function get(x) { return x[1]; } } var o = new R(); log(o.get(k));",
       "-2|4|5|7|-2"},
      {"array own method kept", u"var a = []; a.add(a.add); a.count = 0; a = void; log('done');", "done"},
      // Stored over a plain element, the Array's own method still holds no reference to it
      // (LeakSanitizer sees one kept).
      {"array own method stored over a value", u"var a = [1]; a[0] = a.add; a[0](2); log(a[1]); a = void;", "2"},
      {"array elements by negative index", u"var a = [1, 2, 3]; a[-1] = 9; a[-3] += 'x'; log(a[2]); log(a[-3]);"
                                           u"log(a[-4] === void); log(a.count);", "9|1x|1|3"},
      {"array count -1", u"var a = [1]; try { a.count = -1; } catch (e) { log(e.message); } log(a.count);",
       "The value is out of the range|1"},
      {"sort numeric text", u"var a = ['10', '9', '100']; a.sort('0'); log(a[0] + ',' + a[1] + ',' + a[2]);"
                            u"a.sort('+'); log(a[0] + ',' + a[1] + ',' + a[2]);", "9,10,100|10,100,9"},
      {"sort by a method of an object", u"class Order { var up = false; function before(x, y) { return up ? x < y : x > y; } }"
                                        u"var o = new Order(); o.up = true; var a = [3, 1, 2]; a.sort(o.before);"
                                        u"log(a[0] + ',' + a[1] + ',' + a[2]);", "1,2,3"},
      {"sort by an emptying function", u"var a = [3, 1, 2, 5, 4]; a.sort(function(x, y) { a.clear(); return x < y; });"
                                       u"log(a.count);", "0"},
      {"dictionary += on a missing entry", u"var d = new Dictionary(); d.x += 1; log(d.x); log(typeof d.y);",
       "1|undefined"},
      {"random from 0", u"var g = new Math.RandomGenerator(0); log(g.random32()); log(g.random32());"
                        u"log(g.random32()); g.randomize(0); log(g.random63());",
       "647325673|1560931061|839849605|6704147858952906729"},
      {"math constant read-only", u"try { Math.PI = 1; } catch (e) { log(e.message); } log(Math.PI);",
       "Invalid operation for Read-only or Write-only property|3.14159265358979"},
      {"math gives reals", u"log(typeof Math.abs(-3)); log(Math.max());", "Real|-Infinity"},
      {"pack and unpack", u"var u = [1].pack('x2C').unpack('C*'); log(u.count + ':' + u[0] + u[1] + u[2]);"
                          u"var n = [1, 2, 3].pack('C*').unpack('n2'); log(n[0] + ',' + n[1]);", "3:001|258,768"},
      {"pack hex error", u"try { var o = ['xy'].pack('H2'); } catch (e) { log(e.message); }", "Unknown Hex string charcter"},
      {"regexp exec", u"var r = /a(b)?c/; var m = r.exec('xac'); log(m[0] + ',' + m[1] + ',' + r.index + ',' +"
                      u"r.lastIndex);", "ac,,1,3"},
      {"regexp global test", u"var r = /a/g; log(r.test('aXaY')); log(r.test('aXaY')); log(r.test('aXaY'));",
       "1|1|0"},
      {"regexp replace and split", u"var r = new RegExp('o', 'g'); log(r.replace('foo', '$1'));"
                                   u"var s = /,/; log(s.split('a,b,,c').count); log(s.split('a,b,,c', void, true).count);",
       "f$1$1|4|3"},
      {"regexp unclosed", u"try { new RegExp('('); } catch (e) { log(e.message); }",
       "end pattern with unmatched parenthesis"},
      {"exception message", u"try { throw new Exception('boom'); } catch (e) { log(e.message); log(e instanceof 'Exception'); }",
       "boom|1"},
      // Literals and new reach the class's constructor member as it is now.
      {"array constructor rebound and restored",
       u"try { new Array(1); } catch (e) { log(e.message); } var keep = Array.Array;"
       u"Array.Array = function(n) { this.add(n); }; var c = new Array(7); var d = []; log(c.count + ':' + c[0]);"
       u"log(d.count); Array.Array = keep; var e = []; log(e.count); log(e instanceof 'Array');",
       "Invalid argument count|1:7|1|0|1"},
      {"dictionary constructor rebound", u"Dictionary.Dictionary = function() { this.made = 1; }; var d = %[];"
                                         u"log(d.made); log(d instanceof 'Dictionary');", "1|1"},
      {"class extending Array", u"class B extends Array { var tag = 'b'; } var b = new B(); b.add(4); b.add(5);"
                                u"log(b.count + b.tag); log(b instanceof 'Array');", "2b|1"},
      {"instance past its first member",
       u"class P { var a = 1; } var p = new P(); for (var i = 0; i < 20; i++) p['m' + i] = i; delete p.m3;"
       u"log(p.a + p.m19); log(typeof p.m3); delete p.a; log(typeof p.a); p.a = 2; log(p.a + p.m0);",
       "20|undefined|undefined|2"},
      // More arguments than a call's short form takes: the general list makes the object.
      {"new with a long argument list",
       u"class W { var s; function W(a0,a1,a2,a3,a4,a5,a6,a7,a8,a9,a10,a11,a12,a13,a14,a15,a16,a17,a18,a19,a20,a21) { s = a0 + a21; } function finalize() { log('gone'); } }"
       u"var w = new W(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22); log(w.s); log(w instanceof 'W'); invalidate w;",
       "23|1|gone"},
  };
  for (const Row &row : rows) EXPECT_EQ(RunLogged(row.source), row.log) << row.name;
}

// Objects still held by globals when the program ends are finalized by the runner's teardown,
// while the global object is still there for their script.
TEST(RxsClassPrograms, FinalizersRunWhenTheProgramEnds) {
  struct Row {
    const char *name;
    const char16_t *source;
    const char *log;
  } rows[] = {
      {"quiet finalizer", u"class A { function finalize() { var x = 0; for (var i = 0; i < 3; i++) x += i; } }"
                          u"var a = new A(); log('made');",
       "made"},
      {"finalizer reaching the global object", u"class A { function finalize() { var g = global; } }"
                                               u"var a = new A(); log('made');",
       "made"},
  };
  for (const Row &row : rows) EXPECT_EQ(RunLogged(row.source), row.log) << row.name;
}

// A finalizer's error as its object's last reference goes reaches the code that let go, and
// the object is deleted all the same (LeakSanitizer sees it kept otherwise). The class object
// runs no finalizer of its own as the program ends.
TEST(RxsClassPrograms, AFinalizerErrorReachesTheCodeThatLetGo) {
  constexpr const char16_t *kClass =
      u"class A { var held = [1, 2]; function finalize() { throw new Exception('late'); } }";
  struct Row {
    const char *name;
    const char16_t *source;
  } rows[] = {
      {"a call's frame let go of", u"function make() { var x = new A(); return 1; }"
                                   u"try { make(); } catch (e) { log(e.message); } log('after');"},
      {"a local cleared", u"function make() { var x = new A(); var y = x; x = 1;"
                          u"try { y = void; } catch (e) { log(e.message); } log('after'); } make();"},
      // An Array keeps what it lets go of until its own step is done; that hold is the last
      // (the element is put in by a call whose frame is gone by then).
      {"an Array emptied", u"function put(a) { a.add(new A()); } function make() { var a = []; put(a);"
                           u" try { a.clear(); } catch (e) { log(e.message); } log('after'); } make();"},
      {"an Array shortened", u"function put(a) { a.add(new A()); } function make() { var a = []; put(a);"
                             u" try { a.count = 0; } catch (e) { log(e.message); } log('after'); } make();"},
      {"an element erased", u"function put(a) { a.add(new A()); } function make() { var a = [1]; put(a);"
                            u" try { a.erase(1); } catch (e) { log(e.message); } log('after'); } make();"},
      // The member's error comes second and goes no further.
      {"a member whose finalizer throws too",
       u"class B { function finalize() { throw new Exception('member'); } }"
       u"function make() { var x = new A(); x.held = new B(); return 1; }"
       u"try { make(); } catch (e) { log(e.message); } log('after');"},
  };
  for (const Row &row : rows) EXPECT_EQ(RunLogged(std::u16string(kClass) + row.source), "late|after") << row.name;
}

// A finalizer that stores into the container letting go of it: what it stores stays counted,
// so the next clear empties it (and nothing is kept past the program's end).
TEST(RxsClassPrograms, WhatAFinalizerStoresWhileItsContainerEmptiesIsKept) {
  constexpr const char16_t *kClass =
      u"var into; class F { function finalize() { var d = global.into; global.into = void;"
      u" if (d !== void) for (var i = 0; i < 20; i++) d['k' + i] = i; } }";
  struct Row {
    const char *name;
    const char16_t *source;
    const char *log;
  } rows[] = {
      {"a Dictionary cleared", u"var d = %[ f: new F(), n: 1 ]; into = d; (Dictionary.clear incontextof d)();"
                               u"log(d.k19); (Dictionary.clear incontextof d)(); log(typeof d.k19); log(typeof d.f);",
       "19|undefined|undefined"},
      // The members stored into an invalidated object go with it (LeakSanitizer sees them kept
      // otherwise).
      {"an object invalidated", u"class H { var f = new F(); } var h = new H(); into = h; invalidate h; h = void;"
                                u"log('after');",
       "after"},
  };
  for (const Row &row : rows) EXPECT_EQ(RunLogged(std::u16string(kClass) + row.source), row.log) << row.name;
}

}  // namespace
