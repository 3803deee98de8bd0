// A blocking socket with a receive queue: reads whole requests (waiting for every byte or the
// end of the stream) and whole lines. Lines are received in 256-byte blocks; what lies beyond
// a line stays queued for the next read.
#pragma once

#include <atomic>
#include <cstdint>

#include "system/file/s_queue_buffer.h"
#include "system/net/s_socket.h"
#include "system/object/s_array.h"
#include "system/thread/s_critical_section.h"

namespace SSystem {

class SSyncSocket : public SSocket {
  BSL_DECLARE_RUNTIME_CLASS(SSyncSocket)

 public:
  // Lines longer than this are handed out cut (without their line feed) by ReadLineToArray
  // unless the caller gives its own limit: a peer cannot make a line grow without bound.
  static constexpr uint64_t kDefaultMaxLineLength = 1u << 20;

  SSyncSocket() = default;
  ~SSyncSocket() override;

  // A new, unconnected socket with an empty queue.
  SFileInterface *Duplicate() override;
  // Waits for all `count` bytes, the end of the stream or a receive time-out.
  uint64_t Read(void *buffer, uint64_t count) override;
  // Sends every byte unless the stream has ended or a send fails; the count sent.
  uint64_t Write(const void *buffer, uint64_t count) override;
  // Queued bytes count as readable.
  int32_t Poll(uint64_t flags, int64_t timeOut) override;
  // Queued bytes first, then at most one receive for the rest.
  int32_t Receive(void *buffer, int32_t size) override;
  // Also forgets the queue and the end of the stream, so that a new connection on this object
  // starts clean.
  void Close() override;

  // Up to and including the next line feed, at most `maximum` bytes; the count stored.
  virtual uint64_t ReadLine(void *buffer, uint64_t maximum);
  // One line into the array (emptied first); the array's length. Stops at the end of the
  // stream or after `maxLength` bytes.
  virtual uint64_t ReadLineToArray(SArray<uint8_t> &line, uint64_t maxLength = kDefaultMaxLineLength);

  // Set when a receive found no descriptor, failed or met the end of the stream.
  bool IsEndOfStream() const { return endOfStream_.load(std::memory_order_relaxed); }
  // Bytes received but not handed out yet.
  uint64_t GetQueuedLength();
  // Queues bytes as if they had been received, ahead of anything the connection delivers
  // later (data that arrived by another way; readers fed from memory). The count queued.
  uint64_t QueueReceivedBytes(const void *bytes, uint64_t count);

 private:
  static constexpr uint32_t kLineBlock = 256;
  // Readiness wait between receives and sends.
  static constexpr int64_t kStepWaitMs = 100;

  SCriticalSection lock_;  // guards the queue
  SQueueBuffer queue_;
  std::atomic<bool> endOfStream_{false};
};

}  // namespace SSystem
