// A thin IPv4 socket that is also a file object: reading receives, writing sends. Game
// scripts get one through the script runtime's socket class; the HTTP client embeds the
// line-reading kind (SSyncSocket). A call blocks the calling thread until the network answers,
// a time-out set with SetSendTimeOut / SetReceiveTimeOut passes, or the thread's socket stop
// (socket_stop.h) is requested: every wait runs in short slices that look at it.
#pragma once

#include <atomic>
#include <cstdint>

#include "system/file/s_file_interface.h"
#include "system/string/s_string.h"

namespace SSystem {

class SSocket : public SFileInterface {
  BSL_DECLARE_RUNTIME_CLASS(SSocket)

 public:
  // Result codes.
  enum : int32_t {
    kSocketOk = 0,
    kSocketFailed = 1,       // no descriptor, create/bind/accept failed, bad address, no host
    kSocketNotConnected = 4, // connect or listen failed, the wait inside Poll failed
    kSocketNoDescriptor = 16,  // Poll without descriptor
  };
  // Create types.
  enum : uint8_t { kStream = 0, kDatagram = 1 };
  // Poll flags (0 asks for both).
  enum : uint64_t { kPollReadable = 1, kPollWritable = 2 };

  SSocket() = default;
  ~SSocket() override;
  SSocket(const SSocket &) = delete;
  SSocket &operator=(const SSocket &) = delete;

  // A new object of the same class without descriptor, never a second handle.
  SFileInterface *Duplicate() override;
  uint64_t Read(void *buffer, uint64_t count) override;
  uint64_t Write(const void *buffer, uint64_t count) override;
  // A socket holds no data that can be positioned.
  bool IsOpen() override { return false; }
  uint64_t GetLength() override { return UINT64_MAX; }
  uint64_t Seek(int64_t, int32_t) override { return UINT64_MAX; }
  uint64_t GetPosition() override { return UINT64_MAX; }
  int32_t SetEndOfFile() override { return 1; }

  // A new descriptor (an open one is closed first), bound to the port's low 16 bits on the
  // dotted address, or on any address without one. Type 1 is a datagram socket, any other a
  // stream socket.
  virtual int32_t Create(uint32_t port, uint8_t type, const wchar_t *bindAddress);
  virtual void Close();
  // Host: dotted address or a name (looked up for IPv4). 0, 1 (no descriptor, no such host)
  // or 4 (refused, failed or timed out).
  virtual int32_t Connect(const wchar_t *host, uint32_t port);
  virtual int32_t Listen(int32_t backlog);
  // Takes the next connection into `client` (closed first); the peer's dotted address is kept
  // on this listening object.
  virtual int32_t Accept(SSocket *client);
  // Bit 0 readable, bit 1 writable, 0 on time-out; 4 when the wait failed, 16 without
  // descriptor. A time-out of -1 waits without limit.
  virtual int32_t Poll(uint64_t flags, int64_t timeOut);
  // One system call each; the count moved, 0 on failure or without descriptor.
  virtual int32_t Receive(void *buffer, int32_t size);
  virtual int32_t ReceiveFrom(void *buffer, int32_t size, void *address, uint64_t *addressLength);
  virtual int32_t Send(const void *data, int32_t size);
  virtual int32_t SendTo(const void *data, int32_t size, const void *address, int32_t addressLength);
  // 1 (output emptied) before any accept, else 0 with the last accepted peer's address.
  virtual int32_t GetAcceptedCleintIP(SString &address);
  // Runs on the client object after a successful Accept.
  virtual void OnAccepted() {}

  // The dotted address of the interface that carries outgoing traffic.
  static int32_t GetLocalMachineIP(SString &address);

  // Time-outs of blocking calls on the current descriptor, in milliseconds (0 or negative:
  // none). The send time-out also bounds Connect. 0 on success, 1 without descriptor.
  int32_t SetSendTimeOut(int64_t milliseconds);
  int32_t SetReceiveTimeOut(int64_t milliseconds);

  int32_t GetDescriptor() const { return descriptor_.load(std::memory_order_relaxed); }
  // The local port of the descriptor, 0 when there is none.
  uint32_t GetLocalPort() const;

 protected:
  // Waits up to the milliseconds (-1: no limit) for the descriptor to become readable (bit 0)
  // or writable (bit 1), in slices: the bits that hold, 0 on time-out or stop, -1 when the
  // wait failed.
  static int32_t WaitDescriptor(int32_t descriptor, uint64_t wanted, int64_t milliseconds);
  // One receive (or one send) of what the descriptor takes now, waiting in slices until it
  // can: the count, 0 at the end of a stream, -1 on failure, on the descriptor's receive (send)
  // time-out or on a stop. The address length is in and out.
  static int64_t ReceiveWaiting(int32_t descriptor, void *buffer, uint64_t size, void *address,
                                uint32_t *addressLength);
  static int64_t SendWaiting(int32_t descriptor, const void *data, uint64_t size, const void *address,
                             uint32_t addressLength);

  std::atomic<int32_t> descriptor_{-1};
  SString acceptedClientAddress_;
};

}  // namespace SSystem
