// Object locals assigned, compared and walked through their members: each object is released
// once, when its last holder lets go of it (a finaliser prints it there), whether the program
// runs in a function or in a block of the top level.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

TEST(SorvathObjectLocals, AreReleasedOnceWhereTheirLastHolderLetsGo) {
  const std::string classes =
      "class D { public long v; public D next; public D(long k, D n) { v = k; next = n; }\n"
      "  public void finalize() { Console.print(\"-\" + v); } }\n"
      "long walk(D p) { long s = 0; while (p != null) { s = s * 10 + p.v; p = p.next; } return s; }\n"
      "D reverse(D p) { D done = null; while (p != null) { D rest = p.next; p.next = done; done = p; p = rest; }"
      " return done; }\n";
  struct Row {
    const char *body;
    const char *printed;
  } rows[] = {
      // A walk along the members lets go of nothing; a member read into the local that held
      // the last reference to its object releases that object there.
      {"D c = new D(3, new D(2, new D(1, null))); Console.print(\"\" + walk(c) + \" \");"
       " D q = c; q = q.next; Console.print(\"\" + q.v + \" \"); c = c.next; Console.print(\"c \");"
       " q = null; c = null; Console.print(\"n\");",
       "321 2 -3c -2-1n"},
      // One local assigned to another: the old object goes at the assignment.
      {"D x = new D(5, null); D y = new D(6, null); x = y; Console.print(\"x \"); y = null; Console.print(\"y \");"
       " x = x; Console.print(\"\" + x.v + \" \"); x = null; Console.print(\"n\");",
       "-5x y 6 -6n"},
      // Identity both ways round and against null.
      {"D x = new D(5, null); D y = new D(6, null); D z = x; D n = null;"
       " if (x != y && x != null && null != y && !(x == y)) Console.print(\"differ \");"
       " if (z == x && n == null && null == n && !(n != null)) Console.print(\"same \");"
       " long k = 0; while (n == null && k < 3) k++; Console.print(\"\" + k);",
       "differ same 3-6-5"},
      // A member read or written through a null local raises where it stands.
      {"D n = new D(1, null); long s = 0; long k = 3;"
       " try { for (long i = 0; i < 5; i++) { if (i == 3) n = null; s = s + k * n.v + 1; } }"
       " catch (Exception e) { Console.print(\"\" + e + \" \" + s + \" \"); }"
       " n = new D(2, null); try { for (long i = 0; i < 5; i++) { if (i == 2) n = null; n.v = k + i; } }"
       " catch (Exception e) { Console.print(\"\" + e); }",
       "-1null ポインタを参照しています 12 -4null ポインタを参照しています"},
      // A member of null raises, and leaves the local as it was.
      {"D r = null; try { r = r.next; } catch (Exception e) { Console.print(\"\" + e + \" \"); }"
       " Console.print(r == null ? \"null\" : \"set\");",
       "null ポインタを参照しています null"},
      // Locals of a loop's body let go of theirs at each pass's end, or when overwritten.
      {"D x = null; for (long i = 7; i < 10; i++) { D e = new D(i, null); D g = e; x = g; }"
       " Console.print(\"|\"); for (long i = 0; i < 2; i++) { D t = new D(i, null); } Console.print(\"|\");"
       " x = null;",
       "-7-8|-0-1|-9"},
      // A block's last local handed on as it ends: the object goes with its last holder only.
      {"D a = new D(1, null); D b = new D(2, null); for (long i = 0; i < 3; i++) { D t = a; a = b; b = t; }"
       " Console.print(\"\" + a.v + b.v + \" \"); { D t = new D(3, null); a = t; } Console.print(\"a \"); b = null;"
       " Console.print(\"b \"); a = null;",
       "21 -2a -1b -3"},
      // A list reversed in place and walked again; elements of an array read into a local.
      {"D l = null; for (long i = 1; i <= 4; i++) l = new D(i, l); l = reverse(l); l = reverse(reverse(l));"
       " Console.print(\"\" + walk(l) + \" \"); Array a = [l, l.next]; D d = null;"
       " for (long i = 0; i < 2; i++) d = a[i]; l = null; a = null; Console.print(\"\" + d.v + \" \"); d = null;",
       "1234 -12 -2-3-4"},
      // Elements cast to a class into a local: another class's element gives null, and each
      // element object goes once, when its last holder (the array or the local) lets go.
      {"Array a = [new D(1, null), \"x\", null, new D(3, null), 7]; long s = 0;"
       " for (long r = 0; r < 2; r++) for (long i = 0; i < a.length(); i++) { D d = (D) a[i];"
       " String t = (String) a[i]; if (d != null) { s = s * 10 + d.v; a[i] = new D(d.v + 10, null); }"
       " else if (t != null) Console.print(t); } Console.print(\" \" + s + \" \"); a = null;",
       "-1x-37-11x-137 1423 -23-21"},
  };
  for (const Row &row : rows) {
    for (const std::string &program : SorvathTest::InAFunctionAndAtTheTopLevel(classes, row.body)) {
      SCOPED_TRACE(program);
      const auto ran = RunScript(program + "Console.print(\"!\");\n");
      EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
      EXPECT_EQ(ran.out, std::string(row.printed) + "!");
    }
  }
}

