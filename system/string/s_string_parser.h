// The system library's text cursor: a position and one mark over UTF-16 text, with the small
// lexical steps the engine's readers are built from (white space, lines, words, tokens,
// quoted strings, bracketed terms, delimiters, numbers), loading from files in any text
// encoding, line and column numbers for error reports, and the printf-like formatting engine.
// Reading operations never read beyond the length.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"
#include "system/string/s_string.h"

namespace SSystem {

class SFileInterface;
class SStringArray;
class SStringFormatSupplier;

class SStringParser : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(SStringParser)

 public:
  enum TokenType : int32_t {
    tokenInvalid = -1,  // white space or end of text
    tokenNormal = 0,    // a word
    tokenPunctuation = 1,
    tokenSpecialMark = 2,
  };
  enum ControlFlag : uint32_t {
    ctrlNoEscInQuote = 0x01,
    ctrlNoEscInDQuote = 0x02,
    ctrlNoRadixPostfix = 0x04,
    ctrlCStyleNumber = 0x08,
    ctrlEscCSVInDQuote = 0x10,
  };
  enum NumberType : int32_t {
    numberInvalid = -1,
    numberDefault = 0,
    numberInteger = 0,
    numberRadix2 = 2,
    numberRadix8 = 8,
    numberRadix10 = 10,
    numberRadix16 = 16,
    numberStyleOct = 0x108,
    numberStyleHex = 0x110,
    numberRadixMask = 0xFF,
    numberFlagReal = 0x200,
  };
  // Break codes of the line operations.
  static constexpr uint32_t kBreakLF = 0x0A;
  static constexpr uint32_t kBreakCR = 0x0D;
  static constexpr uint32_t kBreakCRLF = 0x000D000A;
  // Bracketed terms nest at most this deep; a deeper opener is passed as a single mark.
  static constexpr uint32_t kMaxTermDepth = 256;

  SStringParser() = default;
  // Parsers over a copy of the text.
  explicit SStringParser(const SString &text) { SetText(text); }
  explicit SStringParser(const wchar_t *text, int64_t length = -1) { SetText(text, length); }
  ~SStringParser() override;
  SStringParser(const SStringParser &) = delete;
  SStringParser &operator=(const SStringParser &) = delete;

  // The parser's own copy of the text; position and mark 0.
  void SetText(const SString &text);
  void SetText(const wchar_t *text, int64_t length = -1);
  void SetText(SString &&text);
  // Outside text that the caller keeps alive; position and mark 0.
  void AttachText(const char16_t *text, uint64_t length);

  const char16_t *GetText() const { return text_; }
  uint64_t GetLength() const { return length_; }
  uint64_t GetPosition() const { return position_; }
  void SetPosition(uint64_t position) { position_ = position; }
  uint64_t GetMarkIndex() const { return mark_; }
  bool IsEnd() const { return position_ >= length_; }
  // The unit at the position, or 0 at the end.
  uint32_t CurrentChar() const { return position_ < length_ ? text_[position_] : 0; }
  // The path of the file last loaded by LoadTextFile, or null.
  const wchar_t *GetSourcePath() const { return sourcePath_; }
  // Names the text for error reports; null clears the name.
  void SetSourcePath(const wchar_t *path);
  SString &GetOwnString() { return own_; }

  // Loading. LoadTextFile: 0 when the file was opened (through the process's open chain) and
  // loaded, 1 when it cannot be opened. LoadTextStream decodes the stream from its position
  // to its end or to a byte 0x1A; code -1 detects the encoding. Always 0.
  virtual int32_t LoadTextFile(const wchar_t *path, int32_t code);
  virtual int32_t LoadTextStream(SFileInterface *file, int32_t code);

  // The mark.
  virtual uint64_t SaveIndex();
  virtual uint64_t RestoreIndex();
  virtual uint64_t MarkIndex();

  // Pieces of the text. Negative count: to the end. Null strings when the range is empty.
  virtual SString GetSubString(uint64_t start, int64_t count) const;
  // The text from the mark to the position; the mark moves to the position.
  virtual SString GetMarkedString();
  virtual SString GetStringFrom(uint64_t start) const;

