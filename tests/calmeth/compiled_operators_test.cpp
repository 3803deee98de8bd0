// Operators whose sides are plain reads (a long or int local, a whole-number constant, a global
// whole number) run by small handlers of their own in the compiled form: each program here
// gives the same result compiled and walked, for every operator, every order of its sides and
// the values where the class's arithmetic wraps, masks or raises.
#include <gtest/gtest.h>

#include <string>

#include "compiled_cases.h"

namespace CalmethTest {
namespace {

class CompiledOperators : public CompiledCases {};

// The operator between two locals, a local and a constant each way round, an int local and a
// global, folded in order so that a side swapped or an operator mistaken shows.
// A comparison is folded as the choice it makes.
std::string Folded(const char *op, bool truth = false) {
  const std::string o = std::string(" ") + op + " ";
  const auto side = [&](const char *left, const char *right) {
    const std::string value = std::string(left) + o + right;
    return "s = s * 1000003 + (" + (truth ? value + " ? 1 : 2" : value) + "); ";
  };
  return "long g = 6;\n"
         "long f(long a, long b) {\n"
         "  int k = -2147483647 - 1; long s = 0; long i = 0;\n"
         "  while (i < 2) {\n"
         "    " + side("a", "b") + side("a", "3") + side("11", "b") + "\n"
         "    " + side("k", "b") + side("g", "a") + side("b", "g") + side("a", "a") + "\n"
         "    i++;\n"
         "  }\n"
         "  return s;\n"
         "}\n"
         "return \"\" + f(-20, 3) + \",\" + f(1000, -1) + \",\" + f(-9223372036854775807 - 1, 65) + \",\" + f(3, 3) +\n"
         "  \",\" + f(6, 11) + \",\" + f(-9223372036854775807 - 1, -1);";
}

TEST_F(CompiledOperators, PlainSidesGiveTheWalkersResults) {
  CALMETH_RUN_UNSHARED();
  const std::string programs[] = {Folded("+"),  Folded("-"),  Folded("*"), Folded("/"),  Folded("%"),
                                  Folded("<<"), Folded(">>"), Folded(">>>"), Folded("&"), Folded("|"),
                                  Folded("^"),  Folded("==", true), Folded("!=", true), Folded("<", true),
                                  Folded("<=", true), Folded(">", true), Folded(">=", true)};
  const char *expected[] = {
      "-3452879880700681504,-1427064461700918768,7833043600540384432,5731130987646780908,-2217814602409094296,-7736032819517532688",
      "3657612915953611568,914877938271802880,-5405654450882167248,7416523075999324588,9135653985348614552,1900633375869414240",
      "6132011612880583156,1454338854883925092,-2174092826443121444,-4031309597604364184,8603224811952765876,-3939697295469086172",
      "957428340375571048,-4583793491694173764,6460817101909248424,-6087371145170575696,3442236346324908616,7064715361539016160",
      "8571775722386632868,-4894566351559267512,-6584381183043554212,6389196393625228220,2270791556643519988,-2948407513779291172",
      "-4888789835037555424,8434882432781528064,-1334811253920983536,2735730223015771136,-2231552555006165568,2151906140399267592",
      "-3023692131581433072,-8845944057449363028,8018067177506205736,-6774968446402171380,-2901006434713993216,2118402670073548468",
      "-2882956871697569008,-4452782640835053644,-1205304859348570072,2448403590452604428,-5170820646908723200,-6382717297780327020",
      "-7185869653338113364,6610416423451468956,-1987084108001972724,7880082613422424792,7813420633743302460,3939697295469086172",
      "3732989772637431860,-8037480885152387724,-8626616365167194460,-2148951625775643884,8415508837557154860,6771013958722932756",
      "-7527884647734006392,3798846765105694936,-6639532257165221736,8417709834511482940,602088203813852400,2831316663253846584",
      "-4108741551399847764,-4108741551399847764,-4108741551399847764,-4699024610618076388,-5756639030215777292,-4108741551399847764",
      "-1114186977558284344,-1114186977558284344,-1114186977558284344,-523903918340055720,533710501257645184,-1114186977558284344",
      "533710501257645184,-2510988026342028444,3980872104186904664,1123993560475873808,-4803846307644910712,533710501257645184",
      "6055835993733069364,3011137466133395736,-8943746477047222772,6055835993733069364,-929618293985416060,6055835993733069364",
      "7167979551018350144,-8234065995091527844,3720817948089090664,7167979551018350144,-4293310234972716048,7167979551018350144",
      "-5756639030215777292,-2711940502616103664,-9203800633145036772,-6346922089434005916,-419082221313221396,-5756639030215777292",
  };
  static_assert(sizeof(programs) / sizeof(programs[0]) == sizeof(expected) / sizeof(expected[0]));
  for (size_t i = 0; i < sizeof(programs) / sizeof(programs[0]); ++i) {
    const Case one[] = {{programs[i].c_str(), expected[i], true}};
    RunCases(one, 1);
  }
}

// A zero divisor between plain sides fails the compiled call, and the walker makes it again
// and raises; conditions and loops over plain sides decide as the walker's do.
TEST_F(CompiledOperators, ZeroDivisorsAndConditions) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"long f(long a, long b) { long s = 0; while (s < 3) { s = s + 1; if (s == 2) a = a / b; } return a; }"
       " return f(7, 0);",
       "!零除算エラー", true},
      {"long z = 0; long f(long a) { long s = 0; while (s < 3) { s = s + 1; a = a % z; } return a; }"
       " try { f(7); } catch (e) { return \"caught \" + e; } return \"none\";",
       "caught 零除算エラー", true},
      {"long f(long a, long b) { long n = 0; while (a < b) { if (a >= 10) n = n + 100; a = a + 3; n = n + 1; }"
       " long m = 0; for (long i = b; i > a - 40; i = i - 7) { if (i != 0 && 5 > i) m = m + i; } return n * 1000 + m; }"
       " return \"\" + f(1, 20) + \",\" + f(20, 1);",
       "406976,-18", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

}  // namespace
}  // namespace CalmethTest

