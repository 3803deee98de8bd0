// Whole programs over the library's types as a script writer uses them: each checks itself by
// throwing, so a wrong value exits with 1.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

// A class declared inside a class or namespace is named through its outer scopes, with "." or
// "::", in declarations, in new and in casts; a member after the dot stays a member.
TEST(SorvathLibraryTypes, NestedClassesAreNamedThroughTheirOuterScopes) {
  const auto ran = RunScript(
      "namespace Outer { class Box { int v; struct Pair { int a; int b; } } }\n"
      "File.State* made() { File.State* p = new File.State; p.fields = 5; return p; }\n"
      "void f() {\n"
      "  File.State s; s.fields = 3;\n"
      "  if (File.queryState(s, \"no/such/entry\") || s.fields != 3) throw \"a missing entry\";\n"
      "  File::State* m = made();\n"
      "  if (m.fields != 5) throw \"made\";\n"
      "  Outer.Box.Pair pair; pair.a = 1; pair.b = 2;\n"
      "  Outer::Box::Pair* q = new Outer.Box.Pair;\n"
      "  q.b = 4;\n"
      "  void* raw = q;\n"
      "  Outer.Box.Pair* back = (Outer.Box.Pair*) raw;\n"
      "  Console.print(\"\" + (pair.a + pair.b + back.b) + \" \" + File.modeRead + \" \" + (File.modeRead));\n"
      "}\n"
      "f();\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "7 4096 4096");
}

// A class named through its outer scopes or a type alias goes on as a construction as a plain
// class name does, with "::" and with ".", and the constructed object takes further operators.
TEST(SorvathLibraryTypes, AClassNamedThroughItsOuterScopesConstructs) {
  const auto ran = RunScript(
      "class Outer { class Inner { public long v; public Inner(long x) { v = x; } } }\n"
      "namespace Space { class Box { public long v; public Box(long x) { v = x * 10; } } }\n"
      "class Plain { public long v; public Plain(long x) { v = x; } }\n"
      "Outer.Inner a = Outer::Inner(3);\n"
      "Outer.Inner b = Outer.Inner(5);\n"
      "Space.Box c = Space::Box(2);\n"
      "typedef Alias = Outer.Inner;\n"
      "Outer.Inner d = Alias(8);\n"
      "Console.print(\"\" + a.v + \" \" + b.v + \" \" + c.v + \" \" + Outer.Inner(6).v + \" \" +\n"
      "              Plain(4).v + \" \" + (new Outer::Inner(7)).v + \" \" + d.v);\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "3 5 20 6 4 7 8");
}

// A structure may hold a field and a function of one name, as DateTime's usec: a call finds the
// function and any other use the field, on a value and through a pointer alike.
TEST(SorvathLibraryTypes, ACallFindsTheFunctionAndAnAccessTheFieldOfOneName) {
  const auto ran = RunScript(
      "struct T { int size; long size() const { return 10; } long both() const { return size() * 100 + size; } }\n"
      "void f() {\n"
      "  DateTime d(86400000123);\n"
      "  if (d.usec() != 86400000123 || d.usec != 123) throw \"value \" + d.usec();\n"
      "  DateTime* p = new DateTime(5000);\n"
      "  p.usec = 7;\n"
      "  if (p.usec() != 5007 || p.usec != 7) throw \"pointer \" + p.usec();\n"
      "  long u = d.usec;\n"
      "  d.usec = d.usec + 1;\n"
      "  if (d.usec != u + 1) throw \"stored\";\n"
      "  T t; t.size = 3;\n"
      "  if (t.size() != 10 || t.size != 3) throw \"script structure\";\n"
      "  if (t.both() != 1003) throw \"inside its function \" + t.both();\n"
      "  Console.print(\"\" + (d.usec() - 86400000000));\n"
      "}\n"
      "f();\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "124");
}

// A structure's operators apply to a value held in a local as they do through a pointer: the
// value is what the operator moves or copies, and a const value only takes the operators
// that keep it.
TEST(SorvathLibraryTypes, StructureOperatorsApplyToALocalValue) {
  struct Row {
    const char *body;
    const char *printed;
  } rows[] = {
      {"DateTime d(0); DateTime* e = d + 86400.5; return e.format(\"Y-M-D h:m:s.x\") + \" \" + d.format(\"Y-M-D\");",
       "0001-01-02 00:00:00.500 0001-01-01"},
      {"DateTime d(0); d += 86400.0 * 31; d -= 1.0; return d.format(\"Y-M-D h:m:s\");", "0001-01-31 23:59:59"},
      {"DateTime d(0); DateTime* e = d - 1.0; return e.format(\"Y-M-D h:m:s\");", "0000-12-31 23:59:59"},
      {"File.State s; s.dateModified += 60.0; return s.dateModified.format(\"h:m\");", "00:01"},
  };
  for (const Row &row : rows) {
    const auto ran = RunScript(std::string("String f() { ") + row.body + " } Console.print(f());");
    EXPECT_EQ(ran.exitCode, 0) << row.body << "\n" << ran.AllErrors();
    EXPECT_EQ(ran.out, row.printed) << row.body;
  }
  const auto refused = RunScript("void f() { const DateTime c(0); DateTime* e = c + 1.0; c += 1.0; } f();");
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.AllErrors().find("const な変数に対して '+=' 演算子を使用しています"), std::string::npos)
      << refused.AllErrors();
}

}  // namespace
