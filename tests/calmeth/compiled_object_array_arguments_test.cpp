// A loop's rounds call functions handed an array of objects (Club[]) and run them compiled:
// the callee reads the elements, calls their methods and re-points them (a sort's swaps). Each
// program gives the same result compiled and walked, and a round the compiled form cannot
// finish (a null element, an index outside the array, an exception in the callee) has its
// swaps given back before the walker runs it.
#include <gtest/gtest.h>

#include <string>

#include "compiled_cases.h"

namespace CalmethTest {
namespace {

class CompiledObjectArrayArguments : public CompiledCases {};

constexpr const char *kClubs =
    "class Club { long points; long id;\n"
    "  Club(long id) { this.id = id; points = 0; }\n"
    "  void win(long p) { points += p; }\n"
    "  boolean before(Club o) { if (points != o.points) return points > o.points; return id < o.id; } }\n"
    "void sortClubs(Club[] t, long n) {\n"
    "  for (long i = 1; i < n; i++) {\n"
    "    Club c = t[i]; long j = i - 1;\n"
    "    while (j >= 0 && c.before(t[j])) { t[j + 1] = t[j]; j--; }\n"
    "    t[j + 1] = c; } }\n"
    "void swapEnds(Club[] t, long n) { Club c = t[0]; t[0] = t[n - 1]; t[n - 1] = c; }\n"
    "long order(Club[] t, long n) { long s = 0; for (long i = 0; i < n; i++) s = s * 7 + t[i].id; return s; }\n";

std::string WithClubs(const std::string &program) { return std::string(kClubs) + program; }

TEST_F(CompiledObjectArrayArguments, CalleesReadCallAndSwapElements) {
  CALMETH_RUN_UNSHARED();
  // The sort, its result read through another callee, and the array passed on by a callee.
  const std::string league = WithClubs(
      "void sortBoth(Club[] t, long n) { swapEnds(t, n); sortClubs(t, n); }\n"
      "Club[] t = new Club[6]; for (long i = 0; i < 6; i++) t[i] = new Club(i);\n"
      "long sum = 0;\n"
      "for (long m = 1; m <= 300; m++) {\n"
      "  t[m * 7 % 6].win(m % 4);\n"
      "  if (m % 25 == 0) { sortBoth(t, 6); long o = order(t, 6); sum = (sum * 31 + o) % 1000003; }\n"
      "}\n"
      "return \"\" + sum + \":\" + t[0].id + \":\" + t[0].points + \":\" + t[5].id;");
  // A subclass's element calls its own override.
  const std::string override = WithClubs(
      "class Late extends Club { Late(long id) { super(id); } boolean before(Club o) { return false; } }\n"
      "Club[] t = new Club[4]; t[0] = new Club(0); t[1] = new Late(1); t[2] = new Club(2); t[3] = new Club(3);\n"
      "for (long m = 0; m < 40; m++) { t[m % 4].win(m); sortClubs(t, 4); }\n"
      "return \"\" + order(t, 4);");
  // The array's length as the Array class counts it (elements made so far), read by the
  // callee and by the loop.
  const std::string length = WithClubs(
      "long made(Club[] t) { long k = 0; for (long i = 0; i < t.length(); i++) k = k * 10 + t[i].id + 1; return k; }\n"
      "Club[] t = new Club[5]; long s = 0;\n"
      "for (long m = 0; m < 3; m++) { t[m] = new Club(m); s = s * 1000 + made(t) + t.length(); }\n"
      "return \"\" + s;");
  // A null element: the method called on it is the walker's error, raised after the round's
  // swap was given back (the walker swaps once).
  const std::string null = WithClubs(
      "void winLast(Club[] t, long n) { swapEnds(t, 2); t[n - 1].win(1); }\n"
      "Club[] t = new Club[3]; t[0] = new Club(0); t[1] = new Club(1); long n = 0;\n"
      "try { for (long m = 0; m < 5; m++) { n++; winLast(t, 2 + m / 2); } }\n"
      "catch (e) { return \"\" + n + \":\" + order(t, 2) + \" \" + e; }");
  // An index past the array: the swap before it given back.
  const std::string outside = WithClubs(
      "Club[] t = new Club[3]; for (long i = 0; i < 3; i++) t[i] = new Club(i); long n = 0;\n"
      "try { for (long m = 1; m < 6; m++) { n++; swapEnds(t, 3); swapEnds(t, 3 + m / 4); } }\n"
      "catch (e) { return \"\" + n + \":\" + order(t, 3) + \" \" + e; }");
  // An exception thrown inside a callee's method, after a swap.
  const std::string thrown = WithClubs(
      "class Fussy extends Club { Fussy(long id) { super(id); }\n"
      "  boolean before(Club o) { if (o.points > 50) throw \"too many\"; return points > o.points; } }\n"
      "Club[] t = new Club[3]; t[0] = new Club(0); t[1] = new Fussy(1); t[2] = new Club(2); long n = 0;\n"
      "try { for (long m = 0; m < 30; m++) { n++; t[m % 3].win(m); swapEnds(t, 3); sortClubs(t, 3); } }\n"
      "catch (e) { return \"\" + n + \":\" + order(t, 3) + \" \" + e; }");
  // A zero divisor in the callee after its swap.
  const std::string zero = WithClubs(
      "long split(Club[] t, long d) { swapEnds(t, 2); return t[0].id / d; }\n"
      "Club[] t = new Club[2]; t[0] = new Club(0); t[1] = new Club(1); long n = 0;\n"
      "try { for (long m = 4; m >= 0; m--) { n += split(t, m); } }\n"
      "catch (e) { return \"\" + n + \":\" + order(t, 2) + \" \" + e; }");
  // An array of another class handed to a Club[] parameter: the walker's binding decides.
  const std::string other = WithClubs(
      "class Team { long id; Team(long id) { this.id = id; } }\n"
      "Team[] u = new Team[2]; u[0] = new Team(0); u[1] = new Team(1); long n = 0;\n"
      "try { for (long m = 0; m < 3; m++) { n++; swapEnds(u, 2); } }\n"
      "catch (e) { return \"\" + n + \" \" + e; }\n"
      "return \"\" + n + \":\" + u[0].id;");
  const RoundCase cases[] = {
      {league.c_str(), "800130:0:80:1", true},
      {override.c_str(), "834", true},
      {length.c_str(), "2014126", true},
      {null.c_str(), "3:7 未定義シンボル 'points'", true},
      {outside.c_str(), "4:105 配列の指標が範囲を超えています", true},
      {thrown.c_str(), "17:98 too many", true},
      {zero.c_str(), "0:7 零除算エラー", true},
      // Refused as it is read: the array's elements are of another class.
      {other.c_str(), "1 関数の呼び出しで引数がプロトタイプに一致しません", false},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
  // The sort's rounds are kept compiled, not given back (run as a game runs a file: in the
  // machine's own namespace a callee's calls of other functions are the walker's).
  ownNamespace_ = true;
  ExpectCompiledRounds(league, "800130:0:80:1", 290);
  ExpectCompiledRounds(length, "2014126", 3);
}

}  // namespace
}  // namespace CalmethTest
