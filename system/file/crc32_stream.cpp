#include "system/file/crc32_stream.h"

BSL_IMPLEMENT_RUNTIME_CLASS(MovenaCL::CRC32InputStream, "MovenaCL::CRC32InputStream",
                            SSystem::SInputStream)
BSL_IMPLEMENT_RUNTIME_CLASS(MovenaCL::CRC32OutputStream, "MovenaCL::CRC32OutputStream",
                            SSystem::SOutputStream)

namespace MovenaCL {

uint64_t CRC32InputStream::Read(void *buffer, uint64_t count) {
  if (inner_ == nullptr || count == 0) return 0;
  uint64_t got = inner_->Read(buffer, count);
  if (got == 0) return 0;
  if (got > count) got = count;  // a misbehaving stream never makes the checks read past the buffer
  UpdateCRC32(buffer, got);
  UpdateXOR32(buffer, got);
  return got;
}

uint64_t CRC32OutputStream::Write(const void *buffer, uint64_t count) {
  if (inner_ == nullptr || count == 0) return 0;
  uint64_t put = inner_->Write(buffer, count);
  if (put == 0) return 0;
  if (put > count) put = count;
  UpdateCRC32(buffer, put);
  UpdateXOR32(buffer, put);
  return put;
}

}  // namespace MovenaCL
