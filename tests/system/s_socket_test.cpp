// Sockets on the loopback interface only. Peers are plain POSIX sockets of the test.
#include "system/net/s_socket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>

#include "net_test_servers.h"
#include "system/net/s_sync_socket.h"
#include "system/net/socket_stop.h"

namespace {

using SSystem::SSocket;
using SSystem::SSyncSocket;
using SSystem::SString;

// Cuts wide characters down to one byte, which is right only for ASCII text such as dotted
// addresses. A null array gives an empty string.
std::string Narrow(SString text) {
  const wchar_t *wide = text.GetWideCharArray();
  std::string out;
  for (; wide != nullptr && *wide != 0; ++wide) out += static_cast<char>(*wide);
  return out;
}

// A connected pair: `socket` (the engine's) and `peer` (a plain descriptor).
struct Pair {
  // -1 means no descriptor. The destructor skips such fields, and ClosePeer sets the field back to
  // -1 so that the same number is not closed twice.
  int listener = -1;
  int peer = -1;
  uint16_t port = 0;

  // Listening comes first so that Connect can finish against the backlog; that lets one thread
  // connect and then accept. The checks are EXPECT because gtest's ASSERT macros return from the
  // function and cannot be used in a constructor.
  explicit Pair(SSocket &socket) {
    listener = ruxal_test::ListenLoopback(&port);
    EXPECT_EQ(socket.Create(0, SSocket::kStream, nullptr), 0);
    EXPECT_EQ(socket.Connect(L"127.0.0.1", port), 0);
    peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  }
  ~Pair() {
    if (peer >= 0) ::close(peer);
    if (listener >= 0) ::close(listener);
  }
  void Send(const std::string &bytes) { ruxal_test::SendAll(peer, bytes); }
  void ClosePeer() {
    ::close(peer);
    peer = -1;
  }
};

TEST(Socket, CreateBindsStreamAndDatagramSockets) {
  SSocket stream;
  EXPECT_EQ(stream.Create(0, SSocket::kStream, nullptr), 0);
  // Port 0 leaves the choice to the system, so a nonzero local port shows that the socket was
  // really bound.
  EXPECT_NE(stream.GetLocalPort(), 0u);
  int type = 0;
  socklen_t size = sizeof(type);
  ::getsockopt(stream.GetDescriptor(), SOL_SOCKET, SO_TYPE, &type, &size);
  EXPECT_EQ(type, SOCK_STREAM);

  SSocket datagram;
  EXPECT_EQ(datagram.Create(0, SSocket::kDatagram, L"127.0.0.1"), 0);
  ::getsockopt(datagram.GetDescriptor(), SOL_SOCKET, SO_TYPE, &type, &size);
  EXPECT_EQ(type, SOCK_DGRAM);

  // Names are never looked up for binding.
  SSocket named;
  EXPECT_EQ(named.Create(0, SSocket::kStream, L"localhost"), 1);
}

TEST(Socket, ConnectResults) {
  SSocket socket;
  EXPECT_EQ(socket.Connect(L"127.0.0.1", 80), 1);  // no descriptor
  ASSERT_EQ(socket.Create(0, SSocket::kStream, nullptr), 0);
  EXPECT_EQ(socket.Connect(L"127.0.0.1", ruxal_test::ClosedLoopbackPort()), 4);
  // Created anew so that the next result comes from the empty host and not from a missing
  // descriptor, which gives 1 as well.
  ASSERT_EQ(socket.Create(0, SSocket::kStream, nullptr), 0);
  EXPECT_EQ(socket.Connect(L"", 80), 1);  // no host
}

TEST(Socket, AcceptRecordsThePeerAddress) {
  SSocket server;
  ASSERT_EQ(server.Create(0, SSocket::kStream, L"127.0.0.1"), 0);
  ASSERT_EQ(server.Listen(4), 0);
  // Filled beforehand so that the check below shows a failed query empties the string.
  SString address(L"stale");
  EXPECT_EQ(server.GetAcceptedCleintIP(address), 1);
  EXPECT_TRUE(address.IsEmpty());

  SSocket client;
  ASSERT_EQ(client.Create(0, SSocket::kStream, nullptr), 0);
  ASSERT_EQ(client.Connect(L"127.0.0.1", server.GetLocalPort()), 0);
  SSocket accepted;
  ASSERT_EQ(server.Accept(&accepted), 0);
  EXPECT_GE(accepted.GetDescriptor(), 0);
  // The address is asked of the listening socket, which remembers its latest peer, not of the
  // accepted one.
  EXPECT_EQ(server.GetAcceptedCleintIP(address), 0);
  EXPECT_EQ(Narrow(address), "127.0.0.1");

  EXPECT_EQ(client.Send("ping", 4), 4);
  char buffer[8] = {};
  EXPECT_EQ(accepted.Receive(buffer, sizeof(buffer)), 4);
  EXPECT_EQ(std::string(buffer, 4), "ping");
}

TEST(Socket, PollReportsWritableAtOnceAndTimesOut) {
  SSocket socket;
  Pair pair(socket);
  // The result is a set of bits: 1 for readable, 2 for writable. Mode 0 asks about both, and a
  // fresh connection with nothing received is just writable.
  EXPECT_EQ(socket.Poll(0, 0), 2);
  const auto start = std::chrono::steady_clock::now();
  // Mode 1 asks about reading alone. The socket is writable all along, yet the call waits out its
  // 50 ms and returns 0.
  EXPECT_EQ(socket.Poll(1, 50), 0);
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start).count();
  // The lower bound leaves some slack for timer rounding, the upper one for a busy machine.
  EXPECT_GE(waited, 40);
  EXPECT_LT(waited, 2000);
  pair.Send("x");
  EXPECT_EQ(socket.Poll(1, -1), 1);
}

