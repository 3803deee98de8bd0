/*
 * Formats log lines and passes each one to the installed sink, or to stderr when there is none.
 * One mutex covers both the sink and its call, so lines do not interleave; a sink must therefore
 * not log or call SetLogSink itself.
 */
#include <android/log.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "port/android/android_port.h"

namespace {

std::mutex g_sink_mutex;
ruxal::port::LogSink g_sink;

char PriorityLetter(int prio) {
  // Indexed by priority: ANDROID_LOG_INFO is 4 and gives 'I'.
  static const char kLetters[] = "??VDIWEFS";
  return prio >= 0 && prio <= ANDROID_LOG_SILENT ? kLetters[prio] : '?';
}

void DefaultSink(int prio, const char *tag, const char *text) {
  std::fprintf(stderr, "%c/%s: %s\n", PriorityLetter(prio), tag ? tag : "", text ? text : "");
}

}  // namespace

namespace ruxal::port {

LogSink SetLogSink(LogSink sink) {
  std::lock_guard lock(g_sink_mutex);
  LogSink previous = std::move(g_sink);
  g_sink = std::move(sink);
  return previous;
}

}  // namespace ruxal::port

extern "C" {

int __android_log_write(int prio, const char *tag, const char *text) {
  std::lock_guard lock(g_sink_mutex);
  if (g_sink)
    g_sink(prio, tag ? tag : "", text ? text : "");
  else
    DefaultSink(prio, tag, text);
  return 1;
}

int __android_log_vprint(int prio, const char *tag, const char *fmt, va_list ap) {
  char buf[1024];
  va_list copy;
  // The first pass uses up the copy, leaving ap fresh for the second.
  va_copy(copy, ap);
  // A null format logs an empty line.
  int n = fmt != nullptr ? std::vsnprintf(buf, sizeof buf, fmt, copy) : (buf[0] = 0, 0);
  va_end(copy);
  if (n < 0) return -1;
  // n leaves out the terminating NUL: 1023 characters still fit, 1024 take the heap path.
  if (static_cast<size_t>(n) < sizeof buf) return __android_log_write(prio, tag, buf);
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(big.data(), big.size(), fmt, ap);
  return __android_log_write(prio, tag, big.c_str());
}

int __android_log_print(int prio, const char *tag, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = __android_log_vprint(prio, tag, fmt, ap);
  va_end(ap);
  return r;
}

}  // extern "C"
