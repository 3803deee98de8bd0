// Log lines of the runtime, captured through SDL's log output for one test's span.
#pragma once

#include <SDL3/SDL_log.h>

#include <string>
#include <vector>

struct LogCapture {
  LogCapture() {
    SDL_GetLogOutputFunction(&previous, &previousData);
    SDL_SetLogOutputFunction(&LogCapture::Write, this);
  }
  ~LogCapture() { SDL_SetLogOutputFunction(previous, previousData); }
  LogCapture(const LogCapture &) = delete;
  LogCapture &operator=(const LogCapture &) = delete;

  static void SDLCALL Write(void *self, int, SDL_LogPriority, const char *text) {
    static_cast<LogCapture *>(self)->lines.emplace_back(text);
  }

  std::vector<std::string> lines;
  SDL_LogOutputFunction previous = nullptr;
  void *previousData = nullptr;
};
