#include "base/e_stream_wide_string.h"

#include <algorithm>
#include <cstring>

#include "base/bsl_file_object.h"
#include "base/decimal_real.h"
#include "base/code_conversion.h"
#include "base/e_stream_buffer.h"
#include "base/text_encoding.h"

BSL_IMPLEMENT_RUNTIME_CLASS(EStreamWideString, "EStreamWideString", EWideString)

namespace {

// Controls, space, DEL and ASCII punctuation other than '?', '@' and '_' end a word.
constexpr std::uint32_t kDefaultDelimiters[4] = {0xFFFFFFFFu, 0x7C00FFFFu, 0x78000000u,
                                                 0xF8000001u};
// '"' '\'' '(' ')' ',' ';' '<' '>' '[' ']' '{' '}' are tokens by themselves.
constexpr std::uint32_t kDefaultSymbols[4] = {0x00000000u, 0x58001384u, 0x28000000u,
                                              0x28000000u};

// Texts above this size are not loaded: the 8-bit and wide strings count in 32 bits.
constexpr std::uint64_t kMaxLoadBytes = 0x7FFFFFFEull;

int DigitValue(std::uint32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return -1;
}

bool IsRadixLetter(std::uint32_t c) {
  switch (c) {
    case 'B': case 'H': case 'O': case 'T':
    case 'b': case 'h': case 'o': case 't':
      return true;
    default:
      return false;
  }
}

}  // namespace

EStreamWideString::EStreamWideString() {
  std::memcpy(delimiters_, kDefaultDelimiters, sizeof delimiters_);
  std::memcpy(symbols_, kDefaultSymbols, sizeof symbols_);
}

EStreamWideString::EStreamWideString(const wchar_t* text) : EStreamWideString() {
  if (text != nullptr) {
    const auto n = static_cast<std::uint32_t>(std::wcslen(text));
    AssignChars(text, n, GrowthFor(n));
  }
}

EStreamWideString::EStreamWideString(const EStreamWideString& other)
    : EWideString(other), position_(other.position_) {
  std::memcpy(delimiters_, other.delimiters_, sizeof delimiters_);
  std::memcpy(symbols_, other.symbols_, sizeof symbols_);
}

EStreamWideString::~EStreamWideString() = default;

EStreamWideString& EStreamWideString::operator=(const char* text) {
  if (text == nullptr) {
    SetLength(0);
  } else {
    AssignShiftJIS(text, static_cast<std::uint32_t>(std::strlen(text)));
  }
  position_ = 0;
  return *this;
}

void EStreamWideString::AssignShiftJIS(const char* bytes, std::uint32_t length) {
  const void* zero = std::memchr(bytes, 0, length);
  if (zero != nullptr) length = static_cast<std::uint32_t>(static_cast<const char*>(zero) - bytes);
  const std::uint32_t n = ShiftJISToWide(bytes, length, nullptr, 0);
  SetLength(0);
  if (!EnsureRoom(n, GrowthFor(n))) return;
  const std::uint32_t written = ShiftJISToWide(bytes, length, GetBuffer(), GetCapacity());
  SetLength(written);
}

void EStreamWideString::ResetText() {
  SetLength(0);
  if (capacity_ < 15) Reserve(15);
  if (GetBuffer() != nullptr) {
    GetBuffer()[0] = 0;
    SetLength(1);
  }
  position_ = 0;
}

const char* EStreamWideString::LoadEncodedText(const EString& text, int code) {
  return DecodeEncodedText(text.GetText(), text.GetLength(), code, *this);
}

int EStreamWideString::LoadTextData(BSLFileObject* file, const char* encodingName) {
  if (file == nullptr) return 0;
  const std::uint64_t pos = file->GetPosition();
  const std::uint64_t len = file->GetLength();
  EString bytes;
  if (len > pos) {
    const std::uint64_t rest = std::min(len - pos, kMaxLoadBytes);
    if (bytes.Reserve(static_cast<std::uint32_t>(rest) + 1)) {
      const std::uint64_t got = file->Read(bytes.GetBuffer(), rest);
      bytes.SetLength(static_cast<std::uint32_t>(std::min(got, rest)));
    }
  } else {
    // A stream of unknown length: collect 4,096-byte blocks until a short read.
    EStreamBuffer chain;
    std::uint8_t first[2];
    const std::uint64_t got = file->Read(first, 2);
    if (got != 0) chain.Write(first, static_cast<std::uint32_t>(std::min<std::uint64_t>(got, 2)));
    // A short first read ends nothing: a pipe may hand out less than was asked for.
    while (chain.GetTotal() <= kMaxLoadBytes - 4096) {
      std::uint8_t* room = chain.PutBuffer(4096);
      if (room == nullptr) break;
      const std::uint64_t n = file->Read(room, 4096);
      chain.CommitBuffer(static_cast<std::uint32_t>(std::min<std::uint64_t>(n, 4096)));
      if (n < 4096) break;
    }
    std::uint32_t size = 0;
    const std::uint8_t* joined = chain.GetContiguousBuffer(0, &size);
    if (joined != nullptr) bytes = EString::FromBytes(reinterpret_cast<const char*>(joined), size);
  }
  // Byte-order marks (when no name is given), the guess and the Shift-JIS fallback.
  DecodeTextData(bytes.GetText(), bytes.GetLength(), encodingName, *this);
  position_ = 0;
  return 0;
}

