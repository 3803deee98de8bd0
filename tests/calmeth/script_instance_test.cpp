// Instances of script classes as programs and the host see them: their members read, change,
// list, copy and save the same whether the object still has its compact slots or has moved
// to a table of its own, and a class's new layout (redefined, or a field's starting value
// set while instances are made) reaches the next instance at once.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "calmeth/values/objects/cm_script_instance.h"
#include "program_fixture.h"
#include "system/file/s_memory_reference_file.h"

namespace CalmethTest {
namespace {

using Calmeth::CMContext;
using Calmeth::CMObject;
using Calmeth::CMScriptInstance;

class ScriptInstances : public ProgramTest {
 protected:
  // The instance a program left in the global "o".
  CMScriptInstance *Global(const wchar_t *name = L"o") {
    CMContext *ctx = machine_->GetMainContext();
    CMObject *member = machine_->GetMember(ctx, name);
    CMObject *value = member != nullptr ? member->Dereference() : nullptr;
    ctx->ReleaseObject(member);
    return value != nullptr ? BSLCast<CMScriptInstance>(value) : nullptr;
  }
  static std::string Text(CMObject *value) {
    SSystem::SString text;
    if (value == nullptr || !value->ToText(text)) return "(none)";
    return Utf8(text);
  }
  static std::string Names(CMObject *value) {
    std::string out;
    for (uint32_t i = 0; i < value->GetElementCount(); ++i) {
      const wchar_t *name = value->GetElementName(static_cast<int32_t>(i));
      SSystem::SString text(name != nullptr ? name : L"?");
      out += Utf8(text) + ";";
    }
    return out;
  }
  // The instances a program left in the global array "objs", each held once.
  std::vector<CMObject *> Instances() {
    CMContext *ctx = machine_->GetMainContext();
    CMObject *member = machine_->GetMember(ctx, L"objs");
    CMObject *array = member != nullptr ? member->Dereference() : nullptr;
    std::vector<CMObject *> out;
    for (uint32_t i = 0; array != nullptr && i < array->GetElementCount(); ++i) {
      CMObject *element = array->GetElement(ctx, static_cast<int32_t>(i));
      CMObject *value = element != nullptr ? element->Dereference() : nullptr;
      CMObject::AddRef(value);
      ctx->ReleaseObject(element);
      out.push_back(value);
    }
    ctx->ReleaseObject(member);
    return out;
  }
  // Two host threads, each with a context of its own, meet before every instance and then
  // both work on it at once.
  void OnTwoThreads(const std::vector<CMObject *> &objects,
                    const std::function<void(int side, CMContext *ctx, size_t i, CMObject *object)> &work) {
    std::atomic<size_t> arrived{0};
    auto run = [&](int side) {
      auto *ctx = new CMContext(machine_, nullptr);
      for (size_t i = 0; i < objects.size(); ++i) {
        arrived.fetch_add(1, std::memory_order_acq_rel);
        while (arrived.load(std::memory_order_acquire) < 2 * (i + 1)) std::this_thread::yield();
        work(side, ctx, i, objects[i]);
      }
      delete ctx;
    };
    std::thread first(run, 0);
    std::thread second(run, 1);
    first.join();
    second.join();
  }
  std::vector<uint8_t> Write(CMObject *value) {
    std::vector<uint8_t> bytes(4096);
    SSystem::SMemoryReferenceFile file(bytes.data(), bytes.size());
    EXPECT_EQ(CMContext::WriteObjectBinary(value, machine_->GetMainContext(), &file), 0);
    bytes.resize(file.GetPosition());
    return bytes;
  }
};

TEST_F(ScriptInstances, ProgramsSeeTheirFieldsAsDeclared) {
  const Row rows[] = {
      {"class P { var x; int n = 3; String s = \"a\"; }\n"
       "var p = new P(); p.x = 5; p.n += 2; return \"\" + p.x + p.n + p.s;",
       "55a"},
      // Members never touched read as declared, and in the text in name order.
      {"class P { var z; int n = 3; var a; } return new P();", "{a:null,n:3,z:null,}"},
      {"class P { var x; } var a = new P(); var b = new P(); a.x = 1; return \"\" + (b.x == null) + a.x;", "true1"},
      {"class P { var x; } var p = new P(); p.y = 1; return p.y;", "!y メンバが見つかりません"},
      {"function f() { return 7; } class P { var x = f(); var l = [1]; } var a = new P(); a.l.add(2);"
       " return \"\" + new P().x + new P().l.length() + a.l.length();",
       "712"},
      {"class B { var x = 1; } class D extends B { var y = 2; } var d = new D(); d.x = 4;"
       " return \"\" + d.x + d.y + new D().x + (d instanceof B);",
       "421true"},
      {"var log = \"\"; class P { var x; function finalize() { log += \"f\"; } }\n"
       "function g() { var p = new P(); p.x = 1; } g(); g(); return log;",
       "ff"},
      // An instance holding itself through a field it was given.
      {"class P { var other; } var p = new P(); p.other = p; return p.other.other == p;", "true"},
  };
  RunRows(rows, std::size(rows));
}

// An instance let go of lets go of every member, as many as it has (a few gathered on the
// stack, more past them): one still held elsewhere keeps its value, the others go.
TEST_F(ScriptInstances, AnInstanceLetGoOfLetsGoOfEachMember) {
  const Row rows[] = {
      {"class Few { var a; var b; }\nvar keep = [];\n"
       "function fill() { var o = new Few(); o.a = [1]; o.b = [2]; keep.add(o.b); }\n"
       "fill(); fill(); return \"\" + keep.length() + keep[0][0] + keep[1][0];",
       "222"},
      {"class Many { var m1; var m2; var m3; var m4; var m5; var m6; var m7; var m8; var m9; var n1; var n2; }\n"
       "var keep = [];\n"
       "function fill(long k) { var o = new Many(); o.m1 = [1]; o.m2 = [2]; o.m3 = [3]; o.m4 = [4]; o.m5 = [5];"
       " o.m6 = [6]; o.m7 = [7]; o.m8 = [8]; o.m9 = [9 + k]; o.n1 = [10]; o.n2 = [11];"
       " keep.add(o.n2); keep.add(o.m9); }\n"
       "fill(0); fill(1); fill(2);\n"
       "return \"\" + keep.length() + \":\" + keep[0][0] + \":\" + keep[1][0] + keep[5][0];",
       "6:11:911"},
      // Each member let go of is finalized, the ones past the few on the stack too.
      {"var gone = 0;\nclass T { var tag; function finalize() { gone = gone + 1; } }\nfunction t() { return new T(); }\n"
       "class Many { var m1; var m2; var m3; var m4; var m5; var m6; var m7; var m8; var m9; var n1; var n2; }\n"
       "function many() { var o = new Many(); o.n2 = t(); o.m1 = t(); o.m2 = t(); o.m3 = t(); o.m4 = t();"
       " o.m5 = t(); o.m6 = t(); o.m7 = t(); o.m8 = t(); o.m9 = t(); o.n1 = t(); }\n"
       "many(); var after = gone; many(); return \"\" + after + \":\" + gone;",
       "11:22"},
  };
  RunRows(rows, std::size(rows));
}

// However many values already wait for reuse, an instance goes with its finalizer when its
// last holder goes: a variable's pointer or an array let go of while their kind's list is full.
TEST_F(ScriptInstances, AnInstanceIsFinalizedWhenItsLastHolderGoesWhateverTheFreeLists) {
  const std::string cls = "var gone = 0;\nclass T { var tag; function finalize() { gone = gone + 1; } }\n";
  // Each tag points at the argument's own string, so each instance lets go of a pointer too.
  const std::string seven =
      "function u(s) { var x = new T(); x.tag = s; return x; }\n"
      "function seven() { var a = u(\"1\"); var b = u(\"2\"); var c = u(\"3\"); var d = u(\"4\");"
      " var e = u(\"5\"); var f = u(\"6\"); var g = u(\"7\"); }\n";
  std::string arrays = "function arrays() {";
  for (int i = 1; i <= 20; ++i) arrays += " var a" + std::to_string(i) + " = [new T()];";
  arrays += " }\n";
  const std::string rows[][2] = {
      {cls + seven + "seven(); var m1 = gone; seven(); return \"\" + m1 + \":\" + gone;", "7:14"},
      {cls + seven + "var i = 0; while (i < 20) { seven(); i = i + 1; } return \"\" + gone;", "140"},
      {cls + arrays + "arrays(); var m1 = gone; arrays(); return \"\" + m1 + \":\" + gone;", "20:40"},
  };
  for (const auto &row : rows) EXPECT_EQ(Run(row[0]), row[1]) << row[0];
}

// A finalizer that keeps its object leaves it alive, emptied; its next last holder lets it go
// without a second finalizer call, and the program goes on.
TEST_F(ScriptInstances, AnInstanceItsFinalizerKeptIsFinalizedOnce) {
  const Row rows[] = {
      {"var log = \"\"; var keep = null;\n"
       "class P { var x; function finalize() { log += \"f\" + x; keep = this; } }\n"
       "function g() { var p = new P(); p.x = 1; } g(); log += keep != null; keep = null; log += \"n\";"
       " g(); keep = null; return log;",
       "f1truenf1"},
  };
  RunRows(rows, std::size(rows));
}

// Objects let go of while an exception is pending run their finalizers all the same: locals of
// the frames a throw leaves, and the objects after one whose finalizer threw. The exception
// caught is the first one.
TEST_F(ScriptInstances, FinalizersRunWhileAnExceptionIsPending) {
  const std::string cls =
      "var log = \"\";\nclass E { var v; function finalize() { log += v; if (v == 7) throw \"t\" + v; } }\n"
      "function mk(k) { var e = new E(); e.v = k; return e; }\n";
  const std::string rows[][2] = {
      {cls + "function f() { var e = mk(5); throw \"x\"; }\n"
             "try { f(); } catch (e) { log += \" \" + e; } return log;",
       "5 x"},
      {cls + "function f() { var a = [mk(6), mk(4)]; throw \"y\"; }\n"
             "try { f(); } catch (e) { log += \" \" + e; } return log;",
       "64 y"},
      {cls + "try { var a = [mk(1), mk(7), mk(3)]; a = null; } catch (e) { log += \" \" + e; } return log;",
       "173 t7"},
      {cls + "function f() { var a = [mk(7), mk(2)]; throw \"z\"; }\n"
             "try { f(); } catch (e) { log += \" \" + e; } return log;",
       "72 z"},
  };
  for (const auto &row : rows) EXPECT_EQ(Run(row[0]), row[1]) << row[0];
}

TEST_F(ScriptInstances, AFieldsStartingValueSetWhileInstancesAreMadeReachesTheNextOne) {
  const Row rows[] = {
      // "b" is declared, then its starting value read: the instance made meanwhile has none,
      // the ones after have it.
      {"var made = null;\nfunction mk() { made = new P(); return 9; }\n"
       "class P { var a; var b = mk(); }\nreturn \"\" + made.b + \"/\" + new P().b;",
       "null/9"},
  };
  RunRows(rows, std::size(rows));
}

// A compiled loop's "a[i] = new C();" makes what the walker makes: fields, constructors, and
// a name that is no class (a function's prototype) still made as the evaluator makes it.
TEST_F(ScriptInstances, ACompiledLoopMakesWhatTheWalkerMakes) {
  const std::string fill = "var a = []; for (long i = 0; i < 10; i++) a.add(null);\n";
  const std::string rows[][2] = {
      {"class P { var x; int n = 2; }\nfunction f() {\n" + fill +
           "for (long i = 0; i < 10; i++) { a[i] = new P(); }\n"
           "a[3].x = 5; return \"\" + a[3].x + a[4].n + (a[2].x == null) + (a[9] instanceof P); }\nreturn f();",
       "52truetrue"},
      {"class C { var n; C() { n = 7; } }\nfunction f() {\n" + fill +
           "for (long i = 0; i < 10; i++) { a[i] = new C(); }\nreturn a[9].n; }\nreturn f();",
       "7"},
      {"function Q() { this.v = 4; }\nfunction f() {\n" + fill +
           "for (long i = 0; i < 10; i++) { a[i] = new Q(); }\nreturn a[5].v; }\nreturn f();",
       "4"},
      {"function f() {\n" + fill + "for (long i = 0; i < 10; i++) { a[i] = new Missing(); }\nreturn 1; }\nreturn f();",
       "!new 演算子の型指定が不正です"},
  };
  for (const auto &row : rows) EXPECT_EQ(Run(row[0]), row[1]) << row[0];
}

// The host's view: names in order, values, added and removed members, copies and the saved
// record, the same before and after the object moves to a table of its own.
TEST_F(ScriptInstances, TheHostSeesTheSameObjectInEitherForm) {
  ASSERT_EQ(Run("class P { var z; int n = 3; var a; }\nvar o = new P(); o.z = \"t\"; var q = new P();"), "");
  used_ = false;
  CMContext *ctx = machine_->GetMainContext();
  CMScriptInstance *o = Global();
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(o->IsCompact());
  EXPECT_EQ(Names(o), "a;n;z;");
  const std::string text = Text(o);
  EXPECT_EQ(text, "{a:null,n:3,z:\"t\",}");
  const std::vector<uint8_t> saved = Write(o);

  // A copy is as independent as the template's copies are.
  CMObject *copy = o->CloneDeep(ctx);
  EXPECT_EQ(Text(copy), text);
  CMObject *n = copy->GetMember(ctx, L"n");
  CMObject *eight = ctx->NewInteger(8, 7);
  ctx->ReleaseObject(n->Assign(ctx, eight));
  ctx->ReleaseObject(eight);
  ctx->ReleaseObject(n);
  EXPECT_EQ(Text(copy), "{a:null,n:8,z:\"t\",}");
  EXPECT_EQ(Text(o), text);
  ctx->ReleaseObject(copy);

  // A member the class does not declare moves the object to a table; nothing else changes.
  ctx->ReleaseObject(o->DefineMember(ctx, L"m", ctx->NewInteger(1, 7)));
  EXPECT_FALSE(o->IsCompact());
  EXPECT_EQ(Names(o), "a;m;n;z;");
  EXPECT_EQ(Text(o), "{a:null,m:1,n:3,z:\"t\",}");
  ctx->ReleaseObject(o->DefineMember(ctx, L"n", ctx->NewInteger(1, 7)));
  EXPECT_NE(ctx->GetPendingException(), nullptr);  // declared twice
  ctx->ClearPendingException();
  ctx->ReleaseObject(o->RemoveMember(ctx, L"m"));
  EXPECT_EQ(Text(o), text);
  EXPECT_EQ(Write(o), saved);

  // Read back into a fresh compact instance: the same members, the same record.
  CMScriptInstance *q = Global(L"q");
  ASSERT_NE(q, nullptr);
  SSystem::SMemoryReferenceFile file(const_cast<uint8_t *>(saved.data()), saved.size());
  CMObject *read = CMContext::ReadObjectBinary(ctx, &file);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(q->AssignMembers(ctx, read), 0);
  EXPECT_EQ(Text(q), text);
  ctx->ReleaseObject(read);

  // Removing a declared member and reading another program's view of it.
  CMScriptInstance *fresh = nullptr;
  used_ = false;
  ASSERT_EQ(Run("var r = new P(); r.n = 5;"), "");
  fresh = Global(L"r");
  ASSERT_NE(fresh, nullptr);
  ctx->ReleaseObject(fresh->RemoveMember(ctx, L"a"));
  EXPECT_EQ(Names(fresh), "n;z;");
  used_ = false;
  EXPECT_EQ(Run("return \"\" + r.n + (r.z == null);"), "5true");
}

// Two threads that each add a member to the same compact instance at once: the object ends
// with one table holding both members and the declared ones.
TEST_F(ScriptInstances, TwoThreadsAddingToOneInstanceKeepBothMembers) {
  ASSERT_EQ(Run("class P { var a; int n = 3; }\nvar objs = []; for (long i = 0; i < 3000; i++) objs.add(new P());"), "");
  used_ = false;
  const std::vector<CMObject *> objects = Instances();
  ASSERT_EQ(objects.size(), 3000u);
  OnTwoThreads(objects, [](int side, CMContext *ctx, size_t i, CMObject *object) {
    ctx->ReleaseObject(object->DefineMember(ctx, side == 0 ? L"x" : L"y", ctx->NewInteger(int64_t(i) * 2 + side, 7)));
  });
  CMContext *ctx = machine_->GetMainContext();
  for (size_t i = 0; i < objects.size(); ++i) {
    ASSERT_FALSE(static_cast<CMScriptInstance *>(objects[i])->IsCompact());
    const std::string expected = "{a:null,n:3,x:" + std::to_string(i * 2) + ",y:" + std::to_string(i * 2 + 1) + ",}";
    ASSERT_EQ(Text(objects[i]), expected) << "instance " << i;
    ctx->ReleaseObject(objects[i]);
  }
}

// One thread reads a declared member while another adds a member: the value read is the
// one the table holds afterwards, so a store through it is never lost.
TEST_F(ScriptInstances, AMemberReadWhileTheInstanceMovesIsTheOneItKeeps) {
  ASSERT_EQ(Run("class P { var a; int n = 3; }\nvar objs = []; for (long i = 0; i < 3000; i++) objs.add(new P());"), "");
  used_ = false;
  const std::vector<CMObject *> objects = Instances();
  ASSERT_EQ(objects.size(), 3000u);
  std::vector<CMObject *> read(objects.size(), nullptr);
  OnTwoThreads(objects, [&read](int side, CMContext *ctx, size_t i, CMObject *object) {
    if (side == 0) {
      ctx->ReleaseObject(object->DefineMember(ctx, L"x", ctx->NewInteger(1, 7)));
    } else {
      read[i] = object->GetMember(ctx, L"a");
    }
  });
  CMContext *ctx = machine_->GetMainContext();
  for (size_t i = 0; i < objects.size(); ++i) {
    CMObject *kept = objects[i]->GetMember(ctx, L"a");
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept, read[i]) << "instance " << i;
    ctx->ReleaseObject(kept);
    ctx->ReleaseObject(read[i]);
    ctx->ReleaseObject(objects[i]);
  }
}

}  // namespace
}  // namespace CalmethTest
