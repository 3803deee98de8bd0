// Objects made again and again from the same source (`new` of a class, an empty Array literal)
// are each their own: what one of them is given no other made before or after it holds, at the
// top level, in a function, and while another copy descends into its members.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

TEST(SorvathFreshObjects, EachMadeObjectIsItsOwn) {
  const std::string classes =
      "class Link { public Link next; public Object item; }\n"
      "class Cell { public long v; public Cell next; public String name; }\n"
      "class Holder { public Array items = []; public Link first = new Link(); }\n";
  struct Row {
    const char *name;
    const char *body;  // leaves "ok" in `r`, or what went wrong
  } rows[] = {
      {"empty Array literals",
       "Array keep = []; for (long i = 0; i < 50; i++) { Array a = []; a.add(new Integer(i)); keep.add(a); }"
       " for (long i = 0; i < 50; i++) { Array a = (Array) keep[i]; if (a.length() != 1 || (long) (Integer) a[0] != i) r = \"array \" + i; }"},
      {"objects of object members only",
       "Array keep = []; for (long i = 0; i < 50; i++) { Link l = new Link(); if (l.next != null || l.item != null) r = \"not null\";"
       " l.item = new Integer(i); if (i > 0) l.next = (Link) keep[i - 1]; keep.add(l); }"
       " Link l = (Link) keep[49]; long n = 49; while (l != null) { if ((long) (Integer) l.item != n) r = \"link \" + n; l = l.next; n--; }"
       " if (n != -1) r = \"chain \" + n;"},
      {"objects of data and object members",
       "Cell a = new Cell(); a.v = 7; a.name = \"a\"; a.next = new Cell(); Cell b = new Cell();"
       " if (b.v != 0 || b.next != null || b.name != null || a.next.v != 0 || a.next.next != null) r = \"cell\";"},
      {"objects whose members are made with them",
       "Holder h = new Holder(); h.items.add(\"x\"); h.first.item = h; Holder g = new Holder();"
       " if (g.items.length() != 0 || g.first.item != null || g.first === h.first) r = \"holder\";"
       " h.first.item = null;"},
  };
  for (const Row &row : rows) {
    for (const auto &text : SorvathTest::InAFunctionAndAtTheTopLevel(classes + "String r = \"ok\";\n", row.body)) {
      SCOPED_TRACE(std::string(row.name) + "\n" + text);
      const auto ran = RunScript(text + "Console.print(r);\n");
      EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
      EXPECT_EQ(ran.out, "ok");
    }
  }
}

}  // namespace
