/*
 * Checks how a composition manager turns tags into objects, what it owns, and how it runs plug-ins
 * through a scene. Items, controllers and procedures have separate registries; a create call looks
 * up the tag, runs its creator and returns only an object of the right kind. The fakes count
 * themselves in liveObjects, so a count of 0 shows that rejected objects were deleted too. While a
 * creator runs, the manager and any composer used can be read as the current ones, and the former
 * values return afterwards. The scene tests compare hook calls and lifetimes against logs and
 * counters.
 */
#include <gtest/gtest.h>

#include <functional>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/resource/s3d_resource_procedure.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/s3d_item_creator.h"
#include "scene3d/composer/s3d_scene_composer_plugin.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"

namespace {

using MovenaGL::S3DCompositionManager;
using MovenaGL::S3DSceneComposer;

// Shared by the tests of this process through the fakes' constructors and destructors, so a test
// must drop its objects before it checks for 0, and must leave 0 behind for the next one.
int liveObjects = 0;

struct FakeItem : S3DSceneComposer::ItemSerializer {
  FakeItem() : ItemSerializer(L"fake", nullptr) { ++liveObjects; }
  ~FakeItem() override { --liveObjects; }
  // Tells which creator made the item, when two are registered under the same name.
  int made_by = 0;
};

struct FakeController : S3DSceneComposer::Controller {
  FakeController() : Controller(L"fake") { ++liveObjects; }
  ~FakeController() override { --liveObjects; }
};

// A creator that runs a function and tells when it ends.
class FunctionCreator : public S3DSceneComposer::ItemCreator {
 public:
  // A creator belongs to the manager it is registered with, which deletes it when its name is
  // registered again or when the manager itself goes. ended, if given, is set at that moment.
  FunctionCreator(std::function<S3DSceneComposer::Parameter *()> make, bool *ended = nullptr)
      : make_(std::move(make)), ended_(ended) {}
  ~FunctionCreator() override {
    if (ended_ != nullptr) *ended_ = true;
  }
  S3DSceneComposer::Parameter *CreateItem() override { return make_(); }

