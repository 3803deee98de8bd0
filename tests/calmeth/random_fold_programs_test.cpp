// Random expressions over constants of every number kind, booleans and texts, written with
// literals and inside a function from typed parameters holding the same values: the program
// compares the two texts (or the two faults) itself and throws the rows that differ.
#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <string>
#include <vector>

#include "runner_program.h"
#include "tests/support/random_expressions.h"

namespace {

using randomexpr::Expression;

enum Type { kBoolean, kByte, kShort, kChar, kInt, kLong, kFloat, kDouble, kString };
const char *const kTypeNames[] = {"boolean", "byte", "short", "char", "int", "long", "float", "double", "String"};

bool IsInteger(int t) { return t >= kByte && t <= kLong; }
bool IsNumber(int t) { return t >= kByte && t <= kDouble; }

std::vector<randomexpr::Leaf> Leaves() {
  const std::vector<std::pair<std::vector<const char *>, Type>> kinds = {
      {{"true", "false"}, kBoolean},
      {{"(byte)-128", "(byte)127", "(byte)-1", "(byte)100"}, kByte},
      {{"(short)-32768", "(short)1000", "(short)32767"}, kShort},
      {{"(char)65", "(char)65535", "(char)0"}, kChar},
      {{"(int)7", "(int)-1", "(int)2147483647", "(int)-2147483648", "(int)0"}, kInt},
      // An integer literal is a long, whatever its size.
      {{"0", "1", "2", "3", "7", "31", "32", "33", "63", "64", "65", "255", "2147483647", "-1", "-7", "-2147483648",
        "2147483648", "4294967296", "9223372036854775807", "-9223372036854775807", "-3000000000"},
       kLong},
      {{"(float)1.5", "(float)0.1", "(float)16777217.0"}, kFloat},
      {{"0.5", "1.5", "-2.5", "0.1", "1.0e20", "9.3e18", "-0.0", "4294967296.5"}, kDouble},
      {{"\"\"", "\"ab\"", "\"7\""}, kString},
  };
  std::vector<randomexpr::Leaf> leaves;
  for (const auto &[literals, type] : kinds)
    for (const char *literal : literals) leaves.push_back({literal, type});
  return leaves;
}

std::vector<randomexpr::Operator> Operators() {
  std::vector<randomexpr::Operator> ops;
  for (const char *u : {"(-($1))", "(~($1))", "(!$1)"}) ops.push_back({u, 1});
  for (int t = kByte; t <= kDouble; ++t) ops.push_back({std::string("((") + kTypeNames[t] + ")$1)", 1});
  for (const char *b : {"+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>", ">>>", "==", "!=", "<", ">", "<=", ">=",
                        "&&", "||", "+", "*", "/", "%"})
    ops.push_back({std::string("($1 ") + b + " $2)", 2});
  // Conditionals choosing one of their operands by a comparison of both.
  for (const char *t : {"(($1 < $2) ? $1 : $2)", "(($1 == $2) ? $2 : $1)"}) ops.push_back({t, 2});
  return ops;
}

bool IsConditional(const std::string &pattern) { return pattern.find(" ? ") != std::string::npos; }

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
  if (IsConditional(p)) {
    // The value is either operand as it is: one kind when both are of it, else a number.
    const bool comparable = (IsNumber(a) && IsNumber(b)) || (p.find("==") != std::string::npos && a == kBoolean && b == kBoolean);
    if (!comparable) return -1;
    if (a == b) return a;
    return IsInteger(a) && IsInteger(b) ? kLong : kDouble;
  }
  const std::string o = p.substr(4, p.size() - 8);
  if (o == "+" && (a == kString || b == kString)) return a != kBoolean && b != kBoolean ? kString : -1;
  if (o == "&&" || o == "||") return a == kBoolean && b == kBoolean ? kBoolean : -1;
  const bool order = o == "==" || o == "!=" || o == "<" || o == ">" || o == "<=" || o == ">=";
  if (order && (a == kString || b == kString)) {
    // A text orders by texts, a number beside a text by the text's number.
    return (a == kString || IsNumber(a)) && (b == kString || IsNumber(b)) ? kBoolean : -1;
  }
  // A number minus, times or over a text works with the text's number.
  if ((o == "-" || o == "*" || o == "/") && IsNumber(a) && b == kString) return kDouble;
  if (o == "==" || o == "!=") return (IsNumber(a) && IsNumber(b)) || (a == kBoolean && b == kBoolean) ? kBoolean : -1;
  if (o == "<" || o == ">" || o == "<=" || o == ">=") return IsNumber(a) && IsNumber(b) ? kBoolean : -1;
  if (o == "&" || o == "|" || o == "^" || o == "<<" || o == ">>" || o == ">>>")
    return IsInteger(a) && IsInteger(b) ? kLong : -1;
  if (!IsNumber(a) || !IsNumber(b)) return -1;
  if (o == "%" && !(IsInteger(a) && IsInteger(b))) return -1;
  return a == kDouble || b == kDouble || a == kFloat || b == kFloat ? kDouble : kLong;
}

