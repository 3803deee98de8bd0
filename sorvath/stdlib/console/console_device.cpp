/*
 * Routes console output and input either to functions a host has installed or to stdout and a file
 * descriptor, and switches a terminal to raw mode while someone holds it. Writer, reader and
 * terminal state each have their own mutex, so a blocked read does not stop output. Raw mode is
 * counted: the first AcquireRawConsole saves and changes the settings, the last ReleaseRawConsole
 * puts them back, and an exit handler covers holders that never released.
 */
#include "sorvath/stdlib/console/console_device.h"

#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace Sorvath {

namespace {

std::mutex g_mtxWriter;
ConsoleWriter g_writer;
std::mutex g_mtxReader;
ConsoleReader g_reader;
std::atomic<int> g_fd{0};

std::mutex g_mtxTerminal;
int g_nRawHolders = 0;
int g_fdRaw = -1;
termios g_saved{};
bool g_bAtExit = false;

void RestoreTerminalLocked() {
  if (g_fdRaw >= 0) tcsetattr(g_fdRaw, TCSANOW, &g_saved);
  g_fdRaw = -1;
}

// A terminal left raw would outlive the process.
void RestoreAtExit() {
  std::lock_guard<std::mutex> lock(g_mtxTerminal);
  RestoreTerminalLocked();
  g_nRawHolders = 0;
}

bool DescriptorReadable(int fd) {
  // An fd_set has room only for descriptors below FD_SETSIZE; FD_SET on another would write
  // outside it.
  if (fd < 0 || fd >= FD_SETSIZE) return false;
  fd_set read;
  FD_ZERO(&read);
  FD_SET(fd, &read);
  // A zero timeout makes select a poll that returns at once.
  timeval none{0, 0};
  return select(fd + 1, &read, nullptr, nullptr, &none) > 0 && FD_ISSET(fd, &read);
}

// One byte straight from the descriptor: a stdio buffer would hide bytes from the poll.
int DescriptorRead(int fd) {
  unsigned char byte = 0;
  for (;;) {
    const ssize_t n = ::read(fd, &byte, 1);
    if (n == 1) return byte;
    // A read interrupted by a signal is tried again; end of input and other errors both answer -1.
    if (n < 0 && errno == EINTR) continue;
    return -1;
  }
}

}  // namespace

void SetConsoleWriter(ConsoleWriter writer) {
  std::lock_guard<std::mutex> lock(g_mtxWriter);
  g_writer = std::move(writer);
}

void SetConsoleReader(ConsoleReader reader) {
  std::lock_guard<std::mutex> lock(g_mtxReader);
  g_reader = std::move(reader);
}

void SetConsoleDescriptor(int fd) { g_fd.store(fd, std::memory_order_relaxed); }

void ConsoleWrite(const std::string &bytes) {
  // Held while the writer runs, so output from threads does not interleave; a writer must not call
  // ConsoleWrite itself.
  std::lock_guard<std::mutex> lock(g_mtxWriter);
  if (g_writer) {
    g_writer(bytes);
  } else {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  }
}

bool ConsoleWaiting() {
  std::lock_guard<std::mutex> lock(g_mtxReader);
  if (g_reader.waiting) return g_reader.waiting();
  return DescriptorReadable(g_fd.load(std::memory_order_relaxed));
}

int ConsoleRead() {
  std::lock_guard<std::mutex> lock(g_mtxReader);
  if (g_reader.read) return g_reader.read();
  return DescriptorRead(g_fd.load(std::memory_order_relaxed));
}

void AcquireRawConsole() {
  std::lock_guard<std::mutex> lock(g_mtxTerminal);
  // The holder is counted even if no terminal is made raw below, so each acquire still pairs with
  // one release.
  if (g_nRawHolders++ != 0) return;
  const int fd = g_fd.load(std::memory_order_relaxed);
  // A pipe or /dev/null keeps its settings: only a terminal is made raw.
  if (!isatty(fd) || tcgetattr(fd, &g_saved) != 0) return;
  termios raw = g_saved;
  cfmakeraw(&raw);
  if (tcsetattr(fd, TCSANOW, &raw) != 0) return;
  // Set only once the change succeeded, and remembered so that the restore reaches this descriptor
  // even if SetConsoleDescriptor names another later.
  g_fdRaw = fd;
  if (!g_bAtExit) {
    g_bAtExit = true;
    std::atexit(&RestoreAtExit);
  }
}

void ReleaseRawConsole() {
  std::lock_guard<std::mutex> lock(g_mtxTerminal);
  // A release without a holder does nothing, and the count never goes below zero.
  if (g_nRawHolders == 0 || --g_nRawHolders != 0) return;
  RestoreTerminalLocked();
}

}  // namespace Sorvath
