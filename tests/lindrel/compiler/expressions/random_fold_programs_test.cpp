// Random expressions over Integer, Real and String literals, three ways in object code: a
// Constant (the constant evaluator), a statement with the literals (the expression folds) and a
// function computing it from parameters; two ways in naked code: a naked function returning the
// literals' expression beside one computing it from its parameters. Every way traces the same
// text. Integer divisors are written so that they are never 0 (a zero divisor has no value: it
// fails where it is met, see FoldedConstantPrograms.DivisorsWithoutAValueFailWhereTheyAreMet).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"
#include "tests/support/random_expressions.h"

namespace {

using randomexpr::Expression;

// kTruth: the result of a comparison, "&&" or "||". kFromTruth marks a value worked out from
// one by another operator, or a truth of a narrow value: the constant evaluator (a Constant, a
// declaration's initial value) keeps a truth as a Boolean object, which that operator treats
// by its Boolean range (-( 1 < 2 ) is 0), where the run has a plain Integer (-( a < b ) is 1);
// such rows are checked as assignments against parameters only.
enum Type { kInteger, kReal, kString, kTruth, kInt8, kUint8, kInt16, kUint16, kInt32, kUint32, kUint64, kFromTruth = 16 };
const char *const kTypeNames[] = {"Integer", "Real",  "String", "Integer", "Int8",  "Uint8",
                                  "Int16",   "Uint16", "Int32", "Uint32",  "Uint64"};
constexpr int kFirstNarrow = kInt8, kLastNarrow = kUint64;

std::wstring Wide(const std::string &text) { return std::wstring(text.begin(), text.end()); }

// The leaves of each generator.
enum class Form {
  kObject,     // texts, all parameters (the narrow types: see the note at the end)
  kNaked,      // numbers, all parameters
  kNakedCasts  // the narrow types as parameters beside plain literals, which stay literals: a
               // literal meets a register of a type as its own immediate form
};

std::vector<randomexpr::Leaf> Leaves(Form form) {
  const bool kept = form == Form::kNakedCasts;
  std::vector<randomexpr::Leaf> leaves;
  for (const char *i : {"0", "1", "2", "3", "7", "8", "31", "32", "63", "64", "65", "255", "2147483647", "2147483648",
                        "4294967296", "9223372036854775807"}) {
    leaves.push_back({i, kInteger, kept});
  }
  for (const char *r : {"0.0", "0.5", "1.5", "2.5", "0.1", "100000000000000000000.0", "9300000000000000000.0",
                        "4294967296.5", "0.0000001"})
    leaves.push_back({r, kReal, kept});
  if (form == Form::kObject)
    for (const char *s : {"\"\"", "\"ab\"", "\"7\""}) leaves.push_back({s, kString});
  if (form != Form::kNakedCasts) return leaves;
  // Integers of the narrow types, each a cast of a literal.
  const std::pair<int, std::vector<const char *>> narrow[] = {
      {kInt8, {"-128", "127", "-1", "100"}},        {kUint8, {"200", "255", "1"}},
      {kInt16, {"-32768", "1000"}},                 {kUint16, {"65535", "40000"}},
      {kInt32, {"-2147483648", "2147483647", "7"}}, {kUint32, {"4294967295", "3000000000", "7"}},
      {kUint64, {"9223372036854775807", "5"}},
  };
  for (const auto &[type, literals] : narrow)
    for (const char *literal : literals)
      leaves.push_back({std::string("static_cast<") + kTypeNames[type] + ">( " + literal + " )", type});
  return leaves;
}

int Base(int t) { return t & 15; }
bool IsInteger(int t) {
  return Base(t) == kInteger || Base(t) == kTruth || (Base(t) >= kFirstNarrow && Base(t) <= kLastNarrow);
}
bool IsNumber(int t) { return IsInteger(t) || Base(t) == kReal; }

// `naked`: the forms naked code takes (no texts; divisors kept positive, since the lowest value
// divided by -1 stops the machine there).
std::vector<randomexpr::Operator> Operators(Form form) {
  const bool naked = form != Form::kObject;
  std::vector<randomexpr::Operator> ops;
  for (const char *u : {"( -$1 )", "( ~$1 )"}) ops.push_back({u, 1});
  for (int t : {int(kInteger), int(kReal), int(kInt8), int(kUint8), int(kInt16), int(kUint16), int(kInt32),
                int(kUint32), int(kUint64)})
    if (form == Form::kNakedCasts || t == kInteger || t == kReal) ops.push_back({std::string("static_cast<") + kTypeNames[t] + ">( $1 )", 1});
  for (const char *b : {"+", "-", "*", "&", "|", "^", "<<", ">>", "<", "<=", ">", ">=", "==", "!=", "&&", "||", "+",
                        "-", "*"})
    ops.push_back({std::string("( $1 ") + b + " $2 )", 2});
  ops.push_back({"( $1 / $2 )", 2});  // with a Real on either side
  // The divisor is worked out as an Integer: a narrow sum would wrap to 0.
  ops.push_back({naked ? "( $1 / ( ( static_cast<Integer>( $2 ) & 65535 ) + 1 ) )" : "( $1 / ( $2 | 1 ) )", 2});
  ops.push_back({naked ? "( $1 % ( ( static_cast<Integer>( $2 ) & 65535 ) + 1 ) )" : "( $1 % ( $2 | 1 ) )", 2});
  return ops;
}

bool narrow(int t) { return Base(t) >= kFirstNarrow && Base(t) <= kLastNarrow; }

int KindOf(const randomexpr::Operator &op, int a, int b) {
  const std::string &p = op.pattern;
  if (op.arity == 1) {
    // An operation keeps a narrow left operand's type.
    if (p == "( -$1 )") return IsNumber(a) ? (Base(a) == kReal || narrow(a) ? Base(a) : kInteger) : -1;
    if (p == "( ~$1 )") return IsInteger(a) ? (narrow(a) ? Base(a) : kInteger) : -1;
    for (int t = 0; t <= kLastNarrow; ++t)
      if (p == std::string("static_cast<") + kTypeNames[t] + ">( $1 )") return IsNumber(a) ? t : -1;
    return -1;
  }
  if (p.find(" | 1 )") != std::string::npos || p.find("65535") != std::string::npos)
    return IsInteger(a) && IsInteger(b) ? (narrow(a) ? Base(a) : kInteger) : -1;
  const std::string o = p.substr(5, p.find(" $2") - 5);
  if (o == "/") return IsNumber(a) && IsNumber(b) && (Base(a) == kReal || Base(b) == kReal) ? kReal : -1;
  // A text joins a text or a Real; a number meets a text in no other operator.
  if (o == "+" && (Base(a) == kString || Base(b) == kString))
    return Base(a) == kString && (Base(b) == kString || Base(b) == kReal) ? kString : -1;
  if (o == "==" || o == "!=" || o == "<" || o == "<=" || o == ">" || o == ">=")
    return IsNumber(a) && IsNumber(b) ? kTruth : -1;
  if (o == "&&" || o == "||") return IsInteger(a) && IsInteger(b) ? kTruth : -1;
  if (!IsNumber(a) || !IsNumber(b)) return -1;
  if (o == "+" || o == "-" || o == "*")
    return Base(a) == kReal || Base(b) == kReal ? kReal : (narrow(a) ? Base(a) : kInteger);
  return IsInteger(a) && IsInteger(b) ? (narrow(a) ? Base(a) : kInteger) : -1;
}

int ResultType(const randomexpr::Operator &op, int a, int b) {
  const int kind = KindOf(op, a, b);
  if (kind < 0) return kind;
  const bool truthOperator = kind == kTruth;
  // The evaluator's "&&" and "||" give the left operand's mask for true (255 for a Uint8).
  const bool logical = op.pattern == "( $1 && $2 )" || op.pattern == "( $1 || $2 )";
  const bool fromTruth = (a & kFromTruth) || (op.arity == 2 && (b & kFromTruth)) ||
                         (!truthOperator && (Base(a) == kTruth || (op.arity == 2 && Base(b) == kTruth))) ||
                         (logical && (narrow(a) || narrow(b)));
  return kind | (fromTruth ? kFromTruth : 0);
}

std::string Parameters(const Expression &e, std::string &args) {
  std::string params;
  args.clear();
  for (size_t k = 0; k < e.leaves.size(); ++k) {
    params += std::string(k ? ", " : "") + kTypeNames[Base(e.leaves[k]->type)] + " p" + std::to_string(k);
    args += (k ? ", " : "") + e.leaves[k]->literal;
  }
  return params;
}

// Each traced line "<a>|<b>|..." whose parts must agree (a row worked out from a truth: the
// first two); the row's expression in failures.
void ExpectAgreeing(const compilertest::ProgramRun &run, const std::vector<Expression> &rows, size_t parts) {
  ASSERT_TRUE(run.Ok()) << run.Describe();
  ASSERT_EQ(run.trace.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::vector<std::string> got = compilertest::TracedParts(run.trace[i]);
    ASSERT_EQ(got.size(), parts) << run.trace[i];
    const size_t checked = (rows[i].type & kFromTruth) ? std::min<size_t>(parts, 2) : parts;
    for (size_t k = 1; k < checked; ++k)
      EXPECT_EQ(got[0], got[k]) << i << ": " << rows[i].folded << "\n  computed as " << rows[i].computed;
  }
}

TEST(RandomFoldPrograms, ConstantsStatementsAndParametersAgree) {
  randomexpr::Generator gen(randomexpr::Seed(41), Leaves(Form::kObject), Operators(Form::kObject), ResultType);
  std::vector<Expression> rows;
  for (int i = 0; i < randomexpr::Count(300); ++i) rows.push_back(gen.Make(1 + static_cast<int>(gen.Draw(3))));
  std::string constants, functions, body;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Expression &e = rows[i];
    const std::string n = std::to_string(i);
    const std::string type = kTypeNames[Base(e.type)];
    std::string args;
    const std::string params = Parameters(e, args);
    // A Constant worked out from a truth may divide by a truth's range: not declared.
    const bool fromTruth = (e.type & kFromTruth) != 0;
    if (!fromTruth) constants += "Constant K" + n + " := " + e.folded + "\n";
    functions += "Function " + type + " V" + n + "( " + params + " )\n\tReturn " + e.computed + "\nEndFunc\n";
    body += "\t" + type + " r" + n + " := " + e.folded + "\n";
    body += "\t" + type + " a" + n + "\n\ta" + n + " := " + e.folded + "\n";
    body += "\t" + type + " q" + n + " := V" + n + "( " + args + " )\n";
    body += "\t" + type + " c" + n + " := " + (fromTruth ? "r" : "K") + n + "\n";
    body += "\tTrace( String( a" + n + " ) + \"|\" + String( q" + n + " ) + \"|\" + String( r" + n + " ) + \"|\" + String( c" +
            n + " ) )\n";
  }
  const std::string source = constants + functions + "Function Integer main( )\n" + body + "\tReturn 0\nEndFunc\n";
  ExpectAgreeing(compilertest::RunProgram(Wide(source)), rows, 4);
}

