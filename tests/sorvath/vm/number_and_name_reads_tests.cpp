// Number objects read as their numbers in line (`(long) seen`, `(double) share`), a number read
// from an element stored into a local with the pop of the read's pairs checked in the form, and
// Map keys of every short length found through their hashes, against what the conversion words,
// the words' pops and the general look-ups give: whole programs, each run in a function and at
// the top level, over locals, globals, members, elements, Map values, nulls, Integers made by a
// cast from a Double or a String, call results whose last holder the pop lets go of (finalisers
// counting what goes when), and keys that differ in one unit (an astral one among them) at every
// place.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::InAFunctionAndAtTheTopLevel;
using SorvathTest::RunScript;

constexpr const char *kDeclarations =
    "long gone = 0;\n"
    "class Tally {\n"
    "  public Integer count; public Double share; public Array history;\n"
    "  public Tally(long c, double s) {\n"
    "    count = new Integer(c); share = new Double(s);\n"
    "    history = [new Integer(c), new Integer(c * 3), null];\n"
    "  }\n"
    "  public long total() {\n"
    "    long t = 0;\n"
    "    for (long i = 0; i < history.length(); i++) t += (long) (Integer) history[i];\n"
    "    return t;\n"
    "  }\n"
    "  public double half() { return (double) share / 2; }\n"
    "}\n"
    "class Tag { public long v; public Tag(long k) { v = k; } public void finalize() { gone += v; } }\n"
    "Integer gCount = new Integer(-7);\n"
    "Double gShare = new Double(2.75);\n"
    "Integer gNull = null;\n"
    "Double gNullD = null;\n"
    "class Box {\n"
    "  public Array items; public long tag;\n"
    "  public Box(long t) { tag = t; items = [new Integer(t * 10), new Double(t + 0.25), null]; }\n"
    "  public void finalize() { gone += tag; }\n"
    "}\n"
    "Box makeBox(long t) { return new Box(t); }\n"
    "Map gRates = {};\n"
    "Map holder(long t) { Map m = {}; m[\"v\"] = new Double(t + 0.5); m[\"b\"] = new Box(t + 1000); return m; }\n";

