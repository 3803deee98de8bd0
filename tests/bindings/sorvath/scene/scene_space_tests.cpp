// RuxalTez4.SceneSpace from whole programs: new spaces owned by their script objects, children
// added and removed in order, an object moving between spaces, rings refused, and a space
// leaving its parent's list when its last wrapper goes.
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
            "0111.1.1.1.0.1. space_ignore 1121 1100 111 NullPointerException NullPointerException");
}

TEST(SorvathSceneSpace, RingsAreRefusedAndADroppedSpaceLeavesItsParent) {
  EXPECT_EQ(RunSpaceProgram(
                "RuxalTez4.SceneSpace n = new RuxalTez4.SceneSpace(), inner = new RuxalTez4.SceneSpace();"
                "Console.print(\"\" + n.addChild(n) + n.addChild(inner) + inner.addChild(n) + n.getChildItemCount() + \" \");"
                "inner.addChild(x); Console.print(\"\" + s.getChildItemCount() + inner.getChildItemCount() + \" \");"
                "inner.removeChild(x); inner = null;"
                "Console.print(\"\" + n.getChildItemCount() + \" \");"
                "SceneProbe.drop();"
                "Console.print(\"\" + n.addChild(x) + n.getChildItemCount());"),
            "0101 11 0 00");
}

}  // namespace
}  // namespace sorvath_scene_test
