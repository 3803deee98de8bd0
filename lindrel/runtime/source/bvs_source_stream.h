// The script text cursor: a wide string with a read position whose token rules make quoted
// texts, bracketed groups and the script language's compound operators ('<<=', '->*', '::=')
// single units. Every String value and every compiler source text is one.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/e_stream_wide_string.h"

class BVSSourceStream final : public EStreamWideString {
  BSL_DECLARE_RUNTIME_CLASS(BVSSourceStream)

 public:
  // Flag bits of SkipToCharacter and PassTerm.
  static constexpr int kNoEscapeInSingleQuote = 0x2;
  static constexpr int kPlainScan = static_cast<int>(0x80000000u);

  BVSSourceStream();
  // Copies the text (room length + length/2 + 1); null gives an empty stream, no buffer.
  explicit BVSSourceStream(const wchar_t* text);
  // As the copying constructor, but reads the caller's text where it lies: a whole source
  // handed to the compiler is only read. The text must stay alive and unchanged while the
  // stream reads it; the first write copies it into storage of the stream's own.
  struct InPlace {};
  BVSSourceStream(const wchar_t* text, InPlace);
  // Copies text (room length + 1), position and character sets.
  BVSSourceStream(const BVSSourceStream& other);
  ~BVSSourceStream() override;

  BVSSourceStream& operator=(const BVSSourceStream& other);
  // Takes the characters (null: empty); position returns to 0 in every case.
  BVSSourceStream& operator=(const wchar_t* text);
  // Takes n characters, as operator=(const wchar_t*) takes a text of that length, without
  // measuring it again; a zero character among them is kept.
  void AssignLine(const wchar_t* text, std::uint32_t n);

  // Room for n characters and the terminator, keeping the text. When storage cannot be had
  // the stream is left without a buffer, capacity and length 0; false then.
  bool ReserveBuffer(std::uint32_t n);
  // Every growth of the text: its storage counts against the script heap, so a text past
  // the heap limit cannot be had (false, the text as it was).
  bool Reserve(std::uint32_t n) override;
  void FreeBuffer() { ReleaseBuffer(); }
  // As ReleaseBuffer (the text absent, no buffer), but storage of up to kParkedRoom
  // characters is put aside and taken back by the next growth instead of a new allocation:
  // a pooled String that is filled again needs no heap call.
  void ParkBuffer() {
    // The usual pooled String: room of its own that fits, nothing parked yet.
    if (capacity_ != 0 && capacity_ <= kParkedRoom && parked_ == nullptr) {
      parked_ = text_;
      parkedCapacity_ = capacity_;
      text_ = nullptr;
      length_ = capacity_ = 0;
      return;
    }
    ParkBufferSlow();
  }
  static constexpr std::uint32_t kParkedRoom = 256;
  // As AssignChars(s, n), for a stream without a text (a pooled String being filled): the
  // parked room that fits is taken back here as Reserve takes it, without the calls.
  void AssignIntoEmpty(const wchar_t* s, std::uint32_t n) {
    if (text_ == nullptr && parked_ != nullptr && s != nullptr && n <= parkedCapacity_) {
      TakeParkedRoomFor(s, n);
      return;
    }
    AssignChars(s, n);
  }
  // As operator=(s) of a text of n characters (not 0) on a stream without a text, when its
  // parked room holds them and `more` appended after them: the room taken back without the
  // calls. False, nothing changed, otherwise.
  bool AssignIntoParked(const wchar_t* s, std::uint32_t n, std::uint32_t more) {
    if (text_ != nullptr || parked_ == nullptr || s == nullptr || n == 0 ||
        std::uint64_t{n} + more >= parkedCapacity_) {
      return false;
    }
    TakeParkedRoomFor(s, n);
    position_ = 0;
    return true;
  }
  // AssignIntoParked(s, n, m) and then t's m characters appended (a zero character among them
  // kept), both into the parked room in one step. False, nothing changed, where they do not fit.
  bool AssignJoinedIntoParked(const wchar_t* s, std::uint32_t n, const wchar_t* t, std::uint32_t m) {
    if (text_ != nullptr || parked_ == nullptr || s == nullptr || n == 0 ||
        std::uint64_t{n} + m >= parkedCapacity_) {
      return false;
    }
    TakeParkedRoomFor(s, n);
    std::memcpy(text_ + n, t, m * sizeof(wchar_t));
    length_ = n + m;
    text_[length_] = 0;
    position_ = 0;
    return true;
  }
  // A new stream owned by the caller: same text, position and sets; null when out of memory.
  BVSSourceStream* Duplicate() const;
  // As operator= from `constant`, but reads its text where it lies: the caller vouches that
  // it stays alive and unchanged while this stream may read it (an image's constant, which
  // lives as long as the image). The first write copies it into storage of the stream's own
  // (the parked room when it fits).
  void ShareConstant(const BVSSourceStream& constant);
  // The storage to write the text in place (null without a text): a shared text is first
  // copied into storage of the stream's own.
  wchar_t* GetBuffer() {
    if (capacity_ == 0 && text_ != nullptr && !Reserve(length_)) return nullptr;
    return EStreamWideString::GetBuffer();
  }

