// RuxalTez4.SceneSpace from whole programs: new spaces owned by their script objects, children
// added and removed, any object joining any space and leaving them all when it goes, and rings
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
            "0111.1.1.1.0.1. space_ignore 1122 1100 111 NullPointerException NullPointerException");
}

// Spaces, items, lights and cameras a script made join a composition's spaces, and its items
// join a space a script made; an item added to another space stays listed in the first until
// it is removed there (x ends up in s, n and the root), and whichever owner goes first takes
// its object out of every space listing it.
TEST(SorvathSceneSpace, AnyObjectJoinsAnySpaceAndLeavesItWhenItGoes) {
  EXPECT_EQ(RunSpaceProgram(
                "RuxalTez4.SceneSpace n = new RuxalTez4.SceneSpace();"
                "RuxalTez4.SceneSpace root = (RuxalTez4.SceneSpace) SceneProbe.find(\"\");"
                "Console.print(\"\" + n.addChild(x) + s.addChild(n) + n.addChild(n) + s.addChild(root) + \" \");"
                "Console.print(\"\" + root.addChild(x) + n.getChildItemCount() + s.getChildItemCount() + \" \");"
                "RuxalTez4.SceneLight l = new RuxalTez4.SceneLight(); RuxalTez4.SceneCamera k = new RuxalTez4.SceneCamera();"
                "Console.print(\"\" + s.addChild(l) + s.addChild(k) + s.addChild(l) + s.getChildItemCount()"
                "  + (l.getParentSpaceItem() != null) + \" \");"
                "l = null; k = null;"
                "Console.print(\"\" + s.getChildItemCount() + \" \");"
                "n.addChild(x);"
                "SceneProbe.drop();"
                "Console.print(\"\" + n.getChildItemCount() + (n.getParentSpaceItem() == null));"),
            "1100 113 11161 3 01");
}

// A space listed by two spaces has two parents: a ring through either is refused, and once it
// is taken out of one, that one may go under it.
TEST(SorvathSceneSpace, RingsThroughAnyParentAreRefused) {
  EXPECT_EQ(RunSpaceProgram(
                "RuxalTez4.SceneSpace n = new RuxalTez4.SceneSpace(), m = new RuxalTez4.SceneSpace();"
                "Console.print(\"\" + n.addChild(m) + s.addChild(m) + m.addChild(n) + n.getChildItemCount()"
                "  + s.getChildItemCount() + \" \");"
                // m follows s: taking it out of n detaches no link of n's, so the answer is false.
                "Console.print(\"\" + n.removeChild(m) + n.getChildItemCount() + m.addChild(n));"),
            "11013 001");
}

}  // namespace
}  // namespace sorvath_scene_test