std::string Shown(const std::string &value) {
  return "{ try { return \"\" + (" + value + "); } catch (e) { return \"fault \" + e; } }\n";
}

std::string Program(const std::vector<Expression> &rows, size_t from, size_t to) {
  std::string source;
  std::string checks = "String failed = \"\";\n";
  for (size_t i = from; i < to; ++i) {
    const Expression &e = rows[i];
    const std::string n = std::to_string(i);
    std::string params, args;
    for (size_t k = 0; k < e.leaves.size(); ++k) {
      params += (k ? ", " : "") + std::string(kTypeNames[e.leaves[k]->type]) + " p" + std::to_string(k);
      args += (k ? ", " : "") + e.leaves[k]->literal;
    }
    source += "String g" + n + "() " + Shown(e.folded);
    source += "String f" + n + "(" + params + ") " + Shown(e.computed);
    // A brace at a statement's start would open a hash literal: the names are the row's own.
    checks += "String a" + n + " = g" + n + "(); String b" + n + " = f" + n + "(" + args + ");\nif (a" + n + " != b" + n +
              ") failed = failed + \"" + n + ": \" + a" + n + " + \" | \" + b" + n + " + \"\\n\";\n";
  }
  return source + checks + "if (failed != \"\") throw failed;\n";
}

TEST(CalmethRandomFolds, LiteralExpressionsGiveWhatParametersComputeAtRunTime) {
  randomexpr::Generator gen(randomexpr::Seed(41), Leaves(), Operators(), ResultType);
  std::vector<Expression> rows;
  for (int i = 0; i < randomexpr::Count(300); ++i) rows.push_back(gen.Make(1 + static_cast<int>(gen.Draw(3))));
  for (size_t from = 0; from < rows.size(); from += 100) {
    const size_t to = std::min(rows.size(), from + 100);
    const auto ran = CalmethTest::RunProgramText(Program(rows, from, to));
    EXPECT_EQ(ran.exitCode, 0) << ran.errors;
    // Name the expressions of the rows that differ.
    for (size_t i = from; i < to; ++i) {
      if (ran.errors.find("\n" + std::to_string(i) + ": ") != std::string::npos ||
          ran.errors.find(" " + std::to_string(i) + ": ") != std::string::npos)
        ADD_FAILURE() << i << ": " << rows[i].folded << "\n  computed as " << rows[i].computed;
    }
  }
}

// The computed form of an expression with its parameters numbered from `first`.
std::string Renumbered(const std::string &computed, size_t first) {
  std::string out;
  for (size_t i = 0; i < computed.size(); ++i) {
    const bool start = computed[i] == 'p' && i + 1 < computed.size() && std::isdigit(static_cast<unsigned char>(computed[i + 1])) &&
                       (i == 0 || !std::isalnum(static_cast<unsigned char>(computed[i - 1])));
    if (!start) {
      out += computed[i];
      continue;
    }
    size_t end = i + 1;
    while (end < computed.size() && std::isdigit(static_cast<unsigned char>(computed[end]))) ++end;
    out += "p" + std::to_string(std::stoul(computed.substr(i + 1, end - i - 1)) + first);
    i = end - 1;
  }
  return out;
}

// The kinds a variable is declared with, and the member of Cells that has each.
const int kDeclared[] = {kByte, kShort, kChar, kInt, kLong, kFloat, kDouble, kString};
const char *const kCells = "class Cells { byte vbyte; short vshort; char vchar; int vint; long vlong; float vfloat; "
                           "double vdouble; String vString; }\n";

// One row: a variable of `type` starts as `start` and meets `right` by `op` (a compound
// assignment such as "+=", or a step "x++", "++x", "x--", "--x"); `leaves` are the parameters
// of both, the start's first.
struct AssignmentRow {
  int type;
  std::string op;
  Expression start, right;
  std::vector<const randomexpr::Leaf *> leaves;
};

bool IsStep(const std::string &op) { return op.find('x') != std::string::npos; }

// The body of one way: `site` 0 a local, 1 a member, 2 an element; `loop` the step three
// times inside a for loop, else three times in a row; `spelled` the operator written out (the store of the binary operator, or for a
// step of an integer kind "+= 1" beside a copy of the old value); `computed` from parameters.
std::string AssignmentWay(const AssignmentRow &row, int site, bool loop, bool spelled, bool computed) {
  const std::string type = kTypeNames[row.type];
  const std::string start = computed ? row.start.computed : row.start.folded;
  const std::string right = computed ? Renumbered(row.right.computed, row.start.leaves.size()) : row.right.folded;
  const std::string v = site == 0 ? "x" : site == 1 ? "o.v" + type : "a[0]";
  std::string body = site == 0   ? type + " x; "
                     : site == 1 ? "Cells o = new Cells(); "
                                 : type + "[] a = new " + type + "[1]; ";
  body += v + " = " + (row.type == kString ? "\"\" + (" + start + ")" : "(" + type + ")(" + start + ")") + "; ";
  std::string step;
  if (!IsStep(row.op)) {
    const std::string binary = row.op.substr(0, row.op.size() - 1);
    step = spelled ? "r = \"\" + (" + v + " = " + v + " " + binary + " (" + right + "));"
                   : "r = \"\" + (" + v + " " + row.op + " (" + right + "));";
  } else {
    const bool up = row.op.find("++") != std::string::npos, before = row.op[0] != 'x';
    if (!spelled) {
      std::string written = row.op;
      written.replace(written.find('x'), 1, v);
      step = "r = \"\" + (" + written + ");";
    } else {
      const std::string change = v + (up ? " += 1;" : " -= 1;");
      step = before ? change + " r = \"\" + " + v + ";" : "w = " + v + "; " + change + " r = \"\" + w;";
    }
  }
  body += "String r = \"\"; " + type + " w; ";
  body += loop ? "for (int k = 0; k < 3; k++) { " + step + " } " : step + " " + step + " " + step + " ";
  return "{ try { " + body + "return r + \",\" + " + v + "; } catch (e) { return \"fault \" + e; } }\n";
}

