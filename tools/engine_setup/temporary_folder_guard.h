// A temporary folder removed when the tool is stopped by SIGINT or SIGTERM, as it is at a
// normal end. A signal handler may do little, so it only wakes a watcher thread, which removes
// the folder and then lets the signal end the process as it would have (the same status).
#pragma once

#include <string>
#include <thread>

namespace RuxalTools {

class TemporaryFolderGuard {
 public:
  // One guard at a time in a process; the signals' previous handlers come back at the end.
  explicit TemporaryFolderGuard(std::string folder);
  ~TemporaryFolderGuard();
  TemporaryFolderGuard(const TemporaryFolderGuard &) = delete;
  TemporaryFolderGuard &operator=(const TemporaryFolderGuard &) = delete;

 private:
  std::string folder_;
  int pipe_[2] = {-1, -1};
  std::thread watcher_;
};

}  // namespace RuxalTools
