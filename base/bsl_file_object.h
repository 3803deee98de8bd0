// The base library's abstract file: a byte stream with a position that can be read,
// written, measured, positioned and cut, guarded by a recursive lock of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "base/bsl_object.h"

class EWideString;

class BSLFileObject : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(BSLFileObject)

 public:
  // Open flags of the file services.
  static constexpr std::uint32_t kOpenCreate = 1;
  static constexpr std::uint32_t kOpenRead = 2;
  static constexpr std::uint32_t kOpenWrite = 4;

  // Seek origins.
  static constexpr int kSeekBegin = 0;
  static constexpr int kSeekCurrent = 1;
  static constexpr int kSeekEnd = 2;

  BSLFileObject() = default;
  ~BSLFileObject() override;
  BSLFileObject(const BSLFileObject&) = delete;
  BSLFileObject& operator=(const BSLFileObject&) = delete;

  // A new, independently owned file object on the same data, or null.
  virtual BSLFileObject* Duplicate() = 0;
  virtual std::uint64_t Read(void* buffer, std::uint64_t count) = 0;
  virtual std::uint64_t Write(const void* data, std::uint64_t count) = 0;
  virtual std::uint64_t GetLength() = 0;
  virtual std::uint64_t Seek(std::int64_t offset, int origin) = 0;
  virtual std::uint64_t GetPosition() = 0;
  // Makes the position the end of the file: 0 on success, another code on failure.
  virtual int SetEndOfFile();
  virtual std::uint64_t GetLargeLength();
  virtual std::uint64_t LargeSeek(std::int64_t offset, int origin);
  virtual std::uint64_t GetLargePosition();
  // A new owned file object for another file (path relative to this one), or null.
  virtual BSLFileObject* OpenFile(const wchar_t* path, std::uint32_t flags);

  // Writes an unsigned 32-bit count of UTF-16 units, then the units (little-endian; code
  // points from U+10000 as surrogate pairs). False when a write was short or a code point
  // lies above U+10FFFF (then nothing is written).
  bool WriteWideString(const EWideString& text);
  // The same for `length` characters at `chars`, with no string to make first.
  bool WriteWideChars(const wchar_t* chars, std::uint32_t length);
  // The units of that form without the count, stored at `out` (room for 4 bytes a
  // character): the bytes stored, or kNotUnicode for a code point above U+10FFFF (or more
  // units than the count can hold).
  static constexpr std::size_t kNotUnicode = ~std::size_t{0};
  static std::size_t StoreWideUnits(const wchar_t* chars, std::uint32_t length, std::uint8_t* out);
  // Reads what WriteWideString writes: a u32 count n, then n units. A high surrogate followed
  // by a low one joins into one code point; any other unit is taken as it is. False (out
  // unchanged) when the count cannot be read, fewer than 2n bytes are left before the end of
  // the file, or the units cannot be read.
  bool ReadWideString(EWideString& out);
  // The same after the count: n units, checked against the bytes left before reading.
  bool ReadWideStringUnits(std::uint32_t count, EWideString& out);

  // Callers may hold the lock around a sequence of calls.
  void Lock() { lock_.lock(); }
  void Unlock() { lock_.unlock(); }
  std::recursive_mutex& GetLock() { return lock_; }

  std::uint32_t GetOpenFlags() const { return openFlags_; }

 protected:
  // Where a seek from `position` in a file of `length` bytes lands: before the start clamps to
  // 0; past the largest position, or from an unknown origin, the position stays.
  static std::uint64_t SeekTarget(std::uint64_t position, std::uint64_t length, std::int64_t offset, int origin);
  std::recursive_mutex lock_;
  std::uint32_t openFlags_ = 0;
};
