// An engine's end: objects that only hold one another (an instance holding itself, rings of
// instances, Arrays and Dictionaries holding their holders, functions bound to objects that
// hold them, classes holding themselves) are invalidated and freed with it, their finalizers
// called once; an object the host still holds outlives the engine as an invalidated object.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rxs2/classes/rxs_class_hooks.h"
#include "rxs2/compiler/rxs_script_compiler.h"
#include "rxs2/core/rxs_engine.h"
#include "rxs2/core/rxs_heap_account.h"
#include "rxs2/core/rxs_script_block.h"
#include "vm/program_run.h"

namespace {

using namespace RXS;
using rxs2program::Joined;
using rxs2program::Outcome;
using rxs2program::RunProgram;

// What a first run makes once for the process (interned names, the classes' statics) stays.
void WarmUp() {
  RunProgram(u"class N { var next; function m() { return 1; } } var a = [new N()], d = %[ 'k' => a ];"
             u" var r = /a/; r.test('a'); var e = new Exception('x'); a[0].m();");
  RunProgram(u"var v; v();");
  RunProgram(u"throw 'x';");
}

TEST(RxsEngineEnd, RingsGoWithTheEngine) {
  WarmUp();
  struct Row {
    const char *name;
    std::u16string program;
  } rows[] = {
      {"an instance holding itself, in a returned function",
       u"class N { var next; } function f() { var a = new N(); a.next = a; } f();"},
      {"a ring of two instances", u"class N { var next; } function f() { var a = new N(), b = new N(); a.next = b;"
                                  u" b.next = a; } f();"},
      {"a ring left in the globals", u"class N { var next; } var a = new N(); a.next = new N(); a.next.next = a;"},
      {"an Array holding its owner", u"class H { var items = []; } function f() { var h = new H(); h.items.add(h); } f();"},
      {"a Dictionary holding itself", u"function f() { var d = %[]; d.me = d; } f();"},
      {"a function bound to the object that holds it through an Array",
       u"function f() { var d = %[]; d.list = [(function () { return 1; }) incontextof d]; } f();"},
      {"a method kept by the object its instance holds",
       u"class M { var other; function get() { return 1; } } function f() { var a = new M(), b = new M();"
       u" a.other = b.get; b.other = a; } f();"},
      {"a class holding itself", u"class C { var x; } C.self = C; var c = new C(); c.x = c;"},
      {"a RegExp and its match Array", u"var re = /a/; var m = re.exec('a'); m.add(re);"},
      {"rings among many objects made and dropped", u"class N { var next; } function f() { var keep = [];"
       u" for (var i = 0; i < 20000; i++) { var t = new N(); if (i % 50 == 0) { t.next = t; keep.add(t); } }"
       u" keep.add(keep); } f(); f();"},
      {"a long ring", u"class N { var next; } function f() { var first = new N(), p = first;"
                      u" for (var i = 0; i < 50000; i++) { var q = new N(); p.next = q; p = q; } p.next = first; } f();"},
  };
  for (const Row &row : rows) {
    const int64_t before = HeapBytesInUse();
    const Outcome o = RunProgram(row.program);
    EXPECT_EQ(o.code, 0) << row.name << ": " << Joined(o.err);
    EXPECT_EQ(LiveEngineCount(), 0) << row.name;
    EXPECT_EQ(HeapBytesInUse(), before) << row.name;
  }
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(RxsEngineEnd, FinalizersOfRingsRunOnceAtTheEnd) {
  WarmUp();
  // The global `log` is gone by the end: each instance keeps it, and the Dictionary the class.
  const std::u16string prelude =
      u"var kinds = %[]; class F { var id, next, say, k; function F(i, s, c) { id = i; say = s; k = c; }"
      u" function finalize() { say('fin ' + id); ";
  const std::u16string ring = u"function f() { var a = new F('a', log, kinds), b = new F('b', log, kinds); a.next = b; b.next = a; }"
                              u" f(); log('end');";
  {
    const int64_t before = HeapBytesInUse();
    const Outcome o = RunProgram(prelude + u"} }" + ring);
    EXPECT_EQ(o.code, 0) << Joined(o.err);
    ASSERT_FALSE(o.log.empty());
    EXPECT_EQ(o.log[0], "end");
    EXPECT_EQ(Joined(Sorted(o.log)), "end|fin a|fin b");
    EXPECT_EQ(HeapBytesInUse(), before);
  }
  {
    // A finalizer's error is the program's last words; the other one still runs, and both go.
    const int64_t before = HeapBytesInUse();
    const Outcome o = RunProgram(prelude + u"throw 'bad ' + id; } }" + ring);
    EXPECT_EQ(o.code, 1);
    ASSERT_EQ(o.err.size(), 1u);
    EXPECT_EQ(o.err[0], "test(1): script exception");
    EXPECT_EQ(Joined(Sorted(o.log)), "end|fin a|fin b");
    EXPECT_EQ(HeapBytesInUse(), before);
  }
  {
    // Finalizers that make rings with finalizers of their own: the end stops calling them after
    // a few rounds and frees everything.
    const int64_t before = HeapBytesInUse();
    const Outcome o = RunProgram(prelude + u"var x = new k.F(id + '+', say, k); x.next = x; } } kinds.F = F;" + ring);
    EXPECT_EQ(o.code, 0) << Joined(o.err);
    std::vector<std::string> fins = Sorted(o.log);
    EXPECT_EQ(std::adjacent_find(fins.begin(), fins.end()), fins.end()) << Joined(o.log);
    EXPECT_GE(fins.size(), 5u) << Joined(o.log);
    EXPECT_EQ(HeapBytesInUse(), before);
  }
}

// An engine with the compiler and the classes, a program run on it, and the teardown of an
// owner that clears the global object, lets it go, deletes the cache and releases the engine.
class RxsEngineEndHost : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallCompilerHooks();
    InstallClassHooks();
    WarmUp();
    before_ = HeapBytesInUse();
  }
  static tRXS *Run(const char16_t *program) {
    auto *engine = new tRXS;
    RunOn(engine, program);
    return engine;
  }
  static void RunOn(tRXS *engine, const char16_t *program) {
    auto *block = new tRXSScriptBlock(engine);
    block->CompileAndRun(nullptr, program, nullptr, false);
    block->Release();
  }
  static tRXSVariant Global(tRXS *engine, const char16_t *name) {
    tRXSVariant v;
    EXPECT_GE(engine->GetGlobal()->PropGet(0, name, nullptr, &v, engine->GetGlobal()), 0) << U8(name);
    return v;
  }
  static std::string U8(const char16_t *s) { return rxs2test::U8(std::u16string(s)); }
  static void EndAsOwner(tRXS *engine) {
    engine->GetGlobal()->ClearMembers();
    tRXSCustomObject *g = engine->TakeGlobal();
    g->Release();
    engine->DeleteScriptCache();
    engine->Release();
  }
  int64_t before_ = 0;
};

