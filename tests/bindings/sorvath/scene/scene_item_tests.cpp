// RuxalTez4.SceneItem from whole programs over a composition read from scene text: rotation,
// zoom and matrix kept consistent, transparency and colours, children of spaces, lookups by
// id path, controller lists, and wrappers of objects the engine destroyed.
#include <gtest/gtest.h>

#include <string>

#include "tests/bindings/sorvath/image/package_run.h"
#include "tests/bindings/sorvath/scene/scene_probe.h"

namespace sorvath_scene_test {
namespace {

using sorvath_image_test::RunWithPackage;

// Runs script programs over a scene with one space s and five children, and compares the printed
// text with one expected string. The scene constant opens body() and looks up s, x and z;
// RunItemProgram adds the printing helpers before it and the test's statements after it, then
// closes and calls body(). Each program builds its scene afresh, so a test may change or drop it
// freely. Floating-point values print with their point, as in "3.", and booleans as 1 or 0.
const bool itemProbeRegistered = RegisterSceneProbe();

// Leaves body() open on purpose: the closing brace and the call come from RunItemProgram, so this
// text can't be used alone. The model z carries three controllers, the middle one without an id.
const char *kItemScene =
    "void body() {\n"
    "SceneProbe.build(\"<space id=\\\"s\\\"><children><space id=\\\"a\\\"/><space id=\\\"b\\\"/><model id=\\\"x\\\"/>"
    "<model id=\\\"y\\\"/><model id=\\\"z\\\"><controllers><depth_func id=\\\"d1\\\"/><depth_func/>"
    "<depth_func id=\\\"d3\\\"/></controllers></model></children></space>\");\n"
    "RuxalTez4.SceneItem s = (RuxalTez4.SceneItem) SceneProbe.find(\"s\");\n"
    "RuxalTez4.SceneItem x = (RuxalTez4.SceneItem) SceneProbe.find(\"x\");\n"
    "RuxalTez4.SceneItem z = (RuxalTez4.SceneItem) SceneProbe.find(\"z\");\n";

std::string RunItemProgram(const std::string &program) {
  const auto ran = RunWithPackage(std::string(kSceneProbeSource) +
                                  "String cls(Exception e) { return e.getClass().toString(); }\n"
                                  "String m9(double* m) { String t = \"\"; for (int i = 0; i < 9; i++) t = t + m[i] + \",\"; return t; }\n" +
                                  kItemScene + program + "\n}\nbody();\n");
  // Not fatal, so the partial output is still returned and compared.
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  return ran.out;
}

TEST(SorvathSceneItem, RotationZoomAndMatrixStayConsistent) {
  // The matrix is the rotation with each column scaled by its zoom: column 0 is (0, 1, 0), and a
  // zoom of 2 turns entry 3 into 2. Setting a matrix splits it again by column length, here 3, 0
  // and 4. Columns 0 and 2 are divided by their lengths, but column 1 has length zero and keeps
  // the earlier direction (-1, 0, 0) instead of being divided by zero; the composed matrix still
  // comes back as 3, 0, 4 on the diagonal. Arrays shorter than nine or three numbers throw.
  EXPECT_EQ(RunItemProgram(
                "double* r = new double[9]; r[1] = -1.0; r[3] = 1.0; r[8] = 1.0; x.setItemRotation(r);"
                "double* zoom = new double[3]; zoom[0] = 2.0; zoom[1] = 1.0; zoom[2] = 1.0; x.setItemZoom(zoom);"
                "double* m = new double[9]; double* p = new double[3];"
                "x.getGlobalTransformation(m, p); Console.print(m9(m) + \" \" + m9((double*) x.getItemRotation()) + \" \");"
                "double* k = new double[9]; k[0] = 3.0; k[4] = 0.0; k[8] = 4.0; k[1] = 0.0; x.setItemMatrix(k);"
                "double* zz = (double*) x.getItemZoom(); Console.print(\"\" + zz[0] + \",\" + zz[1] + \",\" + zz[2] + \" \");"
                "Console.print(m9((double*) x.getItemRotation()) + \" \");"
                "x.getGlobalTransformation(m, p); Console.print(m9(m) + \" \");"
                "p[0] = 1.5; x.setItemPositioin(p); Console.print(\"\" + ((double*) x.getItemPosition())[0] + \" \");"
                "try { x.setItemMatrix(new double[8]); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "try { x.getGlobalTransformation(new double[9], new double[2]); } catch (Exception e) { Console.print(cls(e)); }"),
            "0.,-1.,0.,2.,0.,0.,0.,0.,1., 0.,-1.,0.,1.,0.,0.,0.,0.,1., 3.,0.,4. 1.,-1.,0.,0.,0.,0.,0.,0.,1., "
            "3.,0.,0.,0.,0.,0.,0.,0.,4., 1.5 NullPointerException NullPointerException");
}

TEST(SorvathSceneItem, TransparencyAndColoursReadTheFrame) {
  // The item's own colour 16777215 is 0xFFFFFF, while the global one is 0xFFFFFFFF, with the top
  // byte filled as well. Transparency is read on a scale where 1.0 is 256, so 0.5 gives 128. The
  // closing 100 is visible, then hidden, then boolean parameter 6 as false.
  EXPECT_EQ(RunItemProgram(
                "uint* c = (uint*) x.getItemColorEffect(); Console.print(\"\" + c[0] + \",\" + c[1] + \" \");"
                "uint* g = new uint[2]; x.getGlobalColorEffect(g); Console.print(\"\" + g[0] + \",\" + g[1] + \" \");"
                "x.setScalarParameter(3, 0.5); Console.print(\"\" + x.getItemTransparency() + \" \");"
                "x.setScalarParameter(3, 1.0); Console.print(\"\" + x.getItemTransparency() + \" \");"
                "Console.print(\"\" + x.getVisibleParameter()); x.setVisibleParameter(false);"
                "Console.print(\"\" + x.getVisibleParameter() + x.getBooleanParameter(6));"),
            "16777215,0 4294967295,0 128 256 100");
}

TEST(SorvathSceneItem, ChildrenCountSpacesFirstAndPathsReachInside) {
  // The children are a, b, x, y and z, so indexes 0, 2 and 4 print axz, while -1 and 5 give null.
  // In 014-1 the model x has no children and null at 0, z is found at index 4 in s, and x doesn't
  // contain s. The path \y asked of x reaches its sibling. In 001 the first 0 shows that two
  // getComposition calls return different wrapper objects, so == can't be used to compare
  // compositions.
  EXPECT_EQ(RunItemProgram(
                "Console.print(\"\" + s.getChildItemCount() + s.getChildItemAt(0).getItemIdentity() + s.getChildItemAt(2).getItemIdentity()"
                "  + s.getChildItemAt(4).getItemIdentity() + (s.getChildItemAt(-1) == null) + (s.getChildItemAt(5) == null) + \" \");"
                "Console.print(\"\" + x.getChildItemCount() + (x.getChildItemAt(0) == null) + s.findChildItem(z) + x.findChildItem(s) + \" \");"
                "Console.print(x.getParentSpaceItem().getItemIdentity() + \" \" + x.getSceneItemAs(\"\\\\y\").getItemIdentity()"
                "  + (x.getSceneItemAs(\"nowhere\") == null) + \" \" + x.getComposition().getClass().toString() + \" \""
                "  + (x.getComposition() == x.getComposition()) + x.isEditMode() + (x.getComposer() != null) + \" \");"
                "try { s.findChildItem(null); } catch (Exception e) { Console.print(cls(e)); }"),
            "5axz11 014-1 s y1 RuxalTez4.SceneComposition 001 NullPointerException");
}

TEST(SorvathSceneItem, ControllersAreFoundAndRemovedAndTheirWrappersGoNull) {
  // 321-12 reads as count 3, d3 at 2, the controller without an id at 1, D3 at -1 because ids are
  // case-sensitive, and the controller object at 2. Removals out of range or by an unknown id
  // return 0 and leave the count at 3. After the removal at 0 the others move down, so [] is now
  // first. The variable first was taken before that removal, and using it afterwards throws, just
  // as x does once the scene is dropped.
  EXPECT_EQ(RunItemProgram(
                "RuxalTez4.SceneController first = z.getControllerAt(0);"
                "Console.print(\"\" + z.getControllerCount() + z.findControllerID(\"d3\") + z.findControllerID(\"\")"
                "  + z.findControllerID(\"D3\") + z.findController(z.getControllerAs(\"d3\")) + \" \");"
                "Console.print(\"\" + z.removeControllerAt(3) + z.removeControllerAt(-1) + z.removeControllerAs(\"none\") + z.getControllerCount() + \" \");"
                "Console.print(\"\" + z.removeControllerAt(0) + \"[\" + z.getControllerAt(0).getItemIdentity() + \"]\" + z.getControllerCount() + \" \");"
                "try { first.getOwnerItem(); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "Console.print(\"\" + z.removeControllerAs(\"d3\") + z.getControllerCount() + \" \");"
                "try { z.findController(null); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "SceneProbe.drop();"
                "try { x.getItemRotation(); } catch (Exception e) { Console.print(cls(e)); }"),
            "321-12 0003 1[]2 NullPointerException 11 NullPointerException NullPointerException");
}

}  // namespace
}  // namespace sorvath_scene_test
