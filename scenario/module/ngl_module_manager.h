// The kernel's module table: modules loaded by name, shared by everyone who asks for the same
// key, counted, and released ones kept parsed for reuse up to a number of modules and a total
// of parsed bytes. One lock guards the table, the idle list and every module count.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "scene3d/composer/resource/s3d_scenario_module_manager.h"
#include "scenario/module/ngl_module.h"

namespace SellundraGL {

class NGLModuleManager : public MovenaGL::S3DScenarioModuleManager {
 public:
  static constexpr uint64_t kDefaultCacheLimit = 64;
  // Module files above this are refused unread.
  static constexpr uint64_t kMaxModuleBytes = 16u << 20;
  // A module whose parsed tree (elements, texts, attributes) would take more than this is
  // refused: before the parse when its file holds more elements than could fit, after it
  // otherwise. A file's parsed tree can take forty times its bytes.
  static constexpr uint64_t kMaxModuleParsedBytes = 64u << 20;
  // Parsed bytes the released modules kept for reuse may hold together.
  static constexpr uint64_t kDefaultCacheBytes = 128u << 20;

  // Files open through the front manager when there is one (it outlives this table).
  explicit NGLModuleManager(MovenaGL::S3DScenarioModuleManager *front = nullptr,
                            uint64_t cacheLimit = kDefaultCacheLimit, uint64_t cacheBytes = kDefaultCacheBytes,
                            uint64_t moduleParsedBytes = kMaxModuleParsedBytes);
  NGLModuleManager(const NGLModuleManager &) = delete;
  NGLModuleManager &operator=(const NGLModuleManager &) = delete;
  ~NGLModuleManager() override;

  NGLModule *AcquireModule(const wchar_t *path) override;
  // Reads and registers the module under the name; the file is taken and closed. A module
  // of that key that is still in use is kept and the read one dropped.
  NGLModule *LoadModuleFrom(const wchar_t *name, SSystem::SFileInterface *file) override;
  NGLModule *LoadModule(const wchar_t *name) override;
  uint32_t ReleaseModule(NGLModule *module) override;
  SSystem::SFileInterface *OpenModuleFile(const wchar_t *path) override;
  bool HoldsModule(const NGLModule *module) override;
  void RemoveAllModules() override;

  // One use more of a module this table holds (a thread taking a second position in it).
  bool RetainModule(NGLModule *module);
  int32_t GetUseCount(const NGLModule *module);
  uint64_t GetModuleCount();
  uint64_t GetIdleCount();
  // Parsed bytes of the released modules kept for reuse.
  uint64_t GetIdleBytes();

 private:
  struct ModuleEntry {
    SSystem::SString key;
    std::unique_ptr<NGLModule> module;
  };
  // Reads the file (taken) into a new parsed module, or null.
  std::unique_ptr<NGLModule> ReadModule(SSystem::SFileInterface *file, const SSystem::SString &key) const;
  size_t LowerBound(const SSystem::SString &key) const;
  ModuleEntry *FindEntry(const SSystem::SString &key);
  void RemoveIdle(const NGLModule *module);
  // Drops the oldest released modules while the idle list passes its bounds.
  void TrimIdle(std::vector<std::unique_ptr<NGLModule>> &evicted);

  MovenaGL::S3DScenarioModuleManager *front_;
  uint64_t cacheLimit_;
  uint64_t cacheBytes_;
  uint64_t moduleParsedBytes_;
  uint64_t idleBytes_ = 0;
  std::recursive_mutex lock_;
  std::vector<ModuleEntry> table_;  // by key
  std::vector<NGLModule *> idle_;   // most recently released first
};

// "dir\Sub/Name.XMLNGL" -> "name.xmlngl": the file part, ASCII A-Z lowered.
SSystem::SString ModuleKeyOf(const wchar_t *name);

}  // namespace SellundraGL
