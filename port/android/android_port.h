// Controls of our Android stand-ins that only the port and tests use.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace ruxal::port {

// Where log lines go. The default writes "<P>/<tag>: <text>" to stderr.
using LogSink = std::function<void(int priority, const char *tag, const char *text)>;

// Installs a sink (an empty one restores the default) and returns the previous one.
LogSink SetLogSink(LogSink sink);

// The property table. A value set here wins; otherwise the environment variable named
// RUXAL_PROP_<name> (dots as underscores) is read; otherwise the built-in defaults.
void SetSystemProperty(const std::string &name, std::optional<std::string> value);
std::string GetSystemProperty(const std::string &name);

}  // namespace ruxal::port
