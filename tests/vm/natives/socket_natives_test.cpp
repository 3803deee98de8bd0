#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <unistd.h>

#include "vm/natives/files/socket_object.h"
#include "vm/threads/thread_object.h"
#include "system/file/s_smart_buffer.h"
#include "system/net/s_socket.h"
#include "tests/vm/natives/native_call_fixture.h"
#include "tests/vm/natives/network_waits.h"
#include "tests/system/fake_clock.h"
#include "tests/system/net_test_servers.h"

namespace {

using SocketClock = std::chrono::steady_clock;

// Waits for the future within a time limit; a wait that missed its stop or its time-out ends
// the test binary with a failure instead of hanging until the ctest time-out.
template <class T>
T WithinTimeLimit(const char *what, std::future<T> &done) {
  if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    std::fprintf(stderr, "%s did not end in time\n", what);
    std::_Exit(1);
  }
  return done.get();
}

// The peak resident size of this process so far, in MiB.
long PeakResidentMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10) / 1024;
  }
  return -1;
}

class SocketNativesTest : public vmtest::NativeCallTest {
 protected:
  void SetUp() override {
    NativeCallTest::SetUp();
    MarkRunning();
  }
  uint64_t Socket() { return New(L"SSystem_Socket"); }
  SSystem::SSocket *Held(uint64_t socket) { return ObjectAt<SSystem::SSocket>(socket); }
  uint64_t Create(uint64_t socket, uint64_t port, uint64_t type, const char16_t *address) {
    EXPECT_EQ(Call(L"SSystem_Socket_Create", {socket, port, type, address != nullptr ? Text(address) : 0}), L"");
    return R0();
  }
  // A connected stream: the client, and the accepted end as a raw descriptor owned by the test.
  uint64_t ConnectedStream(int &peer) {
    uint16_t port = 0;
    const int listener = ruxal_test::ListenLoopback(&port);
    const uint64_t client = Socket();
    EXPECT_EQ(Create(client, 0, 0, nullptr), 0u);
    EXPECT_EQ(Call(L"SSystem_Socket_Connect", {client, Text(u"127.0.0.1"), port}), L"");
    EXPECT_EQ(R0(), 0u);
    peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
    return client;
  }
  // A machine thread object whose context runs natives from a test thread.
  BVSMovena2::ThreadObject *RunningThread() {
    auto *thread = new BVSMovena2::ThreadObject;
    machine_->AddObject(thread, 0);
    thread->AttachToMachine(machine_.get());
    thread->runState.store(BVSMovena2Processor::kRunning);
    return thread;
  }
  int SocketType(uint64_t socket) {
    int type = 0;
    socklen_t size = sizeof(type);
    getsockopt(Held(socket)->GetDescriptor(), SOL_SOCKET, SO_TYPE, &type, &size);
    return type;
  }
};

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
  const uint32_t port = Held(listener)->GetLocalPort();

  const uint64_t client = Socket();
  ASSERT_EQ(Create(client, 0, 0, nullptr), 0u);
  ASSERT_EQ(Call(L"SSystem_Socket_Connect", {client, Text(u"127.0.0.1"), port}), L"");
  ASSERT_EQ(R0(), 0u);
  const uint64_t accepted = Socket();
  ASSERT_EQ(Call(L"SSystem_Socket_Accept", {listener, accepted}), L"");
  ASSERT_EQ(R0(), 0u);

  const uint64_t record = Block(16);
  EXPECT_EQ(Call(L"SSystem_Socket_GetAcceptedCleintIP", {listener, record}), L"");
  EXPECT_EQ(R0(), 0u);
  EXPECT_EQ(RecordText(record), u"127.0.0.1");
  EXPECT_EQ(Call(L"SSystem_Socket_GetAcceptedCleintIP", {accepted, record}), L"");
  EXPECT_EQ(R0(), 1u);

  const uint64_t data = Block(8);
  std::memcpy(vmtest::Bytes(Context(), data, 4), "ping", 4);
  ASSERT_EQ(Call(L"SSystem_File_Write", {client, data, 4}), L"");
  EXPECT_EQ(R0(), 4u);
  ASSERT_EQ(Call(L"SSystem_Socket_Poll", {accepted, 1, 5000}), L"");
  EXPECT_EQ(R0(), 1u);
  const uint64_t in = Block(8);
  ASSERT_EQ(Call(L"SSystem_Socket_ReceiveFrom", {accepted, in, 8, 0, 0}), L"");
  EXPECT_EQ(R0(), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(vmtest::Bytes(Context(), in, 4)), 4), "ping");

  EXPECT_EQ(Call(L"SSystem_Socket_Accept", {listener, record}), L"invalid object pointer at Socket::Accept");
  EXPECT_EQ(Call(L"SSystem_Socket_ReceiveFrom", {accepted, 0, 0, 0, 0}), L"");
  EXPECT_EQ(R0(), 0u);
  EXPECT_EQ(Call(L"SSystem_Socket_SendTo", {client, ExactBlock(2), 3, 0, 0}), L"invalid buffer pointer at Socket::SendTo");
}

