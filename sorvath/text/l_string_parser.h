// A text cursor: a string with a current position and a parsing range, and the operations
// every reader of Sorvath source needs (white space, tokens, terms, lines, enclosed strings,
// and the skips of error recovery). No read ever looks at or beyond m_end.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "sorvath/text/l_string.h"

namespace Sorvath {

class LDirectory;
class LPureFile;
class LType;
class LVirtualMachine;
class LObjPtr;

class LStringParser : public LString {
 public:
  enum TokenClass { tokenEnd = 0, tokenWord = 1, tokenNumber = 2, tokenPunct = 3 };

  LStringParser() = default;
  LStringParser(const char32_t *text);  // NOLINT: null is the empty text
  explicit LStringParser(const LString &text);
  // Takes the text over: a whole file's text is not copied twice.
  explicit LStringParser(LString &&text);
  LStringParser(const LStringParser &other);
  LStringParser &operator=(const LStringParser &other);
  // A new text: the range becomes the whole of it.
  using LString::operator=;
  ~LStringParser() override;

  static bool IsCharSpace(char32_t c) { return c <= 32 || c == 0xA0 || c == 0xFEFF; }
  static bool IsDelimiter(char32_t c);
  static bool IsPunctuation(char32_t c);

  void OnModified() override;
  virtual bool PassSpace();
  // PassSpace, its usual cases (blanks and tabs, then a token, no comment either) answered
  // without the call: the readers ask it before nearly every token. Every skip passes blanks
  // and tabs alike, so what is left to PassSpace starts where it would have got to.
  bool SkipSpace() {
    const char32_t *text = m_str.data();
    uint64_t i = m_index;
    const uint64_t end = m_end;
    while (i < end) {
      const char32_t c = text[i];
      if (c > 32) {
        // Most tokens start below U+00A0; a slash may open a comment.
        if (c != U'/' && (c < 0xA0 || (c != 0xA0 && c != 0xFEFF))) {
          m_index = i;
          m_bReadComment = false;
          return true;
        }
        break;
      }
      if (c != U' ' && c != U'\t') break;
      ++i;
    }
    m_index = i;
    return PassSpace();
  }
  virtual bool PassSpaceInLine();
  virtual int PassToken();
  virtual int NextToken(LString &token);
  // NextToken without a copy: the token as a view into the text, valid until the text changes.
  int NextTokenView(std::u32string_view &token);
  virtual char32_t NextStringTermBy(LString &str, const std::function<bool(char32_t)> &isTerm);
  virtual char32_t NextStringTermBySpace(LString &str);
  virtual char32_t NextStringTermByChars(LString &str, const char32_t *chars);
  virtual char32_t NextLine(LString &line);
  virtual bool PassEnclosedString(char32_t chClose, const char32_t *stopChars);
  virtual bool NextEnclosedString(LString &str, char32_t chClose, const char32_t *stopChars);
  virtual char32_t PassToChars(const char32_t *endChars, const char32_t *cancelChars);
  virtual char32_t PassStatement();
  virtual LString GetFileName() const;
  virtual std::shared_ptr<LDirectory> GetDirectory() const;

  // Opens a text file through `dir`, or the global opener without one, and reads it.
  bool LoadTextFile(const char32_t *path, LDirectory *dir);
  // Reads a whole open file as UTF-8 (an optional byte-order mark dropped) or, after FF FE,
  // as UTF-16 little-endian. False for a file past the source-bytes limit.
  bool ReadTextFile(const std::shared_ptr<LPureFile> &file);
  // The text of a source file's bytes: UTF-8 after an optional byte-order mark, or UTF-16
  // little-endian after its own.
  void SetTextOfFileBytes(const uint8_t *data, size_t n);