int EStreamWideString::LoadMultiByteText(BSLFileObject* file) {
  if (file == nullptr) return 1;
  const std::uint64_t pos = file->GetPosition();
  const std::uint64_t len = file->GetLength();
  const std::uint64_t rest = len > pos ? len - pos : 0;
  if (rest > kMaxLoadBytes) return 1;
  EString bytes;
  if (!bytes.Reserve(static_cast<std::uint32_t>(rest) + 1)) return 1;
  if (rest != 0 && file->Read(bytes.GetBuffer(), rest) < rest) return 1;
  bytes.SetLength(static_cast<std::uint32_t>(rest));
  AssignShiftJIS(bytes.GetText(), bytes.GetLength());
  position_ = 0;
  return 0;
}

int EStreamWideString::LoadWideText(BSLFileObject* file) {
  if (file == nullptr) return 1;
  const std::uint64_t pos = file->GetPosition();
  const std::uint64_t len = file->GetLength();
  const std::uint64_t count = len > pos ? (len - pos) / 4 : 0;
  if (count > kMaxLoadBytes / 4) return 1;
  const auto n = static_cast<std::uint32_t>(count);
  SetLength(0);
  if (!EnsureRoom(n, n)) return 1;
  const std::uint64_t got = n == 0 ? 0 : file->Read(GetBuffer(), std::uint64_t{n} * 4);
  // A short read keeps the whole characters that did arrive.
  SetLength(static_cast<std::uint32_t>(got / 4));
  position_ = 0;
  return got < std::uint64_t{n} * 4 ? 1 : 0;
}

bool EStreamWideString::PassSpace() {
  while (position_ < length_ && static_cast<std::uint32_t>(text_[position_]) <= 32) ++position_;
  return position_ >= length_;
}

bool EStreamWideString::PassLine() {
  const wchar_t* const text = text_;
  const std::uint32_t length = length_;
  std::uint32_t p = position_;
  while (p < length) {
    const wchar_t c = text[p++];
    if (c == L'\r') {
      if (p < length && text[p] == L'\n') ++p;
      break;
    }
    if (c == L'\n') {
      if (p < length && text[p] == L'\r') ++p;
      break;
    }
  }
  position_ = p;
  return p >= length;
}

void EStreamWideString::PassToSpace() {
  while (position_ < length_ && static_cast<std::uint32_t>(text_[position_]) > 32) ++position_;
}

void EStreamWideString::SkipToCharacter(wchar_t ch, int /*mode*/) {
  while (position_ < length_ && text_[position_] != ch) ++position_;
}

void EStreamWideString::PassToken(int* tokenClass) {
  if (position_ >= length_) {
    if (tokenClass != nullptr) *tokenClass = kTokenOperator;
    return;
  }
  const auto c = static_cast<std::uint32_t>(text_[position_++]);
  int cls;
  if (c > 127) {
    cls = kTokenWord;
  } else if (IsSymbol(c)) {
    if (tokenClass != nullptr) *tokenClass = kTokenSymbol;
    return;
  } else if (IsDelimiter(c)) {
    cls = kTokenOperator;
    while (position_ < length_) {
      const auto d = static_cast<std::uint32_t>(text_[position_]);
      if (d < 0x21 || d > 0x7E || !IsDelimiter(d) || IsSymbol(d)) break;
      ++position_;
    }
  } else {
    cls = kTokenWord;
  }
  if (cls == kTokenWord) {
    while (position_ < length_) {
      const auto d = static_cast<std::uint32_t>(text_[position_]);
      if (d <= 127 && IsDelimiter(d)) break;
      ++position_;
    }
  }
  if (tokenClass != nullptr) *tokenClass = cls;
}

void EStreamWideString::PassTerm() { PassToken(nullptr); }

EWideString EStreamWideString::GetWord() {
  PassSpace();
  const std::uint32_t start = position_;
  PassToSpace();
  return EWideString::FromChars(text_ + start, position_ - start);
}

EWideString EStreamWideString::GetToCharacter(wchar_t ch) {
  const std::uint32_t start = position_;
  SkipToCharacter(ch, 0);
  const std::uint32_t end = std::min(position_, length_);
  EWideString result =
      end > start ? EWideString::FromChars(text_ + start, end - start) : EWideString();
  if (position_ < length_) ++position_;
  return result;
}

EWideString EStreamWideString::GetToken(int* tokenClass) {
  if (PassSpace()) {
    if (tokenClass != nullptr) *tokenClass = kTokenEnd;
    return EWideString();
  }
  const std::uint32_t start = position_;
  PassToken(tokenClass);
  const std::uint32_t end = std::min(position_, length_);
  return EWideString::FromChars(text_ + start, end > start ? end - start : 0);
}