 private:
  std::function<S3DSceneComposer::Parameter *()> make_;
  bool *ended_;
};

// Objects a class record makes: a parameter object, one of another class, or none.
struct NotAParameter : BSLObject {
  NotAParameter() { ++liveObjects; }
  ~NotAParameter() override { --liveObjects; }
};
BSLObject *MakeFakeItem() { return static_cast<S3DSceneComposer::ItemSerializer *>(new FakeItem()); }
BSLObject *MakeNotAParameter() { return new NotAParameter; }
BSLObject *MakeNothing() { return nullptr; }
// A record gives the class name, the record of the parent class and the creation function. The
// function may be null, as in the next record, for a class that cannot be created.
const BSLClassRecord kFakeItemRecord{"test::FakeItem", &S3DSceneComposer::ItemSerializer::kClassRecord, &MakeFakeItem};
const BSLClassRecord kNotCreatableRecord{"test::NotCreatable", &BSLObject::kClassRecord, nullptr};
const BSLClassRecord kNotAParameterRecord{"test::NotAParameter", &BSLObject::kClassRecord, &MakeNotAParameter};
const BSLClassRecord kMakesNothingRecord{"test::MakesNothing", &BSLObject::kClassRecord, &MakeNothing};

// A class record's creator gives parameter objects only: a record without a creation
// function, or one that makes nothing, gives null, and an object of another class is deleted.
TEST(CompositionManagerRegistry, AClassCreatorGivesOnlyTheParameterObjectsItsRecordMakes) {
  const struct {
    const char *name;
    const BSLClassRecord *record;
    bool made;
  } rows[] = {
      {"parameter class", &kFakeItemRecord, true},
      {"no creation function", &kNotCreatableRecord, false},
      {"creates nothing", &kMakesNothingRecord, false},
      {"not a parameter", &kNotAParameterRecord, false},
  };
  S3DCompositionManager manager;
  for (const auto &row : rows) {
    // Each record is tried twice: directly through a class creator, then under a tag through the
    // manager.
    S3DSceneComposer::BSLItemCreator creator(row.record);
    EXPECT_STREQ(creator.GetClassName(), "MovenaGL::S3DSceneComposer::BSLItemCreator");
    std::unique_ptr<S3DSceneComposer::Parameter> made(creator.CreateItem());
    EXPECT_EQ(made != nullptr, row.made) << row.name;
    made.reset();
    // In the "not a parameter" row made is already null, so a count of 0 means that the creator
    // deleted the object itself.
    EXPECT_EQ(liveObjects, 0) << row.name;
    // Every row uses the same tag and so replaces the class of the row before. If the old class
    // stayed, the second row would still get an item.
    manager.RegisterItemClass({L"tag", row.record});
    std::unique_ptr<S3DSceneComposer::ItemSerializer> item(manager.CreateItem(L"tag"));
    EXPECT_EQ(item != nullptr, row.made) << row.name << " through the manager";
    item.reset();
    EXPECT_EQ(liveObjects, 0) << row.name << " through the manager";
  }
}

TEST(CompositionManagerRegistry, ARegisteredNameTakesTheNewCreatorAndDeletesTheOld) {
  S3DCompositionManager manager;
  bool firstEnded = false, secondEnded = false;
  manager.RegisterItemCreator(L"space", new FunctionCreator([] {
    auto *item = new FakeItem();
    item->made_by = 1;
    return item;
  }, &firstEnded));
  // Read from the manager rather than taken to be 1, since a new manager may already hold builtin
  // classes.
  const uint64_t count = manager.GetRegistryCount(S3DCompositionManager::kItemRegistry);
  manager.RegisterItemCreator(L"space", new FunctionCreator([] {
    auto *item = new FakeItem();
    item->made_by = 2;
    return item;
  }, &secondEnded));
  EXPECT_TRUE(firstEnded);
  EXPECT_EQ(manager.GetRegistryCount(S3DCompositionManager::kItemRegistry), count);
  std::unique_ptr<S3DSceneComposer::ItemSerializer> item(manager.CreateItem(L"space"));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(static_cast<FakeItem *>(item.get())->made_by, 2);
  item.reset();
  {
    S3DCompositionManager other;
    other.RegisterItemCreator(L"x", new FunctionCreator([] { return nullptr; }, &secondEnded));
    // Cleared after registering, so that only the end of other can set it again. manager is still
    // alive here and keeps its own creator, which shares this flag.
    secondEnded = false;
  }
  EXPECT_TRUE(secondEnded);
  EXPECT_EQ(liveObjects, 0);
}

TEST(CompositionManagerRegistry, EachRegistryMakesOnlyItsOwnKind) {
  S3DCompositionManager manager;
  manager.RegisterControllerCreator(L"timeline_controller", new FunctionCreator([] { return new FakeController(); }));
  manager.RegisterItemCreator(L"space", new FunctionCreator([] { return new FakeItem(); }));
  // A creator under the wrong registry: its object is deleted.
  manager.RegisterItemCreator(L"wrong", new FunctionCreator([] { return new FakeController(); }));
  // A null creator can be registered; creating from its name then gives null, just as an unknown
  // tag does.
  manager.RegisterItemCreator(L"none", nullptr);
  const struct {
    const char *name;
    bool item;
    const wchar_t *tag;
    bool made;
  } rows[] = {
      {"controller tag as item", true, L"timeline_controller", false},
      {"item tag as controller", false, L"space", false},
      {"controller", false, L"timeline_controller", true},
      {"item", true, L"space", true},
      {"wrong kind", true, L"wrong", false},
      {"no creator", true, L"none", false},
      {"unknown", true, L"nothing", false},
      {"null tag", true, nullptr, false},
  };
  for (const auto &row : rows) {
    // The cast gives both branches of the conditional the type BSLObject *, so one owner can hold
    // and delete either kind through the virtual destructor.
    std::unique_ptr<BSLObject> made(row.item ? static_cast<BSLObject *>(manager.CreateItem(row.tag))
                                             : manager.CreateController(row.tag));
    EXPECT_EQ(made != nullptr, row.made) << row.name;
    made.reset();
    EXPECT_EQ(liveObjects, 0) << row.name;
  }
  // The tag is known as an item, but procedures are looked up in a registry of their own.
  EXPECT_EQ(manager.CreateProcedure(L"space"), nullptr);
}

TEST(CompositionManagerRegistry, TheManagerIsCurrentWhileItCreatesAndTheOldOneAfterEvenOnAThrow) {
  S3DCompositionManager outer, manager;
  S3DCompositionManager *seen = nullptr;
  // Notes the current manager from inside the creator, the moment at which it has to be set.
  manager.RegisterItemCreator(L"look", new FunctionCreator([&seen] {
    seen = MovenaGL::GetCurrentCompositionManager();
    return new FakeItem();
  }));
  // The return type is written out because a lambda that only throws would be deduced to return
  // void, which does not fit the creator's function type.
  manager.RegisterItemCreator(L"throw", new FunctionCreator([]() -> S3DSceneComposer::Parameter * {
    throw std::runtime_error("creator failed");
  }));
  outer.RegisterItemCreator(L"nest", new FunctionCreator([&manager, &outer] {
    // The temporary owner deletes the item at the end of this statement. By then the inner call
    // has put outer back as the current manager; setting it to null instead would fail the next
    // check.
    std::unique_ptr<S3DSceneComposer::ItemSerializer>(manager.CreateItem(L"look"));
    EXPECT_EQ(MovenaGL::GetCurrentCompositionManager(), &outer);
    return nullptr;
  }));
  EXPECT_EQ(MovenaGL::GetCurrentCompositionManager(), nullptr);
  std::unique_ptr<S3DSceneComposer::ItemSerializer>(manager.CreateItem(L"look"));
  EXPECT_EQ(seen, &manager);
  EXPECT_EQ(MovenaGL::GetCurrentCompositionManager(), nullptr);
  // The former value has to be restored while the exception unwinds, since the normal end of
  // CreateItem is not reached.
  EXPECT_THROW(manager.CreateItem(L"throw"), std::runtime_error);
  EXPECT_EQ(MovenaGL::GetCurrentCompositionManager(), nullptr);
  EXPECT_EQ(outer.CreateItem(L"nest"), nullptr);
  EXPECT_EQ(seen, &manager);
  EXPECT_EQ(MovenaGL::GetCurrentCompositionManager(), nullptr);
  EXPECT_EQ(liveObjects, 0);
}

TEST(CompositionManagerRegistry, AComposerIsCurrentWhileItCreatesAndTheOldOneAfterEvenOnAThrow) {
  S3DCompositionManager manager;
  // Both composers are declared after the manager and so are destroyed before it. Creators
  // registered further down still reach them, because they create through the manager's
  // registries.
  std::unique_ptr<S3DSceneComposer> composer(manager.CreateComposer());
  std::unique_ptr<S3DSceneComposer> other(manager.CreateComposer());
  S3DSceneComposer *seen = nullptr;
  const auto look = [&seen]() -> S3DSceneComposer::Parameter * {
    seen = MovenaGL::GetCurrentSceneComposer();
    return new FakeItem();
  };
  manager.RegisterItemCreator(L"item", new FunctionCreator(look));
  manager.RegisterControllerCreator(L"ctrl", new FunctionCreator([&] {
    seen = MovenaGL::GetCurrentSceneComposer();
    return new FakeController();
  }));
  manager.RegisterItemCreator(L"throw", new FunctionCreator([]() -> S3DSceneComposer::Parameter * {
    throw std::runtime_error("creator failed");
  }));
  // One composer's creation inside another's.
  manager.RegisterItemCreator(L"nest", new FunctionCreator([&]() -> S3DSceneComposer::Parameter * {
    std::unique_ptr<S3DSceneComposer::ItemSerializer>(other->CreateItemSerializer(L"item"));
    EXPECT_EQ(MovenaGL::GetCurrentSceneComposer(), composer.get());
    return nullptr;
  }));
  std::unique_ptr<S3DSceneComposer::ItemSerializer>(composer->CreateItemSerializer(L"item"));
  EXPECT_EQ(seen, composer.get());
  // Cleared so that the controller check cannot pass on the value left by the item.
  seen = nullptr;
  std::unique_ptr<S3DSceneComposer::Controller>(composer->CreateController(L"ctrl"));
  EXPECT_EQ(seen, composer.get());
  // Each factory makes only its own kind.
  EXPECT_EQ(composer->CreateController(L"item"), nullptr);
  EXPECT_EQ(composer->CreateItemSerializer(L"ctrl"), nullptr);
  EXPECT_EQ(MovenaGL::GetCurrentSceneComposer(), nullptr);
  EXPECT_THROW(composer->CreateItemSerializer(L"throw"), std::runtime_error);
  EXPECT_EQ(MovenaGL::GetCurrentSceneComposer(), nullptr);
  EXPECT_EQ(composer->CreateItemSerializer(L"nest"), nullptr);
  // The inner creation was the last to write seen, so it holds other. The check inside the "nest"
  // creator covers the return to composer.
  EXPECT_EQ(seen, other.get());
  EXPECT_EQ(MovenaGL::GetCurrentSceneComposer(), nullptr);
  EXPECT_EQ(liveObjects, 0);
}

BSLObject *MakeFakeController() { return new FakeController(); }

// A plug-in reached through its function table, as a native plug-in is: it logs the scene
// hooks it gets, and its start answer is a number of its own.
class LoggingPlugin : public MovenaGL::S3DSceneComposerPluginInstance {
 public:
  // Hooks are called through table_ and instance_, which the base class holds. The static
  // functions get instance_ back as a plain pointer and turn it into the object again.
  LoggingPlugin(std::vector<std::string> *log, int tag) : log_(log), tag_(tag) {
    table_ = &kTable;
    instance_ = this;
  }
  ~LoggingPlugin() override {
    instance_ = nullptr;  // nothing to release through the table
    log_->push_back("gone " + std::to_string(tag_));
  }

