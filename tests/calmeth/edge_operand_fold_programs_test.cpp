// Every operator of every kind over a table of edge operands (0, 1, -1, the kind's least and
// greatest values, a power of two, 63, 64, -64; 0.5, -0.0, NaN and the infinities for reals;
// texts empty and numeric), written four ways: both operands constants (literals or casts of
// them), both parameters of the kind, and one parameter beside one constant on either side
// (where a sum with a constant or a comparison with one takes a form of its own). The program
// compares the texts (or the faults) of the ways itself and throws the rows that differ.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner_program.h"

namespace {

struct Kind {
  const char *name;
  bool integer;
  std::vector<std::string> edges;  // each written as a constant of the kind
};

std::vector<Kind> Kinds() {
  const std::vector<std::string> common = {"0", "1", "-1", "64", "63", "-64"};
  auto cast = [](const char *kind, std::vector<std::string> values) {
    for (std::string &v : values) v = "((" + std::string(kind) + ")" + v + ")";
    return values;
  };
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> all = common;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  return {
      {"byte", true, cast("byte", with({"-128", "127"}))},
      {"short", true, cast("short", with({"-32768", "32767"}))},
      {"char", true, cast("char", {"0", "1", "64", "63", "65535", "32768"})},
      {"int", true, cast("int", with({"-2147483648", "2147483647"}))},
      // An integer literal is a long.
      {"long", true, with({"(-9223372036854775807 - 1)", "9223372036854775807", "4294967296"})},
      {"float", false, cast("float", with({"0.5", "-0.0", "(0.0 / 0.0)", "(1.0 / 0.0)", "3.4e38"}))},
      {"double", false, cast("double", with({"0.5", "-0.0", "(0.0 / 0.0)", "(-1.0 / 0.0)", "1.0e308", "4294967296.5"}))},
      {"String", false, {"\"\"", "\"12\"", "\"-0.5\"", "\"abc\""}},
  };
}

const char *const kIntegerOperators[] = {"+",  "-",  "*",  "/",  "%", "&",  "|", "^", "<<",
                                         ">>", ">>>", "==", "!=", "<", "<=", ">", ">="};
const char *const kRealOperators[] = {"+", "-", "*", "/", "%", "==", "!=", "<", "<=", ">", ">="};
const char *const kTextOperators[] = {"+", "==", "!=", "<", ">", "-", "*", "/"};

struct Row {
  std::string label;
  std::string type;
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

// A body the compiled fast path takes (it takes no "try"): the caller catches the fault.
std::string Shown(const std::string &value) { return "{ return \"\" + (" + value + "); }\n"; }

std::string Caught(const std::string &into, const std::string &call) {
  return "try { " + into + " = " + call + "; } catch (e) { " + into + " = \"fault \" + e; }\n";
}

std::string Program(const std::vector<Row> &rows, size_t from, size_t to) {
  std::string source, checks = "String failed = \"\";\nString t;\n";
  for (size_t i = from; i < to; ++i) {
    const Row &row = rows[i];
    const std::string n = std::to_string(i);
    const bool two = row.operands.size() == 2;
    const std::string params = row.type + " p" + (two ? ", " + row.type + " q" : "");
    const std::string args = row.operands[0] + (two ? ", " + row.operands[1] : "");
    source += "String v" + n + "(" + params + ") " + Shown(Fill(row.pattern, {"p", "q"}));
    source += "String k" + n + "() " + Shown(Fill(row.pattern, row.operands));
    std::vector<std::pair<std::string, std::string>> ways = {{"constants", "k" + n + "()"}};
    if (two) {
      source += "String l" + n + "(" + params + ") " + Shown(Fill(row.pattern, {"p", row.operands[1]}));
      source += "String r" + n + "(" + params + ") " + Shown(Fill(row.pattern, {row.operands[0], "q"}));
      ways.push_back({"parameter-constant", "l" + n + "(" + args + ")"});
      ways.push_back({"constant-parameter", "r" + n + "(" + args + ")"});
    }
    checks += "String s" + n + ";\n" + Caught("s" + n, "v" + n + "(" + args + ")");
    for (const auto &[how, call] : ways)
      checks += Caught("t", call) + "if (s" + n + " != t) failed = failed + \"" + n + " " + how + ": \" + t + \" | \" + s" +
                n + " + \"\\n\";\n";
  }
  return source + checks + "if (failed != \"\") throw failed;\n";
}

void ExpectFoldsAsComputed(const std::vector<Row> &rows) {
  for (size_t from = 0; from < rows.size(); from += 150) {
    const size_t to = std::min(rows.size(), from + 150);
    const auto ran = CalmethTest::RunProgramText(Program(rows, from, to));
    EXPECT_EQ(ran.exitCode, 0) << ran.errors;
    for (size_t i = from; i < to; ++i) {
      for (const char *how : {" constants: ", " parameter-constant: ", " constant-parameter: "}) {
        const std::string mark = std::to_string(i) + how;
        const size_t at = ran.errors.find(mark);
        if (at != std::string::npos && (at == 0 || ran.errors[at - 1] == '\n' || ran.errors[at - 1] == ' '))
          ADD_FAILURE() << rows[i].label << ": " << ran.errors.substr(at, ran.errors.find('\n', at) - at);
      }
    }
  }
}

TEST(CalmethEdgeOperandFolds, BinaryOperatorsOfEveryKindFoldAsTheyRun) {
  for (const Kind &kind : Kinds()) {
    std::vector<Row> rows;
    const std::string name = kind.name;
    const std::vector<const char *> ops =
        name == "String" ? std::vector<const char *>(std::begin(kTextOperators), std::end(kTextOperators))
        : kind.integer   ? std::vector<const char *>(std::begin(kIntegerOperators), std::end(kIntegerOperators))
                         : std::vector<const char *>(std::begin(kRealOperators), std::end(kRealOperators));
    for (const std::string op : ops)
      for (const std::string &a : kind.edges)
        for (const std::string &b : kind.edges)
          rows.push_back({name + " " + a + " " + op + " " + b, name, {a, b}, "($1 " + op + " $2)"});
    ExpectFoldsAsComputed(rows);
  }
}

TEST(CalmethEdgeOperandFolds, UnaryOperatorsConversionsAndConditionsFoldAsTheyRun) {
  std::vector<Row> rows;
  const std::vector<Kind> kinds = Kinds();
  for (const Kind &kind : kinds) {
    if (std::string(kind.name) == "String") continue;
    std::vector<std::string> patterns = {"(-($1))", "(+($1))", "(($1) == 0 ? \"zero\" : \"not\")"};
    if (kind.integer) patterns.push_back("(~($1))");
    for (const Kind &to : kinds)
      if (std::string(to.name) != "String") patterns.push_back("((" + std::string(to.name) + ")($1))");
    for (const std::string &pattern : patterns)
      for (const std::string &a : kind.edges)
        rows.push_back({std::string(kind.name) + " " + pattern + " of " + a, kind.name, {a}, pattern});
  }
  for (const char *a : {"true", "false"})
    for (const char *b : {"true", "false"})
      for (const char *pattern : {"($1 && $2)", "($1 || $2)", "($1 == $2)", "($1 != $2)", "(!$1)", "($1 ? $2 : !$2)",
                                  "($1 ? (byte)-1 : (char)65535)", "($2 ? 1.5 : (int)-7)"})
        rows.push_back({std::string(a) + " " + b + " " + pattern, "boolean", {a, b}, pattern});
  ExpectFoldsAsComputed(rows);
}

}  // namespace
