// The context the scene composers of one script scene manager share: it makes composers, keeps
// the composers of imported scene files in its cache (searched here, then in the outer
// manager), and makes resource procedures by name.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "scene3d/composer/s3d_item_creator.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "scene3d/composer/s3d_scene_composer_plugin.h"
#include "system/platform/date_time.h"
#include "system/object/s_object.h"
#include "system/string/s_string.h"

namespace Calmeth {
class CMContext;
class CMObject;
class CMVirtualMachine;
}  // namespace Calmeth

namespace Sorvath {
class LValue;
class LVirtualMachine;
}  // namespace Sorvath

namespace SSystem {
class SFileInterface;
class SParserErrorInterface;
}  // namespace SSystem

namespace MovenaGL {

class S3DCalmethHooks;
class S3DSorvathExpression;
class S3DSorvathHooks;

// The compiled condition of a condition-evaluating controller.
struct S3DScriptExpression {
  int32_t language = 0;  // 1: Sorvath
  std::unique_ptr<S3DSorvathExpression> sorvath;
  S3DScriptExpression();
  ~S3DScriptExpression();
};

class S3DCompositionManager : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(S3DCompositionManager)

 public:
  S3DCompositionManager();
  S3DCompositionManager(const S3DCompositionManager &) = delete;
  S3DCompositionManager &operator=(const S3DCompositionManager &) = delete;
  // Deletes the cached composers, the last first, then stops the script machines.
  ~S3DCompositionManager() override;

  // A built-in class of a tag: its subsystem lists these where its classes live.
  struct ClassRegistration {
    const wchar_t *name;
    const BSLClassRecord *record;
  };
  enum RegistryKind : uint32_t { kItemRegistry, kControllerRegistry, kProcedureRegistry, kRegistryCount };
  // Adds a static table of built-in classes that every manager made afterwards registers
  // (at start-up, before managers are made). Tags without table answer null, as unknown ones.
  static void AddBuiltinClasses(RegistryKind kind, const ClassRegistration *table, uint64_t count);
  // Takes a table added above out again: managers made afterwards no longer register it.
  static void RemoveBuiltinClasses(RegistryKind kind, const ClassRegistration *table);

  // The manager takes the creator; a name registered before has its old creator deleted once
  // no creation that found it is still running. Scripts register from their own threads, so
  // the tables change under a lock and a creation holds the creator it found.
  virtual void RegisterItemCreator(const wchar_t *name, S3DSceneComposer::ItemCreator *creator);
  virtual void RegisterControllerCreator(const wchar_t *name, S3DSceneComposer::ItemCreator *creator);
  virtual void RegisterProcedureCreator(const wchar_t *name, S3DSceneComposer::ItemCreator *creator);
  virtual void RegisterItemClass(const ClassRegistration &record);
  virtual void RegisterControllerClass(const ClassRegistration &record);
  virtual void RegisterProcedureClass(const ClassRegistration &record);

  // A new empty composer of this manager, owned by the caller.
  virtual S3DSceneComposer *CreateComposer();
  // New objects by tag, owned by the caller; null for an unknown tag or an object of another
  // kind (which is deleted). This manager is the thread's current one meanwhile.
  virtual S3DSceneComposer::ItemSerializer *CreateItem(const wchar_t *name);
  virtual S3DSceneComposer::Controller *CreateController(const wchar_t *name);
  virtual S3DSceneComposer::ResourceProcedure *CreateProcedure(const wchar_t *name);
  uint64_t GetRegistryCount(RegistryKind kind) const {
    std::lock_guard<std::mutex> hold(registryMutex_);
    return registries_[kind].size();
  }
  // The tag registered at the index (in name order), or null past the count; valid until the
  // table changes.
  const wchar_t *GetRegistryName(RegistryKind kind, uint64_t index) {
    std::lock_guard<std::mutex> hold(registryMutex_);
    return kind < kRegistryCount && index < registries_[kind].size() ? registries_[kind][index].name.GetWideCharArray()
                                                                     : nullptr;
  }

  // Mixed from the tick count and the local date when the manager is made.
  uint32_t GetSeed() const { return seed_; }
  static uint32_t MakeSeed(int64_t ticks, const SSystem::DateTime &date);
  // The random state every battery of this manager draws from, seeded with the manager.
  int32_t &BatteryRandomState() { return batteryRandom_; }

  // Plug-ins told when a scene starts and ends; the manager takes each.
  void AddPlugin(S3DSceneComposerPluginInstance *plugin);
  uint64_t GetPluginCount() const { return plugins_.size(); }
  // Hands a script-described menu entry to the manager's dynamic plug-in, made (and added to
  // the plug-ins) the first time; the plug-in takes the descriptor.
  void AddPluginDescriptor(S3DSceneComposerDynamicPlugin::Descriptor *descriptor);
  S3DSceneComposerDynamicPlugin *GetDynamicPlugin() const { return dynamicPlugin_; }
  // The scene context: its record is copied whole (the rest zero) and every plug-in's start
  // hook gets it; ending hands each plug-in its answer back. A start while a scene is active
  // ends that one first.
  static constexpr uint32_t kSceneContextBytes = 256;
  void StartScene(const void *context, uint64_t size);
  void EndScene();
  bool IsSceneActive() const { return sceneActive_; }
  const uint8_t *GetSceneContext() const { return sceneContext_; }

