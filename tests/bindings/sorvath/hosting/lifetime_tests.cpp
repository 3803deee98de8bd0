// Who outlives whom between scenes and scripts: wrappers of a destroyed composition read
// null, released wrappers never take an item the composer holds, and a composition stopped
// while a controller's timer runs on another thread waits for the call.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "bindings/sorvath/hosting/l_reference.h"
#include "bindings/sorvath/hosting/scene/l_scene_item_creator.h"
#include "bindings/sorvath/hosting/scene/scene_custom_controller.h"
#include "scene_host.h"
#include "sorvath/vm/l_argument_reader.h"

namespace sorvath_hosting_test {
namespace {

using Composer = MovenaGL::S3DSceneComposer;
using Sorvath::SceneCustomController;

// The point where a timer call stops until the test lets it go on.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool open = false;
} g_gate;

void Hold(Sorvath::LContext &) {
  std::unique_lock<std::mutex> lock(g_gate.mutex);
  g_gate.entered = true;
  g_gate.changed.notify_all();
  g_gate.changed.wait(lock, [] { return g_gate.open; });
}

constexpr char32_t kHolder[] =
    U"class Holder extends RuxalTez4.SceneCustomController {\n"
    U"  /** <name>Log</name> */ public String log = \"\";\n"
    U"  public Holder() : SceneCustomController(\"holder\") { }\n"
    U"  public native void hold();\n"
    U"  public void onTimer(Object scene, Object item, uint ms) { log = log + \"timer(\"; hold(); log = log + \")\"; }\n"
    U"  public void onExtendNotify(String a, String b, Object data, ulong n) { log = log + a + \";\"; }\n"
    U"  public void onUpdateFrame(Object item, double position, int mode) { }\n"
    U"  public void onPrepareToRender(Object device, uint value) { }\n"
    U"}\n";

class Lifetimes : public SceneHost {
 protected:
  void SetUp() override {
    SceneHost::SetUp();
    AddNative(U"Holder.hold", &Hold);
    Compile(kHolder);
    manager->RegisterControllerCreator(L"Holder", new Sorvath::LSceneItemCreator(vm->GetClassPathAs(U"Holder")));
  }
  Composer::ItemSerializer *Light(Composer::Composition *made) {
    BSLObject *found = made != nullptr ? made->FindItemByPath(L"l") : nullptr;
    return found != nullptr ? static_cast<Composer::ItemSerializer *>(found->DynamicCast(BSL_RUNTIME_CLASS(Composer::ItemSerializer)))
                            : nullptr;
  }
};

TEST_F(Lifetimes, WrappersOfADestroyedCompositionReadNullAndReleasedOnesTakeNothing) {
  Composer::Composition *made = Build("<light id=\"l\"><controllers><Holder/></controllers></light>");
  Composer::ItemSerializer *light = Light(made);
  ASSERT_NE(light, nullptr);
  auto *item = static_cast<SSystem::SObject *>(light->DynamicCast(BSL_RUNTIME_CLASS(SSystem::SObject)));
  Sorvath::LClass *cls = vm->GetClassPathAs(U"RuxalTez4.SceneItem");
  Sorvath::LObjPtr kept = Sorvath::WrapEngineObject(cls, item);
  {
    // Wrappers that come and go leave the item to the composer.
    Sorvath::LObjPtr passing = Sorvath::WrapEngineObject(cls, item);
  }
  EXPECT_EQ(Sorvath::EngineObjectAs<Composer::ItemSerializer>(kept.Get()), light);
  light->ExtendNotifyControllers(L"StillHere", nullptr, nullptr, nullptr);
  composition.reset();
  EXPECT_EQ(Sorvath::EngineObjectAs<Composer::ItemSerializer>(kept.Get()), nullptr);
  EXPECT_EQ(kept->GetRefCount(), 1);
}

TEST_F(Lifetimes, AStopWaitsForATimerCallRunningOnAnotherThread) {
  Composer::Composition *made = Build("<light id=\"l\"><controllers><Holder/></controllers></light>");
  Composer::ItemSerializer *light = Light(made);
  ASSERT_NE(light, nullptr);
  auto *controller = static_cast<SceneCustomController *>(light->GetControllerAt(0)->DynamicCast(BSL_RUNTIME_CLASS(SceneCustomController)));
  ASSERT_NE(controller, nullptr);
  const int64_t log = controller->FindParameter(L"log");
  controller->GetStringValue(log);
  controller->SetStringValue(log, L"");
  {
    std::lock_guard<std::mutex> lock(g_gate.mutex);
    g_gate.entered = false;
    g_gate.open = false;
  }
  // A pooled thread of the scene runs the item's timer pass.
  std::thread timer([&] { light->PrepareFrameControllers(nullptr, 16); });
  {
    std::unique_lock<std::mutex> lock(g_gate.mutex);
    g_gate.changed.wait(lock, [] { return g_gate.entered; });
  }
  std::atomic<bool> stopBegun{false};
  std::atomic<bool> stopped{false};
  std::thread stop([&] {
    stopBegun = true;
    made->Stop();
    stopped = true;
  });
  // The call is held until the stop has begun and had time to finish, were it not waiting.
  while (!stopBegun.load()) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(stopped.load()) << "the stop ended while a timer call still ran";
  {
    std::lock_guard<std::mutex> lock(g_gate.mutex);
    g_gate.open = true;
  }
  g_gate.changed.notify_all();
  timer.join();
  stop.join();
  EXPECT_TRUE(stopped.load());
  // The stop's notification came after the timer call had ended, never inside it.
  EXPECT_STREQ(controller->GetStringValue(log), L"timer()StopItem;");
  EXPECT_TRUE(composer->reports.empty());
}

}  // namespace
}  // namespace sorvath_hosting_test