std::string AssignmentProgram(const std::vector<AssignmentRow> &rows, size_t from, size_t to) {
  std::string source = kCells;
  std::string checks = "String failed = \"\";\n";
  for (size_t i = from; i < to; ++i) {
    const AssignmentRow &row = rows[i];
    const std::string n = std::to_string(i);
    std::string params, args;
    for (size_t k = 0; k < row.leaves.size(); ++k) {
      params += (k ? ", " : "") + std::string(kTypeNames[row.leaves[k]->type]) + " p" + std::to_string(k);
      args += (k ? ", " : "") + row.leaves[k]->literal;
    }
    // A step of a real kind rounds to an integer first (its own rule): no spelled form.
    const bool spelledToo = !IsStep(row.op) || IsInteger(row.type);
    int way = 0;
    std::string first;
    for (int computed = 0; computed < 2; ++computed) {
      for (int site = 0; site < 3; ++site) {
        for (int loop = 0; loop < 2; ++loop) {
          for (int spelled = 0; spelled < (spelledToo ? 2 : 1); ++spelled) {
            const std::string name = "h" + n + "_" + std::to_string(way++);
            source += "String " + name + "(" + (computed ? params : "") + ") " +
                      AssignmentWay(row, site, loop != 0, spelled != 0, computed != 0);
            const std::string call = name + "(" + (computed ? args : "") + ")";
            if (first.empty()) {
              first = "s" + n;
              checks += "String " + first + " = " + call + ";\n";
              continue;
            }
            checks += "if (" + first + " != " + call + ") failed = failed + \"" + n + " way " + std::to_string(way - 1) +
                      ": \" + " + first + " + \" | \" + " + call + " + \"\\n\";\n";
          }
        }
      }
    }
  }
  return source + checks + "if (failed != \"\") throw failed;\n";
}

// Compound assignments and steps of a local, a member and an element of every declared kind,
// with literals and from parameters, as a statement and inside a loop, beside the binary
// operator stored (a compound assignment is its operator's value assigned to the variable)
// and, for a step of an integer kind, "+= 1" or "-= 1": every way gives one text or one fault.
TEST(CalmethRandomFolds, CompoundAssignmentsAndStepsGiveWhatTheirOperatorsGive) {
  randomexpr::Generator gen(randomexpr::Seed(43), Leaves(), Operators(), ResultType);
  const char *const compound[] = {"+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>=", ">>>="};
  const char *const steps[] = {"x++", "++x", "x--", "--x"};
  std::vector<AssignmentRow> rows;
  while (rows.size() < static_cast<size_t>(randomexpr::Count(240))) {
    AssignmentRow row;
    row.type = kDeclared[gen.Draw(std::size(kDeclared))];
    const bool step = gen.Draw(4) == 0;
    row.op = step ? steps[gen.Draw(std::size(steps))] : compound[gen.Draw(std::size(compound))];
    if (row.type == kString && (step || row.op != "+=")) continue;  // a text only joins
    row.start = gen.Make(static_cast<int>(gen.Draw(2)));
    // A number starts from a number (a cast of it), a text from anything but a truth.
    if (row.type == kString ? row.start.type == kBoolean : !IsNumber(row.start.type)) continue;
    if (!step) row.right = gen.Make(static_cast<int>(gen.Draw(3)));
    row.leaves = row.start.leaves;
    row.leaves.insert(row.leaves.end(), row.right.leaves.begin(), row.right.leaves.end());
    rows.push_back(row);
  }
  for (size_t from = 0; from < rows.size(); from += 40) {
    const size_t to = std::min(rows.size(), from + 40);
    const auto ran = CalmethTest::RunProgramText(AssignmentProgram(rows, from, to));
    EXPECT_EQ(ran.exitCode, 0) << ran.errors;
    for (size_t i = from; i < to; ++i) {
      if (ran.errors.find("\n" + std::to_string(i) + " way ") != std::string::npos ||
          ran.errors.find(" " + std::to_string(i) + " way ") != std::string::npos)
        ADD_FAILURE() << i << ": " << kTypeNames[rows[i].type] << " from " << rows[i].start.folded << " " << rows[i].op
                      << " " << rows[i].right.folded;
    }
  }
}

}  // namespace
