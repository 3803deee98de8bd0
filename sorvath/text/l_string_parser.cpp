/*
 * Moves one cursor, m_index, over the text up to m_end, and builds the reader's steps from that
 * shared position. White space goes first: the token readers call SkipSpace, then PassToken, which
 * advances the cursor, and the text between the two positions is the token. The term, line and
 * enclosed-string readers work a character at a time and skip no leading space. PassToChars and
 * PassStatement jump over balanced brackets and quoted strings to resume after an error. The two
 * static escape functions at the end use no cursor.
 */
#include "sorvath/text/l_string_parser.h"

#include <utility>
#include <vector>

#include "sorvath/objects/sorvath_limits.h"

namespace Sorvath {

namespace {

// One bit a character, 32 to an element. ContinuesWord needs codes 0 to 32 to stay in the
// delimiter set, since below 128 it makes no separate white-space test.
constexpr uint32_t kDelimiters[4] = {0xFFFFFFFF, 0x7C00FFFF, 0x78000000, 0xF8000001};
constexpr uint32_t kPunctuation[4] = {0, 0x58001384, 0x28000000, 0x28000000};

// The bit sets above spread over a byte a character: a scan tests each character of a word
// with one load instead of a shift and a mask.
struct CharTable {
  // Indexed by the character itself, so a code of 128 or more has to be ruled out first, as
  // InTable does.
  bool in[128];
};

// Character c is bit c & 31 of element c >> 5: code 40 is bit 8 of element 1. Being constexpr, it
// fills both tables at compile time.
constexpr CharTable Spread(const uint32_t (&bits)[4]) {
  CharTable table{};
  for (unsigned c = 0; c < 128; ++c) table.in[c] = (bits[c >> 5] >> (c & 31) & 1) != 0;
  return table;
}

constexpr CharTable kDelimiterChars = Spread(kDelimiters);
constexpr CharTable kPunctuationChars = Spread(kPunctuation);

bool InTable(const CharTable &table, char32_t c) { return c < 128 && table.in[c]; }

// The set is zero-terminated, so character 0 can't be a member; a null set matches nothing.
bool InSet(const char32_t *chars, char32_t c) {
  if (chars == nullptr) return false;
  for (; *chars != 0; ++chars) {
    if (*chars == c) return true;
  }
  return false;
}

// Codes above 127 all count here, even the white spaces 0xA0 and 0xFEFF, so a caller has to skip
// space before it asks whether a word starts.
bool IsWordChar(char32_t c) { return c > 127 || !InTable(kDelimiterChars, c); }

// Whether a word goes on with `c`: a word character that is no white space. All of codes 0 to
// 32 are delimiters, so below 128 the delimiter table tells it alone.
bool ContinuesWord(char32_t c) { return c < 128 ? !InTable(kDelimiterChars, c) : c != 0xA0 && c != 0xFEFF; }

}  // namespace

// The range is set here because the base constructor fills m_str without reaching this class's
// OnModified; with m_end left at 0 each read would see an empty text.
LStringParser::LStringParser(const char32_t *text) : LString(text), m_end(m_str.size()) {}

LStringParser::LStringParser(const LString &text) : LString(text), m_end(m_str.size()) {}

LStringParser::LStringParser(LString &&text) : LString(std::move(text)), m_end(m_str.size()) {}

// Position and range come along with the text, so OnModified isn't called: it would widen m_end to
// the whole text. The serial, the comment flag and the type-reading state stay the target's own.
LStringParser &LStringParser::operator=(const LStringParser &other) {
  if (this != &other) {
    m_str = other.m_str;
    m_index = other.m_index;
    m_begin = other.m_begin;
    m_end = other.m_end;
  }
  return *this;
}

LStringParser::~LStringParser() = default;

bool LStringParser::IsDelimiter(char32_t c) { return InTable(kDelimiterChars, c); }
bool LStringParser::IsPunctuation(char32_t c) { return InTable(kPunctuationChars, c); }

// The position is kept, not rewound: at 10, a new text of 20 characters leaves it at 10 and one of
// 4 moves it to 4. A caller that wants to read from the start sets m_index itself.
void LStringParser::OnModified() {
  m_begin = 0;
  m_end = m_str.size();
  if (m_index > m_end) m_index = m_end;
}

// The end is clamped before the start, so reversed or distant positions give an empty text, not an
// exception from substr. With m_end at 5, (3, 9) gives characters 3 and 4, and (7, 9) gives none.
LString LStringParser::Substring(uint64_t from, uint64_t to) const {
  const uint64_t limit = m_end < m_str.size() ? m_end : m_str.size();
  if (to > limit) to = limit;
  if (from > to) from = to;
  return LString(m_str.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
}

// True leaves the position on a character that is no space; false means the range is used up.
bool LStringParser::PassSpace() {
  while (m_index < m_end) {
    if (!IsCharSpace(m_str[m_index])) return true;
    ++m_index;
  }
  return false;
}

// The line feed is consumed before false is returned, so the position is then at the start of the
// next line. A carriage return is passed as an ordinary blank.
bool LStringParser::PassSpaceInLine() {
  while (m_index < m_end) {
    const char32_t c = m_str[m_index];
    if (!IsCharSpace(c)) return true;
    ++m_index;
    if (c == 10) return false;
  }
  return false;
}

// Expects the position on a character that is no space. The class of a word rests on its first
// character alone: "12ab" is one tokenNumber.
int LStringParser::PassToken() {
  const uint64_t s = m_index;
  const uint64_t end = m_end;
  const char32_t *text = m_str.data();
  const char32_t c = s < end ? text[s] : 0;
  if (IsWordChar(c)) {
    uint64_t i = s + 1;
    while (i < end && ContinuesWord(text[i])) ++i;
    m_index = i;
    return c >= U'0' && c <= U'9' ? tokenNumber : tokenWord;
  }
  if (!IsPunctuation(c)) {
    // At the end this still steps one past m_end; every later read treats that as the end.
    uint64_t i = s + 1;
    while (i < end) {
      const char32_t next = text[i];
      if (next < 33 || next > 127 || !IsDelimiter(next) || IsPunctuation(next)) break;
      ++i;
    }
    m_index = i;
    return tokenPunct;
  }
  // Only '<' and '>' begin a longer punctuation token.
  if (c != U'<' && c != U'>') {
    m_index = s + 1;
    return tokenPunct;
  }
  // Longest first, as the first match wins: with ">>" ahead of ">>=", the text ">>=" would split
  // into ">>" and "=".
  static const char32_t *const kPairs[] = {U">>=", U"<<=", U">>", U"<<", U"<=", U">="};
  for (const char32_t *pair : kPairs) {
    uint64_t i = 0;
    while (pair[i] != 0 && s + i < m_end && m_str[s + i] == pair[i]) ++i;
    if (pair[i] == 0) {
      m_index = s + i;
      return tokenPunct;
    }
  }
  m_index = s + 1;
  return tokenPunct;
}

// The text is copied into the caller's string, so unlike the view of NextTokenView it outlives a
// change to the parser's text.
int LStringParser::NextToken(LString &token) {
  if (!SkipSpace()) {
    token = LString();
    return tokenEnd;
  }
  const uint64_t s = m_index;
  const int cls = PassToken();
  token.Assign(TokenText(s, m_index));
  return cls;
}

int LStringParser::NextTokenView(std::u32string_view &token) {
  if (!SkipSpace()) {
    token = std::u32string_view();
    return tokenEnd;
  }
  const uint64_t s = m_index;
  const int cls = PassToken();
  // The token starts inside the range; only its end may have stepped past it.
  const uint64_t limit = m_end < m_str.size() ? m_end : m_str.size();
  const uint64_t e = m_index < limit ? m_index : limit;
  token = s < e ? std::u32string_view(m_str.data() + s, static_cast<size_t>(e - s)) : std::u32string_view();
  return cls;
}

std::u32string_view LStringParser::TokenText(uint64_t from, uint64_t to) const {
  // Bounded as Substring is: a token at the end may have stepped one past m_end.
  const uint64_t limit = m_end < m_str.size() ? m_end : m_str.size();
  if (to > limit) to = limit;
  if (from > to) from = to;
  return std::u32string_view(m_str).substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

// Compares whole tokens: asked for ">" at ">>" it fails, because PassToken reads both characters.
// On failure even the skipped white space is given back.
bool LStringParser::HasNextToken(const char32_t *token) {
  const uint64_t saved = m_index;
  // A token that cannot start here is told by its first character, with no token read.
  if (token != nullptr && *token != 0 && SkipSpace() && CurrentChar() == *token) {
    const uint64_t s = m_index;
    PassToken();
    if (TokenText(s, m_index) == std::u32string_view(token)) return true;
  }
  m_index = saved;
  return false;
}

// Looks at one character, not a token, so ">" does match at ">>" and leaves the second one. White
// space stays skipped even when nothing matches.
char32_t LStringParser::HasNextChars(const char32_t *chars) {
  if (!SkipSpace()) return 0;
  const char32_t c = CurrentChar();
  if (c == 0 || !InSet(chars, c)) return 0;
  ++m_index;
  return c;
}

// Skips no white space and knows no word ends: "in" matches at the start of "int". A null or empty
// text succeeds without moving.
bool LStringParser::HasNextString(const char32_t *text) {
  if (text == nullptr) return true;
  const uint64_t saved = m_index;
  for (; *text != 0; ++text) {
    if (m_index >= m_end || m_str[m_index] != *text) {
      m_index = saved;
      return false;
    }
    ++m_index;
  }
  return true;
}

// Stops just past the first occurrence. A failed search isn't undone: the position goes to the end
// of the range.
bool LStringParser::SeekString(const char32_t *text) {
  if (text == nullptr || *text == 0) return true;
  // Each try starts one character after the last, so overlapping beginnings are found: "aab" in
  // "aaab" fails at 0 and matches at 1.
  for (uint64_t start = m_index; start < m_end; ++start) {
    uint64_t i = 0;
    while (text[i] != 0 && start + i < m_end && m_str[start + i] == text[i]) ++i;
    if (text[i] == 0) {
      m_index = start + i;
      return true;
    }
  }
  if (m_index < m_end) m_index = m_end;
  return false;
}

// The terminator is consumed and returned but left out of `str`. When the range ends first, `str`
// gets the rest and the result is 0.
char32_t LStringParser::NextStringTermBy(LString &str, const std::function<bool(char32_t)> &isTerm) {
  const uint64_t s = m_index;
  while (m_index < m_end) {
    const char32_t c = m_str[m_index];
    if (isTerm(c)) {
      str = Substring(s, m_index);
      ++m_index;
      return c;
    }
    ++m_index;
  }
  str = Substring(s, m_end);
  return 0;
}

// One space ends one string, so from "a  b" with two blanks come "a", an empty string and "b".
char32_t LStringParser::NextStringTermBySpace(LString &str) {
  return NextStringTermBy(str, [](char32_t c) { return IsCharSpace(c); });
}

char32_t LStringParser::NextStringTermByChars(LString &str, const char32_t *chars) {
  return NextStringTermBy(str, [chars](char32_t c) { return InSet(chars, c); });
}

// "\r\n" counts as one line end and returns 10; without the second step its line feed would yield
// an extra empty line. A last line with no terminator returns 0, which tells it from an empty line
// in the middle.
char32_t LStringParser::NextLine(LString &line) {
  const char32_t r = NextStringTermByChars(line, U"\r\n");
  if (r == 13 && CurrentChar() == 10) {
    ++m_index;
    return 10;
  }
  return r;
}

// Starts after the opening character and leaves the closing or stop character unread. False means
// a stop character or the end of the range came first.
bool LStringParser::PassEnclosedString(char32_t chClose, const char32_t *stopChars) {
  if (m_index >= m_end) return false;
  const bool quoted = chClose == U'"' || chClose == U'\'';
  for (;;) {
    const char32_t c = m_str[m_index];
    if (c == chClose) return true;
    if (InSet(stopChars, c)) return false;
    // Within quotes the character after a backslash is passed untested, so \" doesn't close the
    // string and an escaped stop character doesn't end it.
    if (quoted && c == U'\\') {
      ++m_index;
      if (m_index >= m_end) return false;
    }
    ++m_index;
    if (m_index >= m_end) return false;
  }
}

// `str` excludes the closing character and keeps its escapes as written. On failure it holds what
// was passed, and the position stays where the scan stopped.
bool LStringParser::NextEnclosedString(LString &str, char32_t chClose, const char32_t *stopChars) {
  const uint64_t s = m_index;
  const bool found = PassEnclosedString(chClose, stopChars);
  str = Substring(s, m_index);
  if (found) ++m_index;
  return found;
}

// Returns the end character, consumed, or 0 on a cancel character, left unread, or at the end of
// the range.
char32_t LStringParser::PassToChars(const char32_t *endChars, const char32_t *cancelChars) {
  return PassToCharsAt(endChars, cancelChars, 0);
}

char32_t LStringParser::PassToCharsAt(const char32_t *endChars, const char32_t *cancelChars,
                                      uint32_t depth) {
  // Brackets nested past the limit end the skip rather than the stack.
  const uint32_t limit = MaxSorvathNestingDepth();
  if (depth >= limit) return 0;
  // The brackets open around the position, innermost last: each skips to its closing
  // character, and a '}' ends a parenthesis or a bracket left open, unread, for the one outside.
  struct Level {
    const char32_t *endChars;
    const char32_t *cancelChars;
    // Whether a word character ends or cancels the skip: else a word is passed untested.
    bool wordStops;
  };
  auto hasWordChar = [](const char32_t *chars) {
    for (; chars != nullptr && *chars != 0; ++chars) {
      if (IsWordChar(*chars) && !IsCharSpace(*chars)) return true;
    }
    return false;
  };
  // When a set holds a word character, the first character of each word is tested before the word
  // is passed; characters further inside a word are not.
  Level current{endChars, cancelChars, hasWordChar(endChars) || hasWordChar(cancelChars)};
  std::vector<Level> outer;
  while (SkipSpace()) {
    const char32_t *text = m_str.data();
    const uint64_t end = m_end;
    const char32_t c = text[m_index];
    if (!current.wordStops && IsWordChar(c)) {
      uint64_t i = m_index + 1;
      while (i < end && ContinuesWord(text[i])) ++i;
      m_index = i;
      continue;
    }
    // Tested ahead of quotes and brackets, so a caller can stop on one: PassStatement gets its '{'
    // back instead of having the block skipped.
    if (InSet(current.endChars, c)) {
      ++m_index;
      if (outer.empty()) return c;
      current = outer.back();
      outer.pop_back();
      continue;
    }
    // The position doesn't move, so the next round tests the same character against the level
    // outside. In "{ f(a }" the '}' first drops the open '(' and then closes the brace.
    if (InSet(current.cancelChars, c)) {
      if (outer.empty()) return 0;
      current = outer.back();
      outer.pop_back();
      continue;
    }
    if (c == U'"' || c == U'\'') {
      ++m_index;
      // An unclosed string gives up at the line end, so a missing quote can't swallow the lines
      // after it.
      if (PassEnclosedString(c, U"\r\n")) ++m_index;
    } else if (c == U'(' || c == U'[' || c == U'{') {
      ++m_index;
      // A bracket at the limit is passed over as one character, its inside read at this level.
      if (depth + outer.size() + 1 >= limit) continue;
      if (outer.capacity() == 0) outer.reserve(8);
      // The enclosing level is saved before `current` is replaced. With a limit of 3 and depth 0,
      // two brackets can be open at once; the third is passed as a plain character.
      outer.push_back(current);
      current = c == U'(' ? Level{U")", U"}", false} : c == U'[' ? Level{U"]", U"}", false} : Level{U"}", U"", false};
    } else if (c > 127 || !InTable(kDelimiterChars, c)) {
      // A word, read here: the most of what a skip passes.
      uint64_t i = m_index + 1;
      while (i < end && ContinuesWord(text[i])) ++i;
      m_index = i;
    } else if (!InTable(kPunctuationChars, c)) {
      // An operator's characters, read as PassToken reads them: one token up to the next
      // blank, word or punctuation.
      uint64_t i = m_index + 1;
      while (i < end) {
        const char32_t next = text[i];
        if (next < 33 || next > 127 || !InTable(kDelimiterChars, next) || InTable(kPunctuationChars, next)) break;
        ++i;
      }
      m_index = i;
    } else if (c != U'<' && c != U'>') {
      ++m_index;
    } else {
      PassToken();
    }
  }
  return 0;
}

// A ';' inside parentheses doesn't end the statement, as PassToChars goes through them as a level.
// For "if (a) { b; }" the first skip returns '{' and the second runs to the matching '}'.
char32_t LStringParser::PassStatement() {
  const char32_t r = PassToChars(U";{", nullptr);
  if (r == U'{') return PassToChars(U"}", nullptr);
  return r;
}

LString LStringParser::GetFileName() const { return LString(); }

// Callers have to allow for null: this base class has no directory to give.
std::shared_ptr<LDirectory> LStringParser::GetDirectory() const { return nullptr; }

// A length of 0 means zero-terminated, so `src` then needs a terminator. With a length given,
// zeros within it are escaped as \0.
LString LStringParser::EscapeString(const char32_t *src, size_t length) {
  if (src == nullptr) return LString();
  if (length == 0) {
    while (src[length] != 0) ++length;
  }
  static const char32_t kHex[] = U"0123456789ABCDEF";
  std::u32string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    const char32_t c = src[i];
    switch (c) {
      case 0: out += U"\\0"; break;
      case 7: out += U"\\a"; break;
      case 8: out += U"\\b"; break;
      case 9: out += U"\\t"; break;
      case 10: out += U"\\n"; break;
      case 11: out += U"\\v"; break;
      case 12: out += U"\\f"; break;
      case 13: out += U"\\r"; break;
      case U'"':
      case U'\'':
      case U'\\':
        out += U'\\';
        out += c;
        break;
      default:
        // Read as signed: codes of 0x80000000 and above are escaped by their low byte.
        if (static_cast<int32_t>(c) < 32) {
          out += U"\\x";
          // Two digits, high half first: code 27 gives 1 and 11, written \x1B.
          out += kHex[(c >> 4) & 15];
          out += kHex[c & 15];
        } else {
          out += c;
        }
    }
  }
  return LString(std::move(out));
}

// Takes its length as EscapeString does. An escape never writes more characters than it reads, so
// the reserve of `length` is enough.
LString LStringParser::UnescapeString(const char32_t *src, size_t length) {
  if (src == nullptr) return LString();
  if (length == 0) {
    while (src[length] != 0) ++length;
  }
  auto hexValue = [](char32_t c) -> int {
    if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
    if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A' + 10);
    if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a' + 10);
    return -1;
  };
  std::u32string out;
  out.reserve(length);
  size_t i = 0;
  while (i < length) {
    const char32_t c = src[i++];
    if (c != U'\\') {
      out += c;
      continue;
    }
    // A lone backslash at the end has nothing to escape and is kept.
    if (i >= length) {
      out += U'\\';
      break;
    }
    const char32_t e = src[i];
    if (e == U'x' || e == U'X') {
      ++i;
      // Takes every hex digit that follows, with no fixed count: \x4A is 4 * 16 + 10 = 74.
      uint32_t value = 0;
      while (i < length && hexValue(src[i]) >= 0) value = value * 16 + hexValue(src[i++]);
      out += static_cast<char32_t>(value);
    } else if (e >= U'0' && e <= U'7') {
      // Octal, likewise without a digit limit: \101 is 64 + 1 = 65, and \0 gives the character 0
      // that EscapeString wrote.
      uint32_t value = 0;
      while (i < length && src[i] >= U'0' && src[i] <= U'7') value = value * 8 + (src[i++] - U'0');
      out += static_cast<char32_t>(value);
    } else {
      ++i;
      switch (e) {
        case U'a': out += char32_t(7); break;
        case U'b': out += char32_t(8); break;
        case U't': out += char32_t(9); break;
        case U'n': out += char32_t(10); break;
        case U'v': out += char32_t(11); break;
        case U'f': out += char32_t(12); break;
        case U'r': out += char32_t(13); break;
        case U'?':
        case U'\\':
        case U'"':
        case U'\'':
          out += e;
          break;
        default:
          // An unknown escape keeps its backslash, so "\q" comes out unchanged.
          out += U'\\';
          out += e;
      }
    }
  }
  return LString(std::move(out));
}

}  // namespace Sorvath
