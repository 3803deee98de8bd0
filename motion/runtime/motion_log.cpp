/*
 * Converts the engine's UTF-16 text to UTF-8 and logs it as an argument, so braces in it stay
 * literal.
 */
#include "motion/runtime/motion_log.h"

#include <spdlog/spdlog.h>

namespace kestrinvantle::motion {

void LogMessage(const RXS::tRXSString &message) {
  const std::string text = RXS::Utf16ToUtf8(message.c_str());
  if (auto logger = spdlog::get("motion"))
    logger->info("{}", text);
  else
    spdlog::info("{}", text);
}

}  // namespace kestrinvantle::motion