// Naked code keeps a truth in the Boolean range through arithmetic, folded or run (a divisor
// made from one can be 0): truths meet only comparisons, "&&" and "||" here.
int NakedResultType(const randomexpr::Operator &op, int a, int b) {
  const int t = ResultType(op, a, b);
  return t >= 0 && (t & kFromTruth) ? -1 : t;
}

void ExpectNakedFormsAgree(Form form, std::uint64_t seed = 41) {
  randomexpr::Generator gen(randomexpr::Seed(seed), Leaves(form), Operators(form), NakedResultType);
  std::vector<Expression> rows;
  for (int i = 0; i < randomexpr::Count(300); ++i) rows.push_back(gen.Make(1 + static_cast<int>(gen.Draw(3))));
  std::string functions, body;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Expression &e = rows[i];
    const std::string n = std::to_string(i);
    const std::string type = kTypeNames[Base(e.type)];
    std::string args;
    const std::string params = Parameters(e, args);
    functions += "Function " + type + " K" + n + "( ) naked\n\tReturn " + e.folded + "\nEndFunc\n";
    functions += "Function " + type + " V" + n + "( " + params + " ) naked\n\tReturn " + e.computed + "\nEndFunc\n";
    body += "\tTrace( String( K" + n + "( ) ) + \"|\" + String( V" + n + "( " + args + " ) ) )\n";
  }
  const std::string source = functions + "Function Integer main( )\n" + body + "\tReturn 0\nEndFunc\n";
  ExpectAgreeing(compilertest::RunProgram(Wide(source)), rows, 2);
}

