// Elements behind global pointers while the globals change: the element read is always the one
// of the array the global holds at that moment, whether this program or another thread wrote it.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

TEST(SorvathGlobalPointers, AnElementIsReadFromTheArrayTheGlobalHoldsNow) {
  struct Row {
    const char *name;
    const char *program;
    const char *printed;
  } rows[] = {
      {"two globals swapped inside the loop reading them",
       "long* a = new long[4];\nlong* b = new long[4];\n"
       "for (long i = 0; i < 4; i++) { a[i] = i + 1; b[i] = (i + 1) * 10; }\n"
       "long s = 0;\n"
       "for (long r = 0; r < 12; r++) {\n"
       "  s = s * 3 + a[r % 4] - b[(r + 1) % 4];\n"
       "  if (r % 5 == 2) { long* t = a; a = b; b = t; }\n"
       "}\n"
       "Console.print(\"\" + s);\n",
       "-5453073"},
      {"a global made anew between the calls of a function reading it",
       "long* g = new long[3];\n"
       "long get(long i) { return g[i] * 2 + g[(i + 1) % 3]; }\n"
       "long s = 0;\n"
       "for (long r = 0; r < 9; r++) {\n"
       "  if (r % 3 == 0) { g = new long[3]; for (long i = 0; i < 3; i++) g[i] = r + i; }\n"
       "  s = s * 5 + get(r % 3);\n"
       "}\n"
       "Console.print(\"\" + s);\n",
       "807232"},
      {"a global passed to a function that makes it anew before reading its argument",
       "long* g = new long[2];\ng[0] = 5;\ng[1] = 6;\n"
       "long f(long* a, long k) { g = new long[2]; g[0] = a[1] + 100; g[1] = a[0] + 200; return a[0] * 10 + a[1] + g[k]; }\n"
       "long s = 0;\n"
       "for (long r = 0; r < 5; r++) s = s * 7 + f(g, r % 2);\n"
       "Console.print(\"\" + s + \" \" + g[0] + \" \" + g[1]);\n",
       "1155712 706 805"},
      {"a global passed to a function with an element of another global, and past that one's end",
       "long* data = new long[6];\nlong* counts = new long[4];\n"
       "for (long i = 0; i < 6; i++) data[i] = (i * 5 + 1) % 4;\n"
       "long tally(long* c, long v) { c[v] = c[v] + 1; return c[v]; }\n"
       "long s = 0;\n"
       "for (long r = 0; r < 3; r++) { for (long i = 0; i < 6; i++) s = s * 3 + tally(counts, data[i]); }\n"
       "long j = 6;\n"
       "try { s = s + tally(counts, data[j]); } catch (Exception e) { Console.print(e.getClass().getName() + \" \"); }\n"
       "Console.print(\"\" + s + \" \" + counts[0] + counts[1] + counts[2] + counts[3]);\n",
       "PointerOutOfBoundsException 196344780 3663"},
      {"a global set to null inside the loop raises at its next element",
       "double* d = new double[2];\nd[0] = 1.5;\nlong n = 0;\n"
       "try {\n"
       "  for (long r = 0; r < 5; r++) { d[1] = d[0] + r; n++; if (r == 3) d = null; }\n"
       "} catch (Exception e) {\n"
       "  Console.print(e.getClass().getName() + \" \");\n"
       "}\n"
       "Console.print(\"\" + n);\n",
       "NullPointerException 4"},
      {"elements indexed by members of object locals, globals and a function's own array",
       "class K { public long k; public double w; public K(long a, double b) { k = a; w = b; } }\n"
       "double* sums = new double[3];\nlong* hits = new long[3];\n"
       "Array ks = [new K(0, 1.5), new K(2, 2.25), new K(1, 0.5), new K(2, 4.0)];\n"
       "for (long r = 0; r < 2; r++) for (long i = 0; i < ks.length(); i++) {\n"
       "  K o = (K) ks[i]; sums[o.k] += o.w; hits[o.k] = hits[o.k] + 1;\n"
       "}\n"
       "void local(Array xs) {\n"
       "  long* c = new long[3];\n"
       "  for (long i = 0; i < xs.length(); i++) { K o = (K) xs[i]; c[o.k] += o.k + 1; }\n"
       "  Console.print(\"\" + c[0] + \",\" + c[1] + \",\" + c[2] + \" \");\n"
       "  K bad = new K(3, 0.0); K none = null;\n"
       "  try { c[bad.k] += 1; } catch (Exception e) { Console.print(e.getClass().getName() + \" \"); }\n"
       "  try { c[none.k] += 1; } catch (Exception e) { Console.print(e.getClass().getName() + \" \"); }\n"
       "}\n"
       "local(ks);\n"
       "K far = new K(5, 1.0); K gone = null;\n"
       "try { sums[far.k] += 1.0; } catch (Exception e) { Console.print(e.getClass().getName() + \" \"); }\n"
       "try { hits[gone.k] += 1; } catch (Exception e) { Console.print(e.getClass().getName() + \" \"); }\n"
       "Console.print(\"\" + sums[0] + \",\" + sums[1] + \",\" + sums[2] + \" \" + hits[0] + \",\" + hits[1] + \",\" + hits[2]);\n",
       "1,2,6 PointerOutOfBoundsException NullPointerException PointerOutOfBoundsException NullPointerException "
       "3.,1.,12.5 2,2,4"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto ran = RunScript(row.program);
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, row.printed);
  }
}

