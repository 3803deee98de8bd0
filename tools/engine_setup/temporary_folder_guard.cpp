#include "tools/engine_setup/temporary_folder_guard.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <system_error>

namespace RuxalTools {

namespace {

std::atomic<int> wakeFd{-1};
struct sigaction previousInt, previousTerm;

void OnStopSignal(int signal) {
  const int fd = wakeFd.load();
  const unsigned char byte = static_cast<unsigned char>(signal);
  if (fd >= 0) {
    ssize_t written = ::write(fd, &byte, 1);
    (void)written;
  }
}

}  // namespace

TemporaryFolderGuard::TemporaryFolderGuard(std::string pattern) {
  std::unique_lock<std::mutex> making(making_);
  if (::pipe(pipe_) == 0) {
    wakeFd.store(pipe_[1]);
    watcher_ = std::thread([this] {
      unsigned char signal = 0;
      while (::read(pipe_[0], &signal, 1) < 0) {
      }
      // A zero byte is the guard's own end.
      if (signal == 0) return;
      {
        std::lock_guard<std::mutex> made(making_);
        // The tool's other threads run on meanwhile and may still write into the folder (the
        // start makes its first subfolder right after it): what a pass missed goes in the next.
        std::error_code ignored;
        for (int pass = 0; pass < 10 && !folder_.empty() && std::filesystem::exists(folder_, ignored); ++pass) {
          std::filesystem::remove_all(folder_, ignored);
        }
      }
      struct sigaction plain {};
      plain.sa_handler = SIG_DFL;
      sigemptyset(&plain.sa_mask);
      ::sigaction(signal, &plain, nullptr);
      ::raise(signal);
    });
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &previousInt);
    ::sigaction(SIGTERM, &action, &previousTerm);
  }
  std::error_code failed;
  std::string absolute = std::filesystem::absolute(pattern, failed).string();
  if (!failed && ::mkdtemp(absolute.data()) != nullptr) folder_ = std::move(absolute);
}

TemporaryFolderGuard::~TemporaryFolderGuard() {
  if (!watcher_.joinable()) return;
  ::sigaction(SIGINT, &previousInt, nullptr);
  ::sigaction(SIGTERM, &previousTerm, nullptr);
  const unsigned char end = 0;
  ssize_t written = ::write(pipe_[1], &end, 1);
  (void)written;
  watcher_.join();
  wakeFd.store(-1);
  ::close(pipe_[0]);
  ::close(pipe_[1]);
}

}  // namespace RuxalTools
