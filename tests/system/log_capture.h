// Captures SDL log lines for the duration of a scope.
#pragma once

#include <SDL3/SDL_log.h>

#include <mutex>
#include <string>
#include <vector>

namespace ruxal_test {

struct LogLine {
  int category;
  SDL_LogPriority priority;
  std::string text;  // without a trailing line end
};

// Takes over SDL's single log output function, so captured lines do not reach the previous one.
// Nested captures must end in reverse order, since each puts back the function it found.
class LogCapture {
 public:
  LogCapture() {
    SDL_GetLogOutputFunction(&previous_, &previous_user_);
    SDL_SetLogOutputFunction(&LogCapture::Output, this);
  }
  ~LogCapture() { SDL_SetLogOutputFunction(previous_, previous_user_); }
  LogCapture(const LogCapture &) = delete;
  LogCapture &operator=(const LogCapture &) = delete;

  // Hands out a copy made under the lock, so a caller can walk it while other threads still log.
  std::vector<LogLine> Lines() {
    std::lock_guard<std::mutex> guard(lock_);
    return lines_;
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const LogLine &line : Lines()) texts.push_back(line.text);
    return texts;
  }

 private:
  // SDL passes back the pointer given at installation as user. Trailing line ends are cut, so
  // "a\r\n" is stored as "a".
  static void Output(void *user, int category, SDL_LogPriority priority, const char *message) {
    auto *self = static_cast<LogCapture *>(user);
    std::string text(message);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::lock_guard<std::mutex> guard(self->lock_);
    self->lines_.push_back({category, priority, text});
  }

  SDL_LogOutputFunction previous_ = nullptr;
  void *previous_user_ = nullptr;
  std::mutex lock_;
  std::vector<LogLine> lines_;
};

}  // namespace ruxal_test
