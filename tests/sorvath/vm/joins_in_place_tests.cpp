// Joins whose left String is a temporary only the stack holds (`a + b + c`, `s + n + ";"`) grow
// that String in place of making a new one. Whole programs against the texts the general join
// gave: the left sides that must not change (variables, constants, members, elements, a temporary
// a function kept), right sides the in-place way leaves to the general join (null, a buffer, a
// real), long texts past the in-place length and past the limit, Map keys made by joins.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

TEST(JoinsInPlace, GiveWhatTheGeneralJoinGave) {
  const struct {
    const char *name;
    const char *program;
    const char *printed;
  } cases[] = {
      {"variables, constants, a kept temporary, null, a buffer and numbers on the right",
       R"sv(String a = "ab";
String b = a + "c" + "d";
String c = b + 7 + "/" + (-12) + ":" + (-9223372036854775807 - 1) + ";";
String keep = "";
String hold(String s) { keep = s; return s; }
String d = hold(a + "x") + "y";
String e = "k" + 1 + "-" + 2;
String t = a + b;
String u = t + "!" + "?";
String nul = null;
String f = a + "m" + nul + "n";
StringBuf sb = new StringBuf();
sb += "buf";
String g = a + "q" + sb + "r";
String h = a + "z" + 1.5 + "w" + 2;
Console.print(a + "|" + b + "|" + c + "|" + d + "|" + keep + "|" + e + "|" + t + "|" + u + "|" + f + "|" + g + "|" + h + "\n");
)sv",
       R"sv(ab|abcd|abcd7/-12:-9223372036854775808;|abxy|abx|k1-2|ababcd|ababcd!?|abmn|abqbufr|abz1.5w2
)sv"},
      {"keys, elements, members and texts built in loops and methods",
       R"sv(class Row { public String name; public Array cells; public Row(String n) { name = n; cells = []; } public String label(long i) { return name + "#" + i + "=" + (String) cells[i]; } }
String line(long i, String sep) {
  String s = "";
  String first = "r" + i;
  for (long k = 0; k < 4; k++) s = s + first + sep + k + sep;
  return first + ":" + s;
}
Array parts = ["x", "y", "z"];
Map seen = {};
Row row = new Row("row" + 3 + "b");
String out = "";
for (long i = 0; i < 6; i++) {
  String key = (String) parts[i % 3] + "-" + i + "-" + (String) parts[(i + 1) % 3];
  seen[key + "!"] = new Integer(i);
  row.cells.add(key + "." + row.name);
  row.name = row.name + i;
  parts[i % 3] = (String) parts[i % 3] + i + "+";
  out = out + line(i, ",") + ";" + row.label(i) + "\n";
}
for (long i = 0; i < seen.size(); i++) out = out + seen.keyAt(i) + "=" + (Integer) seen[seen.keyAt(i)] + " ";
Console.print(out + (String) parts[0] + (String) parts[1] + (String) parts[2] + "\n");
)sv",
       R"sv(r0:r0,0,r0,1,r0,2,r0,3,;row3b0#0=x-0-y.row3b
r1:r1,0,r1,1,r1,2,r1,3,;row3b01#1=y-1-z.row3b0
r2:r2,0,r2,1,r2,2,r2,3,;row3b012#2=z-2-x0+.row3b01
r3:r3,0,r3,1,r3,2,r3,3,;row3b0123#3=x0+-3-y1+.row3b012
r4:r4,0,r4,1,r4,2,r4,3,;row3b01234#4=y1+-4-z2+.row3b0123
r5:r5,0,r5,1,r5,2,r5,3,;row3b012345#5=z2+-5-x0+3+.row3b01234
x-0-y!=0 y-1-z!=1 z-2-x0+!=2 x0+-3-y1+!=3 y1+-4-z2+!=4 z2+-5-x0+3+!=5 x0+3+y1+4+z2+5+
)sv"},
      {"locals and globals in a function, texts past the in-place length and the limit",
       R"sv(String a = "start";
long n = 0;
void f() {
  String local = "L";
  for (long i = 0; i < 3; i++) {
    String s = local + i + "a" + "b";
    String again = s + "c";
    local = local + "+";
    a = a + "," + s + again;
  }
}
f();
String big = "0123456789";
for (long i = 0; i < 17; i++) big = big + big;
String over = "";
try { for (long i = 0; i < 40; i++) over = big + "x" + big + "y" + big + big; } catch (Exception e) { n = 1; }
Console.print(a + "|" + big.length() + "|" + over.length() + "|" + n + "\n");
)sv",
       R"sv(start,L0abL0abc,L+1abL+1abc,L++2abL++2abc|1310720|0|1
)sv"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto ran = RunScript(c.program);
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, c.printed);
  }
}

}  // namespace
