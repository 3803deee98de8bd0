// Random integer expressions over the narrow types, each operand written several ways: a cast
// of a literal (a plain literal for an Integer), a parameter of its type, a typed local, a
// member of a class, a cast of each of those, and (object code) a temporary of its type made
// from the literal. Every way holds the same value, so
// every way must print the same. Object code computes each operator on the run-time Integer
// objects (a variable's value as a whole Integer beside a binary operator, in its type beside a
// unary one); naked code in registers of the types.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"
#include "tests/support/random_expressions.h"

namespace {

using randomexpr::Expression;
using randomexpr::Leaf;

std::wstring Wide(const std::string &text) { return std::wstring(text.begin(), text.end()); }

enum Type { kInteger, kBoolean, kInt8, kUint8, kInt16, kUint16, kInt32, kUint32, kUint64, kTypeCount };
const char *const kTypeNames[] = {"Integer", "Boolean", "Int8", "Uint8", "Int16", "Uint16", "Int32", "Uint32", "Uint64"};

struct Value {
  int type;
  const char *literal;
};
// The values every leaf is drawn from: each type's edges and a few inside.
const Value kValues[] = {
    {kInteger, "0"},    {kInteger, "1"},          {kInteger, "3"},           {kInteger, "64"},
    {kInteger, "-5"},   {kInteger, "4294967296"}, {kBoolean, "true"},        {kBoolean, "false"},
    {kInt8, "-128"},    {kInt8, "127"},           {kInt8, "-1"},             {kInt8, "100"},
    {kUint8, "200"},    {kUint8, "255"},          {kUint8, "1"},             {kInt16, "-32768"},
    {kInt16, "1000"},   {kUint16, "65535"},       {kUint16, "40000"},        {kInt32, "-2147483648"},
    {kInt32, "7"},      {kUint32, "4294967295"},  {kUint32, "3000000000"},   {kUint32, "2"},
    {kUint64, "9223372036854775807"},             {kUint64, "5"},
};

std::string Cast(int type, const std::string &operand) {
  return std::string("static_cast<") + kTypeNames[type] + ">( " + operand + " )";
}

// The leaves: each value as a cast of its literal, its number in kValues standing for it.
std::vector<Leaf> Leaves() {
  std::vector<Leaf> leaves;
  for (const Value &v : kValues) leaves.push_back({Cast(v.type, v.literal), v.type});
  return leaves;
}

std::vector<randomexpr::Operator> Operators(bool naked) {
  std::vector<randomexpr::Operator> ops;
  for (const char *u : {"( -$1 )", "( ~$1 )", "( !$1 )"}) ops.push_back({u, 1});
  for (int t = 0; t < kTypeCount; ++t) ops.push_back({Cast(t, "$1"), 1});
  for (const char *b : {"+", "-", "*", "&", "|", "^", "<<", ">>", "<", "<=", ">", ">=", "==", "!=", "&&", "||", "+",
                        "-", "|", "^"})
    ops.push_back({std::string("( $1 ") + b + " $2 )", 2});
  // A divisor worked out as a whole Integer is never 0.
  ops.push_back({"( $1 / ( ( static_cast<Integer>( $2 ) & 65535 ) + 1 ) )", 2});
  ops.push_back({"( $1 % ( ( static_cast<Integer>( $2 ) & 65535 ) + 1 ) )", 2});
  if (naked) {
    // Naked code has no "!" of a narrow register beside a number, and divides the lowest value
    // by -1 to a fault: kept out (see the naked generator's own rows).
    ops.erase(ops.begin() + 2);
  }
  return ops;
}

bool IsTruthOperator(const std::string &pattern) {
  for (const char *o : {" < ", " <= ", " > ", " >= ", " == ", " != ", " && ", " || "})
    if (pattern.find(o) != std::string::npos) return true;
  return false;
}

// Every combination is written; the result keeps the left operand's type (only the
// printing cares, and it prints the value).
int Typing(const randomexpr::Operator &op, int a, int) {
  if (op.pattern.rfind("static_cast<", 0) == 0) {
    for (int t = 0; t < kTypeCount; ++t)
      if (op.pattern == Cast(t, "$1")) return t;
  }
  return IsTruthOperator(op.pattern) ? kBoolean : a;
}

const Value &ValueOf(const Leaf *leaf) {
  for (const Value &v : kValues)
    if (leaf->literal == Cast(v.type, v.literal)) return v;
  return kValues[0];
}

// `computed` with each parameter "p<n>" written by `write(n)`.
template <class Write>
std::string Rewrite(const std::string &computed, const Write &write) {
  std::string out;
  for (size_t i = 0; i < computed.size(); ++i) {
    const bool start = computed[i] == 'p' && (i == 0 || !(std::isalnum(static_cast<unsigned char>(computed[i - 1])) ||
                                                          computed[i - 1] == '_'));
    if (start && i + 1 < computed.size() && std::isdigit(static_cast<unsigned char>(computed[i + 1]))) {
      size_t end = i + 1;
      while (end < computed.size() && std::isdigit(static_cast<unsigned char>(computed[end]))) ++end;
      out += write(std::stoul(computed.substr(i + 1, end - i - 1)));
      i = end - 1;
    } else {
      out += computed[i];
    }
  }
  return out;
}

const char *const kWays[] = {"cast literal", "literal", "parameter",   "cast parameter", "local",
                             "cast local",   "member",  "cast member", "temporary"};

// An expression over the operands p0, p1, ..., each of a type and holding a literal.
struct Written {
  std::string computed;
  std::vector<Value> operands;
};

// The row's functions: one that traces the expression every way, joined by "|" (object code;
// its class holds the members), or one naked function a way (naked code traces through object
// code). `call` gets main's line for the row.
std::string RowProgram(const Written &e, size_t row, bool naked, std::string &call) {
  const std::string n = std::to_string(row);
  std::string params, args, locals, members, memberValues;
  for (size_t k = 0; k < e.operands.size(); ++k) {
    const Value &v = e.operands[k];
    const std::string type = kTypeNames[v.type], id = std::to_string(k);
    params += std::string(params.empty() ? "" : ", ") + type + " p" + id;
    args += std::string(args.empty() ? "" : ", ") + v.literal;
    locals += "\t" + type + " l" + id + " := " + v.literal + "\n";
    members += "\t" + type + " m" + id + "\n";
    memberValues += "\to.m" + id + " := " + v.literal + "\n";
  }
  const auto typeOf = [&](size_t k) { return e.operands[k].type; };
  const auto named = [&](const char *prefix) {
    return [&, prefix](size_t k) { return prefix + std::to_string(k); };
  };
  const auto cast = [&](const char *prefix) {
    return [&, prefix](size_t k) { return Cast(typeOf(k), prefix + std::to_string(k)); };
  };
  std::vector<std::string> ways = {
      Rewrite(e.computed, [&](size_t k) { return Cast(typeOf(k), e.operands[k].literal); }),
      // A narrow type has no literal of its own: its cast stands for one. (Naked code types a
      // literal by the other operand, as the naked generator of random_fold_programs_test.cpp
      // checks: 64 beside a Uint16 is no whole Integer 64; there this way writes the cast.)
      Rewrite(e.computed, [&](size_t k) {
        if (naked) return Cast(typeOf(k), e.operands[k].literal);
        return typeOf(k) == kInteger ? std::string("( ") + e.operands[k].literal + " )" : Cast(typeOf(k), e.operands[k].literal);
      }),
      Rewrite(e.computed, named("p")),   Rewrite(e.computed, cast("p")),   Rewrite(e.computed, named("l")),
      Rewrite(e.computed, cast("l")),    Rewrite(e.computed, named("o.m")), Rewrite(e.computed, cast("o.m")),
  };
  if (!naked) {
    // "Boolean( x )" is the word operator "boolean", whose truth is a plain Integer.
    ways.push_back(Rewrite(e.computed, [&](size_t k) {
      const std::string literal = e.operands[k].literal;
      return typeOf(k) == kBoolean ? Cast(kBoolean, literal) : std::string(kTypeNames[typeOf(k)]) + "( " + literal + " )";
    }));
  }
  if (naked) {
    std::string text = "Class Naked Box" + n + "\nPublic\n" + members + "EndClass\n";
    call = "\tTrace( ";
    for (size_t w = 0; w < ways.size(); ++w) {
      const std::string name = "V" + n + "_" + std::to_string(w);
      text += "Function Integer " + name + "( " + params + " ) naked\n" + locals + "\tBox" + n + " o\n" + memberValues +
              "\tReturn " + ways[w] + "\nEndFunc\n";
      call += std::string(w ? " + \"|\" + " : "") + "String( " + name + "( " + args + " ) )";
    }
    call += " )\n";
    return text;
  }
  std::string text = "Class Box" + n + "\nPublic\n" + members + "EndClass\n";
  text += "Function Integer V" + n + "( " + params + " )\n" + locals + "\tBox" + n + " o\n" + memberValues;
  text += "\tTrace( ";
  for (size_t w = 0; w < ways.size(); ++w) text += std::string(w ? " + \"|\" + " : "") + "String( " + ways[w] + " )";
  text += " )\n\tReturn 0\nEndFunc\n";
  call = "\tV" + n + "( " + args + " )\n";
  return text;
}

// Runs the rows; each traced line split at "|".
std::vector<std::vector<std::string>> RunEveryWay(const std::vector<Written> &rows, bool naked) {
  std::string source, calls;
  for (size_t i = 0; i < rows.size(); ++i) {
    std::string call;
    source += RowProgram(rows[i], i, naked, call);
    calls += call;
  }
  source += "Function Integer main( )\n" + calls + "\tReturn 0\nEndFunc\n";
  const auto run = compilertest::RunProgram(Wide(source));
  EXPECT_TRUE(run.Ok()) << run.Describe();
  std::vector<std::vector<std::string>> lines;
  for (const std::string &line : run.trace) lines.push_back(compilertest::TracedParts(line));
  EXPECT_EQ(lines.size(), rows.size());
  lines.resize(rows.size());
  return lines;
}

void ExpectEveryWayAgrees(std::uint64_t seed, int count, bool naked) {
  randomexpr::Generator gen(randomexpr::Seed(seed), Leaves(), Operators(naked), Typing);
  std::vector<Expression> expressions;
  std::vector<Written> rows;
  for (int i = 0; i < randomexpr::Count(count); ++i) {
    expressions.push_back(gen.Make(1 + static_cast<int>(gen.Draw(3))));
    Written w{expressions.back().computed, {}};
    for (const Leaf *leaf : expressions.back().leaves) w.operands.push_back(ValueOf(leaf));
    rows.push_back(w);
  }
  const auto lines = RunEveryWay(rows, naked);
  for (size_t i = 0; i < rows.size(); ++i) {
    for (size_t w = 1; w < lines[i].size(); ++w)
      EXPECT_EQ(lines[i][0], lines[i][w]) << i << ": " << expressions[i].folded << "\n  as " << kWays[w] << ": "
                                          << rows[i].computed;
  }
}

TEST(NarrowOperandForms, ObjectCodeGivesOneValueWhateverMadeTheOperands) { ExpectEveryWayAgrees(42, 300, false); }

TEST(NarrowOperandForms, NakedCodeGivesOneValueWhateverMadeTheOperands) { ExpectEveryWayAgrees(42, 300, true); }

// Found by the generators: each expression every way, against the value the run-time
// operations define. Object code: a variable beside a binary operator is a whole Integer, a
// unary operator works in its type; a cast or a temporary of a narrow type is held as a
// variable of the type is. Naked code: registers of the types, cut where a value would leave
// its type.
TEST(NarrowOperandForms, FoundExpressionsGiveTheirValueEveryWay) {
  struct Row {
    const char *expression;
    std::vector<Value> operands;
    const char *objectValue;
    const char *nakedValue;  // null: not written in naked code
  };
  const Row rows[] = {
      // A cast of a Uint32 parameter computed in the Uint32 (4294967293), the cast literal in
      // a whole Integer.
      {"static_cast<Integer>( static_cast<Uint32>( p0 ) | ( ~p1 ) )", {{kUint32, "3000000000"}, {kInteger, "2"}}, "-3", "-3"},
      {"static_cast<Uint32>( p0 ) * static_cast<Int32>( p1 )", {{kUint32, "3000000000"}, {kUint32, "4294967295"}},
       "6442450941000000000", nullptr},
      // A Uint64 parameter was a whole Integer (-5, -9223372036854775807).
      {"-p0", {{kUint64, "5"}}, "9223372036854775803", nullptr},
      {"-p0", {{kUint64, "9223372036854775807"}}, "1", nullptr},
      // A cast to Boolean was a plain truth (1).
      {"-p0", {{kBoolean, "true"}}, "0", nullptr},
      // A temporary of a narrow type was a whole Integer (-40001, -2).
      {"~p0", {{kUint16, "40000"}}, "25535", nullptr},
      {"-p0", {{kUint32, "2"}}, "4294967294", nullptr},
      // The remainder of a Boolean is a Boolean: the cast to Integer left it one, whose sum
      // with 1 is 0 (a zero divisor).
      {"( static_cast<Integer>( ( !p0 ) % 5 ) & 65535 ) + 1", {{kUint32, "2"}}, "1", nullptr},
      // A Uint8 or'ed with a sign-extended Int8 register was typed Uint8 holding -1, which the
      // cast to Uint16 then skipped (-1 ^ 1000).
      {"static_cast<Uint16>( ( p0 | p1 ) ) ^ p2", {{kUint8, "255"}, {kInt8, "-128"}, {kInt16, "1000"}}, "64535", "64535"},
      // (An Int8 object keeps the sign and the low 7 bits of 200; a register of one is cut as C cuts.)
      {"static_cast<Int8>( p0 & p1 )", {{kInt8, "-1"}, {kUint8, "200"}}, "72", "-56"},
      // The same at 32 bits, then a whole product: the Int32 object holds 3000000000's sign and
      // low 31 bits (852516352), the register the sign-extended low 32 (-1294967296).
      {"static_cast<Int32>( p0 ) * ( 2147483647 ^ p1 )", {{kUint32, "3000000000"}, {kUint32, "3000000000"}},
       "2934745719865319936", "-4457861389269360128"},
      // A literal folded past 32 bits kept the Int8 range of its left operand, to which the
      // sum was cut (8).
      {"p0 + ( 7 ^ 4294967296 )", {{kInt8, "1"}}, "4294967304", "4294967304"},
      {"p0 * ( 7 ^ 4294967296 )", {{kInt8, "1"}}, "4294967303", "4294967303"},
      // Naked arithmetic on truths was typed Boolean, so "||", "&&" and a cast took the number
      // it left as it was (-true is 1, a truth shifted by 63 the lowest value). In object code
      // the negation of a Boolean is a Boolean (0), a comparison's truth a whole Integer.
      {"( -p0 ) || static_cast<Uint16>( p1 )", {{kBoolean, "true"}, {kUint32, "4294967295"}}, "-1", "-1"},
      {"p0 && ( -static_cast<Boolean>( p1 ) )", {{kInt32, "7"}, {kInt16, "-32768"}}, "0", "-1"},
      {"static_cast<Int16>( ( p0 >= p1 ) << p2 )", {{kUint64, "9223372036854775807"}, {kBoolean, "false"}, {kUint64, "63"}},
       "-32768", "0"},
      // A literal's bits beyond the type of its "and", "or" or "xor" (a negative one, one wider,
      // a sign-extended register beside it) left a value outside the type, which a cast to it
      // then skipped (-2147483776, -1).
      {"static_cast<Uint32>( ( p0 ^ 2147483648 ) )", {{kInt8, "-128"}}, "2147483520", "2147483520"},
      {"static_cast<Uint8>( ( p0 | -1 ) )", {{kUint8, "200"}}, "255", "255"},
  };
  for (bool naked : {false, true}) {
    std::vector<Written> written;
    std::vector<const Row *> kept;
    for (const Row &row : rows) {
      if (naked && row.nakedValue == nullptr) continue;
      written.push_back({row.expression, row.operands});
      kept.push_back(&row);
    }
    const auto lines = RunEveryWay(written, naked);
    for (size_t i = 0; i < kept.size(); ++i) {
      for (size_t w = 0; w < lines[i].size(); ++w)
        EXPECT_EQ(lines[i][w], naked ? kept[i]->nakedValue : kept[i]->objectValue)
            << kept[i]->expression << (naked ? " in naked code" : " in object code") << " as " << kWays[w];
    }
  }
}

// Kept as the run-time operations define them: a function's result is the value its Return
// copied, with the range of its type, and an operator works on it in place; a variable beside
// a binary operator is read as a whole Integer. So a Uint32 result or'ed with ~2 stays a
// Uint32 where the same value in a local does not.
TEST(NarrowOperandForms, AFunctionsNarrowResultComputesInItsType) {
  const auto run = compilertest::RunProgram(Wide(
      "Function Uint32 R( )\n\tReturn 3000000000\nEndFunc\n"
      "Function Integer main( )\n\tInteger q := 2\n\tUint32 u := 3000000000\n"
      "\tTrace( String( R( ) | ( ~q ) ) + \"|\" + String( u | ( ~q ) ) )\n\tReturn 0\nEndFunc\n"));
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"4294967293|-3"}));
}

}  // namespace