namespace CalmethTest {
namespace {

// A negation keeps its operand's Integer kind (-c of a char holding 65535 is 1, -b of a byte
// holding -128 is -128), and a cast to long makes a long of it: compiled functions and loop
// rounds negate as the walker does, for every place a narrow value is read from.
TEST_F(CompiledOperators, NegationsKeepTheOperandsKind) {
  CALMETH_RUN_UNSHARED();
  constexpr const char *kFunction =
      "class Box { char c; byte b; long l; long sum(long n) { long x = 0; long r = 0;\n"
      "  while (r < n) { x = x * 1000 + -c; x = x * 1000 + -b; x = x * 1000 - -l; r++; } return x; } }\n"
      "long f(char p, byte[] ab, long n) { char c = (char)65535; long x = 0; long r = 0;\n"
      "  while (r < n) { x = x * 100000 + -c + -p; x = x * 1000 + -ab[1] + -((byte)ab[1]); x = x + -((long)c); r++; }\n"
      "  return x; }\n"
      "byte[] ab = new byte[2]; ab[1] = (byte)-128;\n"
      "Box o = new Box(); o.c = (char)65535; o.b = (byte)-128; o.l = 3;\n"
      "return \"\" + f((char)65535, ab, 2) + \" \" + o.sum(2);";
  const Case cases[] = {{kFunction, "-6379100063791 872003000872003", true}};
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
  constexpr const char *kRounds =
      "class Box { char c; byte b; }\n"
      "Box o = new Box(); o.c = (char)65535; o.b = (byte)-128;\n"
      "char c = (char)65535; byte b = (byte)-128; char[] ac = new char[2]; ac[1] = (char)65535; long x = 0;\n"
      "for (long r = 0; r < 2; r++) {\n"
      "  x = x * 10 + -c; x = x * 1000 + -b; x = x * 10 + -(o.c); x = x * 1000 + -(o.b); x = x * 10 + -ac[1];\n"
      "  x = x * 10 + -((char)c); x = x - -((long)c) - -((long)(char)c);\n"
      "}\n"
      "return \"\" + x;";
  const RoundCase rounds[] = {{kRounds, "8722182810872218281", true}};
  RunRoundCases(rounds, sizeof(rounds) / sizeof(rounds[0]));
}

}  // namespace
}  // namespace CalmethTest
