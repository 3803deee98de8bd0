/*
 * Feeds short texts to the tokenizer and compares its tokens, joined by spaces into one string,
 * with tables. The fixture's helper pulls tokens until code 0 and sets hint flags between pulls,
 * since the tokenizer needs to be told when a slash opens a regular expression and when a member
 * name follows. Errors do not come back from the helper: the tests read them from Console.Lines,
 * which is cleared before each row that checks it.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "compiler_test_support.h"
#include "rxs2/compiler/rxs_token_codes.h"
#include "rxs2/compiler/rxs_tokenizer.h"
#include "rxs2/core/rxs_engine.h"

using namespace RXS;
using rxs2test::U8;

namespace {

std::string Render(const tRXSVariant &v) {
  switch (v.Type()) {
    case tRXSVariant::kInteger: return fmt::format("{}", v.Integer());
    case tRXSVariant::kReal: return fmt::format("{}r", v.Real());
    case tRXSVariant::kString: return "'" + U8(v.AsStringValue()) + "'";
    case tRXSVariant::kObject: return v.Object() ? "object" : "null";
    case tRXSVariant::kOctet: {
      std::string s = "<%";
      if (const tRXSOctetBlock *b = v.Octet())
        for (uint32_t i = 0; i < b->Length; ++i) s += fmt::format(" {:02X}", b->Bytes[i]);
      return s + " %>";
    }
    default: return "void";
  }
}

class Tokenizer : public rxs2test::CompilerWorld {
 protected:
  // The tokens of a text, each as its text, an identifier's name, a constant's value or a
  // regular expression's; the parser's part is played for "." (a member name follows) and
  // for "/" where an operand is due.
  std::string Tokens(const char16_t *text, bool expression = false, bool result = false) {
    std::string out;
    CompileWith(u"t", text, [&](tRXSScriptBlock *block) {
      tRXSTokenizer lexer(block, text, expression, result);
      bool operandDue = true;
      // The bound makes a tokenizer that never returns 0 fail the comparison instead of hanging
      // the run.
      for (int guard = 0; guard < 1000; ++guard) {
        int32_t value = 0;
        int32_t code = lexer.NextToken(&value);
        if (code == 0) break;
        // A regular expression may begin with =, as in /=a/, which first arrives as T_SLASH_EQUAL.
        // The second NextToken reads the same place again as a regular expression; 0 from it means
        // the closing slash was not found.
        if (operandDue && (code == T_SLASH || code == T_SLASH_EQUAL)) {
          lexer.RegularExpressionNext = true;
          code = lexer.NextToken(&value);
          if (code == 0) break;
        }
        if (!out.empty()) out += " ";
        switch (code) {
          case T_CONSTANT: out += Render(lexer.Value(value)); break;
          case T_IDENTIFIER: out += U8(lexer.Value(value).AsStringValue()); break;
          case T_REGEXP: out += "re:" + U8(lexer.Value(value).AsStringValue()); break;
          default: out += TokenText(code);
        }
        // Must be set before the next pull, or the if in obj.if would be read as a reserved word.
        if (code == T_DOT) lexer.MemberNameNext = true;
        // After a value or one of these closing brackets a slash divides: in x = /a\/b/ / 2 the
        // T_REGEXP makes the last slash an operator.
        operandDue = !(code == T_CONSTANT || code == T_IDENTIFIER || code == T_REGEXP || code == T_RPAREN || code == T_RBRACKET);
      }
    });
    return out;
  }
};

TEST_F(Tokenizer, TokensOfTexts) {
  struct Row {
    const char16_t *text;
    const char *tokens;
  };
  // Some rows turn on small rules. => gives the same token as a comma. Neighbouring strings join
  // when their quotes match and no comment stands between. \x takes up to four hex digits, so
  // \x4142 is one character. An octal escape needs a leading 0: \0101 is 65, A, while \101 just
  // loses its backslash. A regular expression's value is //, its flags, / and its pattern.
  const Row rows[] = {
      {u"a=>b", "a , b"},
      {u"x >>>= 1 <-> y !== z", "x >>>= 1 <-> y !== z"},
      {u"a&&=b||c", "a &&= b || c"},
      {u"f(...)", "f ( ... )"},
      {u".5 x.5 1..2", "0.5r x 0.5r 1r 0.2r"},
      {u"obj.if obj.function if", "obj . if obj . function if"},
      {u"true false null NaN Infinity", "1 0 null nanr infr"},
      {u"a /* x /* y */ z */ b // c\nd", "a b d"},
      {u"a */* b */", "a *"},
      // "*/" inside a nested comment closes a level and its "/" may open the next.
      {u"/* /* */* x */ y */ z", "z"},
      {u"'ab' 'cd' \"ef\" 'gh'", "'abcd' 'ef' 'gh'"},
      {u"'ab' /* */ 'cd'", "'ab' 'cd'"},
      {u"'\\x41\\x4142'", "'A\u4142'"},
      {u"'\\x12345'", "'\u12345'"},  // four digits at most: the fifth is a character again
      {u"'\\101';'\\0101';'\\0';'\\x';'\\q\\'\\\\'", "'101' ; 'A' ; '' ; '' ; 'q'\\'"},
      {u"'a\\tb\\n'", "'a\tb\n'"},
      {u"'a\\0b';'a\\x0g'", "'ab' ; 'ag'"},
      // An octal escape keeps 16 bits: 0200000 is 0, which adds nothing; 0200101 is "A".
      {u"'a\\0200000b';'\\0200101'", "'ab' ; 'A'"},
      {u"<% 01 2, fF %> <%%> <% 1 /* 2 */ %>", "<% 01 02 FF %> <% %> <% 01 %>"},
      {u"a < % b", "a < % b"},
      {u"x = /ab+c/gi;", "x = re://gi/ab+c ;"},
      {u"x = /=a/;", "x = re:///=a ;"},
      {u"x = /a\\/b/ / 2", "x = re:///a\\/b / 2"},
      {u"#!/bin/run\nx", "x"},
      {u"名前\u3000あ", "名前\u3000あ"},
      {u"@'x=&x;, y=${y}'", "( 'x=' + string ( x ) + ', y=' + string ( y ) )"},
      {u"@\"${x}\" @''", "( string ( x ) ) ( '' )"},
      {u"@'a${ {b:1}[c] }d'", "( 'a' + string ( { b : 1 } [ c ] ) + 'd' )"},
      {u"@'<${@'(${x})'}>'", "( '<' + string ( ( '(' + string ( x ) + ')' ) ) + '>' )"},
  };
  for (const Row &r : rows) EXPECT_EQ(Tokens(r.text), r.tokens) << U8(std::u16string(r.text));
}