  // Lines: the 1-based line of the index (its first index through lineStart); GetLineAt
  // fills the line's text with its break and turns the index into a 1-based column.
  virtual int64_t GetLinePosition(uint64_t index, uint64_t *lineStart = nullptr) const;
  virtual int64_t GetLineAt(SString &line, uint64_t &index) const;

  // Stepping.
  virtual bool PassSpace();
  virtual uint32_t PassLine();
  virtual uint64_t PassToSpace();
  virtual void SeekChar(wchar_t c, uint32_t flags);
  virtual int32_t PassToken();
  virtual int32_t PassTerm(uint32_t flags);
  virtual wchar_t PassToDelimiter(const wchar_t *set, uint32_t flags);

  // Reading: Read forms fill the caller's string, Get forms return a new one.
  virtual uint32_t ReadLine(SString &line);
  virtual SString GetLine(uint32_t *breakCode = nullptr);
  virtual bool ReadWord(SString &word);
  virtual SString GetWord();
  virtual wchar_t ReadToChar(SString &text, wchar_t c, uint32_t flags);
  virtual SString GetToChar(wchar_t c, uint32_t flags, wchar_t *found = nullptr);
  virtual int32_t ReadToken(SString &token);
  virtual SString GetToken(int32_t *type = nullptr);
  virtual bool ReadQuotableString(SString &text, uint32_t flags);
  virtual SString GetQuotableString(uint32_t flags);
  virtual bool ReadTerm(SString &term, uint32_t flags);
  virtual SString GetTerm(uint32_t flags);
  virtual wchar_t ReadToDelimiter(SString &text, const wchar_t *set, uint32_t flags);
  virtual SString GetToDelimiter(const wchar_t *set, uint32_t flags, wchar_t *delimiter = nullptr);

  // Tests of what comes next (white space skipped first).
  virtual wchar_t HasNextChars(const wchar_t *set);
  virtual bool HasNextString(const wchar_t *text);
  virtual bool HasNextStringNoCase(const wchar_t *text);
  virtual bool HasNextToken(const wchar_t *text);

  // Numbers.
  virtual int32_t ParseNumberPrefix(uint32_t flags);
  virtual int64_t ParseIntegerDigits(int32_t type);
  virtual int64_t ParseInteger(int32_t *type, uint32_t flags);
  virtual double ParseRealDigits(int32_t type);
  virtual double ParseReal(int32_t *type, uint32_t flags);

  // The text from the position as a printf-like format, arguments from the supplier; the
  // output is emptied first and cut at 4,194,304 units. Returns the output's wide text.
  virtual const wchar_t *FormatString(SString &output, SStringFormatSupplier &supplier);

  // The first occurrence of the text at or after the position: the position moves to it.
  bool SeekString(const wchar_t *text);
  // Takes the other's own text (not attached outside text) and its position; mark 0.
  void Assign(const SStringParser &other);

  // Separated values and hexadecimal lists.
  int32_t SplitSeparatedValues(SStringArray &fields, uint32_t flags, wchar_t separator,
                               const wchar_t *quotes);
  int32_t ParseCommaSeparatedValues(SStringArray &fields);
  uint64_t ParseHexIntegerArray(int64_t *values, uint64_t count, const wchar_t *separators);

  // Character classes of the parser.
  static bool IsSpaceUnit(uint32_t u) { return u <= 0x20 || u == 0xA0 || u == 0xFEFF; }
  static bool IsPunctuationUnit(uint32_t u);
  static bool IsSpecialMarkUnit(uint32_t u);

 protected:
  // The units [start, end) as a string; null when empty.
  SString Range(uint64_t start, uint64_t end) const;

 private:
  int32_t PassTermAt(uint32_t flags, uint32_t depth);
  wchar_t PassToDelimiterAt(const wchar_t *set, uint32_t flags, uint32_t depth);
  void FreeSourcePath();

  const char16_t *text_ = nullptr;
  uint64_t length_ = 0;
  uint64_t position_ = 0;
  uint64_t mark_ = 0;
  wchar_t *sourcePath_ = nullptr;
  SString own_;  // the text when it is the parser's own
};

}  // namespace SSystem
