// The ends of the script console: one writer for what scripts print, one reader of the bytes
// waiting on the input descriptor, and the raw mode of that descriptor's terminal. Hosts and
// tests replace the writer and the reader; the defaults are standard output and descriptor 0.
#pragma once

#include <functional>
#include <string>

namespace Sorvath {

using ConsoleWriter = std::function<void(const std::string &bytes)>;

struct ConsoleReader {
  std::function<bool()> waiting;  // a byte can be read at once (or the input has ended)
  std::function<int()> read;      // one byte 0-255, or -1 at the end of input
};

// Empty functions restore the defaults.
void SetConsoleWriter(ConsoleWriter writer);
void SetConsoleReader(ConsoleReader reader);
// The descriptor the default reader polls and whose terminal goes raw (0 unless a test says).
void SetConsoleDescriptor(int fd);

void ConsoleWrite(const std::string &bytes);
bool ConsoleWaiting();
int ConsoleRead();

// Each Console class object holds the terminal raw while it lives: the first takes the
// attributes and sets raw mode, the last (or the process's exit) puts them back. Nothing
// happens when the descriptor is no terminal.
void AcquireRawConsole();
void ReleaseRawConsole();

}  // namespace Sorvath