 private:
  // The context arrives as an address in an integer. Logging bytes 0 and 255, the two ends of the
  // 256 kept, shows both where the copy begins and whether its tail was filled or zeroed.
  static int64_t Start(void *instance, intptr_t a) {
    auto *self = static_cast<LoggingPlugin *>(instance);
    const auto *context = reinterpret_cast<const uint8_t *>(a);
    self->log_->push_back("start " + std::to_string(self->tag_) + " " + std::to_string(context[0]) + " " +
                          std::to_string(context[255]));
    // Gives 101 or 102, a different answer for each plug-in, so that End can tell its own from the
    // other's.
    return 100 + self->tag_;
  }
  static void End(void *instance, intptr_t started) {
    auto *self = static_cast<LoggingPlugin *>(instance);
    self->log_->push_back("end " + std::to_string(self->tag_) + (started == 100 + self->tag_ ? " own" : " other"));
  }
  // Only the start and end hooks are filled in; the null entries are functions this plug-in does
  // not offer.
  static constexpr FunctionTable kTable{nullptr, nullptr, nullptr, &Start, &End, nullptr, nullptr};

  std::vector<std::string> *log_;
  int tag_;
};

TEST(CompositionManagerScene, PluginsSeeTheContextAndGetTheirAnswersBackAtTheEnd) {
  std::vector<std::string> log;
  {
    // log lives outside this block because the plug-ins still write to it while the manager is
    // being destroyed.
    S3DCompositionManager manager;
    manager.AddPlugin(new LoggingPlugin(&log, 1));
    manager.AddPlugin(new LoggingPlugin(&log, 2));
    manager.EndScene();  // nothing runs: nothing ended
    uint8_t record[300];
    std::memset(record, 7, sizeof record);
    manager.StartScene(record, sizeof record);  // only 256 bytes are kept
    EXPECT_TRUE(manager.IsSceneActive());
    EXPECT_EQ(manager.GetSceneContext()[255], 7);
    record[0] = 9;
    // With a size of 1 just the 9 is taken, so the log shows 0 for byte 255 although the buffer
    // still holds 7 there.
    manager.StartScene(record, 1);  // ends the first; the rest of the record is zero
    manager.EndScene();
    EXPECT_FALSE(manager.IsSceneActive());
    // A null record gives a context of zeros. This scene is left running on purpose of the check:
    // the manager's destructor ends it first and then deletes the plug-ins, which makes up the
    // last four log entries.
    manager.StartScene(nullptr, 0);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"start 1 7 7", "start 2 7 7", "end 1 own", "end 2 own", "start 1 9 0",
                                           "start 2 9 0", "end 1 own", "end 2 own", "start 1 0 0", "start 2 0 0",
                                           "end 1 own", "end 2 own", "gone 1", "gone 2"}));
}

