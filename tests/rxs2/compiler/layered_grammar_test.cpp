// The grammar's binary operators share one level ordered by precedences; the grammar with one
// rule per level (built into this binary only) must make the same code, and the same errors,
// for every program.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "code_listing.h"
#include "compiler_test_support.h"
#include "layered_expression_parser.hh"
#include "rxs2/compiler/rxs_compile_diagnostics.h"
#include "rxs2/compiler/rxs_script_compiler.h"
#include "rxs2/compiler/rxs_tokenizer.h"
#include "rxs2/vm/rxs_code_checker.h"

using namespace RXS;
using rxs2test::Listing;

namespace {

// Parses with the layered grammar. A parse that fails without having recorded an error gets one
// here, at position -1; otherwise Compile would see an error count of zero and go on to list the
// code of a failed parse.
void CompileLayered(tRXSScriptBlock *block, const char16_t *text) {
  tRXSTokenizer lexer(block, text, false, false);
  layered_parser p(block, lexer);
  if (p.parse() != 0 && block->ErrorCount() == 0) ReportCompileError(tRXSString(u"syntax error"), block, -1);
}

// Random programs over every operator, literal and statement form the expression levels meet,
// written token by token so that a token can be dropped or doubled.
class ProgramWriter {
 public:
  // The seed fixes the whole sequence of programs, so a failing run can be repeated.
  explicit ProgramWriter(uint32_t seed) : random_(seed) {}

  // Starts from an empty token list but lets random_ run on, so successive calls give different
  // programs. The statements start at depth 2, and there are one to four of them.
  std::string Program() {
    tokens_.clear();
    int statements = 1 + Below(4);
    for (int i = 0; i < statements; ++i) Statement(2);
    // One program in four has a token dropped or doubled: error paths must agree too.
    if (Below(4) == 0 && tokens_.size() > 1) {
      // There are at least two tokens here, so the index is valid and dropping one still leaves a
      // program that is not empty.
      size_t at = size_t(Below(int(tokens_.size())));
      if (Below(2) == 0)
        tokens_.erase(tokens_.begin() + ptrdiff_t(at));
      else
        tokens_.insert(tokens_.begin() + ptrdiff_t(at), tokens_[at]);
    }
    std::string text;
    // The space keeps neighbouring tokens apart: "+" followed by "+" must not be read as "++".
    for (const std::string &t : tokens_) text += t + " ";
    return text;
  }

 private:
  // Gives 0 to n - 1; n must be positive. A plain remainder is used because the results of the
  // standard distributions differ between libraries, while those of mt19937 do not.
  int Below(int n) { return int(random_() % uint32_t(n)); }
  // Tells Postfix whether the last token can take "++". The list holds "m" too, because a member
  // access such as "a . m" ends in it.
  static bool IsName(const std::string &t) { return t == "a" || t == "b" || t == "c" || t == "d" || t == "m"; }
  void Put(const char *token) { tokens_.emplace_back(token); }
  template <size_t N>
  void PutOne(const char *const (&choices)[N]) {
    Put(choices[Below(int(N))]);
  }

  // At depth 0 the expression statement is the one choice left, which ends the recursion: from 2,
  // an "if" can hold an "if" that holds an expression.
  void Statement(int depth) {
    switch (depth > 0 ? Below(6) : 0) {
      case 0: Expression(3); Put(";"); break;
      case 1:
        Put("if"); Put("("); Expression(2); Put(")"); Statement(depth - 1);
        if (Below(2)) { Put("else"); Statement(depth - 1); }
        break;
      case 2: Put("while"); Put("("); Expression(2); Put(")"); Put("{"); Statement(depth - 1); Put("}"); break;
      case 3: Put("var"); Put("v"); Put("="); Assignment(2); Put(";"); break;
      case 4: Expression(2); Put("if"); Expression(2); Put(";"); break;
      default: Put("return"); Expression(2); Put(";"); break;
    }
  }

