// RuxalTez4.SceneCommon and RuxalTez4.SceneCamera from whole programs: every class path a
// scene object is wrapped under reaches the natives of each of its script bases (the frame's
// casts cross to sibling engine bases), render classes and priorities, and a camera's vectors.
#include <gtest/gtest.h>

#include <string>

#include "tests/bindings/sorvath/image/package_run.h"
#include "tests/bindings/sorvath/scene/scene_probe.h"

namespace sorvath_scene_test {
namespace {

using sorvath_image_test::RunWithPackage;

// Initialising this global runs the registration before the tests start, so the SceneProbe natives
// are there when the first program needs them.
const bool commonProbeRegistered = RegisterSceneProbe();

// Builds a scene from children, runs program inside a script function and returns what it printed.
// children is pasted into a script string literal, so its quotes must still be escaped in the
// script: the C++ text \\\" arrives there as \". program can use cls() for an exception's class
// name and v3() for three doubles joined by commas.
std::string RunCommonProgram(const std::string &children, const std::string &program) {
  const auto ran = RunWithPackage(std::string(kSceneProbeSource) +
                                  "String cls(Exception e) { return e.getClass().toString(); }\n"
                                  "String v3(double* v) { return \"\" + v[0] + \",\" + v[1] + \",\" + v[2]; }\n"
                                  "void body() {\n"
                                  "SceneProbe.build(\"" + children + "\");\n" + program + "\n}\nbody();\n");
  // EXPECT rather than ASSERT, since an ASSERT cannot be used in a function that returns a value.
  // After a failure the output is still returned, and the caller's comparison reports it as well.
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  return ran.out;
}

// Each row: an element of a scene file, the class path its object comes out under, and one
// native of every script base of that class, called on it (an unreachable engine base would
// raise the null exception instead of printing).
TEST(SorvathSceneCommon, EveryClassPathReachesTheNativesOfEachOfItsBases) {
  // The calls print without separators, so printed has to be read in call order. For the model,
  // "o009" is identity o, no children, transparency 0 and item class 9. For the light, "o0012"
  // ends in item class 1 and light type 2. The space's last 0 is its refusal to remove itself as
  // its own child, and the camera's row closes with the top vector 0.,-1.,0.
  struct Row {
    const char *element;
    const char *classPath;
    const char *calls;
    const char *printed;
  } rows[] = {
      {"<model id=\\\"o\\\"/>", "RuxalTez4.SceneCommon",
       "RuxalTez4.SceneCommon o = (RuxalTez4.SceneCommon) p; Console.print(o.getItemIdentity() + o.getChildItemCount()"
       " + o.getItemTransparency() + o.getItemClass());",
       "o009"},
      // Item kinds without a script class of their own come out as common items.
      {"<mesh_editor id=\\\"o\\\"/>", "RuxalTez4.SceneCommon",
       "RuxalTez4.SceneCommon o = (RuxalTez4.SceneCommon) p; Console.print(o.getItemIdentity() + o.getChildItemCount()"
       " + o.getItemTransparency() + o.getItemClass());",
       "o009"},
      {"<multi_instance id=\\\"o\\\"/>", "RuxalTez4.SceneCommon",
       "RuxalTez4.SceneCommon o = (RuxalTez4.SceneCommon) p; Console.print(o.getItemIdentity() + o.getChildItemCount()"
       " + o.getItemTransparency() + o.getItemClass());",
       "o009"},
      {"<space id=\\\"o\\\"/>", "RuxalTez4.SceneSpace",
       "RuxalTez4.SceneSpace o = (RuxalTez4.SceneSpace) p; Console.print(o.getItemIdentity() + o.getChildItemCount()"
       " + o.getItemTransparency() + o.removeChild(o));",
       "o000"},
      {"<camera id=\\\"o\\\"/>", "RuxalTez4.SceneCamera",
       "RuxalTez4.SceneCamera o = (RuxalTez4.SceneCamera) p; Console.print(o.getItemIdentity() + o.getChildItemCount()"
       " + o.getItemTransparency() + o.getItemClass() + v3((double*) o.getCameraTop()));",
       "o0000.,-1.,0."},
      // New sound items and dynamic models answer the common natives with their own classes.
      {"<sound_item id=\\\"o\\\"/>", "RuxalTez4.SceneSoundItem",
       "RuxalTez4.SceneCommon o = (RuxalTez4.SceneCommon) p; Console.print(o.getItemIdentity() + o.getItemClass()"
       " + o.getRenderPriority());",
       "o94"},
      {"<dynamic_model id=\\\"o\\\"/>", "RuxalTez4.SceneDynamicModel",
       "RuxalTez4.SceneCommon o = (RuxalTez4.SceneCommon) p; Console.print(o.getItemIdentity() + o.getItemClass()"
       " + o.getRenderPriority());",
       "o114"},
      {"<light id=\\\"o\\\"/>", "RuxalTez4.SceneLight",
       "RuxalTez4.SceneLight o = (RuxalTez4.SceneLight) p; Console.print(o.getItemIdentity() + o.getChildItemCount()"
       " + o.getItemTransparency() + o.getItemClass() + o.getLightType());",
       "o0012"},
  };
  // Each row builds a scene of its own, so the id o can be used again and one row cannot affect
  // the next.
  for (const Row &row : rows) {
    // The object is held as a SceneParameter first and its class is printed from there, so the
    // path shown is the one it was wrapped under. The row's calls then cast p to the script class
    // they need.
    EXPECT_EQ(RunCommonProgram(row.element,
                               std::string("RuxalTez4.SceneParameter p = SceneProbe.find(\"o\");"
                                           "Console.print(p.getClass().toString() + \" \");") +
                                   row.calls),
              std::string(row.classPath) + " " + row.printed)
        << row.element;
  }
  // The composition itself, and a camera and a light made by scripts (held through a smart
  // holder rather than kept by a composition).
  EXPECT_EQ(RunCommonProgram("",
                             "RuxalTez4.SceneComposition c = (RuxalTez4.SceneComposition) SceneProbe.find(\"\");"
                             "Console.print(c.getClass().toString() + \" \" + c.getChildItemCount() + c.isPlayingComposition()"
                             "  + (c.getComposition() != null) + \" \");"
                             "RuxalTez4.SceneCamera k = new RuxalTez4.SceneCamera();"
                             "RuxalTez4.SceneLight l = new RuxalTez4.SceneLight();"
                             "Console.print(\"\" + k.getItemClass() + k.getItemTransparency() + k.getParameterCount()"
                             "  + l.getItemClass() + l.getItemTransparency() + l.getRenderPriority());"),
            "RuxalTez4.SceneComposition 001 0027104");
}

// Values are cut to 32 bits, and only then is an item class checked against its range. One outside
// it is ignored without an exception, so the class set before stays.
TEST(SorvathSceneCommon, ItemClassesStayInTheTableAndPrioritiesIn32Bits) {
  // Classes 22 and -1 leave 21 in place. 4294967296 + 3 is 2 to the power 32 plus 3, whose low 32
  // bits are 3, a valid class. Priorities have no such range: -1 reads back as 4294967295, because
  // the value is unsigned, and 4294967296 + 7 becomes 7. After the drop the script still holds m,
  // but the engine item behind it is gone, so the call raises.
  EXPECT_EQ(RunCommonProgram(
                "<model id=\\\"m\\\"/><camera id=\\\"k\\\"/>",
                "RuxalTez4.SceneCommon m = (RuxalTez4.SceneCommon) SceneProbe.find(\"m\");"
                "RuxalTez4.SceneCommon k = (RuxalTez4.SceneCommon) SceneProbe.find(\"k\");"
                "Console.print(\"\" + m.getItemClass() + \",\" + m.getRenderPriority() + \",\" + k.getItemClass() + \" \");"
                "m.setItemClass(2); Console.print(\"\" + m.getItemClass() + \" \");"
                "m.setItemClass(21); m.setItemClass(22); m.setItemClass(-1); Console.print(\"\" + m.getItemClass() + \" \");"
                "m.setItemClass(4294967296 + 3); Console.print(\"\" + m.getItemClass() + \" \");"
                "m.setRenderPriority(-1); Console.print(\"\" + m.getRenderPriority() + \" \");"
                "m.setRenderPriority(4294967296 + 7); Console.print(\"\" + m.getRenderPriority() + \" \");"
                "SceneProbe.drop();"
                "try { m.getItemClass(); } catch (Exception e) { Console.print(cls(e)); }"),
            "9,4,0 2 21 3 4294967295 7 NullPointerException");
}

// Getters return copies, so changing a returned vector does nothing until it is passed to the
// setter. Camera position and item position are one value under two names.
TEST(SorvathSceneCamera, ANewCameraLooksAlongZAndItsVectorsAreCopies) {
  // n is made by the script and k belongs to the built scene. "0411" is n's item class 0, priority
  // 4, visible 1 and no parent space. Writing 5 into t leaves the target at 0.,0.,1. until
  // setCameraTarget stores it. The position set on k as a camera is read back as an item, and then
  // the other way round. An array of two doubles raises like null, and the top vector keeps
  // 1.,0.,0. After the drop k raises, while n still answers 5.,0.,1. because it was never part of
  // the scene.
  EXPECT_EQ(RunCommonProgram(
                "<camera id=\\\"k\\\"/>",
                "RuxalTez4.SceneCamera n = new RuxalTez4.SceneCamera();"
                "Console.print(v3((double*) n.getCameraPosition()) + \" \" + v3((double*) n.getCameraTarget()) + \" \""
                "  + v3((double*) n.getCameraTop()) + \" \" + n.getItemClass() + n.getRenderPriority() + n.getVisibleParameter()"
                "  + (n.getParentSpaceItem() == null) + \" \");"
                "double* t = (double*) n.getCameraTarget(); t[0] = 5.0;"
                "Console.print(v3((double*) n.getCameraTarget()) + \" \"); n.setCameraTarget(t);"
                "Console.print(v3((double*) n.getCameraTarget()) + \" \");"
                "RuxalTez4.SceneCamera k = (RuxalTez4.SceneCamera) SceneProbe.find(\"k\");"
                "double* p = new double[3]; p[0] = 1.0; p[1] = 2.0; p[2] = 3.0; k.setCameraPosition(p);"
                "Console.print(v3((double*) k.getItemPosition()) + \" \");"
                "p[2] = -4.0; k.setItemPositioin(p); Console.print(v3((double*) k.getCameraPosition()) + \" \");"
                "double* up = new double[3]; up[0] = 1.0; k.setCameraTop(up); Console.print(v3((double*) k.getCameraTop()) + \" \");"
                "try { k.setCameraTop(new double[2]); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "try { k.setCameraPosition(null); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "Console.print(v3((double*) k.getCameraTop()) + \" \");"
                "SceneProbe.drop();"
                "try { k.getCameraTop(); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "Console.print(v3((double*) n.getCameraTarget()));"),
            "0.,0.,0. 0.,0.,1. 0.,-1.,0. 0411 0.,0.,1. 5.,0.,1. 1.,2.,3. 1.,2.,-4. 1.,0.,0. NullPointerException "
            "NullPointerException 1.,0.,0. NullPointerException 5.,0.,1.");
}

}  // namespace
}  // namespace sorvath_scene_test
