#include "common/movenagl/object/mgl_class_registry.h"

#include <map>
#include <mutex>

#include "system/string/s_string.h"

namespace MovenaGL {

namespace {

// Keys are the names' UTF-16 units, each widened on its own: a name read from a stream is
// widened the same way (no surrogate pairing), so both sides compare unit by unit.
using ClassRegistryMap = std::map<std::u32string, MGLClassFactory>;

ClassRegistryMap &ClassRegistryInstance() {
  static ClassRegistryMap registry;
  return registry;
}

std::mutex &ClassRegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

MGLClassRegistration::MGLClassRegistration(const char *name, MGLClassFactory factory) {
  if (name == nullptr) return;
  SSystem::SString units(name);
  std::u32string key;
  key.reserve(units.GetLength());
  for (uint32_t i = 0; i < units.GetLength(); ++i) key.push_back(static_cast<char32_t>(units.GetText()[i]));
  std::lock_guard<std::mutex> hold(ClassRegistryMutex());
  // A later registration of a name stands in front of an earlier one.
  ClassRegistryInstance()[key] = factory;
}

MGLClassFactory FindClassFactory(const wchar_t *name, uint32_t length) {
  if (name == nullptr) return nullptr;
  std::u32string key;
  key.reserve(length);
  for (uint32_t i = 0; i < length; ++i) key.push_back(static_cast<char32_t>(name[i]));
  std::lock_guard<std::mutex> hold(ClassRegistryMutex());
  const ClassRegistryMap &registry = ClassRegistryInstance();
  auto found = registry.find(key);
  return found == registry.end() ? nullptr : found->second;
}

MGLClassFactory FindClassFactory(const wchar_t *name) {
  if (name == nullptr) return nullptr;
  uint32_t length = 0;
  while (name[length] != 0) ++length;
  return FindClassFactory(name, length);
}

std::vector<std::wstring> GetRegisteredClassNames() {
  std::lock_guard<std::mutex> hold(ClassRegistryMutex());
  std::vector<std::wstring> names;
  for (const auto &entry : ClassRegistryInstance()) {
    names.emplace_back(entry.first.begin(), entry.first.end());
  }
  return names;
}

}  // namespace MovenaGL
