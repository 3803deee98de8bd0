// The base library's text cursor: a wide string with a read position. It loads text in any
// of the supported encodings, passes spaces, lines, words and tokens, reads integers and
// real numbers with a radix given or taken from a suffix letter, and compiles and matches
// syntax templates (e_syntax_template.h).
//
// Every operation that reads further calls the scanning operations (SkipToCharacter,
// PassToken, PassTerm) through the virtual table, so a derived stream with other token
// rules changes words, tokens, numbers and template matching alike.
#pragma once

#include <cstdint>

#include "base/e_obj_array.h"
#include "base/e_string.h"
#include "base/e_wide_string.h"

class BSLFileObject;

class EStreamWideString : public EWideString {
  BSL_DECLARE_RUNTIME_CLASS(EStreamWideString)

 public:
  class EUsage;  // a node of a compiled syntax template (e_syntax_template.h)

  // Token classes of PassToken and GetToken.
  static constexpr int kTokenWord = 0;
  static constexpr int kTokenOperator = 1;
  static constexpr int kTokenSymbol = 2;
  static constexpr int kTokenEnd = -1;

  // Step kinds of the template search.
  static constexpr int kStepChars = 5;
  static constexpr int kStepTokens = 4;
  static constexpr int kStepTerms = 6;

  EStreamWideString();
  explicit EStreamWideString(const wchar_t* text);
  EStreamWideString(const EStreamWideString& other);
  ~EStreamWideString() override;

  // The text becomes the Shift-JIS text converted to UTF-32 (null: empty); position 0.
  EStreamWideString& operator=(const char* text);

  // Loading; each sets the position to 0 when it succeeds.
  // The text becomes a single zero character (length 1) with room for 15; position 0.
  virtual void ResetText();
  // Reads the rest of the file and decodes it: a given encoding name, else a byte-order
  // mark, else a guess from the bytes (Shift-JIS when nothing fits). Always 0.
  virtual int LoadTextData(BSLFileObject* file, const char* encodingName = nullptr);
  // The rest of the file up to its first zero byte, as Shift-JIS. 1 on a short read.
  virtual int LoadMultiByteText(BSLFileObject* file);
  // The rest of the file as 4-byte characters in machine order. 1 on a short read.
  virtual int LoadWideText(BSLFileObject* file);

  // Passing; each only moves the position.
  // Passes characters up to U+0020; true when the end is reached.
  virtual bool PassSpace();
  // Passes up to and including the next line break (CR LF, LF CR, CR or LF); true at the end.
  virtual bool PassLine();
  // Passes characters above U+0020.
  virtual void PassToSpace();
  // Moves until ch is at the position (not consumed) or the text ends. The mode is for
  // derived streams (the XML stream lets a backslash protect a quote in mode 1).
  virtual void SkipToCharacter(wchar_t ch, int mode = 0);
  // Passes one token; its class goes to *tokenClass when given.
  virtual void PassToken(int* tokenClass = nullptr);
  // Passes one term: here exactly one token.
  virtual void PassTerm();

  // Reading; each returns a new string.
  // Passes spaces, then the run of characters above U+0020.
  virtual EWideString GetWord();
  // The text up to ch; ch is consumed when it was found.
  virtual EWideString GetToCharacter(wchar_t ch);
  // Passes spaces and returns one token; the class, or -1 when the end came first.
  virtual EWideString GetToken(int* tokenClass = nullptr);

  // Numbers.
  // Radix of the number at the position: 2, 8, 10, 16 from a radix letter, 0 for a plain
  // decimal number, -1 for no number. The position does not move.
  virtual int GetNumberRadix();
  // radix 0 = detect.
  virtual double ReadRealNumber(int radix = 0);
  virtual std::int32_t ReadInteger(int radix = 0);
  virtual std::int64_t ReadLongInteger(int radix = 0);

