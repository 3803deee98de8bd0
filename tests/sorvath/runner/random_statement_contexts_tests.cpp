// Random blocks of statements over variables, members of an object and elements of typed
// arrays of every number kind, run three times over at the top level (globals), in a function
// (locals; the register form) and in a method (its object's members named through this), each
// written out and as a loop's rounds: every form prints the same text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sorvath/stdlib/script_run.h"
#include "tests/support/random_statements.h"

namespace {

enum Type { kBoolean, kByte, kUint8, kShort, kUint16, kInt, kUint, kLong, kUlong, kFloat, kDouble, kString };
const char *const kTypeNames[] = {"boolean", "byte", "uint8", "short", "uint16", "int",
                                  "uint",    "long", "ulong", "float", "double", "String"};
// The variable of each number kind: "b" a byte local, "o.b" its member, "ab[1]" an element.
const char *const kNames[] = {"z", "b", "e", "s", "w", "i", "u", "l", "q", "f", "d", "t"};

bool IsInteger(int t) { return t >= kByte && t <= kUlong; }
bool IsNumber(int t) { return t >= kByte && t <= kDouble; }

std::vector<randomexpr::Leaf> Constants() {
  const std::vector<std::pair<std::vector<const char *>, Type>> kinds = {
      {{"true", "false"}, kBoolean},
      {{"(byte)-128", "(byte)127"}, kByte},
      {{"(uint8)200", "(uint8)255"}, kUint8},
      {{"(short)-32768", "(short)7"}, kShort},
      {{"(uint16)65535", "(uint16)40000"}, kUint16},
      {{"(int)-2147483648", "(int)2147483647", "(int)-7", "(int)31", "(int)33"}, kInt},
      {{"(uint)4294967295", "(uint)3000000000", "(uint)7"}, kUint},
      {{"(long)-9223372036854775808", "(long)4294967296", "(long)-3", "(long)63"}, kLong},
      {{"(ulong)-1", "(ulong)5"}, kUlong},
      {{"1.5F", "-2.5F"}, kFloat},
      {{"0.5", "-2.5", "1.0e20", "-0.0", "4294967296.5"}, kDouble},
      {{"\"\"", "\"7\""}, kString},
  };
  std::vector<randomexpr::Leaf> leaves;
  for (const auto &[literals, type] : kinds)
    for (const char *literal : literals) leaves.push_back({literal, type, true});
  return leaves;
}

// Whole-number divisors made odd, so that they are never 0 and keep their sign.
constexpr const char *kQuotient = "($1 / (($2) | 1))";
constexpr const char *kRemainder = "($1 % (($2) | 1))";

std::vector<randomexpr::Operator> Operators() {
  std::vector<randomexpr::Operator> ops;
  for (const char *u : {"(-($1))", "(~$1)", "(!$1)"}) ops.push_back({u, 1});
  for (int t = kByte; t <= kDouble; ++t) ops.push_back({std::string("((") + kTypeNames[t] + ")$1)", 1});
  for (const char *b : {"+", "-", "*", "/", "&", "|", "^", "<<", ">>", "==", "!=", "<", ">", "<=", ">=", "&&", "||",
                        "+", "-", "*"})
    ops.push_back({std::string("($1 ") + b + " $2)", 2});
  for (const char *p : {kQuotient, kRemainder, kQuotient, kRemainder}) ops.push_back({p, 2});
  return ops;
}

int ResultType(const randomexpr::Operator &op, int a, int b) {
  const std::string &p = op.pattern;
  if (op.arity == 1) {
    if (p == "(-($1))") return IsNumber(a) ? a : -1;
    if (p == "(~$1)") return IsInteger(a) ? a : -1;
    if (p == "(!$1)") return a == kBoolean ? kBoolean : -1;
    for (int t = kByte; t <= kDouble; ++t)
      if (p == std::string("((") + kTypeNames[t] + ")$1)") return IsNumber(a) ? t : -1;
    return -1;
  }
  if (p == kQuotient || p == kRemainder) return IsInteger(a) && IsInteger(b) ? kLong : -1;
  const std::string o = p.substr(4, p.size() - 8);
  if (o == "+" && (a == kString || b == kString)) return a != kBoolean && b != kBoolean ? kString : -1;
  if (o == "&&" || o == "||") return a == kBoolean && b == kBoolean ? kBoolean : -1;
  if (o == "==" || o == "!=")
    return (IsNumber(a) && IsNumber(b)) || (a == b && (a == kBoolean || a == kString)) ? kBoolean : -1;
  if (o == "<" || o == ">" || o == "<=" || o == ">=") return IsNumber(a) && IsNumber(b) ? kBoolean : -1;
  if (o == "&" || o == "|" || o == "^" || o == "<<" || o == ">>") return IsInteger(a) && IsInteger(b) ? kLong : -1;
  if (!IsNumber(a) || !IsNumber(b)) return -1;
  // A whole-number quotient is written with its odd divisor.
  if (o == "/" && IsInteger(a) && IsInteger(b)) return -1;
  return a == kDouble || b == kDouble || a == kFloat || b == kFloat ? kDouble : kLong;
}

std::vector<randomstmt::Place> Places() {
  std::vector<randomstmt::Place> places = {{"z", kBoolean}, {"t", kString}};
  for (int t = kByte; t <= kDouble; ++t) {
    const std::string n = kNames[t];
    places.push_back({n, t});
    places.push_back({"o." + n, t});
    places.push_back({"a" + n + (t == kInt || t == kLong ? "[k]" : "[1]"), t});
  }
  return places;
}

randomstmt::Rules Rules() {
  randomstmt::Rules rules;
  rules.places = Places();
  rules.constants = Constants();
  rules.operators = Operators();
  rules.rule = ResultType;
  rules.store = [](const randomstmt::Place &place, const std::string &value, int type) -> std::string {
    if (place.type == kString) return type == kString ? place.text + " = " + value + ";" : "";
    if (place.type == kBoolean) return type == kBoolean ? place.text + " = " + value + ";" : "";
    if (!IsNumber(type)) return "";
    // A store of another kind both ways: converted by the store, and by a cast.
    if (type != place.type && (value.size() & 1))
      return place.text + " = (" + kTypeNames[place.type] + ")(" + value + ");";
    return place.text + " = " + value + ";";
  };
  rules.compounds = [](int a, int b) -> std::vector<std::string> {
    // A text is joined by "out = out + ...", which takes no "+=".
    if (!IsNumber(a) || !IsNumber(b)) return {};
    if (IsInteger(a) && IsInteger(b)) return {"+=", "-=", "*=", "&=", "|=", "^=", "<<=", ">>=", "+=", "-=", "*="};
    return {"+=", "-=", "*="};
  };
  rules.steps = [](int type) { return IsInteger(type); };
  return rules;
}

std::string Box() {
  std::string box = "class Box {";
  for (int t = kByte; t <= kDouble; ++t) box += std::string(" public ") + kTypeNames[t] + " " + kNames[t] + ";";
  return box + "\n";
}

// The variables and arrays declared with drawn values, and the members given theirs.
struct Declarations {
  std::string variables;
  std::string members;  // "o.b = ...;"
};

Declarations Declare(randomstmt::Maker &maker) {
  static const char *const kStarts[] = {"0", "1", "-1", "127", "-128", "255", "65535", "2147483647",
                                        "-2147483648", "3000000000", "-9223372036854775807", "7"};
  static const char *const kReals[] = {"0.5", "-2.5", "1.0e10", "3.0"};
  const auto start = [&](int t) -> std::string {
    if (t == kFloat) return std::string("(float)") + kReals[maker.Draw(4)];
    if (t == kDouble) return kReals[maker.Draw(4)];
    return std::string("(") + kTypeNames[t] + ")" + kStarts[maker.Draw(12)];
  };
  Declarations d;
  d.variables = "  String out = \"\"; boolean z = false; String t = \"x\"; long k = 2;\n";
  for (int t = kByte; t <= kDouble; ++t) {
    const std::string type = kTypeNames[t];
    const std::string n = kNames[t];
    d.variables += "  " + type + " " + n + " = " + start(t) + "; " + type + "* a" + n + " = new " + type + "[3]; a" +
                   n + "[1] = " + start(t) + "; a" + n + "[2] = " + start(t) + ";\n";
    d.members += "  o." + n + " = " + start(t) + ";\n";
  }
  return d;
}

std::vector<std::pair<std::string, std::string>> Forms(const Declarations &d, const std::string &block,
                                                       const std::string &dump) {
  const std::string thrice = block + dump + block + dump + block + dump;
  const std::string loop = "  for (long r = 0; r < 3; r++) {\n" + block + dump + "  }\n";
  const std::string box = Box() + "}\n";
  const std::string print = "  Console.print(out + \"\\n\");\n";
  const auto own = [&](const std::string &body) {
    return Box() + "public void run() {\n" + d.variables + randomstmt::MembersThrough(d.members + body, "this.") +
           print + "} }\nBox m = new Box();\nm.run();\n";
  };
  const std::string made = "  Box o = new Box();\n";
  return {
      {"top level", box + d.variables + made + d.members + thrice + print},
      {"top-level loop", box + d.variables + made + d.members + loop + print},
      {"function", box + "void run() {\n" + d.variables + made + d.members + thrice + print + "}\nrun();\n"},
      {"loop in a function", box + "void run() {\n" + d.variables + made + d.members + loop + print + "}\nrun();\n"},
      {"method of another class", box + "class Runner { public void run() {\n" + d.variables + made + d.members +
                                      loop + print + "} }\nRunner m = new Runner();\nm.run();\n"},
      {"own method", own(thrice)},
      {"loop in its own method", own(loop)},
  };
}

// What a run shows: its text, and the faults it reported (warnings aside).
std::string Shown(const SorvathTest::ScriptRun &ran) {
  std::string shown = ran.out + "|exit " + std::to_string(ran.exitCode);
  for (const std::string &line : ran.errors) {
    if (line.find("):warning:") != std::string::npos) continue;
    // Without its place, which differs between the forms.
    const size_t text = line.find("):");
    shown += "|" + (text == std::string::npos ? line : line.substr(text + 2));
  }
  return shown;
}

TEST(SorvathRandomStatements, StatementsGiveTheSameValuesInEveryContext) {
  randomstmt::Maker maker(randomexpr::Seed(45), Rules());
  for (int n = 0; n < randomexpr::Count(100); ++n) {
    const Declarations d = Declare(maker);
    const std::string block = maker.Block(4 + static_cast<int>(maker.Draw(5)));
    const auto forms = Forms(d, block, maker.Dump());
    const std::string expected = Shown(SorvathTest::RunScript(forms[0].second));
    ASSERT_EQ(expected.find("error"), std::string::npos) << forms[0].second << expected;
    for (size_t f = 1; f < forms.size(); ++f)
      EXPECT_EQ(Shown(SorvathTest::RunScript(forms[f].second)), expected)
          << "program " << n << ", " << forms[f].first << ":\n" << forms[f].second;
  }
}

// Found by the blocks above: a member store whose statement runs past two dozen words dropped
// the object's pair without its link, so the next statement's pop walked a link into a number
// (a crash at the loop's second round). Each row over globals and over a function's locals.
TEST(SorvathRandomStatements, LongStatementsLetGoOfThePairsTheyLinked) {
  const struct {
    const char *body;
    const char *printed;
  } rows[] = {
      {"for (long r = 0; r < 3; r++) { o.q = ((uint8)200 * ((byte)ai[k])) * (uint)7; out = out + k; }", "222"},
      {"for (long r = 0; r < 3; r++) {\n"
       "  o.q = ((uint8)200 * ((byte)ai[k])) * ((uint)((ulong)5 * (ulong)5));\n"
       "  out = out + ((uint)4294967295 | e) + \",\";\n}",
       "4294967295,4294967295,4294967295,"},
      {"for (long r = 0; r < 2; r++) {\n"
       "  o.q = (((uint8)200 + ai[k]) * ((byte)ai[1] - (short)ai[k])) * (uint)7 + ((uint)3 * ai[k]);\n"
       "  out = out + o.q + \" \" + (o.q + k) + \";\";\n}",
       "4248 4250;4248 4250;"},
  };
  const std::string declarations = "class Box { public ulong q; }\n";
  const std::string locals =
      "String out = \"\"; long k = 2; uint8 e = (uint8)0; int* ai = new int[3]; ai[1] = 5; ai[2] = 2;\n"
      "Box o = new Box();\n";
  for (const auto &row : rows) {
    const std::string body = locals + row.body + "\nConsole.print(out + \"\\n\");\n";
    // The top level's variables are globals.
    for (const std::string &program : {declarations + body, declarations + "void f() {\n" + body + "}\nf();\n"}) {
      const SorvathTest::ScriptRun ran = SorvathTest::RunScript(program);
      EXPECT_EQ(ran.exitCode, 0) << program << ran.AllErrors();
      EXPECT_EQ(ran.out, std::string(row.printed) + "\n") << program;
    }
  }
}

}  // namespace
