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

}  // namespace
