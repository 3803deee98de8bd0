// Runs one RXS2 program the way the command line tool does: `[--time-ms N] FILE [ARG...]`.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace RXS {

class tRXS;

struct tRxs2RunOptions {
  // Waits up to `ms` for `finished` to become true under `mutex`; answers true when the time
  // ran out. Tests replace it to end the wait without a clock.
  std::function<bool(std::mutex &mutex, std::condition_variable &wake, const bool &finished, int64_t ms)> WaitFor;
  // Where lines go: the program's console and the error lines.
  std::function<void(const std::string &)> Out;
  std::function<void(const std::string &)> Err;
  // The engine's own reports (compile diagnostics, a fault's register dump): on Out unless set.
  std::function<void(const std::string &)> Diagnostics;
  // Called with the new engine before the program compiles (tests add members to its global).
  std::function<void(tRXS *)> Prepare;
};

// The command line and what the tool does, for --help.
extern const char kRxs2Usage[];
extern const char kRxs2Help[];

// Exit code: 0 when the top level ends (and for --help), 1 on a compile error, an uncaught
// error, a bad command line (an unknown option is named) or an unreadable file, 124 when the
// time ran out ("time-out" on Err).
int RunRxs2Program(const std::vector<std::string> &args, const tRxs2RunOptions &options = {});

// The same over a source text already read, named `name` in positions.
int RunRxs2Source(const std::string &name, const std::u16string &source, int64_t timeMs,
                  const tRxs2RunOptions &options = {});

}  // namespace RXS
