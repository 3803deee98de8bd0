// The small fields of an image record gathered in a block before they reach the file: the
// class records alone are thousands of words and names, each of which was a call through the
// file. Bytes reach the file in their order when the block is full and at Flush; a failed
// write is remembered and every later call answers false.
#pragma once

#include <cstddef>
#include <cstdint>

class BSLFileObject;
class EWideString;

class RecordBytes {
 public:
  explicit RecordBytes(BSLFileObject* file) : file_(file) {}
  RecordBytes(const RecordBytes&) = delete;
  RecordBytes& operator=(const RecordBytes&) = delete;

  bool U32(std::uint32_t value) {
    std::uint8_t* p = Room(4);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return !failed_;
  }
  bool U64(std::uint64_t value) {
    std::uint8_t* p = Room(8);
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return !failed_;
  }
  bool Bytes(const void* data, std::size_t count);
  // The file's wide-string form (a u32 unit count, then UTF-16 units). False, with nothing
  // added, for a code point above U+10FFFF.
  bool WideChars(const wchar_t* chars, std::uint32_t length);
  bool WideString(const EWideString& text);
  // A C text, null read as empty.
  bool Text(const wchar_t* text);
  // Sends what is gathered; false when this or an earlier write fell short.
  bool Flush();

 private:
  static constexpr std::size_t kBlock = 4096;

  // Room for a small field (at most kBlock bytes).
  std::uint8_t* Room(std::size_t count) {
    if (kBlock - used_ < count) Spill();
    std::uint8_t* p = block_ + used_;
    used_ += count;
    return p;
  }
  void Spill();

  BSLFileObject* file_;
  std::size_t used_ = 0;
  bool failed_ = false;
  std::uint8_t block_[kBlock];
};
