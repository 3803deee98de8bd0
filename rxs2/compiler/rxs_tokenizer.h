// The RXS2 lexer: turns one block's source text into the parser's tokens, runs the
// conditional-compilation directives on the way, rewrites embeddable strings into ordinary
// token sequences and keeps every literal's value in a list the parser indexes.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rxs2/core/rxs_variant.h"

namespace RXS {

class tRXSScriptBlock;

// Stands where the lexer took a character out without moving the text; every scanner steps
// over it, so a position is the same as in the unchanged source.
inline constexpr char16_t kRemovedCharacter = 0xFFFF;

inline bool IsSpaceCharacter(char16_t c) { return (c >= 9 && c <= 13) || c == 32 || c == kRemovedCharacter; }

// Steps over white space; true when a character other than the end follows.
bool SkipSpaces(const char16_t *&cursor);

class tRXSTokenizer {
 public:
  // Expression mode appends ";"; a script starting with "#!" has that line as a comment.
  // The block learns the lexer's position from it until it is destroyed.
  tRXSTokenizer(tRXSScriptBlock *block, const char16_t *text, bool expressionMode, bool resultWanted);
  ~tRXSTokenizer();
  tRXSTokenizer(const tRXSTokenizer &) = delete;
  tRXSTokenizer &operator=(const tRXSTokenizer &) = delete;

  // The next token code, 0 at the end (and after a lexical error, which is reported as a
  // compile error of the block). `valueIndex` names the value of constants, identifiers
  // and regular expressions, 0 otherwise.
  int32_t NextToken(int32_t *valueIndex);

  const tRXSVariant &Value(int32_t index) const { return Values[size_t(index)]; }
  int32_t AddValue(const tRXSVariant &value);
  // Characters from the start of the text to the cursor.
  int32_t CurrentPosition() const { return int32_t(cursor_ - text_.data()); }
  tRXSScriptBlock *Block() const { return block_; }

  // Compares `text` with the characters at the cursor, markers between them stepped over;
  // on a full match moves the cursor behind it.
  bool MatchText(const char16_t *text);
  // 2: no comment at the cursor; else the comment is skipped with the white space after it,
  // and 1 tells that the end of the text follows, 0 that more text does.
  int32_t SkipComment();

  // Set by the parser between two requests.
  bool RegularExpressionNext = false;
  bool MemberNameNext = false;

  int32_t TokenStart = 0;
  int32_t Depth = 0;
  int32_t ConditionalDepth = 0;
  // A deque: values are never moved as the list grows (a variant has no cheap move), and a
  // value the parser holds by reference stays where it is.
  std::deque<tRXSVariant> Values;

 private:
  struct EmbeddedString {
    int32_t State = 0;  // 0 start, 1 in the text, 2 in an embedded expression
    int32_t SavedDepth = 0;
    int32_t Terminator = 0;
    char16_t Delimiter = 0;
    bool HasPrevious = false;
  };
  enum BodyEnd { kBodyEnded = 1, kBodyAmpersand = 2, kBodyDollarBrace = 3 };

  int32_t Scan(int32_t *valueIndex);
  int32_t ScanToken(int32_t *valueIndex);
  int32_t ScanRegularExpression(int32_t *valueIndex);
  int32_t ScanIdentifier(int32_t *valueIndex);
  int32_t IdentifierValue(std::u16string_view name);
  int32_t ScanNumber(int32_t *valueIndex);
  int32_t ScanStringLiteral(int32_t *valueIndex);
  // Collects characters up to the delimiter into `out`; plain mode always answers kBodyEnded.
  BodyEnd ScanStringBody(char16_t delimiter, bool embeddable, std::u16string &out);
  int32_t ScanOctetLiteral(int32_t *valueIndex);
  // At "@": an embeddable string begins (-1), a directive ran (kTokenNone is not used: the
  // caller scans on), or the end (0). Sets `ran` when a directive was executed.
  int32_t ScanAt(bool &ran);
  void RunDirectiveExpression(bool isIf);
  // The text of a parenthesised part behind the cursor, the cursor left behind its ")".
  std::u16string TakeParenthesised();
  void SkipRegion();
  [[noreturn]] void Fail(const char16_t *text) const;
  [[noreturn]] void FailInvalidCharacter(char16_t c) const;
  void StepOverMarkers();
  int32_t Deliver(int32_t code, int32_t value, int32_t *valueIndex);
  int32_t QueueConstant(const std::u16string &text);

  tRXSScriptBlock *block_;
  std::u16string text_;
  const char16_t *cursor_;
  bool firstCall_ = true;
  bool ended_ = false;
  bool expressionMode_;
  bool resultWanted_;
  std::deque<std::pair<int32_t, int32_t>> pending_;
  std::vector<EmbeddedString> embedded_;
  // Identifier names seen, by their text in the copy (or in a copy without markers).
  std::unordered_map<std::u16string_view, int32_t> names_;
  std::deque<std::u16string> cleanedNames_;
  // The value of each one-character ASCII name met, 0 before it is (index 0 is never a name).
  int32_t shortNames_[128] = {};
};

}  // namespace RXS