  // Syntax templates (e_syntax_template.cpp). `templ` holds the template text, compiled from
  // its position to its end.
  // Compiles and matches at the position. Null on success (position after the match), else
  // the message; a compile error is prefixed with "書式構文のエラー：".
  virtual const char* MatchUsageText(EStreamWideString* templ, EString* error,
                                     EObjArray<EWideString>* params);
  // First position from here where the template's first element can start, or -1.
  virtual std::int64_t FindUsage(EStreamWideString* templ, int stepKind);
  // The text from the position on with every match replaced by `replacement`, its
  // placeholders (%n%) filled with the match's captures. Null, "書式構文のエラー", or
  // kReplacedTooLong (out unchanged) when the result would pass `maxLength` characters.
  virtual const char* ReplaceUsage(EWideString* out, EStreamWideString* templ,
                                   const wchar_t* replacement, int stepKind,
                                   std::uint32_t maxLength = UINT32_MAX);
  // Replaces every %n% of text by params[n] (nothing when out of range). Null, or
  // kReplacedTooLong (text unchanged) when the result would pass `maxLength` characters.
  virtual const char* ExpandUsageParameters(EWideString* text,
                                            const EObjArray<EWideString>* params,
                                            std::uint32_t maxLength = UINT32_MAX);
  // A replacement that stopped before its text grew past the caller's length limit.
  static const char kReplacedTooLong[];
  virtual const char* MatchUsageElement(EUsage* node, EString* error,
                                        EObjArray<EWideString>* params);
  virtual const char* MatchUsage(EUsage* seq, std::uint32_t first, EString* error,
                                 EObjArray<EWideString>* params);
  virtual std::int64_t FindUsageAnchor(EUsage* seq, std::int64_t index, int stepKind);
  virtual std::int64_t FindUsageElementStart(EUsage* seq, std::int64_t index, EUsage* node,
                                             int stepKind);
  // Compiles the template into node's children: 0, or 1 with the message in *error and the
  // template's position back where it started.
  virtual int ParseUsage(EUsage* node, EStreamWideString* templ, EString* error);

  // Capture starts in node's subtree.
  static std::uint32_t CountCaptures(const EUsage* node);

  // Passes spaces; when the next character is in the zero-terminated list it is consumed
  // and returned, else 0.
  wchar_t HasNextChar(const wchar_t* list);
  // Reads the next token; when it equals text (null: empty) it stays consumed, else the
  // position returns.
  bool HasNextToken(const wchar_t* text);

  // Decodes 8-bit text in an encoding code (0 to 4) into the stream's (emptied) text; the
  // position is not changed. Null, or the invalid-encoding message for another code.
  const char* LoadEncodedText(const EString& text, int code);

  std::uint32_t GetPosition() const { return position_; }
  void SetPosition(std::uint32_t position) { position_ = position; }
  bool IsAtEnd() const { return position_ >= length_; }
  // The character at the position, 0 at the end.
  wchar_t PeekChar() const { return position_ < length_ ? text_[position_] : 0; }

  bool IsDelimiter(std::uint32_t c) const { return c < 128 && TestBit(delimiters_, c); }
  bool IsSymbol(std::uint32_t c) const { return c < 128 && TestBit(symbols_, c); }
  void SetDelimiter(std::uint32_t c, bool on) { SetBit(delimiters_, c, on); }
  void SetSymbol(std::uint32_t c, bool on) { SetBit(symbols_, c, on); }

 protected:
  static bool TestBit(const std::uint32_t* set, std::uint32_t c) {
    return (set[c >> 5] >> (c & 31)) & 1u;
  }
  static void SetBit(std::uint32_t* set, std::uint32_t c, bool on) {
    if (c >= 128) return;
    if (on) {
      set[c >> 5] |= 1u << (c & 31);
    } else {
      set[c >> 5] &= ~(1u << (c & 31));
    }
  }
  // Replaces the text by Shift-JIS bytes up to their first zero.
  void AssignShiftJIS(const char* bytes, std::uint32_t length);

  std::uint32_t position_ = 0;
  std::uint32_t delimiters_[4];
  std::uint32_t symbols_[4];

 private:
  // Anchor results of one search, keyed by sequence and index; the position does not move
  // during a search, so each is computed once (keeps nested optional parts polynomial).
  struct AnchorMemo;
  AnchorMemo* anchorMemo_ = nullptr;
};
