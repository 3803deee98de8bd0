// The script text cursor: a wide string with a read position whose token rules make quoted
// texts, bracketed groups and the script language's compound operators ('<<=', '->*', '::=')
// single units. Every String value and every compiler source text is one.
#pragma once

#include <cstdint>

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
  // Copies text (room length + 1), position and character sets.
  BVSSourceStream(const BVSSourceStream& other);
  ~BVSSourceStream() override;

  BVSSourceStream& operator=(const BVSSourceStream& other);
  // Takes the characters (null: empty); position returns to 0 in every case.
  BVSSourceStream& operator=(const wchar_t* text);
  // Takes n characters, none of them zero, as operator=(const wchar_t*) takes a text of that
  // length, without measuring it again.
  void AssignLine(const wchar_t* text, std::uint32_t n);

  // Room for n characters and the terminator, keeping the text. When storage cannot be had
  // the stream is left without a buffer, capacity and length 0; false then.
  bool ReserveBuffer(std::uint32_t n);
  // Every growth of the text: its storage counts against the script heap, so a text past
  // the heap limit cannot be had (false, the text as it was).
  bool Reserve(std::uint32_t n) override;
  void FreeBuffer() { ReleaseBuffer(); }
  // A new stream owned by the caller: same text, position and sets; null when out of memory.
  BVSSourceStream* Duplicate() const;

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
  void PassToken(int* tokenClass = nullptr) override;
  void PassTerm() override { PassTerm(0); }
  void PassTerm(int flags);

  // The standard character sets, as four words each, lowest character first.
  static const std::uint32_t kDelimiterSet[4];
  static const std::uint32_t kSingleSet[4];

 private:
  void SetStandardClasses();
  // From the character after an opening quote, to the closing quote (not passed).
  void SkipQuoted(wchar_t quote, int flags);

  // Bytes of the script heap this text holds (its storage as last reserved).
  std::uint64_t heapCharged_ = 0;
};
