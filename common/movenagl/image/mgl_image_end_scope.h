// Where an owner hears of its images' end. An owner whose images another thread uses (the GL
// side of a buffered renderer, drawing a frame) holds its scope while it uses them: an image
// ending on any other thread waits for that use to end, and its watches let go of it in between.
// The scope may be entered again by the thread holding it (an image ending in the middle of a
// frame, on the thread drawing it).
#pragma once

#include <mutex>

namespace MovenaGL {

class MGLImageEndScope {
 public:
  MGLImageEndScope() = default;
  MGLImageEndScope(const MGLImageEndScope &) = delete;
  MGLImageEndScope &operator=(const MGLImageEndScope &) = delete;

  std::recursive_mutex &Lock() { return lock_; }

 private:
  std::recursive_mutex lock_;
};

}  // namespace MovenaGL
