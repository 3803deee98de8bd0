// RuxalTez4.SceneManager from whole programs: the current manager while it creates objects on
// the calling thread (and none outside), new managers and their machines, the running scene's
// record read back without the objects that died since, and plug-in menu entries.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/hosting/engine_hosting.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/s3d_item_creator.h"
#include "scene3d/composer/s3d_scene_composer_plugin.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "tests/bindings/sorvath/image/package_run.h"
#include "tests/bindings/sorvath/scene/scene_probe.h"

namespace sorvath_scene_test {
namespace {

using sorvath_image_test::RunWithPackage;

// Plugins.entries(manager): the menu entries of the manager's dynamic plug-in.
void PluginEntries(Sorvath::LContext &context) {
  Sorvath::LNativeArgs args(context);
  auto *manager = args.NextEngineObject<MovenaGL::S3DCompositionManager>();
  // A null manager and a manager without a dynamic plug-in both give -1, so a script can tell "no
  // plug-in" from a plug-in that has published nothing, which would give 0.
  MovenaGL::S3DSceneComposerDynamicPlugin *plugin = manager != nullptr ? manager->GetDynamicPlugin() : nullptr;
  context.SetResultInteger(plugin != nullptr ? static_cast<int64_t>(plugin->GetPublishedCount()) : -1);
}

// The lambda runs when this file's globals are initialised, so the native is linked before a test
// starts a program that declares it. The table is static because the entries have to outlive the
// lambda that links them.
const bool pluginsRegistered = [] {
  static Sorvath::LNativeFuncEntry natives[] = {{U"Plugins_entries", &PluginEntries, nullptr}};
  for (Sorvath::LNativeFuncEntry &entry : natives) Sorvath::LNativeFuncRegistration link(entry);
  return RegisterSceneProbe();
}();

// Runs one script and hands back what it printed. The exit code is checked with EXPECT because
// gtest's fatal ASSERT macros need a void function; after a failed run the caller therefore still
// compares the partial output, which shows how far the script got.
std::string RunManager(const std::string &program) {
  Sorvath::InstallEngineHosting();
  // The probe source and the two helper declarations go in front, so each program can use
  // SceneProbe, Plugins.entries() and cls() without declaring them. cls() turns a caught exception
  // into its class name for the expected strings.
  const auto ran = RunWithPackage(std::string(kSceneProbeSource) +
                                  "class Plugins { public static native long entries(RuxalTez4.SceneManager m); }\n"
                                  "String cls(Exception e) { return e.getClass().toString(); }\n" +
                                  program);
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  return ran.out;
}

// Lamp's constructor records the machine of whatever manager is current while it runs. It stores
// null if there is none, so "seen != null" fails when the current manager is not set before the
// script constructor is called.
TEST(SorvathSceneManager, TheCurrentManagerIsTheOneCreatingOnThisThread) {
  // Booleans print as 1 when joined to a string. The first 111: no current manager yet, m has a
  // machine, and it differs from that of the other manager. The second: the constructor saw a
  // manager, it was m, and none is current once the creation has returned. A null controller class
  // then raises.
  EXPECT_EQ(RunManager("Object seen = null;\n"
                       "class Lamp extends RuxalTez4.SceneCustomItem {\n"
                       "  public Lamp() : SceneCustomItem(\"lamp\") {\n"
                       "    RuxalTez4.SceneManager now = RuxalTez4.SceneManager.getCurrent();\n"
                       "    seen = now == null ? null : now.getSorvath();\n"
                       "  }\n"
                       "}\n"
                       "void body() {\n"
                       "  RuxalTez4.SceneManager m = new RuxalTez4.SceneManager(), other = new RuxalTez4.SceneManager();\n"
                       "  Console.print(\"\" + (RuxalTez4.SceneManager.getCurrent() == null) + (m.getSorvath() != null)"
                       "    + (m.getSorvath() != other.getSorvath()) + \" \");\n"
                       "  m.setItemClass(\"lamp\", Lamp);\n"
                       "  RuxalTez4.SceneComposer c = new RuxalTez4.SceneComposer(m);\n"
                       "  RuxalTez4.SceneComposition top = (RuxalTez4.SceneComposition) SceneProbe.build(\"\");\n"
                       "  c.createItemeChildOf(top, \"lamp\", \"l\");\n"
                       "  Console.print(\"\" + (seen != null) + (seen == m.getSorvath())"
                       "    + (RuxalTez4.SceneManager.getCurrent() == null) + \" \");\n"
                       "  try { m.setControllerClass(\"x\", null); } catch (Exception e) { Console.print(cls(e)); }\n"
                       // The script's item goes while its machine is there.
                       "  SceneProbe.drop();\n"
                       "}\n"
                       "body();\n"),
            "111 111 NullPointerException");
}

TEST(SorvathSceneManager, TheSceneRecordReadsBackWithoutWhatDied) {
  // The six ones in a row: the composer reads back, through a wrapper other than the one stored;
  // window, scene and input stay null as they were not set; and each getSceneInfo() builds a new
  // Context. Later, one endScene() after several starts already clears the record, so starts do
  // not nest, and a second endScene() does no harm. The refused startScene(null) leaves no record
  // behind.
  EXPECT_EQ(RunManager("void body() {\n"
                       "  RuxalTez4.SceneManager m = new RuxalTez4.SceneManager();\n"
                       "  Console.print(\"\" + (m.getSceneInfo() == null) + \" \");\n"
                       "  RuxalTez4.SceneManager.Context x = new RuxalTez4.SceneManager.Context();\n"
                       "  x.composer = new RuxalTez4.SceneComposer(m);\n"
                       "  m.startScene(x);\n"
                       "  RuxalTez4.SceneManager.Context y = m.getSceneInfo();\n"
                       "  Console.print(\"\" + (y.composer != null) + (y.composer != x.composer) + (y.window == null)"
                       "    + (y.scene == null) + (y.input == null) + (m.getSceneInfo() != y) + \" \");\n"
                       // The record's composer dies with its last owner: the plain wrappers see nothing.
                       "  x.composer = null; y = null;\n"
                       "  Console.print(\"\" + (m.getSceneInfo().composer == null) + \" \");\n"
                       "  m.startScene(new RuxalTez4.SceneManager.Context()); m.startScene(new RuxalTez4.SceneManager.Context());\n"
                       "  m.endScene(); Console.print(\"\" + (m.getSceneInfo() == null) + \" \"); m.endScene();\n"
                       "  try { m.startScene(null); } catch (Exception e) { Console.print(cls(e) + \" \"); }\n"
                       "  Console.print(\"\" + (m.getSceneInfo() == null));\n"
                       "}\n"
                       "body();\n"),
            "1 111111 1 1 NullPointerException 1");
}

TEST(SorvathSceneManager, PluginMenuEntriesNeedACreateFunction) {
  // A new manager has no dynamic plug-in, hence -1. The two good calls bring the count to 2, one
  // of them with an empty label and no ask function, so both of those are optional. The call with
  // a null create function raises and adds nothing: the count is still 2.
  EXPECT_EQ(RunManager("RuxalTez4.SceneItem make(Object data) { return null; }\n"
                       "long ask(RuxalTez4.SceneParameter item) { return 1; }\n"
                       "void body() {\n"
                       "  RuxalTez4.SceneManager m = new RuxalTez4.SceneManager();\n"
                       "  Console.print(\"\" + Plugins.entries(m) + \" \");\n"
                       "  m.addPluginMenu(1, \"lamp\", \"ランプ\", make, ask); m.addPluginMenu(2, \"bare\", \"\", make);\n"
                       "  Console.print(\"\" + Plugins.entries(m) + \" \");\n"
                       "  try { m.addPluginMenu(3, \"none\", \"\", null, ask); } catch (Exception e) { Console.print(cls(e) + \" \"); }\n"
                       "  Console.print(\"\" + Plugins.entries(m));\n"
                       "}\n"
                       "body();\n"),
            "-1 2 NullPointerException 2");
}

// A creator that is still running when a script registers another class under its type id:
// it lives until its creation returns.
class SlowCreator : public MovenaGL::S3DSceneComposer::ItemCreator {
 public:
  // Each creator counts itself in here and out in its destructor, so the counter gives the number
  // of creators still alive at that moment.
  explicit SlowCreator(std::atomic<int> &alive) : alive_(alive) { alive_.fetch_add(1); }
  ~SlowCreator() override { alive_.fetch_sub(1); }
  MovenaGL::S3DSceneComposer::Parameter *CreateItem() override {
    // marks_ belongs to the creator, so each step touches the object itself. If a registration on
    // the other thread destroyed it during the call, these writes would go to freed memory.
    // Relaxed order is enough because no other data is published through the counter.
    for (int i = 0; i < 200; ++i) marks_.fetch_add(1, std::memory_order_relaxed);
    return nullptr;
  }