// Seed 3005 once told a literal shifted right by a parameter from the same folded.
TEST(RandomFoldPrograms, NakedLiteralsAndParametersAgree) {
  ExpectNakedFormsAgree(Form::kNaked);
  ExpectNakedFormsAgree(Form::kNaked, 3005);
}

// A cast of a literal folds as a register of its type computes, beside literals and casts.
TEST(RandomFoldPrograms, NakedCastConstantsFoldAsRegistersOfTheirTypes) { ExpectNakedFormsAgree(Form::kNakedCasts); }

// Found by the naked generators, each folded and computed from parameters: a folded constant
// keeps the Boolean range of the 0 or -1 it was worked out from while holding another number,
// and "&&" and "||" took that number for the truth; the complement of a cast constant of a
// signed type holding a number past it was cut, where the register's complement is not.
TEST(RandomFoldPrograms, NakedFoldsOfFoldedConstantsGiveWhatRegistersGive) {
  const struct {
    const char *folded;
    const char *parameters;
    const char *computed;
    const char *arguments;
    const char *value;
  } rows[] = {
      {"( ( 0 + 5 ) && ( 0 + 5 ) )", "Integer a, Integer b", "( ( a + b ) && ( a + b ) )", "0, 5", "-1"},
      {"( ( 0 + 5 ) || 0 )", "Integer a, Integer b", "( ( a + b ) || a )", "0, 5", "-1"},
      {"( ( 0 ^ 4294967296 ) && ( 2147483648 - 1 ) )", "Integer a, Integer b", "( ( a ^ b ) && ( b - 1 ) )",
       "0, 4294967296", "-1"},
      {"( ( 0 + 0 ) || ( 0 + 5 ) )", "Integer a, Integer b", "( ( a + a ) || ( a + b ) )", "0, 5", "-1"},
      {"( ( -1 + 0 ) && ( 0 + 0 ) )", "Integer a, Integer b", "( ( -b + a ) && ( a + a ) )", "0, 1", "0"},
      {"( ~( 7 | static_cast<Uint8>( 200 ) ) )", "Uint8 a", "( ~( 7 | a ) )", "static_cast<Uint8>( 200 )", "-208"},
      {"( ~( 8 | static_cast<Uint8>( 255 ) ) )", "Uint8 a", "( ~( 8 | a ) )", "static_cast<Uint8>( 255 )", "-256"},
      {"( ~static_cast<Uint8>( 200 ) )", "Uint8 a", "( ~a )", "static_cast<Uint8>( 200 )", "55"},
      {"( -static_cast<Int8>( -128 ) )", "Int8 a", "( -a )", "static_cast<Int8>( -128 )", "-128"},
  };
  std::string functions, body;
  for (size_t i = 0; i < std::size(rows); ++i) {
    const std::string n = std::to_string(i);
    functions += "Function Integer K" + n + "( ) naked\n\tReturn " + rows[i].folded + "\nEndFunc\n";
    functions += "Function Integer V" + n + "( " + rows[i].parameters + " ) naked\n\tReturn " + rows[i].computed +
                 "\nEndFunc\n";
    body += "\tTrace( String( K" + n + "( ) ) + \"|\" + String( V" + n + "( " + rows[i].arguments + " ) ) )\n";
  }
  const auto run = compilertest::RunProgram(Wide(functions + "Function Integer main( )\n" + body + "\tReturn 0\nEndFunc\n"));
  ASSERT_TRUE(run.Ok()) << run.Describe();
  ASSERT_EQ(run.trace.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(run.trace[i], std::string(rows[i].value) + "|" + rows[i].value) << rows[i].folded;
}

// Kept as the constant evaluator defines it: a Constant and a declaration's initial value
// work on value objects, where a comparison is a Boolean whose negation stays in the Boolean
// range (0); an expression at run time negates a plain -1 (1).
TEST(RandomFoldPrograms, ConstantTruthsStayInTheBooleanRange) {
  const auto run = compilertest::RunProgram(Wide(
      "Constant K := -( 64 >= 7 )\nFunction Integer Id( Integer v )\n\tReturn v\nEndFunc\n"
      "Function Integer main( )\n\tInteger r := -( 64 >= 7 )\n\tInteger a\n\ta := -( 64 >= 7 )\n"
      "\tInteger q := -( Id( 64 ) >= Id( 7 ) )\n"
      "\tTrace( String( K ) + \"|\" + String( r ) + \"|\" + String( a ) + \"|\" + String( q ) )\n\tReturn 0\nEndFunc\n"));
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"0|0|1|1"}));
}

// The narrow types written as parameters, locals, members, casts and temporaries are compared
// in object and naked code by narrow_operand_forms_programs_test.cpp.

}  // namespace
