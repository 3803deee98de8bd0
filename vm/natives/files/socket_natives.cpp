// The "SSystem_Socket_" natives. Every call that can block (connect, accept, polls, receives
// and sends) waits in 10 ms slices and gives up when the calling machine thread is asked to
// stop, so a stop request never waits on the network. Received and sent bytes pass through a
// private buffer: no wait holds a pointer into machine memory that another thread may free.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "vm/natives/family_natives.h"
#include "vm/natives/family_support.h"
#include "vm/natives/files/socket_object.h"
#include "system/net/s_socket.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::SocketObject, "BVSMovena2::SocketObject",
                            BVSMovena2::FileObject)

namespace BVSMovena2 {

SocketObject::SocketObject() : FileObject(u"", new SSystem::SSocket, 0, true) {}

const wchar_t *SocketObject::GetTypeName() const { return L"SSystem::Socket"; }

namespace {

constexpr int kSocketSliceMs = 10;

template <class Operation>
const wchar_t *OnSocket(ProcessorContext *context, uint64_t *arguments, const wchar_t *invalid,
                        Operation operation) {
  NativeArguments args(context, arguments);
  auto *socket = LookUpObject<SSystem::SSocket>(context, args[0]);
  if (socket == nullptr) return invalid;
  NativeSocketStop stop(context);
  return operation(*socket, args);
}

void SetSocketResult(ProcessorContext *context, int64_t result) {
  ResultRegister(context) = static_cast<uint64_t>(result);
}

// A dotted address, else the first IPv4 address of the name (ASCII names only).
bool ResolveSocketHost(const std::u16string &units, in_addr &address) {
  std::string host;
  for (char16_t unit : units) {
    if (unit == 0 || unit > 0x7F) return false;
    host.push_back(static_cast<char>(unit));
  }
  if (host.empty()) return false;
  if (inet_pton(AF_INET, host.c_str(), &address) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo *found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
  address = reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

// Waits for the events on the descriptor in slices while the context runs: the revents, 0
// when the context was stopped, -1 when the wait failed.
int WaitSocketSliced(ProcessorContext *context, int descriptor, short events) {
  while (IsContextRunning(context)) {
    pollfd entry{descriptor, events, 0};
    const int ready = ::poll(&entry, 1, kSocketSliceMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (entry.revents & POLLNVAL) != 0) return -1;
    if (ready > 0) return entry.revents;
  }
  return 0;
}

int32_t ConnectSliced(ProcessorContext *context, SSystem::SSocket &socket,
                      const std::u16string &host, uint32_t port) {
  const int descriptor = socket.GetDescriptor();
  if (descriptor < 0) return SSystem::SSocket::kSocketFailed;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port & 0xFFFF));
  if (!ResolveSocketHost(host, address.sin_addr)) return SSystem::SSocket::kSocketFailed;
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags < 0 || fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) != 0) {
    return SSystem::SSocket::kSocketNotConnected;
  }
  int32_t result = SSystem::SSocket::kSocketNotConnected;
  if (::connect(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0) {
    result = SSystem::SSocket::kSocketOk;
  } else if (errno == EINPROGRESS || errno == EINTR) {
    if (WaitSocketSliced(context, descriptor, POLLOUT) > 0) {
      int error = 0;
      socklen_t size = sizeof(error);
      if (getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) {
        result = SSystem::SSocket::kSocketOk;
      }
    }
  }
  fcntl(descriptor, F_SETFL, flags);
  return result;
}

}  // namespace

Object *NewSocketObject(ProcessorContext *, uint32_t) { return new SocketObject; }

const wchar_t *SocketNative_Create(ProcessorContext *c, uint64_t *a) {
  return OnSocket(c, a, L"invalid this pointer at Socket::Create",
                  [c](SSystem::SSocket &socket, NativeArguments &args) -> const wchar_t * {
                    std::u16string text;
                    const bool present = args[3] != 0 && ReadTextArgument(c, args[3], text);
                    const std::wstring wide = WideOfUnits(text);
                    SetSocketResult(c, socket.Create(static_cast<uint32_t>(args[1]) & 0xFFFF,
                                                     static_cast<uint8_t>(args[2]),
                                                     present ? wide.c_str() : nullptr));
                    return nullptr;
                  });
}