 private:
  // Refers to the test's counter, which must outlive the manager: the last creators are destroyed
  // with the manager and still count themselves out.
  std::atomic<int> &alive_;
  std::atomic<int> marks_{0};
};

TEST(SorvathSceneManager, RegistrationsWhileCreationsRunOnAnotherThread) {
  std::atomic<int> alive{0};
  {
    MovenaGL::S3DCompositionManager manager;
    // Registered before the thread starts, so the first creation already finds a "lamp" creator.
    // The manager owns the raw pointer from here on; the test deletes none itself.
    manager.RegisterItemCreator(L"lamp", new SlowCreator(alive));
    std::atomic<bool> stop{false};
    std::thread creating([&] {
      while (!stop.load()) EXPECT_EQ(manager.CreateItem(L"lamp"), nullptr);
    });
    // Even steps replace the "lamp" creator, which may be running at that moment, and odd steps
    // the "other" one, which the thread does not use. With the one above, 2001 creators are made.
    for (int i = 0; i < 2000; ++i) manager.RegisterItemCreator(i % 2 == 0 ? L"lamp" : L"other", new SlowCreator(alive));
    stop.store(true);
    // The count below is exact only after the join, since a running creation may still hold a
    // creator that has been replaced.
    creating.join();
    // One creator per type id is left: those of steps 1998 ("lamp") and 1999 ("other").
    EXPECT_EQ(alive.load(), 2);
  }
  // The manager went at the end of the inner block and took its last two creators with it.
  EXPECT_EQ(alive.load(), 0);
}

}  // namespace
}  // namespace sorvath_scene_test
