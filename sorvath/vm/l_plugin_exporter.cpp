#include "sorvath/vm/l_plugin_exporter.h"

namespace Sorvath {

// Made on first use, so that a plug-in's own static initialiser may add to it, and alive to
// the end of the process: the pointer FindModule gives for it owns nothing.
LPluginExporter &LPluginExporter::Instance() {
  static LPluginExporter exporter;
  return exporter;
}

bool LPluginExporter::AddModule(const char32_t *name, std::shared_ptr<LModule> module) {
  if (name == nullptr || !module) return false;
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const Entry &entry : m_vecModules) {
    if (entry.name == name) return false;
  }
  m_vecModules.push_back({name, std::move(module)});
  return true;
}

std::vector<LPluginExporter::Entry> LPluginExporter::Snapshot() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_vecModules;
}

std::shared_ptr<LModule> LPluginExporter::FindModule(const char32_t *name) {
  if (name == nullptr) return nullptr;
  if (std::u32string_view(name) == kAllModulesName) {
    return std::shared_ptr<LModule>(std::shared_ptr<LModule>(), this);
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const Entry &entry : m_vecModules) {
    if (entry.name == name) return entry.module;
  }
  return nullptr;
}

LModuleProducer::Producer LPluginExporter::Producer() {
  return [](const char32_t *name) { return Instance().FindModule(name); };
}

void LPluginExporter::ImportTo(LVirtualMachine *vm) {
  // Outside the lock: an import may compile, and a module may add another.
  for (const Entry &entry : Snapshot()) {
    std::shared_ptr<LModule> module = entry.module;
    module->ImportTo(vm);
  }
}

}  // namespace Sorvath