  void Expression(int depth) {
    Assignment(depth);
    // The depth passed on can reach -1, as when a parenthesised Expression(0) draws a comma. Each
    // level below tests for depth > 0, so a negative depth acts like zero.
    if (Below(6) == 0) { Put(","); Assignment(depth - 1); }
  }

  void Assignment(int depth) {
    static const char *const kAssign[] = {"=", "+=", "-=", "*=", "/=", "\\=", "%=", "&=", "|=", "^=",
                                          "&&=", "||=", "<<=", ">>=", ">>>=", "<->"};
    if (depth > 0 && Below(4) == 0) {
      static const char *const kTargets[] = {"a", "b", "c"};
      PutOne(kTargets);
      if (Below(2)) { Put("."); Put("m"); }
      PutOne(kAssign);
      // The right side is an assignment again, so chains such as "a = b += c" come up and test
      // grouping from the right.
      Assignment(depth - 1);
      return;
    }
    Conditional(depth);
  }

  void Conditional(int depth) {
    Binary(depth);
    if (depth > 0 && Below(8) == 0) {
      // The middle operand may be an assignment, but the last one starts at the conditional level,
      // so an assignment there has to come inside brackets of some kind.
      Put("?"); Assignment(depth - 1); Put(":"); Conditional(depth - 1);
    }
  }

  // Writes up to three more operators and operands in a row without parentheses, so that the
  // parser alone decides how they group. This is where the two grammars could differ most.
  void Binary(int depth) {
    static const char *const kBinary[] = {"||", "&&", "|", "^", "&", "!=", "==", "!==", "===", "<", ">", "<=",
                                          ">=", ">>", "<<", ">>>", "+", "-", "%", "/", "\\", "*",
                                          "instanceof", "in", "incontextof"};
    Unary(depth);
    int more = depth > 0 ? Below(4) : 0;
    for (int i = 0; i < more; ++i) {
      PutOne(kBinary);
      Unary(depth - 1);
    }
  }

  void Unary(int depth) {
    static const char *const kPrefix[] = {"!", "~", "-", "+", "typeof", "#", "$", "int", "real", "string",
                                          "&", "*", "isvalid", "delete", "invalidate"};
    if (depth > 0 && Below(5) == 0) {
      PutOne(kPrefix);
      Unary(depth - 1);
      return;
    }
    // The cast written "(int)" is drawn apart from the prefix "int" above, since it begins like a
    // parenthesised expression.
    if (depth > 0 && Below(12) == 0) {
      Put("("); Put("int"); Put(")"); Unary(depth - 1);
      return;
    }
    Postfix(depth);
  }

  // Adds at most two suffixes to a primary, and none at depth 0. Member, index and call suffixes
  // can be followed by another; the remaining cases return at once.
  void Postfix(int depth) {
    Primary(depth);
    int more = depth > 0 ? Below(3) : 0;
    for (int i = 0; i < more; ++i) {
      switch (Below(6)) {
        // A reserved word after "." has to be read as a member name.
        case 0: Put("."); Put(Below(2) ? "m" : "if"); break;
        case 1: Put("["); Expression(depth - 1); Put("]"); break;
        case 2:
          Put("(");
          if (Below(3)) Assignment(depth - 1);
          // This part does not depend on the first argument having been written, so "f ( , b * )"
          // with an empty first argument comes up as well as "f ( a , b * )".
          if (Below(3) == 0) { Put(","); Binary(depth - 1); Put("*"); }
          Put(")");
          break;
        // These end the operand.
        case 3: if (IsName(tokens_.back())) Put("++"); return;
        case 4: Put("isvalid"); return;
        default: Put("!"); return;
      }
    }
  }

