// "Object", "HashMap" and "Class" as programs use them.
#include <gtest/gtest.h>

#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth/values/class/cm_class.h"
#include "program_fixture.h"

namespace CalmethTest {
namespace {

class ObjectClasses : public ProgramTest {};

TEST_F(ObjectClasses, EveryCoreClassIsSetUpWithNothingPending) {
  Calmeth::CMContext *ctx = machine_->GetMainContext();
  EXPECT_EQ(ctx->GetPendingException(), nullptr);
  for (const wchar_t *name : {L"Class", L"Object", L"HashMap", L"Function", L"String", L"Array", L"Exception",
                              L"NativeObject", L"var", L"ArrayBuffer", L"Structure", L"Int32Pointer"}) {
    Calmeth::CMClass *cls = machine_->FindClass(name);
    ASSERT_NE(cls, nullptr) << Utf8(SSystem::SString(name));
    EXPECT_TRUE(cls->IsInitialized()) << Utf8(SSystem::SString(name));
  }
  Calmeth::CMClass *function = machine_->FindClass(L"Function");
  EXPECT_EQ(function->GetBaseClass(), machine_->FindClass(L"HashMap"));
  EXPECT_EQ(machine_->FindClass(L"Class")->GetBaseClass(), machine_->FindClass(L"Object"));
}

TEST_F(ObjectClasses, HashMapEntries) {
  const Row rows[] = {
      // A missing key reads null and makes nothing.
      {"HashMap m = new HashMap(); var v = m.get(\"a\"); return \"\" + (v == null) + m.size();", "true0"},
      {"HashMap m = new HashMap(); return m.put(\"a\", 1);", "null"},
      // The pointer put answers for an existing key designates the new value.
      {"HashMap m = new HashMap(); m.put(\"a\", 1); var p = m.put(\"a\", 2); return p + \",\" + m.get(\"a\");",
       "2,2"},
      {"HashMap m = new HashMap(); m.put(\"a\", null); return \"\" + m.isEmpty(\"a\") + m.isEmpty(\"b\");",
       "falsetrue"},
      {"HashMap m = new HashMap(); m.put(\"b\", 1); m.put(\"a\", 2); String[] k = m.keys();"
       " return k[0] + k[1] + m.keyAt(1) + \"[\" + m.keyAt(9) + \"]\";",
       "abb[]"},
      {"HashMap m = new HashMap(); m.put(\"a\", 7); var r = m.remove(\"a\"); var s = m.remove(\"a\");"
       " return r + \",\" + (s == null) + \",\" + m.size();",
       "7,true,0"},
      {"HashMap m = new HashMap(); m.put(\"a\", 1); m.put(\"b\", 1); m.clear(); return m.size();", "0"},
      {"HashMap m = new HashMap(); m.put(\"\", 5); return m.get(null);", "5"},
      // Frozen: put still adds, member assignment of a new key does not.
      {"HashMap m = new HashMap(); m.freeze(); m.put(\"b\", 2); return m.get(\"b\");", "2"},
      {"HashMap m = new HashMap(); m.put(\"a\", 1); m.freeze(); m.a = 3; return m.get(\"a\");", "3"},
      {"HashMap m = new HashMap(); m.freeze(); m.c = 3; return 0;", "!メンバの追加は禁止されています"},
      {"HashMap m = new HashMap(); m.freeze(); try { m.c = 3; } catch (e) { } return m.size();", "0"},
      // A store by index goes where the same store by name goes: a frozen map refuses a new key
      // aloud instead of taking the value into nothing, and keeps its existing keys writable.
      {"HashMap m = new HashMap(); m.freeze(); m[\"c\"] = 3; return 0;", "!メンバの追加は禁止されています"},
      {"HashMap m = new HashMap(); m.put(\"a\", 1); m.freeze(); m[\"a\"] = 3; return m.get(\"a\");", "3"},
      {"HashMap m = new HashMap(); m[\"n\"] = 4; return m.n;", "4"},
      {"class P { public int a; } P p = new P(); p[\"zz\"] = 3; return 0;", "!zz メンバが見つかりません"},
      {"class P { public int a; } P p = new P(); p[\"a\"] = 3; return p.a;", "3"},
  };
  RunRows(rows, std::size(rows));
}

// A map of many text keys, filled out of order and changed on the way, lists its keys in
// code-unit order and finds every one.
TEST_F(ObjectClasses, AMapOfManyKeysListsThemInOrder) {
  const Row rows[] = {
      {"HashMap m = new HashMap(); for (int i = 0; i < 200; i++) m.put(\"k\" + (i * 37 % 200), i);"
       " m.remove(\"k5\"); m.put(\"k5\", -1); m.remove(\"k77\");"
       " String[] k = m.keys(); long sum = 0; for (int i = 0; i < 200; i++) { var v = m.get(\"k\" + i);"
       " if (v != null) sum += v; }"
       " return \"\" + m.size() + \",\" + k[0] + \",\" + k[1] + \",\" + k[2] + \",\" + k[198] + \",\" + m.keyAt(12) + \",\" + sum;",
       "199,k0,k1,k10,k99,k109,19713"},
      {"HashMap m = new HashMap(); for (int i = 30; i > 0; i--) m.put(\"\" + i % 3 + i, i); m.put(\"0\", 0);"
       " return m.toString();",
       "{0:0,012:12,015:15,018:18,021:21,024:24,027:27,03:3,030:30,06:6,09:9,11:1,110:10,113:13,116:16,"
       "119:19,122:22,125:25,128:28,14:4,17:7,211:11,214:14,217:17,22:2,220:20,223:23,226:26,229:29,"
       "25:5,28:8,}"},
      // Keys as a method sees them: a String variable changed after use, a key without text
      // (the empty name).
      {"HashMap m = new HashMap(); String k = \"a\"; m.put(k, 1); k += \"b\"; m.put(k, 2); k.setString(\"c\");"
       " m.put(new String(), \"none\");"
       " return m.get(\"a\") + \",\" + m.get(\"ab\") + \",\" + m.isEmpty(k) + \",\" + m.get(\"\")"
       " + \",\" + m.keys().length();",
       "1,2,true,none,3"},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(ObjectClasses, TypedHashMapsDeclareTheirValueClass) {
  Calmeth::CMClass *typed = machine_->GetHashMapClass(machine_->FindClass(L"String"));
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(Utf8(typed->GetName()), "HashMap<String>");
  EXPECT_EQ(typed->GetBaseClass(), machine_->FindClass(L"HashMap"));
  EXPECT_EQ(machine_->GetHashMapClass(machine_->FindClass(L"String")), typed);
  Calmeth::CMFunctionObject *get = typed->FindMethodFunction(L"get");
  ASSERT_NE(get, nullptr);
  ASSERT_EQ(get->GetPrototypeCount(), 1u);
  EXPECT_EQ(get->GetPrototype(0)->resultClass, machine_->FindClass(L"String"));
  machine_->GetMainContext()->ReleaseObject(get);
  const Row rows[] = {
      {"HashMap<String> t = new HashMap<String>(); t.put(\"a\", \"x\"); return t.get(\"a\") + t.size();", "x1"},
      // A store converts the value to the map's class (or refuses it) whether the member is new
      // or already there, by name and by index alike; a refused store keeps the old value.
      {"HashMap<double> r = new HashMap<double>(); r.k = 1; r.k = 2; return r.k.getClass().getName();", "Number"},
      {"HashMap<double> r = new HashMap<double>(); r[\"k\"] = 1; r[\"k\"] = 2; return r[\"k\"].getClass().getName();",
       "Number"},
      {"HashMap<double> r = new HashMap<double>(); r.put(\"k\", 1); r.k = 2; r[\"k\"] += 1; return r.k.getClass().getName();",
       "Number"},
      {"HashMap<double> r = new HashMap<double>(); r.k = 0; r[\"j\"] = 0; for (int i = 0; i < 200; i++) { r.k = i; r[\"j\"] = i; }"
       " return r.k.getClass().getName() + r[\"j\"].getClass().getName() + r.k;",
       "NumberNumber199"},
      {"HashMap<String> t = new HashMap<String>(); t.z = 5; return 0;", "!String へ型変換できません"},
      {"HashMap<String> t = new HashMap<String>(); t.put(\"a\", \"x\"); t.a = 5; return 0;", "!String へ型変換できません"},
      {"HashMap<String> t = new HashMap<String>(); t.put(\"a\", \"x\"); t[\"a\"] = 5; return 0;",
       "!String へ型変換できません"},
      {"HashMap<String> t = new HashMap<String>(); t.put(\"a\", \"x\"); try { t.a = 5; } catch (e) { }"
       " try { t[\"a\"] = 6; } catch (e) { } return t.a;",
       "x"},
      // put stores as a member store does: converted, or refused with the entry kept; the map
      // keeps taking new keys through put when frozen.
      {"HashMap<double> r = new HashMap<double>(); r.put(\"k\", 1); return r.k.getClass().getName() + r.k / 4;",
       "Number0.25"},
      {"HashMap<double> r = new HashMap<double>(); r.put(\"k\", 1.5); var p = r.put(\"k\", 2);"
       " return \"\" + p + \",\" + r.k.getClass().getName() + \",\" + r.get(\"k\") / 4;",
       "2,Number,0.5"},
      {"HashMap m = new HashMap(String); m.put(\"k\", 1); return 0;", "!String へ型変換できません"},
      {"HashMap m = new HashMap(String); m.put(\"k\", \"x\"); try { m.put(\"k\", 1); } catch (e) { }"
       " return m.k + m.size();",
       "x1"},
      {"HashMap m = new HashMap(double); m.freeze(); m.put(\"n\", 2); return m.n / 4;", "0.5"},
      // A function's compiled put into a map from outside it converts as the method does.
      {"HashMap m = new HashMap(double); function f() { m.put(\"k\", 1); m.put(\"j\", 3); } f();"
       " return m.k.getClass().getName() + m.j / 2;",
       "Number1.5"},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(ObjectClasses, ObjectMethods) {
  const Row rows[] = {
      {"return \"x\".equals(\"x\");", "true"},
      {"return \"x\".equals(\"y\");", "false"},
      {"return \"abc\".getClass().getName();", "String"},
      {"var n = 5; return n.toString();", "5"},
      {"class A { class B { } } return new A.B().getClass().getName();", "B"},
      {"HashMap o = new HashMap(); o.wait(); return 0;", "!オブジェクトモニタを所有していません"},
      {"HashMap o = new HashMap(); synchronized (o) { o.wait(-1); } return 0;", "!タイムアウト時間が負数です"},
      {"HashMap o = new HashMap(); o.notify(); o.notifyAll(); return 1;", "1"},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(Run(row.source), row.expected) << row.source;
  }
  Run("HashMap o = new HashMap(); o.wait(); return 0;");
  EXPECT_EQ(exceptionClass_, "IllegalMonitorStateException");
  Run("HashMap o = new HashMap(); synchronized (o) { o.wait(-1); } return 0;");
  EXPECT_EQ(exceptionClass_, "IllegalArgumentException");
}

// A function value is also a map of named members; a literal's class names its signature.
TEST_F(ObjectClasses, FunctionValuesAreMaps) {
  const Row rows[] = {
      {"function f() { return 1; } f.put(\"a\", 5);"
       " return \"\" + f.get(\"a\") + f.isEmpty(\"a\") + (f instanceof HashMap);",
       "5falsetrue"},
      {"var g = function (int x) { return x; }; return g.getClass().getName();", "Function<void,Object,int>"},
      {"var g = function (int x) { return x; }; return g(4);", "4"},
  };
  RunRows(rows, std::size(rows));
}

// Methods called on a value of another class, as a function value taken from a class can be.
TEST_F(ObjectClasses, AMethodOnAnotherKindOfValueRaisesItsThisMessage) {
  Calmeth::CMContext *ctx = machine_->GetMainContext();
  const struct {
    const wchar_t *cls;
    const wchar_t *method;
    const char *message;
  } rows[] = {
      {L"HashMap", L"get", "HashMap.get 関数の this が HashMap ではありません"},
      {L"HashMap", L"put", "HashMap.put 関数の this が HashMap ではありません"},
      {L"HashMap", L"remove", "HashMap.remove 関数の this が HashMap ではありません"},
      {L"HashMap", L"freeze", "HashMap.freeze 関数の this が HashMap ではありません"},
      {L"HashMap", L"isEmpty", "HashMap.isEmpty 関数の this が HashMap ではありません"},
      {L"Class", L"getName", "Class.getName 関数の this が Class ではありません"},
  };
  Calmeth::CMObject *text = ctx->NewString(L"x");
  Calmeth::CMObject *arguments[2] = {text, text};
  for (const auto &row : rows) {
    Calmeth::CMFunctionObject *function = machine_->FindClass(row.cls)->FindMethodFunction(row.method);
    ASSERT_NE(function, nullptr) << row.message;
    const uint32_t count = function->GetPrototype(0)->GetParameterCount();
    EXPECT_EQ(ctx->CallFunctionObject(function, text, arguments, count), nullptr) << row.message;
    auto *exception = BSLCast<Calmeth::CMExceptionValue>(ctx->GetPendingException());
    ASSERT_NE(exception, nullptr) << row.message;
    EXPECT_EQ(Utf8(exception->GetMessage()), row.message);
    ctx->ClearPendingException();
    ctx->ReleaseObject(function);
  }
  // Without this: equals answers whether its argument is null, toString is "null".
  Calmeth::CMFunctionObject *equals = machine_->FindClass(L"Object")->FindMethodFunction(L"equals");
  Calmeth::CMObject *none[1] = {nullptr};
  Calmeth::CMObject *result = ctx->CallFunctionObject(equals, nullptr, none, 1);
  ASSERT_NE(result, nullptr);
  EXPECT_TRUE(result->GetBoolean());
  ctx->ReleaseObject(result);
  ctx->ReleaseObject(equals);
  ctx->ReleaseObject(text);
}

}  // namespace
}  // namespace CalmethTest
