/*
 * Moves bytes between callers and the inner file through one buffer whose meaning depends on
 * mode_. In read-ahead the inner file stands count_ - index_ bytes past the caller's position; in
 * write-back it stands count_ bytes before it. FlushBuffer brings both positions together and
 * returns to idle, so seeking, truncating, detaching and changing direction go through it first.
 * WriteText sends encoded bytes through Write, while ReadLine refills the buffer itself.
 */
#include "system/file/s_buffered_file.h"

#include <algorithm>
#include <cstring>

#include "system/object/s_array.h"
#include "system/string/text_encoding.h"

BSL_IMPLEMENT_RUNTIME_CLASS(SSystem::SBufferedFile, "SSystem::SBufferedFile", SSystem::SSmartFile)

namespace SSystem {

// The pending bytes must go out here: once the base destructor runs, the buffer and this override
// are gone.
SBufferedFile::~SBufferedFile() { SBufferedFile::DetachFile(); }

int32_t SBufferedFile::FlushBuffer(uint64_t *lost) {
  int32_t result = 0;
  uint64_t refused = 0;
  if (mode_ == bufferReadAhead) {
    if (index_ < count_ && file_ != nullptr) {
      // Gives back what was fetched but not used: with 256 fetched and 100 used, the inner file
      // moves back 156.
      file_->Seek(static_cast<int64_t>(index_) - static_cast<int64_t>(count_), SeekCurrent);
    }
  } else if (mode_ == bufferWriteBack) {
    // The min keeps the subtraction below from wrapping if the inner file claims more than it was
    // given. With 200 pending and 150 accepted, 50 are refused.
    if (file_ != nullptr) {
      const uint64_t written = std::min(file_->Write(buffer_, count_), count_);
      refused = count_ - written;
    } else {
      refused = count_;
    }
    if (refused != 0) {
      writeError_ = true;
      result = 1;
    }
  }
  // The buffer is emptied even after a failure, so a second flush succeeds and sets lastFlushLost_
  // to 0. Only writeError_ remembers the loss, until ClearWriteError.
  mode_ = bufferIdle;
  count_ = 0;
  index_ = 0;
  lastFlushLost_ = refused;
  if (lost != nullptr) *lost = refused;
  return result;
}

int32_t SBufferedFile::Flush() { return FlushBuffer(nullptr); }

void SBufferedFile::DetachFile() {
  Flush();
  SSmartFile::DetachFile();
}

int32_t SBufferedFile::Open(const wchar_t *path, uint64_t flags, bool append) {
  // The old file goes first, so a failed open leaves none attached. A failed flush here shows only
  // in HasWriteError.
  DetachFile();
  SFileInterface *file = SSystem::OpenFile(path, flags);
  if (file == nullptr) return 1;
  if (append) file->Seek(0, SeekEnd);
  AttachFile(file, true);
  return 0;
}

uint64_t SBufferedFile::Read(void *buffer, uint64_t n) {
  auto *out = static_cast<uint8_t *>(buffer);
  uint64_t result = 0;
  // Each pass does one step: settle pending writes, copy from the buffer, or refill it.
  while (n > 0) {
    if (mode_ == bufferWriteBack) {
      Flush();
      continue;
    }
    if (mode_ == bufferReadAhead) {
      uint64_t k = std::min(count_ - index_, n);
      bool stop = false;
      if (textMode_) {
        if (const void *eof = std::memchr(buffer_ + index_, 0x1A, k)) {
          // The + 1 hands over the 0x1A as well: "ab", 0x1A, "c" yields 3 bytes, and the next read
          // starts at "c".
          k = static_cast<uint64_t>(static_cast<const uint8_t *>(eof) - (buffer_ + index_)) + 1;
          stop = true;
        }
      }
      std::memcpy(out, buffer_ + index_, k);
      index_ += k;
      if (index_ == count_) {
        mode_ = bufferIdle;
        count_ = 0;
        index_ = 0;
      }
      result += k;
      if (stop) return result;
      out += k;
      n -= k;
      continue;
    }
    count_ = 0;
    index_ = 0;
    if (file_ == nullptr) return result;
    // With 100 bytes buffered, a read of 600 copies those and then asks the inner file for 500
    // directly. Text mode cannot take this way because its bytes must be searched for 0x1A.
    if (!textMode_ && n >= kBufferSize) {
      // Nothing is buffered: a large binary read goes straight to the caller.
      return result + std::min(file_->Read(out, n), n);
    }
    const uint64_t got = std::min(file_->Read(buffer_, kBufferSize), kBufferSize);
    if (got == 0) return result;
    mode_ = bufferReadAhead;
    count_ = got;
  }
  return result;
}

uint64_t SBufferedFile::Write(const void *buffer, uint64_t n) {
  if (file_ == nullptr) return 0;
  const auto *in = static_cast<const uint8_t *>(buffer);
  uint64_t result = 0;
  uint64_t mine = 0;  // bytes of this call now pending in the buffer
  while (n > 0) {
    if (mode_ == bufferReadAhead) {
      FlushBuffer(nullptr);
      continue;
    }
    if (mode_ == bufferIdle) {
      // Also reached after a full buffer was flushed: with 100 pending, a write of 500 fills 156,
      // flushes, and sends the other 344 directly.
      if (n >= kBufferSize) return result + std::min(file_->Write(in, n), n);
      mode_ = bufferWriteBack;
      count_ = 0;
    }
    const uint64_t k = std::min(kBufferSize - count_, n);
    std::memcpy(buffer_ + count_, in, k);
    count_ += k;
    result += k;
    mine += k;
    in += k;
    n -= k;
    if (count_ == kBufferSize) {
      uint64_t lost = 0;
      // Refused bytes are the last in the buffer, so they are charged to this call first. With 200
      // bytes from earlier calls, 56 from this one and 100 lost, 56 are subtracted here; the other
      // 44 show only in writeError_.
      if (FlushBuffer(&lost) != 0) return result - std::min(lost, mine);
      mine = 0;
    }
  }
  return result;
}

uint64_t SBufferedFile::GetLength() {
  if (file_ == nullptr) return 0;
  const uint64_t length = file_->GetLength();
  if (mode_ != bufferWriteBack) return length;
  // Pending bytes may overwrite or extend: for length 1000, 100 pending at 950 give 1050, but at
  // 500 the length stays 1000.
  const uint64_t end = file_->GetPosition() + count_;
  return static_cast<int64_t>(end) > static_cast<int64_t>(length) ? end : length;
}

uint64_t SBufferedFile::GetPosition() {
  if (file_ == nullptr) return 0;
  const uint64_t position = file_->GetPosition();
  if (mode_ == bufferReadAhead) return position - count_ + index_;
  if (mode_ == bufferWriteBack) return position + count_;
  return position;
}

uint64_t SBufferedFile::Seek(int64_t offset, int32_t origin) {
  // Without this a SeekCurrent offset would count from the end of the read-ahead, not from the
  // caller's position.
  Flush();
  return file_ != nullptr ? file_->Seek(offset, origin) : 0;
}

int32_t SBufferedFile::SetEndOfFile() {
  const int32_t flushed = Flush();
  if (file_ == nullptr) return 1;
  // Cuts at the caller's position, which the flush has just restored, and does so even if that
  // flush failed.
  const int32_t result = file_->SetEndOfFile();
  return flushed != 0 ? 1 : result;
}

uint64_t SBufferedFile::WriteText(const wchar_t *text, int64_t length) {
  SByteArray bytes;
  EncodeText(bytes, textEncoding_, text, length);
  const uint8_t *data = bytes.GetData();
  uint64_t size = bytes.GetLength();
  // One byte-order mark at the start of the file, not one per piece of text.
  if (textEncoding_ == kEncodingUTF16 && size >= 2 && GetPosition() != 0) {
    data += 2;
    size -= 2;
  }
  if (size == 0) return 0;
  const uint64_t accepted = Write(data, size);
  if (accepted < size) return accepted;
  // The search goes byte by byte over the whole buffer, so a UTF-16 character such as U+010A also
  // matches; that costs only an early flush.
  if (GetBufferMode() == bufferWriteBack &&
      std::find_if(buffer_, buffer_ + count_, [](uint8_t b) { return b == 13 || b == 10; }) != buffer_ + count_) {
    // Taken before Flush clears count_. With 30 older bytes and a text of 20, at most 20 of the
    // loss belong to this text.
    const uint64_t pendingOfText = std::min(count_, size);
    if (Flush() != 0) return size - std::min(lastFlushLost_, pendingOfText);
  }
  return size;
}

uint64_t SBufferedFile::WriteFormatV(const wchar_t *format, va_list args) {
  if (format == nullptr) return 0;
  SString text;
  text.FormatV(format, args);
  return WriteText(text.GetWideCharArray(), text.GetLength());
}

uint64_t SBufferedFile::WriteFormat(const wchar_t *format, ...) {
  va_list args;
  va_start(args, format);
  const uint64_t result = WriteFormatV(format, args);
  va_end(args);
  return result;
}

SBufferedFile &SBufferedFile::WriteInteger(int64_t value) {
  wchar_t digits[24];
  int n = 0;
  // Negating as unsigned avoids overflow for the lowest value, whose magnitude 9223372036854775808
  // does not fit in int64_t.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  wchar_t reversed[21];
  int k = 0;
  // Digits come out last first, so 305 is stored as 503 and turned round below; the loop runs once
  // even for 0.
  do {
    reversed[k++] = static_cast<wchar_t>(L'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[n++] = L'-';
  while (k > 0) digits[n++] = reversed[--k];
  digits[n] = 0;
  WriteText(digits, n);
  return *this;
}

int32_t SBufferedFile::ReadLine(SString &line) {
  line.AssignUTF16(u"", 0);
  if (mode_ == bufferWriteBack) Flush();
  // Raw bytes are gathered first and decoded together, so a character split across two refills
  // stays whole.
  SByteArray collected;
  bool consumed = false;
  for (;;) {
    if (mode_ != bufferReadAhead) {
      count_ = 0;
      index_ = 0;
      if (file_ == nullptr) break;
      mode_ = bufferReadAhead;
      const uint64_t got = std::min(file_->Read(buffer_, kBufferSize), kBufferSize);
      if (got == 0) {
        mode_ = bufferIdle;
        break;
      }
      count_ = got;
    }
    const uint8_t *start = buffer_ + index_;
    const void *lf = std::memchr(start, 10, count_ - index_);
    const uint64_t end = lf ? static_cast<uint64_t>(static_cast<const uint8_t *>(lf) - buffer_) + 1 : count_;
    const uint64_t piece = end - index_;
    const uint32_t old = collected.GetLength();
    if (piece != 0) {
      // At the 32-bit limit or out of memory the piece stays in the buffer for the next call, and
      // what was gathered so far is still decoded.
      if (old + piece > UINT32_MAX || !collected.SetLength(static_cast<uint32_t>(old + piece))) break;
      std::memcpy(collected.GetData() + old, start, piece);
      consumed = true;
    }
    index_ = end;
    // With nothing left unread this only resets to idle, without a seek, and the next pass
    // refills.
    if (index_ == count_) Flush();
    if (lf != nullptr) break;
  }
  if (collected.GetLength() != 0) line.DecodeText(textEncoding_, collected.GetData(), collected.GetLength());
  // A last line without a line feed still gives 1; the call after it gives 0.
  return consumed ? 1 : 0;
}

}  // namespace SSystem
