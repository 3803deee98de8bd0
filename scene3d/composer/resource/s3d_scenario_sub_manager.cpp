/*
 * Finds, opens and releases scenario modules for one scene. A lookup by name asks the scene's own
 * table, then the linked managers in order; only when that fails does AcquireModule open a file
 * and give it to the own table. A release follows the same order, but asks which table holds the
 * module pointer. The lock covers the linked array alone, so calls into other managers run without
 * it.
 */
#include "scene3d/composer/resource/s3d_scenario_sub_manager.h"

#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "system/file/s_file_interface.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneComposer::NGLSubManager, "MovenaGL::S3DSceneComposer::NGLSubManager",
                            S3DScenarioModuleManager)

namespace {
constexpr uint64_t kModuleOpenForReading = 18;

// A separator resets the answer, so dots in folder names do not count: "a.b/core" gives false,
// "a/core.x" gives true.
bool FilePartHasDot(const wchar_t *path) {
  bool dot = false;
  for (const wchar_t *at = path; *at != 0; ++at) {
    if (*at == L'/' || *at == L'\\') dot = false;
    else if (*at == L'.') dot = true;
  }
  return dot;
}
}  // namespace

S3DSceneComposer::NGLSubManager::NGLSubManager(S3DSceneComposer *owner)
    : owner_(owner), hooks_(GetScenarioHooks()) {
  // The table receives this manager as its front, through which it opens its files.
  if (hooks_ != nullptr) table_.reset(hooks_->CreateModuleTable(this, kReleasedModuleLimit));
}

S3DSceneComposer::NGLSubManager::~NGLSubManager() {
  ClearLinkedManagers();
  // Dropped here, while the other members still exist, because the table holds a pointer back to
  // this manager.
  table_.reset();
}

void S3DSceneComposer::NGLSubManager::AddLinkedManager(S3DScenarioModuleManager *manager) {
  // A link to itself would make LoadModule call itself without end.
  if (manager == nullptr || manager == this) return;
  auto reference = std::make_unique<SSystem::SSyncReference>(manager);
  std::lock_guard<std::mutex> hold(lock_);
  linked_.push_back(std::move(reference));
}

uint64_t S3DSceneComposer::NGLSubManager::GetLinkedManagerCount() {
  std::lock_guard<std::mutex> hold(lock_);
  return linked_.size();
}

void S3DSceneComposer::NGLSubManager::ClearLinkedManagers() {
  // The references are swapped out and destroyed after the lock is released, so no target's code
  // runs under it.
  std::vector<std::unique_ptr<SSystem::SSyncReference>> dropped;
  {
    std::lock_guard<std::mutex> hold(lock_);
    dropped.swap(linked_);
  }
}

S3DScenarioModuleManager *S3DSceneComposer::NGLSubManager::LinkedAt(uint64_t index, bool &more) {
  std::lock_guard<std::mutex> hold(lock_);
  // Tells the end of the array apart from a link whose target is gone: both return null, but only
  // the end stops the callers' loops.
  more = index < linked_.size();
  if (!more) return nullptr;
  SSystem::SObject *target = linked_[index]->GetTarget();
  if (target == nullptr) return nullptr;
  return static_cast<S3DScenarioModuleManager *>(target->DynamicCast(&S3DScenarioModuleManager::kClassRecord));
}

SellundraGL::NGLModule *S3DSceneComposer::NGLSubManager::LoadModule(const wchar_t *name) {
  if (table_ != nullptr) {
    if (SellundraGL::NGLModule *module = table_->LoadModule(name)) return module;
  }
  bool more = true;
  // With two links, index 2 returns null and clears the flag, which ends the loop; a null at index
  // 0 or 1 is only skipped.
  for (uint64_t i = 0; more; ++i) {
    S3DScenarioModuleManager *linked = LinkedAt(i, more);
    if (linked == nullptr) continue;
    // An import's manager asks its own imports in turn.
    if (SellundraGL::NGLModule *module = linked->LoadModule(name)) return module;
  }
  return nullptr;
}

