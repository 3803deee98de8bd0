/*
 * Implements IPv4 stream and datagram sockets on the system's calls, behind the file interface.
 * One atomic holds the descriptor: Create and Accept fill it and Close empties it, so Create has
 * to come before Connect, Listen and the transfers. Receives and sends are tried without blocking
 * first; only when the system has nothing to give or take does WaitDescriptor poll in short
 * slices, asking the thread's stop check between them. Time-outs live in the descriptor's own
 * options and are read back when an operation starts.
 */
#include "system/net/s_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <SDL3/SDL_timer.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "system/net/socket_stop.h"

BSL_IMPLEMENT_RUNTIME_CLASS(SSystem::SSocket, "SSystem::SSocket", SSystem::SFileInterface)

namespace SSystem {

namespace {

// Byte counts handed to the system are 32-bit signed.
int32_t ClampCount(uint64_t count) {
  // A larger request is cut, not refused: 3,000,000,000 becomes 2,147,483,647, and the returned
  // count tells the caller how far it got.
  return count > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(count);
}

// A null text becomes the empty string, which ParseDottedAddress and ResolveHost both refuse. The
// characters are copied out before `bytes` and `string` end with this function.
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
  // One socket type keeps the resolver from listing the same address once per type; the address
  // found serves datagram sockets just as well.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
  bool ok = false;
  for (addrinfo *entry = found; entry != nullptr; entry = entry->ai_next) {
    // The length is checked before the cast, so that an entry too short for an IPv4 address is
    // passed over.
    if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(sockaddr_in)) {
      address = reinterpret_cast<const sockaddr_in *>(entry->ai_addr)->sin_addr;
      ok = true;
      break;
    }
  }
  // The address was copied by value, so the list can go whether or not an entry matched.
  freeaddrinfo(found);
  return ok;
}

std::string DottedText(const in_addr &address) {
  char text[INET_ADDRSTRLEN] = {};
  if (inet_ntop(AF_INET, &address, text, sizeof(text)) == nullptr) return std::string();
  return text;
}

// Zero or less leaves the all-zero value, which the system reads as no time-out. 1500 ms becomes 1
// second and 500,000 microseconds: the remainder is scaled on its own because tv_usec has to stay
// below one million.
int32_t SetTimeOutOption(int32_t descriptor, int option, int64_t milliseconds) {
  if (descriptor < 0) return 1;
  timeval value{};
  if (milliseconds > 0) {
    value.tv_sec = static_cast<time_t>(milliseconds / 1000);
    value.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
  }
  return setsockopt(descriptor, SOL_SOCKET, option, &value, sizeof(value)) == 0 ? 0 : 1;
}

// The descriptor's receive or send time-out in milliseconds, -1 when none is set.
int64_t TimeOutOption(int32_t descriptor, int option) {
  timeval value{};
  socklen_t size = sizeof(value);
  if (getsockopt(descriptor, SOL_SOCKET, option, &value, &size) != 0) return -1;
  const int64_t milliseconds = static_cast<int64_t>(value.tv_sec) * 1000 + value.tv_usec / 1000;
  // A time-out under one millisecond would divide down to 0, which RestOf takes as already over,
  // so it is raised to 1: 300 microseconds give 1, while an all-zero value gives -1.
  return milliseconds > 0 ? milliseconds : (value.tv_usec > 0 ? 1 : -1);
}

// What is left of a limit (-1: none) begun at `start`; 0 once it has passed.
int64_t RestOf(int64_t limit, uint64_t start) {
  if (limit < 0) return -1;
  const uint64_t elapsed = SDL_GetTicks() - start;
  // A limit of 50 begun 20 ms ago leaves 30. Once passed it stays at 0, since a negative rest
  // would mean no limit.
  return elapsed >= static_cast<uint64_t>(limit) ? 0 : limit - static_cast<int64_t>(elapsed);
}

}  // namespace

SSocket::~SSocket() {
  // The exchange leaves -1 behind, so a descriptor that Close has already taken is not closed a
  // second time.
  const int32_t descriptor = descriptor_.exchange(-1);
  if (descriptor >= 0) ::close(descriptor);
}

SFileInterface *SSocket::Duplicate() { return new SSocket(); }

uint64_t SSocket::Read(void *buffer, uint64_t count) {
  // Receive is virtual, so a derived class's version serves here too. Fewer bytes than asked are
  // normal, and 0 stands for the end of a stream as well as for a failure.
  const int32_t n = Receive(buffer, ClampCount(count));
  return n > 0 ? static_cast<uint64_t>(n) : 0;
}