wchar_t EStreamWideString::HasNextChar(const wchar_t* list) {
  if (PassSpace() || list == nullptr) return 0;
  const wchar_t c = text_[position_];
  for (const wchar_t* p = list; *p != 0; ++p) {
    if (*p == c) {
      ++position_;
      return c;
    }
  }
  return 0;
}

bool EStreamWideString::HasNextToken(const wchar_t* text) {
  const std::uint32_t saved = position_;
  EWideString token = GetToken(nullptr);
  if (EWideString::Compare(token.GetText(), text) == 0) return true;
  position_ = saved;
  return false;
}

int EStreamWideString::GetNumberRadix() {
  const std::uint32_t saved = position_;
  auto fail = [&] {
    position_ = saved;
    return -1;
  };
  // Blanks up to the end are passed for good: the reader is left at the end.
  if (PassSpace()) return -1;
  auto c = static_cast<std::uint32_t>(text_[position_++]);
  if (c == '-' || c == '+') {
    if (PassSpace()) return fail();
    c = static_cast<std::uint32_t>(text_[position_++]);
  }
  if (c != '.' && !(c >= '0' && c <= '9')) return fail();

  int maxAll = -1;     // M
  int maxButLast = -1; // M'
  std::uint32_t last = 0;       // Z
  std::uint32_t terminator = 0; // T; 0 when the text ended
  bool dotSeen = false;
  bool onlyDot = true;
  std::uint32_t scanned = 0;
  for (;;) {
    const int v = DigitValue(c);
    if (c == '.') {
      if (dotSeen) {
        terminator = c;
        break;
      }
      dotSeen = true;
    } else if (v < 0) {
      terminator = c;
      break;
    } else {
      onlyDot = false;
    }
    maxButLast = maxAll;
    if (v >= 0) maxAll = std::max(maxAll, v);
    last = c;
    ++scanned;
    if (position_ >= length_) break;
    c = static_cast<std::uint32_t>(text_[position_++]);
  }
  position_ = saved;

  if (scanned == 1 && onlyDot) return -1;
  switch (terminator) {
    case 'O': case 'o':
      if (maxAll < 8) return 8;
      break;
    case 'T': case 't':
      if (maxAll < 10) return 10;
      break;
    case 'H': case 'h':
      return 16;
    default:
      break;
  }
  if (maxButLast <= 1 && (last == 'B' || last == 'b')) return 2;
  if (maxButLast >= 10 || !((last >= '0' && last <= '9') || last == '.')) return -1;
  return 0;
}

std::int64_t EStreamWideString::ReadLongInteger(int radix) {
  if (radix == 0) {
    radix = GetNumberRadix();
    if (radix == -1) return 0;
    if (radix == 0) radix = 10;
  } else if (radix < 0) {
    return 0;
  }
  if (PassSpace()) return 0;
  bool negative = false;
  wchar_t c = text_[position_];
  if (c == L'-' || c == L'+') {
    negative = c == L'-';
    ++position_;
    if (PassSpace()) return 0;
  }
  std::uint64_t n = 0;
  while (position_ < length_) {
    const int v = DigitValue(static_cast<std::uint32_t>(text_[position_]));
    if (v < 0 || v >= radix) break;
    n = n * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(v);
    ++position_;
  }
  if (position_ < length_ && IsRadixLetter(static_cast<std::uint32_t>(text_[position_]))) {
    ++position_;
  }
  return static_cast<std::int64_t>(negative ? 0 - n : n);
}

std::int32_t EStreamWideString::ReadInteger(int radix) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(ReadLongInteger(radix)));
}

double EStreamWideString::ReadRealNumber(int radix) {
  if (radix == 0) {
    radix = GetNumberRadix();
    if (radix == -1) return 0.0;
    if (radix == 0) radix = 10;
  } else if (radix < 0) {
    return 0.0;
  }
  if (PassSpace()) return 0.0;
  bool negative = false;
  wchar_t c = text_[position_];
  if (c == L'-' || c == L'+') {
    negative = c == L'-';
    ++position_;
    if (PassSpace()) return 0.0;
  }
  double value = 0.0;
  double weight = 1.0;
  bool fraction = false;
  // Decimal digits give the nearest double to all of them; a sum digit by digit is off in the
  // last place for many (0.999999 among them).
  DecimalDigits decimal;
  while (position_ < length_) {
    const auto ch = static_cast<std::uint32_t>(text_[position_]);
    if (ch == '.') {
      if (fraction) break;
      fraction = true;
      ++position_;
      continue;
    }
    const int v = DigitValue(ch);
    if (v < 0 || v >= radix) break;
    if (radix == 10) {
      decimal.Add(ch, fraction);
    } else if (fraction) {
      weight /= radix;
      value += v * weight;
    } else {
      value = value * radix + v;
    }
    ++position_;
  }
  if (radix == 10) value = decimal.Value();
  if (position_ < length_ && IsRadixLetter(static_cast<std::uint32_t>(text_[position_]))) {
    ++position_;
  }
  return negative ? -value : value;
}