TEST_F(Tokenizer, AnExpressionWithAResultIsItsReturn) {
  EXPECT_EQ(Tokens(u"1+2", true, true), "return 1 + 2 ;");
  EXPECT_EQ(Tokens(u"1+2", true, false), "1 + 2 ;");
}

TEST_F(Tokenizer, LineEndsKeepSourcePositions) {
  // CR LF and a lone CR each end a line; positions stay those of the unchanged text.
  const char16_t *text = u"a\r\nb\rc\nd";
  std::vector<int32_t> positions;
  CompileWith(u"t", text, [&](tRXSScriptBlock *block) {
    tRXSTokenizer lexer(block, text, false, false);
    int32_t value;
    while (lexer.NextToken(&value) != 0) positions.push_back(lexer.TokenStart);
    // b starts at 3, after a and the two characters of CR LF, which count as one line end.
    EXPECT_EQ(block->SourcePositionToLine(positions[1]), 2);
    EXPECT_EQ(block->SourcePositionToLine(positions[2]), 3);
    EXPECT_EQ(block->SourcePositionToLine(positions[3]), 4);
  });
  EXPECT_EQ(positions, (std::vector<int32_t>{0, 3, 5, 7}));
}

TEST_F(Tokenizer, LexicalErrorsAreReportedOnceAndEndTheTokens) {
  struct Row {
    const char16_t *text;
    const char *tokens;
    const char *line;
  };
  const Row rows[] = {
      {u"a /* b", "a", "Un-terminated comment at line 1"},
      {u"a 'b\n\nc", "a", "Un-terminated string/regexp/octet literal at line 3"},
      {u"a <% 01", "a", "Un-terminated string/regexp/octet literal at line 1"},
      {u"a = /b", "a =", "Un-terminated string/regexp/octet literal at line 1"},
      {u"a @'x", "a (", "Un-terminated string/regexp/octet literal at line 1"},
      {u"a ` b", "a", "Invalid character '`' at line 1"},
      {u"a\n@ if(1)", "a", "Invalid character '@' at line 2"},
      {u"a @else", "a", "Invalid character '@' at line 1"},
  };
  for (const Row &r : rows) {
    Console.Lines.clear();
    EXPECT_EQ(Tokens(r.text), r.tokens) << U8(std::u16string(r.text));
    EXPECT_EQ(Console.Lines, std::vector<std::string>{r.line}) << U8(std::u16string(r.text));
  }
}

