/*
 * Adds script-source scanning to the wide string stream: stepping over tokens, quoted text,
 * bracketed groups and whole terms. The scanners share one cursor, position_, which they move
 * forward through text_ up to length_. PassTerm steps over an opener and lets SkipToCharacter find
 * the matching closer, which in turn uses SkipQuoted so that brackets inside quotes do not count.
 * Both skippers stop on the character they seek, and the caller steps past it.
 */
#include "script/runtime/source/bvs_source_stream.h"

#include <cstring>
#include <cwchar>
#include <new>
#include <vector>

BSL_IMPLEMENT_RUNTIME_CLASS(BVSSourceStream, "BVSSourceStream", EStreamWideString)

const std::uint32_t BVSSourceStream::kDelimiterSet[4] = {0xFFFFFFFFu, 0x7C00FFFFu, 0x78000000u,
                                                         0xF8000001u};
const std::uint32_t BVSSourceStream::kSingleSet[4] = {0x00000000u, 0x58001384u, 0x28000000u,
                                                      0x28000000u};

void BVSSourceStream::SetStandardClasses() {
  // Each stream has its own copy of the class tables, so they can differ between streams and are
  // copied along with the text.
  std::memcpy(delimiters_, kDelimiterSet, sizeof delimiters_);
  std::memcpy(symbols_, kSingleSet, sizeof symbols_);
}

BVSSourceStream::BVSSourceStream() { SetStandardClasses(); }

BVSSourceStream::BVSSourceStream(const wchar_t* text) {
  SetStandardClasses();
  if (text != nullptr) {
    const auto n = static_cast<std::uint32_t>(std::wcslen(text));
    AssignChars(text, n, GrowthFor(n));
  }
}

BVSSourceStream::BVSSourceStream(const BVSSourceStream& other) : EStreamWideString() {
  if (other.GetRawText() != nullptr) AssignChars(other.GetText(), other.GetLength(), other.GetLength() + 1);
  // The cursor is copied too, so a duplicate goes on scanning from the same place.
  position_ = other.position_;
  std::memcpy(delimiters_, other.delimiters_, sizeof delimiters_);
  std::memcpy(symbols_, other.symbols_, sizeof symbols_);
}

BVSSourceStream::~BVSSourceStream() = default;

BVSSourceStream& BVSSourceStream::operator=(const BVSSourceStream& other) {
  if (&other == this) return *this;
  // An empty source only needs the length reset when a buffer exists here; with no buffer the text
  // is already empty.
  if (other.GetLength() == 0 && text_ != nullptr) {
    SetLength(0);
  } else if (other.GetLength() != 0 && ReserveBuffer(other.GetLength() + 1)) {
    std::memcpy(text_, other.GetText(), other.GetLength() * sizeof(wchar_t));
    length_ = other.GetLength();
    text_[length_] = 0;
  }
  position_ = other.position_;
  std::memcpy(delimiters_, other.delimiters_, sizeof delimiters_);
  std::memcpy(symbols_, other.symbols_, sizeof symbols_);
  return *this;
}

BVSSourceStream& BVSSourceStream::operator=(const wchar_t* text) {
  // Assigning the stream's own buffer to itself leaves the text alone and only rewinds the cursor.
  if (text != text_ || text == nullptr) {
    const std::uint32_t n = text == nullptr ? 0 : static_cast<std::uint32_t>(std::wcslen(text));
    if (n == 0) {
      if (text_ != nullptr) SetLength(0);
    } else {
      AssignChars(text, n, GrowthFor(n));
    }
  }
  position_ = 0;
  return *this;
}

bool BVSSourceStream::ReserveBuffer(std::uint32_t n) {
  if (Reserve(n)) return true;
  // A failed reservation also gives up the old buffer, so the previous text does not survive it.
  ReleaseBuffer();
  return false;
}

BVSSourceStream* BVSSourceStream::Duplicate() const {
  return new (std::nothrow) BVSSourceStream(*this);
}

