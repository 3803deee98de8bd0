// Loops that store into and read the elements of arrays another object's members lead to
// ("r.n[k] += i", "rows[i].d[k] = x") run their rounds compiled, with each program's result
// the same run that way and walked: narrowing to the element's kind, elements not made yet,
// and the rounds the compiled form cannot finish (a null object, an index outside the array,
// an element the walker holds in another form, an array of another element class).
#include <gtest/gtest.h>

#include <string>

#include "compiled_cases.h"

namespace CalmethTest {
namespace {

class CompiledFieldElements : public CompiledCases {};

constexpr const char *kRow =
    "class Row {\n"
    "  long[] n; int[] small; boolean[] seen; double[] d; long hits; int few;\n"
    "  Row(long k) { n = new long[k]; small = new int[k]; seen = new boolean[k]; d = new double[k]; }\n"
    "}\n"
    "Row[] rows = new Row[3];\n"
    "rows[0] = new Row(4); rows[1] = new Row(4);\n";

std::string WithRows(const char *program) { return std::string(kRow) + program; }

TEST_F(CompiledFieldElements, StoresAndReadsOfEveryElementKind) {
  CALMETH_RUN_UNSHARED();
  // Whole numbers through a round's own object, an element of an object array and a global
  // object, each store form; int elements and members wrap as an int's assignment narrows.
  const std::string integers = WithRows(
      "Row g = rows[1];\n"
      "for (long i = 0; i < 40; i++) {\n"
      "  Row r = rows[i % 2];\n"
      "  r.n[i % 4] += i; r.n[(i + 1) % 4]++; rows[i % 2].n[0] -= 1; g.n[3] = g.n[3] * 2 + 1;\n"
      "  r.small[i % 4] += 600000000; r.hits++; r.hits *= 3; r.few += 900000000;\n"
      "  if (r.n[2] > 100) r.n[2] = r.n[2] - 100;\n"
      "}\n"
      "return \"\" + rows[0].n + rows[1].n + rows[0].small + rows[0].hits + \":\" + rows[1].few;");
  // Truths toggled and tested; doubles summed and scaled, read in expressions of doubles.
  const std::string truths = WithRows(
      "long count = 0;\n"
      "for (long i = 0; i < 30; i++) {\n"
      "  Row r = rows[i % 2];\n"
      "  r.seen[i % 3] = !r.seen[i % 3];\n"
      "  if (r.seen[i % 3] && i % 2 == 0) count++;\n"
      "}\n"
      "return \"\" + count + rows[0].seen + rows[1].seen;");
  const std::string reals = WithRows(
      "Row g = rows[0];\n"
      "double total = 0.0;\n"
      "for (long i = 0; i < 24; i++) {\n"
      "  Row r = rows[i % 2];\n"
      "  r.d[i % 4] = r.d[i % 4] + i * 0.5;\n"
      "  g.d[3] *= 1.5; g.d[3] += 0.25;\n"
      "  total = total + r.d[i % 4] / 2.0;\n"
      "}\n"
      "return \"\" + total + rows[0].d + rows[1].d;");
  const RoundCase cases[] = {
      // Positions never stored into stay unmade (shown empty), as the walker leaves them.
      {integers.c_str(), "[160,10,100,10][-10,190,10,1578410025645][1705032704,,1705032704]5230176600:820130816", true},
      {truths.c_str(), "9[true,true,true][true,true,true]", true},
      {reals.c_str(), "171.5[30.,,36.,8416.556098014][,33.,,39.]", true},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(CompiledFieldElements, RoundsItCannotFinishAreTheWalkers) {
  CALMETH_RUN_UNSHARED();
  // rows[2] holds null: the walker raises at its member; the rounds before it are kept.
  const std::string null = WithRows(
      "rows[2] = null; long i = 0;\n"
      "try { for (i = 0; i < 9; i++) { Row r = rows[i % 3]; r.n[1] += 5; } } catch (e) { return \"\" + i + \" \" + e; }\n"
      "return \"none\";");
  // Past the array's four positions; the round's first store is given back before the walker
  // does the round.
  const std::string outside = WithRows(
      "try { for (long i = 0; i < 6; i++) { Row r = rows[0]; r.n[0] += 1; r.n[i] = r.n[i] + i * 10; } }\n"
      "catch (e) { return \"\" + rows[0].n + e; }\n"
      "return \"none\";");
  // An element the walker holds as a whole number (a whole number stored into a double[]),
  // and a member that leads to no array.
  const std::string whole = WithRows(
      "rows[0].d[1] = 3;\n"
      "for (long i = 0; i < 6; i++) { Row r = rows[0]; r.d[2] += 0.5; r.d[i % 2] = r.d[i % 2] * 2.0 + 1.0; }\n"
      "return \"\" + rows[0].d;");
  const std::string other = WithRows(
      "rows[1].n = null; long i = 0;\n"
      "try { for (i = 0; i < 6; i++) { Row r = rows[i % 2]; r.n[i % 4] = r.n[i % 4] + 2147483647; } }\n"
      "catch (e) { return \"\" + i + \" \" + rows[0].n + \" \" + e; }\n"
      "return \"none\";");
  const RoundCase cases[] = {
      {null.c_str(), "2 null ポインタに対して n メンバを参照しています", true},
      {outside.c_str(), "[5,10,20,30]配列の指標が範囲を超えています", true},
      {whole.c_str(), "[7.,31.,3.]", true},
      {other.c_str(), "1 [2147483647] 指標が範囲を超えています", true},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// "all[i] = new C(...)" and "all[i] = object" into a global array of objects: the element
// re-pointed in the round, and the walker's errors for an index outside the array and an
// object of another class.
TEST_F(CompiledFieldElements, ObjectsStoredIntoElementsOfAnArray) {
  CALMETH_RUN_UNSHARED();
  const std::string classes =
      "class P { long v; P(long v) { this.v = v; } }\n"
      "class Q { long w; Q() { w = 1; } }\n"
      "P[] ps = new P[4]; Q q = new Q(); P keep = new P(-1);\n";
  const std::string made = classes +
                           "for (long i = 0; i < 10; i++) { if (i == 5) ps[1] = null; else if (i == 7) ps[2] = keep; "
                           "else ps[i % 4] = new P(i * 3); }\n"
                           "long s = 0; for (long k = 0; k < 4; k++) { if (ps[k] != null) s = s * 100 + ps[k].v; }\n"
                           "return \"\" + s + (ps[1] == null);";
  const std::string outside = classes +
                              "long i = 0;\n"
                              "try { for (i = 0; i < 6; i++) ps[i] = new P(i); } catch (e) { return \"\" + i + ps[3].v + e; }\n"
                              "return \"none\";";
  const std::string other = classes +
                            "long i = 0;\n"
                            "try { for (i = 0; i < 6; i++) { if (i == 3) ps[i] = q; else ps[i] = keep; } }\n"
                            "catch (e) { return \"\" + i + \" \" + e; }\n"
                            "return \"none\";";
  const RoundCase cases[] = {
      {made.c_str(), "24269909false", true},
      {outside.c_str(), "43配列の指標が範囲を超えています", true},
      {other.c_str(), "3 Q から P へ型変換できません", true},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Stores into the whole-number members of a global object and of an array's objects
// ("p.y++", "all[i].count += 2"), and String[]s passed on to functions by their names: the
// same results compiled and walked, and a null object or an element not made yet the
// walker's.
TEST_F(CompiledFieldElements, MembersThroughNamesAndTextArraysPassedOn) {
  CALMETH_RUN_UNSHARED();
  const std::string classes =
      "class Player { long x; long y; int small; long[] held; Player() { held = new long[3]; } }\n"
      "Player p = new Player(); Player[] all = new Player[2]; all[0] = new Player(); all[1] = p;\n"
      "String[] dirs = new String[4]; dirs[0] = \"n\"; dirs[1] = \"s\"; dirs[2] = \"e\";\n"
      "long find(String[] names, long n, String name) {\n"
      "  for (int i = 0; i < n; i++) { if (names[i].equals(name)) return i; }\n"
      "  return -1;\n"
      "}\n";
  const std::string moves = classes +
                            "for (long c = 0; c < 30; c++) {\n"
                            "  long d = find(dirs, 3, dirs[c % 3]);\n"
                            "  if (d == 0) p.y++; else if (d == 1) p.y -= 2; else p.x += c;\n"
                            "  p.small = p.small + 1000000000; p.held[d] += 1; all[c % 2].x *= 2;\n"
                            "}\n"
                            "return \"\" + p.x + \":\" + p.y + \":\" + p.small + p.held + all[0].x;";
  const std::string null = classes +
                           "Player q = p; long c = 0;\n"
                           "try { for (c = 0; c < 9; c++) { q.y = c; q.x += 5; if (c == 3) q = null; } }\n"
                           "catch (e) { return \"\" + c + \" \" + p.x + \" \" + e; }\n"
                           "return \"none\";";
  const std::string unmade = classes +
                             "long c = 0; long found = 0;\n"
                             "try { for (c = 0; c < 9; c++) { p.y++; found += find(dirs, 3 + c % 2, \"w\"); } }\n"
                             "catch (e) { return \"\" + c + \" \" + p.y + \" \" + found + \" \" + e; }\n"
                             "return \"\" + p.y + \":\" + found + dirs;";
  const RoundCase cases[] = {
      {moves.c_str(), "108306:-10:-64771072[10,10,10]0", true},
      {null.c_str(), "4 20 null ポインタに対して y メンバを参照しています", true},
      // The element past the three made is read as the walker reads it (null, made so).
      {unmade.c_str(), "9:-9[\"n\",\"s\",\"e\",null]", true},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// A count put back into a map ("m.put(k, m.get(k) + 1)") goes into the entry's long in place
// only where it is a plain long held by the entry alone: a value read into a variable before
// keeps its value, and an entry holding an int gets the walker's new long (an int would wrap
// the sum after it).
TEST_F(CompiledFieldElements, CountsPutBackIntoAMap) {
  CALMETH_RUN_UNSHARED();
  const std::string held =
      "HashMap m = new HashMap(); m.put(\"k\", 0); m.put(\"k\", m.get(\"k\") + 1);\n"
      "var kept = m.get(\"k\");\n"
      "for (long i = 0; i < 10; i++) m.put(\"k\", m.get(\"k\") + 1);\n"
      "return \"\" + kept + \":\" + m.get(\"k\");";
  const std::string narrow =
      "HashMap m = new HashMap(); int start = 5; m.put(\"j\", start);\n"
      "for (long i = 0; i < 3; i++) m.put(\"j\", m.get(\"j\") + 2147483647);\n"
      "var v = m.get(\"j\"); v += 2147483647;\n"
      "return \"\" + m.get(\"j\") + \":\" + v;";
  const RoundCase cases[] = {
      {held.c_str(), "1:11", true},
      {narrow.c_str(), "6442450946:8589934593", true},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// A compound store reads its element and stores it at one index: an index that calls a
// function leaves the statement to the walker, which calls it once.
constexpr const char *kShelf =
    "class Item { long weight; Item(long w) { weight = w; }\n"
    "  long grow(long k) { if (k > 50) throw \"heavy \" + k; weight += k; return weight; }\n"
    "  long add(long k) { weight += k; return weight; } }\n"
    "class Heavy extends Item { Heavy(long w) { super(w * 10); } }\n"
    "class Shelf { Item[] items = new Item[8]; long used; void put(Item it) { items[used] = it; used++; } }\n"
    "class Room { Shelf[] shelves = new Shelf[2]; Room() { shelves[0] = new Shelf(); shelves[1] = new Shelf(); } }\n"
    "Shelf shelf = new Shelf(); shelf.put(new Item(0)); shelf.put(new Item(3)); shelf.put(new Item(6));\n"
    "shelf.put(new Item(9)); shelf.put(new Item(12)); shelf.put(new Item(15));\n";

std::string OnShelf(const char *program) { return std::string(kShelf) + program; }

// Elements of another object's member array of objects ("shelf.items[k].weight"), read,
// stored into, called, and through two such arrays.
TEST_F(CompiledFieldElements, MemberArraysOfObjects) {
  CALMETH_RUN_UNSHARED();
  const std::string all = OnShelf(
      "Room room = new Room(); for (int i = 0; i < 4; i++) room.shelves[i % 2].put(new Item(i));\n"
      "long t = 0; for (int k = 0; k < 60; k++) { t += shelf.items[k % 6].weight; shelf.items[k % 6].weight = k;\n"
      "  shelf.items[(k + 1) % 6].weight += 2; shelf.items[k % 3].weight++; t += shelf.items[k % 6].add(1);\n"
      "  room.shelves[k % 2].items[k % 2].weight += k; t += room.shelves[1].items[1].weight; }\n"
      "return \"\" + t + \":\" + shelf.items[0].weight + \":\" + room.shelves[0].items[0].weight;");
  // A subclass's instance in the array is an Item all the same.
  const std::string subclass = OnShelf(
      "shelf.items[2] = new Heavy(4); long t = 0;\n"
      "for (int k = 0; k < 12; k++) { t += shelf.items[k % 6].weight; } return \"\" + t;");
  const std::string nullElement = OnShelf(
      "long t = 0; try { for (int k = 0; k < 8; k++) { t += shelf.items[k].weight; } }\n"
      "catch (e) { return \"\" + t + \" \" + e; } return \"\" + t;");
  const std::string pastEnd = OnShelf(
      "shelf.put(new Item(1)); shelf.put(new Item(2)); long t = 0;\n"
      "try { for (int k = 0; k < 10; k++) { shelf.items[k].weight = 1; t++; } }\n"
      "catch (e) { return \"\" + t + \" \" + e; } return \"\" + t;");
  const std::string nullObject = OnShelf(
      "Shelf none = null; long t = 0; try { for (int k = 0; k < 3; k++) { t++; t += none.items[0].weight; } }\n"
      "catch (e) { return \"\" + t + \" \" + e; } return \"\" + t;");
  const std::string nullArray = OnShelf(
      "shelf.items = null; long t = 0; try { for (int k = 0; k < 3; k++) { t++; t += shelf.items[0].weight; } }\n"
      "catch (e) { return \"\" + t + \" \" + e; } return \"\" + t;");
  // A round given back after its element store: the walker's round adds its 1 once.
  const std::string givenBack = OnShelf(
      "long t = 0; try { for (int k = 0; k < 12; k++) { shelf.items[k % 6].weight += 1;\n"
      "  if (k % 4 == 3) t += 10 / (k % 3); t += shelf.items[k % 6].weight; } }\n"
      "catch (e) { return \"\" + t + \":\" + shelf.items[3].weight + \" \" + e; } return \"\" + t;");
  const std::string thrown = OnShelf(
      "long t = 0; try { for (int k = 0; k < 12; k++) { shelf.items[1].weight += 1; t += shelf.items[k % 6].grow(k * 5); } }\n"
      "catch (e) { return \"\" + t + \":\" + shelf.items[1].weight + \" \" + e; } return \"\" + t;");
  const RoundCase cases[] = {
      {all.c_str(), "21752:59:870", true},
      {subclass.c_str(), "158", true},
      {nullElement.c_str(), "45 null ポインタに対して weight メンバを参照しています", true},
      {pastEnd.c_str(), "8 配列の指標が範囲を超えています", true},
      {nullObject.c_str(), "1 null ポインタに対して items メンバを参照しています", true},
      {nullArray.c_str(), "1 null ポインタに対して weight メンバを参照しています", true},
      {givenBack.c_str(), "12:10 零除算エラー", true},
      {thrown.c_str(), "410:55 heavy 55", true},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
  // The setup's rounds and the sixty, none given back.
  ExpectCompiledRounds(all, "21752:59:870", 64);
}

TEST_F(CompiledFieldElements, AnIndexThatCallsIsWorkedOutOnce) {
  CALMETH_RUN_UNSHARED();
  const RoundCase cases[] = {
      {"long n = 0;\n"
       "long f() { n = n + 1; return n % 2; }\n"
       "class C { long[] m; long k; C() { m = new long[2]; } }\n"
       "C c = new C(); long[] a = new long[2]; C[] all = new C[2]; all[0] = c; all[1] = new C();\n"
       "for (long i = 0; i < 5; i++) { c.m[f()] += 1; a[f()] += 2; a[f()]++; all[f()].k += 3; all[f()].m[1] += 4; }\n"
       "return \"\" + n + \":\" + c.m[0] + c.m[1] + \":\" + a[0] + a[1] + \":\" + all[0].k + all[1].k + \":\" + all[1].m[1];",
       "25:211:87:96:12", false},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
}

}  // namespace
}  // namespace CalmethTest