class MenuDescriptor : public MovenaGL::S3DSceneComposerDynamicPlugin::Descriptor {
 public:
  // The descriptor counts itself in a number owned by the test. That number must outlive the
  // manager, which deletes the descriptors.
  MenuDescriptor(uint32_t kind, const wchar_t *first, int *alive)
      : Descriptor(kind, SSystem::SString(first), SSystem::SString(L"")), alive_(alive) {
    ++*alive_;
  }
  ~MenuDescriptor() override { --*alive_; }
  int64_t Invoke(const MovenaGL::S3DSceneComposerPluginInstance::Entry *, void *, uint64_t index, intptr_t,
                 intptr_t) override {
    // Adding 1 makes the answer show which entry was called and keeps the first entry's answer
    // apart from 0.
    return static_cast<int64_t>(index) + 1;
  }

 private:
  int *alive_;
};

// Script-described menu entries all go to one dynamic plug-in, made on the first and kept among
// the plug-ins until the manager goes, descriptors and all.
TEST(CompositionManagerScene, MenuDescriptorsShareOneDynamicPlugin) {
  int alive = 0;
  {
    S3DCompositionManager manager;
    EXPECT_EQ(manager.GetDynamicPlugin(), nullptr);
    manager.AddPluginDescriptor(new MenuDescriptor(1, L"one", &alive));
    // The manager keeps ownership, so this pointer is valid only inside the block.
    MovenaGL::S3DSceneComposerDynamicPlugin *plugin = manager.GetDynamicPlugin();
    ASSERT_NE(plugin, nullptr);
    manager.AddPluginDescriptor(new MenuDescriptor(2, L"two", &alive));
    manager.AddPluginDescriptor(new MenuDescriptor(3, L"three", &alive));
    EXPECT_EQ(manager.GetDynamicPlugin(), plugin);
    EXPECT_EQ(manager.GetPluginCount(), 1u);
    ASSERT_EQ(plugin->GetPublishedCount(), 3u);
    const auto *entries = plugin->GetPublishedEntries();
    // The entries publish their text as char32_t strings, although the descriptors were built from
    // wide ones.
    EXPECT_EQ(std::u32string(entries[0].first), U"one");
    EXPECT_EQ(std::u32string(entries[2].first), U"three");
    // Calls through the function pointer in the entry, with the entry itself as an argument. The
    // second entry has index 1, so the descriptor answers 1 + 1 = 2.
    EXPECT_EQ(entries[1].invoke(plugin->GetInstance(), &entries[1], nullptr, nullptr, 0, 0), 2);
    // The dynamic plug-in's own scene hooks answer nothing.
    manager.StartScene(nullptr, 0);
    manager.EndScene();
    EXPECT_EQ(alive, 3);
  }
  EXPECT_EQ(alive, 0);
}