// A datagram's destination: an address that does not translate goes as none, with its length
// unchanged (a length past the signed range then refuses the send); an address longer than
// any socket address is refused.
TEST_F(SocketNativesTest, SendToPassesTheAddressLengthAsGiven) {
  const uint64_t receiver = Socket();
  ASSERT_EQ(Create(receiver, 0, 1, u"127.0.0.1"), 0u);
  const uint32_t port = Held(receiver)->GetLocalPort();
  const uint64_t sender = Socket();
  ASSERT_EQ(Create(sender, 0, 1, u"127.0.0.1"), 0u);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const uint64_t address = Block(256);
  std::memcpy(vmtest::Bytes(Context(), address, sizeof to), &to, sizeof to);
  const uint64_t data = Block(8);
  std::memcpy(vmtest::Bytes(Context(), data, 4), "ping", 4);
  struct Row {
    const char *name;
    uint64_t socket, address, length, sent;
  } rows[] = {
      {"an address", sender, address, sizeof to, 4},
      {"longer than any address", sender, address, 200, 0},
      {"unconnected, no address", sender, 0, sizeof to, 0},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(Call(L"SSystem_Socket_SendTo", {row.socket, data, 4, row.address, row.length}), L"") << row.name;
    EXPECT_EQ(R0(), row.sent) << row.name;
  }
  // Connected, the datagram needs no address; a null one keeps its length all the same.
  ASSERT_EQ(Call(L"SSystem_Socket_Connect", {sender, Text(u"127.0.0.1"), port}), L"");
  ASSERT_EQ(R0(), 0u);
  EXPECT_EQ(Call(L"SSystem_Socket_SendTo", {sender, data, 4, 0, sizeof to}), L"");
  EXPECT_EQ(R0(), 4u);
  EXPECT_EQ(Call(L"SSystem_Socket_SendTo", {sender, data, 4, ExactBlock(8), sizeof to}), L"");
  EXPECT_EQ(R0(), 4u);
  EXPECT_EQ(Call(L"SSystem_Socket_SendTo", {sender, data, 4, 0, 0x80000000}), L"");
  EXPECT_EQ(R0(), 0u);
}