// A method's return lets go of its receiver and object arguments together where each has another
// holder, and of a last holder as the words do (its finaliser prints it there): the same objects
// go at the same places as through the general way, the receiver and the arguments locals,
// new objects, Array elements, members or a global.
TEST(SorvathObjectLocals, AReturnLetsGoOfItsReceiverAndArgumentsWhereTheWordsDo) {
  const std::string classes =
      "class D { public long v; public D next; public D(long k, D n) { v = k; next = n; }\n"
      "  public void finalize() { Console.print(\"-\" + v); }\n"
      "  public long sum(D x, D y) { return v + x.v + y.v; }\n"
      "  public long keep(D x, D y) { next = x; return x.v * 10 + y.v; }\n"
      "  public D pick(D x, D y) { if (x.v > y.v) return x; return y; } }\n"
      "D g = new D(9, null);\n";
  struct Row {
    const char *body;
    const char *printed;
    const char *atEnd;  // after the program's last print, at the machine's end
  } rows[] = {
      // Both arguments held by locals, the receiver passed as one of them: the return lets go of
      // three pairs and no object goes.
      {"D a = new D(1, null); D b = new D(2, null); long s = a.sum(b, a); Console.print(\"\" + s + \" \"); a = null; Console.print(\"a \"); b = null; Console.print(\"b\");",
       "4 -1a -2b", "!"},
      // Two new objects passed: the frame holds their last references, and the return lets go of them.
      {"D a = new D(1, null); long s = a.sum(new D(5, null), new D(6, null)); Console.print(\" \" + s + \" \"); a = null; Console.print(\"a\");",
       "-6-5 12 -1a", "!"},
      // Array elements as the receiver and the arguments.
      {"Array arr = [new D(1, null), new D(2, null)]; long s = ((D) arr[0]).sum((D) arr[1], (D) arr[0]); Console.print(\"\" + s + \" \"); arr = null; Console.print(\"n\");",
       "4 -2-1n", "!"},
      // A member as the receiver, its holder as an argument.
      {"D c = new D(3, new D(4, null)); long s = c.next.sum(c, c.next); Console.print(\"\" + s + \" \"); c = null; Console.print(\"n\");",
       "11 -3-4n", "!"},
      // An argument the method keeps in a member outlives the return; the other goes there.
      {"D a = new D(1, null); long s = a.keep(new D(7, null), new D(8, null)); Console.print(\" \" + s + \" \"); a = null; Console.print(\"n\");",
       "-8 78 -1-7n", "!"},
      // A loop's calls, each with a new object beside the receiver.
      {"D a = new D(1, null); long s = 0; for (long i = 0; i < 3; i++) s += a.sum(new D(i, null), a); Console.print(\" \" + s + \" \"); a = null; Console.print(\"n\");",
       "-0-1-2 9 -1n", "!"},
      // A global receiver, and the objects it keeps let go of when its member is overwritten.
      {"long s = 0; for (long i = 0; i < 3; i++) s += g.sum(new D(i + 20, null), g); Console.print(\" \" + s + \" \"); for (long i = 0; i < 2; i++) s += g.keep(new D(i + 30, null), new D(i + 40, null)); Console.print(\" \" + s + \" \"); g.next = null; Console.print(\"n\");",
       "-20-21-22 117 -40-30-41 808 -31n", "!"},
      // An object result beside the arguments; the value register holds the last one to the end.
      {"D a = new D(1, null); D b = new D(2, null); D p = a.pick(b, new D(0, null)); Console.print(\" \" + p.v + \" \"); b = null; Console.print(\"b \"); p = null; Console.print(\"p \"); p = a.pick(new D(5, null), new D(4, null)); Console.print(\" \" + p.v + \" \"); p = null; a = null; Console.print(\"n\");",
       "-0 2 b p -2-4 5 -1n", "!-5"},
  };
  for (const Row &row : rows) {
    for (const std::string &program : SorvathTest::InAFunctionAndAtTheTopLevel(classes, row.body)) {
      SCOPED_TRACE(program);
      const auto ran = RunScript(program + "Console.print(\"!\");\n");
      EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
      EXPECT_EQ(ran.out, std::string(row.printed) + row.atEnd);
    }
  }
}

}  // namespace
