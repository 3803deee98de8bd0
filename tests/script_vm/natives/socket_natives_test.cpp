/*
 * Calls the socket natives by name on kernel sockets and checks two outcomes apart: the text a
 * call returns, empty when the call went through, and the result code it leaves in register 0. The
 * fixture's helpers make a socket object, create its socket and reach the host object behind the
 * handle, so descriptor and port can be inspected directly. Sockets are created on port 0, which
 * lets the system choose a free one. The last case runs natives on a second host thread with a
 * thread object of its own.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <atomic>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "script/vm/natives/files/socket_object.h"
#include "script/vm/threads/thread_object.h"
#include "system/file/s_smart_buffer.h"
#include "system/net/s_socket.h"
#include "tests/script_vm/natives/native_call_fixture.h"
#include "tests/system/net_test_servers.h"

namespace {

class SocketNativesTest : public vmtest::NativeCallTest {
 protected:
  void SetUp() override {
    NativeCallTest::SetUp();
    MarkRunning();
  }
  uint64_t Socket() { return New(L"SSystem_Socket"); }
  SSystem::SSocket *Held(uint64_t socket) { return ObjectAt<SSystem::SSocket>(socket); }
  // A null address is passed as handle 0. Only the error text is checked here; the code from
  // register 0 goes back to the caller, so refusals can be tested too.
  uint64_t Create(uint64_t socket, uint64_t port, uint64_t type, const char16_t *address) {
    EXPECT_EQ(Call(L"SSystem_Socket_Create", {socket, port, type, address != nullptr ? Text(address) : 0}), L"");
    return R0();
  }
  // Asks the kernel what was really opened. If the query fails, 0 is returned, which matches
  // neither stream nor datagram.
  int SocketType(uint64_t socket) {
    int type = 0;
    socklen_t size = sizeof(type);
    getsockopt(Held(socket)->GetDescriptor(), SOL_SOCKET, SO_TYPE, &type, &size);
    return type;
  }
};

// 257 is 0x101, whose low byte 1 selects a datagram socket. The two refused addresses give code 1
// yet still expect a datagram descriptor, so the socket is open even when its address is turned
// down.
TEST_F(SocketNativesTest, CreateTakesTheLowByteOfTheTypeAndADottedAddress) {
  struct Row {
    const char *name;
    uint64_t type;
    const char16_t *address;
    uint64_t result;
    int socketType;
  } rows[] = {
      {"datagram", 1, u"127.0.0.1", 0, SOCK_DGRAM},
      {"type 257 is a datagram", 257, nullptr, 0, SOCK_DGRAM},
      {"type 2 is a stream", 2, nullptr, 0, SOCK_STREAM},
      {"all ones is no address", 1, u"255.255.255.255", 1, SOCK_DGRAM},
      {"a name is no address", 1, u"localhost", 1, SOCK_DGRAM},
  };
  for (const Row &row : rows) {
    const uint64_t socket = Socket();
    EXPECT_EQ(Create(socket, 0, row.type, row.address), row.result) << row.name;
    EXPECT_EQ(SocketType(socket), row.socketType) << row.name;
  }
}

TEST_F(SocketNativesTest, StreamsConnectAcceptAndCarryData) {
  const uint64_t listener = Socket();
  ASSERT_EQ(Create(listener, 0, 0, u"127.0.0.1"), 0u);
  ASSERT_EQ(Call(L"SSystem_Socket_Listen", {listener, 4}), L"");
  ASSERT_EQ(R0(), 0u);
  // The port was chosen by the system at creation, so it has to be read back before the client can
  // connect.
  const uint32_t port = Held(listener)->GetLocalPort();

  const uint64_t client = Socket();
  ASSERT_EQ(Create(client, 0, 0, nullptr), 0u);
  // The kernel completes the connection in the listener's backlog, so one thread can connect first
  // and accept afterwards.
  ASSERT_EQ(Call(L"SSystem_Socket_Connect", {client, Text(u"127.0.0.1"), port}), L"");
  ASSERT_EQ(R0(), 0u);
  const uint64_t accepted = Socket();
  ASSERT_EQ(Call(L"SSystem_Socket_Accept", {listener, accepted}), L"");
  ASSERT_EQ(R0(), 0u);

  const uint64_t record = Block(16);
  EXPECT_EQ(Call(L"SSystem_Socket_GetAcceptedCleintIP", {listener, record}), L"");
  EXPECT_EQ(R0(), 0u);
  EXPECT_EQ(RecordText(record), u"127.0.0.1");
  // The peer's address is kept with the listener that accepted; asking the accepted socket gives
  // 1.
  EXPECT_EQ(Call(L"SSystem_Socket_GetAcceptedCleintIP", {accepted, record}), L"");
  EXPECT_EQ(R0(), 1u);

  const uint64_t data = Block(8);
  std::memcpy(vmtest::Bytes(Context(), data, 4), "ping", 4);
  // The file native takes the socket handle as well, so a socket can be written like a file.
  ASSERT_EQ(Call(L"SSystem_File_Write", {client, data, 4}), L"");
  EXPECT_EQ(R0(), 4u);
  ASSERT_EQ(Call(L"SSystem_Socket_Poll", {accepted, 1, 5000}), L"");
  EXPECT_EQ(R0(), 1u);
  const uint64_t in = Block(8);
  // Asks for 8 bytes and gets the 4 that arrived: a receive does not wait to fill its buffer.
  ASSERT_EQ(Call(L"SSystem_Socket_ReceiveFrom", {accepted, in, 8, 0, 0}), L"");
  EXPECT_EQ(R0(), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(vmtest::Bytes(Context(), in, 4)), 4), "ping");

  EXPECT_EQ(Call(L"SSystem_Socket_Accept", {listener, record}), L"invalid object pointer at Socket::Accept");
  // A null buffer passes with length 0, while 3 bytes from a 2-byte block are refused with an
  // error text.
  EXPECT_EQ(Call(L"SSystem_Socket_ReceiveFrom", {accepted, 0, 0, 0, 0}), L"");
  EXPECT_EQ(R0(), 0u);
  EXPECT_EQ(Call(L"SSystem_Socket_SendTo", {client, ExactBlock(2), 3, 0, 0}), L"invalid buffer pointer at Socket::SendTo");
}

TEST_F(SocketNativesTest, FailuresAreResultCodes) {
  const uint64_t never = Socket();
  EXPECT_EQ(Call(L"SSystem_Socket_Poll", {never, 0, 0}), L"");
  EXPECT_EQ(R0(), 16u);
  // All ones means no time limit; a socket never created must still answer 16 at once.
  EXPECT_EQ(Call(L"SSystem_Socket_Poll", {never, 0, ~uint64_t{0}}), L"");
  EXPECT_EQ(R0(), 16u);
  EXPECT_EQ(Call(L"SSystem_Socket_Connect", {never, Text(u"127.0.0.1"), 80}), L"");
  EXPECT_EQ(R0(), 1u);

  const uint64_t client = Socket();
  ASSERT_EQ(Create(client, 0, 0, nullptr), 0u);
  EXPECT_EQ(Call(L"SSystem_Socket_Connect", {client, Text(u"127.0.0.1"), ruxal_test::ClosedLoopbackPort()}), L"");
  EXPECT_EQ(R0(), 4u);
  const uint64_t quiet = Socket();
  ASSERT_EQ(Create(quiet, 0, 1, u"127.0.0.1"), 0u);
  EXPECT_EQ(Call(L"SSystem_Socket_Poll", {quiet, 1, 0}), L"");
  EXPECT_EQ(R0(), 0u);

  // A socket object read back from a saved heap holds no socket.
  SSystem::SSmartBuffer stream;
  // Saving leaves the stream at its end, hence the seek before loading into the same object.
  // Afterwards a poll returns an error text, unlike the code 16 of a socket never created.
  ASSERT_EQ(ObjectAt<BVSMovena2::Object>(quiet)->SaveObject(&stream, machine_.get(), Context()), 0);
  stream.Seek(0, SSystem::SeekBegin);
  ASSERT_EQ(ObjectAt<BVSMovena2::Object>(quiet)->LoadObject(&stream, machine_.get(), Context()), 0);
  EXPECT_EQ(Call(L"SSystem_Socket_Poll", {quiet, 1, 0}), L"invalid this pointer at Socket::Poll");
}

// select handles only descriptors below 1024, so this case forces a higher one.
TEST_F(SocketNativesTest, DescriptorsPastTheSelectLimitPoll) {
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_cur < 1200 && limit.rlim_max >= 1200) {
    limit.rlim_cur = 1200;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  }
  ASSERT_GE(limit.rlim_cur, 1200u);
  std::vector<int> fillers;
  const int base = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  while (fillers.size() < 1100) {
    // Each duplicate takes the lowest free number, so 1100 of them push the next socket past 1024.
    // It keeps its number once they are closed.
    const int fd = ::fcntl(base, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) break;
    fillers.push_back(fd);
  }
  const uint64_t socket = Socket();
  ASSERT_EQ(Create(socket, 0, 1, u"127.0.0.1"), 0u);
  for (int fd : fillers) ::close(fd);
  ::close(base);
  EXPECT_GT(Held(socket)->GetDescriptor(), 1024);
  EXPECT_EQ(Call(L"SSystem_Socket_Poll", {socket, 2, 0}), L"");
  EXPECT_EQ(R0(), 2u);
  EXPECT_EQ(Call(L"SSystem_Socket_Poll", {socket, 1, 0}), L"");
  EXPECT_EQ(R0(), 0u);
}

// Calls that would wait for the network without end give up when their thread is stopped:
// a poll without limit answers 0, an accept with nobody connecting 1.
TEST_F(SocketNativesTest, WaitsWithoutLimitEndWhenTheirThreadIsStopped) {
  const uint64_t datagram = Socket();
  ASSERT_EQ(Create(datagram, 0, 1, u"127.0.0.1"), 0u);
  const uint64_t listener = Socket();
  ASSERT_EQ(Create(listener, 0, 0, u"127.0.0.1"), 0u);
  ASSERT_EQ(Call(L"SSystem_Socket_Listen", {listener, 1}), L"");
  const uint64_t target = Socket();
  struct Row {
    const char *name;
    const wchar_t *native;
    std::vector<uint64_t> args;
    uint64_t result;
  } rows[] = {
      {"poll", L"SSystem_Socket_Poll", {datagram, 1, ~uint64_t{0}}, 0},
      {"accept", L"SSystem_Socket_Accept", {listener, target}, 1},
  };
  for (Row &row : rows) {
    auto *thread = new BVSMovena2::ThreadObject;
    machine_->AddObject(thread, 0);
    thread->AttachToMachine(machine_.get());
    thread->runState.store(BVSMovena2Processor::kRunning);
    BVSMovena2::SystemCallNative native = machine_->FindSystemCall(row.native);
    // Padded with zeros to 8, so the argument array is larger than the row's own list.
    row.args.resize(8, 0);
    std::atomic<bool> entered{false};
    std::thread waiter([&] {
      // 99 is neither expected result, so a native that leaves register 0 unwritten fails the
      // check.
      thread->registers[0] = 99;
      entered = true;
      native(thread, row.args.data());
    });
    while (!entered.load()) std::this_thread::yield();
    // Nothing arrives on either socket; this state change alone has to end the wait. Register 0 is
    // read only after the join.
    thread->runState.store(BVSMovena2Processor::kFinished);
    waiter.join();
    EXPECT_EQ(thread->registers[0], row.result) << row.name;
  }
}

}  // namespace