const wchar_t *SocketNative_Close(ProcessorContext *c, uint64_t *a) {
  return OnSocket(c, a, L"invalid this pointer at Socket::Close",
                  [](SSystem::SSocket &socket, NativeArguments &) -> const wchar_t * {
                    socket.Close();
                    return nullptr;
                  });
}

const wchar_t *SocketNative_Connect(ProcessorContext *c, uint64_t *a) {
  return OnSocket(c, a, L"invalid this pointer at Socket::Connect",
                  [c](SSystem::SSocket &socket, NativeArguments &args) -> const wchar_t * {
                    std::u16string host;
                    bool present = false;
                    if (!ReadOptionalText(c, args[1], host, present)) {
                      return L"invalid pointer for pwszHostAddress at Socket::Connect";
                    }
                    SetSocketResult(c, ConnectSliced(c, socket, host, static_cast<uint32_t>(args[2])));
                    return nullptr;
                  });
}

const wchar_t *SocketNative_Listen(ProcessorContext *c, uint64_t *a) {
  return OnSocket(c, a, L"invalid this pointer at Socket::Listen",
                  [c](SSystem::SSocket &socket, NativeArguments &args) -> const wchar_t * {
                    SetSocketResult(c, socket.Listen(static_cast<int32_t>(static_cast<uint32_t>(args[1]))));
                    return nullptr;
                  });
}

const wchar_t *SocketNative_Accept(ProcessorContext *c, uint64_t *a) {
  return OnSocket(c, a, L"invalid this pointer at Socket::Accept",
                  [c](SSystem::SSocket &socket, NativeArguments &args) -> const wchar_t * {
                    auto *client = LookUpObject<SSystem::SSocket>(c, args[1]);
                    if (client == nullptr) return L"invalid object pointer at Socket::Accept";
                    const int descriptor = socket.GetDescriptor();
                    if (descriptor < 0 || WaitSocketSliced(c, descriptor, POLLIN) <= 0) {
                      SetSocketResult(c, SSystem::SSocket::kSocketFailed);
                      return nullptr;
                    }
                    SetSocketResult(c, socket.Accept(client));
                    return nullptr;
                  });
}

const wchar_t *SocketNative_Poll(ProcessorContext *c, uint64_t *a) {
  return OnSocket(c, a, L"invalid this pointer at Socket::Poll",
                  [c](SSystem::SSocket &socket, NativeArguments &args) -> const wchar_t * {
                    // Limited or not, the wait slices and a stop gives 0.
                    SetSocketResult(c, socket.Poll(args[1], static_cast<int64_t>(args[2])));
                    return nullptr;
                  });
}

const wchar_t *SocketNative_ReceiveFrom(ProcessorContext *c, uint64_t *a) {
  return OnSocket(c, a, L"invalid this pointer at Socket::ReceiveFrom",
                  [c](SSystem::SSocket &socket, NativeArguments &args) -> const wchar_t * {
                    ResultRegister(c) = 0;
                    const auto size = static_cast<uint32_t>(args[2]);
                    if (size == 0) return nullptr;
                    // Tested before anything is set aside for it: the count is the script's.
                    if (CheckPointer(c, args[1], size) == nullptr) {
                      return L"invalid buffer pointer at Socket::ReceiveFrom";
                    }
                    if (socket.GetDescriptor() < 0) {
                      ResultRegister(c) = 1;
                      return nullptr;
                    }
                    // One receive takes what is there; a datagram is far smaller than a step.
                    const uint64_t room = size < kTransferStepBytes ? size : kTransferStepBytes;
                    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[room]);
                    if (data == nullptr) return nullptr;
                    uint8_t peer[128] = {};
                    uint64_t peerLength = 0;
                    bool withAddress = false;
                    uint32_t asked = 0;
                    if (args[4] != 0 && CopyOutOfMachine(c, args[4], &asked, 4)) {
                      withAddress = true;
                      peerLength = asked < sizeof(peer) ? asked : sizeof(peer);
                    }
                    // An address buffer that does not lie where its length says goes as none:
                    // the length variable then keeps what it held.
                    const bool withPeer = withAddress && args[3] != 0 &&
                                          CheckPointer(c, args[3], asked) != nullptr;
                    if (withAddress && !withPeer) peerLength = asked;
                    const int32_t received = socket.ReceiveFrom(
                        data.get(), static_cast<int32_t>(room), withPeer ? peer : nullptr,
                        withAddress ? &peerLength : nullptr);
                    // The buffer may have gone while the receive waited: then nothing landed.
                    if (received > 0 && !CopyIntoMachine(c, args[1], data.get(), static_cast<uint64_t>(received))) {
                      return nullptr;
                    }
                    if (withAddress) {
                      const uint64_t copied = peerLength < asked ? peerLength : asked;
                      if (withPeer && copied > 0) CopyIntoMachine(c, args[3], peer, copied);
                      const auto reported = static_cast<uint32_t>(peerLength);
                      CopyIntoMachine(c, args[4], &reported, 4);
                    }
                    ResultRegister(c) = static_cast<uint64_t>(received);
                    return nullptr;
                  });
}

