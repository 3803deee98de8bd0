// Object members whose initial value is no constant ("public Box box = new Box();"): the value
// is stored into the class's prototype when the top-level code reaches the declaration, and
// every instance made afterwards starts with it.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

constexpr char kBox[] =
    "class Box { public int v = 3; }\n"
    "int made = 0;\n"
    "Box make() { made = made + 1; return new Box(); }\n";

TEST(SorvathMemberInitializers, NonConstantObjectMembersReachTheInstances) {
  struct Row {
    const char *name;
    const char *program;
  } rows[] = {
      {"no constructor",
       "class Holder { public Box box = new Box(); }\n"
       "Holder h = new Holder();\n"
       "if (h.box == null || h.box.v != 3) throw \"no box\";\n"},
      {"with a constructor",
       "class Holder { public Box box = new Box(); public Holder() { } }\n"
       "Holder h = new Holder();\n"
       "if (h.box == null) throw \"no box\";\n"},
      {"object-typed member",
       "class Holder { public Object box = new Box(); }\n"
       "if ((new Holder()).box == null) throw \"no box\";\n"},
      {"run once, at the declaration",
       "class Holder { public Box box = make(); }\n"
       "if (made != 1) throw \"ran \" + made;\n"
       "Holder a = new Holder();\nHolder b = new Holder();\n"
       "if (made != 1 || a.box == null || b.box == null) throw \"per instance\";\n"},
      {"inside a function",
       "class Holder { public Box box = new Box(); }\n"
       "void check() { if ((new Holder()).box == null) throw \"late\"; }\n"
       "check();\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto ran = RunScript(std::string(kBox) + row.program);
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  }
}

}  // namespace
