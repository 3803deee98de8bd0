// A token read from a source stream the way EStreamWideString::GetToken reads it, without a
// heap string for the common short token: the compiler reads every word of a program this
// way, and a string made and dropped per word was a fifth of its time in the allocator.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <memory>

#include "base/e_wide_string.h"
#include "lindrel/compiler/front/hot_cold.h"
#include "lindrel/runtime/source/bvs_source_stream.h"

class BVSCompilerToken {
 public:
  BVSCompilerToken() { short_[0] = 0; }
  // Reads the next token (spaces passed first); the class goes to *tokenClass as GetToken
  // gives it (-1 when the text ended first, and the token is empty).
  explicit BVSCompilerToken(BVSSourceStream& stream, int* tokenClass = nullptr) { Read(stream, tokenClass); }
  BVSCompilerToken(const BVSCompilerToken&) = delete;
  BVSCompilerToken& operator=(const BVSCompilerToken&) = delete;

  void Read(BVSSourceStream& stream, int* tokenClass = nullptr) {
    if (stream.PassSpace()) {
      if (tokenClass != nullptr) *tokenClass = EStreamWideString::kTokenEnd;
      Assign(nullptr, 0);
      return;
    }
    const std::uint32_t start = stream.GetPosition();
    stream.PassToken(tokenClass);
    const std::uint32_t end = stream.GetPosition() < stream.GetLength() ? stream.GetPosition() : stream.GetLength();
    Assign(stream.GetText() + start, end > start ? end - start : 0);
  }

  // The characters, zero-terminated; never null.
  const wchar_t* GetText() const { return text_; }
  std::uint32_t GetLength() const { return length_; }
  // The token as a string, for the few paths that keep it.
  EWideString ToString() const { return EWideString::FromChars(text_, length_); }

  // Equality with a C text as EWideString's: null counts as the empty text.
  bool operator==(const wchar_t* text) const {
    if (text == nullptr) return length_ == 0;
    for (std::uint32_t i = 0; i < length_; ++i) {
      if (text[i] != text_[i] || text[i] == 0) return false;
    }
    return text[length_] == 0;
  }
  bool operator!=(const wchar_t* text) const { return !(*this == text); }

 private:
  static constexpr std::uint32_t kShortToken = 63;

  void Assign(const wchar_t* text, std::uint32_t length) {
    length_ = length;
    if (length <= kShortToken) {
      // A word is a few characters: a loop beats the library call.
      for (std::uint32_t i = 0; i < length; ++i) short_[i] = text[i];
      short_[length] = 0;
      text_ = short_;
    } else {
      AssignLong(text, length);
    }
  }
  // Out of line and cold, so that the reading of the common short token stays small enough to
  // be inlined where a token is read.
  LINDREL_COLD void AssignLong(const wchar_t* text, std::uint32_t length) {
    long_ = std::make_unique_for_overwrite<wchar_t[]>(std::size_t{length} + 1);
    std::copy(text, text + length, long_.get());
    long_[length] = 0;
    text_ = long_.get();
  }

  wchar_t short_[kShortToken + 1];  // NOLINT: filled up to the terminator by Assign
  // A long token's characters, zero-terminated: made and dropped with every token, an empty
  // pointer costs nothing until a token needs it.
  std::unique_ptr<wchar_t[]> long_;
  const wchar_t* text_ = short_;
  std::uint32_t length_ = 0;
};
