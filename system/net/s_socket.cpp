#include "system/net/s_socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

BSL_IMPLEMENT_RUNTIME_CLASS(SSystem::SSocket, "SSystem::SSocket", SSystem::SFileInterface)

namespace SSystem {

namespace {

// Byte counts handed to the system are 32-bit signed.
int32_t ClampCount(uint64_t count) {
  return count > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(count);
}

std::string Utf8OfWide(const wchar_t *text) {
  if (text == nullptr) return std::string();
  SByteArray bytes;
  SString string(text);
  const char *utf8 = string.GetUTF8(bytes);
  return utf8 != nullptr ? std::string(utf8) : std::string();
}

// A dotted IPv4 text; names are not looked up.
bool ParseDottedAddress(const std::string &text, in_addr &address) {
  return !text.empty() && inet_aton(text.c_str(), &address) != 0;
}

// The first IPv4 address of a host: dotted text as it stands, else a name lookup.
bool ResolveHost(const std::string &host, in_addr &address) {
  if (ParseDottedAddress(host, address)) return true;
  if (host.empty()) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
  bool ok = false;
  for (addrinfo *entry = found; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(sockaddr_in)) {
      address = reinterpret_cast<const sockaddr_in *>(entry->ai_addr)->sin_addr;
      ok = true;
      break;
    }
  }
  freeaddrinfo(found);
  return ok;
}

std::string DottedText(const in_addr &address) {
  char text[INET_ADDRSTRLEN] = {};
  if (inet_ntop(AF_INET, &address, text, sizeof(text)) == nullptr) return std::string();
  return text;
}

int32_t SetTimeOutOption(int32_t descriptor, int option, int64_t milliseconds) {
  if (descriptor < 0) return 1;
  timeval value{};
  if (milliseconds > 0) {
    value.tv_sec = static_cast<time_t>(milliseconds / 1000);
    value.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
  }
  return setsockopt(descriptor, SOL_SOCKET, option, &value, sizeof(value)) == 0 ? 0 : 1;
}

}  // namespace

SSocket::~SSocket() {
  const int32_t descriptor = descriptor_.exchange(-1);
  if (descriptor >= 0) ::close(descriptor);
}

SFileInterface *SSocket::Duplicate() { return new SSocket(); }

uint64_t SSocket::Read(void *buffer, uint64_t count) {
  const int32_t n = Receive(buffer, ClampCount(count));
  return n > 0 ? static_cast<uint64_t>(n) : 0;
}

uint64_t SSocket::Write(const void *buffer, uint64_t count) {
  const int32_t n = Send(buffer, ClampCount(count));
  return n > 0 ? static_cast<uint64_t>(n) : 0;
}

int32_t SSocket::Create(uint32_t port, uint8_t type, const wchar_t *bindAddress) {
  if (GetDescriptor() >= 0) Close();
  const int kind = type == kDatagram ? SOCK_DGRAM : SOCK_STREAM;
  const int descriptor = ::socket(AF_INET, kind | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return kSocketFailed;
  descriptor_.store(descriptor);

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port & 0xFFFF));
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bindAddress != nullptr && bindAddress[0] != 0) {
    // Names are not looked up for binding, and the all-ones address (the parse failure of the
    // classic address parser) is no address; the descriptor stays open on failure.
    if (!ParseDottedAddress(Utf8OfWide(bindAddress), address.sin_addr) ||
        address.sin_addr.s_addr == htonl(INADDR_NONE)) {
      return kSocketFailed;
    }
  }
  if (::bind(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
    return kSocketFailed;
  }
  return kSocketOk;
}

void SSocket::Close() {
  const int32_t descriptor = descriptor_.exchange(-1);
  if (descriptor < 0) return;
  // Wakes a thread blocked on this descriptor before the number can be reused.
  ::shutdown(descriptor, SHUT_RDWR);
  ::close(descriptor);
}

