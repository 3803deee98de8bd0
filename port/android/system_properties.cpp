#include <android/system_properties.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "port/android/android_port.h"

namespace {

std::mutex g_mutex;

// Both tables are never destroyed: a game's threads may still read properties while the
// process exits.
std::map<std::string, std::string> &Table() {
  // What an x86-64 Android 14 device answers for the properties the engine reads.
  static auto *table = new std::map<std::string, std::string>{
      {"ro.build.version.sdk", "34"},
      {"ro.build.version.release", "14"},
      {"ro.product.cpu.abi", "x86_64"},
      {"ro.product.manufacturer", "Pondrel"},
      {"ro.product.model", "Linux host"},
  };
  return *table;
}

std::map<std::string, std::string> &Overrides() {
  static auto *overrides = new std::map<std::string, std::string>();
  return *overrides;
}

std::string EnvName(const std::string &name) {
  std::string env = "RUXAL_PROP_" + name;
  for (char &c : env)
    if (c == '.') c = '_';
  return env;
}

}  // namespace

namespace ruxal::port {

void SetSystemProperty(const std::string &name, std::optional<std::string> value) {
  std::lock_guard lock(g_mutex);
  if (value)
    Overrides()[name] = *value;
  else
    Overrides().erase(name);
  // A property cleared by a test reads as missing, not as its built-in default.
  if (!value) Table().erase(name);
}

std::string GetSystemProperty(const std::string &name) {
  std::lock_guard lock(g_mutex);
  if (auto it = Overrides().find(name); it != Overrides().end()) return it->second;
  if (const char *env = std::getenv(EnvName(name).c_str())) return env;
  if (auto it = Table().find(name); it != Table().end()) return it->second;
  return {};
}

}  // namespace ruxal::port

extern "C" int __system_property_get(const char *name, char *value) {
  if (!value) return 0;
  value[0] = '\0';
  if (!name) return 0;
  std::string v = ruxal::port::GetSystemProperty(name);
  size_t n = std::min(v.size(), static_cast<size_t>(PROP_VALUE_MAX - 1));
  std::memcpy(value, v.data(), n);
  value[n] = '\0';
  return static_cast<int>(n);
}