  // Six draws in ten fall through to a plain atom, as does every call at depth 0 or below, so the
  // recursion ends here.
  void Primary(int depth) {
    static const char *const kAtoms[] = {"a", "b", "c", "d", "1", "2", "0", "7", "1.5", "'s'", "\"t\"", "true",
                                         "false", "null", "void", "this", "global", "NaN", "Infinity"};
    if (depth > 0) {
      switch (Below(10)) {
        case 0: Put("("); Expression(depth - 1); Put(")"); return;
        case 1: Put("["); Assignment(depth - 1); Put(","); Assignment(depth - 1); Put("]"); return;
        case 2: Put("%["); Put("'k'"); Put("=>"); Assignment(depth - 1); Put("]"); return;
        case 3: Put("new"); Put("a"); Put("("); Put(")"); return;
        default: break;
      }
    }
    PutOne(kAtoms);
  }

  std::mt19937 random_;
  std::vector<std::string> tokens_;
};

class LayeredGrammar : public rxs2test::CompilerWorld {
 protected:
  struct Result {
    std::string code;
    std::string error;
  };
  // Compiles the text with either parser. The code stays empty when the compile recorded an error
  // or left no top level, and the tests rely on that to tell a failure from a success. Code that
  // is listed must also pass the code checker.
  Result Compile(const std::u16string &text, bool layered) {
    Result r;
    r.error = CompileWith(u"x", text.c_str(), [&](tRXSScriptBlock *block) {
      if (layered)
        CompileLayered(block, text.c_str());
      else
        CompileScript(block, text.c_str(), false, false);
      if (block->ErrorCount() == 0 && block->TopLevel()) {
        const auto &top = *static_cast<tRXSInterCodeContext *>(block->TopLevel());
        r.code = Listing(top);
        EXPECT_EQ(CheckFinishedCode(top), "") << r.code;
      }
    });
    return r;
  }
};

TEST_F(LayeredGrammar, GeneratedProgramsCompileAsWithOneLevelPerOperator) {
  ProgramWriter writer(20261228);
  int clean = 0, failed = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string program = writer.Program();
    // Widening char by char is enough because every token is plain ASCII.
    const std::u16string text(program.begin(), program.end());
    const Result layered = Compile(text, true);
    const Result shared = Compile(text, false);
    // Stops at the first difference and prints the program that caused it.
    ASSERT_EQ(shared.code, layered.code) << program;
    ASSERT_EQ(shared.error, layered.error) << program;
    (layered.code.empty() ? failed : clean) += 1;
  }
  // Both the code and the error paths were walked.
  EXPECT_GT(clean, 500);
  // About 750 of the 3000 programs have a token altered, and some of those can still compile, so
  // the floor is set well below that number.
  EXPECT_GT(failed, 100);
}

TEST_F(LayeredGrammar, OperatorsGroupByPrecedenceAndFromTheLeft) {
  // One row per neighbouring pair of levels, and same-level chains that must group leftwards.
  const char16_t *const rows[] = {
      u"x = a || b && c;", u"x = a && b | c;", u"x = a | b ^ c;",   u"x = a ^ b & c;",   u"x = a & b == c;",
      u"x = a != b < c;",  u"x = a <= b >> c;", u"x = a << b + c;", u"x = a - b * c;",   u"x = a - b - c;",
      u"x = a < b > c;",   u"x = a === b !== c;", u"x = a >>> b << c;", u"x = a + b || c ? d : e;",
      u"x = !a + -b * c;", u"x = a * b % c / d \\ e;", u"f(a * b *, -c *, *d *);", u"x = a && b || c && d;", u"x = 1 + 2 * 3 - 4 << 1;",
  };
  for (const char16_t *row : rows) {
    const std::u16string text(row);
    const Result layered = Compile(text, true);
    // Two parsers failing alike would pass the comparisons below, so each row must first be shown
    // to compile.
    EXPECT_FALSE(layered.code.empty()) << rxs2test::U8(text);
    const Result shared = Compile(text, false);
    EXPECT_EQ(shared.code, layered.code) << rxs2test::U8(text);
    EXPECT_EQ(shared.error, layered.error) << rxs2test::U8(text);
  }
}

}  // namespace
