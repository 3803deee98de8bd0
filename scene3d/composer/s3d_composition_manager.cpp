/*
 * Builds the parts of composed scenes by tag, counts the uses of imported composers, and drives
 * the script machines and plug-ins around them. Built-in class tables are collected per process
 * and copied into each manager's sorted registries when it is made; scripts may add or replace
 * creators later. A creation looks its tag up under the registry lock, then runs the creator
 * unlocked with this manager set as the thread's current one. The composer cache is sorted by
 * import key, and import entries give their uses back to it, walking outwards through the outer
 * managers. The destructor depends on a strict order, because creators, contexts and plug-ins go
 * before the Calmeth machine does.
 */
#include "scene3d/composer/s3d_composition_manager.h"

#include <SDL3/SDL_timer.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "scene3d/composer/composition/s3d_import_entry.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/resource/s3d_resource_procedure.h"
#include "scene3d/composer/s3d_calmeth_hooks.h"
#include "scene3d/composer/s3d_id_order.h"
#include "scene3d/composer/s3d_scene_composer_plugin.h"
#include "scene3d/composer/s3d_sorvath_hooks.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "system/string/s_parser_error_interface.h"
#include "system/string/s_string_parser.h"
#include "system/platform/local_time.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DCompositionManager, "MovenaGL::S3DCompositionManager",
                            SSystem::SObject)
BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneComposer::ImportEntry,
                            "MovenaGL::S3DSceneComposer::ImportEntry", BSLObject)

namespace {

// Each thread has its own value, null until a creation or an exchange sets it, so creations on
// different threads do not disturb each other.
thread_local S3DCompositionManager *currentManager = nullptr;

struct BuiltinTable {
  const S3DCompositionManager::ClassRegistration *entries;
  uint64_t count;
};

// The tables are a function-local static, built at the first call, so static initialisers in other
// source files can add to them whatever the initialisation order. No lock covers them: adding or
// removing must not overlap with the making of a manager.
std::array<std::vector<BuiltinTable>, S3DCompositionManager::kRegistryCount> &BuiltinTables() {
  static std::array<std::vector<BuiltinTable>, S3DCompositionManager::kRegistryCount> tables;
  return tables;
}

// Makes a manager current for a creation and puts the previous one back, also when the
// creator throws.
class CurrentManagerScope {
 public:
  // Saving the previous manager lets creations nest: a creator that asks a second manager for an
  // object gets the first one back as current afterwards.
  explicit CurrentManagerScope(S3DCompositionManager *manager) : saved_(currentManager) {
    currentManager = manager;
  }
  ~CurrentManagerScope() { currentManager = saved_; }
  CurrentManagerScope(const CurrentManagerScope &) = delete;
  CurrentManagerScope &operator=(const CurrentManagerScope &) = delete;

 private:
  S3DCompositionManager *saved_;
};

}  // namespace

S3DCompositionManager *GetCurrentCompositionManager() { return currentManager; }

// The caller has to hand the returned manager back through a second call when done; unlike the
// scope above, nothing restores it by itself.
S3DCompositionManager *ExchangeCurrentCompositionManager(S3DCompositionManager *manager) {
  S3DCompositionManager *previous = currentManager;
  currentManager = manager;
  return previous;
}

// Defined here and not in the header, because the unique_ptr member needs the full
// S3DSorvathExpression type to delete it, and the header only declares that type.
S3DScriptExpression::S3DScriptExpression() = default;
S3DScriptExpression::~S3DScriptExpression() = default;

void S3DCompositionManager::AddBuiltinClasses(RegistryKind kind, const ClassRegistration *table,
                                              uint64_t count) {
  if (kind >= kRegistryCount || table == nullptr) return;
  // Only the pointer is stored, so the table must stay valid as long as it is listed; every later
  // manager reads its entries again.
  BuiltinTables()[kind].push_back(BuiltinTable{table, count});
}

void S3DCompositionManager::RemoveBuiltinClasses(RegistryKind kind, const ClassRegistration *table) {
  if (kind >= kRegistryCount) return;
  // Tables are matched by address, not by content, and every listing of that address goes.
  // Managers made earlier keep the creators they registered from it.
  std::erase_if(BuiltinTables()[kind], [table](const BuiltinTable &added) { return added.entries == table; });
}