  // Moves to the next c outside quoted texts and bracketed groups (or to the end).
  void SkipToCharacter(wchar_t c, int flags = 0) override;
  // Here so that a caller holding a source stream passes spaces without a call: the
  // compiler does it before nearly every token.
  bool PassSpace() override {
    const wchar_t* const text = text_;
    const std::uint32_t length = length_;
    std::uint32_t p = position_;
    while (p < length && static_cast<std::uint32_t>(text[p]) <= 32) ++p;
    position_ = p;
    return p >= length;
  }
  // Most tokens the compiler passes are words: passed here without a call, the rest by
  // PassOtherToken.
  void PassToken(int* tokenClass = nullptr) override {
    const wchar_t* const text = text_;
    const std::uint32_t length = length_;
    const std::uint32_t p = position_;
    if (p < length) {
      const auto c = static_cast<std::uint32_t>(text[p]);
      if (c > 127 || (((delimiters_[c >> 5] | symbols_[c >> 5] | kCompoundHeads[c >> 5]) >> (c & 31)) & 1) == 0) {
        PassWordFrom(p, tokenClass);
        return;
      }
    }
    PassOtherToken(tokenClass);
  }
  void PassTerm() override { PassTerm(0); }
  void PassTerm(int flags);

  // The standard character sets, as four words each, lowest character first.
  static const std::uint32_t kDelimiterSet[4];
  static const std::uint32_t kSingleSet[4];

 private:
  // The parked room becomes the text again, holding the n characters of s (the caller has
  // checked that they fit with their terminator).
  void TakeParkedRoomFor(const wchar_t* s, std::uint32_t n) {
    text_ = parked_;
    parked_ = nullptr;
    capacity_ = parkedCapacity_;
    std::memcpy(text_, s, n * sizeof(wchar_t));
    length_ = n;
    text_[n] = 0;
  }
  // Compound symbols start with one of these; a character in no class and none of them starts
  // a word, which most tokens are.
  static constexpr std::uint32_t kCompoundHeads[4] = {
      0, 1u << (L'-' - 32) | 1u << (L'.' - 32) | 1u << (L':' - 32) | 1u << (L'<' - 32) | 1u << (L'>' - 32), 0, 0};
  // PassToken past the end, at a symbol, a compound symbol or a run of delimiters.
  void PassOtherToken(int* tokenClass);
  // Passes the word whose first character stands at p (up to a delimiter).
  void PassWordFrom(std::uint32_t p, int* tokenClass) {
    // A pointer walk: one counter to step instead of two.
    const wchar_t* q = text_ + p + 1;
    const wchar_t* const end = text_ + length_;
    for (; q < end; ++q) {
      const auto d = static_cast<std::uint32_t>(*q);
      if (d <= 127 && TestBit(delimiters_, d)) break;
    }
    position_ = static_cast<std::uint32_t>(q - text_);
    if (tokenClass != nullptr) *tokenClass = kTokenWord;
  }
  void SetStandardClasses();
  // ParkBuffer's other cases: room already parked, none owned, or too much to keep.
  void ParkBufferSlow();
  // From the character after an opening quote, to the closing quote (not passed).
  void SkipQuoted(wchar_t quote, int flags);

  // Owned room for n characters that is not much larger than needed: an assignment copies
  // into it instead of reallocating, and a long text's storage is not kept for a short one.
  bool HasRoomFor(std::uint32_t n) const { return capacity_ >= n && capacity_ <= 2 * std::uint64_t{n} + 64; }

  // Bytes of the script heap this text holds (its storage as last reserved, parked or not).
  std::uint64_t heapCharged_ = 0;
  // Storage put aside by ParkBuffer (owned), with its capacity in characters.
  wchar_t* parked_ = nullptr;
  std::uint32_t parkedCapacity_ = 0;
};