  // Reads a type expression at the position into `type`. On failure the position is restored
  // and, with `reportErrors`, the compiler is told why.
  bool ParseTypeExpr(LType &type, bool reportErrors, LVirtualMachine *vm,
                     const std::vector<LObjPtr> *usingNamespaces, uint32_t modifiers,
                     bool allowArray, bool allowInstantiation);
  // "[" n "]" dimensions after a data type: the type becomes their data-array class.
  bool ParseDimensionSuffix(LType &type, bool reportErrors, LVirtualMachine *vm);
  // Resolves a type name already read (`name`) through the namespaces in scope.
  bool ParseTypeName(LType &type, bool reportErrors, const char32_t *name, LVirtualMachine *vm,
                     const std::vector<LObjPtr> *usingNamespaces, uint32_t modifiers,
                     bool allowInstantiation);
  // After a name that is no class or alias: "<" type arguments ">" of the generic type of that
  // name, its instance found or, when allowed, made.
  bool ParseGenericInstance(LType &type, bool reportErrors, const char32_t *name, LVirtualMachine *vm,
                            const std::vector<LObjPtr> *usingNamespaces, uint32_t modifiers,
                            bool allowInstantiation);
  // The same, for the class or namespace the instance is (held in `scope`).
  bool ParseGenericScope(LObjPtr &scope, bool reportErrors, const char32_t *name, LVirtualMachine *vm,
                         const std::vector<LObjPtr> *usingNamespaces, bool allowInstantiation);
  // "<" types ">": the arguments and the instance name, base name then the type names.
  bool ParseGenericTypeArgs(std::vector<LType> &args, LString &instanceName, bool reportErrors,
                            const char32_t *baseName, LVirtualMachine *vm,
                            const std::vector<LObjPtr> *usingNamespaces);

  // The line of `index`: its number (from 1), its start and its end (just after the line
  // character ending it, or the text length); all zero when `index` is past the text.
  struct LineRecord {
    int64_t iLine;
    int64_t iStart;
    int64_t iEnd;
  };
  LineRecord FindLineContainingIndexAt(uint64_t index, char32_t lineChar) const;
  // Moves the position by `count`, saturating at 0 and at the largest position.
  uint64_t SkipIndex(int64_t count);
  // The character `offset` on from the position, 0 at or beyond the end.
  char32_t CurrentAt(uint32_t offset) const;
  // The current character, consumed; 0 at the end.
  char32_t NextChar();
  // Skips white space; the current character when it is one of `chars` (not consumed), else 0.
  char32_t CheckNextChars(const char32_t *chars) {
    if (!SkipSpace()) return 0;
    const char32_t c = CurrentChar();
    if (chars == nullptr) return 0;
    for (; *chars != 0; ++chars) {
      if (*chars == c) return c;
    }
    return 0;
  }

  char32_t HasNextChars(const char32_t *chars);
  bool HasNextString(const char32_t *text);
  bool SeekString(const char32_t *text);
  bool HasNextToken(const char32_t *token);

  static LString EscapeString(const char32_t *src, size_t length);
  static LString UnescapeString(const char32_t *src, size_t length);

  // The character at the position, 0 at or beyond the end.
  char32_t CurrentChar() const { return m_index < m_end ? m_str[m_index] : 0; }
  // The text between two positions, each clamped to the range's end.
  LString Substring(uint64_t from, uint64_t to) const;
  // The same range as a view into the text, valid until the text changes.
  std::u32string_view TokenText(uint64_t from, uint64_t to) const;

  // Identity of this parser for registries: unique in the process, never reused (copies get
  // their own), unlike the address.
  uint64_t GetSerial() const { return m_nSerial; }

  uint64_t m_index = 0;
  uint64_t m_begin = 0;
  uint64_t m_end = 0;
  // Whether the last skip of a source file read a comment (kept for the declaration after it).
  bool m_bReadComment = false;

 private:
  static uint64_t NextSerial();
  uint64_t m_nSerial = NextSerial();
  // Type expressions being read inside one another: element, argument and generic types.
  uint32_t m_nTypeDepth = 0;
  // Where the const element of an Array or Map type was last warned of: a declaration whose
  // type is tried first and then read again warns once.
  uint64_t m_iConstElementWarnedAt = UINT64_MAX;

  char32_t PassToCharsAt(const char32_t *endChars, const char32_t *cancelChars, uint32_t depth);
};

}  // namespace Sorvath
