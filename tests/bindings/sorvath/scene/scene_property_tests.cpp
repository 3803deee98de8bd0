// RuxalTez4.SceneProperty and RuxalTez4.SceneController from whole programs over a composition
// read from scene text: the common parameter table, ranges and categories, sequencers made,
// found and removed, owners of controllers, and objects that the engine destroyed.
#include <gtest/gtest.h>

#include <string>

#include "tests/bindings/sorvath/image/package_run.h"
#include "tests/bindings/sorvath/scene/scene_probe.h"

namespace sorvath_scene_test {
namespace {

using sorvath_image_test::RunWithPackage;

// Runs during static initialization, so the natives are linked before gtest starts the first
// program.
const bool propertyProbeRegistered = RegisterSceneProbe();

// Puts the SceneProbe declaration and the cls helper, which names an exception's class, in front
// of the program and returns what it printed.
std::string RunPropertyProgram(const std::string &program) {
  const auto ran = RunWithPackage(std::string(kSceneProbeSource) +
                                  "String cls(Exception e) { return e.getClass().toString(); }\n" + program);
  // A non-fatal check: a program that fails still returns its partial output, so the caller's
  // comparison shows how far it got, next to the error text.
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  return ran.out;
}

// Booleans print as 1 or 0 and run into the next value. In "10.,1." the leading 1 is the success
// of the range call for parameter 3, followed by 0. and 1. as its limits; "00.,0." is the failure
// for parameter 0, which also overwrites both limits with zero.
TEST(SorvathSceneProperty, AnItemDescribesTheCommonTableAndItsCategories) {
  // An index of n or -1 gives type -1, attributes 0 and an empty id, hence "-10[]" twice. Name
  // lookup is case-sensitive: "transparency" finds 3, "Transparency" gives -1. A 4-byte array
  // cannot hold a double, so the range call throws. Calling setItemIdentity without an argument
  // clears the identity. The last two values show that a space has its own table: its parameter 17
  // is space_ignore, where the model has item_class.
  EXPECT_EQ(RunPropertyProgram(
                "SceneProbe.build(\"<model id=\\\"m\\\"/>\");"
                "RuxalTez4.SceneItem m = (RuxalTez4.SceneItem) SceneProbe.find(\"m\");"
                "Console.print(m.getParameterID(0) + \" \" + m.getParameterType(0) + \" \" + m.getParameterID(17) + \" \""
                "  + m.getParameterFriendlyName(0) + \" \" + m.findParameterID(\"transparency\") + \" \""
                "  + m.findParameterID(\"Transparency\") + \" \" + m.getParameterCategoryName(0) + \"[\""
                "  + m.getParameterCategoryName(1) + \"] \");"
                "double* lo = new double[1]; double* hi = new double[1];"
                "Console.print(\"\" + m.getParameterScalarRange(3, lo, hi) + lo[0] + \",\" + hi[0] + \" \""
                "  + m.getParameterScalarRange(0, lo, hi) + lo[0] + \",\" + hi[0] + \" \");"
                "long n = m.getParameterCount();"
                "Console.print(\"\" + m.getParameterType(n) + m.getParameterAttributes(n) + \"[\" + m.getParameterID(n)"
                "  + \"]\" + m.getParameterType(-1) + m.getParameterAttributes(-1) + \"[\" + m.getParameterID(-1) + \"] \""
                "  + m.getParameterAttributes(3) + \" \");"
                "try { m.getParameterScalarRange(3, lo, new byte[4]); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "Console.print(m.getItemIdentity() + \" \"); m.setItemIdentity(); Console.print(\"[\" + m.getItemIdentity() + \"] \");"
                "RuxalTez4.SceneParameter whole = SceneProbe.find(\"\");"
                "RuxalTez4.SceneProperty space = (RuxalTez4.SceneProperty) whole;"
                "Console.print(space.getParameterCategoryName(1) + \" \" + space.getParameterID(17));"
),
            "position 1 item_class 位置 3 -1 基本設定[] 10.,1. 00.,0. -10[]-10[] 64 NullPointerException m [] レイヤード描画 space_ignore");
}

// Two wrappers, s and again, stand for one engine sequencer: the key frame inserted through one is
// counted through the other, and after the removal both throw.
TEST(SorvathSceneProperty, SequencersAreMadeByTypeFoundAgainAndDieWithTheirRemoval) {
  // Parameter 0 has no sequencer until one is created, so the first value is 1. The new sequencers
  // report interpolation methods 3 and 2 for parameters 0 and 3. In "111" the first digit is the
  // key-frame count, the other two say that creating at the parameter count and at -1 gives null.
  // Removing at -1 is accepted without an exception. The drop at the end destroys the model as
  // well, so m throws too.
  EXPECT_EQ(RunPropertyProgram(
                "SceneProbe.build(\"<model id=\\\"m\\\"/>\");"
                "RuxalTez4.SceneItem m = (RuxalTez4.SceneItem) SceneProbe.find(\"m\");"
                "Console.print(\"\" + (m.getParameterSequencer(0) == null) + \" \");"
                "RuxalTez4.SceneSequencer s = m.createParameterSequencer(0);"
                "Console.print(\"\" + s.getInterpolateMethod() + \" \" + m.createParameterSequencer(3).getInterpolateMethod() + \" \");"
                "RuxalTez4.SceneSequencer again = m.getParameterSequencer(0); again.insertKeyFrame(0, new int[4]);"
                "Console.print(\"\" + s.getKeyFrameCount() + (m.createParameterSequencer(m.getParameterCount()) == null)"
                "  + (m.createParameterSequencer(-1) == null) + \" \");"
                "m.removeParameterSequencer(0); m.removeParameterSequencer(-1);"
                "Console.print(\"\" + (m.getParameterSequencer(0) == null) + \" \");"
                "try { s.getKeyFrameCount(); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "try { again.getScalarParameter(0); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "Console.print(\"\" + (m.getPoseLibraryChain() == null) + \" \");"
                "SceneProbe.drop();"
                "try { m.getParameterCount(); } catch (Exception e) { Console.print(cls(e)); }"),
            "1 3 2 111 1 NullPointerException NullPointerException 0 NullPointerException");
}

// Items without a model buffer of their own, spaces and the composition look poses up in the
// composer's shared library; an object of no composition has none.
TEST(SorvathSceneProperty, ObjectsWithoutAModelShareTheComposersPoseLibrary) {
  // The pose is added through the composition only. The light and the space then each count 1 and
  // the dynamic model names it "walk", which gives "11walk" and shows that all four reach the same
  // library. The camera is made by the script and belongs to no composition, so its chain is null.
  EXPECT_EQ(RunPropertyProgram(
                "RuxalTez4.SceneParameter whole = SceneProbe.build(\"<light id=\\\"l\\\"/><space id=\\\"s\\\"/>"
                "<dynamic_model id=\\\"d\\\"/>\");"
                "RuxalTez4.SceneProperty w = (RuxalTez4.SceneProperty) whole;"
                "RuxalTez4.SceneProperty l = (RuxalTez4.SceneProperty) SceneProbe.find(\"l\");"
                "RuxalTez4.SceneProperty s = (RuxalTez4.SceneProperty) SceneProbe.find(\"s\");"
                "RuxalTez4.SceneProperty d = (RuxalTez4.SceneProperty) SceneProbe.find(\"d\");"
                "w.getPoseLibraryChain().addPoseAs(\"walk\", new RuxalTez4.ModelPose());"
                "Console.print(\"\" + l.getPoseLibraryChain().getPoseCount() + s.getPoseLibraryChain().getPoseCount()"
                "  + d.getPoseLibraryChain().getPoseIdentityAt(0) + \" \");"
                "RuxalTez4.SceneProperty alone = (RuxalTez4.SceneProperty)(Object) new RuxalTez4.SceneCamera();"
                "Console.print(\"\" + (alone.getPoseLibraryChain() == null));"),
            "11walk 1");
}

// Each getOwnerItem call makes a new wrapper, so a == b prints 0 although both stand for model m.
// The owner's class prints as SceneItem, the general item class.
TEST(SorvathSceneController, OwnersGoOutAsItemsAndOnlyControllersAnswer) {
  // In "01" the controller is not in edit mode, and isParameterValidation accepts even the index
  // 999. The cast of an item to SceneController stands outside the try block, so it has to
  // succeed; the exception comes from the call, where the native finds no controller behind the
  // wrapper. After the drop, the controller and its owner both throw.
  EXPECT_EQ(RunPropertyProgram(
                "SceneProbe.build(\"<model id=\\\"m\\\"><controllers><depth_func id=\\\"d\\\"/></controllers></model>\");"
                "RuxalTez4.SceneController c = (RuxalTez4.SceneController) SceneProbe.controller(\"m\", 0);"
                "RuxalTez4.SceneItem a = c.getOwnerItem(), b = c.getOwnerItem();"
                "Console.print(c.getItemIdentity() + \" \" + a.getItemIdentity() + \" \" + (a == b) + a.getClass().toString() + \" \""
                "  + c.isEditMode() + c.isParameterValidation(999) + \" \");"
                "RuxalTez4.SceneController wrong = (RuxalTez4.SceneController)(Object) a;"
                "try { wrong.getOwnerItem(); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "SceneProbe.drop();"
                "try { c.isEditMode(); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "try { a.getItemIdentity(); } catch (Exception e) { Console.print(cls(e)); }"),
            "d m 0RuxalTez4.SceneItem 01 NullPointerException NullPointerException NullPointerException");
}

}  // namespace
}  // namespace sorvath_scene_test
