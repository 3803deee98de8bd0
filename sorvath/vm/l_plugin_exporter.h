// The process-wide list of modules that plug-ins built into the library export: importing the
// exporter imports every module of the list, in the order they were added. Each machine also
// asks the list for a module by its own name, so "@import NAME" reaches one of them, and
// "@import plugins" all of them. Modules come only from this list, never from the system's
// loader.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sorvath/vm/l_module_producer.h"

namespace Sorvath {

class LPluginExporter : public LModule {
 public:
  // The name under which "@import" reaches the exporter itself.
  static constexpr const char32_t *kAllModulesName = U"plugins";

  static LPluginExporter &Instance();
  // Adds a module under its name at the end of the list (a plug-in does this at start-up); a
  // name already in the list keeps its first module and false is the answer.
  bool AddModule(const char32_t *name, std::shared_ptr<LModule> module);
  // The module of the name, the exporter for kAllModulesName, else empty.
  std::shared_ptr<LModule> FindModule(const char32_t *name);
  // The producer every machine asks first.
  static LModuleProducer::Producer Producer();

  void ImportTo(LVirtualMachine *vm) override;

 private:
  struct Entry {
    std::u32string name;
    std::shared_ptr<LModule> module;
  };
  std::vector<Entry> Snapshot();

  std::mutex m_mutex;
  std::vector<Entry> m_vecModules;
};

}  // namespace Sorvath