int32_t SSocket::Connect(const wchar_t *host, uint32_t port) {
  const int32_t descriptor = GetDescriptor();
  if (descriptor < 0) return kSocketFailed;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port & 0xFFFF));
  if (!ResolveHost(Utf8OfWide(host), address.sin_addr)) return kSocketFailed;
  if (::connect(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0) {
    return kSocketOk;
  }
  if (errno != EINTR) return kSocketNotConnected;
  // An interrupted connect goes on in the background: wait for its outcome, bounded by the
  // send time-out when one is set.
  timeval limit{};
  socklen_t limitSize = sizeof(limit);
  int64_t waitMs = -1;
  if (getsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &limit, &limitSize) == 0 &&
      (limit.tv_sec != 0 || limit.tv_usec != 0)) {
    waitMs = static_cast<int64_t>(limit.tv_sec) * 1000 + limit.tv_usec / 1000;
  }
  if (WaitDescriptor(descriptor, kPollWritable, waitMs) != kPollWritable) {
    return kSocketNotConnected;
  }
  int error = 0;
  socklen_t errorSize = sizeof(error);
  if (getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &errorSize) != 0 || error != 0) {
    return kSocketNotConnected;
  }
  return kSocketOk;
}

int32_t SSocket::Listen(int32_t backlog) {
  const int32_t descriptor = GetDescriptor();
  if (descriptor < 0) return kSocketFailed;
  return ::listen(descriptor, backlog) == 0 ? kSocketOk : kSocketNotConnected;
}

int32_t SSocket::Accept(SSocket *client) {
  const int32_t descriptor = GetDescriptor();
  if (descriptor < 0 || client == nullptr) return kSocketFailed;
  client->Close();
  sockaddr_in peer{};
  socklen_t peerSize = sizeof(peer);
  int accepted;
  do {
    peerSize = sizeof(peer);
    accepted = ::accept4(descriptor, reinterpret_cast<sockaddr *>(&peer), &peerSize, SOCK_CLOEXEC);
  } while (accepted < 0 && errno == EINTR);
  if (accepted < 0) return kSocketFailed;
  client->descriptor_.store(accepted);
  acceptedClientAddress_ = SString(DottedText(peer.sin_addr).c_str());
  client->OnAccepted();
  return kSocketOk;
}

