// Random blocks of statements over locals, members of an object and elements of typed arrays of
// every number kind, run three times over at the top level, in a function and in a method (the
// object's own, its members named through this), each written out and as a loop's rounds: the
// text every form builds is the same. The function and the loop rounds have compiled forms the
// top level does not take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.h"
#include "unshared_case.h"
#include "tests/support/random_statements.h"

namespace CalmethTest {
namespace {

// Each test draws a program's parts from one seeded maker, pastes them into several script forms
// and runs every form through the fixture's Run, with the text of the first form as the expected
// value of the others. The rule functions decide what may be drawn: places to store to, constants,
// operators, and the kind an operator gives, with -1 for a pair it refuses. Declarations, block
// and dump are plain strings, and later steps cut them at exact wording, so a change of spelling
// in one builder can break another. The two whole-number tests also read the machine's compiled
// counters after a run, since equal texts alone do not show that compiled code ran.
enum Type { kBoolean, kByte, kShort, kChar, kInt, kLong, kFloat, kDouble, kString };
// Indexed by Type and pasted into the scripts as casts and declarations, so the order must follow
// the enum and the spelling must be the script's own.
const char *const kTypeNames[] = {"boolean", "byte", "short", "char", "int", "long", "float", "double", "String"};

// The two range tests rest on the enum's order: whole kinds stand together from kByte to kLong,
// with char among them, and the reals follow directly. A kind inserted elsewhere would change what
// both answer.
bool IsInteger(int t) { return t >= kByte && t <= kLong; }
bool IsNumber(int t) { return t >= kByte && t <= kDouble; }

std::vector<randomexpr::Leaf> Constants() {
  // Many values sit on an edge: 2147483648 and -2147483649 lie one step outside int, 65536 one
  // past char, and 31, 32, 63 and 64 are shift counts around the widths of int and long.
  const std::vector<std::pair<std::vector<const char *>, Type>> kinds = {
      {{"true", "false"}, kBoolean},
      {{"(byte)-128", "(byte)127", "(byte)-1"}, kByte},
      {{"(short)-32768", "(short)32767"}, kShort},
      {{"(char)65535", "(char)65"}, kChar},
      {{"(int)2147483647", "(int)-2147483648", "(int)-7"}, kInt},
      {{"0", "1", "3", "-1", "-7", "31", "32", "63", "64", "255", "65536", "2147483648", "-2147483649",
        "4294967295", "9223372036854775807", "-9223372036854775807"},
       kLong},
      {{"(float)1.5", "(float)0.1"}, kFloat},
      {{"0.5", "-2.5", "1.0e20", "-0.0", "4294967296.5"}, kDouble},
      {{"\"\"", "\"7\""}, kString},
  };
  std::vector<randomexpr::Leaf> leaves;
  for (const auto &[literals, type] : kinds)
    for (const char *literal : literals) leaves.push_back({literal, type, true});
  return leaves;
}

// A remainder's divisor is made odd, so that it is never 0 and keeps its sign.
constexpr const char *kRemainder = "($1 % (($2) | 1))";

std::vector<randomexpr::Operator> Operators() {
  std::vector<randomexpr::Operator> ops;
  for (const char *u : {"(-($1))", "(~($1))", "(!$1)"}) ops.push_back({u, 1});
  // One cast for each number kind. ResultType recognises a cast by building the same text again,
  // so the two spellings must stay equal.
  for (int t = kByte; t <= kDouble; ++t) ops.push_back({std::string("((") + kTypeNames[t] + ")$1)", 1});
  // Binary operators share the shape "($1 op $2)", which ResultType relies on to cut the operator
  // out. +, - and * stand twice in the list, so a draw over its entries meets them more often.
  for (const char *b : {"+", "-", "*", "/", "&", "|", "^", "<<", ">>", ">>>", "==", "!=", "<", ">", "<=", ">=", "&&",
                        "||", "+", "-", "*"})
    ops.push_back({std::string("($1 ") + b + " $2)", 2});
  ops.push_back({kRemainder, 2});
  ops.push_back({kRemainder, 2});
  return ops;
}

// Gives the kind of the value, or -1 where the operator does not take these operands. Whole
// operands widen to long, so byte + byte is kLong, and one real operand makes the result a double,
// even float + float.
int ResultType(const randomexpr::Operator &op, int a, int b) {
  const std::string &p = op.pattern;
  if (op.arity == 1) {
    if (p == "(-($1))") return IsNumber(a) ? a : -1;
    if (p == "(~($1))") return IsInteger(a) ? a : -1;
    if (p == "(!$1)") return a == kBoolean ? kBoolean : -1;
    for (int t = kByte; t <= kDouble; ++t)
      if (p == std::string("((") + kTypeNames[t] + ")$1)") return IsNumber(a) ? t : -1;
    return -1;
  }
  // Must come before the operator is cut out below, as this pattern has another shape. The cut
  // would give "% (($2) |", which matches no operator, and a real operand would then pass as a
  // double result.
  if (p == kRemainder) return IsInteger(a) && IsInteger(b) ? kLong : -1;
  // Drops the four characters "($1 " in front and the four " $2)" behind: "($1 >>> $2)" has 11
  // characters, so 3 are left, ">>>".
  const std::string o = p.substr(4, p.size() - 8);
  // A text joins with a text or a number but not with a boolean. Comparisons further down refuse
  // texts altogether, since IsNumber is false for kString.
  if (o == "+" && (a == kString || b == kString)) return a != kBoolean && b != kBoolean ? kString : -1;
  if (o == "&&" || o == "||") return a == kBoolean && b == kBoolean ? kBoolean : -1;
  if (o == "==" || o == "!=") return (IsNumber(a) && IsNumber(b)) || (a == kBoolean && b == kBoolean) ? kBoolean : -1;
  if (o == "<" || o == ">" || o == "<=" || o == ">=") return IsNumber(a) && IsNumber(b) ? kBoolean : -1;
  if (o == "&" || o == "|" || o == "^" || o == "<<" || o == ">>" || o == ">>>")
    return IsInteger(a) && IsInteger(b) ? kLong : -1;
  if (!IsNumber(a) || !IsNumber(b)) return -1;
  return a == kDouble || b == kDouble || a == kFloat || b == kFloat ? kDouble : kLong;
}

// Locals, members of o and elements of arrays, one of each whole-number kind and the reals.
std::vector<randomstmt::Place> Places() {
  // The boolean and the text are locals only; each number kind below gets a local, a member and an
  // element. The names must match those the declarations write, and k is left out so that no store
  // through a place can move the index.
  std::vector<randomstmt::Place> places = {{"z", kBoolean}, {"t", kString}};
  const struct {
    const char *name;
    Type type;
  } kinds[] = {{"b", kByte}, {"s", kShort}, {"c", kChar}, {"i", kInt}, {"l", kLong}, {"f", kFloat}, {"d", kDouble}};
  for (const auto &k : kinds) {
    places.push_back({k.name, k.type});
    places.push_back({std::string("o.") + k.name, k.type});
    // An element at a fixed place and one at a place a local names.
    places.push_back({std::string("a") + k.name + (k.type == kInt || k.type == kLong ? "[k]" : "[1]"), k.type});
  }
  return places;
}

randomstmt::Rules Rules() {
  randomstmt::Rules rules;
  rules.places = Places();
  rules.constants = Constants();
  rules.operators = Operators();
  rules.rule = ResultType;
  // Returns the statement, or an empty string when the place cannot take a value of that kind. A
  // boolean or a text takes only its own kind, a number takes any number.
  rules.store = [](const randomstmt::Place &place, const std::string &value, int type) -> std::string {
    if (place.type == kString) return type == kString ? place.text + " = " + value + ";" : "";
    if (place.type == kBoolean) return type == kBoolean ? place.text + " = " + value + ";" : "";
    if (!IsNumber(type)) return "";
    // A store of another kind both ways: narrowed by the assignment, and by a cast.
    if (type != place.type && (value.size() & 1))
      return place.text + " = (" + kTypeNames[place.type] + ")(" + value + ");";
    return place.text + " = " + value + ";";
  };
  // Lists the compound operators for a target of kind a and a value of kind b; an empty list means
  // none fits, as for a boolean target. Division and remainder are absent, so a compound
  // assignment never divides. Bit operators and shifts need whole kinds on both sides.
  rules.compounds = [](int a, int b) -> std::vector<std::string> {
    if (a == kString) return b != kBoolean ? std::vector<std::string>{"+="} : std::vector<std::string>{};
    if (!IsNumber(a) || !IsNumber(b)) return {};
    if (IsInteger(a) && IsInteger(b))
      return {"+=", "-=", "*=", "&=", "|=", "^=", "<<=", ">>=", ">>>=", "+=", "-=", "*="};
    return {"+=", "-=", "*="};
  };
  rules.steps = [](int type) { return IsNumber(type); };
  return rules;
}

// Whole numbers alone, the forms the compiled rounds and functions take: no texts, no reals.
randomstmt::Rules WholeNumberRules() {
  // Starts from the full rules and replaces the tables; the store, compound and step rules carry
  // over. With no real place, constant or cast left, ResultType can yield only whole kinds here.
  randomstmt::Rules rules = Rules();
  std::vector<randomstmt::Place> places;
  for (const randomstmt::Place &p : rules.places)
    if (IsInteger(p.type)) places.push_back(p);
  rules.places = places;
  std::vector<randomexpr::Leaf> constants;
  for (const randomexpr::Leaf &c : rules.constants)
    if (IsInteger(c.type)) constants.push_back(c);
  rules.constants = constants;
  std::vector<randomexpr::Operator> ops;
  // The casts stop at long, because one to float or double would bring reals back in. The binary
  // list has no "/", and the remainder's divisor is odd, so no zero divisor arises.
  for (const char *u : {"(-($1))", "((byte)$1)", "((short)$1)", "((char)$1)", "((int)$1)", "((long)$1)"})
    ops.push_back({u, 1});
  for (const char *b : {"+", "-", "*", "&", "|", "^", "<<", ">>", ">>>", "+", "-", "*"})
    ops.push_back({std::string("($1 ") + b + " $2)", 2});
  ops.push_back({kRemainder, 2});
  rules.operators = ops;
  rules.joins = false;
  return rules;
}

// The declarations, with initial values drawn for the locals, members and elements.
std::string Declarations(randomstmt::Maker &maker, bool withObject) {
  static const char *const kStarts[] = {"0", "1", "-1", "127", "-128", "65535", "2147483647", "-2147483648",
                                        "3000000000", "-9223372036854775807", "7"};
  static const char *const kReal[] = {"0.5", "-2.5", "1.0e10", "3.0"};
  // The bounds 4 and 11 are the lengths of the two tables and must change with them. Whole starts
  // are cast, so a value beyond the kind, such as (byte)3000000000, is a case too.
  const auto start = [&](Type t) -> std::string {
    if (t == kFloat || t == kDouble) return kReal[maker.Draw(4)];
    return std::string("(") + kTypeNames[t] + ")" + kStarts[maker.Draw(11)];
  };
  // k is 2, within the arrays of length 3, so "[k]" and "[1]" name two different elements. The
  // tests cut this text at "  Box o" and after "new Box();\n", so both spellings must stay as they
  // are.
  std::string d = "  String out = \"\"; boolean z = false; String t = \"x\"; long k = 2;\n";
  if (withObject) d += "  Box o = new Box();\n";
  for (const char *n : {"b", "s", "c", "i", "l", "f", "d"}) {
    const Type t = n[0] == 'b' ? kByte : n[0] == 's' ? kShort : n[0] == 'c' ? kChar : n[0] == 'i' ? kInt
                   : n[0] == 'l' ? kLong : n[0] == 'f' ? kFloat : kDouble;
    const std::string type = kTypeNames[t];
    d += "  " + type + " " + n + " = " + start(t) + "; " + type + "[] a" + n + " = new " + type + "[3]; a" + n +
         "[1] = " + start(t) + "; a" + n + "[2] = " + start(t) + "; o." + n + " = " + start(t) + ";\n";
  }
  return d;
}

// Left without its closing brace: the forms either close it at once or put a run method inside
// first.
constexpr const char *kBox = "class Box { boolean z; byte b; short s; char c; int i; long l; float f; double d;\n";

// Pieces of script text that the form builders combine. The same block goes into every form, so a
// difference in the result comes from the context and not from the statements.
struct Program {
  std::string declarations;  // with `o` made
  std::string own;           // for the method of o's own class, o being this
  std::string block;         // once
  std::string dump;
};

// The same program in each of its forms, by name.
std::vector<std::pair<std::string, std::string>> Forms(const Program &p) {
  // Both texts run block and dump three times. The dump follows each round, so a value that goes
  // astray in the first round still shows when a later round overwrites it.
  const std::string thrice = p.block + p.dump + p.block + p.dump + p.block + p.dump;
  const std::string loop = "  for (long r = 0; r < 3; r++) {\n" + p.block + p.dump + "  }\n";
  // Rewrites the block and the dump together, since inside the class's own method there is no
  // local o to name.
  const std::string ownThrice = randomstmt::MembersThrough(thrice, "this.");
  const std::string ownLoop = randomstmt::MembersThrough(loop, "this.");
  const std::string box = std::string(kBox) + "}\n";
  // The first entry is the one the tests take as expected, so the plain top-level form must stay
  // in front.
  return {
      {"top level", box + p.declarations + thrice + "return out;\n"},
      {"top-level loop", box + p.declarations + loop + "return out;\n"},
      {"function", box + "String run() {\n" + p.declarations + thrice + "  return out;\n}\nreturn run();\n"},
      {"loop in a function", box + "String run() {\n" + p.declarations + loop + "  return out;\n}\nreturn run();\n"},
      {"method of another class", box + "class Runner { String run() {\n" + p.declarations + thrice +
                                      "  return out;\n} }\nreturn new Runner().run();\n"},
      {"own method", std::string(kBox) + "String run() {\n" + p.own + ownThrice + "  return out;\n} }\n" +
                         "return new Box().run();\n"},
      {"loop in its own method", std::string(kBox) + "String run() {\n" + p.own + ownLoop + "  return out;\n} }\n" +
                                     "return new Box().run();\n"},
  };
}

// The declarations of whole numbers alone, and the sum that shows every place's value.
std::string WholeNumberDeclarations(randomstmt::Maker &maker, bool withObject) {
  static const char *const kStarts[] = {"0", "1", "-1", "127", "-128", "65535", "2147483647", "-2147483648",
                                        "3000000000", "-9223372036854775807", "7"};
  const auto start = [&](const char *type) { return std::string("(") + type + ")" + kStarts[maker.Draw(11)]; };
  std::string d = "  long k = 2;\n";
  if (withObject) d += "  Box o = new Box();\n";
  for (const auto &[n, type] : {std::pair{"b", "byte"}, {"s", "short"}, {"c", "char"}, {"i", "int"}, {"l", "long"}}) {
    const std::string t = type;
    // One line for each kind, the local first and its array after the first "; ". HandedArrayForms
    // splits the line at that point, so nothing may come between them.
    d += "  " + t + " " + n + " = " + start(type) + "; " + t + "[] a" + n + " = new " + t + "[3]; a" + n +
         "[1] = " + start(type) + "; a" + n + "[2] = " + start(type) + ";" +
         (withObject ? std::string(" o.") + n + " = " + start(type) + ";" : std::string()) + "\n";
  }
  return d;
}

std::string WholeNumberSum() {
  // Multiplying before each addition makes the sum depend on order: 1 then 2 gives 1000005, while
  // 2 then 1 gives 2000007, so two swapped values do not cancel out. Each term is a statement of
  // its own, which lets a test drop the member terms one by one.
  std::string sum = "  long h = 0;\n";
  for (const char *n : {"b", "s", "c", "i", "l"}) {
    sum += std::string("  h = h * 1000003 + ") + n + "; h = h * 1000003 + o." + n + "; h = h * 1000003 + a" + n +
           "[1]; h = h * 1000003 + a" + n + "[2];\n";
  }
  return sum;
}

std::vector<std::pair<std::string, std::string>> WholeNumberForms(const Program &p) {
  // Here the dump runs once, after the last round, because it declares h: a repeat would declare
  // it again, and inside the loop h would be out of reach of the return.
  const std::string thrice = p.block + p.block + p.block + p.dump;
  const std::string loop = "  for (long r = 0; r < 3; r++) {\n" + p.block + "  }\n" + p.dump;
  const std::string whileLoop = "  long r = 0;\n  while (r < 3) {\n" + p.block + "    r++;\n  }\n" + p.dump;
  const std::string box = std::string(kBox) + "}\n";
  // The function returns a long and the caller joins it to an empty text, so Run gives the same
  // kind of text as for the top-level forms.
  const auto fn = [&](const std::string &body) { return box + "long run() {\n" + p.declarations + body + "  return h;\n}\nreturn \"\" + run();\n"; };
  const auto own = [&](const std::string &body) {
    return std::string(kBox) + "long run() {\n" + p.own + randomstmt::MembersThrough(body, "this.") +
           "  return h;\n} }\nreturn \"\" + new Box().run();\n";
  };
  return {
      {"top level", box + p.declarations + thrice + "return \"\" + h;\n"},
      {"top-level loop", box + p.declarations + loop + "return \"\" + h;\n"},
      {"function", fn(thrice)},
      {"loop in a function", fn(loop)},
      {"while in a function", fn(whileLoop)},
      {"method of another class", box + "class Runner { long run() {\n" + p.declarations + loop +
                                      "  return h;\n} }\nreturn \"\" + new Runner().run();\n"},
      {"own method", own(thrice)},
      {"loop in its own method", own(loop)},
      {"while in its own method", own(whileLoop)},
  };
}

// A function over arrays its call hands over and locals of its own, as the compiled functions
// take them: no object, the arrays made by the caller.
std::vector<std::pair<std::string, std::string>> HandedArrayForms(const Program &p) {
  const std::string arrays = p.declarations.substr(p.declarations.find("  long k"));
  std::string locals, made;
  // The arrays and their elements stay the caller's; the locals and k move into the function.
  size_t at = 0;
  // Takes the declarations line by line. "  byte b = (byte)7; byte[] ab = new byte[3]; ..." leaves
  // "  byte b = (byte)7;" in locals and the array with its element stores in made.
  for (size_t end; (end = arrays.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = arrays.substr(at, end - at);
    const size_t first = line.find("; ");
    // k's line holds no "; " inside, so the split below would drop it, and the block's "[k]" would
    // have no k.
    if (line.find("long k") != std::string::npos) {
      locals += line + "\n";
    } else if (first != std::string::npos) {
      locals += line.substr(0, first + 1) + "\n";
      made += "  " + line.substr(first + 2) + "\n";
    }
  }
  // The parameters bear the arrays' own names, so the block's text works unchanged inside the
  // function. The call must list them in the same order.
  const std::string params = "byte[] ab, short[] as, char[] ac, int[] ai, long[] al";
  const std::string call = "run(ab, as, ac, ai, al)";
  const std::string loop = "  long r = 0;\n  while (r < 3) {\n" + p.block + "    r++;\n  }\n" + p.dump;
  return {
      {"top level", made + locals + p.block + p.block + p.block + p.dump + "return \"\" + h;\n"},
      {"while in a function", "long run(" + params + ") {\n" + locals + loop + "  return h;\n}\n" + made +
                                  "return \"\" + " + call + ";\n"},
  };
}

class CalmethRandomStatements : public ProgramTest {};

TEST_F(CalmethRandomStatements, WholeNumberStatementsGiveTheSameValuesInCompiledFunctions) {
  randomstmt::Rules rules = WholeNumberRules();
  std::vector<randomstmt::Place> places;
  // Members go before the maker is built, because these forms make no Box and a block naming o
  // would not compile.
  for (const randomstmt::Place &place : rules.places)
    if (place.text.rfind("o.", 0) != 0) places.push_back(place);
  rules.places = places;
  CALMETH_RUN_UNSHARED();
  randomstmt::Maker maker(randomexpr::Seed(45), rules);
  int compiled = 0;
  for (int n = 0; n < randomexpr::Count(120); ++n) {
    Program p;
    p.declarations = WholeNumberDeclarations(maker, false);
    p.block = maker.Block(3 + static_cast<int>(maker.Draw(5)));
    std::string dump = WholeNumberSum();
    std::string kept;
    // The sum without the members.
    size_t at = 0;
    // Cuts the sum at each semicolon and keeps the statements that do not name o: "h = h * 1000003
    // + o.b;" goes, "long h = 0;" stays. What follows the last semicolon is lost, hence the line
    // end added afterwards.
    for (size_t end; (end = dump.find(';', at)) != std::string::npos; at = end + 1)
      if (dump.substr(at, end - at).find("o.") == std::string::npos) kept += dump.substr(at, end - at + 1);
    p.dump = kept + "\n";
    const auto forms = HandedArrayForms(p);
    const std::string expected = Run(forms[0].second);
    // "!!" means the program did not compile, and comparing error logs would say nothing about
    // values. A program that throws gives a single "!" and is still compared, by its message.
    ASSERT_NE(expected.substr(0, 2), "!!") << forms[0].second << expected;
    for (size_t f = 1; f < forms.size(); ++f) {
      EXPECT_EQ(Run(forms[f].second), expected) << "program " << n << ", " << forms[f].first << ":\n" << forms[f].second;
      // Run leaves its machine alive until the next Run, so the count read here belongs to the
      // form just run. It adds one for a form, however many calls were compiled.
      compiled += machine_->GetMainContext()->GetCompiledCallCount() > 0;
    }
  }
  // The calls ran compiled in most programs, or the comparison says little.
  EXPECT_GT(compiled, 120 / 2);
}

TEST_F(CalmethRandomStatements, WholeNumberStatementsGiveTheSameValuesCompiledAndWalked) {
  CALMETH_RUN_UNSHARED();
  randomstmt::Maker maker(randomexpr::Seed(45), WholeNumberRules());
  int compiled = 0;
  for (int n = 0; n < randomexpr::Count(120); ++n) {
    Program p;
    p.declarations = WholeNumberDeclarations(maker, true);
    // Removes the line that makes o, 11 being the length of "new Box();\n", and names the
    // remaining member stores through this. "  long k = 2;" is then followed directly by the line
    // of b.
    p.own = randomstmt::MembersThrough(p.declarations.substr(0, p.declarations.find("  Box o")) +
                                           p.declarations.substr(p.declarations.find("new Box();\n") + 11),
                                       "this.");
    p.block = maker.Block(3 + static_cast<int>(maker.Draw(5)));
    p.dump = WholeNumberSum();
    const auto forms = WholeNumberForms(p);
    const std::string expected = Run(forms[0].second);
    ASSERT_NE(expected.substr(0, 2), "!!") << forms[0].second << expected;
    for (size_t f = 1; f < forms.size(); ++f) {
      EXPECT_EQ(Run(forms[f].second), expected) << "program " << n << ", " << forms[f].first << ":\n" << forms[f].second;
      // Adds at most one for a form. Of the eight compared forms, six put the block in a loop,
      // while "function" and "own method" write it out three times, so the count asked for below
      // is more than three forms a program on average.
      compiled += machine_->GetMainContext()->GetCompiledRoundLoopCount() > 0;
    }
  }
  // The loops' rounds ran compiled in most forms, or the comparison says little.
  EXPECT_GT(compiled, 120 * 3);
}

TEST_F(CalmethRandomStatements, StatementsGiveTheSameValuesInEveryContext) {
  randomstmt::Maker maker(randomexpr::Seed(45), Rules());
  for (int n = 0; n < randomexpr::Count(120); ++n) {
    Program p;
    // Declarations and block draw from the same maker in turn, so an extra draw here changes the
    // block and every program after it for the same seed.
    p.declarations = Declarations(maker, true);
    p.own = randomstmt::MembersThrough(p.declarations.substr(0, p.declarations.find("  Box o")) +
                                           p.declarations.substr(p.declarations.find("new Box();\n") + 11),
                                       "this.");
    p.block = maker.Block(4 + static_cast<int>(maker.Draw(5)));
    p.dump = maker.Dump();
    // No compiled count is checked here: texts, reals and booleans take part, and the test asks
    // only that each form agrees with the top level.
    const auto forms = Forms(p);
    const std::string expected = Run(forms[0].second);
    ASSERT_NE(expected.substr(0, 2), "!!") << forms[0].second << expected;
    for (size_t f = 1; f < forms.size(); ++f)
      EXPECT_EQ(Run(forms[f].second), expected) << "program " << n << ", " << forms[f].first << ":\n" << forms[f].second;
  }
}

}  // namespace
}  // namespace CalmethTest