uint32_t S3DCompositionManager::MakeSeed(int64_t ticks, const SSystem::DateTime &date) {
  const uint32_t low = static_cast<uint32_t>(ticks);
  // Folds the high half of the ticks into the low half: ticks 0x100000002 give 1 ^ 2 = 3.
  const uint32_t x = static_cast<uint32_t>((ticks >> 32) ^ ticks);
  // The sums are unsigned 32-bit and wrap on overflow. Year, month and day land in the low bits,
  // hour plus minute from bit 8 up, and second plus millisecond from bit 16 up: hour 1 and minute
  // 2 add 3 << 8 = 768.
  const uint32_t s = uint32_t{date.year} + date.month + date.day +
                     ((uint32_t{date.hour} + date.minute) << 8) +
                     ((uint32_t{date.second} + date.milliSecond) << 16) + x;
  // With s = 1 and low = 1 the product less the constant wraps to 2760241130, and the final xor
  // gives 2760241131.
  return (s * 15813251u - 1550539417u) ^ low;
}

S3DCompositionManager::S3DCompositionManager()
    : calmethHooks_(MovenaGL::GetCalmethHooks()), sorvathHooks_(MovenaGL::GetSorvathHooks()) {
  SSystem::DateTime now{};
  SSystem::CurrentLocalDate(&now);
  seed_ = MakeSeed(static_cast<int64_t>(SDL_GetTicks()), now);
  // Keeps the same 32 bits as a signed number, so a seed of 0x80000000 or more starts the state
  // negative.
  batteryRandom_ = static_cast<int32_t>(seed_);
  // Tables are registered in the order they were added, so a name listed twice ends with the
  // creator of the later one. Register is not virtual, so the constructor can call it without
  // depending on overrides.
  for (uint32_t kind = 0; kind < kRegistryCount; ++kind) {
    for (const BuiltinTable &table : BuiltinTables()[kind]) {
      for (uint64_t i = 0; i < table.count; ++i) {
        const ClassRegistration &record = table.entries[i];
        Register(static_cast<RegistryKind>(kind), record.name,
                 new S3DSceneComposer::BSLItemCreator(record.record));
      }
    }
  }
  // Empty until a script binding initialises it.
  if (calmethHooks_ != nullptr) calmethMachine_ = calmethHooks_->CreateMachine();
}