// A thread makes the global anew, over and over, while the top level reads its elements: every
// array read is whole, and none is read after its last holder let it go (the sanitizer builds
// see that).
TEST(SorvathGlobalPointers, AThreadWritingTheGlobalLeavesEveryReadWhole) {
  const auto ran = RunScript(
      "long* v = new long[64];\n"
      "for (long i = 0; i < 64; i++) v[i] = i;\n"
      "Thread t = new Thread();\n"
      "t.begin(function() : void {\n"
      "  for (long r = 0; r < 2000; r++) {\n"
      "    long* w = new long[64];\n"
      "    for (long i = 0; i < 64; i++) w[i] = i;\n"
      "    v = w;\n"
      "  }\n"
      "});\n"
      "long bad = 0;\n"
      "for (long r = 0; r < 2000; r++) {\n"
      "  for (long i = 0; i < 64; i++) { if (v[i] != i) bad++; }\n"
      "}\n"
      "t.waitFor();\n"
      "Console.print(\"\" + bad);\n",
      "script.sv", 20000);
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "0");
}

// The same with a global Array and a global Map read for one element by the top level while a
// thread makes them anew: each read finds an element of the container the global holds then,
// and no container is read after it went (the sanitizer builds see that).
TEST(SorvathGlobalPointers, AThreadWritingAGlobalContainerLeavesEveryElementReadWhole) {
  const auto ran = RunScript(
      "Array words = [\"a\", \"b\", \"c\", \"d\"];\n"
      "Map counts = {};\n"
      "counts[\"a\"] = new Integer(1);\n"
      "Thread t = new Thread();\n"
      "t.begin(function() : void {\n"
      "  for (long r = 0; r < 3000; r++) {\n"
      "    words = [\"a\", \"b\", \"c\", \"d\"];\n"
      "    Map m = {};\n"
      "    m[\"a\"] = new Integer(1);\n"
      "    counts = m;\n"
      "  }\n"
      "});\n"
      "long bad = 0;\n"
      "for (long r = 0; r < 3000; r++) {\n"
      "  for (long i = 0; i < 4; i++) { String w = (String) words[i % 4]; if (w == null || w.length() != 1) bad++; }\n"
      "  String key = \"a\";\n"
      "  Integer one = (Integer) counts[key];\n"
      "  if (one == null || (long) one != 1) bad++;\n"
      "}\n"
      "t.waitFor();\n"
      "Console.print(\"\" + bad);\n",
      "script.sv", 20000);
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "0");
}

