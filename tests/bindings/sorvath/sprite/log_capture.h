// The SDL log lines written while it lives (the engine's trace goes there).
#pragma once

#include <SDL3/SDL_log.h>

#include <mutex>
#include <string>

namespace sorvath_sprite_test {

// Captures must end in the reverse order of their making, since each puts back the output function
// it found. Not copyable, because SDL holds this object's address.
class LogCapture {
 public:
  LogCapture() {
    // Must come before the set, or the destructor would reinstall Write with a dead object.
    SDL_GetLogOutputFunction(&previous_, &previousData_);
    SDL_SetLogOutputFunction(&LogCapture::Write, this);
  }
  ~LogCapture() { SDL_SetLogOutputFunction(previous_, previousData_); }
  LogCapture(const LogCapture &) = delete;
  LogCapture &operator=(const LogCapture &) = delete;

  std::string All() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

 private:
  // SDL may log from several threads, hence the lock. Lines aren't passed on to the previous
  // function.
  static void SDLCALL Write(void *self, int, SDL_LogPriority, const char *text) {
    auto *capture = static_cast<LogCapture *>(self);
    std::lock_guard<std::mutex> lock(capture->mutex_);
    capture->lines_ += text != nullptr ? text : "";
    capture->lines_ += '\n';
  }

  SDL_LogOutputFunction previous_ = nullptr;
  void *previousData_ = nullptr;
  std::mutex mutex_;
  std::string lines_;
};

}  // namespace sorvath_sprite_test