TEST_F(Tokenizer, DirectivesKeepOrSkipText) {
  struct Row {
    const char16_t *text;
    const char *tokens;
  };
  // Skipped text is still scanned for comments, so an @endif inside one does not count, but not
  // for strings: the quoted @endif ends the skipping, and the quote after it opens the string '
  // y'. Nested @if are counted, and a skipped @set assigns nothing, so q reads as 0.
  const Row rows[] = {
      {u"@set(DEBUG=1) @if(DEBUG) a=1; @endif", "a = 1 ;"},
      {u"@if(0) x /* @endif */ y @endif z", "z"},
      {u"@if(0) x '@endif' y'", "' y'"},
      {u"@if (1) a @endif", "a"},
      {u"@if(0) @if(1) a @endif b @endif c", "c"},
      {u"@if(0) @set(q=5) a @endif @if(q) b @endif c", "c"},
      {u"@if(1) @if(0) a @endif b @endif c", "b c"},
      {u"@if((1)) a @endif @if(1)@endifx", "a x"},
      {u"@if(1)\r\na\r\n@endif", "a"},
  };
  for (const Row &r : rows) {
    Console.Lines.clear();
    EXPECT_EQ(Tokens(r.text), r.tokens) << U8(std::u16string(r.text));
    if (r.tokens[0] != '\'') {
      EXPECT_EQ(Console.Lines, std::vector<std::string>{}) << U8(std::u16string(r.text));
    }
  }
}

TEST_F(Tokenizer, BrokenDirectivesAreConditionalCompilingErrors) {
  struct Row {
    const char16_t *text;
    const char *tokens;
  };
  // Tokens before the error still come out: with @if(1) the b is delivered, and only the end of
  // the text shows that @endif is missing.
  const Row rows[] = {
      {u"a @endif", "a"},          {u"a @if(1) b", "a b"},        {u"a @set(x=1", "a"},
      {u"a @setx(1)", "a"},        {u"a @set(x = 7 / 0)", "a"},   {u"a @set(x = 7 % 0)", "a"},
      {u"a @if(0) b // c", "a"},    {u"a @if(0) b @if c", "a"},    {u"a @set(1 +)", "a"},
      {u"a @set(#)", "a"},         {u"a @set", "a"},
  };
  for (const Row &row : rows) {
    const char16_t *text = row.text;
    Console.Lines.clear();
    EXPECT_EQ(Tokens(text), row.tokens) << U8(std::u16string(text));
    ASSERT_EQ(Console.Lines.size(), 1u) << U8(std::u16string(text));
    // rfind from position 0 can match only at the start, so this is a prefix test and the rest of
    // the line is left open.
    EXPECT_EQ(Console.Lines[0].rfind("Error in conditional compiling expression at line 1", 0), 0u)
        << U8(std::u16string(text)) << ": " << Console.Lines[0];
  }
  EXPECT_EQ(Engine->GetConditionalVariable(tRXSString(u"x")), 0) << "a failed @set assigns nothing";
}

TEST_F(Tokenizer, ReservedWordsFillTheSharedTable) {
  Tokens(u"a");
  tRXSCustomObject *words = ReservedWordObject();
  ASSERT_NE(words, nullptr);
  // Two equal words in the list would share one member and make the count fall short.
  EXPECT_EQ(words->MemberCount(), kReservedWordCount);
  tRXSVariant v;
  ASSERT_EQ(words->PropGet(0, u"incontextof", nullptr, &v, words), Ok);
  EXPECT_EQ(v.Integer(), T_INCONTEXTOF);
}

}  // namespace
