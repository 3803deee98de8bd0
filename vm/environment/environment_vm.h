// The register machine joined with the application environment: it reads the configuration
// document, applies the sections that belong to the machine and its graphics ("module",
// "fonts", "sound", "opengl"), owns the program's main module and drives the program's life:
// load the module, run its static initialiser, call its main, unload it.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "vm/machine/standard_vm.h"
#include "vm/module/executable_module.h"
#include "system/environment/s_environment.h"
#include "system/string/s_parser_error_interface.h"

namespace SSystem {
class SXMLDocument;
class SProgressiveUserInterface;
}  // namespace SSystem

namespace BVSMovena2 {

// A native plug-in module that the environment lists. Its description's words after the
// first are its start-up, shut-down and object-creation functions, each given the address of
// the plug-in interface functions. Modules are built into the program (no library is loaded).
struct PluginModuleDescription {
  void *reserved;
  void (*initialize)(void **functions);
  void (*finalize)(void **functions);
  void *(*createObject)(void **functions, const wchar_t *name);  // may be null
};
// A name the module's library would export. Windows libraries never load here: only tests
// list exports, and a script's call of one is converted for but never made.
struct PluginModuleExport {
  const char *name;
  void *address;
};
struct PluginModuleEntry {
  uint8_t initialized = 0;
  const PluginModuleDescription *description = nullptr;  // null: the entry is ignored
  std::vector<PluginModuleExport> exports;
};

class EnvironmentVM : public StandardVM,
                      public SSystem::SEnvironment,
                      public SSystem::SParserErrorInterface {
  BSL_DECLARE_RUNTIME_CLASS(EnvironmentVM)

 public:
  // Life-cycle states.
  enum : int32_t {
    kNoEnvironment = 0,
    kEnvironmentLoaded = 1,
    kModuleLoaded = 2,
    kInitializing = 3,
    kInitialized = 4,
    kMainRunning = 5,
    kMainEnded = 6,
  };

  EnvironmentVM();
  ~EnvironmentVM() override;

  // The machine hooks; without extension modules every one passes straight through (a break
  // keeps its bit: only an extension could move execution past it).
  uint32_t OnBreak(ProcessorContext *context, uint32_t status) override;
  void ReleaseAllObjects() override;

  virtual int32_t AttachEnvironment();
  // 0 success, 2 an update was started, other values a failure (the error text says which).
  virtual int32_t LoadEnvironment(SSystem::SFileInterface *file, SSystem::SProgressiveUserInterface *owner);
  // State 1 only: loads the main module (from the configured path when file is null) and adds
  // it to the machine. 0 or 1.
  virtual int32_t LoadMainModule(SSystem::SFileInterface *file);
  virtual int32_t UnloadMainModule();
  virtual int32_t RunMainModule(const wchar_t *argument);
  virtual int32_t StaticInitialize();
  virtual int32_t CallMain(const wchar_t *argument);
  virtual int32_t SaveState(SSystem::SFileInterface *stream);
  virtual int32_t LoadState(SSystem::SFileInterface *stream);
  virtual void ReadConfigurationSection(const SSystem::SXMLDocument &section);
  virtual void ReadModuleSection(const SSystem::SXMLDocument &section);
  virtual void ReadFontsSection(const SSystem::SXMLDocument &section);
  virtual void ReadFontFilter(const SSystem::SXMLDocument &element);
  virtual void ReadFontFile(const SSystem::SXMLDocument &element);
  virtual void ReadSoundSection(const SSystem::SXMLDocument &section);
  virtual void ReadOpenGLSection(const SSystem::SXMLDocument &section);

  void ReadOtherSection(const SSystem::SXMLDocument &section) override;

  int32_t GetState() const { return state_.load(std::memory_order_relaxed); }
  const SSystem::SString &GetErrorText() const { return errorText_; }
  ExecutableModule &GetMainModule() { return mainModule_; }
  void *GetShaderLibrary() const { return shaderLibrary_; }
  // The loaded plug-in modules, in list order.
  std::vector<PluginModuleEntry> &GetPluginModules() { return pluginModules_; }

  // Blocks of a bitmap font cache for a cache size in KiB (at least 2 blocks of 64 KiB).
  static uint32_t FontCacheBlocks(int64_t cacheKiB);
  // Program cache files of this size or more are refused.
  static constexpr uint64_t kProgramCacheLimit = 0x400000;

 protected:
  // For a machine that drives the life cycle itself (a nested machine's main run).
  void SetState(int32_t state) { state_.store(state, std::memory_order_relaxed); }

 private:
  uint64_t EntryAddress(uint32_t headerWord);
  SSystem::SFileInterface *OpenProgramCache(const wchar_t *path);

  // Read from other threads (a nested machine's caller, its stop) while the machine's own
  // thread moves it through its life cycle.
  std::atomic<int32_t> state_{kNoEnvironment};
  SSystem::SString errorText_;
  ExecutableModule mainModule_;
  void *shaderLibrary_ = nullptr;
  std::vector<PluginModuleEntry> pluginModules_;
};

}  // namespace BVSMovena2
