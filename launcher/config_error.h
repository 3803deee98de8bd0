// The launcher's one exception. Its message reaches the user or the host unchanged, so the
// texts thrown with it are part of the interface.
#pragma once

#include <stdexcept>
#include <string>

namespace ruxal::launcher {

class ConfigError : public std::runtime_error {
 public:
  explicit ConfigError(const std::string &message) : std::runtime_error(message) {}
};

}  // namespace ruxal::launcher