TEST(Socket, WithoutDescriptorNothingMoves) {
  SSyncSocket socket;
  char buffer[4] = {};
  uint64_t length = 16;
  EXPECT_EQ(socket.Send("ab", 2), 0);
  EXPECT_EQ(socket.SendTo("ab", 2, nullptr, 0), 0);
  EXPECT_EQ(socket.Receive(buffer, 4), 0);
  EXPECT_EQ(socket.ReceiveFrom(buffer, 4, buffer, &length), 0);
  EXPECT_EQ(socket.Read(buffer, 4), 0u);
  EXPECT_EQ(socket.Write("ab", 2), 0u);
  // 16 is the answer for a socket without a descriptor, distinct from the readable and writable
  // bits.
  EXPECT_EQ(socket.Poll(0, 0), 16);
  EXPECT_EQ(socket.Listen(1), 1);
  SSocket client;
  EXPECT_EQ(socket.Accept(&client), 1);
  // The file face: nothing to position.
  EXPECT_FALSE(socket.IsOpen());
  // Length and position calls answer with the largest value, not 0, so a stream is not mistaken
  // for an empty file.
  EXPECT_EQ(socket.GetLength(), UINT64_MAX);
  EXPECT_EQ(socket.Seek(0, SSystem::SeekBegin), UINT64_MAX);
  EXPECT_EQ(socket.GetPosition(), UINT64_MAX);
  EXPECT_EQ(socket.SetEndOfFile(), 1);
}

TEST(Socket, DuplicateIsANewUnconnectedSocketOfTheSameClass) {
  SSyncSocket socket;
  Pair pair(socket);
  SSystem::SFileInterface *copy = socket.Duplicate();
  auto *sync = static_cast<SSyncSocket *>(copy->DynamicCast(BSL_RUNTIME_CLASS(SSyncSocket)));
  ASSERT_NE(sync, nullptr);
  // The copy shares the class but not the connection, so deleting it leaves the original's
  // descriptor alone.
  EXPECT_EQ(sync->GetDescriptor(), -1);
  EXPECT_STREQ(copy->GetClassName(), "SSystem::SSyncSocket");
  EXPECT_TRUE(copy->IsKindOf(BSL_RUNTIME_CLASS(SSocket)));
  delete copy;
}