  // Script machines, through the hooks the languages installed before the manager was made
  // (none installed: no machine). Sets up the Sorvath machine once, from the parent's classes
  // when given; then the Calmeth machine and a fresh context.
  void InitializeScriptMachines(Calmeth::CMVirtualMachine *calmethParent, void *owner, uint8_t flag,
                                Sorvath::LVirtualMachine *sorvathParent);
  // 1 when compiled into the holder; 0 without a machine, or after one "error:%s\n" report to
  // the tracer when the text does not compile.
  uint32_t CompileSorvathExpression(S3DScriptExpression &holder, const wchar_t *text,
                                    SSystem::SParserErrorInterface *tracer);
  // Leaves the result as it is (empty) without a compiled expression.
  void EvaluateSorvathExpression(S3DScriptExpression &holder, Sorvath::LValue &result);
  void ParseSorvathLiteral(const wchar_t *text, Sorvath::LValue &result);
  // The function object of the text and the context that owns it (the caller owns both);
  // null without a machine.
  Calmeth::CMObject *CompileCalmethCode(const wchar_t *text, SSystem::SParserErrorInterface *tracer,
                                        Calmeth::CMContext *&context);
  Calmeth::CMVirtualMachine *GetCalmethMachine() const { return calmethMachine_; }
  Calmeth::CMContext *GetCalmethContext() const { return calmethContext_; }
  Sorvath::LVirtualMachine *GetSorvathMachine() const { return sorvathMachine_; }
  S3DCalmethHooks *GetCalmethHooks() const { return calmethHooks_; }
  S3DSorvathHooks *GetSorvathHooks() const { return sorvathHooks_; }

  // Files of Calmeth scripts being read, which the language's opener looks into first.
  // False when the file is listed already.
  bool AddCalmethFileSource(SSystem::SFileInterface *file);
  void RemoveCalmethFileSource(SSystem::SFileInterface *file);
  const std::vector<SSystem::SFileInterface *> &GetCalmethFileSources() const { return calmethFiles_; }

  void SetOuterManager(S3DCompositionManager *outer) { outer_ = outer; }
  S3DCompositionManager *GetOuterManager() const { return outer_; }

  // The cached composer of the key, or null.
  S3DSceneComposer *FindCachedComposer(const SSystem::SString &key) const;
  // Takes the composer under the key (an entry of that key gets it; the old one is deleted).
  void CacheComposer(const SSystem::SString &key, S3DSceneComposer *composer);
  uint64_t GetCacheCount() const { return cache_.size(); }
  // Finds the entry holding the composer; takes one use off it and, with its last use,
  // removes the entry and deletes the composer. False when this cache does not hold it.
  bool ReleaseCachedComposer(S3DSceneComposer *composer);

  // Keys of imports being read right now, so that a cycle of imports ends.
  bool IsImportLoading(const SSystem::SString &key) const;
  void BeginImportLoad(const SSystem::SString &key) { loading_.push_back(key); }
  void EndImportLoad() {
    if (!loading_.empty()) loading_.pop_back();
  }
  uint64_t GetImportDepth() const { return loading_.size(); }

 private:
  struct CacheEntry {
    SSystem::SString key;
    S3DSceneComposer *composer = nullptr;  // owned
  };

  struct RegistryEntry {
    SSystem::SString name;
    std::shared_ptr<S3DSceneComposer::ItemCreator> creator;
  };
  void Register(RegistryKind kind, const wchar_t *name, S3DSceneComposer::ItemCreator *creator);
  BSLObject *CreateFrom(RegistryKind kind, const wchar_t *name, const BSLClassRecord *cls);

  struct PluginEntry {
    std::unique_ptr<S3DSceneComposerPluginInstance> plugin;
    int64_t started = 0;  // the start hook's answer while a scene runs
  };

  S3DCompositionManager *outer_ = nullptr;
  S3DCalmethHooks *calmethHooks_ = nullptr;
  S3DSorvathHooks *sorvathHooks_ = nullptr;
  Sorvath::LVirtualMachine *sorvathMachine_ = nullptr;  // one count held
  Calmeth::CMVirtualMachine *calmethMachine_ = nullptr;  // owned
  Calmeth::CMContext *calmethContext_ = nullptr;         // owned
  std::vector<SSystem::SFileInterface *> calmethFiles_;  // not owned
  uint32_t seed_ = 0;
  int32_t batteryRandom_ = 0;
  bool sceneActive_ = false;
  uint8_t sceneContext_[kSceneContextBytes] = {};
  std::vector<PluginEntry> plugins_;
  S3DSceneComposerDynamicPlugin *dynamicPlugin_ = nullptr;  // one of plugins_, once made
  std::vector<RegistryEntry> registries_[kRegistryCount];  // each sorted by name, under registryMutex_
  mutable std::mutex registryMutex_;
  std::vector<CacheEntry> cache_;  // sorted by key
  std::vector<SSystem::SString> loading_;
};

// The manager that is creating objects on this thread, or null.
S3DCompositionManager *GetCurrentCompositionManager();
// Makes the manager current and gives the one it replaces.
S3DCompositionManager *ExchangeCurrentCompositionManager(S3DCompositionManager *manager);

}  // namespace MovenaGL
