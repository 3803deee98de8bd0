/*
 * Checks how scenes share script modules through the sub managers of their composers, with
 * recording doubles in place of the script kernel. While a KernelDouble is installed, managers get
 * a TableDouble from it and module assets get a HoldDouble that gives its module back on
 * destruction. The tables write reads and releases into one event list, prefixed with their
 * creation number, so a test can tell which manager did the work. The KernelDouble has to be
 * declared before the composers and managers, because destroying those can still log into its
 * list.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/resource/s3d_scenario_sub_manager.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "system/file/s_file_interface.h"
#include "system/file/s_memory_reference_file.h"
#include "tests/scene3d/composer/composer_files_support.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace {

using composer_test::MemoryFolder;
using composer_test::RecordingComposer;
using composer_test::Utf8;
using MovenaGL::S3DCompositionManager;
using MovenaGL::S3DScenarioModuleManager;
using MovenaGL::S3DSceneComposer;
using SubManager = S3DSceneComposer::NGLSubManager;

// A null name becomes an empty string, so it can be compared and logged.
std::string ModuleText(const wchar_t *text) { return text != nullptr ? Utf8(SSystem::SString(text)) : ""; }

// The scenario kernel's plain module table, as a recorder: modules are records of this file.
struct ModuleRecord {
  std::string name, body;
  // Starts at 1 for the caller that had the module read; LoadModule adds one and ReleaseModule
  // takes one off.
  int uses = 1;
};
// The doubles never look inside an NGLModule: the pointer is just the record's address, and
// RecordOf turns it back.
SellundraGL::NGLModule *AsKernelModule(ModuleRecord *module) { return reinterpret_cast<SellundraGL::NGLModule *>(module); }
ModuleRecord *RecordOf(SellundraGL::NGLModule *module) { return reinterpret_cast<ModuleRecord *>(module); }

// One manager's module table. The records are held by unique_ptr, so handles already given out
// stay valid while the vector grows. A record stays in the list even at zero uses, so HoldsModule
// still answers true for it after its last release.
class TableDouble : public S3DScenarioModuleManager {
 public:
  // The log is borrowed from the KernelDouble and shared by its tables, which puts the events of
  // different managers in one order.
  TableDouble(std::string tableName, std::vector<std::string> *log) : name(std::move(tableName)), events(log) {}
  std::string name;
  std::vector<std::string> *events;
  std::vector<std::unique_ptr<ModuleRecord>> modules;

  SellundraGL::NGLModule *AcquireModule(const wchar_t *path) override { return LoadModule(path); }
  // Takes ownership of the file and deletes it on return. At most 16 bytes are read, enough for
  // the 11 of "module body", and the string is then cut to the count that Read returned.
  SellundraGL::NGLModule *LoadModuleFrom(const wchar_t *moduleName, SSystem::SFileInterface *file) override {
    std::unique_ptr<SSystem::SFileInterface> owned(file);
    std::string body(16, '\0');
    body.resize(static_cast<size_t>(owned->Read(body.data(), body.size())));
    modules.push_back(std::make_unique<ModuleRecord>(ModuleRecord{ModuleText(moduleName), body}));
    events->push_back(name + " read " + ModuleText(moduleName) + ": " + body);
    return AsKernelModule(modules.back().get());
  }
  // A hit counts as a further use and needs a release of its own. Neither a hit nor a miss is
  // logged, so the event list shows only reads and releases.
  SellundraGL::NGLModule *LoadModule(const wchar_t *moduleName) override {
    for (auto &module : modules) {
      if (module->name == ModuleText(moduleName)) {
        ++module->uses;
        return AsKernelModule(module.get());
      }
    }
    return nullptr;
  }
  uint32_t ReleaseModule(SellundraGL::NGLModule *module) override {
    --RecordOf(module)->uses;
    events->push_back(name + " released " + RecordOf(module)->name);
    return 0;
  }
  SSystem::SFileInterface *OpenModuleFile(const wchar_t *) override { return nullptr; }
  bool HoldsModule(const SellundraGL::NGLModule *module) override {
    for (auto &held : modules) {
      if (AsKernelModule(held.get()) == module) return true;
    }
    return false;
  }
  void RemoveAllModules() override { modules.clear(); }
};

// What a module asset stores: it releases its module through the manager that gave it out.
class HoldDouble : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(HoldDouble)

 public:
  HoldDouble(SellundraGL::NGLModule *held, S3DScenarioModuleManager *from) : module(held), manager(from) {}
  // An asset without a module has nothing to give back. Otherwise the manager is called here, so
  // it has to outlive the hold.
  ~HoldDouble() override {
    if (module != nullptr) manager->ReleaseModule(module);
  }
  SellundraGL::NGLModule *module;
  S3DScenarioModuleManager *manager;
};
BSL_IMPLEMENT_RUNTIME_CLASS(HoldDouble, "HoldDouble", BSLObject)

struct KernelDouble : MovenaGL::S3DScenarioHooks {
  std::vector<std::string> events;
  // Kept for inspection; this struct does not delete the tables it hands out.
  std::vector<TableDouble *> tables;  // in the order the managers were made
  std::vector<uint32_t> limits;
  KernelDouble() { MovenaGL::InstallScenarioHooks(this); }
  ~KernelDouble() override { MovenaGL::InstallScenarioHooks(nullptr); }
  // The number in the name is the count before the insertion, so the first manager gets "table0".
  S3DScenarioModuleManager *CreateModuleTable(S3DScenarioModuleManager *, uint32_t cacheLimit) override {
    tables.push_back(new TableDouble("table" + std::to_string(tables.size()), &events));
    limits.push_back(cacheLimit);
    return tables.back();
  }
  BSLObject *CreateModuleHold(SellundraGL::NGLModule *module, S3DScenarioModuleManager *manager) override {
    return new HoldDouble(module, manager);
  }
};

// A folder whose files open their neighbours too, as files inside one archive do: an imported
// scene reads from the file it came from.
class ModuleArchiveFolder : public SSystem::SMemoryReferenceFile {
 public:
  // Null bytes give an empty file that serves only as a folder, as the first test uses it.
  ModuleArchiveFolder(std::map<std::wstring, std::string> *entries, std::string *bytes)
      : SSystem::SMemoryReferenceFile(bytes != nullptr ? bytes->data() : nullptr, bytes != nullptr ? bytes->size() : 0),
        files(entries) {}
  std::map<std::wstring, std::string> *files;
  // Paths must match a key exactly. The new file refers to the bytes inside the map and carries
  // the same map on, so the map has to outlive the files opened from it.
  SSystem::SFileInterface *OpenFile(const wchar_t *path, uint64_t) override {
    auto it = files->find(path);
    return it == files->end() ? nullptr : new ModuleArchiveFolder(files, &it->second);
  }
};

uint32_t LoadModuleScene(S3DSceneComposer &composer, std::string text) {
  SSystem::SMemoryReferenceFile file(text.data(), text.size());
  return composer.LoadStream(&file, nullptr);
}

// Puts a module straight into a manager's table.
SellundraGL::NGLModule *PutModule(SubManager &manager, const wchar_t *name) {
  static char body[] = "m";
  // The table double deletes the file once it is read, and the new module starts with one use.
  return manager.LoadModuleFrom(name, new SSystem::SMemoryReferenceFile(body, 1));
}

TEST(ScenarioSubManager, AModuleFoundAndReleasedThroughAnImportsSubManager) {
  KernelDouble kernel;
  S3DCompositionManager manager;
  std::map<std::wstring, std::string> files;
  files[L"b.xml"] = "<scene><assets><script_sellundra id=\"m\" src=\"mod.nsc\"/></assets></scene>";
  files[L"mod.nsc"] = "module body";
  ModuleArchiveFolder folder(&files, nullptr);
  auto importer = std::make_unique<RecordingComposer>(&manager);
  // Both b.xml and mod.nsc are found through this folder; neither exists on disk.
  importer->SetCurrentFileSource(&folder);
  ASSERT_EQ(LoadModuleScene(*importer,
                     "<scene><imports><import src=\"b.xml\"/></imports>"
                     "<assets><script_sellundra id=\"m\" src=\"mod.nsc\"/></assets></scene>"),
            0u);
  ASSERT_EQ(kernel.tables.size(), 2u);  // the importer's, then the import's
  EXPECT_EQ(kernel.limits, (std::vector<uint32_t>{64, 64}));
  TableDouble *imported = kernel.tables[1];
  // Read once, by the import; the importer's asset uses the import's module.
  EXPECT_EQ(kernel.events, std::vector<std::string>{"table1 read mod.nsc: module body"});
  ASSERT_EQ(imported->modules.size(), 1u);
  // One use from the import's own asset, which caused the read, and one from the importer's asset,
  // which found the module by name.
  EXPECT_EQ(imported->modules[0]->uses, 2);
  S3DSceneComposer::ResourceContainer *asset = importer->GetResourceAssets().FindResource(L"m");
  ASSERT_NE(asset, nullptr);
  auto *hold = static_cast<HoldDouble *>(asset->GetObject());
  ASSERT_NE(hold, nullptr);
  EXPECT_EQ(hold->module, AsKernelModule(imported->modules[0].get()));
  // The importer's own table stays empty: the lookup through its imports succeeded, so it had no
  // reason to read the file again.
  EXPECT_TRUE(kernel.tables[0]->modules.empty());
  EXPECT_TRUE(importer->messages.empty());

  // Removing the importer's asset releases its use through the import's manager.
  kernel.events.clear();
  S3DSceneComposer::ResourceAssets &table = importer->GetResourceAssets();
  // RemoveResourceRange wants an index, so the entry is searched for by its container. The count
  // is asked for again on each round because the removal shortens the list.
  for (uint64_t i = 0; i < table.GetEntryCount(); ++i) {
    if (table.GetEntryAt(i)->container == asset) table.RemoveResourceRange(i, 1);
  }
  EXPECT_EQ(kernel.events, std::vector<std::string>{"table1 released mod.nsc"});
  // The use that belongs to the import's own asset is still there.
  EXPECT_EQ(imported->modules[0]->uses, 1);
}

TEST(ScenarioSubManager, LookupsTryTheOwnTableThenEachImportInOrder) {
  KernelDouble kernel;
  // The tables are numbered in this order: here is table0, first is table1 and second is table2.
  // The release events below rely on it.
  SubManager here(nullptr), first(nullptr), second(nullptr);
  auto gone = std::make_unique<SubManager>(nullptr);
  // Linked ahead of the others and later given its own "later" module, so a lookup that still
  // reached it would return the wrong module.
  here.AddLinkedManager(gone.get());
  here.AddLinkedManager(&first);
  here.AddLinkedManager(&second);
  SellundraGL::NGLModule *mine = PutModule(here, L"both");
  // The same name as in the own table: the lookup must return the own module and never get this
  // far.
  PutModule(first, L"both");
  SellundraGL::NGLModule *later = PutModule(second, L"later");
  PutModule(*gone, L"later");
  gone.reset();  // its reference is left empty and skipped

  struct Row {
    const wchar_t *name;
    SellundraGL::NGLModule *expected;
  } rows[] = {{L"both", mine}, {L"later", later}, {L"none", nullptr}};
  for (const Row &row : rows) {
    SCOPED_TRACE(ModuleText(row.name));
    EXPECT_EQ(here.LoadModule(row.name), row.expected);
  }
  // The emptied reference still counts as a link.
  EXPECT_EQ(here.GetLinkedManagerCount(), 3u);

  kernel.events.clear();
  // The module is handed back to the table that holds it, found by its address. The log shows
  // table2 for this one although the call was made on here.
  EXPECT_EQ(here.ReleaseModule(later), 0u);
  EXPECT_EQ(here.ReleaseModule(mine), 0u);
  // This record was never put in a table, so HoldsModule is false everywhere; the result is 1 and
  // no release is logged.
  ModuleRecord stranger;
  EXPECT_EQ(here.ReleaseModule(AsKernelModule(&stranger)), 1u);  // no manager holds it
  EXPECT_EQ(kernel.events, (std::vector<std::string>{"table2 released later", "table0 released both"}));
}

// A scene that imports a scene that imports another: a module found two imports down is
// released there too, so its use is given back.
TEST(ScenarioSubManager, AModuleFoundThroughAnImportOfAnImportIsReleasedWhereItLives) {
  KernelDouble kernel;
  SubManager here(nullptr), middle(nullptr), deep(nullptr);
  here.AddLinkedManager(&middle);
  middle.AddLinkedManager(&deep);
  SellundraGL::NGLModule *module = PutModule(deep, L"m");
  ASSERT_EQ(here.LoadModule(L"m"), module);
  // One use from PutModule and one from the lookup that went through middle.
  EXPECT_EQ(RecordOf(module)->uses, 2);
  kernel.events.clear();
  EXPECT_EQ(here.ReleaseModule(module), 0u);
  // deep was declared third, hence table2; neither here nor middle logs a release.
  EXPECT_EQ(kernel.events, std::vector<std::string>{"table2 released m"});
  EXPECT_EQ(RecordOf(module)->uses, 1);
}

TEST(ScenarioSubManager, ModuleFilesOpenWhereTheSceneCameFromAndNeverOutsideTheHostFolders) {
  KernelDouble kernel;
  S3DSceneComposer composer(nullptr);
  MemoryFolder folder;
  folder.files[L"mods\\inside.nsc"] = "packed";
  composer.SetCurrentFileSource(&folder);
  SubManager *modules = composer.GetResourceAssets().GetModuleManager();
  ASSERT_NE(modules, nullptr);
  std::unique_ptr<SSystem::SFileInterface> inside(modules->OpenModuleFile(L"mods\\inside.nsc"));
  EXPECT_NE(inside, nullptr);
  // Shows that the file exists and that this process can open it, so the null results below are a
  // refusal and not a missing file.
  FILE *direct = std::fopen("/proc/self/status", "rb");
  ASSERT_NE(direct, nullptr);
  std::fclose(direct);
  EXPECT_EQ(modules->OpenModuleFile(L"/proc/self/status"), nullptr);
  EXPECT_EQ(modules->AcquireModule(L"/proc/self/status"), nullptr);
  // The refused path was turned down before a table was asked to read anything.
  EXPECT_TRUE(kernel.events.empty());
}

TEST(ScenarioSubManager, WithoutTheKernelAModuleAssetStoresNothing) {
  // No KernelDouble is declared, so no hooks are installed. The asset is still registered under
  // its id, but its object stays null, and this is not reported as an error.
  RecordingComposer composer(nullptr);
  MemoryFolder folder;
  folder.files[L"mod.nsc"] = "module body";
  composer.SetCurrentFileSource(&folder);
  ASSERT_EQ(LoadModuleScene(composer, "<scene><assets><script_sellundra id=\"m\" src=\"mod.nsc\"/></assets></scene>"), 0u);
  ASSERT_NE(composer.GetResourceAssets().FindResource(L"m"), nullptr);
  EXPECT_EQ(composer.GetResourceAssets().FindResource(L"m")->GetObject(), nullptr);
  EXPECT_TRUE(composer.messages.empty());
}

}  // namespace
