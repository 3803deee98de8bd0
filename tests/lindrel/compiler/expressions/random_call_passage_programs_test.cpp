// Random expressions over parameters of the number types and texts, worked out in place and
// with every operand (or the whole value) passed through a call first: by name, by a member
// call, returned through a reference to the argument, to a member of a call's result or to an
// element of a local's Array (in numbers, a naked object's too), and (numbers) through naked
// functions by value and by reference (the whole worked-out value too). A call hands its value
// on unchanged, so every form traces the same text. Integer divisors are written so that they
// are never 0.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"
#include "tests/support/random_expressions.h"

namespace {

using randomexpr::Expression;

enum Type { kInteger, kReal, kString, kTruth, kInt8, kUint8, kInt16, kUint16, kInt32, kUint32, kUint64 };
const char *const kTypeNames[] = {"Integer", "Real",  "String", "Integer", "Int8",  "Uint8",
                                  "Int16",   "Uint16", "Int32", "Uint32",  "Uint64"};
constexpr int kFirstNarrow = kInt8, kLastNarrow = kUint64;

std::wstring Wide(const std::string &text) { return std::wstring(text.begin(), text.end()); }

bool Narrow(int t) { return t >= kFirstNarrow && t <= kLastNarrow; }
bool IsInteger(int t) { return t == kInteger || t == kTruth || Narrow(t); }
bool IsNumber(int t) { return IsInteger(t) || t == kReal; }

std::vector<randomexpr::Leaf> Leaves() {
  std::vector<randomexpr::Leaf> leaves;
  for (const char *i : {"0", "1", "2", "3", "7", "31", "32", "63", "64", "255", "2147483647", "2147483648",
                        "4294967296", "9223372036854775807", "-1", "-9223372036854775807"})
    leaves.push_back({i, kInteger});
  for (const char *r : {"0.0", "0.5", "1.5", "-2.5", "0.1", "100000000000000000000.0", "4294967296.5"})
    leaves.push_back({r, kReal});
  for (const char *s : {"\"\"", "\"ab\"", "\"7\""}) leaves.push_back({s, kString});
  const std::pair<int, std::vector<const char *>> narrow[] = {
      {kInt8, {"-128", "127", "-1"}},  {kUint8, {"200", "255"}},        {kInt16, {"-32768", "1000"}},
      {kUint16, {"65535", "40000"}},   {kInt32, {"-2147483648", "7"}}, {kUint32, {"4294967295", "3000000000"}},
      {kUint64, {"9223372036854775807", "5"}},
  };
  for (const auto &[type, literals] : narrow)
    for (const char *literal : literals)
      leaves.push_back({std::string("static_cast<") + kTypeNames[type] + ">( " + literal + " )", type});
  return leaves;
}

std::vector<randomexpr::Operator> Operators() {
  std::vector<randomexpr::Operator> ops;
  for (const char *u : {"( -$1 )", "( ~$1 )"}) ops.push_back({u, 1});
  for (int t : {int(kInteger), int(kReal), int(kInt8), int(kUint16), int(kUint32)})
    ops.push_back({std::string("static_cast<") + kTypeNames[t] + ">( $1 )", 1});
  for (const char *b : {"+", "-", "*", "&", "|", "^", "<<", ">>", "<", "<=", ">", "==", "!=", "&&", "||", "+", "-", "*"})
    ops.push_back({std::string("( $1 ") + b + " $2 )", 2});
  ops.push_back({"( $1 / $2 )", 2});  // with a Real on either side
  ops.push_back({"( $1 / ( $2 | 1 ) )", 2});
  ops.push_back({"( $1 % ( $2 | 1 ) )", 2});
  return ops;
}

int ResultType(const randomexpr::Operator &op, int a, int b) {
  const std::string &p = op.pattern;
  // A truth meets comparisons, "&&" and "||" alone: the constant evaluator keeps it in the
  // Boolean range elsewhere, which the fold tests compare.
  if (op.arity == 1) {
    if (a == kTruth) return -1;
    if (p == "( -$1 )") return IsNumber(a) ? a : -1;
    if (p == "( ~$1 )") return IsInteger(a) ? a : -1;
    for (int t = 0; t <= kLastNarrow; ++t)
      if (p == std::string("static_cast<") + kTypeNames[t] + ">( $1 )") return IsNumber(a) ? t : -1;
    return -1;
  }
  const std::string o = p.substr(5, p.find(" $2") - 5);
  const bool truths = o == "&&" || o == "||" || o == "<" || o == "<=" || o == ">" || o == "==" || o == "!=";
  if (!truths && (a == kTruth || b == kTruth)) return -1;
  if (p.find(" | 1 )") != std::string::npos) return IsInteger(a) && IsInteger(b) ? (Narrow(a) ? a : kInteger) : -1;
  if (o == "/") return IsNumber(a) && IsNumber(b) && (a == kReal || b == kReal) ? kReal : -1;
  if (o == "+" && (a == kString || b == kString)) return a == kString && (b == kString || b == kReal) ? kString : -1;
  if (o == "&&" || o == "||") return IsInteger(a) && IsInteger(b) && !Narrow(a) && !Narrow(b) ? kTruth : -1;
  if (truths) return IsNumber(a) && IsNumber(b) ? kTruth : -1;
  if (!IsNumber(a) || !IsNumber(b)) return -1;
  if (o == "+" || o == "-" || o == "*") return a == kReal || b == kReal ? kReal : (Narrow(a) ? a : kInteger);
  return IsInteger(a) && IsInteger(b) ? (Narrow(a) ? a : kInteger) : -1;
}

// The pass-through functions of each type: by name, by reference, as a member, and naked.
std::string Passages() {
  std::string text = "Class Holder\nPublic\n";
  for (int t = 0; t <= kLastNarrow; ++t) {
    if (t == kTruth) continue;
    const std::string n = kTypeNames[t];
    text += "\tFunction " + n + " Get" + n + "( " + n + " x )\n\t\tReturn x\n\tEndFunc\n";
  }
  text += "EndClass\n";
  for (int t = 0; t <= kLastNarrow; ++t) {
    if (t == kTruth) continue;
    const std::string n = kTypeNames[t];
    text += "Function " + n + " Id" + n + "( " + n + " x )\n\tReturn x\nEndFunc\n";
    text += "Function " + n + " & Ref" + n + "( " + n + " & x )\n\tReturn x\nEndFunc\n";
    if (t == kInteger || t == kReal || t == kString) {
      // A call's result whose member a reference result names.
      text += "Class Box" + n + "\nPublic\n\t" + n + " v\n\tFunction " + n + " & Ref( )\n\t\tReturn v\n\tEndFunc\nEndClass\n";
      text += "Function Box" + n + " BoxOf" + n + "( " + n + " x )\n\tBox" + n + " b\n\tb.v := x\n\tReturn b\nEndFunc\n";
      // A reference result naming an element of an Array inside a local.
      text += "Class Items" + n + "\nPublic\n\t" + n + " items[]\nEndClass\n";
      text += "Function " + n + " & ItemOf" + n + "( " + n + " x )\n\tItems" + n + " b\n\tb.items[ 1 ] := x\n" +
              "\tReturn b.items[ 1 ]\nEndFunc\n";
    }
    if (t == kInteger || t == kReal) {
      // And an element of a naked local's array.
      text += "Class Naked NItems" + n + "\nPublic\n\t" + n + " items[ 2 ]\nEndClass\n";
      text += "Function " + n + " & NItemOf" + n + "( " + n + " x )\n\tNItems" + n + " b\n\tb.items[ 1 ] := x\n" +
              "\tReturn b.items[ 1 ]\nEndFunc\n";
      text += "Class Naked NBox" + n + "\nPublic\n\t" + n + " v\n\tFunction " + n +
              " & Ref( ) naked\n\t\tReturn v\n\tEndFunc\nEndClass\n";
      text += "Function NBox" + n + " NBoxOf" + n + "( " + n + " x )\n\tNBox" + n + " b\n\tb.v := x\n\tReturn b\nEndFunc\n";
      text += "Function " + n + " NId" + n + "( " + n + " x ) naked\n\tReturn x\nEndFunc\n";
      text += "Function " + n + " & NRef" + n + "( " + n + " & x ) naked\n\tReturn x\nEndFunc\n";
    }
  }
  return text;
}

// The expression with each operand p<n> written as `wrap` writes it for its type.
template <class Wrap>
std::string Wrapped(const Expression &e, Wrap wrap) {
  static const std::regex kOperand("\\bp([0-9]+)\\b");
  std::string out;
  auto last = e.computed.cbegin();
  for (std::sregex_iterator it(e.computed.begin(), e.computed.end(), kOperand), end; it != end; ++it) {
    out.append(last, (*it)[0].first);
    const int n = std::stoi((*it)[1].str());
    out += wrap(kTypeNames[e.leaves[static_cast<size_t>(n)]->type], "p" + std::to_string(n));
    last = (*it)[0].second;
  }
  out.append(last, e.computed.cend());
  return out;
}

TEST(RandomCallPassagePrograms, ValuesPassedThroughCallsGiveWhatTheyGiveInPlace) {
  randomexpr::Generator gen(randomexpr::Seed(45), Leaves(), Operators(), ResultType);
  std::vector<Expression> rows;
  for (int i = 0; i < randomexpr::Count(250); ++i) rows.push_back(gen.Make(1 + static_cast<int>(gen.Draw(3))));
  std::string functions, body;
  std::vector<size_t> parts;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Expression &e = rows[i];
    const std::string n = std::to_string(i);
    const std::string type = kTypeNames[e.type];
    std::string params, args;
    bool numbers = true;
    for (size_t k = 0; k < e.leaves.size(); ++k) {
      params += std::string(k ? ", " : "") + kTypeNames[e.leaves[k]->type] + " p" + std::to_string(k);
      args += (k ? ", " : "") + e.leaves[k]->literal;
      numbers = numbers && (e.leaves[k]->type == kInteger || e.leaves[k]->type == kReal);
    }
    // A narrow value a function returns keeps its type in the operators after it, where a
    // narrow variable is read as a whole Integer (NarrowOperandForms compares those): the
    // narrow operands stay in place, and a narrow result is not passed on.
    const auto plain = [](const std::string &t) { return t == "Integer" || t == "Real" || t == "String"; };
    const auto through = [&](const char *call) {
      return Wrapped(e, [&](const std::string &t, const std::string &p) { return plain(t) ? call + t + "( " + p + " )" : p; });
    };
    std::vector<std::string> forms = {e.computed, through("Id"), through("Ref"), through("h.Get")};
    forms.push_back(Wrapped(e, [&](const std::string &t, const std::string &p) {
      return plain(t) ? "BoxOf" + t + "( " + p + " ).Ref( )" : p;
    }));
    forms.push_back(through("ItemOf"));
    if (plain(type)) {
      forms.push_back("Id" + type + "( " + e.computed + " )");
      forms.push_back("h.Get" + type + "( " + e.computed + " )");
    }
    if (numbers) {
      forms.push_back(through("NId"));
      forms.push_back(Wrapped(e, [](const std::string &t, const std::string &p) { return "NRef" + t + "( " + p + " )"; }));
      forms.push_back(Wrapped(e, [](const std::string &t, const std::string &p) { return "NBoxOf" + t + "( " + p + " ).Ref( )"; }));
      forms.push_back(Wrapped(e, [](const std::string &t, const std::string &p) { return "NItemOf" + t + "( " + p + " )"; }));
      // And the whole value, a worked-out one handed to the reference.
      if (plain(type) && type != "String") forms.push_back("NRef" + type + "( " + e.computed + " )");
    }
    std::string trace;
    for (size_t f = 0; f < forms.size(); ++f) {
      const std::string name = "V" + n + "_" + std::to_string(f);
      functions += "Function " + type + " " + name + "( " + params + " )\n\tHolder h\n\t" + type + " v := " + forms[f] +
                   "\n\tReturn v\nEndFunc\n";
      trace += std::string(f ? " + \"|\" + " : "") + "String( " + name + "( " + args + " ) )";
    }
    body += "\tTrace( " + trace + " )\n";
    parts.push_back(forms.size());
  }
  const auto run = compilertest::RunProgram(Wide(Passages() + functions + "Function Integer main( )\n" + body +
                                                 "\tReturn 0\nEndFunc\n"));
  ASSERT_TRUE(run.Ok()) << run.Describe();
  ASSERT_EQ(run.trace.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::vector<std::string> got = compilertest::TracedParts(run.trace[i]);
    ASSERT_EQ(got.size(), parts[i]) << run.trace[i];
    for (size_t k = 1; k < got.size(); ++k)
      EXPECT_EQ(got[k], got[0]) << i << " form " << k << ": " << rows[i].computed;
  }
}

}  // namespace