const wchar_t *SocketNative_SendTo(ProcessorContext *c, uint64_t *a) {
  return OnSocket(c, a, L"invalid this pointer at Socket::SendTo",
                  [c](SSystem::SSocket &socket, NativeArguments &args) -> const wchar_t * {
                    ResultRegister(c) = 0;
                    const auto size = static_cast<uint32_t>(args[2]);
                    if (size == 0) return nullptr;
                    if (CheckPointer(c, args[1], size) == nullptr) return L"invalid buffer pointer at Socket::SendTo";
                    // An address that does not translate for its length goes as none; the
                    // length always goes unchanged, for the socket layer to judge.
                    const auto addressLength = static_cast<uint32_t>(args[4]);
                    uint8_t address[128] = {};
                    bool withAddress = false;
                    if (args[3] != 0 && addressLength != 0 && CheckPointer(c, args[3], addressLength) != nullptr) {
                      // No socket address is longer than the largest one: the network refuses it.
                      if (addressLength > sizeof(address)) return nullptr;
                      withAddress = CopyOutOfMachine(c, args[3], address, addressLength);
                    }
                    // A stream takes the bytes step by step; a datagram larger than a step is
                    // refused by the network as it would be whole.
                    const uint64_t step = size < kTransferStepBytes ? size : kTransferStepBytes;
                    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[step]);
                    if (data == nullptr) return nullptr;
                    uint64_t sent = 0;
                    while (sent < size) {
                      const uint64_t want = size - sent < step ? size - sent : step;
                      if (!CopyOutOfMachine(c, args[1] + sent, data.get(), want)) break;
                      const int32_t n = socket.SendTo(data.get(), static_cast<int32_t>(want),
                                                      withAddress ? address : nullptr,
                                                      static_cast<int32_t>(addressLength));
                      if (n <= 0) break;
                      sent += static_cast<uint64_t>(n);
                      if (static_cast<uint64_t>(n) != want) break;
                    }
                    ResultRegister(c) = sent;
                    return nullptr;
                  });
}

const wchar_t *SocketNative_GetAcceptedCleintIP(ProcessorContext *c, uint64_t *a) {
  return OnSocket(c, a, L"invalid this pointer at Socket::GetAcceptedCleintIP",
                  [c](SSystem::SSocket &socket, NativeArguments &args) -> const wchar_t * {
                    if (!CheckOptionalPointer(c, args[1], 16)) {
                      return L"invalid pointer for strAddress at Socket::GetAcceptedCleintIP";
                    }
                    SSystem::SString address;
                    const int32_t result = socket.GetAcceptedCleintIP(address) != 0 || address.IsEmpty() ? 1 : 0;
                    if (result == 0 && args[1] != 0) HandBackText(c, args[1], UnitsOf(address));
                    SetSocketResult(c, result);
                    return nullptr;
                  });
}

const wchar_t *SocketNative_GetLocalMachineIP(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  if (!CheckOptionalPointer(c, args[0], 16)) return L"invalid pointer for strAddrIP at Socket::GetLocalMachineIP";
  SSystem::SString address;
  const int32_t result = SSystem::SSocket::GetLocalMachineIP(address) != 0 || address.IsEmpty() ? 1 : 0;
  if (result == 0 && args[0] != 0) HandBackText(c, args[0], UnitsOf(address));
  SetSocketResult(c, result);
  return nullptr;
}

}  // namespace BVSMovena2
