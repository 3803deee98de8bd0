// The engine's file streams: the Array and Dictionary file members reach files only through
// these hooks. None is installed in this system, so every hook gives no stream; tests and
// other hosts install their own.
#pragma once

#include <cstdint>

#include "rxs2/core/rxs_string.h"

namespace RXS {

class TextReadStream {
 public:
  // The whole text (maximum 0) or at most `maximum` units.
  virtual tRXSString Read(uint32_t maximum) = 0;
  // Closes and deletes the stream.
  virtual void Destruct() = 0;

 protected:
  virtual ~TextReadStream() = default;
};

class TextWriteStream {
 public:
  virtual void Write(const tRXSString &text) = 0;
  virtual void Destruct() = 0;

 protected:
  virtual ~TextWriteStream() = default;
};

class BinaryStream {
 public:
  static constexpr int kSeekSet = 0, kSeekCurrent = 1, kSeekEnd = 2;

  virtual uint64_t Seek(int64_t offset, int origin) = 0;
  virtual uint32_t Read(void *buffer, uint32_t length) = 0;
  virtual uint32_t Write(const void *buffer, uint32_t length) = 0;
  virtual uint64_t GetSize() = 0;
  virtual void Destruct() = 0;

 protected:
  virtual ~BinaryStream() = default;
};

struct tRXSStreamHooks {
  TextReadStream *(*TextRead)(const tRXSString &name, const tRXSString &mode) = nullptr;
  TextWriteStream *(*TextWrite)(const tRXSString &name, const tRXSString &mode) = nullptr;
  BinaryStream *(*BinaryRead)(const tRXSString &name, const tRXSString &mode) = nullptr;
  BinaryStream *(*BinaryWrite)(const tRXSString &name, const tRXSString &mode) = nullptr;
};

void InstallStreamHooks(const tRXSStreamHooks &hooks);

// Null when no hook is installed or the hook cannot open the stream.
TextReadStream *CreateTextReadStream(const tRXSString &name, const tRXSString &mode);
TextWriteStream *CreateTextWriteStream(const tRXSString &name, const tRXSString &mode);
BinaryStream *CreateBinaryReadStream(const tRXSString &name, const tRXSString &mode);
BinaryStream *CreateBinaryWriteStream(const tRXSString &name, const tRXSString &mode);

}  // namespace RXS