TEST(CompositionManagerRegistry, BuiltinTablesRegisterInEveryNewManager) {
  // Static storage keeps the record and the table valid after the test returns. It also lets the
  // local struct Removed name the table, which it could not do with an ordinary local variable.
  static const BSLClassRecord fakeClass{"test::FakeController", &S3DSceneComposer::Controller::kClassRecord,
                                        &MakeFakeController};
  // Tags of its own, taken out again at the end: later managers of the process (a round trip of
  // every registered class) must not meet them.
  static const S3DCompositionManager::ClassRegistration table[] = {{L"test_fake_controller", &fakeClass},
                                                                   {L"test_fake_controller_2", &fakeClass}};
  // Added before the manager is made, since it is new managers that pick up the builtin tables.
  S3DCompositionManager::AddBuiltinClasses(S3DCompositionManager::kControllerRegistry, table, 2);
  struct Removed {
    // Runs on every way out of the test, including the early return of a failed ASSERT_NE. On a
    // full run the table has already been removed by the call further down, so this removes it a
    // second time.
    ~Removed() { S3DCompositionManager::RemoveBuiltinClasses(S3DCompositionManager::kControllerRegistry, table); }
  } removed;
  S3DCompositionManager manager;
  for (const wchar_t *tag : {L"test_fake_controller", L"test_fake_controller_2"}) {
    std::unique_ptr<S3DSceneComposer::Controller> made(manager.CreateController(tag));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<FakeController *>(made.get()), nullptr);
  }
  EXPECT_EQ(manager.CreateItem(L"test_fake_controller"), nullptr);
  EXPECT_EQ(liveObjects, 0);
  S3DCompositionManager::RemoveBuiltinClasses(S3DCompositionManager::kControllerRegistry, table);
  // The removal is checked on a manager made after it; the earlier manager is not asked again.
  S3DCompositionManager later;
  std::unique_ptr<S3DSceneComposer::Controller> gone(later.CreateController(L"test_fake_controller"));
  EXPECT_EQ(gone, nullptr) << "a removed table still registers";
}

TEST(CompositionManagerSeed, TheSeedMixesTicksAndDate) {
  SSystem::DateTime date{2026, 12, 28, 1, 10, 20, 30, 400};
  // With these values the sum is 2066 + 7680 + 28180480 = 28190226. The unsigned operands make the
  // later product and subtraction wrap at 32 bits, which the expected seed relies on.
  const uint32_t dateSum = 2026 + 12 + 28 + (30u << 8) + (430u << 16);
  // The high half of 5 is 0, so the value added to the date is 0 ^ 5 = 5.
  EXPECT_EQ(S3DCompositionManager::MakeSeed(5, date), ((dateSum + 5) * 15813251u - 1550539417u) ^ 5u);
  // The high half of the ticks folds into x: 3 ^ 5 = 6.
  const int64_t ticks = (int64_t{3} << 32) | 5;
  // Only the added value changes to 6; the final xor still takes the low half of the ticks, 5.
  EXPECT_EQ(S3DCompositionManager::MakeSeed(ticks, date), ((dateSum + 6) * 15813251u - 1550539417u) ^ 5u);
}

}  // namespace
