/*
 * Puts a byte queue in front of the connection, so that callers can read exact counts and whole
 * lines. ReadLine receives blocks into the queue and copies out up to a line feed; Read, Receive
 * and Poll look at the queue first, which keeps left-over bytes in order. The lock covers the
 * queue alone and is released before any wait on the network. Once Read or ReadLine has set the
 * end-of-stream flag, Write sends nothing until Close clears it.
 */
#include "system/net/s_sync_socket.h"

#include <algorithm>
#include <cstring>

BSL_IMPLEMENT_RUNTIME_CLASS(SSystem::SSyncSocket, "SSystem::SSyncSocket", SSystem::SSocket)

namespace SSystem {

SSyncSocket::~SSyncSocket() {
  SCriticalSection::ScopedLock guard(&lock_);
  queue_.ReleaseBlocks();
}

SFileInterface *SSyncSocket::Duplicate() { return new SSyncSocket(); }

void SSyncSocket::Close() {
  // The descriptor goes first and without the lock: its shutdown wakes a thread waiting in a
  // receive, and the queue is emptied after that.
  SSocket::Close();
  SCriticalSection::ScopedLock guard(&lock_);
  queue_.ReleaseBlocks();
  endOfStream_.store(false, std::memory_order_relaxed);
}

uint64_t SSyncSocket::GetQueuedLength() {
  SCriticalSection::ScopedLock guard(&lock_);
  return queue_.GetLength();
}

uint64_t SSyncSocket::QueueReceivedBytes(const void *bytes, uint64_t count) {
  if (bytes == nullptr || count == 0) return 0;
  SCriticalSection::ScopedLock guard(&lock_);
  return queue_.Write(bytes, count);
}

int32_t SSyncSocket::Poll(uint64_t flags, int64_t timeOut) {
  const bool wantRead = flags == 0 || (flags & kPollReadable) != 0;
  const bool wantWrite = flags == 0 || (flags & kPollWritable) != 0;
  if (wantRead && GetQueuedLength() != 0) {
    int32_t bits = kPollReadable;
    if (wantWrite) {
      // Only writability is still open. This may use up the whole time-out although reading is
      // possible already, and a failure code is dropped in favour of the readable bit.
      const int32_t base = SSocket::Poll(kPollWritable, timeOut);
      if (base == kPollWritable) bits |= kPollWritable;
    }
    return bits;
  }
  return SSocket::Poll(flags, timeOut);
}

int32_t SSyncSocket::Receive(void *buffer, int32_t size) {
  if (buffer == nullptr || size <= 0) return 0;
  uint64_t taken;
  {
    SCriticalSection::ScopedLock guard(&lock_);
    taken = queue_.Read(buffer, static_cast<uint64_t>(size));
  }
  if (taken >= static_cast<uint64_t>(size)) return static_cast<int32_t>(taken);
  // With 100 bytes asked and 30 queued, one receive, which may wait, is made for the other 70; if
  // it fails, the 30 are still returned.
  const int32_t descriptor = GetDescriptor();
  if (descriptor < 0) return static_cast<int32_t>(taken);
  const int64_t n = ReceiveWaiting(descriptor, static_cast<uint8_t *>(buffer) + taken,
                                static_cast<uint64_t>(size) - taken, nullptr, nullptr);
  return static_cast<int32_t>(taken + (n > 0 ? static_cast<uint64_t>(n) : 0));
}

uint64_t SSyncSocket::Read(void *buffer, uint64_t count) {
  if (buffer == nullptr || count == 0) return 0;
  auto *out = static_cast<uint8_t *>(buffer);
  uint64_t total;
  {
    SCriticalSection::ScopedLock guard(&lock_);
    total = queue_.Read(out, count);
  }
  while (total < count) {
    const int32_t descriptor = GetDescriptor();
    if (descriptor < 0) {
      endOfStream_.store(true, std::memory_order_relaxed);
      return total;
    }
    const int64_t n = ReceiveWaiting(descriptor, out + total, count - total, nullptr, nullptr);
    // A time-out or a stop arrives as -1 and sets the flag just as the real end of the stream
    // does.
    if (n <= 0) {
      endOfStream_.store(true, std::memory_order_relaxed);
      return total;
    }
    total += static_cast<uint64_t>(n);
    if (GetDescriptor() < 0) return total;
    // Only while bytes are still outstanding: a finished read returns at once.
    if (total < count && WaitDescriptor(descriptor, kPollReadable, kStepWaitMs) < 0) return total;
  }
  return total;
}

uint64_t SSyncSocket::Write(const void *buffer, uint64_t count) {
  if (buffer == nullptr || count == 0 || IsEndOfStream()) return 0;
  const auto *data = static_cast<const uint8_t *>(buffer);
  uint64_t total = 0;
  while (total < count) {
    const int32_t descriptor = GetDescriptor();
    if (descriptor < 0) return total;
    const int64_t n = SendWaiting(descriptor, data + total, count - total, nullptr, 0);
    if (n <= 0) return total;
    total += static_cast<uint64_t>(n);
    if (GetDescriptor() < 0) return total;
    if (total < count && WaitDescriptor(descriptor, kPollWritable, kStepWaitMs) < 0) return total;
  }
  return total;
}

uint64_t SSyncSocket::ReadLine(void *buffer, uint64_t maximum) {
  if (buffer == nullptr || maximum == 0) return 0;
  auto *out = static_cast<uint8_t *>(buffer);
  uint64_t copied = 0;
  for (;;) {
    // Hand out what is queued, block by block, before going to the connection again.
    {
      SCriticalSection::ScopedLock guard(&lock_);
      for (;;) {
        uint64_t available = kLineBlock;
        uint8_t *queued = queue_.PeekRead(available);
        // The queue is used up without a line feed, so more has to be received.
        if (queued == nullptr || available == 0) break;
        uint64_t n = 0;
        bool lineEnd = false;
        // The byte is copied before it is tested, so the line feed is part of the line. With
        // "ab\ncd" queued, three bytes are handed out and "cd" stays.
        while (n < available && copied + n < maximum) {
          out[copied + n] = queued[n];
          ++n;
          if (queued[n - 1] == 0x0A) {
            lineEnd = true;
            break;
          }
        }
        queue_.ConsumeRead(static_cast<int64_t>(n));
        copied += n;
        if (lineEnd || copied >= maximum) return copied;
      }
    }
    const int32_t descriptor = GetDescriptor();
    if (descriptor < 0) return copied;
    if (WaitDescriptor(descriptor, kPollReadable, kStepWaitMs) < 0) return copied;
    if (GetDescriptor() < 0) {
      endOfStream_.store(true, std::memory_order_relaxed);
      return copied;
    }
    // Received into a local block, so that the queue is not locked while the network is slow.
    uint8_t block[kLineBlock];
    const int64_t n = ReceiveWaiting(descriptor, block, sizeof(block), nullptr, nullptr);
    if (n <= 0) {
      endOfStream_.store(true, std::memory_order_relaxed);
      return copied;
    }
    SCriticalSection::ScopedLock guard(&lock_);
    // New bytes take the way through the queue too, and the next round copies them out. If the
    // queue cannot take them all, the line ends with what was copied.
    if (queue_.Write(block, static_cast<uint64_t>(n)) != static_cast<uint64_t>(n)) return copied;
  }
}

uint64_t SSyncSocket::ReadLineToArray(SArray<uint8_t> &line, uint64_t maxLength) {
  line.SetLength(0);
  // Keeps the array's length within its 32-bit count, whatever limit the caller gives.
  const uint64_t limit = std::min<uint64_t>(maxLength, UINT32_MAX - kLineBlock);
  while (line.GetLength() < limit) {
    const uint32_t start = line.GetLength();
    // A limit of 600 is filled in pieces of at most 256, 256 and 88; a full piece without a line
    // feed means that the line goes on.
    const uint32_t room = static_cast<uint32_t>(std::min<uint64_t>(kLineBlock, limit - start));
    if (!line.SetLength(start + room)) {
      line.SetLength(start);
      break;
    }
    const uint64_t n = ReadLine(line.GetData() + start, room);
    line.SetLength(start + static_cast<uint32_t>(n));
    // The zero test comes first: on an empty array the index would wrap around.
    if (n == 0 || line[line.GetLength() - 1] == 0x0A) break;
  }
  return line.GetLength();
}

}  // namespace SSystem