uint64_t SSocket::Write(const void *buffer, uint64_t count) {
  const int32_t n = Send(buffer, ClampCount(count));
  return n > 0 ? static_cast<uint64_t>(n) : 0;
}

int32_t SSocket::Create(uint32_t port, uint8_t type, const wchar_t *bindAddress) {
  // This is the virtual call, so a derived socket also drops what it keeps for the old connection.
  if (GetDescriptor() >= 0) Close();
  const int kind = type == kDatagram ? SOCK_DGRAM : SOCK_STREAM;
  // Close-on-exec is set together with the creation: set by a second call, it would leave a moment
  // in which another thread's new process could inherit the descriptor.
  const int descriptor = ::socket(AF_INET, kind | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return kSocketFailed;
  // Stored before the binding, so that the object owns the descriptor on the failure returns below
  // and Close or the destructor can release it.
  descriptor_.store(descriptor);

  sockaddr_in address{};
  address.sin_family = AF_INET;
  // 65616 becomes port 80; port 0 lets the system choose one, which GetLocalPort then tells.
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
  // Of two threads closing at once only one gets the descriptor; the other sees -1 and returns.
  // The -1 is in place before the shutdown wakes a waiter, so a loop that asks GetDescriptor again
  // finds the socket gone.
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
  // Started without blocking and waited for in slices: a stop ends the wait, and the send
  // time-out, when one is set, bounds it.
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags < 0 || fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) != 0) return kSocketNotConnected;
  int32_t result = kSocketNotConnected;
  // The connection can be made at once, without any wait.
  if (::connect(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0) {
    result = kSocketOk;
  } else if (errno == EINPROGRESS || errno == EINTR) {
    // An interrupted connect goes on in the background just like one in progress, so both wait for
    // its outcome instead of calling connect again.
    if (WaitDescriptor(descriptor, kPollWritable, TimeOutOption(descriptor, SO_SNDTIMEO)) == kPollWritable) {
      int error = 0;
      socklen_t errorSize = sizeof(error);
      // Writable only says that the attempt has ended. A refused connection shows up the same way,
      // and SO_ERROR tells the two apart.
      if (getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &errorSize) == 0 && error == 0) {
        result = kSocketOk;
      }
    }
  }
  // The earlier flags come back on success and failure alike, so the non-blocking mode lasts no
  // longer than this call.
  fcntl(descriptor, F_SETFL, flags);
  return result;
}

int32_t SSocket::Listen(int32_t backlog) {
  const int32_t descriptor = GetDescriptor();
  if (descriptor < 0) return kSocketFailed;
  return ::listen(descriptor, backlog) == 0 ? kSocketOk : kSocketNotConnected;
}

int32_t SSocket::Accept(SSocket *client) {
  const int32_t descriptor = GetDescriptor();
  if (descriptor < 0 || client == nullptr) return kSocketFailed;
  // Closed before the wait, so the client holds no old connection when a later step fails.
  client->Close();
  sockaddr_in peer{};
  socklen_t peerSize = sizeof(peer);
  int accepted;
  for (;;) {
    // Waited for in slices, so that a stop ends it; then taken without blocking (another
    // thread may have taken the connection first).
    if ((WaitDescriptor(descriptor, kPollReadable, -1) & kPollReadable) == 0) return kSocketFailed;
    // accept4 overwrites the size, so each try starts from the full one.
    peerSize = sizeof(peer);
    accepted = ::accept4(descriptor, reinterpret_cast<sockaddr *>(&peer), &peerSize, SOCK_CLOEXEC);
    if (accepted >= 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) break;
    // WaitDescriptor does not ask for a stop when the descriptor is ready at once, so this loop
    // has to ask by itself.
    if (IsSocketStopRequested()) return kSocketFailed;
  }
  if (accepted < 0) return kSocketFailed;
  client->descriptor_.store(accepted);
  acceptedClientAddress_ = SString(DottedText(peer.sin_addr).c_str());
  // Runs last, when the client already owns its descriptor.
  client->OnAccepted();
  return kSocketOk;
}

