// RuxalTez4.SceneSpace from whole programs: new spaces owned by their script objects, children
// added and removed, an object moving among the spaces of its own composition only, and rings
// refused.
#include <gtest/gtest.h>

#include <string>

#include "tests/bindings/sorvath/image/package_run.h"
#include "tests/bindings/sorvath/scene/scene_probe.h"

namespace sorvath_scene_test {
namespace {

using sorvath_image_test::RunWithPackage;

const bool spaceProbeRegistered = RegisterSceneProbe();

std::string RunSpaceProgram(const std::string &program) {
  const auto ran = RunWithPackage(std::string(kSceneProbeSource) +
                                  "String cls(Exception e) { return e.getClass().toString(); }\n"
                                  "void body() {\n"
                                  "SceneProbe.build(\"<space id=\\\"s\\\"><children><model id=\\\"x\\\"/><model id=\\\"y\\\"/>"
                                  "</children></space>\");\n"
                                  "RuxalTez4.SceneSpace s = (RuxalTez4.SceneSpace) SceneProbe.find(\"s\");\n"
                                  "RuxalTez4.SceneItem x = (RuxalTez4.SceneItem) SceneProbe.find(\"x\");\n" +
                                  program + "\n}\nbody();\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  return ran.out;
}

TEST(SorvathSceneSpace, ANewSpaceIsEmptyAndChildrenKeepTheirOrder) {
  EXPECT_EQ(RunSpaceProgram(
                "RuxalTez4.SceneSpace n = new RuxalTez4.SceneSpace();"
                "double* z = (double*) n.getItemZoom(); double* r = (double*) n.getItemRotation();"
                "Console.print(\"\" + n.getChildItemCount() + (n.getComposition() == null) + (n.getParentSpaceItem() == null)"
                "  + z[0] + z[1] + z[2] + r[0] + r[1] + r[4] + \" \" + n.getParameterID(17) + \" \");"
                "Console.print(\"\" + n.addChild(x) + n.addChild(x) + n.getChildItemCount() + s.getChildItemCount() + \" \");"
                "Console.print(\"\" + n.removeChild(x) + n.getChildItemCount() + n.removeChild(x) + n.removeChild(x) + \" \");"
                "Console.print(\"\" + n.addChild((RuxalTez4.SceneItem) SceneProbe.find(\"\")) + n.getChildItemCount() + n.removeChild((RuxalTez4.SceneItem) SceneProbe.find(\"\")) + \" \");"
                "try { n.addChild(null); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "try { n.removeChild(null); } catch (Exception e) { Console.print(cls(e)); }"),
            "0111.1.1.1.0.1. space_ignore 0002 0000 000 NullPointerException NullPointerException");
}

TEST(SorvathSceneSpace, ObjectsMoveOnlyAmongTheSpacesOfTheirComposition) {
  // A space a script made belongs to no composition: it takes nothing in and goes nowhere, so
  // no list of it outlives what a composition destroys.
  EXPECT_EQ(RunSpaceProgram(
                "RuxalTez4.SceneSpace n = new RuxalTez4.SceneSpace();"
                "RuxalTez4.SceneSpace root = (RuxalTez4.SceneSpace) SceneProbe.find(\"\");"
                "Console.print(\"\" + n.addChild(x) + s.addChild(n) + n.addChild(n) + \" \");"
                "Console.print(\"\" + root.addChild(x) + s.getChildItemCount() + s.addChild(x) + s.getChildItemCount() + \" \");"
                "Console.print(\"\" + s.addChild(root) + \" \");"
                "SceneProbe.drop();"
                "Console.print(\"\" + n.getChildItemCount());"),
            "000 1112 0 0");
}

}  // namespace
}  // namespace sorvath_scene_test
