// Two script threads on one composition: one makes a camera and removes it again, over and
// over, while the other looks it up by id and writes to it. Lookups and writes take the scene
// lock before they reach the object, removals happen under it, so the writer meets a live
// camera or none (a wrapper whose camera went raises), never a freed one.
#include <gtest/gtest.h>

#include <string>

#include "bindings/sorvath/frame/native_frame.h"
#include "tests/bindings/sorvath/image/package_run.h"
#include "tests/bindings/sorvath/scene/scene_probe.h"

namespace sorvath_scene_test {
namespace {

using sorvath_image_test::RunWithPackage;

const bool lookupProbeRegistered = RegisterSceneProbe();

// ComposerProbe.composer(): the probe's composer, referred to (the probe keeps it).
void ProbeComposer(Sorvath::LContext &context) {
  MovenaGL::S3DSceneComposer *composer = Probe().composer.get();
  if (composer == nullptr) {
    Sorvath::ReturnObject(context, nullptr);
    return;
  }
  Sorvath::LObjPtr wrapper = Sorvath::NewNativeObject(*context.m_pVM, U"RuxalTez4.SceneComposer",
                                                      Sorvath::MakeReference(composer));
  Sorvath::ReturnObject(context, wrapper.Get());
}

const bool composerProbeRegistered = [] {
  static Sorvath::LNativeFuncEntry natives[] = {{U"ComposerProbe_composer", &ProbeComposer, nullptr}};
  for (Sorvath::LNativeFuncEntry &entry : natives) Sorvath::LNativeFuncRegistration link(entry);
  return true;
}();

TEST(SorvathSceneLookupThreads, ACameraRemovedOnOneThreadIsNeverWrittenFreedOnAnother) {
  const auto ran = RunWithPackage(
      std::string(kSceneProbeSource) +
      "class ComposerProbe { public static native RuxalTez4.SceneComposer composer(); }\n"
      "RuxalTez4.SceneComposition c = (RuxalTez4.SceneComposition) SceneProbe.build(\"<light id=\\\"l\\\"/>\");\n"
      "RuxalTez4.SceneComposer composer = ComposerProbe.composer();\n"
      "RuxalTez4.SceneItem anchor = (RuxalTez4.SceneItem) SceneProbe.find(\"l\");\n"
      "Thread<int> maker = Thread<int> [c, composer] {\n"
      "  int made = 0;\n"
      "  for (int i = 0; i < 1000; i++) {\n"
      "    RuxalTez4.SceneItem k = composer.createItemeChildOf(c, \"camera\", \"cam\");\n"
      "    if (k != null) made++;\n"
      "    c.removeSpaceChild(c, k);\n"
      "  }\n"
      "  return made;\n"
      "};\n"
      "double* p = new double[3];\n"
      "for (int n = 0; n < 10000; n++) {\n"
      "  p[0] = n;\n"
      "  RuxalTez4.SceneCamera seen = (RuxalTez4.SceneCamera) anchor.getSceneItemAs(\"cam\");\n"
      // Removed between the lookup and the write: the wrapper stands for nothing, and says so.
      "  if (seen != null) {\n"
      "    try { seen.setCameraTarget(p); seen.setCameraPosition(p); } catch (Exception e) { }\n"
      "  }\n"
      "}\n"
      "maker.join();\n"
      "Console.print(\"\" + maker.getReturned() + \" \" + (anchor.getSceneItemAs(\"cam\") == null));\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1000 1");
}

// The same race for an instancing item and a mesh buffer: their natives look them up under the
// scene lock too, so the caller meets a live item (with its record) or none. A lock call looks
// the item up and takes its locks in one step there: the remover, which takes the lock before it
// removes, meets the item locked or takes it first, and the caller then finds it gone.
TEST(SorvathSceneLookupThreads, AnInstancingItemRemovedOnOneThreadIsNeverUsedFreedOnAnother) {
  struct Row {
    const char *kind;
    const char *scriptClass;
    const char *calls;    // on `seen`
    const char *removal;  // the remover's step on `k` before it removes it
    const char *before;   // the caller's own steps before the race
  } rows[] = {
      {"multi_model", "SceneInstancingItem",
       "seen.setBaseZoom(z); seen.getStaticInstanceCount();"
       " seen.insertStaticInstanceAt(0, m, m); seen.removeStaticInstanceAt(0);",
       "", ""},
      // The caller holds the lock of an item it removed: that hold holds nothing any more, and
      // its calls on other items still take the scene lock.
      {"multi_model", "SceneInstancingItem",
       "seen.setBaseZoom(z); seen.getStaticInstanceCount();"
       " seen.insertStaticInstanceAt(0, m, m); seen.removeStaticInstanceAt(0);",
       "",
       "RuxalTez4.SceneInstancingItem gone = (RuxalTez4.SceneInstancingItem) composer.createItemeChildOf(c, \"multi_model\", \"gone\");\n"
       "gone.lockInstancing(); c.removeSpaceChild(c, (RuxalTez4.SceneItem) gone);\n"},
      {"multi_model", "SceneInstancingItem", "seen.lockInstancing(); seen.unlockInstancing();",
       "((RuxalTez4.SceneInstancingItem) k).lockInstancing();", ""},
      {"mesh_buffer", "SceneMeshBuffer", "seen.lockMeshBuffer(); seen.unlockMeshBuffer();",
       "((RuxalTez4.SceneMeshBuffer) k).lockMeshBuffer();", ""},
      // The caller keeps the lock across calls while the remover removes the item: the removal
      // waits for the hold to end, and the caller's calls and unlock meet the live item.
      {"multi_model", "SceneInstancingItem",
       "seen.lockInstancing(); seen.setBaseZoom(z); seen.insertStaticInstanceAt(0, m, m);"
       " seen.getStaticInstanceCount(); seen.removeStaticInstanceAt(0); seen.unlockInstancing();",
       "", ""},
      {"mesh_buffer", "SceneMeshBuffer",
       "seen.lockMeshBuffer(); seen.lockInstancing(); seen.getStaticInstanceCount();"
       " seen.unlockInstancing(); seen.unlockMeshBuffer();",
       "", ""},
      // The racing item is the source of instances added to an item whose lock the caller
      // keeps: that hold covers its own item only, the source is looked up under the scene lock.
      {"multi_model", "SceneInstancingItem", "h.addTemporaryInstances(m, m, 1, (RuxalTez4.SceneItem) seen);", "",
       "RuxalTez4.SceneInstancingItem h = (RuxalTez4.SceneInstancingItem) composer.createItemeChildOf(c, \"multi_model\", \"held\");\n"
       "h.lockInstancing();\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.calls);
    const std::string kind = row.kind;
    const std::string cls = std::string("RuxalTez4.") + row.scriptClass;
    const auto ran = RunWithPackage(
        std::string(kSceneProbeSource) +
        "class ComposerProbe { public static native RuxalTez4.SceneComposer composer(); }\n"
        "RuxalTez4.SceneComposition c = (RuxalTez4.SceneComposition) SceneProbe.build(\"<light id=\\\"l\\\"/>\");\n"
        "RuxalTez4.SceneComposer composer = ComposerProbe.composer();\n"
        "RuxalTez4.SceneItem anchor = (RuxalTez4.SceneItem) SceneProbe.find(\"l\");\n" +
        row.before +
        "Thread<int> maker = Thread<int> [c, composer] {\n"
        "  int made = 0;\n"
        "  for (int i = 0; i < 5000; i++) {\n"
        "    RuxalTez4.SceneItem k = composer.createItemeChildOf(c, \"" + kind + "\", \"it\");\n"
        "    if (k != null) made++;\n"
        "    " + row.removal + "\n"
        "    c.removeSpaceChild(c, k);\n"
        "  }\n"
        "  return made;\n"
        "};\n"
        "double* m = new double[9];\n"
        "double* z = new double[3];\n"
        "for (int n = 0; n < 50000; n++) {\n"
        "  z[0] = n;\n"
        "  " + cls + " seen = (" + cls + ") anchor.getSceneItemAs(\"it\");\n"
        "  if (seen != null) {\n"
        "    try { " + row.calls + " } catch (Exception e) { }\n"
        "  }\n"
        "}\n"
        "maker.join();\n"
        "Console.print(\"\" + maker.getReturned() + \" \" + (anchor.getSceneItemAs(\"it\") == null));\n");
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, "5000 1");
  }
}

}  // namespace
}  // namespace sorvath_scene_test
