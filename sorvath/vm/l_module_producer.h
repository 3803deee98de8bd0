// A machine's modules: the units "@import" pulls in by name, produced once each by the first of
// the registered producers that knows the name.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sorvath/objects/object.h"

namespace Sorvath {

class LVirtualMachine;

class LModule : public Object {
 public:
  virtual void ImportTo(LVirtualMachine *vm) = 0;
};

class LModuleProducer : public Object {
 public:
  using Producer = std::function<std::shared_ptr<LModule>(const char32_t *name)>;

  LModuleProducer() = default;
  // Producers and modules are shared with the source; the lock is its own.
  LModuleProducer &operator=(const LModuleProducer &source);
  ~LModuleProducer() override;

  std::shared_ptr<LModule> FindModule(const char32_t *name);
  // Asks the producers in order under the lock, so two threads asking for one name make it once;
  // a name no producer knows is not remembered.
  std::shared_ptr<LModule> ProduceModule(const char32_t *name);

  std::vector<Producer> m_vecProducers;
  std::map<std::u32string, std::shared_ptr<LModule>> m_mapModules;

 private:
  std::mutex m_mutex;
};

}  // namespace Sorvath