// The same with a method called on a global object by the top level while a thread makes the
// global anew: each call runs on an object the global held, whole, and none is used after its
// last holder let it go (the sanitizer builds see that).
TEST(SorvathGlobalPointers, AThreadWritingAGlobalObjectLeavesEveryMethodCallWhole) {
  const auto ran = RunScript(
      "class Line {\n"
      "  public long head; public long tail;\n"
      "  public Line(long h) { head = h; tail = h + 4; }\n"
      "  public long size() { return tail - head; }\n"
      "}\n"
      "Line line = new Line(0);\n"
      "Thread t = new Thread();\n"
      "t.begin(function() : void {\n"
      "  for (long r = 0; r < 3000; r++) line = new Line(r);\n"
      "});\n"
      "long bad = 0;\n"
      "long longest = 0;\n"
      "for (long r = 0; r < 30000; r++) {\n"
      "  if (line.size() != 4) bad++;\n"
      "  if (line.size() > longest) longest = line.size();\n"
      "}\n"
      "t.waitFor();\n"
      "Console.print(\"\" + bad + \" \" + longest);\n",
      "script.sv", 20000);
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "0 4");
}

}  // namespace

namespace {

// Inside a method, a member Array's count and elements read while another thread stores new
// Arrays into the member: each read finds an element of an Array the member held, whole, and
// no Array is read after it went (the sanitizer builds see that).
TEST(SorvathGlobalPointers, AThreadWritingAMemberContainerLeavesEveryReadWhole) {
  const auto ran = RunScript(
      "class Line {\n"
      "  public Array items;\n"
      "  public Line() { items = [\"a\", \"b\", \"c\", \"d\"]; }\n"
      "  public long check() {\n"
      "    long bad = 0;\n"
      "    for (long i = 0; i < 8; i++) {\n"
      "      String w = (String) items[i % items.length()];\n"
      "      if (w == null || w.length() != 1 || items.length() != 4) bad++;\n"
      "    }\n"
      "    return bad;\n"
      "  }\n"
      "}\n"
      "Line q = new Line();\n"
      "Thread t = new Thread();\n"
      "t.begin(function() : void {\n"
      "  for (long r = 0; r < 3000; r++) {\n"
      "    if (r % 2 == 0) q.items = [\"w\", \"x\", \"y\", \"z\"]; else q.items = [\"a\", \"b\", \"c\", \"d\"];\n"
      "  }\n"
      "});\n"
      "long bad = 0;\n"
      "for (long r = 0; r < 3000; r++) bad += q.check();\n"
      "t.waitFor();\n"
      "Console.print(\"\" + bad);\n",
      "script.sv", 20000);
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "0");
}

// A native called on a member container read as a counted pair (`items.length() - head`), whose
// count the method hands back behind the call while another thread stores new Arrays into the
// member: every count is of an Array the member held, and none is let go of twice or read after
// it went (the sanitizer builds see that).
TEST(SorvathGlobalPointers, AThreadWritingAMemberLeavesTheCountsOfItsReceiverWhole) {
  const auto ran = RunScript(
      "class Line {\n"
      "  public Array items; public long head;\n"
      "  public Line() { items = [1, 2, 3, 4]; head = 1; }\n"
      "  public long size() { return items.length() - head; }\n"
      "}\n"
      "Line q = new Line();\n"
      "Thread t = new Thread();\n"
      "t.begin(function() : void {\n"
      "  for (long r = 0; r < 3000; r++) {\n"
      "    if (r % 2 == 0) q.items = [1, 2, 3, 4, 5, 6]; else q.items = [1, 2, 3, 4];\n"
      "  }\n"
      "});\n"
      "long bad = 0;\n"
      "for (long r = 0; r < 20000; r++) { long n = q.size(); if (n != 3 && n != 5) bad++; }\n"
      "t.waitFor();\n"
      "Console.print(\"\" + bad + \":\" + q.size());\n",
      "script.sv", 20000);
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "0:3");
}

}  // namespace
