/*
 * Serves reads and writes from a byte buffer and a position that may lie past the buffer's end.
 * Changes stay in memory until the destructor copies them to the backing file, if there is one.
 * LoadWholeFile is the way in for existing contents: it fills a buffer that can then be given to
 * the constructor.
 */
#include "sorvath/stdlib/file/l_buffered_file.h"

#include <algorithm>
#include <cstring>

#include "sorvath/objects/sorvath_limits.h"

namespace Sorvath {

LBufferedFile::LBufferedFile(uint32_t flags, std::shared_ptr<LArrayBufStorage> buffer,
                             LDirectory *directory, const char32_t *path,
                             std::shared_ptr<LPureFile> file)
    : m_pBuffer(buffer ? std::move(buffer) : std::make_shared<LArrayBufStorage>()),
      m_pDirectory(directory),
      m_path(path),
      m_pFile(std::move(file)),
      m_flags(flags) {}

LBufferedFile::~LBufferedFile() {
  if (!m_modified || !m_pFile) return;
  // The order matters: after the write the position is the new end, and Truncate cuts there, so 4
  // bytes over a 10-byte file leave 4. An empty buffer cuts at 0.
  m_pFile->Seek(0);
  if (!m_pBuffer->empty()) m_pFile->Write(m_pBuffer->data(), m_pBuffer->size());
  m_pFile->Truncate();
}

uint64_t LBufferedFile::Read(void *buf, uint64_t bytes) {
  if ((m_flags & modeRead) == 0) return 0;
  const uint64_t length = m_pBuffer->size();
  if (m_position >= length) return 0;
  const uint64_t n = std::min(length - m_position, bytes);
  std::memcpy(buf, m_pBuffer->data() + m_position, n);
  m_position += n;
  return n;
}

uint64_t LBufferedFile::Write(const void *buf, uint64_t bytes) {
  if ((m_flags & modeWrite) == 0) return 0;
  // Tested before the sum, which could otherwise wrap to a small end and pass the size check.
  if (bytes > UINT64_MAX - m_position) return 0;
  const uint64_t end = m_position + bytes;
  if (end > m_pBuffer->size()) {
    if (end > MaxSorvathBufferBytes() || !m_pBuffer->Resize(end)) return 0;
  }
  if (bytes > 0) std::memcpy(m_pBuffer->data() + m_position, buf, bytes);
  m_position = end;
  m_modified = true;
  return bytes;
}

void LBufferedFile::Skip(int64_t bytes) {
  if (bytes >= 0) {
    m_position += static_cast<uint64_t>(bytes);
  } else {
    // Negated as unsigned, so the lowest int64_t does not overflow. From position 3, a skip of -5
    // stops at 0.
    const uint64_t back = 0 - static_cast<uint64_t>(bytes);
    m_position = back > m_position ? 0 : m_position - back;
  }
}

void LBufferedFile::Truncate() {
  if (m_position > MaxSorvathBufferBytes()) return;
  // A position past the end lengthens the buffer instead.
  m_pBuffer->Resize(m_position);
}

void LBufferedFile::LoadWholeFile(std::shared_ptr<LArrayBufStorage> &buffer,
                                  std::shared_ptr<LPureFile> &file) {
  if (!file) return;
  if (!buffer) buffer = std::make_shared<LArrayBufStorage>();
  const uint64_t limit = MaxSorvathSourceBytes();
  const int64_t length = file->GetLength();
  const bool known = length >= 0;
  uint64_t size = known ? std::min<uint64_t>(length, limit) : std::min<uint64_t>(1024, limit);
  buffer->resize(size, 0);
  uint64_t total = 0;
  for (;;) {
    if (total == size) {
      if (known) break;
      // A 3000-byte stream takes sizes 1024, 2048 and 4096, then is cut to 3000 below. At the
      // limit the size stays put, the next read asks for 0 bytes, and its 0 ends the loop.
      size = std::min(size * 2, limit);
      if (!buffer->Resize(size)) break;
    }
    const uint64_t n = file->Read(buffer->data() + total, size - total);
    if (n == 0) break;
    total += std::min(n, size - total);
  }
  buffer->Resize(total);
}

}  // namespace Sorvath
