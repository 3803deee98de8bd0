// RuxalTez4.SceneComposition from whole programs: the play state through play, pause, restart,
// stop and finish, the null exception once the composition is gone, removals at once and at
// the next update (no list keeping what went), the script object kept with it, and the scene
// settings and render resources it hands a scene.
#include <gtest/gtest.h>

#include <string>

#include "tests/bindings/sorvath/image/package_run.h"
#include "tests/bindings/sorvath/scene/scene_probe.h"

namespace sorvath_scene_test {
namespace {

using sorvath_image_test::RunWithPackage;

// Runs small script programs against a composition built from scene text and compares what each
// prints with one expected string, so a result is identified by its place in the print order.
// RunCompositionProgram joins the probe's script classes, two printing helpers and a test's
// statements into one source, with the composition already in the variable c. Probe() is the state
// that script and C++ share: the natives added here take the composition from it to carry out
// queued removals or count them. The registrations are namespace-scope initializers, so they are
// done before a test starts its program. Booleans print as 1 and 0.
const bool compositionProbeRegistered = RegisterSceneProbe();

// The probe composition's next update, as far as removals go, and its queue's length.
void ProbeCommit(Sorvath::LContext &) {
  if (Probe().composition != nullptr) Probe().composition->CommitChanges();
}
// Gives -1 when the probe has no composition, so a script can tell that from an empty queue, which
// gives 0.
void ProbePending(Sorvath::LContext &context) {
  context.SetResultInteger(Probe().composition != nullptr
                               ? static_cast<int64_t>(Probe().composition->GetPendingRemovalCount())
                               : -1);
}
// The entry names are the script class and method joined by an underscore, so they must change
// together with the declarations in kProbeUpdateSource. The array is static so that the entries
// outlive this initializer, while each link object ends with its turn of the loop.
const bool commitRegistered = [] {
  static Sorvath::LNativeFuncEntry natives[] = {
      {U"ProbeUpdate_commit", &ProbeCommit, nullptr},
      {U"ProbeUpdate_pending", &ProbePending, nullptr},
  };
  for (Sorvath::LNativeFuncEntry &entry : natives) Sorvath::LNativeFuncRegistration link(entry);
  return true;
}();
// Box gives the script-object test an instance with a field, so that it can check both identity
// and content after a round trip through the composition.
const char *kProbeUpdateSource =
    "class ProbeUpdate {\n"
    "  public static native void commit();\n"
    "  public static native long pending();\n"
    "}\n"
    "class Box { public long v; }\n";

// The children text lands inside a script string literal, so its quotes must reach the script
// still escaped; that is why the scene constants carry a backslash as well as a quote. The program
// runs inside body(), after c is set. The ids helper prints each child as its id in brackets, in
// list order, so a child without an id still shows as [] and a child listed twice shows twice.
std::string RunCompositionProgram(const std::string &children, const std::string &program) {
  const auto ran = RunWithPackage(std::string(kSceneProbeSource) + kProbeUpdateSource +
                                  "String cls(Exception e) { return e.getClass().toString(); }\n"
                                  "String ids(RuxalTez4.SceneItem s) { String t = \"\";"
                                  "  for (int i = 0; i < s.getChildItemCount(); i++) t = t + \"[\" + s.getChildItemAt(i).getItemIdentity() + \"]\";"
                                  "  return t; }\n"
                                  "void body() {\n"
                                  "RuxalTez4.SceneComposition c = (RuxalTez4.SceneComposition) SceneProbe.build(\"" +
                                  children + "\");\n" + program + "\n}\nbody();\n");
  // A failed program is reported with its errors and the output is still returned, so the caller's
  // comparison also shows how far the program got.
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  return ran.out;
}

// Three spaces directly under the composition: s with x, y and a child without an id, t empty, and
// a with a single child without an id. Children without an id can't be looked up by name, so the
// tests reach them by index.
const char *kRemovalScene =
    "<space id=\\\"s\\\"><children><model id=\\\"x\\\"/><model id=\\\"y\\\"/><model id=\\\"\\\"/></children></space>"
    "<space id=\\\"t\\\"/><space id=\\\"a\\\"><children><model id=\\\"\\\"/></children></space>";
const char *kRemovalFinds =
    "RuxalTez4.SceneSpace s = (RuxalTez4.SceneSpace) SceneProbe.find(\"s\");"
    "RuxalTez4.SceneSpace t = (RuxalTez4.SceneSpace) SceneProbe.find(\"t\");"
    "RuxalTez4.SceneSpace a = (RuxalTez4.SceneSpace) SceneProbe.find(\"a\");"
    "RuxalTez4.SceneItem x = (RuxalTez4.SceneItem) SceneProbe.find(\"x\");"
    "RuxalTez4.SceneItem y = (RuxalTez4.SceneItem) SceneProbe.find(\"y\");";

TEST(SorvathSceneComposition, RemovingAtOnceDestroysAndLeavesNoListHoldingTheObject) {
  // The digits in 11102 read: a lists one child, t lists one (the same object), the removal of a
  // returns 1, t then lists none, and the composition keeps two of its three spaces. Before that,
  // [y][][y][y] is s with y at both ends followed by t with y, and 1[] shows one removal clearing
  // all three entries. The two exceptions come from x and m, whose script variables still exist
  // but whose scene objects are gone.
  EXPECT_EQ(RunCompositionProgram(
                kRemovalScene,
                std::string(kRemovalFinds) +
                    "Console.print(ids(s) + \" \" + c.removeSpaceChild(s, x) + ids(s) + \" \");"
                    "try { x.getItemRotation(); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                    // y listed twice in s and once in t (adding elsewhere leaves it listed in s):
                    // removed, it leaves all three entries.
                    "s.addChild(y); t.addChild(y); Console.print(ids(s) + ids(t) + \" \");"
                    "Console.print(\"\" + c.removeSpaceChild(t, y) + ids(s) + ids(t) + \" \");"
                    // s's owned child (no id), removed through it.
                    "RuxalTez4.SceneItem o = s.getChildItemAt(0);"
                    "Console.print(\"\" + c.removeSpaceChild(s, o) + s.getChildItemCount() + \" \");"
                    // a's owned child added to t goes with a, and leaves both lists.
                    "RuxalTez4.SceneItem m = a.getChildItemAt(0); t.addChild(m);"
                    "Console.print(\"\" + a.getChildItemCount() + t.getChildItemCount() + c.removeSpaceChild(c, a)"
                    "  + t.getChildItemCount() + c.getChildItemCount() + \" \");"
                    "try { m.getItemRotation(); } catch (Exception e) { Console.print(cls(e) + \" \"); }"),
            "[x][y][] 1[y][] NullPointerException [y][][y][y] 1[] 10 11102 NullPointerException ");
}

TEST(SorvathSceneComposition, RemovalsRefuseWhatTheTreeDoesNotHold) {
  // The space n is new and was never put into the composition. It is refused both as the parent
  // and as the thing to remove, giving 00 with s unchanged, and the delayed form queues nothing
  // for it, so pending stays 0. A null argument throws instead of returning 0, and the last
  // listing of s shows that the three throwing calls removed nothing.
  EXPECT_EQ(RunCompositionProgram(
                kRemovalScene,
                std::string(kRemovalFinds) +
                    "RuxalTez4.SceneSpace n = new RuxalTez4.SceneSpace();"
                    "Console.print(\"\" + c.removeSpaceChild(n, x) + c.removeSpaceChild(s, n) + ids(s) + \" \");"
                    "c.postDelayRemoveItem(n, x); Console.print(\"\" + ProbeUpdate.pending() + \" \");"
                    // Named with the wrong space: x still leaves the space really holding it.
                    "Console.print(\"\" + c.removeSpaceChild(t, x) + ids(s) + \" \");"
                    "try { c.removeSpaceChild(null, y); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                    "try { c.removeSpaceChild(s, null); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                    "try { c.postDelayRemoveItem(s, null); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                    "Console.print(ids(s));"),
            "00[x][y][] 0 1[y][] NullPointerException NullPointerException NullPointerException [y][]");
}

TEST(SorvathSceneComposition, DelayedRemovalsWaitForTheUpdateAndKeepTheObjectAlive) {
  // Three requests give a queue of 2, because asking twice for x queues it once, and s still lists
  // x until the commit. The commit takes out only what was queued: the y added in between stays,
  // so s reads [y][][y]. Lookups of x and t then give null, yet both variables still answer (the
  // 00), since the removed objects live on until the probe drops the composition.
  EXPECT_EQ(RunCompositionProgram(
                kRemovalScene,
                std::string(kRemovalFinds) +
                    "c.postDelayRemoveItem(s, x); c.postDelayRemoveItem(s, x); c.postDelayRemoveItem(c, t);"
                    "Console.print(\"\" + ProbeUpdate.pending() + ids(s) + \" \");"
                    "s.addChild(y); ProbeUpdate.commit();"
                    "Console.print(\"\" + ProbeUpdate.pending() + ids(s) + (c.getSceneItemAs(\"x\") == null)"
                    "  + (c.getSceneItemAs(\"t\") == null) + \" \" + x.getItemTransparency() + t.getChildItemCount() + \" \");"
                    "SceneProbe.drop();"
                    "try { x.getItemTransparency(); } catch (Exception e) { Console.print(cls(e)); }"),
            "2[x][y][] 0[y][][y]11 00 NullPointerException");
}

TEST(SorvathSceneComposition, KeepsOneScriptObjectAndNullLeavesIt) {
  // In 17 the 1 is the identity check and the 7 is the field of the same Box. Setting null throws
  // and leaves the earlier object in place. Before the string is read back, first and back are
  // cleared, so the script has no variable left that refers to the stored objects. A second
  // wrapper found with SceneProbe.find returns the same string, so the object belongs to the
  // composition and not to one wrapper.
  EXPECT_EQ(RunCompositionProgram(
                "",
                "Console.print(\"\" + (c.getUserObject() == null) + \" \");"
                "Box first = new Box(); first.v = 7; c.setUserObject(first);"
                "Box back = (Box) c.getUserObject(); Console.print(\"\" + (back == first) + back.v + \" \");"
                "try { c.setUserObject(null); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "Console.print(\"\" + (c.getUserObject() == first) + \" \");"
                "c.setUserObject(\"second\"); first = null; back = null;"
                "Console.print(c.getUserObject().toString() + \" \");"
                "RuxalTez4.SceneComposition again = (RuxalTez4.SceneComposition) SceneProbe.find(\"\");"
                "Console.print(again.getUserObject().toString() + \" \");"
                "SceneProbe.drop();"
                "try { c.getUserObject(); } catch (Exception e) { Console.print(cls(e)); }"),
            "1 17 NullPointerException 1 second second NullPointerException");
}

TEST(SorvathSceneComposition, HandsItsSceneSettingsAndRenderResourcesToAScene) {
  // Halving the width from 1280 to 640 at the same height must halve projection entries 0 and 3
  // and leave entry 1 alone; doubling is exact in floating point, so == is a fair test. The main
  // camera is set just before the second call, so the fourth 1 shows that applying the parameters
  // clears it. A negative width is accepted without an exception, while a size array of one
  // element throws. The camera k has no scene until prepareToRender hands one over, and then the
  // composition has one too.
  EXPECT_EQ(RunCompositionProgram(
                "<camera id=\\\"k\\\"/><light id=\\\"l\\\"/>",
                "RuxalTez4.SceneSprite scene = new RuxalTez4.SceneSprite();"
                "int* size = new int[2]; size[0] = 1280; size[1] = 720; c.applySceneParameters(scene, size);"
                "float* full = (float*) scene.getProjection();"
                "size[0] = 640; size[1] = 720; scene.setMainCamera(SceneProbe.find(\"k\")); c.applySceneParameters(scene, size);"
                "float* half = (float*) scene.getProjection();"
                "Console.print(\"\" + (half[0] * 2.0 == full[0]) + (half[1] == full[1]) + (half[3] * 2.0 == full[3])"
                "  + (scene.getMainCamera() == null) + \" \");"
                "size[0] = -5; c.applySceneParameters(scene, size);"
                "try { c.applySceneParameters(scene, new int[1]); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "try { c.applySceneParameters(null, size); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "RuxalTez4.SoftwareRenderDevice dev = new RuxalTez4.SoftwareRenderDevice();"
                "RuxalTez4.SceneItem k = (RuxalTez4.SceneItem) SceneProbe.find(\"k\");"
                "Console.print(\"\" + (k.getScene() == null) + \" \");"
                "c.prepareToRender(dev, scene, 3);"
                "Console.print(\"\" + (k.getScene() != null) + (c.getScene() != null) + \" \");"
                "try { c.prepareToRender(null, scene, 0); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "try { c.prepareToRender(dev, null, 0); } catch (Exception e) { Console.print(cls(e)); }"),
            "1111 NullPointerException NullPointerException 1 11 NullPointerException NullPointerException");
}

TEST(SorvathSceneComposition, PausesNestAndPlayStopAndFinishResetThem) {
  // The whole source is assembled here because state() has to be declared ahead of body(). Its
  // three digits are playing, paused and finished. Two pauses need two restarts: after the first
  // restart it still reads 110, after the second 100. The play that follows pause and stop needs
  // no restart, so stopping drops the pause count, and playing after a finish clears the finished
  // digit. Near the end a single restart undoes a single pause, so the pause made while stopped
  // has left nothing behind.
  const auto ran = RunWithPackage(
      std::string(kSceneProbeSource) +
      "String cls(Exception e) { return e.getClass().toString(); }\n"
      "String state(RuxalTez4.SceneComposition c) {\n"
      "  return \"\" + c.isPlayingComposition() + c.isPausedComposition() + c.isCompositionFinished() + \" \";\n"
      "}\n"
      "void body() {\n"
      "  RuxalTez4.SceneComposition c = (RuxalTez4.SceneComposition) SceneProbe.build(\"<model id=\\\"m\\\"/>\");\n"
      "  Console.print(state(c) + c.getCurrentPlayingFrame() + c.isEditMode() + \" \");\n"
      "  c.initializeItems(); c.playComposition(); Console.print(state(c));\n"
      "  c.pauseCompositoin(); c.pauseCompositoin(); c.restartComposition(); Console.print(state(c));\n"
      "  c.restartComposition(); Console.print(state(c));\n"
      "  c.pauseCompositoin(); c.stopCompositoin(); Console.print(state(c));\n"
      "  c.playComposition(); c.finishComposition(); Console.print(state(c));\n"
      "  c.postTimelineFrame(40.0); c.playComposition(); Console.print(state(c));\n"
      // Paused while stopped it does not count as paused; a restart plays it, stopped or not.
      "  c.stopCompositoin(); c.pauseCompositoin(); Console.print(state(c));\n"
      "  c.restartComposition(); Console.print(state(c));\n"
      "  c.stopCompositoin(); c.restartComposition(); Console.print(state(c));\n"
      "  c.pauseCompositoin(); Console.print(state(c)); c.restartComposition(); Console.print(state(c));\n"
      "  SceneProbe.drop();\n"
      "  try { c.playComposition(); } catch (Exception e) { Console.print(cls(e)); }\n"
      "}\n"
      "body();\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // The second token, 0.0, is two values: the current frame, printed as "0." because a
  // floating-point number keeps its point, and then edit mode as 0.
  EXPECT_EQ(ran.out, "000 0.0 100 110 100 000 001 100 000 100 100 110 100 NullPointerException");
}

}  // namespace
}  // namespace sorvath_scene_test
