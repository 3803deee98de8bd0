/*
 * Looks modules up by name and makes missing ones through the registered producers, caching each
 * success. A null name counts as the empty one.
 */
#include "sorvath/vm/l_module_producer.h"

namespace Sorvath {

LModuleProducer &LModuleProducer::operator=(const LModuleProducer &source) {
  if (&source == this) return *this;
  // Both locks are taken together, so two objects assigned to each other at once cannot deadlock.
  std::scoped_lock lock(m_mutex, const_cast<LModuleProducer &>(source).m_mutex);
  m_vecProducers = source.m_vecProducers;
  m_mapModules = source.m_mapModules;
  return *this;
}

LModuleProducer::~LModuleProducer() {
  // Cached modules are let go of while the producers still exist.
  m_mapModules.clear();
  while (!m_vecProducers.empty()) m_vecProducers.pop_back();  // last first
}

std::shared_ptr<LModule> LModuleProducer::FindModule(const char32_t *name) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto found = m_mapModules.find(name != nullptr ? name : U"");
  return found == m_mapModules.end() ? nullptr : found->second;
}

std::shared_ptr<LModule> LModuleProducer::ProduceModule(const char32_t *name) {
  const std::u32string key = name != nullptr ? name : U"";
  std::lock_guard<std::mutex> lock(m_mutex);
  auto found = m_mapModules.find(key);
  if (found != m_mapModules.end()) return found->second;
  for (const Producer &producer : m_vecProducers) {
    Producer call = producer;  // an empty one throws std::bad_function_call to the caller
    // Runs with the non-recursive lock held, so a producer must not call back into this object.
    std::shared_ptr<LModule> module = call(key.c_str());
    if (module != nullptr) {
      m_mapModules.emplace(key, module);
      return module;
    }
  }
  return nullptr;
}

}  // namespace Sorvath
