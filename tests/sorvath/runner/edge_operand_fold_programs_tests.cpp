// Every operator of every number kind over a table of edge operands (0, 1, -1, the kind's
// least and greatest values, a power of two, 63, 64, -64; 0.5, -0.0, NaN and the infinities
// for reals), written five ways: both operands constants of the kind, both const variables of
// the kind, and inside a function from parameters of the kind, alone or beside one constant on
// either side (where a compiler simplifies x * 8 or x / 1). Each way prints the same value and
// byte size, or raises the same fault; a fold that raises is a compile error naming the fault.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

struct Kind {
  const char *name;
  bool integer;
  std::vector<std::string> edges;  // each written as a constant of the kind
};

std::vector<Kind> Kinds() {
  const std::vector<std::string> common = {"0", "1", "-1", "64", "63", "-64"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> all = common;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  return {
      {"byte", true, with({"-128", "127"})},
      {"uint8", true, with({"255", "128"})},
      {"short", true, with({"-32768", "32767"})},
      {"uint16", true, with({"65535", "32768"})},
      {"int", true, with({"-2147483648", "2147483647"})},
      {"uint", true, with({"4294967295", "2147483648"})},
      {"long", true, with({"-9223372036854775808", "9223372036854775807"})},
      {"ulong", true, with({"9223372036854775807", "4294967296"})},
      {"float", false, with({"0.5", "-0.0", "(0.0 / 0.0)", "(1.0 / 0.0)", "3.4e38", "0.1", "1.0e-7"})},
      {"double", false, with({"0.5", "-0.0", "(0.0 / 0.0)", "(-1.0 / 0.0)", "1.0e308", "4294967296.5", "0.1", "1.0e-7"})},
  };
}

const char *const kIntegerOperators[] = {"+",  "-",  "*", "/", "%",  "&",  "|", "^",
                                         "<<", ">>", "==", "!=", "<", "<=", ">", ">="};
const char *const kRealOperators[] = {"+", "-", "*", "/", "==", "!=", "<", "<=", ">", ">="};

// A constant of the kind: the edge cast to it, as an author writes one.
std::string Constant(const Kind &kind, const std::string &edge) { return "((" + std::string(kind.name) + ")" + edge + ")"; }

struct Row {
  std::string label;
  std::string type;              // of the parameters
  std::vector<std::string> args; // the operands as constants
  std::string pattern;           // $1, $2 for the operands
};

std::string Fill(std::string pattern, const std::vector<std::string> &operands) {
  for (size_t k = 0; k < operands.size(); ++k) {
    const std::string mark = "$" + std::to_string(k + 1);
    for (size_t at; (at = pattern.find(mark)) != std::string::npos;) pattern.replace(at, mark.size(), operands[k]);
  }
  return pattern;
}

std::string Shown(const std::string &tag, const std::string &value) {
  return "try { Console.print(\"" + tag + " \" + (" + value + ") + \" \" + sizeof(" + value +
         ") + \"\\n\"); } catch (Exception e) { Console.print(\"" + tag + " fault \" + e.toString() + \"\\n\"); }\n";
}

// The forms of a row that fold: its constants, and const variables holding them.
std::string FoldedProgram(const std::vector<Row> &rows, size_t from, size_t to) {
  std::string source;
  for (size_t i = from; i < to; ++i) {
    const Row &row = rows[i];
    const std::string n = std::to_string(i);
    source += Shown(n + " constants", Fill(row.pattern, row.args));
    std::vector<std::string> names;
    for (size_t k = 0; k < row.args.size(); ++k) {
      names.push_back("c" + n + "_" + std::to_string(k));
      source += "const " + row.type + " " + names.back() + " = " + row.args[k] + ";\n";
    }
    source += Shown(n + " const-variables", Fill(row.pattern, names));
  }
  return source;
}

// The forms computed at run time: from parameters, and from one parameter beside a constant.
std::string ComputedProgram(const std::vector<Row> &rows) {
  std::string source;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row &row = rows[i];
    const std::string n = std::to_string(i);
    std::string params, args;
    std::vector<std::string> names;
    for (size_t k = 0; k < row.args.size(); ++k) {
      names.push_back("p" + std::to_string(k));
      params += (k ? ", " : "") + row.type + " " + names.back();
      args += (k ? ", " : "") + row.args[k];
    }
    std::string body = Shown(n + " parameters", Fill(row.pattern, names));
    if (row.args.size() == 2) {
      body += Shown(n + " parameter-constant", Fill(row.pattern, {names[0], row.args[1]}));
      body += Shown(n + " constant-parameter", Fill(row.pattern, {row.args[0], names[1]}));
    }
    source += "void f" + n + "(" + params + ") {\n" + body + "}\nf" + n + "(" + args + ");\n";
  }
  return source;
}

std::vector<std::string> Lines(const std::string &out) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) lines.push_back(out.substr(at, end - at));
  return lines;
}

bool Failed(const SorvathTest::ScriptRun &ran) {
  bool failed = ran.exitCode != 0;
  for (const std::string &line : ran.errors)
    if (line.find("):warning:") == std::string::npos) failed = true;
  return failed;
}

