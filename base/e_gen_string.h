// The string template of the base library: a zero-terminated character buffer with a
// length and a capacity, kept in a heap block with the 16-byte size header.
// EString (8-bit, Shift-JIS) and EWideString (UTF-32) are its two instances; the member
// definitions are compiled once, for those two, in e_gen_string.cpp.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"
#include "base/small_block_allocated.h"

template <class Char, class Derived>
class EGenString : public BSLObject, public BSLSmallBlockAllocated {
 public:
  EGenString() = default;
  ~EGenString() override;
  EGenString(const EGenString&) = delete;
  EGenString& operator=(const EGenString&) = delete;

  // Room for max(n, 1) characters plus the terminator, keeping the text; the length never
  // changes (unless it exceeded the new room). A borrowed text is copied into an owned
  // buffer. False when the buffer could not be allocated (the string is then unchanged).
  virtual bool Reserve(std::uint32_t n);
  // Releases an owned buffer; text null, length and capacity 0.
  virtual void ReleaseBuffer();

  // The characters, zero-terminated; never null (an empty text when there is no buffer).
  const Char* GetText() const { return text_ ? text_ : EmptyText(); }
  // The buffer pointer itself, null when there is none.
  const Char* GetRawText() const { return text_; }
  std::uint32_t GetLength() const { return length_; }
  // Characters the owned buffer holds, terminator not counted; 0 = not owned.
  std::uint32_t GetCapacity() const { return capacity_; }
  bool IsEmpty() const { return length_ == 0; }
  Char GetAt(std::uint32_t i) const { return i < length_ ? text_[i] : Char(0); }
  Char operator[](std::uint32_t i) const { return GetAt(i); }

  // The owned buffer for writing up to GetCapacity() characters (null without one); end
  // the write with SetLength.
  Char* GetBuffer() { return capacity_ ? text_ : nullptr; }
  // Sets the length (at most the capacity) and stores the terminator after it.
  void SetLength(std::uint32_t n);

  // Replaces the text by n characters. Reserves `reserve` (at least n) characters when the
  // owned buffer is too small.
  void AssignChars(const Char* s, std::uint32_t n, std::uint32_t reserve) {
    // Most texts assigned are short names going into room already owned: copied here, without
    // a call. A source inside the buffer lies at or after its start, so a forward copy is
    // right for it too; nothing moves the buffer on this path.
    if (s != nullptr && n <= kInlineCopy && capacity_ != 0 && n <= capacity_) {
      for (std::uint32_t i = 0; i < n; ++i) text_[i] = s[i];
      length_ = n;
      text_[n] = Char(0);
      return;
    }
    AssignCharsGrowing(s, n, reserve);
  }
  void AssignChars(const Char* s, std::uint32_t n) { AssignChars(s, n, n); }
  // Appends n characters; on growth reserves L + L/2 + 1 for the new length L.
  void AppendChars(const Char* s, std::uint32_t n);
  void AppendChar(Char c) { AppendChars(&c, 1); }
  // Refers to text the string does not own (capacity 0); the first Reserve copies it.
  void AttachText(const Char* text, std::uint32_t length);

  // The growth reserve for a length: L + L/2 + 1, kept within 32 bits.
  static std::uint32_t GrowthFor(std::uint64_t length);

 protected:
  // In line: the usual GetText then needs no call for its rare side.
  static const Char* EmptyText() { return kEmptyText; }
  static constexpr Char kEmptyText[1] = {Char(0)};
  // The characters AssignChars copies inline into owned room.
  static constexpr std::uint32_t kInlineCopy = 16;
  // AssignChars when the owned room may not do: reserves first, and copies long texts by the
  // library call.
  void AssignCharsGrowing(const Char* s, std::uint32_t n, std::uint32_t reserve);
  // Reserves only when the text needs more room than the owned buffer has.
  bool EnsureRoom(std::uint32_t needed, std::uint32_t reserve);

  Char* text_ = nullptr;
  std::uint32_t length_ = 0;
  std::uint32_t capacity_ = 0;
};

class EString;
class EWideString;
extern template class EGenString<char, EString>;
extern template class EGenString<wchar_t, EWideString>;