TEST(NumberAndNameReads, GiveWhatTheGeneralWaysGive) {
  const struct {
    const char *name;
    const char *body;
    const char *printed;
  } cases[] = {
      // Integers and Doubles of every kind of place, the extremes of a long, a NaN and a
      // fraction cast to an Integer, nulls read as zero; a finaliser's total as the Array goes.
      {"numbers",
       "Map m = {}; m[\"a\"] = new Integer(41); m[\"b\"] = new Double(-3.5); m[\"n\"] = null; m[\"t\"] = \"12\"; "
       "Array a = [new Integer(-9223372036854775807 - 1), new Double(123456.875), new Double(-98765.25), "
       "new Double(0.0 / 0.0), new Double(-0.75), new Tag(3)]; "
       "long s = 0; double d = 0; "
       "for (long i = 0; i < 3; i++) { "
       "Integer seen = (Integer) m[\"a\"]; s += (long) seen + i; Double half = (Double) m[\"b\"]; d += (double) half; } "
       "Integer fromDouble = (Integer) m[\"b\"]; s += (long) fromDouble * 1000; "
       "Double fromInteger = (Double) m[\"a\"]; d += (double) fromInteger; "
       "Integer fromText = (Integer) m[\"t\"]; s += (long) fromText * 100000; "
       "Integer none = (Integer) m[\"n\"]; s += (long) none; Double noneD = (Double) m[\"n\"]; d += (double) noneD; "
       "String line = \"\" + (long) (Integer) a[0] + \";\"; "
       "for (long i = 1; i < 5; i++) line = line + (double) (Double) a[i] + \"/\" + (long) (Integer) a[i] + \";\"; "
       "Tally t = new Tally(5, 0.5); s += (long) t.count * 100 + t.total() * 10000; "
       "d += (double) t.share + t.half(); "
       "s += (long) gCount + (long) gNull; d += (double) gShare + (double) gNullD; "
       "long before = gone; a = null; "
       "Console.print(\"\" + s + \":\" + d + \":\" + line + before + \":\" + gone + \"\\n\");",
       "1397619:34.:-9223372036854775808;123456.875/123456;-98765.25/-98765;nan/0;-0.75/0;0:3\n"},
      // Keys of 0 to 13 units, all one unit, then each with another unit at one place: each a
      // key of its own, stored by one String and found again by another made the same way.
      {"keys of every length",
       "Map m = {}; long n = 0; "
       "for (long round = 0; round < 2; round++) { "
       "long found = 0; long wrong = 0; "
       "for (long len = 0; len < 14; len++) for (long p = -1; p < len; p++) for (long kind = 0; kind < 2; kind++) { "
       "if (p < 0 && kind == 1) continue; "
       "String k = \"\"; "
       "for (long q = 0; q < len; q++) { "
       "if (q != p) k = k + \"a\"; else if (kind == 0) k = k + \"b\"; else k = k + \"\\U0001D11E\"; } "
       "if (round == 0) { m[k] = new Integer(n); n++; continue; } "
       "Integer got = (Integer) m[k]; "
       "if (got == null) wrong += 1000; else if ((long) got == found) found++; else wrong++; } "
       "if (round == 1) Console.print(\"\" + m.size() + \":\" + n + \":\" + found + \":\" + wrong + \":\" + "
       "(long) (Integer) m[\"aaaaaaaaaaaaa\"] + \":\" + (m[\"aaaaaaaaaaaaaa\"] == null) + \"\\n\"); }",
       "196:196:196:0:169:1\n"},
      // `double rate = (double) (Double) rates[code];` and its kin: a local Map by an element's
      // String, an Array by index with a null, a global Map by a chosen literal, the elements of
      // call results (a Box whose finaliser counts, a Map holding one) and a joined key; the
      // finalisers' totals before each round's end.
      {"numbers stored from elements",
       "gRates[\"x\"] = new Double(0.5); gRates[\"y\"] = new Double(-2.0); "
       "Map rates = {}; rates[\"EUR\"] = new Double(1.25); rates[\"USD\"] = new Double(0.75); "
       "Array counts = [new Integer(3), null, new Integer(-4)]; "
       "Array codes = [\"EUR\", \"USD\"]; "
       "double sum = 0; long total = 0; String seen = \"\"; "
       "for (long i = 0; i < 6; i++) { "
       "double rate = (double) (Double) rates[(String) codes[i % 2]]; "
       "Box keep = new Box(i + 10000); "
       "double joined = (double) (Double) rates[(i % 2 == 0 ? \"E\" : \"U\") + (i % 2 == 0 ? \"UR\" : \"SD\")]; "
       "keep = null; "
       "long n = (long) (Integer) counts[i % 3]; "
       "double g = (double) (Double) gRates[i % 2 == 0 ? \"x\" : \"y\"]; "
       "long v = (long) (Integer) makeBox(i).items[0]; "
       "double w = (double) (Double) makeBox(i + 100).items[1]; "
       "double h = (double) (Double) holder(i)[\"v\"]; "
       "long before = gone; "
       "sum += rate + g + w + h + joined; total += n + v; "
       "seen = seen + before + \",\"; "
       "} "
       "Console.print(\"\" + sum + \":\" + total + \":\" + seen + gone + \"\\n\");",
       "642.:148:10100,21203,32310,43421,54536,65655,65655\n"},
  };
  for (const auto &c : cases) {
    for (const std::string &program : InAFunctionAndAtTheTopLevel(kDeclarations, c.body)) {
      SCOPED_TRACE(testing::Message() << c.name << "\n" << program);
      const auto ran = RunScript(program);
      EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
      EXPECT_EQ(ran.out, c.printed);
    }
  }
}

}  // namespace
