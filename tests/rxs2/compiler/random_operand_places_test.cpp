// Random expressions over every kind of value the language has, with each operand held where a
// program keeps one: a function's local, a member of an object (read from outside and as the
// method's own), an element of an Array, a global read at the top level and from a function.
// The operators and the compound assignments to the first operand's place take different paths
// by where their operands live; every form prints the same type and text, or fails with the
// same message.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "classes/program_log.h"
#include "tests/support/random_expressions.h"

namespace {

using randomexpr::Expression;

std::u16string Utf16(const std::string &text) { return std::u16string(text.begin(), text.end()); }

std::vector<randomexpr::Leaf> Leaves() {
  std::vector<randomexpr::Leaf> leaves;
  for (const char *i : {"0", "1", "2", "3", "-1", "7", "63", "64", "255", "65536", "2147483647", "2147483648",
                        "-2147483648", "4294967296", "9223372036854775807", "-9223372036854775807"})
    leaves.push_back({i, 0});
  for (const char *r : {"0.0", "0.5", "-1.5", "2.5", "1e20", "0.1", "-0.0"}) leaves.push_back({r, 1});
  for (const char *s : {"''", "'0'", "'12'", "'abc'", "'1.5'", "' 7'", "'-3'"}) leaves.push_back({s, 2});
  for (const char *o : {"void", "true", "false"}) leaves.push_back({o, 3});
  return leaves;
}

std::vector<randomexpr::Operator> Operators() {
  std::vector<randomexpr::Operator> ops;
  for (const char *u : {"(-$1)", "(+$1)", "(!$1)", "(~$1)", "(int $1)", "(real $1)", "(string $1)"})
    ops.push_back({u, 1});
  for (const char *b : {"+", "-", "*", "/", "\\", "%", "&", "|", "^", "<<", ">>", ">>>", "==", "!=", "===", "!==", "<",
                        ">", "<=", ">=", "&&", "||", "+", "-", "*", "<", "=="})
    ops.push_back({std::string("($1 ") + b + " $2)", 2});
  return ops;
}

// The expression with its operands p0, p1, ... named as `name` writes operand n.
template <class Name>
std::string Placed(const std::string &computed, Name name) {
  static const std::regex kOperand("\\bp([0-9]+)\\b");
  std::string out;
  auto last = computed.cbegin();
  for (std::sregex_iterator it(computed.begin(), computed.end(), kOperand), end; it != end; ++it) {
    out.append(last, (*it)[0].first);
    out += name(std::stoi((*it)[1].str()));
    last = (*it)[0].second;
  }
  out.append(last, computed.cend());
  return out;
}

std::string Shown(size_t index, const std::string &value) {
  const std::string i = std::to_string(index);
  return "try { var r = " + value + "; log('" + i + " ' + typeof r + ' ' + r); } catch (e) { log('" + i +
         " fault ' + e.message); }\n";
}

// The first operand's place changed by the row's compound assignment (or step) of the value,
// then shown.
std::string Stored(size_t index, const std::string &place, const std::string &value) {
  static const char *const kForms[] = {"$ += v", "$ -= v", "$ *= v", "$ /= v", "$ %= v", "$ &= v", "$ |= v",
                                       "$ ^= v", "$ <<= v", "$ >>= v", "$ >>>= v", "$++", "--$", "$ \\= v"};
  std::string form = kForms[index % (sizeof kForms / sizeof kForms[0])];
  form.replace(form.find('$'), 1, place);
  if (const size_t v = form.find(" v"); v != std::string::npos) form.replace(v + 1, 1, "(" + value + ")");
  const std::string i = std::to_string(index);
  return "try { " + form + "; log('" + i + " stored ' + typeof " + place + " + ' ' + " + place + "); } catch (e) { log('" +
         i + " store fault ' + e.message); }\n";
}

// Each form of the rows' program, by name: the operands' values given where the form keeps
// them, then each expression shown.
std::vector<std::pair<std::string, std::string>> Forms(const std::vector<Expression> &rows) {
  size_t most = 0;
  for (const Expression &e : rows) most = std::max(most, e.leaves.size());
  std::string members = "class H {";
  for (size_t k = 0; k < most; ++k) members += " var p" + std::to_string(k) + ";";
  std::string locals, globals, inObject, inArray, own;
  std::string method = "  function run() {\n";
  std::string fromGlobals = "function run() {\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    const Expression &e = rows[i];
    std::string set, setGlobals, setObject, setArray;
    for (size_t k = 0; k < e.leaves.size(); ++k) {
      const std::string n = std::to_string(k);
      const std::string &v = e.leaves[k]->literal;
      set += "var p" + n + " = " + v + "; ";
      setGlobals += "g" + n + " = " + v + "; ";
      setObject += "h.p" + n + " = " + v + "; ";
      setArray += "a[" + n + "] = " + v + "; ";
    }
    const auto global = [](int n) { return "g" + std::to_string(n); };
    const auto shown = [&](auto name) {
      std::string text = Shown(i, Placed(e.computed, name));
      if (!e.leaves.empty()) text += Stored(i, name(0), Placed(e.computed, name));
      return text;
    };
    const auto local = [](int n) { return "p" + std::to_string(n); };
    locals += "function f" + std::to_string(i) + "() { " + set + "\n  " + shown(local) + "}\nf" + std::to_string(i) +
              "();\n";
    globals += setGlobals + "\n" + shown(global);
    fromGlobals += "  " + setGlobals + "\n  " + shown(global);
    inObject += setObject + "\n" + shown([](int n) { return "h.p" + std::to_string(n); });
    inArray += setArray + "\n" + shown([](int n) { return "a[" + std::to_string(n) + "]"; });
    method += "    " + setObject + "\n    " + shown(local);
  }
  std::string declared;
  for (size_t k = 0; k < most; ++k) declared += "var g" + std::to_string(k) + ";\n";
  std::string made = "var a = [];\n";
  for (size_t k = 0; k < most; ++k) made += "a.add(void);\n";
  return {
      {"locals", locals},
      {"globals at the top level", declared + globals},
      {"globals in a function", declared + fromGlobals + "}\nrun();\n"},
      {"members", members + " }\nvar h = new H();\n" + inObject},
      {"a method's own members", members + "\n" + method + "  }\n}\nvar h = new H();\nh.run();\n"},
      {"elements", made + inArray},
  };
}

