// Scripted scene items and controllers that remove or let go of what their call runs on: the
// removal waits for the composition's pass (it is queued, as postDelayRemoveItem queues one),
// a composition let go of goes only when its update is over, and the sanitizer build sees no
// use after free.
#include <string>
#include <vector>

#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/hosting/l_reference.h"
#include "bindings/sorvath/hosting/scene/l_scene_item_creator.h"
#include "bindings/sorvath/hosting/scene/l_scene_plugin_descriptor.h"
#include "bindings/sorvath/hosting/l_instant_evaluator.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_task_obj.h"
#include "scene3d/scene/s3d_scene.h"
#include "scene_host.h"

namespace sorvath_hosting_test {
namespace {

using Composer = MovenaGL::S3DSceneComposer;

constexpr char32_t kLeavers[] =
    U"class SelfRemover extends RuxalTez4.SceneCustomItem {\n"
    U"  public SelfRemover() : SceneCustomItem(\"self\") { }\n"
    U"  public void onTimer(Object scene, uint ms) {\n"
    U"    getComposition().removeSpaceChild((RuxalTez4.SceneSpace) getParentSpaceItem(), this);\n"
    U"  }\n"
    U"}\n"
    U"class ParentRemover extends RuxalTez4.SceneCustomItem {\n"
    U"  public ParentRemover() : SceneCustomItem(\"parent\") { }\n"
    U"  public void onTimer(Object scene, uint ms) {\n"
    U"    RuxalTez4.SceneItem p = getParentSpaceItem();\n"
    U"    getComposition().removeSpaceChild((RuxalTez4.SceneSpace) p.getParentSpaceItem(), p);\n"
    U"  }\n"
    U"}\n"
    U"class Dropper extends RuxalTez4.SceneCustomItem {\n"
    U"  public Object keep;\n"
    U"  public int calls = 0;\n"
    U"  public Dropper() : SceneCustomItem(\"dropper\") { }\n"
    U"  public native Object take();\n"
    U"  public void onTimer(Object scene, uint ms) {\n"
    U"    calls = calls + 1;\n"
    U"    if (calls == 1) keep = take(); else keep = null;\n"
    U"  }\n"
    U"}\n"
    U"class Kept {\n"
    U"  public static RuxalTez4.SceneItem item;\n"
    U"  public static native void keep(Object item);\n"
    U"  public static native void report(String seen);\n"
    U"}\n"
    U"class KeptRemover extends RuxalTez4.SceneCustomItem {\n"
    U"  public KeptRemover() : SceneCustomItem(\"kept\") { }\n"
    U"  public void onTimer(Object scene, uint ms) {\n"
    U"    if (Kept.item != null) return;\n"
    U"    Kept.item = this;\n"
    U"    Kept.keep(this);\n"
    U"    getComposition().removeSpaceChild((RuxalTez4.SceneSpace) getParentSpaceItem(), this);\n"
    U"  }\n"
    U"}\n"
    U"class Watcher extends RuxalTez4.SceneCustomItem {\n"
    U"  public Watcher() : SceneCustomItem(\"watcher\") { }\n"
    U"  public void onTimer(Object scene, uint ms) {\n"
    U"    if (Kept.item == null) return;\n"
    U"    String seen;\n"
    U"    try { seen = \"\" + (Kept.item.getComposition() == null); } catch (Exception e) { seen = e.getClass().toString(); }\n"
    U"    Kept.report(seen);\n"
    U"  }\n"
    U"}\n"
    U"class OwnerRemover extends RuxalTez4.SceneCustomController {\n"
    U"  public OwnerRemover() : SceneCustomController(\"owner\") { }\n"
    U"  public void onExtendNotify(String a, String b, Object data, ulong n) {\n"
    U"    RuxalTez4.SceneItem o = getOwnerItem();\n"
    U"    o.getComposition().removeSpaceChild((RuxalTez4.SceneSpace) o.getParentSpaceItem(), o);\n"
    U"  }\n"
    U"}\n"
    U"class RootClearer extends RuxalTez4.SceneCustomItem {\n"
    U"  public RootClearer() : SceneCustomItem(\"clear\") { }\n"
    U"  public void onTimer(Object scene, uint ms) {\n"
    U"    RuxalTez4.SceneSpace root = (RuxalTez4.SceneSpace) getParentSpaceItem();\n"
    U"    for (long i = root.getChildItemCount() - 1; i >= 0; i--) getComposition().removeSpaceChild(root, root.getChildItemAt(i));\n"
    U"  }\n"
    U"}\n"
    U"class PrepareOwnerRemover extends RuxalTez4.SceneCustomController {\n"
    U"  public PrepareOwnerRemover() : SceneCustomController(\"prepare\") { }\n"
    U"  public void onPrepareToRender(Object device, uint value) {\n"
    U"    RuxalTez4.SceneItem o = getOwnerItem();\n"
    U"    o.getComposition().removeSpaceChild((RuxalTez4.SceneSpace) o.getParentSpaceItem(), o);\n"
    U"  }\n"
    U"}\n"
    U"class ControllerRemover extends RuxalTez4.SceneCustomController {\n"
    U"  public ControllerRemover() : SceneCustomController(\"itself\") { }\n"
    U"  public void onExtendNotify(String a, String b, Object data, ulong n) { getOwnerItem().removeControllerAt(0); }\n"
    U"}\n";

// The fixture's composition, which Dropper.take hands to the script to own.
std::unique_ptr<Composer::Composition> *g_held = nullptr;

void Take(Sorvath::LContext &context) {
  Composer::Composition *made = g_held != nullptr ? g_held->release() : nullptr;
  if (made == nullptr) {
    Sorvath::ReturnObject(context, nullptr);
    return;
  }
  Sorvath::LObjPtr wrapper = Sorvath::NewNativeObject(
      *context.m_pVM, U"RuxalTez4.SceneComposition",
      Sorvath::MakeOwningReference(static_cast<SSystem::SObject *>(static_cast<Composer::Parameter *>(made))));
  Sorvath::ReturnObject(context, wrapper.Get());
}

// Kept.keep and Kept.report: the script object a removed item leaves behind, and what a script
// read from it afterwards.
Sorvath::LObjPtr *g_kept = nullptr;
std::vector<std::string> *g_seen = nullptr;

void Keep(Sorvath::LContext &context) {
  Sorvath::LArgumentReader args(context);
  Sorvath::LObjPtr item = args.NextObject();
  if (g_kept != nullptr) *g_kept = item;
}

void ReportSeen(Sorvath::LContext &context) {
  Sorvath::LArgumentReader args(context);
  std::string utf8;
  args.NextString().ToUtf8(utf8);
  if (g_seen != nullptr) g_seen->push_back(utf8);
}

class SorvathSceneReleaseInsideCall : public SceneHost {
 protected:
  void SetUp() override {
    SceneHost::SetUp();
    AddNative(U"Dropper.take", &Take);
    AddNative(U"Kept.keep", &Keep);
    AddNative(U"Kept.report", &ReportSeen);
    Compile(kLeavers);
    for (const char32_t *name :
         {U"SelfRemover", U"ParentRemover", U"Dropper", U"KeptRemover", U"Watcher", U"RootClearer"}) {
      const std::wstring wide(name, name + std::char_traits<char32_t>::length(name));
      manager->RegisterItemCreator(wide.c_str(), new Sorvath::LSceneItemCreator(vm->GetClassPathAs(name)));
    }
    for (const char32_t *name : {U"OwnerRemover", U"ControllerRemover", U"PrepareOwnerRemover"}) {
      const std::wstring wide(name, name + std::char_traits<char32_t>::length(name));
      manager->RegisterControllerCreator(wide.c_str(), new Sorvath::LSceneItemCreator(vm->GetClassPathAs(name)));
    }
    g_held = &composition;
    g_kept = &kept;
    g_seen = &seen;
  }
  void TearDown() override {
    g_held = nullptr;
    g_kept = nullptr;
    g_seen = nullptr;
    kept = Sorvath::LObjPtr();
    SceneHost::TearDown();
  }
  // What the scripts reported beyond the handlers they leave out.
  std::string ScriptFailures() const {
    std::string out;
    for (const Report &report : composer->reports) {
      if (report.message != "関数の実装が存在しません") out += report.message + ";";
    }
    return out;
  }
  Sorvath::LObjPtr kept;
  std::vector<std::string> seen;
  Composer::ItemSerializer *Find(Composer::Composition *made, const wchar_t *path) {
    BSLObject *found = made->FindItemByPath(path);
    return found != nullptr ? static_cast<Composer::ItemSerializer *>(found->DynamicCast(BSL_RUNTIME_CLASS(Composer::ItemSerializer)))
                            : nullptr;
  }
};

TEST_F(SorvathSceneReleaseInsideCall, AnItemRemovingItselfOrItsParentInItsTimerLeavesAtTheNextUpdate) {
  struct Row {
    const char *name;
    const char *children;
    const wchar_t *gone;
  };
  const Row rows[] = {
      {"itself", "<SelfRemover id=\"i\"/>", L"i"},
      {"its parent", "<space id=\"s\"><children><ParentRemover id=\"i\"/></children></space>", L"s"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Composer::Composition *made = Build(row.children);
    ASSERT_NE(made, nullptr);
    ASSERT_NE(Find(made, L"i"), nullptr);
    made->Update(nullptr, 16);
    // Queued inside the pass; carried out when the next update starts.
    EXPECT_NE(Find(made, row.gone), nullptr);
    EXPECT_EQ(made->GetPendingRemovalCount(), 1u);
    made->Update(nullptr, 16);
    EXPECT_EQ(Find(made, row.gone), nullptr);
    EXPECT_EQ(ScriptFailures(), "");
  }
}

// Every driver of a composition's items runs them in one pass: whatever a handler removes (the
// item the call runs on, its parent, every child of the root) is queued and carried out by the
// next pass, never while the driver still walks it. The drivers: the update, a seek of the
// sequencers that updates the items on a frame change (as the scene tool, a canvas track and a
// sub-composition item drive one), the playback's notification and the preparation of render
// resources.
TEST_F(SorvathSceneReleaseInsideCall, WhatAHandlerRemovesWaitsForTheEndOfEveryDriversPass) {
  enum class Driver { update, seek, play, prepare };
  struct Row {
    const char *name;
    const char *children;
    Driver driver;
    const wchar_t *gone;
  };
  const Row rows[] = {
      {"an item's timer removes the item, from the update", "<SelfRemover id=\"i\"/>", Driver::update, L"i"},
      {"an item's timer removes the item, from a seek", "<SelfRemover id=\"i\"/>", Driver::seek, L"i"},
      {"an item's timer removes its parent, from a seek",
       "<space id=\"s\"><children><ParentRemover id=\"i\"/></children></space>", Driver::seek, L"s"},
      {"an item's timer removes every child of the root, from a seek",
       "<light id=\"l\"/><RootClearer id=\"i\"/><space id=\"s\"/>", Driver::seek, L"i"},
      {"a controller's notification removes its owner, from the playback",
       "<light id=\"l\"><controllers><OwnerRemover/></controllers></light>", Driver::play, L"l"},
      {"a controller's render preparation removes its owner",
       "<light id=\"l\"><controllers><PrepareOwnerRemover/></controllers></light>", Driver::prepare, L"l"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Composer::Composition *made = Build(row.children, 100);
    ASSERT_NE(made, nullptr);
    ASSERT_NE(Find(made, row.gone), nullptr);
    MovenaGL::S3DScene scene;
    scene.GetRootSpace().AddChildSpace(made);
    // Seeking updates the items when the clock follows its seeks, as the scene tool and the
    // canvas track set it.
    Composer::CompositionClock &clock = made->GetClock();
    clock.SetExternallyDriven(row.driver == Driver::seek);
    clock.SetUpdateOnFrameChange(row.driver == Driver::seek);
    double frame = 0;
    const auto drive = [&] {
      switch (row.driver) {
        case Driver::update: made->Update(&scene, 16); break;
        case Driver::seek: made->ApplySpaceSequencers(0, ++frame); break;
        case Driver::play: made->Play(); break;
        case Driver::prepare: made->PrepareToRender(nullptr, &scene, 0); break;
      }
    };
    drive();
    EXPECT_NE(Find(made, row.gone), nullptr);
    EXPECT_NE(made->GetPendingRemovalCount(), 0u);
    drive();
    EXPECT_EQ(Find(made, row.gone), nullptr);
    EXPECT_EQ(ScriptFailures(), "");
    scene.GetRootSpace().DetachChildSpace(made);
    composition.reset();
  }
}

// The item's own script object outlives the item: the script keeps it. Once the removal is
// carried out the item is out of the composition (a pass of this frame may still reach it, so the
// engine deletes it after the frame); once deleted, the kept object stands for no engine item.
TEST_F(SorvathSceneReleaseInsideCall, AScriptKeepingARemovedItemsOwnObjectReadsNullOnceTheItemEnds) {
  Composer::Composition *made = Build("<KeptRemover id=\"i\"/><Watcher id=\"w\"/>");
  ASSERT_NE(made, nullptr);
  made->Update(nullptr, 16);
  ASSERT_TRUE(kept);
  EXPECT_NE(Sorvath::EngineObjectAs<Composer::ItemSerializer>(kept.Get()), nullptr);
  made->Update(nullptr, 16);
  made->Update(nullptr, 16);
  EXPECT_EQ(Find(made, L"i"), nullptr);
  // The watcher read it after the removal: an item in no composition.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), "1");
  EXPECT_EQ(ScriptFailures(), "");
  composition.reset();
  EXPECT_EQ(Sorvath::EngineObjectAs<Composer::ItemSerializer>(kept.Get()), nullptr);
}

TEST_F(SorvathSceneReleaseInsideCall, AnItemLettingGoOfItsCompositionInItsTimerEndsTheUpdateFirst) {
  Composer::Composition *made = Build("<Dropper id=\"i\"/>");
  ASSERT_NE(made, nullptr);
  made->Update(nullptr, 16);
  // The script owns the composition now; its next timer lets go of it.
  ASSERT_EQ(composition, nullptr);
  made->Update(nullptr, 16);
  EXPECT_EQ(ScriptFailures(), "");
}

TEST_F(SorvathSceneReleaseInsideCall, AControllerRemovingItsOwnerOrItselfOnStartLeavesAfterThePass) {
  struct Row {
    const char *name;
    const char *controller;
    bool ownerGoes;
  };
  const Row rows[] = {{"its owner", "OwnerRemover", true}, {"itself", "ControllerRemover", false}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Composer::Composition *made =
        Build(std::string("<light id=\"l\"><controllers><") + row.controller + "/></controllers></light>");
    ASSERT_NE(made, nullptr);
    Composer::ItemSerializer *owner = Find(made, L"l");
    ASSERT_NE(owner, nullptr);
    ASSERT_EQ(owner->GetControllerCount(), 1u);
    owner->ExtendNotifyControllers(L"StartItem", nullptr, nullptr, nullptr);
    EXPECT_EQ(owner->GetControllerCount(), 1u);
    if (row.ownerGoes) {
      made->Update(nullptr, 16);
      EXPECT_EQ(Find(made, L"l"), nullptr);
    } else {
      // The owner's next controller pass commits it.
      owner->PrepareFrameControllers(nullptr, 16);
      EXPECT_EQ(owner->GetControllerCount(), 0u);
    }
    EXPECT_EQ(ScriptFailures(), "");
  }
}

// A plug-in menu whose function lets go of the manager that holds the menu: the manager, its
// plug-in and the menu's descriptor end inside the call; the call runs to its end on the task it
// began on, and the sanitizer build sees no use after free.
MovenaGL::S3DCompositionManager *g_owned = nullptr;

void TakeOwned(Sorvath::LContext &context) {
  MovenaGL::S3DCompositionManager *made = g_owned;
  g_owned = nullptr;
  Sorvath::LObjPtr wrapper =
      made != nullptr ? Sorvath::NewNativeObject(*context.m_pVM, U"RuxalTez4.SceneManager",
                                                 Sorvath::MakeOwningReference(static_cast<SSystem::SObject *>(made)))
                      : Sorvath::LObjPtr();
  Sorvath::ReturnObject(context, wrapper.Get());
}

constexpr char32_t kMenus[] =
    U"class Owner {\n"
    U"  public static native RuxalTez4.SceneManager take();\n"
    U"  public static RuxalTez4.SceneManager held;\n"
    U"  public static String seen = \"\";\n"
    U"}\n"
    U"Object keepOwner(Object data) { Owner.held = Owner.take(); return null; }\n"
    U"Object dropOwner(Object data) { Owner.held = null; String after = \"ran on\"; Owner.seen = after; return null; }\n"
    U"int askDropping(RuxalTez4.SceneParameter item) { Owner.held = null; Owner.seen = \"asked\"; return 5; }\n";

Sorvath::LFunctionObj *GlobalFunction(Sorvath::LVirtualMachine *machine, const char32_t *name) {
  Sorvath::LFunctionVariation *list = machine->GetGlobal()->GetFunctionListAs(name);
  return list != nullptr && !list->m_vecFunctions.empty()
             ? static_cast<Sorvath::LFunctionObj *>(list->m_vecFunctions[0].Get())
             : nullptr;
}

class SorvathPluginMenuRelease : public SceneHost {
 protected:
  void SetUp() override {
    SceneHost::SetUp();
    AddNative(U"Owner.take", &TakeOwned);
    Compile(kMenus);
  }
  void TearDown() override {
    delete g_owned;
    g_owned = nullptr;
    SceneHost::TearDown();
  }
  // Owner.seen, read through a fresh evaluation.
  std::string Seen() {
    Sorvath::LInstantEvaluator evaluator(vm);
    if (!evaluator.CompileExpression(U"Owner.seen", nullptr, 0, nullptr)) return "(no compile)";
    Sorvath::LObjPtr task = Sorvath::LObjPtr::Adopt(new Sorvath::LTaskObj(vm->m_pTaskClass));
    return ReportingComposer::Narrow(
        evaluator.EvaluateString(static_cast<Sorvath::LTaskObj *>(task.Get()), nullptr).GetWideCharArray());
  }
};

TEST_F(SorvathPluginMenuRelease, AMenuFunctionLettingGoOfItsManagerRunsToItsEnd) {
  for (bool query : {false, true}) {
    SCOPED_TRACE(query ? "query" : "create");
    auto *owned = new MovenaGL::S3DCompositionManager();
    owned->AddPluginDescriptor(new Sorvath::LScenePluginDescriptor(
        7, L"drop", L"落とす", GlobalFunction(vm, U"dropOwner"), GlobalFunction(vm, U"askDropping")));
    g_owned = owned;
    uint64_t bytes = 0;
    Sorvath::LScenePluginDescriptor keep(1, L"keep", L"keep", GlobalFunction(vm, U"keepOwner"), nullptr);
    keep.Invoke(nullptr, &bytes, 0, 0, 0);
    ASSERT_EQ(g_owned, nullptr);  // the script holds the manager now
    MovenaGL::S3DSceneComposerDynamicPlugin *plugin = owned->GetDynamicPlugin();
    ASSERT_NE(plugin, nullptr);
    const MovenaGL::S3DSceneComposerPluginInstance::Entry *entries = plugin->GetPublishedEntries();
    ASSERT_EQ(plugin->GetPublishedCount(), 1u);
    void *instance = plugin->GetInstance();
    // Nothing of the manager is touched after this call: it ends inside it.
    const int64_t answer = query ? entries[0].query(instance, &entries[0], nullptr, nullptr, 0, 0)
                                 : entries[0].invoke(instance, &entries[0], &bytes, nullptr, 0, 0);
    EXPECT_EQ(answer, query ? 5 : 0);
    EXPECT_EQ(Seen(), query ? "asked" : "ran on");
  }
}

}  // namespace
}  // namespace sorvath_hosting_test
