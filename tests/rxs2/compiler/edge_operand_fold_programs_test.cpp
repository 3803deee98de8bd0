// Every operator over a table of edge operands of every kind (integers 0, 1, -1, the least
// and greatest, a power of two, 63, 64, -64; reals 0.5, -0.0, NaN and the infinities; texts
// empty, numeric and not; void), written four ways: both operands literals (folded while the
// tree is built), both parameters of a function, and one parameter beside one literal on
// either side. Each way prints the same type and text, or fails with the same message; a fold
// that fails stops the compile with that message (a folded "\ 0" or "% 0" among them).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/rxs2/classes/program_log.h"

namespace {

std::u16string Utf16(const std::string &text) { return std::u16string(text.begin(), text.end()); }

const char *const kEdges[] = {"0",   "1",    "-1",      "(-9223372036854775807 - 1)", "9223372036854775807",
                              "64",  "63",   "-64",     "0.5",                        "-0.0",
                              "NaN", "Infinity", "(-Infinity)", "''",                 "'12'",
                              "'abc'", "void", "true"};

const char *const kBinary[] = {"+",  "-",  "*",  "/",   "\\", "%",  "&",   "|",   "^",  "<<", ">>",  ">>>",
                               "==", "!=", "===", "!==", "<",  ">",  "<=", ">=",  "&&", "||"};
const char *const kUnary[] = {"-", "+", "!", "~", "int", "real", "string", "#", "$"};

struct Row {
  std::string label;
  std::vector<std::string> operands;
  std::string pattern;  // $1, $2 for the operands
};

std::string Fill(std::string pattern, const std::vector<std::string> &operands) {
  for (size_t k = 0; k < operands.size(); ++k) {
    const std::string mark = "$" + std::to_string(k + 1);
    for (size_t at; (at = pattern.find(mark)) != std::string::npos;) pattern.replace(at, mark.size(), operands[k]);
  }
  return pattern;
}

std::string Shown(const std::string &tag, const std::string &value) {
  return "try { var r = " + value + "; log('" + tag + " ' + typeof r + ' ' + r); } catch (e) { log('" + tag +
         " fault ' + e.message); }\n";
}

std::string FoldedProgram(const std::vector<Row> &rows, size_t from, size_t to) {
  std::string source;
  for (size_t i = from; i < to; ++i) source += Shown(std::to_string(i) + " literals", Fill(rows[i].pattern, rows[i].operands));
  return source;
}

std::string ComputedProgram(const std::vector<Row> &rows) {
  std::string source;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row &row = rows[i];
    const std::string n = std::to_string(i);
    const bool two = row.operands.size() == 2;
    const std::string args = two ? row.operands[0] + ", " + row.operands[1] : row.operands[0];
    source += "function f" + n + "(p, q) { return " + Fill(row.pattern, {"p", "q"}) + "; }\n";
    source += Shown(n + " parameters", "f" + n + "(" + args + ")");
    if (!two) continue;
    source += "function l" + n + "(p) { return " + Fill(row.pattern, {"p", row.operands[1]}) + "; }\n";
    source += "function r" + n + "(q) { return " + Fill(row.pattern, {row.operands[0], "q"}) + "; }\n";
    source += Shown(n + " parameter-literal", "l" + n + "(" + row.operands[0] + ")");
    source += Shown(n + " literal-parameter", "r" + n + "(" + row.operands[1] + ")");
  }
  return source;
}

// "index form" to "type text" or "fault message" for rows [from, to) written with literals; a
// row whose fold stops the compile gives "fault <message>".
void FoldedLines(const std::vector<Row> &rows, size_t from, size_t to, std::map<std::string, std::string> &lines) {
  const rxs2test::ProgramRun run = rxs2test::RunProgramLogged(Utf16(FoldedProgram(rows, from, to)));
  if (run.code == 0) {
    for (const std::string &line : run.log) {
      const size_t form = line.find(' '), text = line.find(' ', form + 1);
      lines[line.substr(0, text)] = line.substr(text + 1);
    }
    return;
  }
  if (to - from > 1) {
    for (size_t i = from; i < to; ++i) FoldedLines(rows, i, i + 1, lines);
    return;
  }
  // The compile error names the file before its message: "test: Division by zero".
  std::string message = run.Err();
  const size_t named = message.find(": ");
  if (named != std::string::npos) message = message.substr(named + 2);
  lines[std::to_string(from) + " literals"] = "fault " + message;
}

void ExpectFoldsAsComputed(const std::vector<Row> &rows) {
  const rxs2test::ProgramRun run = rxs2test::RunProgramLogged(Utf16(ComputedProgram(rows)));
  ASSERT_EQ(run.code, 0) << run.Err();
  std::map<size_t, std::string> computed;
  for (const std::string &line : run.log) {
    const size_t form = line.find(' '), text = line.find(' ', form + 1);
    const size_t index = std::stoul(line.substr(0, form));
    const std::string how = line.substr(form + 1, text - form - 1), value = line.substr(text + 1);
    if (how == "parameters")
      computed[index] = value;
    else
      EXPECT_EQ(value, computed[index]) << rows[index].label << " (" << how << ")";
  }
  std::map<std::string, std::string> folded;
  for (size_t from = 0; from < rows.size(); from += 60) FoldedLines(rows, from, std::min(rows.size(), from + 60), folded);
  ASSERT_EQ(folded.size(), rows.size());
  for (const auto &[key, value] : folded) {
    const size_t index = std::stoul(key.substr(0, key.find(' ')));
    EXPECT_EQ(value, computed[index]) << rows[index].label << " (literals)";
  }
}

TEST(RxsEdgeOperandFolds, BinaryOperatorsFoldAsTheyRun) {
  std::vector<Row> rows;
  for (const char *op : kBinary)
    for (const char *a : kEdges)
      for (const char *b : kEdges)
        rows.push_back({std::string(a) + " " + op + " " + b, {a, b}, std::string("($1 ") + op + " $2)"});
  ExpectFoldsAsComputed(rows);
}

TEST(RxsEdgeOperandFolds, UnaryOperatorsAndConditionsFoldAsTheyRun) {
  std::vector<Row> rows;
  for (const char *a : kEdges) {
    for (const char *op : kUnary) rows.push_back({std::string(op) + a, {a}, std::string("(") + op + " $1)"});
    // A condition's truth: "?:", and the statements that test one.
    rows.push_back({std::string(a) + " ? :", {a}, "($1 ? 'yes' : 'no')"});
    for (const char *b : {"0", "'x'"})
      rows.push_back({std::string(a) + " ? : " + b, {a, b}, "($1 ? $2 : $1)"});
  }
  ExpectFoldsAsComputed(rows);
}

}  // namespace