std::vector<std::string> RunLines(const std::string &source) {
  rxs2test::ProgramRun run = rxs2test::RunProgramLogged(Utf16(source));
  std::vector<std::string> lines = run.log;
  if (run.code != 0) lines.push_back("ended " + std::to_string(run.code) + " " + run.Err());
  return lines;
}

TEST(RxsRandomOperandPlaces, ExpressionsGiveTheSameWhereverTheirOperandsLive) {
  randomexpr::Generator gen(randomexpr::Seed(45), Leaves(), Operators(), [](const randomexpr::Operator &, int, int) { return 0; });
  std::vector<Expression> rows;
  for (int i = 0; i < randomexpr::Count(300); ++i) rows.push_back(gen.Make(1 + static_cast<int>(gen.Draw(3))));
  for (size_t from = 0; from < rows.size(); from += 50) {
    const std::vector<Expression> batch(rows.begin() + from, rows.begin() + std::min(rows.size(), from + 50));
    const auto forms = Forms(batch);
    const std::vector<std::string> expected = RunLines(forms[0].second);
    ASSERT_GE(expected.size(), batch.size()) << forms[0].second;
    for (size_t f = 1; f < forms.size(); ++f) {
      const std::vector<std::string> got = RunLines(forms[f].second);
      ASSERT_EQ(got.size(), expected.size()) << forms[f].first << ":\n" << forms[f].second;
      for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], expected[i]) << forms[f].first << ": " << batch[i].computed;
    }
  }
}

}  // namespace