int32_t SSocket::WaitDescriptor(int32_t descriptor, uint64_t wanted, int64_t milliseconds) {
  pollfd entry{};
  entry.fd = descriptor;
  if ((wanted & kPollReadable) != 0) entry.events |= POLLIN;
  if ((wanted & kPollWritable) != 0) entry.events |= POLLOUT;
  const int timeout = milliseconds < 0 ? -1
                      : milliseconds > INT_MAX ? INT_MAX
                                               : static_cast<int>(milliseconds);
  int ready;
  do {
    ready = ::poll(&entry, 1, timeout);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) return -1;
  int32_t bits = 0;
  // A closed or failed peer counts as readable: the next receive reports it.
  if ((wanted & kPollReadable) != 0 && (entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
    bits |= kPollReadable;
  }
  if ((wanted & kPollWritable) != 0 && (entry.revents & (POLLOUT | POLLERR)) != 0) {
    bits |= kPollWritable;
  }
  if ((entry.revents & POLLNVAL) != 0) return -1;
  return bits;
}

int32_t SSocket::Poll(uint64_t flags, int64_t timeOut) {
  if (GetDescriptor() < 0) return kSocketNoDescriptor;
  uint64_t wanted = 0;
  if (flags == 0 || (flags & kPollReadable) != 0) wanted |= kPollReadable;
  if (flags == 0 || (flags & kPollWritable) != 0) wanted |= kPollWritable;
  if (wanted == 0) {
    // Nothing to wait for: a finite time-out only passes, an unlimited one returns at once.
    if (timeOut > 0) ::poll(nullptr, 0, timeOut > INT_MAX ? INT_MAX : static_cast<int>(timeOut));
    return 0;
  }
  if (timeOut >= 0) {
    const int32_t bits = WaitDescriptor(GetDescriptor(), wanted, timeOut);
    return bits < 0 ? kSocketNotConnected : bits;
  }
  // Without limit: short slices, so that a descriptor closed meanwhile is noticed.
  for (;;) {
    const int32_t descriptor = GetDescriptor();
    if (descriptor < 0) return kSocketNoDescriptor;
    const int32_t bits = WaitDescriptor(descriptor, wanted, 10);
    if (bits < 0) return kSocketNotConnected;
    if (bits != 0) return bits;
  }
}

int32_t SSocket::Receive(void *buffer, int32_t size) {
  const int32_t descriptor = GetDescriptor();
  if (descriptor < 0 || buffer == nullptr || size <= 0) return 0;
  ssize_t n;
  do {
    n = ::recvfrom(descriptor, buffer, static_cast<size_t>(size), 0, nullptr, nullptr);
  } while (n < 0 && errno == EINTR);
  return n > 0 ? static_cast<int32_t>(n) : 0;
}

int32_t SSocket::ReceiveFrom(void *buffer, int32_t size, void *address, uint64_t *addressLength) {
  const int32_t descriptor = GetDescriptor();
  if (descriptor < 0 || buffer == nullptr || size <= 0) return 0;
  socklen_t length = addressLength != nullptr ? static_cast<socklen_t>(*addressLength & 0xFFFFFFFF) : 0;
  ssize_t n;
  do {
    n = ::recvfrom(descriptor, buffer, static_cast<size_t>(size), 0,
                   address != nullptr ? static_cast<sockaddr *>(address) : nullptr,
                   address != nullptr ? &length : nullptr);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return 0;
  if (addressLength != nullptr && address != nullptr) *addressLength = length;
  return static_cast<int32_t>(n);
}

int32_t SSocket::Send(const void *data, int32_t size) {
  const int32_t descriptor = GetDescriptor();
  if (descriptor < 0 || data == nullptr || size <= 0) return 0;
  ssize_t n;
  do {
    // A peer that has gone must not raise SIGPIPE in the engine's process.
    n = ::sendto(descriptor, data, static_cast<size_t>(size), MSG_NOSIGNAL, nullptr, 0);
  } while (n < 0 && errno == EINTR);
  return n > 0 ? static_cast<int32_t>(n) : 0;
}

int32_t SSocket::SendTo(const void *data, int32_t size, const void *address, int32_t addressLength) {
  const int32_t descriptor = GetDescriptor();
  if (descriptor < 0 || data == nullptr || size <= 0 || addressLength < 0) return 0;
  ssize_t n;
  do {
    n = ::sendto(descriptor, data, static_cast<size_t>(size), MSG_NOSIGNAL,
                 static_cast<const sockaddr *>(address), static_cast<socklen_t>(addressLength));
  } while (n < 0 && errno == EINTR);
  return n > 0 ? static_cast<int32_t>(n) : 0;
}

int32_t SSocket::GetAcceptedCleintIP(SString &address) {
  if (acceptedClientAddress_.IsEmpty()) {
    address = SString(L"");
    return 1;
  }
  address = acceptedClientAddress_;
  return 0;
}

int32_t SSocket::GetLocalMachineIP(SString &address) {
  // The first host of TEST-NET-1: routable in form, never contacted (no datagram is sent).
  in_addr target{};
  if (!ResolveHost("192.0.2.1", target)) return 1;
  const int descriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return 1;
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_addr = target;
  sockaddr_in local{};
  socklen_t localSize = sizeof(local);
  const bool ok =
      ::connect(descriptor, reinterpret_cast<const sockaddr *>(&remote), sizeof(remote)) == 0 &&
      ::getsockname(descriptor, reinterpret_cast<sockaddr *>(&local), &localSize) == 0;
  ::close(descriptor);
  if (!ok) return 1;
  address = SString(DottedText(local.sin_addr).c_str());
  return address.IsEmpty() ? 1 : 0;
}

int32_t SSocket::SetSendTimeOut(int64_t milliseconds) {
  return SetTimeOutOption(GetDescriptor(), SO_SNDTIMEO, milliseconds);
}

int32_t SSocket::SetReceiveTimeOut(int64_t milliseconds) {
  return SetTimeOutOption(GetDescriptor(), SO_RCVTIMEO, milliseconds);
}

uint32_t SSocket::GetLocalPort() const {
  const int32_t descriptor = GetDescriptor();
  if (descriptor < 0) return 0;
  sockaddr_in local{};
  socklen_t size = sizeof(local);
  if (::getsockname(descriptor, reinterpret_cast<sockaddr *>(&local), &size) != 0) return 0;
  return ntohs(local.sin_port);
}

}  // namespace SSystem
