// Instances of script classes as programs and the host see them: their members read, change,
// list, copy and save the same whether the object still has its compact slots or has moved
// to a table of its own, and a class's new layout (redefined, or a field's starting value
// set while instances are made) reaches the next instance at once.
#include <gtest/gtest.h>

#include <string>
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

}  // namespace
}  // namespace CalmethTest
