// A temporary folder removed when the tool is stopped by SIGINT or SIGTERM, as it is at a
// normal end. A signal handler may do little, so it only wakes a watcher thread, which removes
// the folder and then lets the signal end the process as it would have (the same status).
#pragma once

#include <mutex>
#include <string>
#include <thread>

namespace RuxalTools {

class TemporaryFolderGuard {
 public:
  // Makes the folder from a mkdtemp pattern (its name ends in "XXXXXX") once the signals are
  // watched: a stop between the folder's making and the watch would leave it behind. One guard
  // at a time in a process; the signals' previous handlers come back at the end.
  explicit TemporaryFolderGuard(std::string pattern);
  ~TemporaryFolderGuard();
  TemporaryFolderGuard(const TemporaryFolderGuard &) = delete;
  TemporaryFolderGuard &operator=(const TemporaryFolderGuard &) = delete;

  // The folder made, absolute; empty when it could not be made.
  const std::string &Folder() const { return folder_; }

 private:
  std::string folder_;
  // Held while the folder is made: a stop in the meantime waits for it, and takes it too.
  std::mutex making_;
  int pipe_[2] = {-1, -1};
  std::thread watcher_;
};

}  // namespace RuxalTools
