// A script writing an item's frame and a light's settings while another thread updates the
// scene that holds the composition: the natives' writes and the scene's update take the same
// lock (a run under ThreadSanitizer sees no race).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "bindings/sorvath/frame/native_frame.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/thread/system_locks.h"
#include "tests/bindings/sorvath/image/package_run.h"
#include "tests/bindings/sorvath/scene/scene_probe.h"

namespace sorvath_scene_test {
namespace {

using sorvath_image_test::RunWithPackage;

const bool threadProbeRegistered = RegisterSceneProbe();

struct Updater {
  std::thread thread;
  std::atomic<bool> stop{false};
  std::atomic<int64_t> updates{0};
};

Updater &TheUpdater() {
  static Updater updater;
  return updater;
}

// SceneUpdates.start(scene): updates the scene on a thread of its own until stop().
void StartUpdates(Sorvath::LContext &context) {
  Sorvath::LNativeArgs args(context);
  auto *scene = args.NextEngineObject<MovenaGL::S3DScene>();
  if (scene == nullptr) return;
  Updater &updater = TheUpdater();
  updater.stop = false;
  updater.thread = std::thread([scene, &updater] {
    while (!updater.stop.load()) {
      scene->Update(16);
      updater.updates.fetch_add(1);
      std::this_thread::yield();  // lets the script at the lock between updates
    }
  });
  // Writes start only once the scene is being updated.
  while (updater.updates.load() == 0) std::this_thread::yield();
}

void StopUpdates(Sorvath::LContext &context) {
  Updater &updater = TheUpdater();
  updater.stop = true;
  if (updater.thread.joinable()) updater.thread.join();
  context.SetResultBoolean(updater.updates.load() > 0);
}

const bool updatesRegistered = [] {
  static Sorvath::LNativeFuncEntry natives[] = {
      {U"SceneUpdates_start", &StartUpdates, nullptr},
      {U"SceneUpdates_stop", &StopUpdates, nullptr},
  };
  for (Sorvath::LNativeFuncEntry &entry : natives) Sorvath::LNativeFuncRegistration link(entry);
  return true;
}();

TEST(SorvathSceneThreads, AScriptWritesFramesAndLightsWhileTheSceneUpdates) {
  // The scene's lock is the system lock, which the engine's start makes (the runner's code
  // alone does not).
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  const auto ran = RunWithPackage(
      std::string(kSceneProbeSource) +
      "class SceneUpdates {\n"
      "  public static native void start(RuxalTez4.Scene scene);\n"
      "  public static native boolean stop();\n"
      "}\n"
      "void body() {\n"
      "  RuxalTez4.SceneComposition c = (RuxalTez4.SceneComposition) SceneProbe.build("
      "\"<model id=\\\"m\\\"/><light id=\\\"l\\\"/><camera id=\\\"k\\\"/>\");\n"
      "  RuxalTez4.SceneSprite scene = new RuxalTez4.SceneSprite();\n"
      "  RuxalTez4.SoftwareRenderDevice dev = new RuxalTez4.SoftwareRenderDevice();\n"
      "  c.prepareToRender(dev, scene, 0); scene.addSceneItem(c); c.playComposition();\n"
      "  RuxalTez4.SceneCommon m = (RuxalTez4.SceneCommon) SceneProbe.find(\"m\");\n"
      "  RuxalTez4.SceneLight l = (RuxalTez4.SceneLight) SceneProbe.find(\"l\");\n"
      "  RuxalTez4.SceneCamera k = (RuxalTez4.SceneCamera) SceneProbe.find(\"k\");\n"
      "  SceneUpdates.start(scene);\n"
      "  double* r = new double[9]; double* p = new double[3]; uint* colour = new uint[1];\n"
      "  for (int i = 0; i < 600; i++) {\n"
      "    r[0] = 1.0 + i; r[4] = 1.0; r[8] = 1.0; m.setItemMatrix(r); p[0] = i; m.setItemPositioin(p);\n"
      "    colour[0] = i; l.setLightColor(colour); l.setLightBrightness(0.5); l.setLightDirection(p);\n"
      "    l.setLightAngle(i % 90); l.setLightPosition(p); l.setVisibleParameter(i % 2 == 0);\n"
      "    k.setCameraTarget(p); m.setRenderPriority(i % 16);\n"
      "    if (i % 100 == 0) { c.pauseCompositoin(); c.restartComposition(); c.postTimelineFrame(i % 50); }\n"
      "  }\n"
      "  Console.print(\"\" + SceneUpdates.stop() + ((double*) m.getItemPosition())[0] + ((uint*) l.getLightColor())[0]);\n"
      "  scene.detachSceneItem(c);\n"
      "}\n"
      "body();\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1599.599");
}

}  // namespace
}  // namespace sorvath_scene_test
