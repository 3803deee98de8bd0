/*
 * Keeps a text with a read position and moves that position over spaces, words, operators, quoted
 * texts and bracketed groups. The text is absent, borrowed (capacity_ 0, the storage belongs to
 * someone else) or owned, and one small owned buffer may be parked beside it for the next filling.
 * Growth goes through Reserve, which takes parked room back first and keeps heapCharged_ in step
 * with the script heap. The scans compare position_ with length_ before they read, so an unclosed
 * quote or group simply ends at the end of the text.
 */
#include "lindrel/runtime/source/bvs_source_stream.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <new>
#include <vector>

#include "base/heap_block.h"
#include "system/memory/script_heap.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSSourceStream, "BVSSourceStream", EStreamWideString)

const std::uint32_t BVSSourceStream::kDelimiterSet[4] = {0xFFFFFFFFu, 0x7C00FFFFu, 0x78000000u,
                                                         0xF8000001u};
const std::uint32_t BVSSourceStream::kSingleSet[4] = {0x00000000u, 0x58001384u, 0x28000000u,
                                                      0x28000000u};

void BVSSourceStream::SetStandardClasses() {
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

BVSSourceStream::BVSSourceStream(const wchar_t* text, InPlace) {
  SetStandardClasses();
  if (text != nullptr) AttachText(text, static_cast<std::uint32_t>(std::wcslen(text)));
}

// The parked room and the heap charge stay with `other`: this stream starts with neither and is
// charged for its own storage only.
BVSSourceStream::BVSSourceStream(const BVSSourceStream& other) : EStreamWideString() {
  if (other.GetRawText() != nullptr) AssignChars(other.GetText(), other.GetLength(), other.GetLength() + 1);
  position_ = other.position_;
  std::memcpy(delimiters_, other.delimiters_, sizeof delimiters_);
  std::memcpy(symbols_, other.symbols_, sizeof symbols_);
}

BVSSourceStream::~BVSSourceStream() {
  BSLHeap::Free(parked_);
  // One refund covers the text and the parked room alike, because parking never gives a charge
  // back.
  SSystem::RefundScriptHeap(heapCharged_);
}

void BVSSourceStream::ParkBufferSlow() {
  // Capacity 0 means a borrowed text or none, so there is no storage of its own to put aside.
  if (capacity_ == 0 || capacity_ > kParkedRoom) {
    ReleaseBuffer();
    return;
  }
  BSLHeap::Free(parked_);
  parked_ = text_;
  parkedCapacity_ = capacity_;
  text_ = nullptr;
  length_ = capacity_ = 0;
}

bool BVSSourceStream::Reserve(std::uint32_t n) {
  if (parked_ != nullptr) {
    wchar_t* const parked = parked_;
    parked_ = nullptr;
    if (text_ != nullptr && (capacity_ != 0 || n > parkedCapacity_)) {
      BSLHeap::Free(parked);  // a text was attached meanwhile: the parked room is not needed
    } else if (text_ != nullptr) {
      // A shared text that fits the parked room is copied into it, as the base copies a
      // borrowed text into new storage.
      const std::uint32_t keep = std::min(length_, parkedCapacity_);
      // The charge is left alone here too: it still stands for the parked room that now becomes
      // the text.
      std::memcpy(parked, text_, keep * sizeof(wchar_t));
      parked[keep] = 0;
      text_ = parked;
      capacity_ = parkedCapacity_;
      length_ = keep;
      return true;
    } else {
      // The heap charge of the parked room was never given back: it stays as it is.
      text_ = parked;
      capacity_ = parkedCapacity_;
      length_ = 0;
      text_[0] = 0;
      // Otherwise the room is too small: it is now the stream's empty text, and the base enlarges
      // it below.
      if (n <= capacity_) return true;
    }
  }
  // The size the base takes: n characters (at least one) and the terminator.
  const std::uint64_t units = std::max<std::uint32_t>(std::min<std::uint32_t>(n, UINT32_MAX - 1), 1);
  const std::uint64_t bytes = (units + 1) * sizeof(wchar_t);
  // Only the difference is charged, and before allocating, so the heap limit can refuse first.
  // With a 4-byte wchar_t, going from n = 50 (204 bytes) to n = 100 (404 bytes) charges 200 more.
  if (bytes > heapCharged_ &&
      !SSystem::ChargeScriptHeap(bytes - heapCharged_, SSystem::ScriptLanguage::kLindrel)) {
    return false;
  }
  if (!EStreamWideString::Reserve(n)) {
    if (bytes > heapCharged_) SSystem::RefundScriptHeap(bytes - heapCharged_);
    return false;
  }
  // Storage that became smaller is refunded only now: had the base failed, the old storage and its
  // full charge would still stand.
  if (bytes < heapCharged_) SSystem::RefundScriptHeap(heapCharged_ - bytes);
  heapCharged_ = bytes;
  return true;
}

BVSSourceStream& BVSSourceStream::operator=(const BVSSourceStream& other) {
  if (&other == this) return *this;
  if (other.GetLength() == 0 && text_ != nullptr) {
    // The storage is kept for the next text; a stream without a text stays without one when
    // `other` is empty.
    SetLength(0);
  } else if (other.GetLength() != 0 && (HasRoomFor(other.GetLength() + 1) || ReserveBuffer(other.GetLength() + 1))) {
    std::memcpy(text_, other.GetText(), other.GetLength() * sizeof(wchar_t));
    length_ = other.GetLength();
    text_[length_] = 0;
  }
  // Taken even when no room could be had. The position may then lie past length 0, which the scans
  // treat as the end.
  position_ = other.position_;
  std::memcpy(delimiters_, other.delimiters_, sizeof delimiters_);
  std::memcpy(symbols_, other.symbols_, sizeof symbols_);
  return *this;
}

BVSSourceStream& BVSSourceStream::operator=(const wchar_t* text) {
  // A stream assigned its own text is only rewound, as copying would read from the storage being
  // written.
  if (text != text_ || text == nullptr) {
    AssignLine(text, text == nullptr ? 0 : static_cast<std::uint32_t>(std::wcslen(text)));
  } else {
    position_ = 0;
  }
  return *this;
}

void BVSSourceStream::AssignLine(const wchar_t* text, std::uint32_t n) {
  if (n == 0) {
    if (text_ != nullptr) SetLength(0);
  } else {
    AssignChars(text, n, GrowthFor(n));
  }
  position_ = 0;
}

bool BVSSourceStream::ReserveBuffer(std::uint32_t n) {
  if (Reserve(n)) return true;
  ReleaseBuffer();
  return false;
}

void BVSSourceStream::ShareConstant(const BVSSourceStream& constant) {
  if (&constant == this) return;
  // The raw pointer keeps an absent text absent. The parked room is not touched, so Reserve can
  // still copy the constant into it at the first write.
  AttachText(constant.GetRawText(), constant.GetLength());
  position_ = constant.position_;
  std::memcpy(delimiters_, constant.delimiters_, sizeof delimiters_);
  std::memcpy(symbols_, constant.symbols_, sizeof symbols_);
}

BVSSourceStream* BVSSourceStream::Duplicate() const {
  return new (std::nothrow) BVSSourceStream(*this);
}

void BVSSourceStream::SkipQuoted(wchar_t quote, int flags) {
  const bool escapes = !(quote == L'\'' && (flags & kNoEscapeInSingleQuote) != 0);
  while (position_ < length_) {
    const wchar_t c = text_[position_];
    if (c == quote) return;
    // An escaped character is passed together with its backslash, so \" does not end the text. A
    // backslash that is the last character has no partner and is passed alone.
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
  if ((flags & kPlainScan) != 0) {
    while (position_ < length_ && text_[position_] != c) ++position_;
    return;
  }
  // For a quote the position is taken to be inside the quoted text already, so the next unescaped
  // one closes it.
  if (c == L'"' || c == L'\'') {
    SkipQuoted(c, flags);
    return;
  }
  // Groups nest: a stack of closers instead of recursion keeps deeply nested text safe.
  std::vector<wchar_t> closers;
  while (position_ < length_) {
    const wchar_t d = text_[position_];
    // Tested before the opening characters, so c may itself be a bracket. Looking for ',' in "f(a,
    // b), c", the '(' makes ')' the awaited character, the inner comma is passed, and the scan
    // stops at index 7. A closer that is not the awaited one is passed like any other character.
    if (d == (closers.empty() ? c : closers.back())) {
      if (closers.empty()) return;
      closers.pop_back();
      ++position_;
      continue;
    }
    ++position_;
    if (d == L'"' || d == L'\'') {
      SkipQuoted(d, flags);
      // SkipQuoted stops on the closing quote; left there, it would be read as the start of
      // another quoted text.
      if (position_ < length_) ++position_;
    } else if (const wchar_t close = ClosingOf(d); close != 0) {
      closers.push_back(close);
    }
  }
}

void BVSSourceStream::PassOtherToken(int* tokenClass) {
  // One pass over local copies, as for a word.
  const wchar_t* const text = text_;
  const std::uint32_t length = length_;
  std::uint32_t p = position_;
  if (p >= length) {
    if (tokenClass != nullptr) *tokenClass = kTokenOperator;
    return;
  }
  const auto c = static_cast<std::uint32_t>(text[p]);
  if (c <= 127 && (((delimiters_[c >> 5] | symbols_[c >> 5] | kCompoundHeads[c >> 5]) >> (c & 31)) & 1) != 0) {
    // Looking ahead past the end gives 0, which matches no operator character, so a text ending in
    // "<" is a symbol of length 1.
    const auto at = [&](std::uint32_t k) -> wchar_t { return p + k < length ? text[p + k] : 0; };
    std::uint32_t symbolLength = 0;
    // The longest form wins: "<<=" gives 3, "<<" and "<=" give 2, and "<>" gives 1 because its
    // characters differ.
    if (c == L'<' || c == L'>') {
      if (at(1) == L'=') {
        symbolLength = 2;
      } else if (at(1) == static_cast<wchar_t>(c)) {
        symbolLength = at(2) == L'=' ? 3 : 2;
      } else {
        symbolLength = 1;
      }
    } else if (c == L':' && at(1) == L':') {
      symbolLength = at(2) == L'=' ? 3 : 2;
    } else if (c == L'.' && at(1) == L'*') {
      symbolLength = 2;
    } else if (c == L'-' && at(1) == L'>') {
      symbolLength = at(2) == L'*' ? 3 : 2;
    } else if (IsSymbol(c)) {
      symbolLength = 1;
    }
    if (symbolLength != 0) {
      position_ = p + symbolLength;
      if (tokenClass != nullptr) *tokenClass = kTokenSymbol;
      return;
    }
    if (IsDelimiter(c)) {
      // The first character is taken whatever it is, so the position always advances. The run then
      // goes on over printable delimiters that are no single symbols: with the standard sets "+=("
      // passes "+=" and leaves the '('.
      ++p;
      while (p < length) {
        const auto d = static_cast<std::uint32_t>(text[p]);
        if (d < 0x21 || d > 0x7E || !TestBit(delimiters_, d) || TestBit(symbols_, d)) break;
        ++p;
      }
      position_ = p;
      if (tokenClass != nullptr) *tokenClass = kTokenOperator;
      return;
    }
  }
  // A character that may begin a compound but did not, and that this stream's sets hold neither as
  // symbol nor as delimiter, starts a word.
  PassWordFrom(p, tokenClass);
}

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
  // The opener must be passed first, or SkipToCharacter would count it as a nested group and look
  // for one closer too many. From the start of "(a[1])+b" the term ends at position 6, on the '+'.
  ++position_;
  // The caller's flags as they are: a plain scan finds the first closer, nesting and escapes
  // ignored.
  SkipToCharacter(close, flags);
  if (position_ < length_) ++position_;
}
