// Class instances let go of: an instance whose fields hold no object gives its names, texts and
// octets back with its own room in one pass, any other table (an object field, chained records)
// empties as a table does, holding the objects until it is empty. Each program makes and drops
// many instances of one shape and logs what a script sees of them afterwards, with the heap's
// bytes before and after (a text let go of twice or not at all shows there, or under ASan).
#include <gtest/gtest.h>

#include <string>

#include "rxs2/core/rxs_heap_account.h"
#include "rxs2/core/rxs_string.h"
#include "vm/program_run.h"

namespace {

using namespace RXS;
using rxs2program::Joined;
using rxs2program::Outcome;
using rxs2program::RunProgram;

// `heapBytes()`: the heap total in use.
int32_t HeapBytes(tRXSVariant *result, int32_t, tRXSVariant **, iRXSDispatch2 *) {
  if (result) result->SetInteger(HeapBytesInUse());
  return Ok;
}

Outcome RunWithHeap(const std::u16string &source) {
  return RunProgram(source, -1, false, [](tRXS *engine) {
    auto *heap = new tRXSNativeClassMethod(HeapBytes);
    tRXSVariant v;
    v.SetObject(heap, nullptr);
    heap->Release();
    engine->GetGlobal()->PropSet(MemberFlag::MemberEnsure, u"heapBytes", nullptr, &v, engine->GetGlobal());
  });
}

struct Row {
  const char *name;
  std::u16string source;
  const char *log;
};

TEST(RxsInstanceRelease, InstancesLetGoOfMatchTheTablesOwnEmptying) {
  // `round(f)` runs f twice and logs the heap's growth over the second run: none once every
  // instance f made has gone.
  const std::u16string prelude =
      u"function round(f) { f(); var before = heapBytes(); f(); log('heap ' + (heapBytes() - before)); }"
      u" class F { var n, s; function F(a) { n = a; s = 's' + a; } function finalize() { log('fin ' + s); } }";
  const Row rows[] = {
      {"fields of each plain kind, texts made afresh, one kept past its instance",
       u"class P { var i = 1, r = 0.5, s = 'x', o = <% 01 02 %>, v; function P(t) { s = t; r = t.length; } }"
       u" var kept; function f() { var sum = 0; for (var k = 0; k < 200; k++) { var p = new P('t' + k);"
       u" sum += p.i + p.r + p.o.length; if (k == 77) kept = p.s; } log(sum + ' ' + kept); } round(f);"
       u" log(kept + kept.length);",
       "1290 t77|1290 t77|heap 0|t773"},
      {"two fields, a number and a text made afresh, as most small classes hold",
       u"class Q { var n, s; function Q(a) { n = a; s = 'a text longer than a few units ' + a; } } function f() { var t = 0;"
       u" for (var k = 0; k < 300; k++) { var q = new Q(k); t += q.s.length; } log(t); } round(f);",
       "10090|10090|heap 0"},
      {"a text shared by instances and a global, dropped in turn",
       u"class T { var a, b; function T(x) { a = x; b = x; } } var g = 'shared' + 1;"
       u" function f() { var l = []; for (var k = 0; k < 50; k++) l.add(new T(g)); l = void; log(g); } round(f);",
       "shared1|shared1|heap 0"},
      {"a finalizer reads its fields as the instance goes",
       u"function f() { for (var k = 0; k < 3; k++) { var p = new F(k); } } f(); log('end');",
       "fin s0|fin s1|fin s2|end"},
      {"an object field: the holder's finalizer first, then its field's (an argument's last count goes with the frame)",
       u"class H { var child, name; function H(n, c) { name = n; child = c; } function finalize() { log('fin ' + name); } }"
       u" function f() { var h = new H('a', new H('b', null)); var x = new H('c', new F(9)); h = void; x = void;"
       u" log('dropped'); } f(); log('end');",
       "fin a|fin b|fin c|dropped|fin s9|end"},
      {"members added past the class's and deleted before the instance goes",
       u"class A { var a = 1; } function f() { for (var k = 0; k < 40; k++) { var p = new A();"
       u" for (var m = 0; m < 12; m++) p['m' + m] = 'v' + m; delete p.m3; delete p.a; } } round(f);",
       "heap 0"},
      {"an instance invalidated before it goes refuses its fields",
       u"var p = new F(4); invalidate p; try { log(p.n); } catch (e) { log('refused'); } p = void; log('end');",
       "fin s4|refused|end"},
      {"a finalizer that keeps its instance leaves it invalidated",
       u"var keep; class K { var n = 5, s = 'k'; function finalize() { keep = this; } } var p = new K(); p = void;"
       u" try { log(keep.s); } catch (e) { log('refused'); } keep = void; log('end');",
       "refused|end"},
      {"a constructor that throws after setting a field",
       u"class C { var s; function C(a) { s = 'a text longer than a few units ' + a; throw new Exception('no ' + a); } }"
       u" function f() { for (var k = 0; k < 20; k++) try { new C(k); } catch (e) { if (k == 19) log(e.message); } }"
       u" round(f);",
       "no 19|no 19|heap 0"},
      {"instances held by an Array go with it, in the Array's order",
       u"function f() { var l = []; for (var k = 0; k < 3; k++) l.add(new F(k)); l = void; log('dropped'); } f();"
       u" log('end');",
       "fin s0|fin s1|fin s2|dropped|end"},
  };
  for (const Row &row : rows) {
    Outcome o = RunWithHeap(prelude + row.source);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(Joined(o.log), row.log) << row.name;
  }
}

// New instances of a class take its field names' holders from a batch the class takes ahead:
// across several batches, with instances outliving their class, a class made anew and fields
// that chain in a bucket, every name and text comes back when the engine ends.
TEST(RxsInstanceRelease, NamesTakenAheadForInstancesComeBackWithTheEngine) {
  const Row rows[] = {
      {"instances past several batches, a third kept after the class is dropped",
       u"class Q { var first_q = 1, second_q = 'b'; function Q(a) { first_q = a; } } var keep = [];"
       u" for (var i = 0; i < 300; i++) { var q = new Q(i); if (i % 3 == 0) keep.add(q); } Q = void;"
       u" var sum = 0; for (var i = 0; i < keep.count; i++) sum += keep[i].first_q;"
       u" log(sum + ' ' + keep[99].second_q + ' ' + (keep[5] instanceof 'Q'));",
       "14850 b 1"},
      {"a class made anew by a text run each round, its instances kept",
       u"var keep = []; for (var r = 0; r < 3; r++) { ('class R' + r + ' { var a_r = ' + r + ', b_r = \"x\"; }')!;"
       u" var C = global['R' + r]; for (var i = 0; i < 100; i++) keep.add(new C()); }"
       u" log(keep[250].a_r + keep[250].b_r + keep.count);",
       "2x300"},
      {"more fields than a batch's instances, a field added to one instance",
       u"class W { var w0, w1, w2, w3, w4, w5; function W(a) { w0 = a; w5 = 'f' + a; } } var t = 0, last;"
       u" for (var i = 0; i < 200; i++) { var w = new W(i); if (i == 150) { w.extra_w = i; last = w; } t += w.w0; }"
       u" log(t + ' ' + last.w5 + ' ' + last.extra_w);",
       "19900 f150 150"},
  };
  for (const Row &row : rows) {
    const Outcome first = RunProgram(row.source);
    EXPECT_EQ(first.code, 0) << row.name << ": " << Joined(first.err);
    EXPECT_EQ(Joined(first.log), row.log) << row.name;
    const int32_t records = PoolRecordsInUse();
    const int64_t heap = HeapBytesInUse();
    const Outcome again = RunProgram(row.source);
    EXPECT_EQ(Joined(again.log), row.log) << row.name;
    EXPECT_EQ(PoolRecordsInUse(), records) << row.name << ": text records left held";
    EXPECT_EQ(HeapBytesInUse(), heap) << row.name;
  }
}

TEST(RxsInstanceRelease, AFinalizersErrorStillLetsTheFieldsGo) {
  // With a field, and with none: the class's methods alone wait in the instance's list.
  for (const char16_t *fields : {u"var s = 'x' + 1;", u""}) {
    Outcome o = RunWithHeap(
        u"class B { " + std::u16string(fields) + u" function finalize() { throw new Exception('bad'); } }"
        u" function g() { var b = new B(); } function f() { try { g(); } catch (e) { log(e.message); } }"
        u" f(); var before = heapBytes(); f(); log('heap ' + (heapBytes() - before));");
    EXPECT_EQ(o.code, 0) << Joined(o.err);
    EXPECT_EQ(Joined(o.log), "bad|bad|heap 0") << rxs2test::U8(std::u16string(fields));
  }
}

}  // namespace
