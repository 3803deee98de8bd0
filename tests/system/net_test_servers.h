// Servers on 127.0.0.1 for the socket and HTTP tests, started and stopped by the tests:
// a raw server with a canned reply (plain POSIX sockets, independent of the engine's), and
// Python's http.server speaking HTTP/1.1 in a child process. Every wait is bounded.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace ruxal_test {

constexpr int kServerWaitMs = 5000;

// A listening TCP socket on 127.0.0.1 with an ephemeral port; -1 on failure.
inline int ListenLoopback(uint16_t *port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 ||
      ::listen(fd, 8) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0) {
    ::close(fd);
    return -1;
  }
  *port = ntohs(address.sin_port);
  return fd;
}

// A loopback port on which nothing listens.
inline uint16_t ClosedLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
  ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

inline bool WaitReadable(int fd, int ms) {
  pollfd entry{fd, POLLIN, 0};
  return ::poll(&entry, 1, ms) == 1;
}

inline void SendAll(int fd, const std::string &bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Accepts one connection, reads one request (head and a Content-Length body), sends the
// reply, then closes at once or, with keepOpen, only when stopped.
class CannedServer {
 public:
  enum class Mode { ReplyAndClose, ReplyAndKeepOpen, NeverReply };

  explicit CannedServer(std::string reply, Mode mode = Mode::ReplyAndClose)
      : reply_(std::move(reply)), mode_(mode) {
    listener_ = ListenLoopback(&port_);
    if (::pipe2(stop_, O_CLOEXEC) != 0) stop_[0] = stop_[1] = -1;
    thread_ = std::thread([this] { Serve(); });
  }
  ~CannedServer() { Stop(); }
  CannedServer(const CannedServer &) = delete;
  CannedServer &operator=(const CannedServer &) = delete;

  uint16_t port() const { return port_; }
  std::string Url(const std::string &path = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::wstring WideUrl(const std::string &path = "/") const {
    const std::string url = Url(path);
    return std::wstring(url.begin(), url.end());
  }
  // The request as received; empty when none came within the wait.
  std::string Request() {
    auto future = request_.get_future();
    if (future.wait_for(std::chrono::milliseconds(kServerWaitMs)) != std::future_status::ready) {
      return std::string();
    }
    return future.get();
  }
  bool Accepted() const { return accepted_; }

  void Stop() {
    if (stop_[1] >= 0) {
      const char c = 1;
      (void)!::write(stop_[1], &c, 1);
    }
    if (thread_.joinable()) thread_.join();
    for (int *fd : {&listener_, &stop_[0], &stop_[1]}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }

 private:
  // Waits for the descriptor or the stop pipe; true when the descriptor is ready.
  bool WaitFor(int fd, int ms) {
    pollfd entries[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    const int n = ::poll(entries, 2, ms);
    return n > 0 && (entries[0].revents & (POLLIN | POLLHUP)) != 0 && entries[1].revents == 0;
  }

  void Serve() {
    std::string request;
    if (listener_ < 0 || !WaitFor(listener_, kServerWaitMs)) {
      request_.set_value(request);
      return;
    }
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    accepted_ = client >= 0;
    if (client < 0) {
      request_.set_value(request);
      return;
    }
    size_t wanted = std::string::npos;
    char block[4096];
    while (request.size() < (1u << 20)) {
      if (wanted != std::string::npos && request.size() >= wanted) break;
      if (!WaitFor(client, kServerWaitMs)) break;
      const ssize_t n = ::recv(client, block, sizeof(block), 0);
      if (n <= 0) break;
      request.append(block, static_cast<size_t>(n));
      const size_t headEnd = request.find("\r\n\r\n");
      if (headEnd != std::string::npos && wanted == std::string::npos) {
        size_t length = 0;
        const size_t field = request.find("Content-Length: ");
        if (field != std::string::npos && field < headEnd) {
          length = std::strtoul(request.c_str() + field + 16, nullptr, 10);
        }
        wanted = headEnd + 4 + length;
      }
    }
    request_.set_value(request);
    if (mode_ != Mode::NeverReply) SendAll(client, reply_);
    if (mode_ != Mode::ReplyAndClose) {
      pollfd entry{stop_[0], POLLIN, 0};
      ::poll(&entry, 1, 10 * kServerWaitMs);
    }
    ::close(client);
  }

  std::string reply_;
  Mode mode_;
  int listener_ = -1;
  uint16_t port_ = 0;
  int stop_[2] = {-1, -1};
  bool accepted_ = false;
  std::promise<std::string> request_;
  std::thread thread_;
};

// A child process started from argv, stopped with SIGTERM and reaped when the object goes.
// Without a known port it prints its port on its first output line; with one, it is ready
// once a line of its output or error output holds `readyText`.
class ChildServer {
 public:
  explicit ChildServer(const std::vector<std::string> &argv, uint16_t knownPort = 0,
                       const char *readyText = nullptr) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (readyText != nullptr) posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    std::vector<char *> args;
    for (const std::string &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string line;
    char c;
    while (pid_ > 0 && line.size() < 4096 && WaitReadable(out[0], 10000) && ::read(out[0], &c, 1) == 1) {
      if (c != '\n') {
        line += c;
        continue;
      }
      if (readyText == nullptr) break;
      if (line.find(readyText) != std::string::npos) {
        port_ = knownPort;
        break;
      }
      line.clear();
    }
    ::close(out[0]);
    if (readyText == nullptr) port_ = static_cast<uint16_t>(std::atoi(line.c_str()));
  }
  ~ChildServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  ChildServer(const ChildServer &) = delete;
  ChildServer &operator=(const ChildServer &) = delete;

  uint16_t port() const { return port_; }
  bool ok() const { return pid_ > 0 && port_ != 0; }
  std::wstring WideUrl(const std::string &path) const {
    const std::string url = "http://127.0.0.1:" + std::to_string(port_) + path;
    return std::wstring(url.begin(), url.end());
  }

 private:
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

}  // namespace ruxal_test