TEST_F(RxsEngineEndHost, AnOwnersTeardownFreesRingsThatHoldTheEngine) {
  // The instances hold their methods, whose code holds the block, which holds the engine.
  tRXS *engine = Run(u"class N { var next; function m() { return 1; } } function f() { var a = new N();"
                     u" var b = new N(); a.next = b; b.next = a; } f();");
  EndAsOwner(engine);
  EXPECT_EQ(LiveEngineCount(), 0);
  EXPECT_EQ(HeapBytesInUse(), before_);
}

TEST_F(RxsEngineEndHost, AnObjectTheHostHoldsOutlivesTheEngineInvalidated) {
  tRXS *engine = Run(u"class N { var next, v = 3; } var keep = new N(); keep.next = keep;");
  tRXSVariant held = Global(engine, u"keep");
  iRXSDispatch2 *object = held.Object();
  ASSERT_NE(object, nullptr);
  EndAsOwner(engine);
  EXPECT_EQ(LiveEngineCount(), 0);
  EXPECT_EQ(object->IsValid(0, nullptr, nullptr, object), False);
  tRXSVariant v;
  EXPECT_EQ(object->PropGet(0, u"v", nullptr, &v, object), InvalidObject);
  held.Clear();
  EXPECT_EQ(HeapBytesInUse(), before_);
}

TEST_F(RxsEngineEndHost, WhatAnEnginesCodeMakesDuringAnothersRunIsItsOwn) {
  tRXS *a = Run(u"class N { var v = 7; } var made, held;"
                u" function make() { made = %[ 'v' => 8 ]; made.self = made; }"
                u" function hold(x) { held = x; x.self = x; }");
  tRXS *b = new tRXS;
  for (const char16_t *name : {u"make", u"hold", u"N"}) {
    tRXSVariant v = Global(a, name);
    b->GetGlobal()->PropSet(MemberFlag::MemberEnsure, name, nullptr, &v, b->GetGlobal());
  }
  // A function of the other engine run by this one's code, and an instance of its class made
  // by this one's code; the process's Array class, made in this run, outlives it.
  RunOn(b, u"class R { var next; } var r = new R(); r.next = [r]; make(); hold(new N());");
  EndAsOwner(b);
  // The other engine's objects stay as they were; its own end takes them.
  for (const char16_t *name : {u"made", u"held"}) {
    tRXSVariant kept = Global(a, name), v;
    ASSERT_NE(kept.Object(), nullptr) << U8(name);
    EXPECT_EQ(kept.Object()->PropGet(0, u"v", nullptr, &v, kept.Object()), Ok) << U8(name);
    EXPECT_EQ(v.AsInteger(), U8(name) == "made" ? 8 : 7) << U8(name);
  }
  RunOn(a, u"var fresh = [1, 2]; fresh.add(fresh);");
  EndAsOwner(a);
  EXPECT_EQ(LiveEngineCount(), 0);
  EXPECT_EQ(HeapBytesInUse(), before_);
}

TEST_F(RxsEngineEndHost, ProcessClassesOutliveTheEngineThatMadeThemFirst) {
  // The classes that literals and native results are made from are made by the first run that
  // needs them, here the second engine's, and stay for every engine.
  tRXS *a = new tRXS;
  tRXS *b = Run(u"var s = 'x,y'.split(','), d = %[]; d.s = s; s.add(d);");
  EndAsOwner(b);
  RunOn(a, u"var t = 'p,q,r'.split(','), e = %[]; e.n = t.count; if (e.n != 3) throw 'count';");
  EndAsOwner(a);
  EXPECT_EQ(LiveEngineCount(), 0);
  EXPECT_EQ(HeapBytesInUse(), before_);
}

}  // namespace
