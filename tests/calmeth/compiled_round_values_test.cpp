// Values of other kinds in loops run round by round: boolean variables from outside, doubles
// put into maps, objects made with texts and computed arguments. Each program gives the same
// result compiled and walked, and a round that cannot finish (a zero divisor after a store, a
// throwing constructor, a null object, an index outside an array, a value of another form)
// gives its stores back and is the walker's.
#include <gtest/gtest.h>

#include <string>

#include "calmeth/values/object/cm_value_lock.h"
#include "compiled_cases.h"

namespace CalmethTest {
namespace {

class CompiledRoundValues : public CompiledCases {};

// Flags kept in boolean globals: set from comparisons, negated, tested under && and ||, a const
// one only read; a store followed by a zero divisor is given back before the walker's round.
TEST_F(CompiledRoundValues, BooleanVariablesFromOutside) {
  CALMETH_RUN_UNSHARED();
  const RoundCase cases[] = {
      {"boolean up = true; boolean seen = false; const boolean on = true; long n = 0; long downs = 0;\n"
       "for (long i = 0; i < 1000; i++) {\n"
       "  if (i % 7 == 0) up = !up;\n"
       "  if (on && up && i % 3 == 0) { n++; seen = i > 500; }\n"
       "  if (!up || seen) downs++;\n"
       "}\n"
       "return \"\" + up + \":\" + seen + \":\" + n + \":\" + downs;",
       "false:true:166:751", true},
      // The toggle of the round that raises is undone first: the walker toggles it once more.
      {"boolean flag = false; long n = 0;\n"
       "try { for (long i = 0; i < 10; i++) { flag = !flag; n += 10 / (5 - i); } }\n"
       "catch (e) { return \"\" + flag + \":\" + n + \" \" + e; }",
       "false:22 零除算エラー", true},
      // One stored with a number stays the walker's.
      {"boolean b = true; long n = 0; for (long i = 0; i < 8; i++) { b = i; if (b) n++; } return \"\" + b + \":\" + n;",
       "true:7", false},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Doubles put into a map: literals, a double variable, a round's local,
// an element of a double[], arithmetic over what the map holds; a variable still in its whole
// form is put by the walker as its whole form; a put before a zero divisor is taken back.
TEST_F(CompiledRoundValues, DoublesPutIntoMaps) {
  CALMETH_RUN_UNSHARED();
  // The map read back by name, outside any loop: a loop there would count as compiled.
  const RoundCase cases[] = {
      {"HashMap m = new HashMap(); String[] cats = new String[3]; cats[0] = \"a\"; cats[1] = \"b\"; cats[2] = \"c\";\n"
       "double rate = 1.25; double[] w = new double[3]; w[0] = 0.5; w[1] = -2.0; w[2] = 8.25;\n"
       "for (long c = 0; c < 3; c++) m.put(cats[c], 0.0);\n"
       "for (long i = 0; i < 300; i++) { String k = cats[i % 3]; double x = i * rate;\n"
       "  m.put(k, m.get(k) + x); m.put(\"w\" + i % 3, w[i % 3]); m.put(\"r\", rate); m.put(\"x\", x); }\n"
       "return \"\" + m.get(\"a\") + \",\" + m.get(\"b\") + \",\" + m.get(\"c\") + \",\" + m.get(\"w0\") + \",\""
       " + m.get(\"w1\") + \",\" + m.get(\"w2\") + \",\" + m.get(\"r\") + \",\" + m.get(\"x\") + \",\" + m.size();",
       "18562.5,18687.5,18812.5,0.5,-2.,8.25,1.25,373.75,8", true},
      // The variable's first put is of its 32-bit form: the walker's round.
      {"HashMap m = new HashMap(); double v = 2;\n"
       "for (long i = 0; i < 3; i++) { m.put(\"v\" + i, v); v = v + 0.5; }\n"
       "return \"\" + m.get(\"v0\") + \",\" + m.get(\"v1\") + \",\" + m.get(\"v2\");",
       "2,2.5,3.", true},
      // The entry replaced and the entry added by the round that raises are taken back first.
      {"HashMap m = new HashMap(); m.put(\"s\", 0.5); long n = 0;\n"
       "try { for (long i = 0; i < 10; i++) { m.put(\"s\", m.get(\"s\") + 1.5); m.put(\"k\" + i, 0.25);"
       " n += 10 / (4 - i); } }\n"
       "catch (e) { return \"\" + m.get(\"s\") + \",\" + m.get(\"k4\") + \",\" + m.size() + \" \" + n + \" \" + e; }",
       "8.,0.25,6 20 零除算エラー", true},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
}


// Objects made with texts and computed numbers, as an author fills an array: a join, an element
// of a String[], a literal and a String local handed to String parameters, the members stored
// and appended to, doubles and objects beside them, a method called on each object after.
constexpr const char *kPerson =
    "class Tag { long k; Tag(long k) { this.k = k; } }\n"
    "class P {\n"
    "  String name; String group; long v; double w; Tag tag;\n"
    "  P(String name, String group, long v, double w, Tag tag) {\n"
    "    this.name = name; this.group = group; this.v = v * 2; this.w = w; this.tag = tag; group += \"!\"; }\n"
    "  long score() { return v + name.length(); }\n"
    "}\n"
    "String[] groups = new String[3]; groups[0] = \"red\"; groups[1] = \"green\"; groups[2] = \"blue\";\n";

TEST_F(CompiledRoundValues, ConstructorsTakeTexts) {
  CALMETH_RUN_UNSHARED();
  const std::string filled = std::string(kPerson) +
                             "P[] all = new P[50]; long total = 0; String plain = \"plain\";\n"
                             "for (long i = 0; i < 50; i++) {\n"
                             "  Tag t = null; if (i % 2 == 0) t = new Tag(i);\n"
                             "  if (i % 5 == 0) all[i] = new P(plain, \"lit\", i, 0.5, t);\n"
                             "  else all[i] = new P(\"n\" + i, groups[i % 3], i + 1, i * 0.25, t);\n"
                             "  total += all[i].score();\n"
                             "}\n"
                             "return \"\" + total + \":\" + all[7].name + all[7].group + all[10].name + all[10].group + \":\""
                             " + all[9].w + \":\" + (all[3].tag == null) + all[4].tag.k + \":\" + plain;";
  // The constructor's zero divisor after its text stores: the walker makes the object and
  // raises; the round's element and its sum are given back first.
  const std::string raised = std::string(kPerson) +
                             "class Q { String name; long d; Q(String name, long k) { this.name = name; name += \"?\";"
                             " d = 60 / (k - 3); } }\n"
                             "Q[] all = new Q[6]; String seen = \"\";\n"
                             "try { for (long i = 0; i < 6; i++) { all[i] = new Q(\"q\" + i, i); seen += all[i].name; } }\n"
                             "catch (e) { return seen + \":\" + (all[3] == null) + \" \" + e; }";
  const std::string undone = std::string(kPerson) +
                             "P[] all = new P[6]; String seen = \"\"; long n = 0;\n"
                             "try { for (long i = 0; i < 6; i++) {\n"
                             "  all[i] = new P(\"p\" + i, groups[i % 3], i, 1.5, null); seen += all[i].name; n += 10 / (4 - i); } }\n"
                             "catch (e) { return seen + \":\" + n + \":\" + all[4].name + (all[5] == null) + \" \" + e; }";
  // A text element outside the String[], and one not made yet: the walker's to raise or bind.
  const std::string outside = std::string(kPerson) +
                              "P[] all = new P[5]; long n = 0;\n"
                              "try { for (long i = 0; i < 5; i++) { all[i] = new P(groups[i], \"g\", i, 0.5, null); n++; } }\n"
                              "catch (e) { return \"\" + n + \":\" + all[2].group + \" \" + e; }";
  const std::string unmade = std::string(kPerson) +
                             "String[] few = new String[4]; few[0] = \"a\"; few[1] = \"b\"; few[3] = \"d\"; long n = 0;\n"
                             "P[] all = new P[4];\n"
                             "try { for (long i = 0; i < 4; i++) { all[i] = new P(few[i], \"g\", i, 0.5, null); n++; } }\n"
                             "catch (e) { return \"\" + n + \":\" + all[1].name + \" \" + e; }\n"
                             "return \"\" + n + \":\" + all[2].name + all[3].name;";
  const RoundCase cases[] = {
      {filled.c_str(), "2692:n7greenplainlit:2.25:true4:plain", true},
      {raised.c_str(), "q0q1q2:true 零除算エラー", true},
      {undone.c_str(), "p0p1p2p3p4:20:p4true 零除算エラー", true},
      {outside.c_str(), "3:g 配列の指標が範囲を超えています", true},
      {unmade.c_str(), "4:nulld", true},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Walked calls of methods over texts: a String parameter appended to a member, the stores
// given back when the body cannot finish (the walker then appends once).
TEST_F(CompiledRoundValues, WalkedMethodsStoreTextMembers) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"class N { String s; long k; N(String s) { this.s = s; k = 1; }\n"
       "  void add(String t) { s += t; s += k; k = 10 / k; } }\n"
       "N a = new N(\"a\"); a.add(\"b\"); a.add(a.s); a.k = 0;\n"
       "try { a.add(\"c\"); } catch (e) { return a.s + \":\" + a.k + \" \" + e; }",
       "ab1ab110c0:0 零除算エラー", true},
      // A const member is the walker's to refuse.
      {"class C { const String fixed = \"f\"; long k; C(long k) { this.k = k; } void set(String t) { fixed = t; } }\n"
       "C c = new C(2); try { c.set(\"g\"); } catch (e) { return c.fixed + \" \" + e; }",
       "f const オブジェクトへの代入です", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}


// Constructors and methods making their members' arrays ("busy = new boolean[40];"), as the
// walker's "new" makes them: each kind, a negative length (none), the array read and stored
// after it is made; a method that cannot finish points the member back at its earlier array,
// which the walker's run then reads.
TEST_F(CompiledRoundValues, MembersMadeArrays) {
  CALMETH_RUN_UNSHARED();
  constexpr const char *kLift =
      "class Lift { long floor; boolean[] stops; long[] served; double[] load; int[] small; long k;\n"
      "  Lift(long floor, long n) { this.floor = floor; stops = new boolean[n]; served = new long[n - 1 + 1];"
      " load = new double[n * 2]; small = new int[3]; k = 1; }\n"
      "  void visit(long f) { if (stops[f]) served[f] += 1; stops[f] = !stops[f]; load[f] = load[f] + 0.5; small[f % 3] = small[f % 3] + 1; }\n"
      "  void grow(long n) { long keep = served[0]; served = new long[n]; served[0] = keep + 1; k = 10 / (n - 2); }\n"
      "}\n";
  const std::string visits = std::string(kLift) +
                             "Lift[] all = new Lift[20];\n"
                             "for (long i = 0; i < 20; i++) { all[i] = new Lift(i, 10); all[i].visit(i % 10); all[i].visit(i % 7);"
                             " all[i].visit(i % 10); }\n"
                             "return \"\" + all[3].served[3] + all[3].stops[3] + all[12].stops[5] + \":\" + all[4].load[4] + \":\""
                             " + all[5].small[2] + \":\" + all[9].served.length() + all[9].load.length();";
  const std::string none = std::string(kLift) +
                           "Lift[] all = new Lift[3]; long n = 0;\n"
                           "for (long i = 0; i < 3; i++) { all[i] = new Lift(i, 1 - i); n += all[i].k; }\n"
                           "String r = \"\" + n + \":\" + all[0].stops[0] + all[0].served[0];\n"
                           "try { r += all[1].stops[0]; } catch (e) { r += \" \" + e; } return r;";
  const std::string grown = std::string(kLift) +
                            "Lift a = new Lift(0, 4); a.served[0] = 7; long n = 0;\n"
                            "try { for (long i = 5; i > 0; i--) { a.grow(i); n++; } }\n"
                            "catch (e) { return \"\" + n + \":\" + a.served[0] + \":\" + a.served.length() + \" \" + e; }";
  const RoundCase cases[] = {
      {visits.c_str(), "1truetrue:1.5:3:1010", true},
      {none.c_str(), "3:false0 配列の指標が範囲を超えています", true},
      {grown.c_str(), "3:11:1 零除算エラー", true},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
}


// Functions over double[]s called from the rounds (a walked call of one is the walker's): a
// mean, a store into the handed array given back with the round that cannot finish, an index
// past the array and an element in its 32-bit form the walker's.
constexpr const char *kStats =
    "double mean(double[] xs) { double s = 0.0; for (int i = 0; i < xs.length(); i++) s += xs[i]; return s / xs.length(); }\n"
    "void scale(double[] xs, double f) { for (int i = 0; i < xs.length(); i++) xs[i] = xs[i] * f; }\n"
    "double at(double[] xs, long i) { return xs[i]; }\n"
    "double[] r = new double[8]; for (int i = 0; i < 8; i++) r[i] = i * 1.5;\n";

TEST_F(CompiledRoundValues, FunctionsOverDoubleArrays) {
  CALMETH_RUN_UNSHARED();
  const std::string means = std::string(kStats) +
                            "double t = 0.0;\n"
                            "for (int k = 0; k < 100; k++) { double m = mean(r); t += m; if (k % 10 == 0) scale(r, 1.5); }\n"
                            "return \"\" + t + \":\" + r[7];";
  const std::string undone = std::string(kStats) +
                             "double t = 0.0; long n = 0;\n"
                             "try { for (int k = 0; k < 8; k++) { scale(r, 2.0); t += mean(r); n += 10 / (3 - k); } }\n"
                             "catch (e) { return \"\" + t + \":\" + r[1] + \":\" + n + \" \" + e; }";
  const std::string outside = std::string(kStats) +
                              "double t = 0.0;\n"
                              "try { for (long k = 0; k < 12; k++) { t += at(r, k); } }\n"
                              "catch (e) { return \"\" + t + \" \" + e; }";
  const std::string whole = std::string(kStats) +
                            "r[3] = 2; double t = 0.0;\n"
                            "for (int k = 0; k < 4; k++) { t += mean(r); r[3] = r[3] + 0.5; }\n"
                            "return \"\" + t;";
  const RoundCase cases[] = {
      {means.c_str(), "8627.252197266:605.482910156", true},
      {undone.c_str(), "157.5:24.:18 零除算エラー", true},
      {outside.c_str(), "42. 配列の指標が範囲を超えています", true},
      {whole.c_str(), "20.125", true},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
  // A walked call handed the array is the walker's, whose loop kernel runs the loop faster.
  ExpectCompiledCalls(std::string(kStats) + "return \"\" + mean(r);", "5.25", 0);
}

// A round that cannot finish after more stores than its log of changes first has room for
// gives every one back before the walker's round: members of 200 objects a method walks, 300
// elements of a member array.
TEST_F(CompiledRoundValues, ManyStoresGivenBackPastTheLogsFirstRoom) {
  CALMETH_RUN_UNSHARED();
  const RoundCase cases[] = {
      {"class Cell { long v; Cell next; Cell(long v) { this.v = v; next = null; }\n"
       "  long bump(long d) { Cell p = this; long n = 0; while (p != null) { p.v = p.v + 1; n++; p = p.next; }"
       " return n / d; } }\n"
       "Cell head = new Cell(0); Cell tail = head;\n"
       "for (long i = 1; i < 200; i++) { Cell c = new Cell(i); tail.next = c; tail = c; }\n"
       "long total = 0;\n"
       "try { for (long r = 0; r < 5; r++) total += head.bump(3 - r); }\n"
       "catch (e) { long sum = 0; Cell p = head; while (p != null) { sum += p.v; p = p.next; }"
       " return \"\" + total + \":\" + sum + \" \" + e; }\n"
       "return \"none\";",
       "366:20700 零除算エラー", true},
      {"class Bag { long[] a; Bag() { a = new long[300]; }\n"
       "  long fill(long d) { for (long i = 0; i < 300; i++) a[i] = a[i] + i; return 1000 / d; } }\n"
       "Bag b = new Bag(); long total = 0;\n"
       "try { for (long r = 0; r < 4; r++) total += b.fill(2 - r); }\n"
       "catch (e) { long s = 0; for (long i = 0; i < 300; i++) s += b.a[i]; return \"\" + total + \":\" + s + \" \" + e; }\n"
       "return \"none\";",
       "1500:134550 零除算エラー", true},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Keys read again from where they are kept find their entries again without their texts
// hashed: the entry is taken only while the table is as it was and the String still holds the
// entry's name (a String grown in place keeps its address, a round's own table made again may
// come back at the last one's).
TEST_F(CompiledRoundValues, MapKeysFoundAgainByTheirStrings) {
  CALMETH_RUN_UNSHARED();
  const RoundCase cases[] = {
      {"String[] names = new String[5]; for (long j = 0; j < 5; j++) names[j] = \"n\" + j;\n"
       "HashMap m = new HashMap(); for (long j = 0; j < 5; j++) m.put(names[j], j * 10);\n"
       "long total = 0;\n"
       "for (long i = 0; i < 500; i++) { String n = names[i % 5]; total += m.get(n); m.put(n, m.get(n) + 1); }\n"
       "return \"\" + total + \":\" + m.get(names[4]);",
       "34750:140", true},
      {"HashMap m = new HashMap(); m.put(\"x\", 1); m.put(\"xx\", 2); m.put(\"xxx\", 3);\n"
       "String k = \"\"; long sum = 0;\n"
       "for (long i = 0; i < 300; i++) { if (i % 3 == 0) k = \"\"; k += \"x\"; sum += m.get(k); }\n"
       "return \"\" + sum + \":\" + k;",
       "600:xxx", true},
      {"String[] names = new String[3]; names[0] = \"a\"; names[1] = \"b\"; names[2] = \"c\"; long total = 0;\n"
       "for (long i = 0; i < 300; i++) { HashMap m = new HashMap(); m.put(names[i % 3], i); m.put(\"z\", 1);"
       " total += m.get(names[i % 3]); }\n"
       "return \"\" + total;",
       "44850", true},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
}

}  // namespace
}  // namespace CalmethTest