void S3DCompositionManager::Register(RegistryKind kind, const wchar_t *name,
                                     S3DSceneComposer::ItemCreator *creator) {
  // Ownership is taken before anything else, so the creator is deleted if a later step throws. A
  // null creator is accepted: the name stays in the table, but creating it answers null.
  std::shared_ptr<S3DSceneComposer::ItemCreator> owned(creator);
  const SSystem::SString key = ComposerId(name);
  // The replaced creator ends after the lock, unless a creation still holds it.
  std::shared_ptr<S3DSceneComposer::ItemCreator> replaced;
  // Locals end in reverse order, so this lock must stay declared after the replaced creator.
  // Otherwise a creator's destructor would run with the mutex held, and would deadlock if it came
  // back to the registry.
  std::lock_guard<std::mutex> hold(registryMutex_);
  std::vector<RegistryEntry> &registry = registries_[kind];
  bool found = false;
  // Gives either the matching entry or the place that keeps the table sorted: with "Box" and
  // "Clip" present, "Camera" gets index 1. The search in CreateFrom relies on this order.
  const uint64_t at = LowerBoundComposerId(
      registry.size(), key, [&registry](uint64_t i) -> const SSystem::SString & { return registry[i].name; },
      found);
  if (found) {
    replaced = std::move(registry[at].creator);
    registry[at].creator = std::move(owned);
    return;
  }
  RegistryEntry entry;
  entry.name = key;
  entry.creator = std::move(owned);
  registry.insert(registry.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
}

void S3DCompositionManager::RegisterItemCreator(const wchar_t *name, S3DSceneComposer::ItemCreator *creator) {
  Register(kItemRegistry, name, creator);
}

void S3DCompositionManager::RegisterControllerCreator(const wchar_t *name,
                                                      S3DSceneComposer::ItemCreator *creator) {
  Register(kControllerRegistry, name, creator);
}

void S3DCompositionManager::RegisterProcedureCreator(const wchar_t *name,
                                                     S3DSceneComposer::ItemCreator *creator) {
  Register(kProcedureRegistry, name, creator);
}

// Goes through the virtual creator method, so a subclass that overrides RegisterItemCreator also
// sees classes registered by record. The controller and procedure versions work alike.
void S3DCompositionManager::RegisterItemClass(const ClassRegistration &record) {
  RegisterItemCreator(record.name, new S3DSceneComposer::BSLItemCreator(record.record));
}

void S3DCompositionManager::RegisterControllerClass(const ClassRegistration &record) {
  RegisterControllerCreator(record.name, new S3DSceneComposer::BSLItemCreator(record.record));
}

void S3DCompositionManager::RegisterProcedureClass(const ClassRegistration &record) {
  RegisterProcedureCreator(record.name, new S3DSceneComposer::BSLItemCreator(record.record));
}

BSLObject *S3DCompositionManager::CreateFrom(RegistryKind kind, const wchar_t *name, const BSLClassRecord *cls) {
  std::shared_ptr<S3DSceneComposer::ItemCreator> creator;
  {
    // The lock covers only the search and the copy of the shared pointer. That copy keeps the
    // creator alive if another thread replaces the name while it is running.
    std::lock_guard<std::mutex> hold(registryMutex_);
    const std::vector<RegistryEntry> &registry = registries_[kind];
    bool found = false;
    const uint64_t at = LowerBoundComposerId(
        registry.size(), ComposerId(name),
        [&registry](uint64_t i) -> const SSystem::SString & { return registry[i].name; }, found);
    if (found) creator = registry[at].creator;
  }
  if (creator == nullptr) return nullptr;
  // Without the lock: the creator may run script code that registers further types.
  BSLObject *object = nullptr;
  {
    // The inner block ends the scope right after the creation, so the kind check and a possible
    // delete below run with the previous manager current again.
    CurrentManagerScope scope(this);
    object = creator->CreateObject();
  }
  if (object == nullptr) return nullptr;
  // A tag can lead to an object of the wrong kind, since scripts choose their creators; the
  // callers' casts rely on this check having passed for the same class record.
  if (object->DynamicCast(cls) == nullptr) {
    delete object;
    return nullptr;
  }
  return object;
}

S3DSceneComposer::ItemSerializer *S3DCompositionManager::CreateItem(const wchar_t *name) {
  BSLObject *object = CreateFrom(kItemRegistry, name, &S3DSceneComposer::ItemSerializer::kClassRecord);
  // CreateFrom answers a base pointer, so the cast is made again to reach the requested type; it
  // has already succeeded once there for this record.
  return object != nullptr ? static_cast<S3DSceneComposer::ItemSerializer *>(
                                 object->DynamicCast(&S3DSceneComposer::ItemSerializer::kClassRecord))
                           : nullptr;
}

S3DSceneComposer::Controller *S3DCompositionManager::CreateController(const wchar_t *name) {
  BSLObject *object = CreateFrom(kControllerRegistry, name, &S3DSceneComposer::Controller::kClassRecord);
  return object != nullptr ? static_cast<S3DSceneComposer::Controller *>(
                                 object->DynamicCast(&S3DSceneComposer::Controller::kClassRecord))
                           : nullptr;
}

S3DCompositionManager::~S3DCompositionManager() {
  // Plug-ins get back what they answered at the start before they go.
  EndScene();
  // The entry leaves the cache before its composer is deleted, so import entries ending during the
  // delete search a consistent cache and cannot find this composer again. Remaining uses are not
  // asked about here.
  while (!cache_.empty()) {
    S3DSceneComposer *composer = cache_.back().composer;
    cache_.pop_back();
    delete composer;
  }
  if (calmethHooks_ != nullptr && calmethMachine_ != nullptr) {
    // Script threads are stopped first, while the context and the machine they run on still exist.
    calmethHooks_->TerminateThreads(calmethMachine_);
    if (calmethContext_ != nullptr) calmethHooks_->DestroyContext(calmethContext_);
  }
  calmethContext_ = nullptr;
  outer_ = nullptr;
  // The dynamic plug-in goes before the other plug-ins.
  for (auto it = plugins_.begin(); it != plugins_.end(); ++it) {
    // dynamicPlugin_ is only a second pointer to an object that plugins_ owns, so erasing the
    // entry deletes the plug-in. The loop must stop there, because the erase invalidates the
    // iterator.
    if (it->plugin.get() != dynamicPlugin_) continue;
    plugins_.erase(it);
    break;
  }
  dynamicPlugin_ = nullptr;
  // Creators made by scripts run on the machines: they go before the machines do.
  for (std::vector<RegistryEntry> &registry : registries_) {
    std::erase_if(registry, [](const RegistryEntry &entry) {
      return entry.creator == nullptr ||
             !entry.creator->IsKindOf(&S3DSceneComposer::BSLItemCreator::kClassRecord);
    });
  }
  // No check of the hooks is needed, since a Sorvath machine is only ever made through them.
  if (sorvathMachine_ != nullptr) sorvathHooks_->ReleaseMachine(sorvathMachine_);
  sorvathMachine_ = nullptr;
  for (std::vector<RegistryEntry> &registry : registries_) registry.clear();
  // Plug-ins still end before the Calmeth machine, which is destroyed last.
  plugins_.clear();
  if (calmethMachine_ != nullptr) calmethHooks_->DestroyMachine(calmethMachine_);
  calmethMachine_ = nullptr;
}

void S3DCompositionManager::AddPluginDescriptor(S3DSceneComposerDynamicPlugin::Descriptor *descriptor) {
  if (descriptor == nullptr) return;
  // The plug-in is owned through plugins_ like the others, and dynamicPlugin_ just remembers which
  // one it is, so later descriptors join the same plug-in.
  if (dynamicPlugin_ == nullptr) {
    dynamicPlugin_ = new S3DSceneComposerDynamicPlugin(this);
    plugins_.push_back(PluginEntry{std::unique_ptr<S3DSceneComposerPluginInstance>(dynamicPlugin_)});
  }
  dynamicPlugin_->AddDescriptor(descriptor);
}

void S3DCompositionManager::InitializeScriptMachines(Calmeth::CMVirtualMachine *calmethParent,
                                                     void *owner, uint8_t flag,
                                                     Sorvath::LVirtualMachine *sorvathParent) {
  // A repeated call keeps the existing Sorvath machine and ignores the new parent, whereas the
  // Calmeth machine below is initialised again and gets another context each time.
  if (sorvathMachine_ == nullptr && sorvathHooks_ != nullptr) {
    sorvathMachine_ = sorvathHooks_->CreateMachine(sorvathParent);
  }
  if (calmethHooks_ == nullptr) return;
  if (calmethMachine_ == nullptr) calmethMachine_ = calmethHooks_->CreateMachine();
  if (calmethMachine_ == nullptr) return;
  calmethHooks_->InitializeMachine(calmethMachine_, calmethParent, owner, flag);
  // The context needs the initialised machine. The new one is made before the old one is
  // destroyed, and the old pointer must not be used after this call.
  Calmeth::CMContext *context = calmethHooks_->CreateContext(calmethMachine_);
  if (calmethContext_ != nullptr) calmethHooks_->DestroyContext(calmethContext_);
  calmethContext_ = context;
}

uint32_t S3DCompositionManager::CompileSorvathExpression(S3DScriptExpression &holder,
                                                         const wchar_t *text,
                                                         SSystem::SParserErrorInterface *tracer) {
  if (sorvathMachine_ == nullptr) return 0;
  SSystem::SString error;
  // Without a machine the holder was left untouched; from here on it is overwritten. A failed
  // compile therefore still sets the language and drops the expression held before.
  holder.language = 1;
  holder.sorvath.reset(sorvathHooks_->CompileExpression(sorvathMachine_, text != nullptr ? text : L"", error));
  if (holder.sorvath != nullptr) return 1;
  if (tracer != nullptr) {
    // No parser position: the tracer writes the short form.
    SSystem::SStringParser empty;
    const wchar_t *message = error.GetWideCharArray();
    tracer->ReportError(&empty, message != nullptr ? message : L"");
  }
  return 0;
}

void S3DCompositionManager::EvaluateSorvathExpression(S3DScriptExpression &holder,
                                                      Sorvath::LValue &result) {
  if (holder.sorvath == nullptr || sorvathHooks_ == nullptr) return;
  sorvathHooks_->EvaluateExpression(*holder.sorvath, result);
}

void S3DCompositionManager::ParseSorvathLiteral(const wchar_t *text, Sorvath::LValue &result) {
  if (sorvathMachine_ == nullptr) return;
  sorvathHooks_->ParseLiteral(sorvathMachine_, text != nullptr ? text : L"", result);
}

Calmeth::CMObject *S3DCompositionManager::CompileCalmethCode(const wchar_t *text,
                                                             SSystem::SParserErrorInterface *tracer,
                                                             Calmeth::CMContext *&context) {
  // Cleared before any return, so the caller never reads a stale context when no machine exists.
  context = nullptr;
  if (calmethMachine_ == nullptr) return nullptr;
  return calmethHooks_->CompileCode(calmethMachine_, text != nullptr ? text : L"", tracer, context);
}

bool S3DCompositionManager::AddCalmethFileSource(SSystem::SFileInterface *file) {
  // The false for a listed file matters to S3DCalmethSourceListing: when two scopes nest on one
  // file, the inner one gets false and so does not remove the outer one's listing.
  if (file == nullptr || std::find(calmethFiles_.begin(), calmethFiles_.end(), file) != calmethFiles_.end()) {
    return false;
  }
  calmethFiles_.push_back(file);
  return true;
}

void S3DCompositionManager::RemoveCalmethFileSource(SSystem::SFileInterface *file) {
  std::erase(calmethFiles_, file);
}

void S3DCompositionManager::AddPlugin(S3DSceneComposerPluginInstance *plugin) {
  if (plugin != nullptr) plugins_.push_back(PluginEntry{std::unique_ptr<S3DSceneComposerPluginInstance>(plugin)});
}

void S3DCompositionManager::StartScene(const void *context, uint64_t size) {
  // A start without end would lose what the plug-ins answered.
  if (sceneActive_) EndScene();
  // Clearing first leaves zeros behind a short record: with 100 bytes given, bytes 100 to 255 are
  // 0. A record longer than the buffer is cut to 256 bytes. The source must not be sceneContext_
  // itself, which is already cleared when the copy runs.
  std::memset(sceneContext_, 0, sizeof sceneContext_);
  if (context != nullptr) std::memcpy(sceneContext_, context, std::min<uint64_t>(size, sizeof sceneContext_));
  sceneActive_ = true;
  // Each answer is kept beside its plug-in for EndScene. A start hook must not add plug-ins,
  // because growing the vector would invalidate this loop.
  for (PluginEntry &entry : plugins_) entry.started = entry.plugin->StartScene(sceneContext_);
}

void S3DCompositionManager::EndScene() {
  if (!sceneActive_) return;
  for (PluginEntry &entry : plugins_) {
    // The answer is taken out and reset before the hook runs, so it is handed back once. A plug-in
    // added while the scene was running has 0 here.
    const int64_t started = entry.started;
    entry.started = 0;
    entry.plugin->EndScene(started);
  }
  // Reset only after the loop, so the end hooks still see the scene as active. Further calls then
  // return at the top, which lets the destructor call EndScene unconditionally.
  sceneActive_ = false;
}

S3DSceneComposer *S3DCompositionManager::CreateComposer() { return new S3DSceneComposer(this); }

S3DSceneComposer::ResourceProcedure *S3DCompositionManager::CreateProcedure(const wchar_t *name) {
  BSLObject *object =
      CreateFrom(kProcedureRegistry, name, &S3DSceneComposer::ResourceProcedure::kClassRecord);
  return object != nullptr ? static_cast<S3DSceneComposer::ResourceProcedure *>(
                                 object->DynamicCast(&S3DSceneComposer::ResourceProcedure::kClassRecord))
                           : nullptr;
}

// Searches this cache alone and adds no use to the composer; a caller that wants the outer
// managers too has to walk them itself.
S3DSceneComposer *S3DCompositionManager::FindCachedComposer(const SSystem::SString &key) const {
  bool found = false;
  const uint64_t at = LowerBoundComposerId(
      cache_.size(), key, [this](uint64_t i) -> const SSystem::SString & { return cache_[i].key; },
      found);
  return found ? cache_[at].composer : nullptr;
}

void S3DCompositionManager::CacheComposer(const SSystem::SString &key, S3DSceneComposer *composer) {
  bool found = false;
  const uint64_t at = LowerBoundComposerId(
      cache_.size(), key, [this](uint64_t i) -> const SSystem::SString & { return cache_[i].key; },
      found);
  if (found) {
    S3DSceneComposer *old = cache_[at].composer;
    // The entry points to the new composer before the old one is deleted, so the cache holds no
    // dangling pointer during that delete. Caching the same composer again under its key must not
    // delete it, hence the comparison.
    cache_[at].composer = composer;
    if (old != composer) delete old;
    return;
  }
  CacheEntry entry;
  entry.key = key;
  entry.composer = composer;
  cache_.insert(cache_.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
}

bool S3DCompositionManager::ReleaseCachedComposer(S3DSceneComposer *composer) {
  // The cache is sorted by key, not by composer, so finding a pointer takes a linear search.
  for (size_t i = 0; i < cache_.size(); ++i) {
    if (cache_[i].composer != composer) continue;
    if (composer->ReleaseUse()) {
      // Erased before the delete, because a dying composer's import entries may call back into
      // this method and change the cache. The index is not used after that.
      cache_.erase(cache_.begin() + static_cast<std::ptrdiff_t>(i));
      delete composer;
    }
    return true;
  }
  return false;
}

bool S3DCompositionManager::IsImportLoading(const SSystem::SString &key) const {
  // The list is in loading order, so it is searched from end to end. If a imports b and b imports
  // a, the list holds a and b when a is asked for again, and the answer is true.
  for (const SSystem::SString &loading : loading_) {
    if (CompareComposerIds(loading, key) == 0) return true;
  }
  return false;
}

S3DSceneComposer::ImportEntry::~ImportEntry() {
  if (composer == nullptr) return;
  // The composer may be cached in an outer manager rather than in the entry's own, so the search
  // goes outwards and stops at the first cache that holds it, taking off exactly one use. The
  // managers on this chain must still exist when the entry ends.
  for (S3DCompositionManager *m = manager; m != nullptr; m = m->GetOuterManager()) {
    if (m->ReleaseCachedComposer(composer)) break;
  }
  composer = nullptr;
}

// Reduces a path to its file name in lower case: "Scenes\Sub/Intro.S3D" gives "intro.s3d". Files
// of the same name in different folders therefore share one key.
SSystem::SString MakeImportKey(const wchar_t *path) {
  SSystem::SString text(path != nullptr ? path : L"");
  const char16_t *units = text.GetText();
  uint32_t start = 0;
  for (uint32_t i = 0; i < text.GetLength(); ++i) {
    // Both separators count and the last one wins; a path that ends in one gives an empty key.
    if (units[i] == u'\\' || units[i] == u'/') start = i + 1;
  }
  std::u16string key(units != nullptr ? units + start : u"", text.GetLength() - start);
  for (char16_t &c : key) {
    // Folds only A to Z, independent of the locale; other letters keep their case. The id
    // comparison does not fold at all, so keys have to be folded here to match.
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  // Copies one UTF-16 unit into one wchar_t without joining surrogate pairs.
  std::wstring wide(key.begin(), key.end());
  return SSystem::SString(wide.c_str(), static_cast<int64_t>(wide.size()));
}

}  // namespace MovenaGL