TEST(SyncSocket, ReadLineStopsAtTheMaximumAndKeepsTheRest) {
  SSyncSocket socket;
  Pair pair(socket);
  pair.Send("0123456789abcdef\n");  // 17 bytes, the line feed last
  char buffer[32] = {};
  // The limit is reached before the line feed. Of the 17 bytes 10 are handed out and 7 stay
  // queued, and the next call returns those, line feed included.
  EXPECT_EQ(socket.ReadLine(buffer, 10), 10u);
  EXPECT_EQ(std::string(buffer, 10), "0123456789");
  EXPECT_EQ(socket.GetQueuedLength(), 7u);
  EXPECT_EQ(socket.ReadLine(buffer, 10), 7u);
  EXPECT_EQ(std::string(buffer, 7), "abcdef\n");
}

TEST(SyncSocket, ReadLineToArrayLeavesWhatFollowsForRead) {
  SSyncSocket socket;
  Pair pair(socket);
  pair.Send("0123456789abcde\r\nrest");
  SSystem::SArray<uint8_t> line;
  // 15 characters plus the carriage return and line feed make 17; both end marks stay in the
  // result.
  EXPECT_EQ(socket.ReadLineToArray(line), 17u);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(line.GetData()), 17), "0123456789abcde\r\n");
  char buffer[4];
  EXPECT_EQ(socket.Read(buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "rest");
}

TEST(SyncSocket, QueuedLinesAreHandedOutBeforeWaitingForMore) {
  SSyncSocket socket;
  Pair pair(socket);
  // Longer than one receive block before its line feed: the whole line is already queued
  // after the first receives, and reading it must not wait for bytes that never come.
  const std::string line = std::string(300, 'x') + "\n";
  pair.Send(line + "next\n");
  SSystem::SArray<uint8_t> array;
  // 300 characters and the line feed give 301. The second call must then find "next\n", 5 bytes,
  // without losing what arrived together with the first line.
  EXPECT_EQ(socket.ReadLineToArray(array), line.size());
  EXPECT_EQ(socket.ReadLineToArray(array), 5u);
}

TEST(SyncSocket, LinesAreCappedAtTheCallersLimit) {
  SSyncSocket socket;
  Pair pair(socket);
  pair.Send(std::string(5000, 'y'));
  SSystem::SArray<uint8_t> line;
  EXPECT_EQ(socket.ReadLineToArray(line, 1000), 1000u);
  // With no line feed within the limit, the last byte is how a caller tells a cut line from a
  // whole one.
  EXPECT_NE(line[999], '\n');
}

TEST(SyncSocket, ReadUntilThePeerClosesThenWritesNothing) {
  SSyncSocket socket;
  Pair pair(socket);
  pair.Send(std::string(40, 'z'));
  pair.ClosePeer();
  char buffer[100];
  // Read goes on until it has the full count or the stream ends. Here the close ends it at 40 of
  // 100, and after that end Write sends nothing.
  EXPECT_EQ(socket.Read(buffer, 100), 40u);
  EXPECT_TRUE(socket.IsEndOfStream());
  EXPECT_EQ(socket.Write("x", 1), 0u);
}

TEST(SyncSocket, PollSeesQueuedBytes) {
  SSyncSocket socket;
  Pair pair(socket);
  pair.Send("line\nmore");
  char buffer[8];
  EXPECT_EQ(socket.ReadLine(buffer, 8), 5u);
  // "more" may already sit in the object's own queue, where the system's poll would not see it, so
  // the queue has to count as readable. In mode 0 the writable bit is added: 1 + 2 = 3.
  EXPECT_EQ(socket.Poll(1, 0), 1);
  EXPECT_EQ(socket.Poll(0, 0), 3);
}

