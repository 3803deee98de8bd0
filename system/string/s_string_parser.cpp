/*
 * Walks a position over UTF-16 text and cuts lines, words, tokens, terms and numbers out of it.
 * Movers such as PassToken and SeekChar advance the position; the readers note a start, call a
 * mover and let Range copy what lies between. Bracketed terms and delimiter searches call each
 * other, one level deeper for each bracket. Numbers take two passes: ParseNumberPrefix looks ahead
 * and picks a type without moving, then a digit method consumes the text by that type. The text
 * pointer refers to the parser's own string or to attached text, so loading must renew pointer and
 * length together.
 */
#include "system/string/s_string_parser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/decimal_real.h"
#include "system/file/s_byte_buffer.h"
#include "system/file/s_file_interface.h"
#include "system/string/text_encoding.h"

BSL_IMPLEMENT_RUNTIME_CLASS(SSystem::SStringParser, "SSystem::SStringParser", BSLObject)

namespace SSystem {

namespace {

// Bit 0: punctuation, bit 1: special mark, for units below 0x80.
struct ClassTable {
  // The table covers units below 0x80 only, so a caller must test that bound before indexing.
  uint8_t bits[128] = {};
  constexpr ClassTable() {
    // Control units and the space carry bit 0 as well, so a single bit test ends a word in
    // PassToken.
    for (int u = 0; u <= 0x20; ++u) bits[u] |= 1;
    bits[0x7F] |= 1;
    // The marks _, @ and ? are absent here and therefore count as parts of words.
    for (const char *p = "!#$%&()*+,-./:;<=>[\\]^{|}~\"'`"; *p != 0; ++p) bits[static_cast<int>(*p)] |= 1;
    // Each of these is also in the list above and so carries both bits. PassToken relies on this:
    // a value of exactly 1 means punctuation that may join a run.
    for (const char *p = "(),;<>[]{}\"'"; *p != 0; ++p) bits[static_cast<int>(*p)] |= 2;
  }
};
constexpr ClassTable kClasses;

bool InSet(const wchar_t *set, uint32_t u) {
  // A null set holds nothing. Unit 0 is never found either, because it ends the set.
  if (set == nullptr) return false;
  for (; *set != 0; ++set) {
    if (static_cast<uint32_t>(*set) == u) return true;
  }
  return false;
}

// Letters A to F get a value whatever the radix in use, so callers must bound the result
// themselves; other units give -1.
int32_t DigitValue(uint32_t u) {
  if (u >= '0' && u <= '9') return static_cast<int32_t>(u - '0');
  if (u >= 'A' && u <= 'F') return static_cast<int32_t>(u - 'A' + 10);
  if (u >= 'a' && u <= 'f') return static_cast<int32_t>(u - 'a' + 10);
  return -1;
}

bool IsDecimal(uint32_t u) { return u >= '0' && u <= '9'; }

// Folds ASCII letters only; other units compare as they are.
uint32_t FoldCase(uint32_t u) { return u >= 'a' && u <= 'z' ? u - 0x20 : u; }

// The radix letter that belongs to a radix, or 0.
uint32_t RadixLetter(int32_t radix) {
  // The whole type is compared, not its radix bits, so numberStyleHex and numberStyleOct match no
  // case and get no letter.
  switch (radix) {
    case 2: return 'B';
    case 8: return 'O';
    case 10: return 'T';
    case 16: return 'H';
    default: return 0;
  }
}

}  // namespace

bool SStringParser::IsPunctuationUnit(uint32_t u) { return u < 0x80 && (kClasses.bits[u] & 1) != 0; }
bool SStringParser::IsSpecialMarkUnit(uint32_t u) { return u < 0x80 && (kClasses.bits[u] & 2) != 0; }

SStringParser::~SStringParser() { FreeSourcePath(); }

void SStringParser::FreeSourcePath() {
  std::free(sourcePath_);
  sourcePath_ = nullptr;
}

void SStringParser::SetText(const SString &text) {
  // The copy must come first, because text_ has to point into the new contents of own_. Indexes
  // into the old text mean nothing afterwards, so position and mark restart.
  own_ = text;
  text_ = own_.GetText();
  length_ = own_.GetLength();
  position_ = 0;
  mark_ = 0;
}

void SStringParser::SetText(const wchar_t *text, int64_t length) {
  own_.AssignWide(text, length);
  text_ = own_.GetText();
  length_ = own_.GetLength();
  position_ = 0;
  mark_ = 0;
}

void SStringParser::SetText(SString &&text) {
  own_ = std::move(text);
  text_ = own_.GetText();
  length_ = own_.GetLength();
  position_ = 0;
  mark_ = 0;
}

void SStringParser::AttachText(const char16_t *text, uint64_t length) {
  own_.SetNull();
  text_ = text;
  // Null text gets length 0, so the tests against the length stop before the pointer is read.
  length_ = text != nullptr ? length : 0;
  position_ = 0;
  mark_ = 0;
}

SString SStringParser::Range(uint64_t start, uint64_t end) const {
  SString out;
  // The position can be set beyond the text, so the end is cut to the length before it is compared
  // with the start.
  end = std::min(end, length_);
  if (start < end) {
    const uint64_t n = end - start;
    // A range of UINT32_MAX units or more gives a null string, not a shortened one.
    if (n <= UINT32_MAX - 1) out.AssignUTF16(text_ + start, static_cast<int64_t>(n));
  }
  return out;
}

int32_t SStringParser::LoadTextFile(const wchar_t *path, int32_t code) {
  SFileInterface *file = SSystem::OpenFile(path, 0x12);
  // When the file cannot be opened, the old text, position and source path all stay.
  if (file == nullptr) return 1;
  const int32_t result = LoadTextStream(file, code);
  SetSourcePath(path);
  // The file opened above belongs to this method, while a stream handed directly to LoadTextStream
  // stays with its caller.
  delete file;
  return result;
}

void SStringParser::SetSourcePath(const wchar_t *path) {
  FreeSourcePath();
  if (path == nullptr) return;
  const uint32_t n = WideTextLength(path);
  sourcePath_ = static_cast<wchar_t *>(std::malloc((static_cast<size_t>(n) + 1) * sizeof(wchar_t)));
  // If the allocation fails, the path stays null and the text simply has no name.
  if (sourcePath_ != nullptr) {
    std::memcpy(sourcePath_, path, n * sizeof(wchar_t));
    sourcePath_[n] = 0;
  }
}

int32_t SStringParser::LoadTextStream(SFileInterface *file, int32_t code) {
  SByteBuffer bytes;
  bytes.LoadTextFromStream(file, -1);
  // Stands in for a missing buffer, so that detection and decoding get a pointer that is not null.
  static const uint8_t kNothing = 0;
  const uint8_t *data = bytes.items != nullptr ? bytes.items : &kNothing;
  if (code == -1) code = DetectTextEncoding(data, bytes.count);
  // Reached when detection gave no answer either: the bytes are then read as UTF-8.
  if (code == -1) code = kEncodingUTF8;
  own_.DecodeText(code, data, bytes.count);
  text_ = own_.GetText();
  length_ = own_.GetLength();
  position_ = 0;
  mark_ = 0;
  return 0;
}

// There is a single mark, not a stack. MarkIndex, GetMarkedString, FormatString and the loading
// methods overwrite it, so a saved index lasts only until one of them runs.
uint64_t SStringParser::SaveIndex() { return mark_ = position_; }
uint64_t SStringParser::RestoreIndex() { return position_ = mark_; }
uint64_t SStringParser::MarkIndex() { return mark_ = position_; }

SString SStringParser::GetSubString(uint64_t start, int64_t count) const {
  if (start >= length_) return SString();
  // The count is compared with what is left, not added to the start first, so a huge count cannot
  // overflow. With length 10, start 7 and count 5, 5 exceeds 3 and the end becomes 10.
  const uint64_t end = count < 0 || static_cast<uint64_t>(count) > length_ - start
                           ? length_
                           : start + static_cast<uint64_t>(count);
  return Range(start, end);
}

SString SStringParser::GetMarkedString() {
  SString out = GetStringFrom(mark_);
  // The mark moves even when the result is null, so successive calls return adjoining pieces.
  mark_ = position_;
  return out;
}

SString SStringParser::GetStringFrom(uint64_t start) const {
  if (start < length_ && start < position_) return Range(start, position_);
  return SString();
}

int64_t SStringParser::GetLinePosition(uint64_t index, uint64_t *lineStart) const {
  const uint64_t n = std::min(index, length_);
  int64_t line = 1;
  uint64_t start = 0;
  for (uint64_t i = 0; i < n; ++i) {
    const char16_t u = text_[i];
    if (u == 0x0A) {
      ++line;
      start = i + 1;
    } else if (u == 0x0D) {
      // CR LF is one break: the LF is stepped over here, or it would count as a second line.
      if (i + 1 < n && text_[i + 1] == 0x0A) ++i;
      ++line;
      start = i + 1;
    }
  }
  if (lineStart != nullptr) *lineStart = start;
  return line;
}

int64_t SStringParser::GetLineAt(SString &line, uint64_t &index) const {
  uint64_t start = 0;
  const int64_t number = GetLinePosition(index, &start);
  uint64_t end = start;
  while (end < length_ && text_[end] != 0x0D && text_[end] != 0x0A) ++end;
  // Takes the break into the line: two units for CR LF, one for a lone CR or LF, none at the end
  // of the text.
  if (end < length_) end += (text_[end] == 0x0D && end + 1 < length_ && text_[end + 1] == 0x0A) ? 2 : 1;
  line = Range(start, end);
  // For the text ab, LF, cd and index 4 the line starts at 3, so the column is 2.
  index = index - start + 1;
  return number;
}

// Line breaks are white space here too, so this crosses lines. The result tells whether a unit is
// left to read, which callers check before they index the text.
bool SStringParser::PassSpace() {
  while (position_ < length_ && IsSpaceUnit(text_[position_])) ++position_;
  return position_ < length_;
}

uint32_t SStringParser::PassLine() {
  for (uint64_t i = position_; i < length_; ++i) {
    if (text_[i] == 0x0A) {
      position_ = i + 1;
      return kBreakLF;
    }
    if (text_[i] == 0x0D) {
      // The pair must be tested before the lone CR, or the LF would be left behind as an extra
      // empty line.
      if (i + 1 < length_ && text_[i + 1] == 0x0A) {
        position_ = i + 2;
        return kBreakCRLF;
      }
      position_ = i + 1;
      return kBreakCR;
    }
  }
  // The last line has no break, which the result 0 reports. The maximum keeps a position already
  // beyond the text from moving back.
  position_ = std::max(position_, length_);
  return 0;
}

uint64_t SStringParser::PassToSpace() {
  while (position_ < length_ && !IsSpaceUnit(text_[position_])) ++position_;
  return position_;
}

// Stops on the target without passing it, or at the end of the text if there is none; callers then
// test which of the two happened.
void SStringParser::SeekChar(wchar_t c, uint32_t flags) {
  const uint32_t target = static_cast<uint32_t>(c);
  // A backslash escapes only while a quote is sought, and each kind of quote has its own flag to
  // switch that off. For other targets it is an ordinary unit.
  const bool escapes = (target == '"' && (flags & ctrlNoEscInDQuote) == 0) ||
                       (target == '\'' && (flags & ctrlNoEscInQuote) == 0);
  uint64_t p = position_;
  while (p < length_) {
    const char16_t u = text_[p];
    if (escapes && u == '\\') {
      // Skips the backslash and the unit after it, so an escaped quote does not end the search. A
      // backslash as the last unit stops at the length, not one beyond it.
      p = p + 2 > length_ ? length_ : p + 2;
      continue;
    }
    if (u == target) break;
    ++p;
  }
  position_ = std::max(p, position_);
}

// Passes one token from exactly the position: a single special mark, a run of other punctuation,
// or a word. The text +=(3.5 gives +=, then (, then 3, the point and 5 apart. White space is not
// skipped first; one such unit is passed and reported as tokenInvalid.
int32_t SStringParser::PassToken() {
  if (position_ >= length_) return tokenInvalid;
  const uint32_t u = text_[position_++];
  if (IsSpaceUnit(u)) return tokenInvalid;
  if (u < 0x80 && (kClasses.bits[u] & 2) != 0) return tokenSpecialMark;
  if (u < 0x80 && (kClasses.bits[u] & 1) != 0) {
    while (position_ < length_) {
      const uint32_t v = text_[position_];
      // The test against 0x20 is needed because white space also has the value 1 in the table and
      // would otherwise join the run.
      if (v >= 0x80 || v <= 0x20 || (kClasses.bits[v] & 3) != 1) break;
      ++position_;
    }
    return tokenPunctuation;
  }
  while (position_ < length_) {
    const uint32_t v = text_[position_];
    if (v < 0x80 && (kClasses.bits[v] & 1) != 0) break;
    ++position_;
  }
  return tokenNormal;
}

int32_t SStringParser::PassTerm(uint32_t flags) { return PassTermAt(flags, 0); }

// Passes a quoted string, a bracketed group or a single token. The result is the closing unit for
// the first two and a token type for the last; 0 stands for a missing closer, the end of the text
// and a plain word alike.
int32_t SStringParser::PassTermAt(uint32_t flags, uint32_t depth) {
  if (!PassSpace()) return 0;
  const uint32_t u = text_[position_];
  if (u == '"' || u == '\'') {
    ++position_;
    SeekChar(static_cast<wchar_t>(u), flags);
    const wchar_t quote[2] = {static_cast<wchar_t>(u), 0};
    return HasNextChars(quote);
  }
  wchar_t closer = 0;
  if (u == '(') closer = L')';
  if (u == '[') closer = L']';
  if (u == '{') closer = L'}';
  // The depth bounds the recursion on deeply nested input. Beyond it the opener falls through to
  // PassToken, which takes it as one special mark.
  if (closer != 0 && depth < kMaxTermDepth) {
    ++position_;
    const wchar_t set[2] = {closer, 0};
    PassToDelimiterAt(set, flags, depth + 1);
    // The inner search stopped on the closer or at the end, so this passes the closer or returns
    // 0.
    return HasNextChars(set);
  }
  return PassToken();
}

wchar_t SStringParser::PassToDelimiter(const wchar_t *set, uint32_t flags) {
  return PassToDelimiterAt(set, flags, 0);
}

// Moves term by term, so delimiters inside quotes or brackets do not count: in f(a,b),c a search
// for the comma stops at index 6. Delimiters are looked for only where a term starts. The
// delimiter found is not passed.
wchar_t SStringParser::PassToDelimiterAt(const wchar_t *set, uint32_t flags, uint32_t depth) {
  for (;;) {
    if (!PassSpace()) return 0;
    const uint32_t u = text_[position_];
    if (InSet(set, u)) return static_cast<wchar_t>(u);
    // A unit is left at this point, so each turn moves the position by at least one and the loop
    // ends.
    PassTermAt(flags, depth);
  }
}

uint32_t SStringParser::ReadLine(SString &line) {
  const uint64_t start = position_;
  const uint32_t code = PassLine();
  // The range runs to the position after the break, so the line includes it.
  line = Range(start, position_);
  return code;
}

SString SStringParser::GetLine(uint32_t *breakCode) {
  SString line;
  const uint32_t code = ReadLine(line);
  if (breakCode != nullptr) *breakCode = code;
  return line;
}

bool SStringParser::ReadWord(SString &word) {
  if (!PassSpace()) {
    word.SetNull();
    return false;
  }
  const uint64_t start = position_;
  PassToSpace();
  word = Range(start, position_);
  return true;
}

SString SStringParser::GetWord() {
  SString word;
  ReadWord(word);
  return word;
}

wchar_t SStringParser::ReadToChar(SString &text, wchar_t c, uint32_t flags) {
  const uint64_t start = position_;
  SeekChar(c, flags);
  // The text excludes the target, and escapes stay in it as written, backslashes included.
  text = Range(start, position_);
  const wchar_t set[2] = {c, 0};
  return HasNextChars(set);
}

SString SStringParser::GetToChar(wchar_t c, uint32_t flags, wchar_t *found) {
  const uint64_t start = position_;
  SeekChar(c, flags);
  SString text = Range(start, position_);
  wchar_t result = 0;
  // Compares the unit directly, because HasNextChars skips white space first and would step over a
  // target that is itself white space, such as a tab.
  if (position_ < length_ && text_[position_] == static_cast<uint32_t>(c)) {
    ++position_;
    result = c;
  }
  if (found != nullptr) *found = result;
  return text;
}

int32_t SStringParser::ReadToken(SString &token) {
  if (!PassSpace()) {
    token.SetNull();
    return tokenInvalid;
  }
  const uint64_t start = position_;
  const int32_t type = PassToken();
  token = Range(start, position_);
  return type;
}

SString SStringParser::GetToken(int32_t *type) {
  SString token;
  const int32_t t = ReadToken(token);
  if (type != nullptr) *type = t;
  return token;
}

bool SStringParser::ReadQuotableString(SString &text, uint32_t flags) {
  const wchar_t quote = HasNextChars(L"\"'");
  // The opening quote is already passed and the same mark must close the string. An empty or
  // unclosed string still returns true; false means only that no text was left.
  if (quote != 0) {
    ReadToChar(text, quote, flags);
    return true;
  }
  return ReadWord(text);
}

SString SStringParser::GetQuotableString(uint32_t flags) {
  const wchar_t quote = HasNextChars(L"\"'");
  if (quote != 0) return GetToChar(quote, flags);
  return GetWord();
}

bool SStringParser::ReadTerm(SString &term, uint32_t flags) {
  if (!PassSpace()) {
    term.SetNull();
    return false;
  }
  const uint64_t start = position_;
  PassTerm(flags);
  // Quotes and brackets stay in the term, unlike in ReadQuotableString, which drops the quotes.
  term = Range(start, position_);
  return true;
}

SString SStringParser::GetTerm(uint32_t flags) {
  SString term;
  ReadTerm(term, flags);
  return term;
}

wchar_t SStringParser::ReadToDelimiter(SString &text, const wchar_t *set, uint32_t flags) {
  if (!PassSpace()) {
    text.SetNull();
    return 0;
  }
  const uint64_t start = position_;
  PassToDelimiter(set, flags);
  // Leading white space was skipped, but white space before the delimiter stays in the text.
  text = Range(start, position_);
  // Passes the delimiter, so the next call starts on the following field.
  return HasNextChars(set);
}

SString SStringParser::GetToDelimiter(const wchar_t *set, uint32_t flags, wchar_t *delimiter) {
  SString text;
  const wchar_t found = ReadToDelimiter(text, set, flags);
  if (delimiter != nullptr) *delimiter = found;
  return text;
}

// Passes the unit when it is in the set. Otherwise only the skipped white space is consumed, and
// the position rests on the unit that did not match.
wchar_t SStringParser::HasNextChars(const wchar_t *set) {
  if (!PassSpace()) return 0;
  const uint32_t u = text_[position_];
  if (!InSet(set, u)) return 0;
  ++position_;
  return static_cast<wchar_t>(u);
}

// Compares plain units with no regard to where a word ends, so int also matches the start of
// integer; HasNextToken compares a whole token instead. Null or empty text matches. After a
// mismatch the skipped white space stays passed.
bool SStringParser::HasNextString(const wchar_t *text) {
  PassSpace();
  uint64_t p = position_;
  for (const wchar_t *t = text; t != nullptr && *t != 0; ++t, ++p) {
    if (p >= length_ || text_[p] != static_cast<uint32_t>(*t)) return false;
  }
  position_ = std::max(p, position_);
  return true;
}

bool SStringParser::HasNextStringNoCase(const wchar_t *text) {
  PassSpace();
  uint64_t p = position_;
  for (const wchar_t *t = text; t != nullptr && *t != 0; ++t, ++p) {
    if (p >= length_ || FoldCase(text_[p]) != FoldCase(static_cast<uint32_t>(*t))) return false;
  }
  position_ = std::max(p, position_);
  return true;
}

bool SStringParser::HasNextToken(const wchar_t *text) {
  const uint64_t save = position_;
  SString token = GetToken();
  const uint32_t n = WideTextLength(text);
  bool equal = token.GetLength() == n;
  for (uint32_t i = 0; equal && i < n; ++i) equal = token.GetText()[i] == static_cast<uint32_t>(text[i]);
  // Unlike the other tests, a mismatch puts the position back before the white space as well.
  if (!equal) position_ = save;
  return equal;
}

bool SStringParser::SeekString(const wchar_t *text) {
  const uint32_t n = WideTextLength(text);
  if (n == 0 || length_ < n) return false;
  const uint32_t first = static_cast<uint32_t>(text[0]);
  // The bound keeps the whole candidate inside the text, so the inner loop needs no length test.
  for (uint64_t p = position_; p + n <= length_; ++p) {
    if (text_[p] != first) continue;
    uint32_t i = 1;
    while (i < n && text_[p + i] == static_cast<uint32_t>(text[i])) ++i;
    if (i == n) {
      position_ = p;
      return true;
    }
  }
  return false;
}

void SStringParser::Assign(const SStringParser &other) {
  if (&other == this) return;
  // The other parser owns its text exactly when its pointer is that of its own string.
  if (other.text_ != nullptr && other.text_ == other.own_.GetText()) {
    SetText(other.own_);
    // Must follow SetText, which sets the position to 0.
    position_ = other.position_;
  } else if (other.text_ != nullptr) {
    own_.SetNull();
    text_ = nullptr;
    // With length 0 whatever position is kept counts as the end, so no reader touches the null
    // text.
    length_ = 0;
    position_ = other.position_;
    mark_ = 0;
  } else {
    own_.SetNull();
    text_ = nullptr;
    length_ = other.length_;
    position_ = other.position_;
    mark_ = other.mark_;
  }
}

// Numbers.

int32_t SStringParser::ParseNumberPrefix(uint32_t flags) {
  const uint64_t save = position_;
  // The work sits in a lambda so that each early return still passes through the one line that
  // restores the position.
  const int32_t type = [&]() -> int32_t {
    if (!PassSpace()) return numberInvalid;
    uint32_t u = text_[position_];
    if (u == '+' || u == '-') {
      ++position_;
      // White space may stand between sign and digits, as in - 5; the digit methods allow the
      // same.
      if (!PassSpace()) return numberInvalid;
      u = text_[position_];
    }
    // A number must start with a decimal digit, even a hexadecimal one: 0FFH is a number, FFH is
    // not.
    if (!IsDecimal(u)) return numberInvalid;
    const bool cStyle = (flags & ctrlCStyleNumber) != 0;
    int32_t result = 0;
    if (cStyle && u == '0') {
      if (position_ + 1 < length_ && (text_[position_ + 1] == 'x' || text_[position_ + 1] == 'X')) {
        return numberStyleHex;
      }
      result = numberStyleOct;
    }
    int32_t largest = DigitValue(u);
    // Holds the last unit that belongs to the number, which decides the radix. B is both a digit
    // and a postfix: 101B ends in B and is binary, while in 1BH the H comes last and makes it
    // hexadecimal.
    uint32_t last = u;
    bool real = false;
    for (uint64_t i = position_ + 1; i < length_; ++i) {
      const uint32_t v = text_[i];
      // Tested before the digit value, because E would otherwise count as a hexadecimal digit.
      // Numbers starting with 0x have already returned.
      if (cStyle && (v == 'E' || v == 'e')) return numberFlagReal;
      const int32_t d = DigitValue(v);
      if (d >= 0) {
        largest = std::max(largest, d);
        last = v;
        continue;
      }
      if (v == '.') {
        if (real) break;
        real = true;
        last = v;
        continue;
      }
      const uint32_t folded = FoldCase(v);
      if (folded == 'B' || folded == 'H' || folded == 'O' || folded == 'T') last = v;
      break;
    }
    if (cStyle) {
      if (real) return numberFlagReal;
      // A leading 0 means octal only if the digits allow it: 017 stays octal, 089 becomes decimal.
      if (result == numberStyleOct && largest > 7) result = 0;
    }
    if ((flags & ctrlNoRadixPostfix) == 0) {
      switch (FoldCase(last)) {
        case 'H': result = numberRadix16; break;
        case 'O': result = numberRadix8; break;
        case 'T': result = numberRadix10; break;
        case 'B': result = numberRadix2; break;
        default: break;
      }
    }
    // The flag lies outside the radix mask, so both facts fit in one value: 0.8H gives 0x210.
    return real ? result + numberFlagReal : result;
  }();
  position_ = save;
  return type;
}

// Consumes the digits that fit the radix of the type and stops at the first that does not. 0FFH
// with type 16 gives 255 and also passes the H.
int64_t SStringParser::ParseIntegerDigits(int32_t type) {
  int32_t radix = type & numberRadixMask;
  if (radix == 0) radix = 10;
  if (!PassSpace()) return 0;
  uint32_t u = text_[position_++];
  bool negative = false;
  if (u == '+' || u == '-') {
    negative = u == '-';
    if (!PassSpace()) return 0;
    u = text_[position_++];
  }
  int32_t first = DigitValue(u);
  if (first < 0 || (first > 9 && radix != 16)) return 0;
  // Only the C style has the x. In 0x1F the 0 is read, the x passed, and the rest gives 31.
  if (type == numberStyleHex && u == '0' && position_ < length_ &&
      (text_[position_] == 'x' || text_[position_] == 'X')) {
    ++position_;
  }
  // Accumulates unsigned, so too many digits wrap modulo 2 to the 64th instead of being undefined
  // signed overflow.
  uint64_t value = static_cast<uint64_t>(first);
  const int32_t decimalLimit = std::min(radix, 10);
  while (position_ < length_) {
    const uint32_t v = text_[position_];
    const int32_t d = DigitValue(v);
    if (radix == 16) {
      if (d < 0) break;
    } else if (!IsDecimal(v) || d >= decimalLimit) {
      break;
    }
    value = value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(d);
    ++position_;
  }
  const uint32_t letter = RadixLetter(type);
  // The postfix is part of the number; left in place, it would be read as the next word.
  if (letter != 0 && position_ < length_ && FoldCase(text_[position_]) == letter) ++position_;
  return static_cast<int64_t>(negative ? 0 - value : value);
}

// A real number is read only up to its point: 1.5 gives 1 and leaves the position on the point,
// and the type tells the caller so. With numberInvalid the position has not moved.
int64_t SStringParser::ParseInteger(int32_t *type, uint32_t flags) {
  const int32_t t = ParseNumberPrefix(flags);
  if (type != nullptr) *type = t;
  if (t == numberInvalid) return 0;
  return ParseIntegerDigits(t);
}

double SStringParser::ParseRealDigits(int32_t type) {
  int32_t radix = type & numberRadixMask;
  if (radix == 0) radix = 10;
  if (!PassSpace()) return 0.0;
  uint32_t u = text_[position_++];
  double sign = 1.0;
  if (u == '+' || u == '-') {
    sign = u == '-' ? -1.0 : 1.0;
    if (!PassSpace()) return 0.0 * sign;
    u = text_[position_];
    if (!IsDecimal(u)) return 0.0 * sign;
    ++position_;
  } else if (!IsDecimal(u)) {
    return 0.0;
  }
  if (type == numberStyleHex && u == '0' && position_ < length_ &&
      (text_[position_] == 'x' || text_[position_] == 'X')) {
    ++position_;
  }
  // The subtraction is enough here, because only a decimal digit gets this far, even in radix 16.
  double value = u - '0';
  bool point = false;
  double scale = 1.0;
  const int32_t decimalLimit = std::min(radix, 10);
  // Decimal text gives the nearest double to all its digits, not a sum of rounded parts.
  DecimalDigits decimal;
  // Decimal digits are collected as text and converted once at the end; the running value serves
  // the other radices only.
  if (radix == 10) decimal.Add(u, false);
  while (position_ < length_) {
    const uint32_t v = text_[position_];
    if (v == '.') {
      if (point) break;
      point = true;
      ++position_;
      continue;
    }
    const int32_t d = DigitValue(v);
    if (radix == 16) {
      if (d < 0) break;
    } else if (!IsDecimal(v) || d >= decimalLimit) {
      break;
    }
    if (radix == 10) {
      decimal.Add(v, point);
    } else if (point) {
      // Each digit after the point weighs one radix step less: in 0.8H the scale becomes 1/16 and
      // the value 0.5.
      scale /= radix;
      value += d * scale;
    } else {
      value = value * radix + d;
    }
    ++position_;
  }
  int32_t exponent = 0;
  bool negativeExponent = false;
  // In radix 16 E is a digit and was consumed above, so no exponent is possible there.
  if (radix != 16 && position_ < length_ && (text_[position_] == 'E' || text_[position_] == 'e')) {
    ++position_;
    if (position_ < length_ && (text_[position_] == '-' || text_[position_] == '+')) {
      negativeExponent = text_[position_] == '-';
      ++position_;
    }
    while (position_ < length_ && IsDecimal(text_[position_])) {
      // The exponent stops growing once it reaches 100000, so it stays below 1000000 and cannot
      // overflow. The remaining digits are still passed.
      if (exponent < 100000) exponent = exponent * 10 + static_cast<int32_t>(text_[position_] - '0');
      ++position_;
    }
  }
  if (radix == 10) {
    value = decimal.Value(negativeExponent ? -exponent : exponent);
  } else if (exponent != 0) {
    // The exponent is a power of ten in the binary and octal radices too.
    const double power = std::pow(10.0, exponent);
    value = negativeExponent ? value / power : value * power;
  }
  // The real flag has to be removed first, or a type such as 0x210 would match no letter.
  const uint32_t letter = RadixLetter(type & ~numberFlagReal);
  if (letter != 0 && position_ < length_ && FoldCase(text_[position_]) == letter) ++position_;
  return value * sign;
}

double SStringParser::ParseReal(int32_t *type, uint32_t flags) {
  const int32_t t = ParseNumberPrefix(flags);
  if (type != nullptr) *type = t;
  if (t == numberInvalid) return 0.0;
  return ParseRealDigits(t);
}

}  // namespace SSystem
