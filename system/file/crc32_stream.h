// Stream filters that pass every read or write through to another stream and keep a CRC-32
// and an exclusive-or check over exactly the bytes transferred. The archive reader and
// writer put one between an entry and its decoder or encoder.
#pragma once

#include <cstdint>

#include "system/file/crc32_context.h"
#include "system/file/s_input_stream.h"
#include "system/file/s_output_stream.h"

namespace MovenaCL {

class CRC32InputStream : public SSystem::SInputStream, public CRC32Context, public XOR32Context {
  BSL_DECLARE_RUNTIME_CLASS(CRC32InputStream)

 public:
  // The inner stream is not owned.
  explicit CRC32InputStream(SSystem::SInputStream *inner = nullptr) : inner_(inner) {}
  uint64_t Read(void *buffer, uint64_t count) override;

  SSystem::SInputStream *GetInnerStream() const { return inner_; }
  void SetInnerStream(SSystem::SInputStream *inner) { inner_ = inner; }

 private:
  SSystem::SInputStream *inner_;
};

class CRC32OutputStream : public SSystem::SOutputStream, public CRC32Context, public XOR32Context {
  BSL_DECLARE_RUNTIME_CLASS(CRC32OutputStream)

 public:
  explicit CRC32OutputStream(SSystem::SOutputStream *inner = nullptr) : inner_(inner) {}
  // The checks cover only the bytes the inner stream accepted.
  uint64_t Write(const void *buffer, uint64_t count) override;

  SSystem::SOutputStream *GetInnerStream() const { return inner_; }
  void SetInnerStream(SSystem::SOutputStream *inner) { inner_ = inner; }

 private:
  SSystem::SOutputStream *inner_;
};

}  // namespace MovenaCL
