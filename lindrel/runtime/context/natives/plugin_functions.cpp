/*
 * Keeps a map from full names to function pointers, with one mutex held for each change and each
 * lookup.
 */
#include "lindrel/runtime/context/natives/plugin_functions.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace BVSNatives {

namespace {

struct Table {
  std::mutex mutex;
  std::map<std::string, void *> functions;
};

// Allocated on first use and never deleted, so static constructors and destructors elsewhere can
// still use it.
Table &BuiltIns() {
  static auto *table = new Table;
  return *table;
}

}  // namespace

bool RegisterPluginFunction(const char *name, void *function) {
  if (name == nullptr || function == nullptr) return false;
  if (std::strncmp(name, "bvs_nakedcall_", 14) == 0) return false;
  Table &table = BuiltIns();
  std::lock_guard<std::mutex> hold(table.mutex);
  // A taken name keeps its first function; emplace then changes nothing and gives false.
  return table.functions.emplace(name, function).second;
}

void UnregisterPluginFunction(const char *name) {
  if (name == nullptr) return;
  Table &table = BuiltIns();
  std::lock_guard<std::mutex> hold(table.mutex);
  table.functions.erase(name);
}

void *FindBuiltInPluginFunction(const char *name) {
  if (name == nullptr) return nullptr;
  Table &table = BuiltIns();
  std::lock_guard<std::mutex> hold(table.mutex);
  const auto found = table.functions.find(name);
  return found != table.functions.end() ? found->second : nullptr;
}

}  // namespace BVSNatives