// "index form text" of each folded form; a row whose folding does not compile gives
// "index error <messages>" for both its forms.
std::map<std::string, std::string> FoldedLines(const std::vector<Row> &rows, size_t from, size_t to) {
  std::map<std::string, std::string> lines;
  const SorvathTest::ScriptRun ran = SorvathTest::RunScript(FoldedProgram(rows, from, to));
  if (!Failed(ran)) {
    for (const std::string &line : Lines(ran.out)) {
      const size_t form = line.find(' '), text = line.find(' ', form + 1);
      lines[line.substr(0, text)] = line.substr(text + 1);
    }
    return lines;
  }
  if (to - from > 1) {
    for (size_t i = from; i < to; ++i) lines.merge(FoldedLines(rows, i, i + 1));
    return lines;
  }
  std::string errors = "error";
  for (const std::string &line : ran.errors) {
    if (line.find("):warning:") != std::string::npos) continue;
    const size_t text = line.find("):error: ");
    errors += " " + (text == std::string::npos ? line : line.substr(text + 9));
  }
  for (const char *form : {" constants", " const-variables"}) lines[std::to_string(from) + form] = errors;
  return lines;
}

void ExpectFoldsAsComputed(const std::vector<Row> &rows) {
  const SorvathTest::ScriptRun ran = SorvathTest::RunScript(ComputedProgram(rows));
  ASSERT_FALSE(Failed(ran)) << ran.AllErrors();
  std::map<std::string, std::string> folded;
  for (size_t from = 0; from < rows.size(); from += 60) folded.merge(FoldedLines(rows, from, std::min(rows.size(), from + 60)));
  std::map<size_t, std::string> computed;
  for (const std::string &line : Lines(ran.out)) {
    const size_t form = line.find(' '), text = line.find(' ', form + 1);
    const size_t index = std::stoul(line.substr(0, form));
    const std::string how = line.substr(form + 1, text - form - 1), value = line.substr(text + 1);
    if (how == "parameters") {
      computed[index] = value;
      continue;
    }
    EXPECT_EQ(value, computed[index]) << rows[index].label << " (" << how << ")";
  }
  for (const auto &[key, value] : folded) {
    const size_t index = std::stoul(key.substr(0, key.find(' ')));
    const std::string &want = computed[index];
    // A fold that raises stops the compile with the run's fault in parentheses.
    if (want.rfind("fault ", 0) == 0 && value.rfind("error ", 0) == 0 &&
        value.find("(" + want.substr(6) + ")") != std::string::npos)
      continue;
    EXPECT_EQ(value, want) << rows[index].label << " (" << key.substr(key.find(' ') + 1) << ")";
  }
}

TEST(SorvathEdgeOperandFolds, BinaryOperatorsOfEveryKindFoldAsTheyRun) {
  for (const Kind &kind : Kinds()) {
    std::vector<Row> rows;
    const auto add = [&](const char *op) {
      for (const std::string &a : kind.edges)
        for (const std::string &b : kind.edges)
          rows.push_back({std::string(kind.name) + " " + a + " " + op + " " + b, kind.name,
                          {Constant(kind, a), Constant(kind, b)}, std::string("($1 ") + op + " $2)"});
    };
    if (kind.integer)
      for (const char *op : kIntegerOperators) add(op);
    else
      for (const char *op : kRealOperators) add(op);
    ExpectFoldsAsComputed(rows);
  }
}

TEST(SorvathEdgeOperandFolds, UnaryOperatorsAndConversionsFoldAsTheyRun) {
  std::vector<Row> rows;
  const std::vector<Kind> kinds = Kinds();
  for (const Kind &kind : kinds) {
    std::vector<std::string> patterns = {"(-$1)", "(+$1)"};
    if (kind.integer) patterns.push_back("(~$1)");
    for (const Kind &to : kinds) patterns.push_back("((" + std::string(to.name) + ")$1)");
    // Its truth, and its text.
    patterns.push_back("($1 ? 1 : 0)");
    patterns.push_back("(\"\" + $1)");
    for (const std::string &pattern : patterns)
      for (const std::string &a : kind.edges)
        rows.push_back({std::string(kind.name) + " " + pattern + " of " + a, kind.name, {Constant(kind, a)}, pattern});
  }
  ExpectFoldsAsComputed(rows);
}

// Truths: the logical operators, "!", comparisons of truths, "?:" on a truth and a number
// kind beside another.
TEST(SorvathEdgeOperandFolds, TruthsAndConditionalsFoldAsTheyRun) {
  std::vector<Row> rows;
  for (const char *a : {"true", "false"})
    for (const char *b : {"true", "false"})
      for (const char *pattern : {"($1 && $2)", "($1 || $2)", "($1 == $2)", "($1 != $2)", "(!$1)", "($1 ? $2 : !$2)",
                                  "($1 ? (uint8)255 : (byte)-1)", "($2 ? 1.5 : (int)-7)", "($1 ? (ulong)-1 : (long)-1)"})
        rows.push_back({std::string(a) + " " + b + " " + pattern, "boolean", {a, b}, pattern});
  ExpectFoldsAsComputed(rows);
}

}  // namespace