// A datagram's sender: an address buffer that does not translate for the length asked goes as
// none, and the length variable then keeps what it held; one that does gets the address and
// its size.
TEST_F(SocketNativesTest, ReceiveFromHandsBackTheSenderOnlyWhereItsBufferLies) {
  const uint64_t receiver = Socket();
  ASSERT_EQ(Create(receiver, 0, 1, u"127.0.0.1"), 0u);
  const uint32_t port = Held(receiver)->GetLocalPort();
  const uint64_t sender = Socket();
  ASSERT_EQ(Create(sender, 0, 1, u"127.0.0.1"), 0u);
  ASSERT_EQ(Call(L"SSystem_Socket_Connect", {sender, Text(u"127.0.0.1"), port}), L"");
  const uint64_t data = Block(8);
  std::memcpy(vmtest::Bytes(Context(), data, 4), "ping", 4);
  struct Row {
    const char *name;
    uint64_t address;
    uint32_t reported;
    uint16_t family;
  } rows[] = {
      {"an address buffer", Block(32), sizeof(sockaddr_in), AF_INET},
      {"a buffer shorter than asked", ExactBlock(8), 20, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(Call(L"SSystem_Socket_SendTo", {sender, data, 4, 0, 0}), L"");
    ASSERT_EQ(R0(), 4u);
    const uint64_t length = Block(4), in = Block(8);
    const uint32_t asked = 20;
    std::memcpy(vmtest::Bytes(Context(), length, 4), &asked, 4);
    ASSERT_EQ(Call(L"SSystem_Socket_ReceiveFrom", {receiver, in, 8, row.address, length}), L"");
    EXPECT_EQ(R0(), 4u);
    uint32_t reported = 0;
    std::memcpy(&reported, vmtest::Bytes(Context(), length, 4), 4);
    EXPECT_EQ(reported, row.reported);
    if (row.family != 0) {
      uint16_t family = 0;
      std::memcpy(&family, vmtest::Bytes(Context(), row.address, 2), 2);
      EXPECT_EQ(family, row.family);
    }
  }
}

TEST_F(SocketNativesTest, FailuresAreResultCodes) {
  const uint64_t never = Socket();
  EXPECT_EQ(Call(L"SSystem_Socket_Poll", {never, 0, 0}), L"");
  EXPECT_EQ(R0(), 16u);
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
  // A time limit below zero other than -1 is no limit: the wait refuses it, asked for
  // something or for nothing.
  for (const uint64_t flags : {2, 4}) {
    EXPECT_EQ(Call(L"SSystem_Socket_Poll", {quiet, flags, static_cast<uint64_t>(int64_t{-2})}), L"");
    EXPECT_EQ(R0(), 4u) << flags;
  }

  // A socket object read back from a saved heap holds no socket.
  SSystem::SSmartBuffer stream;
  ASSERT_EQ(ObjectAt<BVSMovena2::Object>(quiet)->SaveObject(&stream, machine_.get(), Context()), 0);
  stream.Seek(0, SSystem::SeekBegin);
  ASSERT_EQ(ObjectAt<BVSMovena2::Object>(quiet)->LoadObject(&stream, machine_.get(), Context()), 0);
  EXPECT_EQ(Call(L"SSystem_Socket_Poll", {quiet, 1, 0}), L"invalid this pointer at Socket::Poll");
}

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

// Every call that waits on the network gives up when its thread is stopped: a poll, limited
// or not, answers 0, an accept 1, receives and sends what they moved (nothing here).
TEST_F(SocketNativesTest, BlockingCallsEndWhenTheirThreadIsStopped) {
  const uint64_t datagram = Socket();
  ASSERT_EQ(Create(datagram, 0, 1, u"127.0.0.1"), 0u);
  const uint64_t listener = Socket();
  ASSERT_EQ(Create(listener, 0, 0, u"127.0.0.1"), 0u);
  ASSERT_EQ(Call(L"SSystem_Socket_Listen", {listener, 1}), L"");
  const uint64_t target = Socket();
  int silentPeer = -1;
  const uint64_t quiet = ConnectedStream(silentPeer);
  // A stream whose peer never reads, its send room filled.
  int fullPeer = -1;
  const uint64_t full = ConnectedStream(fullPeer);
  const int fullDescriptor = Held(full)->GetDescriptor();
  const int small = 4096;
  ::setsockopt(fullDescriptor, SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
  ::setsockopt(fullPeer, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
  const std::string filler(4096, 'f');
  const auto fillDeadline = SocketClock::now() + std::chrono::seconds(10);
  while (::send(fullDescriptor, filler.data(), filler.size(), MSG_DONTWAIT | MSG_NOSIGNAL) > 0 &&
         SocketClock::now() < fillDeadline) {
  }
  const uint64_t buffer = Block(65536);
  struct Row {
    const char *name;
    const wchar_t *native;
    std::vector<uint64_t> args;
    uint64_t result;
  } rows[] = {
      {"poll without limit", L"SSystem_Socket_Poll", {datagram, 1, ~uint64_t{0}}, 0},
      {"poll for 24 days", L"SSystem_Socket_Poll", {datagram, 1, 0x7FFFFFFF}, 0},
      {"poll for nothing", L"SSystem_Socket_Poll", {datagram, 4, 0x7FFFFFFF}, 0},
      {"accept", L"SSystem_Socket_Accept", {listener, target}, 1},
      {"receive a datagram", L"SSystem_Socket_ReceiveFrom", {datagram, buffer, 64, 0, 0}, 0},
      {"read a stream", L"SSystem_File_Read", {quiet, buffer, 64}, 0},
      {"write a full stream", L"SSystem_File_Write", {full, buffer, 65536}, 0},
      {"send on a full stream", L"SSystem_Socket_SendTo", {full, buffer, 65536, 0, 0}, 0},
  };
  for (Row &row : rows) {
    BVSMovena2::ThreadObject *thread = RunningThread();
    BVSMovena2::SystemCallNative native = machine_->FindSystemCall(row.native);
    row.args.resize(8, 0);
    std::atomic<pid_t> tid{0};
    std::future<uint64_t> done = std::async(std::launch::async, [&] {
      thread->registers[0] = 99;
      tid = ::gettid();
      native(thread, row.args.data());
      return thread->registers[0];
    });
    while (tid.load() == 0) std::this_thread::yield();
    EXPECT_TRUE(vmtest::WaitUntilBlockedOnTheNetwork(tid.load())) << row.name;
    thread->runState.store(BVSMovena2Processor::kFinished);
    EXPECT_EQ(WithinTimeLimit(row.name, done), row.result) << row.name;
  }
  ::close(silentPeer);
  ::close(fullPeer);
}

// A limited wait ends when its time is up on the engine's clock, whatever the real time.
TEST_F(SocketNativesTest, LimitedPollsEndByTheEnginesClock) {
  const uint64_t quiet = Socket();
  ASSERT_EQ(Create(quiet, 0, 1, u"127.0.0.1"), 0u);
  ruxal_test::FakeClock clock(20000 * 1000000ull);  // 20 seconds pass at every reading
  for (uint64_t flags : {1u, 4u}) {
    std::future<uint64_t> done = std::async(std::launch::async, [&] {
      EXPECT_EQ(Call(L"SSystem_Socket_Poll", {quiet, flags, 600000}), L"");
      return R0();
    });
    EXPECT_EQ(WithinTimeLimit("a ten-minute poll", done), 0u) << flags;
  }
}

// The count is tested against the buffer before anything is set aside for it.
TEST_F(SocketNativesTest, AReceiveLargerThanItsBufferIsRefusedWithoutAllocating) {
  const uint64_t socket = Socket();
  ASSERT_EQ(Create(socket, 0, 1, u"127.0.0.1"), 0u);
  const long before = PeakResidentMiB();
  EXPECT_EQ(Call(L"SSystem_Socket_ReceiveFrom", {socket, ExactBlock(16), 0xFFFFFFFF, 0, 0}),
            L"invalid buffer pointer at Socket::ReceiveFrom");
  EXPECT_EQ(Call(L"SSystem_Socket_SendTo", {socket, ExactBlock(16), 0xFFFFFFFF, 0, 0}),
            L"invalid buffer pointer at Socket::SendTo");
  EXPECT_LT(PeakResidentMiB() - before, 64);
}

// A read waiting on a socket holds no pointer into machine memory: a buffer that another
// thread frees meanwhile takes nothing, and neither does what the allocator gives out next.
TEST_F(SocketNativesTest, AReadIntoABufferFreedMeanwhileWritesNothing) {
  int peer = -1;
  const uint64_t stream = ConnectedStream(peer);
  for (const wchar_t *native : {L"SSystem_File_Read", L"SSystem_Socket_ReceiveFrom"}) {
    const uint64_t buffer = ExactBlock(64);
    BVSMovena2::ThreadObject *thread = RunningThread();
    std::vector<uint64_t> args{stream, buffer, 64, 0, 0, 0, 0, 0};
    BVSMovena2::SystemCallNative call = machine_->FindSystemCall(native);
    std::atomic<pid_t> tid{0};
    std::future<uint64_t> done = std::async(std::launch::async, [&] {
      tid = ::gettid();
      EXPECT_EQ(call(thread, args.data()), nullptr);
      return thread->registers[0];
    });
    while (tid.load() == 0) std::this_thread::yield();
    ASSERT_TRUE(vmtest::WaitUntilBlockedOnTheNetwork(tid.load()));
    machine_->RemoveObject(buffer, Context());
    // The freed slot goes to a buffer too small for the read; the next buffer most likely gets
    // the freed bytes.
    ExactBlock(1);
    const uint64_t next = ExactBlock(64);
    ruxal_test::SendAll(peer, std::string(64, 'X'));
    EXPECT_EQ(WithinTimeLimit("the read", done), 0u);
    const uint8_t *bytes = vmtest::Bytes(Context(), next, 64);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(bytes), 64), std::string(64, '\0'));
    // What the peer sent is still there for a read into memory that stays.
    char drain[64];
    ::recv(Held(stream)->GetDescriptor(), drain, sizeof(drain), MSG_DONTWAIT);
  }
  ::close(peer);
}

// A machine thread blocked in a socket read is aborted within the stop's time: the heap's
// release of its thread object returns.
TEST_F(SocketNativesTest, AThreadBlockedInAReadIsReleased) {
  int peer = -1;
  const uint64_t stream = ConnectedStream(peer);
  const uint64_t buffer = Block(64);
  auto *threadObject = new BVSMovena2::ThreadObject;
  const uint64_t thread = machine_->AddObject(threadObject, 0);
  const uint64_t procedure = Block(32);
  vmtest::Program code;
  code.Ret();  // 0: begin and end
  const uint32_t body = code.Here();
  code.MoveImm(1, 64).Push(1).MoveImm(1, buffer).Push(1).MoveImm(1, stream).Push(1);
  code.SyscallTo(u"SSystem_File_Read");
  code.AddSp(24).Ret();
  BVSMovena2::ExecutableModule *module = Module(code.Spec());
  ASSERT_EQ(machine_->AddModule(module, -1), nullptr);
  const uint32_t selector = module->GetCode().GetSelector();
  vmtest::PutQuad(Context(), procedure, procedure + 8);
  vmtest::PutQuad(Context(), procedure + 8, BVSMovena2::MakeAddress(selector, body));
  vmtest::PutQuad(Context(), procedure + 16, BVSMovena2::MakeAddress(selector, 0));
  vmtest::PutQuad(Context(), procedure + 24, BVSMovena2::MakeAddress(selector, 0));
  ASSERT_EQ(Call(L"SSystem_Thread_BeginThread", {thread, procedure}), L"");
  ASSERT_TRUE(vmtest::WaitUntilBlockedOnTheNetwork(0));
  std::future<bool> released = std::async(std::launch::async, [&] {
    machine_->RemoveObject(thread, Context());
    return true;
  });
  EXPECT_TRUE(WithinTimeLimit("the release of the reading thread", released));
  ::close(peer);
}

}  // namespace
