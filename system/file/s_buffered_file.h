// One 256-byte buffer between its user and an inner file, used either as read-ahead or as
// write-back (a change of direction settles it with the inner file first), with text
// operations on top: wide text in a chosen encoding, formatted output, integers, lines.
//
// Every transfer to the inner file is checked: a flush whose write comes back short reports
// failure, marks the file (HasWriteError) and drops the bytes that could not be written, and
// the Write or WriteText that caused it reports only the bytes that really arrived or are
// still pending. Reads are binary; in text mode (SetTextMode) a read ends after a byte 0x1A.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "system/file/s_smart_file.h"
#include "system/string/s_string.h"

namespace SSystem {

class SBufferedFile : public SSmartFile {
  BSL_DECLARE_RUNTIME_CLASS(SBufferedFile)

 public:
  static constexpr uint64_t kBufferSize = 256;
  enum BufferMode : int32_t { bufferIdle = 0, bufferReadAhead = 1, bufferWriteBack = 2 };

  SBufferedFile() = default;
  SBufferedFile(SObject *opener, SFileInterface *file, bool ownsFile)
      : SSmartFile(opener, file, ownsFile) {}
  // Settles pending bytes with the inner file before it goes.
  ~SBufferedFile() override;
  SBufferedFile(const SBufferedFile &) = delete;
  SBufferedFile &operator=(const SBufferedFile &) = delete;

  // Opens through the process's open chain and makes the file the owned inner file (the old
  // one is settled and detached first); `append` seeks to the end. 0 success, 1 failure.
  int32_t Open(const wchar_t *path, uint64_t flags, bool append);

  uint64_t Read(void *buffer, uint64_t count) override;
  // Without an inner file nothing is accepted.
  uint64_t Write(const void *buffer, uint64_t count) override;
  // Corrected for the buffer; neither flushes.
  uint64_t GetLength() override;
  uint64_t GetPosition() override;
  uint64_t Seek(int64_t offset, int32_t origin) override;
  // 1 without an inner file or when the pending bytes could not be written.
  int32_t SetEndOfFile() override;
  void DetachFile() override;
  // Settles the buffer with the inner file: 0, or 1 when pending bytes could not be written.
  virtual int32_t Flush();

  // Encodes the text in the file's text encoding and writes it; text holding a line break
  // is written through at once. Returns the encoded byte count when all of it was accepted,
  // otherwise the bytes that were. A UTF-16 byte-order mark is written only at offset 0.
  uint64_t WriteText(const wchar_t *text, int64_t length = -1);
  // SString::Format, then WriteText; 0 for a null format. Never pass outside text as format.
  uint64_t WriteFormat(const wchar_t *format, ...);
  uint64_t WriteFormatV(const wchar_t *format, va_list args);
  SBufferedFile &WriteInteger(int64_t value);
  // One line with its terminator, decoded in the file's encoding; 0 when no byte could be
  // consumed.
  int32_t ReadLine(SString &line);

  int32_t GetTextEncoding() const { return textEncoding_; }
  void SetTextEncoding(int32_t code) { textEncoding_ = code; }
  bool IsTextMode() const { return textMode_; }
  void SetTextMode(bool text) { textMode_ = text; }
  bool HasWriteError() const { return writeError_; }
  void ClearWriteError() { writeError_ = false; }
  int32_t GetBufferMode() const { return mode_; }
  uint64_t GetBufferedCount() const { return count_; }

 protected:
  // Flush without locking; `lost` receives the pending bytes the inner file refused.
  int32_t FlushBuffer(uint64_t *lost);

 private:
  int32_t mode_ = bufferIdle;
  uint64_t count_ = 0;
  uint64_t index_ = 0;
  uint8_t buffer_[kBufferSize] = {};
  int32_t textEncoding_ = 1;
  bool textMode_ = false;
  bool writeError_ = false;
  uint64_t lastFlushLost_ = 0;
};

}  // namespace SSystem