void BVSSourceStream::SkipQuoted(wchar_t quote, int flags) {
  // Backslash escapes hold for double quotes regardless of the flags; the flag turns them off for
  // single quotes only.
  const bool escapes = !(quote == L'\'' && (flags & kNoEscapeInSingleQuote) != 0);
  while (position_ < length_) {
    const wchar_t c = text_[position_];
    if (c == quote) return;
    // The extra step jumps over the escaped character, so an escaped quote does not end the text.
    // A backslash in the last place counts as an ordinary character.
    if (escapes && c == L'\\' && position_ + 1 < length_) ++position_;
    ++position_;
  }
}

namespace {
wchar_t ClosingOf(wchar_t c) {
  switch (c) {
    case L'(': return L')';
    case L'[': return L']';
    case L'{': return L'}';
    default: return 0;
  }
}
}  // namespace

void BVSSourceStream::SkipToCharacter(wchar_t c, int flags) {
  // A plain scan takes the first match, with no regard for quotes or nesting.
  if ((flags & kPlainScan) != 0) {
    while (position_ < length_ && text_[position_] != c) ++position_;
    return;
  }
  if (c == L'"' || c == L'\'') {
    SkipQuoted(c, flags);
    return;
  }
  // Groups nest: a stack of closers instead of recursion keeps deeply nested text safe.
  std::vector<wchar_t> closers;
  while (position_ < length_) {
    const wchar_t d = text_[position_];
    // The innermost closer is tested first, and c ends the scan only when no group is open.
    // Seeking ')' in "a(b)c)", the one at index 3 closes the inner group and the scan stops at
    // index 5. A closer of another kind is passed as plain text.
    if (d == (closers.empty() ? c : closers.back())) {
      if (closers.empty()) return;
      closers.pop_back();
      ++position_;
      continue;
    }
    ++position_;
    if (d == L'"' || d == L'\'') {
      SkipQuoted(d, flags);
      // SkipQuoted stops on the closing quote, which would open a new quoted text if it were not
      // passed here.
      if (position_ < length_) ++position_;
    } else if (const wchar_t close = ClosingOf(d); close != 0) {
      closers.push_back(close);
    }
  }
}

void BVSSourceStream::PassToken(int* tokenClass) {
  // Lookahead past the end reads as 0, which matches none of the operators below.
  auto at = [this](std::uint32_t k) -> wchar_t {
    return position_ + k < length_ ? text_[position_ + k] : 0;
  };
  auto take = [&](std::uint32_t n) {
    position_ += n;
    if (tokenClass != nullptr) *tokenClass = kTokenSymbol;
  };
  const wchar_t c = at(0);
  if (position_ < length_) {
    if (c == L'<' || c == L'>') {
      if (at(1) == L'=') return take(2);
      // Longer operators win: ">>=" takes 3 characters and ">>" takes 2, while "<>" gives up only
      // its "<" because the second character differs.
      if (at(1) == c) return take(at(2) == L'=' ? 3 : 2);
      return take(1);
    }
    if (c == L':' && at(1) == L':') return take(at(2) == L'=' ? 3 : 2);
    if (c == L'.' && at(1) == L'*') return take(2);
    if (c == L'-' && at(1) == L'>') return take(at(2) == L'*' ? 3 : 2);
  }
  // Everything else, including the end of the text, is left to the base class.
  EStreamWideString::PassToken(tokenClass);
}

// A quoted text or bracketed group counts as one term, anything else as one token: from the start
// of "(a,b)+c" the cursor ends on the "+".
void BVSSourceStream::PassTerm(int flags) {
  const wchar_t c = PeekChar();
  wchar_t close = 0;
  if (c == L'"' || c == L'\'') {
    close = c;
  } else {
    close = ClosingOf(c);
  }
  if (close == 0) {
    PassToken(nullptr);
    return;
  }
  ++position_;
  // The plain-scan flag is removed because it would stop at the first closer, even one belonging
  // to an inner group.
  SkipToCharacter(close, flags & ~kPlainScan);
  // An unclosed group leaves the cursor at the end of the text, where there is no closer to pass.
  if (position_ < length_) ++position_;
}
