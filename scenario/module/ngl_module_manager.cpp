#include "scenario/module/ngl_module_manager.h"

#include <algorithm>
#include <vector>

#include "system/xml/xml_parsed_bytes.h"
#include "system/file/s_file_interface.h"

namespace SellundraGL {

namespace {
constexpr uint64_t kModuleOpenForReading = 0x12;

bool HasDot(const SSystem::SString &key) {
  return std::find(key.GetText(), key.GetText() + key.GetLength(), u'.') != key.GetText() + key.GetLength();
}
}  // namespace

SSystem::SString ModuleKeyOf(const wchar_t *name) {
  SSystem::SString whole(name != nullptr ? name : L"");
  const char16_t *text = whole.GetText();
  uint32_t start = 0;
  for (uint32_t i = 0; i < whole.GetLength(); ++i) {
    if (text[i] == u'/' || text[i] == u'\\') start = i + 1;
  }
  std::u16string units(text + start, text + whole.GetLength());
  for (char16_t &c : units) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  SSystem::SString key;
  key.AssignUTF16(units.data(), static_cast<int64_t>(units.size()));
  return key;
}

NGLModuleManager::NGLModuleManager(MovenaGL::S3DScenarioModuleManager *front, uint64_t cacheLimit,
                                   uint64_t cacheBytes, uint64_t moduleParsedBytes)
    : front_(front), cacheLimit_(cacheLimit), cacheBytes_(cacheBytes), moduleParsedBytes_(moduleParsedBytes) {}

NGLModuleManager::~NGLModuleManager() { RemoveAllModules(); }

size_t NGLModuleManager::LowerBound(const SSystem::SString &key) const {
  auto place = std::lower_bound(table_.begin(), table_.end(), key,
                                [](const ModuleEntry &e, const SSystem::SString &k) { return CompareUnits(e.key, k) < 0; });
  return static_cast<size_t>(place - table_.begin());
}

NGLModuleManager::ModuleEntry *NGLModuleManager::FindEntry(const SSystem::SString &key) {
  const size_t at = LowerBound(key);
  if (at < table_.size() && CompareUnits(table_[at].key, key) == 0) return &table_[at];
  return nullptr;
}

void NGLModuleManager::RemoveIdle(const NGLModule *module) {
  auto it = std::find(idle_.begin(), idle_.end(), module);
  if (it == idle_.end()) return;
  idleBytes_ -= (*it)->parsedBytes;
  idle_.erase(it);
}

void NGLModuleManager::TrimIdle(std::vector<std::unique_ptr<NGLModule>> &evicted) {
  while (!idle_.empty() && (idle_.size() > cacheLimit_ || idleBytes_ > cacheBytes_)) {
    NGLModule *oldest = idle_.back();
    idle_.pop_back();
    idleBytes_ -= oldest->parsedBytes;
    auto old = std::find_if(table_.begin(), table_.end(), [&](const ModuleEntry &e) { return e.module.get() == oldest; });
    if (old != table_.end()) {
      evicted.push_back(std::move(old->module));
      table_.erase(old);
    }
  }
}

NGLModule *NGLModuleManager::LoadModule(const wchar_t *name) {
  const SSystem::SString key = ModuleKeyOf(name);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  ModuleEntry *entry = FindEntry(key);
  if (entry == nullptr || entry->module == nullptr) return nullptr;
  RemoveIdle(entry->module.get());
  ++entry->module->referenceCount;
  return entry->module.get();
}

std::unique_ptr<NGLModule> NGLModuleManager::ReadModule(SSystem::SFileInterface *file,
                                                        const SSystem::SString &key) const {
  std::unique_ptr<SSystem::SFileInterface> owned(file);
  if (owned == nullptr) return nullptr;
  auto module = std::make_unique<NGLModule>();
  if (SSystem::ReadDocumentWithin(module->GetDocument(), owned.get(), kMaxModuleBytes, moduleParsedBytes_,
                                  &module->parsedBytes) != 0) {
    return nullptr;
  }
  SSystem::SString name(key);
  if (module->ParseCode(name.GetWideCharArray()) != 0) return nullptr;
  return module;
}

NGLModule *NGLModuleManager::AcquireModule(const wchar_t *path) {
  if (path == nullptr || *path == 0) return nullptr;
  if (NGLModule *found = LoadModule(path)) return found;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  const SSystem::SString key = ModuleKeyOf(path);
  // Another caller may have loaded it while the lock was free.
  if (ModuleEntry *entry = FindEntry(key); entry != nullptr && entry->module != nullptr) {
    RemoveIdle(entry->module.get());
    ++entry->module->referenceCount;
    return entry->module.get();
  }
  SSystem::SFileInterface *file = OpenModuleFile(path);
  if (file == nullptr && !HasDot(key)) {
    SSystem::SString withExtension(path);
    withExtension += L".xmlngl";
    file = OpenModuleFile(withExtension.GetWideCharArray());
  }
  if (file == nullptr) return nullptr;
  std::unique_ptr<NGLModule> module = ReadModule(file, key);
  if (module == nullptr) return nullptr;
  NGLModule *made = module.get();
  table_.insert(table_.begin() + static_cast<int64_t>(LowerBound(key)), ModuleEntry{key, std::move(module)});
  return made;
}

NGLModule *NGLModuleManager::LoadModuleFrom(const wchar_t *name, SSystem::SFileInterface *file) {
  const SSystem::SString key = ModuleKeyOf(name);
  std::unique_ptr<NGLModule> module = ReadModule(file, key);
  if (module == nullptr) return nullptr;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  ModuleEntry *entry = FindEntry(key);
  if (entry == nullptr) {
    NGLModule *made = module.get();
    table_.insert(table_.begin() + static_cast<int64_t>(LowerBound(key)), ModuleEntry{key, std::move(module)});
    return made;
  }
  // Replacing a module in use would leave its users on freed code: they keep it.
  if (entry->module != nullptr && entry->module->referenceCount > 0) {
    ++entry->module->referenceCount;
    return entry->module.get();
  }
  RemoveIdle(entry->module.get());
  entry->module = std::move(module);
  return entry->module.get();
}

uint32_t NGLModuleManager::ReleaseModule(NGLModule *module) {
  if (module == nullptr) return 1;
  std::vector<std::unique_ptr<NGLModule>> evicted;  // destroyed after the lock is let go
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto entry = std::find_if(table_.begin(), table_.end(), [&](const ModuleEntry &e) { return e.module.get() == module; });
  // Not ours: left untouched, so its own manager can still count it.
  if (entry == table_.end()) return 1;
  if (module->referenceCount <= 0) return 0;  // already idle: an extra release changes nothing
  if (--module->referenceCount > 0) return 0;
  idle_.insert(idle_.begin(), module);
  idleBytes_ += module->parsedBytes;
  TrimIdle(evicted);
  return 0;
}

SSystem::SFileInterface *NGLModuleManager::OpenModuleFile(const wchar_t *path) {
  if (path == nullptr || *path == 0) return nullptr;
  if (front_ != nullptr) return front_->OpenModuleFile(path);
  // The environment, the virtual-URL opener, then a plain file confined to the host's folders.
  return SSystem::OpenFile(path, kModuleOpenForReading);
}

bool NGLModuleManager::HoldsModule(const NGLModule *module) {
  if (module == nullptr) return false;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return std::any_of(table_.begin(), table_.end(), [&](const ModuleEntry &e) { return e.module.get() == module; });
}

bool NGLModuleManager::RetainModule(NGLModule *module) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (module == nullptr || !HoldsModule(module)) return false;
  RemoveIdle(module);
  ++module->referenceCount;
  return true;
}

int32_t NGLModuleManager::GetUseCount(const NGLModule *module) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return HoldsModule(module) ? module->referenceCount : -1;
}

uint64_t NGLModuleManager::GetModuleCount() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return table_.size();
}

uint64_t NGLModuleManager::GetIdleCount() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return idle_.size();
}

uint64_t NGLModuleManager::GetIdleBytes() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return idleBytes_;
}

void NGLModuleManager::RemoveAllModules() {
  std::vector<ModuleEntry> dropped;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    dropped.swap(table_);
    idle_.clear();
    idleBytes_ = 0;
  }
}

}  // namespace SellundraGL