bool S3DSceneComposer::NGLSubManager::HoldsThroughImports(S3DScenarioModuleManager *manager,
                                                          const SellundraGL::NGLModule *module) {
  if (manager == nullptr) return false;
  if (manager->HoldsModule(module)) return true;
  // Only managers of this class have links to follow; for others the answer of their own table is
  // final.
  auto *sub = BSLCast<NGLSubManager>(static_cast<BSLObject *>(manager));
  if (sub == nullptr) return false;
  bool more = true;
  for (uint64_t i = 0; more; ++i) {
    if (HoldsThroughImports(sub->LinkedAt(i, more), module)) return true;
  }
  return false;
}

uint32_t S3DSceneComposer::NGLSubManager::ReleaseModule(SellundraGL::NGLModule *module) {
  if (table_ != nullptr && table_->HoldsModule(module)) return table_->ReleaseModule(module);
  // LoadModule finds modules of imports of imports too: the import that leads to the module's
  // table gets the release (and passes it on), so every use found is given back.
  bool more = true;
  for (uint64_t i = 0; more; ++i) {
    S3DScenarioModuleManager *linked = LinkedAt(i, more);
    if (HoldsThroughImports(linked, module)) return linked->ReleaseModule(module);
  }
  return 1;
}

// Imports are asked before any file is opened, so a module they already hold is shared instead of
// loaded again.
SellundraGL::NGLModule *S3DSceneComposer::NGLSubManager::AcquireModule(const wchar_t *path) {
  if (path == nullptr || *path == 0) return nullptr;
  if (SellundraGL::NGLModule *module = LoadModule(path)) return module;
  if (table_ == nullptr) return nullptr;
  SSystem::SFileInterface *file = OpenModuleFile(path);
  if (file == nullptr && !FilePartHasDot(path)) {
    // A bare module name is also looked for with the module extension.
    SSystem::SString withExtension(path);
    withExtension += L".xmlngl";
    file = OpenModuleFile(withExtension.GetWideCharArray());
  }
  if (file == nullptr) return nullptr;
  // Stored under the path as asked for, without the added extension: "core" read from
  // "core.xmlngl" stays "core", the name the next LoadModule will pass.
  return table_->LoadModuleFrom(path, file);
}

SellundraGL::NGLModule *S3DSceneComposer::NGLSubManager::LoadModuleFrom(const wchar_t *name,
                                                                            SSystem::SFileInterface *file) {
  if (table_ == nullptr) {
    // The file is taken even when nothing can be loaded, so it must be deleted here.
    delete file;
    return nullptr;
  }
  return table_->LoadModuleFrom(name, file);
}

SSystem::SFileInterface *S3DSceneComposer::NGLSubManager::OpenModuleFile(const wchar_t *path) {
  if (path == nullptr || *path == 0) return nullptr;
  if (owner_ != nullptr) {
    if (SSystem::SFileInterface *file = owner_->OpenFile(path)) return file;
  }
  // The environment, the virtual-URL opener, then a plain file confined to the host's folders.
  return SSystem::OpenFile(path, kModuleOpenForReading);
}

bool S3DSceneComposer::NGLSubManager::HoldsModule(const SellundraGL::NGLModule *module) {
  return table_ != nullptr && module != nullptr && table_->HoldsModule(module);
}

void S3DSceneComposer::NGLSubManager::RemoveAllModules() {
  // Modules of linked managers stay, as they belong to the imported scenes.
  if (table_ != nullptr) table_->RemoveAllModules();
}

BSLObject *S3DSceneComposer::LoadScenarioModule(ResourceAssets &table, const wchar_t *, const wchar_t *file,
                                                const SSystem::SXMLDocument *) {
  NGLSubManager *manager = table.GetModuleManager();
  // A table exists only if hooks were present at construction, so this check also guards the
  // GetHooks call below.
  if (manager == nullptr || !manager->HasModuleTable()) return nullptr;
  // Stored also when the module was not found: the hold then refers to nothing.
  return manager->GetHooks()->CreateModuleHold(manager->AcquireModule(file), manager);
}

}  // namespace MovenaGL
