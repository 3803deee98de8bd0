// The resident peak of the test process, as the kernel counts it: reset, then read after a
// run to see how far the run took it.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace CalmethTest {

// The sanitizer build keeps freed memory in quarantine: the resident peak says nothing there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPeakMeasured = false;
#else
constexpr bool kPeakMeasured = true;
#endif

// In KiB; -1 when the kernel does not tell.
inline int64_t PeakKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
  }
  return -1;
}

inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace CalmethTest
