// RuxalTez4.SceneSoundItem and RuxalTez4.SceneDynamicModel from whole programs over a
// composition read from scene text: instance handles that empty when the item drops their
// instance, playing times, ids resolved among the composer's model assets, and models a script
// hands in that outlive its own object.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "tests/bindings/sorvath/image/package_run.h"
#include "tests/bindings/sorvath/scene/scene_assets_probe.h"

namespace sorvath_scene_test {
namespace {

using sorvath_image_test::RunWithPackage;

// Dynamic initialization registers the natives before gtest runs a test, so each program finds
// them. The && stops at a first registration that answers false, and the assets probe is then not
// registered.
const bool soundProbeRegistered = RegisterSceneProbe() && RegisterAssetsProbe();

// Wraps a test's statements in body() and returns what they print; booleans print as 1 and 0, so
// expected texts such as 110 are three answers in a row. The scene is pasted into a script string
// literal, so its quotes must still carry a backslash after C++ has read them, hence the triple
// backslashes in the scene constants.
std::string RunSceneProgram(const std::string &scene, const std::string &program, const std::string &declarations = "") {
  // Declarations go ahead of body() at the top level, where a test can put a class of its own. The
  // sound se and the models a1 and a2 are added before the scene is built, so ids in the scene
  // text already have assets to name.
  const auto ran = RunWithPackage(std::string(kSceneProbeSource) + kAssetsProbeSource + declarations +
                                  "String cls(Exception e) { return e.getClass().toString(); }\n"
                                  "void body() {\n"
                                  "AssetsProbe.addSound(\"se\"); AssetsProbe.addModel(\"a1\"); AssetsProbe.addModel(\"a2\");\n"
                                  "SceneProbe.build(\"" + scene + "\");\n" + program + "\n}\nbody();\n");
  // An EXPECT, since gtest's ASSERT macros return without a value and do not compile in a function
  // that returns a string. After a failed run the caller still compares whatever was printed up to
  // that point.
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  return ran.out;
}

// Only s has a limit, two instances; t states none, and the tests below hold four on it at once.
// The model m is there to be followed by an instance.
const char *kSoundScene =
    "<sound_item id=\\\"s\\\"><sound value=\\\"se\\\"/><max_instance value=\\\"2\\\"/></sound_item>"
    "<sound_item id=\\\"t\\\"><sound value=\\\"se\\\"/></sound_item><model id=\\\"m\\\"/>";
// Meant to be put in front of a program over kSoundScene, which then uses s and t as its own local
// variables.
const char *kSoundItems =
    "RuxalTez4.SceneSoundItem s = (RuxalTez4.SceneSoundItem) SceneProbe.find(\"s\");"
    "RuxalTez4.SceneSoundItem t = (RuxalTez4.SceneSoundItem) SceneProbe.find(\"t\");";

TEST(SorvathSceneSoundItem, TheLimitPushesTheOldestInstanceOutAndEmptiesItsHandle) {
  // With a limit of two, creating c pushes out a, so asking about a throws instead of answering
  // false. The 110 that follows is b and c valid for s, and c not valid for t. An emptied handle
  // thus throws, while a live handle of another item is merely answered 0. After s removes c
  // itself, playing c throws just as null does, whether or not the null is cast.
  EXPECT_EQ(RunSceneProgram(kSoundScene, std::string(kSoundItems) +
                "RuxalTez4.SceneSoundItem.Instance a = s.createInstance(0, 1.0, null, null, null);"
                "RuxalTez4.SceneSoundItem.Instance b = s.createInstance(0);"
                "RuxalTez4.SceneSoundItem.Instance c = s.createInstance(0);"
                "try { s.isValidInstance(a); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "Console.print(\"\" + s.isValidInstance(b) + s.isValidInstance(c) + t.isValidInstance(c) + \" \");"
                // Another item's live instance is no error: nothing happens to it.
                "t.removeInstance(c); t.playInstance(c); Console.print(\"\" + s.isValidInstance(c) + \" \");"
                "s.removeInstance(c);"
                "try { s.playInstance(c); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "try { s.isValidInstance(null); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "try { s.isValidInstance((RuxalTez4.SceneSoundItem.Instance) null); } catch (Exception e) { Console.print(cls(e)); }"),
            "NullPointerException 110 1 NullPointerException NullPointerException NullPointerException");
}

TEST(SorvathSceneSoundItem, PlayingTimesPositionsAndTheUpdatesFlags) {
  // The -1.0 shows that the time is written even for an instance that is not playing: the call
  // answers 0 yet leaves 1.5 in d, and answers 1 with the same 1.5 after playInstance. A float
  // array and a position of two doubles are both refused with an exception; three doubles pass. In
  // the last part kept and orphan together just fill the limit of s, so orphan goes because of its
  // flag and not because it was pushed out.
  EXPECT_EQ(RunSceneProgram(kSoundScene, std::string(kSoundItems) +
                "RuxalTez4.SceneSoundItem.Instance a = t.createInstance(0, 0.5);"
                "double* d = new double[1]; d[0] = -1.0;"
                "Console.print(\"\" + t.getPlayingTimeOfInstance(d, a) + d[0] + \" \");"
                "t.playInstance(a); Console.print(\"\" + t.getPlayingTimeOfInstance(d, a) + d[0] + \" \");"
                "try { t.getPlayingTimeOfInstance(new float[1], a); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "try { t.setInstancePosition(a, new double[2]); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "t.setInstancePosition(a, new double[3]);"
                // Bit 0: gone at the next update unless it plays; bit 1 with a followed item that goes.
                "RuxalTez4.SceneSoundItem.Instance quiet = t.createInstance(1);"
                "RuxalTez4.SceneSoundItem.Instance heard = t.createInstance(1); t.playInstance(heard);"
                "RuxalTez4.SceneSoundItem.Instance follows = t.createInstance(2, 1.0, (RuxalTez4.SceneItem) SceneProbe.find(\"m\"));"
                "AssetsProbe.update(\"t\");"
                "try { t.isValidInstance(quiet); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "Console.print(\"\" + t.isValidInstance(heard) + t.isValidInstance(follows) + t.isValidInstance(a) + \" \");"
                // Bit 1 with no item to follow: gone at the next update; without it, it stays.
                "RuxalTez4.SceneSoundItem.Instance kept = s.createInstance(0, 1.0, null);"
                "RuxalTez4.SceneSoundItem.Instance orphan = s.createInstance(2, 1.0, null);"
                "AssetsProbe.update(\"s\"); Console.print(\"\" + s.isValidInstance(kept) + \" \");"
                "try { s.isValidInstance(orphan); } catch (Exception e) { Console.print(cls(e)); }"),
            "01.5 11.5 NullPointerException NullPointerException NullPointerException 111 1 NullPointerException");
}

TEST(SorvathSceneSoundItem, AScriptMadeItemGivesInstancesWithoutPlayers) {
  // The item belongs to no composition. Its instance is valid (1), but the playing time call
  // answers 0 even after playInstance, where the same call on t answers 1. The closing 09 is two
  // values, transparency 0 and item class 9.
  EXPECT_EQ(RunSceneProgram(kSoundScene,
                "RuxalTez4.SceneSoundItem own = new RuxalTez4.SceneSoundItem();"
                "RuxalTez4.SceneSoundItem.Instance i = own.createInstance(0);"
                "own.playInstance(i); double* d = new double[1];"
                "Console.print(\"\" + own.isValidInstance(i) + own.getPlayingTimeOfInstance(d, i) + \" \");"
                "Console.print(SceneProbe.find(\"s\").getClass().toString() + \" \" + own.getItemTransparency() + own.getItemClass());"),
            "10 RuxalTez4.SceneSoundItem 09");
}

// The scene's frame update of the sound item "t" on a thread of its own while the script runs:
// instances come and go under both.
std::atomic<bool> g_updating{false};
// Must be joined before it is assigned again or destroyed: std::thread ends the process if either
// happens while it is joinable.
std::thread g_updater;
// Without an item t it returns with no thread started, and stopping is then harmless. A program
// has to stop one run of updates before it starts the next.
void StartUpdates(Sorvath::LContext &) {
  MovenaGL::S3DSceneComposer::ItemSerializer *item = ProbeItem("t");
  auto *sceneItem = item != nullptr ? BSLCast<MovenaGL::S3DScene::Item>(static_cast<BSLObject *>(item)) : nullptr;
  if (sceneItem == nullptr) return;
  // Set before the thread exists; otherwise the loop could read false at once and end without a
  // single update.
  g_updating = true;
  // The lambda holds a plain pointer, so the composition that owns t has to stay until StopUpdater
  // has joined the thread. The loop has no pause, which lets updates fall between and during the
  // script's calls.
  g_updater = std::thread([sceneItem] {
    while (g_updating.load()) sceneItem->UpdateInScene(nullptr, 0);
  });
}
// The flag is cleared first, or join would wait for a loop that never ends. The joinable test
// makes a second call do nothing, which matters because both the script and the test call this.
void StopUpdater() {
  g_updating = false;
  if (g_updater.joinable()) g_updater.join();
}
// Gives the shared stop code the signature of a native.
void StopUpdates(Sorvath::LContext &) { StopUpdater(); }
// Each name is the script class, an underscore and the method, matching the Updater class that the
// test declares in its program.
Sorvath::LNativeFuncEntry updaterNatives[] = {
    {U"Updater_start", &StartUpdates, nullptr},
    {U"Updater_stop", &StopUpdates, nullptr},
};
// Objects of one source file are initialized in the order they are defined, so this must stay
// below updaterNatives. The value true only gives the constant something to hold.
const bool updaterRegistered = [] {
  for (Sorvath::LNativeFuncEntry &entry : updaterNatives) Sorvath::LNativeFuncRegistration link(entry);
  return true;
}();

TEST(SorvathSceneSoundItem, ScriptThreadsAndTheFrameUpdateShareTheInstances) {
  // Instance b has bit 0 set and is never played, so an update may drop it before the script asks;
  // how often that happens depends on timing, so gone is counted but not printed. Instance a has
  // no flag, so updates leave it alone, and playInstance(a) can stand outside the try. The fixed
  // outcome is that 300 rounds finish and that an instance made after the stop is valid, hence
  // done1.
  EXPECT_EQ(RunSceneProgram(kSoundScene, std::string(kSoundItems) +
                "Updater.start(); int gone = 0;"
                "for (int k = 0; k < 300; k++) {"
                "  RuxalTez4.SceneSoundItem.Instance a = t.createInstance(0); t.playInstance(a);"
                "  RuxalTez4.SceneSoundItem.Instance b = t.createInstance(1);"
                "  double* p = new double[3]; double* d = new double[1];"
                "  try { t.setInstancePosition(a, p); t.getPlayingTimeOfInstance(d, a); t.removeInstance(a); }"
                "  catch (Exception e) { gone++; }"
                "  try { t.isValidInstance(b); } catch (Exception e) { gone++; }"
                "}"
                "Updater.stop(); Console.print(\"done\" + t.isValidInstance(t.createInstance(0)));",
                "class Updater { public static native void start(); public static native void stop(); }\n"),
            "done1");
  // A failed run is reported without leaving the test, so this line is still reached. A thread
  // left joinable would end the whole test process when g_updater is destroyed.
  StopUpdater();  // also when the program stopped early
}

// d starts with no model value, so whatever it displays was set by the script; m serves as an item
// that a draw target path can find.
const char *kModelScene = "<dynamic_model id=\\\"d\\\"/><model id=\\\"m\\\"/>";

TEST(SorvathSceneDynamicModel, IdsResolveAmongTheComposersModelAssets) {
  // Setting a1 a second time must leave it displayed. In a11 the last 1 is the collision flag, and
  // the call without an argument turns it back to 0. The variant probe reads p- for a path that
  // finds nothing, pt once the path names m, and -- after null, which is stored as the empty path.
  // Four backslashes in this source become two in the script and one in the stored path.
  EXPECT_EQ(RunSceneProgram(kModelScene,
                "RuxalTez4.SceneDynamicModel d = (RuxalTez4.SceneDynamicModel) SceneProbe.find(\"d\");"
                "d.setModelID(\"a1\"); Console.print(AssetsProbe.displayed(\"d\") + d.getModelID() + \" \");"
                "d.setModelID(\"a1\"); Console.print(AssetsProbe.displayed(\"d\") + \" \");"
                "d.setModelID(\"a2\"); Console.print(AssetsProbe.displayed(\"d\") + \" \");"
                // An id no asset has detaches and is kept.
                "d.setModelID(\"nowhere\"); Console.print(AssetsProbe.displayed(\"d\") + \" \" + d.getModelID() + \" \");"
                "d.setCollisionID(\"a1\"); d.setDynamicCollisionFlag(true);"
                "Console.print(d.getCollisionID() + d.isDynamicCollision() + \" \");"
                "d.setDynamicCollisionFlag(); Console.print(\"\" + d.isDynamicCollision() + \" \");"
                // A path with no item still joins the prerender phase; the empty path leaves it.
                "d.setVariantDrawTaregt(\"\\\\nothing\"); Console.print(d.getVariantDrawTarget() + AssetsProbe.variant(\"d\") + \" \");"
                "d.setVariantDrawTaregt(\"m\"); Console.print(AssetsProbe.variant(\"d\") + \" \");"
                "d.setVariantDrawTaregt(null); Console.print(\"[\" + d.getVariantDrawTarget() + \"]\" + AssetsProbe.variant(\"d\") + \" \");"
                "Console.print(SceneProbe.find(\"d\").getClass().toString() + d.getItemClass());"),
            "a1a1 a1 a2 none nowhere a11 0 \\nothingp- pt []-- RuxalTez4.SceneDynamicModel11");
}

TEST(SorvathSceneDynamicModel, AModelAScriptHandsInOutlivesItsScriptObject) {
  // Dropping mine leaves the item showing own with an empty id. An empty id does not detach a
  // model that was handed in, unlike the unknown id in the test above; attachModelRef(null) does.
  // The model free has no composer to resolve a1, yet it keeps both ids as given. Once the
  // composition is dropped, d is still a script object but its calls throw.
  EXPECT_EQ(RunSceneProgram(kModelScene,
                "RuxalTez4.SceneDynamicModel d = (RuxalTez4.SceneDynamicModel) SceneProbe.find(\"d\");"
                "RuxalTez4.ModelBuffer mine = new RuxalTez4.ModelBuffer();"
                "d.attachModelRef(mine); d.attachCollisionModel(mine); mine = null;"
                "Console.print(AssetsProbe.displayed(\"d\") + \"[\" + d.getModelID() + \"] \");"
                "d.setModelID(\"\"); Console.print(AssetsProbe.displayed(\"d\") + \" \");"
                "d.attachModelRef(new RuxalTez4.ModelBuffer()); d.setModelID(\"\"); d.attachModelRef(null);"
                "Console.print(AssetsProbe.displayed(\"d\") + \" \");"
                "RuxalTez4.SceneDynamicModel free = new RuxalTez4.SceneDynamicModel();"
                "free.setCollisionID(\"a1\"); free.setModelID(\"a1\");"
                "Console.print(free.getCollisionID() + free.getModelID() + \" \");"
                "SceneProbe.drop();"
                "try { d.getModelID(); } catch (Exception e) { Console.print(cls(e)); }"),
            "own[] own none a1a1 NullPointerException");
}

// The pose that the item's own pose and its pose track name leaves the model's library from the
// script: the item's value no longer points at it (the first word of the value is the pose),
// and the next frame poses without it. The texts stay, to find a pose that comes back under
// the name.
TEST(SorvathSceneDynamicModel, APoseTheScriptRemovesIsNamedByNoPoseValue) {
  // The array of five longs is the 40 bytes that getBinaryParameter reports. It is read again
  // after the removal, so the first word turning from nonzero to 0 is the item's present value and
  // not the old copy. AssetsProbe.pose then runs a frame's posing with the pose gone. The final
  // walkwalk0 is both texts kept and a library with no poses left.
  EXPECT_EQ(RunSceneProgram("<dynamic_model id=\\\"d\\\"><model value=\\\"a1\\\"/><controllers><pose_track/>"
                            "</controllers></dynamic_model>",
                "RuxalTez4.SceneItem d = (RuxalTez4.SceneItem) SceneProbe.find(\"d\");"
                "RuxalTez4.SceneController t = (RuxalTez4.SceneController) SceneProbe.controller(\"d\", 0);"
                "RuxalTez4.ModelPoseLibrary poses = d.getPoseLibraryChain();"
                "poses.addPoseAs(\"walk\", new RuxalTez4.ModelPose());"
                "long own = d.findParameterID(\"pose\");"
                "d.setCommandParameter(own, \"walk\"); t.setCommandParameter(0, \"walk\");"
                "long* value = new long[5];"
                "Console.print(\"\" + d.getBinaryParameter(value, 40, own) + \" \" + (value[0] != 0) + \" \");"
                "poses.removePoseAs(\"walk\");"
                "d.getBinaryParameter(value, 40, own); Console.print(\"\" + (value[0] != 0) + \" \");"
                "AssetsProbe.pose(\"d\");"
                "Console.print(d.getCommandParameter(own) + t.getCommandParameter(0) + poses.getPoseCount());"),
            "40 1 0 walkwalk0");
}

// A script may copy a pose value's bytes back in; bytes it made up name no pose and are
// refused, so the frame poses with the value as it was.
TEST(SorvathSceneDynamicModel, PoseBytesAScriptMadeUpAreRefused) {
  // The untouched copy goes in first and answers 40, which shows that the size and parameter are
  // right and that the later zeros are due to the first word alone. That word is tried both 8 past
  // a real pose and as plain 4096. Posing afterwards and reading walk back shows that neither
  // refused write changed the value.
  EXPECT_EQ(RunSceneProgram("<dynamic_model id=\\\"d\\\"><model value=\\\"a1\\\"/></dynamic_model>",
                "RuxalTez4.SceneItem d = (RuxalTez4.SceneItem) SceneProbe.find(\"d\");"
                "d.getPoseLibraryChain().addPoseAs(\"walk\", new RuxalTez4.ModelPose());"
                "long own = d.findParameterID(\"pose\");"
                "d.setCommandParameter(own, \"walk\");"
                "long* value = new long[5];"
                "d.getBinaryParameter(value, 40, own);"
                "Console.print(\"\" + d.setBinaryParameter(own, value, 40) + \" \");"
                "value[0] = value[0] + 8; Console.print(\"\" + d.setBinaryParameter(own, value, 40) + \" \");"
                "value[0] = 4096; Console.print(\"\" + d.setBinaryParameter(own, value, 40) + \" \");"
                "AssetsProbe.pose(\"d\");"
                "Console.print(d.getCommandParameter(own));"),
            "40 0 0 walk");
}

}  // namespace
}  // namespace sorvath_scene_test
