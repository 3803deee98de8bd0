/*
 * Wraps one POSIX descriptor, owned from construction and closed by the destructor. On a negative
 * descriptor the calls do nothing or return 0.
 */
#include "sorvath/stdlib/file/l_std_file.h"

#include <cerrno>

#include <unistd.h>

namespace Sorvath {

LStdFile::~LStdFile() {
  if (m_fd >= 0) close(m_fd);
}

// A signal that interrupts the call makes it run again. A short count goes back as it is.
uint64_t LStdFile::Read(void *buf, uint64_t bytes) {
  if (m_fd < 0) return 0;
  ssize_t n;
  do {
    n = read(m_fd, buf, bytes);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? 0 : static_cast<uint64_t>(n);
}

uint64_t LStdFile::Write(const void *buf, uint64_t bytes) {
  if (m_fd < 0) return 0;
  ssize_t n;
  do {
    n = write(m_fd, buf, bytes);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? 0 : static_cast<uint64_t>(n);
}

void LStdFile::Seek(int64_t pos) {
  if (m_fd >= 0) lseek(m_fd, pos, SEEK_SET);
}

void LStdFile::Skip(int64_t bytes) {
  if (m_fd >= 0) lseek(m_fd, bytes, SEEK_CUR);
}

int64_t LStdFile::GetPosition() const {
  if (m_fd < 0) return 0;
  const off_t at = lseek(m_fd, 0, SEEK_CUR);
  return at < 0 ? 0 : at;
}

// Moves the descriptor's one offset to the end and back, so no other read or write may run on it
// meanwhile.
int64_t LStdFile::GetLength() const {
  if (m_fd < 0) return 0;
  const int64_t at = GetPosition();
  const off_t end = lseek(m_fd, 0, SEEK_END);
  lseek(m_fd, at, SEEK_SET);
  return end < 0 ? 0 : end;
}

// Cuts at the current position: after Seek(100) a longer file keeps 100 bytes.
void LStdFile::Truncate() {
  if (m_fd >= 0 && ftruncate(m_fd, GetPosition()) != 0) {
    // nothing to report: the interface has no error channel
  }
}

}  // namespace Sorvath
