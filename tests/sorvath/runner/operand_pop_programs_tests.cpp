// An operator's operands and an element store's container, key and value are let go of once the
// word has run: those another holder outlives (members, elements, locals, a global) without a
// finaliser running, a last holder (a call's result, a text made for the word) there, its
// finaliser printing at that place. The same objects go at the same places in a function and at
// the top level; the expected texts are those of the words' pops, one pair at a time.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

TEST(SorvathOperandPops, OperandsAreLetGoOfWhereTheirLastHolderIs) {
  const std::string classes =
      "class D { public long v; public String name; public D next; public D(long k, String n) { v = k; name = n; }\n"
      "  public void finalize() { Console.print(\"-\" + v); }\n"
      "  public D twin() { return new D(v + 100, name); } }\n"
      "D g = new D(9, \"nine\");\n"
      "D make(long k) { return new D(k, \"m\" + k); }\n"
      "String label(long k) { return \"m\" + k; }\n";
  struct Row {
    const char *name;
    const char *body;
    const char *printed;  // the value register keeps the last object result to the machine's end
  } rows[] = {
      {"identity of members, elements, locals, a global and call results",
       "D a = new D(1, \"one\"); a.next = new D(2, \"two\"); Array arr = [a.next, a]; long s = 0;"
       " if (a.next == (D) arr[0]) s += 1; if ((D) arr[1] == a) s += 10; if (g == a.next) s += 100;"
       " if (make(5) == a) s += 1000; Console.print(\" \" + s + \" \"); if (a.twin() != (D) arr[1]) Console.print(\"t \");"
       " for (long i = 0; i < 3; i++) if (make(i + 20) != a.next) s++; Console.print(\" \" + s + \" \");"
       " arr = null; Console.print(\"n \"); a = null; Console.print(\"a\");",
       " 11 -5t -101-20-21 14 n -1-2a!-22"},
      {"Strings of members, elements, Map values, calls and joins compared and joined",
       "Array names = [\"north\", \"east\", \"we\" + \"st\", \"m4\"]; D a = new D(1, \"east\"); Map m = {}; m[\"k\"] = \"west\";"
       " long s = 0; for (long i = 0; i < names.length(); i++) { if (a.name == (String) names[i]) s += 1;"
       " if ((String) m[\"k\"] == (String) names[i]) s += 10; if (a.name + \"\" == \"ea\" + \"st\") s += 100;"
       " if (g.name != (String) names[i]) s += 1000; if (label(4) == (String) names[i]) s += 10000;"
       " if ((String) names[i] < a.name) s += 100000; }"
       " Console.print(\"\" + s + \" \" + (a.name + (String) names[2] + g.name + label(7)) + \" \");",
       "14411 eastwestninem7 -1!"},
      {"stores by names and indexes of members, elements, joins, calls and new objects",
       "Map m = {}; Array keys = [\"p\", \"q\"]; D a = new D(1, \"p\"); m[a.name] = new D(2, \"x\");"
       " m[(String) keys[1]] = make(3); m[\"p\"] = a; Console.print(\" s \"); m[a.name + \"\"] = g; m[label(3)] = make(6);"
       " m[\"q\"] = null; m[label(3)] = a.twin(); Console.print(\" \" + m.size() + \" \"); Array arr = [null, null];"
       " arr[0] = make(4); arr[a.v] = a.twin(); arr[0] = arr[1]; Console.print(\" e \"); arr = null; m = null;"
       " Console.print(\"n \"); a = null; Console.print(\"a\");",
       "-2 s -3-6 3 -4 e -101n -1a!-101"},
      {"call results whose last holder is the operand's own place",
       "D a = new D(1, \"p\"); long s = 0; if (make(5) == make(6)) s++; Console.print(\" x \");"
       " if (make(7).name == label(7)) s += 10; Console.print(\" y \");"
       " for (long i = 0; i < 2; i++) if (a.twin() != make(i + 20)) s += 100; Console.print(\" \" + s + \" \");"
       " Map m = {}; m[make(8).name] = make(9); Console.print(\" z \"); m = null; Console.print(\"n\");",
       "-5 x -6-7 y -101-20-101 210 -21-8 z n-1!-9"},
      {"a null operand and a store into a null map",
       "D a = new D(1, null); Array arr = [\"x\"]; try { if ((String) arr[0] < a.name) Console.print(\"lt\");"
       " Console.print(\"no \"); } catch (Exception e) { Console.print(\"\" + e + \" \"); }"
       " try { Map m = null; m[a.name] = make(8); } catch (Exception e) { Console.print(\"\" + e + \" \"); }"
       " Console.print(\"n\");",
       "no null ポインタを参照しています n-1!-8"},
  };
  for (const Row &row : rows) {
    for (const std::string &program : SorvathTest::InAFunctionAndAtTheTopLevel(classes, row.body)) {
      SCOPED_TRACE(std::string(row.name) + "\n" + program);
      const auto ran = RunScript(program + "Console.print(\"!\");\n");
      EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
      EXPECT_EQ(ran.out, row.printed);
    }
  }
}

}  // namespace
