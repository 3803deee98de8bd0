// Random expressions over every kind of constant the language has, written with literals (the
// compiler folds them while it builds the tree) and inside a function from parameters holding
// the same values (computed when the program runs): the two print the same type and text, or
// fail with the same message. A fold that fails stops the compile, so a batch that does not
// compile is run one expression at a time. Operands fold before the operator that holds them
// is seen, so a zero divisor under "||" or "&&" fails the compile even where the run would
// never reach it; that is the one difference allowed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classes/program_log.h"
#include "tests/support/random_expressions.h"

namespace {

using randomexpr::Expression;

std::u16string Utf16(const std::string &text) { return std::u16string(text.begin(), text.end()); }

std::vector<randomexpr::Leaf> Leaves() {
  std::vector<randomexpr::Leaf> leaves;
  for (const char *i : {"0", "1", "2", "3", "7", "63", "64", "65", "255", "65536", "2147483647", "2147483648",
                        "4294967296", "9223372036854775807", "0x7FFFFFFF"})
    leaves.push_back({i, 0});
  for (const char *r : {"0.0", "0.5", "1.5", "2.5", "3.0", "1e20", "1e300", "0.1"}) leaves.push_back({r, 1});
  for (const char *s : {"''", "'0'", "'12'", "'abc'", "'1.5'", "' 7'", "'0x10'", "'-3'", "'9223372036854775808'"})
    leaves.push_back({s, 2});
  // Truths are integers, and void, NaN and the infinities are values of their own.
  for (const char *w : {"true", "false"}) leaves.push_back({w, 0});
  for (const char *w : {"NaN", "Infinity", "(-Infinity)"}) leaves.push_back({w, 1});
  leaves.push_back({"void", 3});
  return leaves;
}

std::vector<randomexpr::Operator> Operators() {
  std::vector<randomexpr::Operator> ops;
  for (const char *u : {"(-$1)", "(+$1)", "(!$1)", "(~$1)", "(int $1)", "(real $1)", "(string $1)", "(#$1)", "($$1)"})
    ops.push_back({u, 1});
  for (const char *b : {"+", "-", "*", "/", "\\", "%", "&", "|", "^", "<<", ">>", ">>>", "==", "!=", "===", "!==", "<",
                        ">", "<=", ">=", "&&", "||", "+", "-", "*", "%"})
    ops.push_back({std::string("($1 ") + b + " $2)", 2});
  ops.push_back({"($1, $2)", 2});
  return ops;
}

// The line an expression prints: its type and text, or its fault's message.
std::string Shown(const std::string &index, const std::string &value) {
  return "try { var r = " + value + "; log('" + index + " ' + typeof r + ' ' + r); } catch (e) { log('" + index +
         " fault ' + e.message); }\n";
}

std::string FoldedProgram(const std::vector<Expression> &rows, size_t from, size_t to) {
  std::string source;
  for (size_t i = from; i < to; ++i) source += Shown(std::to_string(i), rows[i].folded);
  return source;
}

std::string ComputedProgram(const std::vector<Expression> &rows, size_t from, size_t to) {
  std::string source;
  for (size_t i = from; i < to; ++i) {
    const Expression &e = rows[i];
    std::string params, args;
    for (size_t k = 0; k < e.leaves.size(); ++k) {
      params += (k ? ", p" : "p") + std::to_string(k);
      args += (k ? ", " : "") + e.leaves[k]->literal;
    }
    source += "function f" + std::to_string(i) + "(" + params + ") { return " + e.computed + "; }\n";
    source += Shown(std::to_string(i), "f" + std::to_string(i) + "(" + args + ")");
  }
  return source;
}

// A compile error's message, as a fault line of expression `index`.
std::string CompileFault(const std::string &index, const rxs2test::ProgramRun &run) {
  // The compile error names the file before its message: "test: Division by zero".
  std::string message = run.Err();
  const size_t named = message.find(": ");
  if (named != std::string::npos) message = message.substr(named + 2);
  return index + " compile fault " + message;
}

// The lines of rows [from, to): the batch, or when it does not compile, each row alone.
std::vector<std::string> RunRows(const std::vector<Expression> &rows, size_t from, size_t to, bool folded) {
  const std::string source = folded ? FoldedProgram(rows, from, to) : ComputedProgram(rows, from, to);
  rxs2test::ProgramRun run = rxs2test::RunProgramLogged(Utf16(source));
  if (run.code == 0 || to - from == 1) {
    if (run.code != 0) return {CompileFault(std::to_string(from), run)};
    return run.log;
  }
  std::vector<std::string> lines;
  for (size_t i = from; i < to; ++i) {
    const std::vector<std::string> one = RunRows(rows, i, i + 1, folded);
    lines.insert(lines.end(), one.begin(), one.end());
  }
  return lines;
}

TEST(RxsRandomFolds, FoldedExpressionsPrintWhatTheyComputeAtRunTime) {
  randomexpr::Generator gen(randomexpr::Seed(41), Leaves(), Operators(), [](const randomexpr::Operator &, int, int) { return 0; });
  std::vector<Expression> rows;
  for (int i = 0; i < randomexpr::Count(400); ++i) rows.push_back(gen.Make(1 + static_cast<int>(gen.Draw(3))));
  for (size_t from = 0; from < rows.size(); from += 50) {
    const size_t to = std::min(rows.size(), from + 50);
    const std::vector<std::string> folded = RunRows(rows, from, to, true);
    const std::vector<std::string> computed = RunRows(rows, from, to, false);
    ASSERT_EQ(folded.size(), computed.size()) << FoldedProgram(rows, from, to);
    for (size_t i = 0; i < folded.size(); ++i) {
      const Expression &e = rows[from + i];
      std::string got = folded[i];
      const std::string compiled = std::to_string(from + i) + " compile ";
      if (got.rfind(compiled, 0) == 0) {
        got = std::to_string(from + i) + " " + got.substr(compiled.size());
        const bool guarded = e.folded.find("||") != std::string::npos || e.folded.find("&&") != std::string::npos;
        if (guarded && computed[i].find(" fault ") == std::string::npos) continue;
      }
      EXPECT_EQ(got, computed[i]) << e.folded << "\n  computed as " << e.computed;
    }
  }
}

}  // namespace