TEST(SyncSocket, ReceiveTimeOutEndsABlockedRead) {
  SSyncSocket socket;
  Pair pair(socket);
  ASSERT_EQ(socket.SetReceiveTimeOut(100), 0);
  char buffer[10];
  const auto start = std::chrono::steady_clock::now();
  // The peer stays open and silent, so only the time-out can end this call. It leaves the same
  // mark as a closed peer: the end-of-stream flag.
  EXPECT_EQ(socket.Read(buffer, 10), 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_TRUE(socket.IsEndOfStream());
}

// The reads the HTTP client waits in give up once the reading thread's stop is asked, with
// no receive time-out set; the socket's own reads do too.
TEST(SyncSocket, AStopEndsEveryWaitingRead) {
  struct Row {
    const char *name;
    // A plain function pointer, so the lambdas in the table cannot capture and get the socket as
    // an argument.
    uint64_t (*read)(SSyncSocket &socket);
  } rows[] = {
      {"a line", [](SSyncSocket &s) {
         char line[16];
         return s.ReadLine(line, sizeof(line));
       }},
      {"a whole request", [](SSyncSocket &s) {
         char bytes[16];
         return s.Read(bytes, sizeof(bytes));
       }},
      {"one receive", [](SSyncSocket &s) {
         // The qualified name calls SSocket's Receive directly, whatever SSyncSocket does on top
         // of it.
         char bytes[16];
         return static_cast<uint64_t>(s.SSocket::Receive(bytes, sizeof(bytes)));
       }},
  };
  for (const Row &row : rows) {
    SSyncSocket socket;
    Pair pair(socket);
    // Static so that the stop callback, a lambda without captures, can read it. It then outlives a
    // single row, so it is set back to false before the next thread starts.
    static std::atomic<bool> stop{false};
    stop = false;
    std::atomic<bool> waiting{false};
    auto done = std::async(std::launch::async, [&] {
      // Installed inside the reading thread, because the stop applies to the thread that waits.
      // The scope lasts until the read has returned.
      SSystem::SocketStopScope scope([](const void *) { return stop.load(); }, nullptr);
      // Set just before the read, so the stop may arrive shortly before the wait or during it; the
      // read must give up in both cases.
      waiting = true;
      return row.read(socket);
    });
    while (!waiting.load()) std::this_thread::yield();
    stop = true;
    // A future from std::async blocks in its destructor until the task ends, so an ordinary test
    // failure would hang here if the read never returned. _Exit ends the process without running
    // destructors.
    if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      std::fprintf(stderr, "%s did not see the stop\n", row.name);
      std::_Exit(1);
    }
    EXPECT_EQ(done.get(), 0u) << row.name;
  }
}

TEST(SyncSocket, SendingToAClosedPeerDoesNotRaiseSigpipe) {
  SSyncSocket socket;
  Pair pair(socket);
  pair.ClosePeer();
  const std::string block(65536, 'p');
  // The first sends may still be accepted; once the peer's reset arrives they fail. Without
  // MSG_NOSIGNAL the process would end here.
  for (int i = 0; i < 20; ++i) socket.Send(block.data(), static_cast<int32_t>(block.size()));
  SUCCEED();
}

TEST(SyncSocket, ANewConnectionStartsWithoutTheOldEndOfStream) {
  SSyncSocket socket;
  {
    Pair first(socket);
    first.Send("left over\nunread");
    char buffer[16];
    // "left over\n" is 10 bytes. The 6 of "unread" follow, and then the close sets the
    // end-of-stream flag that the next connection must not inherit.
    EXPECT_EQ(socket.ReadLine(buffer, 16), 10u);
    first.ClosePeer();
    EXPECT_EQ(socket.Read(buffer, 16), 6u);
    EXPECT_TRUE(socket.IsEndOfStream());
  }
  // The constructor calls Create and Connect on the same socket object, so the old flag and queue
  // have to be cleared on that path.
  Pair second(socket);
  EXPECT_FALSE(socket.IsEndOfStream());
  EXPECT_EQ(socket.GetQueuedLength(), 0u);
  EXPECT_EQ(socket.Write("hi", 2), 2u);
  char received[2];
  // Bounds the wait to two seconds, so that a lost write fails the test instead of blocking in
  // recv.
  ASSERT_TRUE(ruxal_test::WaitReadable(second.peer, 2000));
  EXPECT_EQ(::recv(second.peer, received, 2, 0), 2);
}

TEST(Socket, LocalMachineAddressIsDottedOrAbsent) {
  SString address;
  const int32_t result = SSocket::GetLocalMachineIP(address);
  // The outcome depends on the machine's network, so the test checks just the form: a parsable
  // IPv4 address on success, or the result 1.
  if (result == 0) {
    in_addr parsed{};
    EXPECT_EQ(inet_pton(AF_INET, Narrow(address).c_str(), &parsed), 1);
  } else {
    EXPECT_EQ(result, 1);  // no route out of this machine
  }
}

}  // namespace