// Each round polls for one slice, then looks at the limit and the stop. A limit of 25 ms is waited
// as about 10, 10 and 5; a limit of 0 still polls once, so readiness that already holds is
// reported.
int32_t SSocket::WaitDescriptor(int32_t descriptor, uint64_t wanted, int64_t milliseconds) {
  pollfd entry{};
  entry.fd = descriptor;
  if ((wanted & kPollReadable) != 0) entry.events |= POLLIN;
  if ((wanted & kPollWritable) != 0) entry.events |= POLLOUT;
  const uint64_t start = SDL_GetTicks();
  for (;;) {
    const int64_t rest = RestOf(milliseconds, start);
    // A rest of -1 gets a full slice: passed on as it is, it would make poll block without end and
    // no stop would be seen.
    const int slice = rest >= 0 && rest < kSocketWaitSliceMs ? static_cast<int>(rest) : kSocketWaitSliceMs;
    entry.revents = 0;
    const int ready = ::poll(&entry, 1, slice);
    // An interrupted poll is no failure; it falls through to the limit and stop test below.
    if (ready < 0 && errno != EINTR) return -1;
    if (ready > 0) {
      // The number is not an open descriptor, as after a close by another thread.
      if ((entry.revents & POLLNVAL) != 0) return -1;
      int32_t bits = 0;
      // A closed or failed peer counts as readable: the next receive reports it.
      if ((wanted & kPollReadable) != 0 && (entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        bits |= kPollReadable;
      }
      // An error counts as writable so that the next send, or Connect's look at SO_ERROR, reports
      // it.
      if ((wanted & kPollWritable) != 0 && (entry.revents & (POLLOUT | POLLERR)) != 0) {
        bits |= kPollWritable;
      }
      return bits;
    }
    if (RestOf(milliseconds, start) == 0 || IsSocketStopRequested()) return 0;
  }
}

int32_t SSocket::Poll(uint64_t flags, int64_t timeOut) {
  if (GetDescriptor() < 0) return kSocketNoDescriptor;
  // Only -1 means no limit; any other negative time is one the wait cannot take.
  if (timeOut < -1) return kSocketNotConnected;
  // Other bits are dropped: flags of 4 leave nothing wanted, while 0 asks for both.
  uint64_t wanted = 0;
  if (flags == 0 || (flags & kPollReadable) != 0) wanted |= kPollReadable;
  if (flags == 0 || (flags & kPollWritable) != 0) wanted |= kPollWritable;
  if (wanted == 0) {
    // Nothing to wait for: a finite time-out only passes (in slices that see a stop), an
    // unlimited one returns at once.
    const uint64_t start = SDL_GetTicks();
    // SDL_Delay can sleep longer than asked, so the rest is taken from the clock each time and not
    // counted down.
    for (int64_t rest = timeOut > 0 ? timeOut : 0; rest > 0 && !IsSocketStopRequested(); rest = RestOf(timeOut, start)) {
      SDL_Delay(static_cast<Uint32>(rest < kSocketWaitSliceMs ? rest : kSocketWaitSliceMs));
    }
    return 0;
  }
  if (timeOut >= 0) {
    const int32_t bits = WaitDescriptor(GetDescriptor(), wanted, timeOut);
    // The bits make at most 3, so the codes 4 and 16 cannot be mistaken for them.
    return bits < 0 ? kSocketNotConnected : bits;
  }
  // Without limit: short waits, so that a descriptor closed meanwhile and a stop are noticed.
  for (;;) {
    const int32_t descriptor = GetDescriptor();
    if (descriptor < 0) return kSocketNoDescriptor;
    const int32_t bits = WaitDescriptor(descriptor, wanted, kSocketWaitSliceMs);
    if (bits < 0) return kSocketNotConnected;
    if (bits != 0) return bits;
    if (IsSocketStopRequested()) return 0;
  }
}

// Tries the receive before any wait, so bytes already there cost no poll. MSG_DONTWAIT makes just
// this call non-blocking, which also keeps the system from applying the receive time-out; the
// limit here does so instead, across all rounds.
int64_t SSocket::ReceiveWaiting(int32_t descriptor, void *buffer, uint64_t size, void *address,
                                uint32_t *addressLength) {
  const int64_t limit = TimeOutOption(descriptor, SO_RCVTIMEO);
  const uint64_t start = SDL_GetTicks();
  for (;;) {
    // A copy for each try, so the caller's length changes only on success.
    socklen_t length = addressLength != nullptr ? *addressLength : 0;
    const ssize_t n = ::recvfrom(descriptor, buffer, static_cast<size_t>(ClampCount(size)), MSG_DONTWAIT,
                                 address != nullptr ? static_cast<sockaddr *>(address) : nullptr,
                                 address != nullptr ? &length : nullptr);
    if (n >= 0) {
      if (address != nullptr && addressLength != nullptr) *addressLength = length;
      return n;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    const int64_t rest = RestOf(limit, start);
    // The wait gets what is left: with a time-out of 200 ms and 150 gone, at most 50. Another
    // thread may take the bytes after the wait, which leads to another round.
    if (rest == 0 || WaitDescriptor(descriptor, kPollReadable, rest) <= 0) return -1;
  }
}

// Works like ReceiveWaiting, for one successful send that may take only part of the bytes. The
// limit starts anew with each call, so in SendTo's loop the time-out bounds each part and not the
// whole transfer.
int64_t SSocket::SendWaiting(int32_t descriptor, const void *data, uint64_t size, const void *address,
                             uint32_t addressLength) {
  const int64_t limit = TimeOutOption(descriptor, SO_SNDTIMEO);
  const uint64_t start = SDL_GetTicks();
  for (;;) {
    // A peer that has gone must not raise SIGPIPE in the engine's process.
    const ssize_t n = ::sendto(descriptor, data, static_cast<size_t>(ClampCount(size)), MSG_DONTWAIT | MSG_NOSIGNAL,
                               static_cast<const sockaddr *>(address), address != nullptr ? addressLength : 0);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    const int64_t rest = RestOf(limit, start);
    if (rest == 0 || WaitDescriptor(descriptor, kPollWritable, rest) <= 0) return -1;
  }
}

int32_t SSocket::Receive(void *buffer, int32_t size) {
  const int32_t descriptor = GetDescriptor();
  if (descriptor < 0 || buffer == nullptr || size <= 0) return 0;
  const int64_t n = ReceiveWaiting(descriptor, buffer, static_cast<uint64_t>(size), nullptr, nullptr);
  return n > 0 ? static_cast<int32_t>(n) : 0;
}

int32_t SSocket::ReceiveFrom(void *buffer, int32_t size, void *address, uint64_t *addressLength) {
  const int32_t descriptor = GetDescriptor();
  if (descriptor < 0 || buffer == nullptr || size <= 0) return 0;
  uint32_t length = addressLength != nullptr ? static_cast<uint32_t>(*addressLength & 0xFFFFFFFF) : 0;
  const int64_t n = ReceiveWaiting(descriptor, buffer, static_cast<uint64_t>(size), address,
                                   address != nullptr ? &length : nullptr);
  // Only a failure leaves here: an empty datagram also counts 0 but has a sender, whose address
  // length is still stored.
  if (n < 0) return 0;
  if (addressLength != nullptr && address != nullptr) *addressLength = length;
  return static_cast<int32_t>(n);
}

int32_t SSocket::Send(const void *data, int32_t size) { return SendTo(data, size, nullptr, 0); }

int32_t SSocket::SendTo(const void *data, int32_t size, const void *address, int32_t addressLength) {
  const int32_t descriptor = GetDescriptor();
  if (descriptor < 0 || data == nullptr || size <= 0 || addressLength < 0) return 0;
  // A stream takes the bytes as room comes free, as a blocking send would; a stop or a send
  // time-out ends it with what was sent.
  int64_t sent = 0;
  // With 10,000 bytes and room for 4,000, the first round sends 4,000 and the next starts at that
  // offset with 6,000 left. A datagram goes out whole, so one round does it.
  while (sent < size) {
    const int64_t n = SendWaiting(descriptor, static_cast<const uint8_t *>(data) + sent,
                                  static_cast<uint64_t>(size - sent), address,
                                  static_cast<uint32_t>(addressLength));
    if (n <= 0) break;
    sent += n;
  }
  return static_cast<int32_t>(sent);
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
  // Connecting a datagram socket makes the system choose a route and the local address that
  // belongs to it, which getsockname reads back. Without a route the connect fails and the result
  // is 1.
  const bool ok =
      ::connect(descriptor, reinterpret_cast<const sockaddr *>(&remote), sizeof(remote)) == 0 &&
      ::getsockname(descriptor, reinterpret_cast<sockaddr *>(&local), &localSize) == 0;
  ::close(descriptor);
  if (!ok) return 1;
  address = SString(DottedText(local.sin_addr).c_str());
  return address.IsEmpty() ? 1 : 0;
}

// The value belongs to the current descriptor: set it after Create, and again after each new
// Create. An operation already waiting keeps the limit it read at its start.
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
