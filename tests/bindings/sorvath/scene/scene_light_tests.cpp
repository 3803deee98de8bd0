// RuxalTez4.SceneLight from whole programs: a new light's settings, the record the renderer
// receives (kind code, scaled ambient colour, spot cosines) as the setters leave it, the shadow
// parameters moved byte for byte, and types outside the six refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "scene3d/composer/serializer/s3d_light_serializer.h"
#include "tests/bindings/sorvath/image/package_run.h"
#include "tests/bindings/sorvath/scene/scene_probe.h"

namespace sorvath_scene_test {
namespace {

using sorvath_image_test::RunWithPackage;
using Light = MovenaGL::S3DSceneComposer::LightSerializer;

// Each test hands RunLightProgram a script fragment, then checks the text it printed or, through
// ProbeLight, the engine light it left in the probe's composition. That composition outlives the
// run and is built anew by the next one, so the native record has to be read after the run it
// belongs to and before another. The constant exists for its initialiser, which registers the
// probe during static initialisation, before a test body runs a script.
const bool lightProbeRegistered = RegisterSceneProbe();

// Wraps the fragment in body(), where `l` is a freshly built light and cls and v3 are at hand to
// print an exception's class and a vector. Only a newline and a brace follow the fragment, so it
// must end in a complete statement. Setters from an earlier call don't carry over.
std::string RunLightProgram(const std::string &program) {
  const auto ran = RunWithPackage(std::string(kSceneProbeSource) +
                                  "String cls(Exception e) { return e.getClass().toString(); }\n"
                                  "String v3(double* v) { return \"\" + v[0] + \",\" + v[1] + \",\" + v[2]; }\n"
                                  "void body() {\n"
                                  "SceneProbe.build(\"<light id=\\\"l\\\"/>\");\n"
                                  "RuxalTez4.SceneLight l = (RuxalTez4.SceneLight) SceneProbe.find(\"l\");\n" +
                                  program + "\n}\nbody();\n");
  // A failed run is reported but doesn't stop the caller: gtest's ASSERT macros need a function
  // that returns void.
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  return ran.out;
}

// The light of the probe's composition, as the program left it.
Light *ProbeLight() { return dynamic_cast<Light *>(ProbeItem("l")); }

TEST(SorvathSceneLight, ANewLightHasTheComposersSettings) {
  // Some values are printed without separators: 141 is item class 1, render priority 4 and visible
  // 1, and the closing 21 is type 2 and item class 1 of the light built from markup. Word 3 of the
  // shadow parameters is read through a float pointer, hence 0.01.
  EXPECT_EQ(RunLightProgram(
                "RuxalTez4.SceneLight n = new RuxalTez4.SceneLight();"
                "Console.print(\"\" + n.getLightType() + \" \" + ((uint*) n.getLightColor())[0] + \" \" + n.getLightBrightness()"
                "  + \" \" + n.getAttenuationPower() + \" \" + n.getLightAngle() + \" \" + n.getLightGradation() + \" \""
                "  + n.IsEnabledShadowMapping() + \" \" + v3((double*) n.getLightDirection()) + \" \");"
                "Console.print(\"\" + n.getItemClass() + n.getRenderPriority() + n.getVisibleParameter() + \" \");"
                "uint* p = new uint[18]; n.getShadowMappingParam(p); float* f = (float*) (void*) p;"
                "Console.print(\"\" + p[0] + \" \" + p[1] + \" \" + f[3] + \" \" + p[12] + \" \");"
                "Console.print(\"\" + l.getLightType() + l.getItemClass());"),
            "2 16777215 0. 1. 30. 30. 0 0.,0.,0. 141 1 1024 0.01 0 21");
}

TEST(SorvathSceneLight, SettersKeepTheRenderRecordInStep) {
  // The rows name what each step leaves in the record the scene hands the renderer.
  EXPECT_EQ(RunLightProgram("l.setLightAngle(60.0); Console.print(\"\" + l.getLightAngle());"), "60.");
  const Light *light = ProbeLight();
  ASSERT_NE(light, nullptr);
  EXPECT_FLOAT_EQ(light->entry_.fpAngle, 0.5f);
  // The gradation is stored as a difference of cosines, from angle minus gradation to the angle
  // itself: cos(60 - 30) - cos(60) = 0.8660254 - 0.5. The default gradation of 30 applies here.
  EXPECT_EQ(light->entry_.fpGradation, 0.3660254180431366f);

  // A gradation wider than the angle stops at the axis: 60 - 90 counts as 0, giving cos(0) -
  // cos(60) = 0.5. An unclamped -30 would give 0.366 again.
  RunLightProgram("l.setLightAngle(60.0); l.setLightGradation(90.0);");
  EXPECT_FLOAT_EQ(ProbeLight()->entry_.fpAngle, 0.5f);
  EXPECT_FLOAT_EQ(ProbeLight()->entry_.fpGradation, 0.5f);
  // The gradation alone leaves the cosine of the angle as it was: 0 on a new light.
  RunLightProgram("l.setLightGradation(10.0);");
  EXPECT_EQ(ProbeLight()->entry_.fpAngle, 0.0f);
  // The difference comes from the angle setting, 30 on a new light, and not from the stored
  // cosine, which is still 0.
  EXPECT_FLOAT_EQ(ProbeLight()->entry_.fpGradation, static_cast<float>(std::cos(20 * M_PI / 180) - std::cos(30 * M_PI / 180)));

  struct Row {
    const char *name;
    const char *program;
    // The record's code differs from the script's type number: 0, 2, 3, 4 and 5 become 1, 2, 4, 6
    // and 8, and enabled shadows set the top bit.
    uint32_t typeLight;
    // Half brightness truncates each byte, so 0xFF gives 127.5 and is stored as 0x7F. Rows that
    // set no colour expect 0, although the getter of a new light reports 0xFFFFFF.
    uint32_t rgbColor;
  } rows[] = {
      {"ambient at half brightness scales each byte",
       "l.setLightType(0); l.setLightBrightness(0.5); uint* c = new uint[1]; c[0] = 0x00FF8040; l.setLightColor(c);", 1,
       0x007F4020},
      {"ambient at full brightness or more passes the colour",
       "l.setLightType(0); l.setLightBrightness(3.0); uint* c = new uint[1]; c[0] = 0x00FF8040; l.setLightColor(c);", 1,
       0x00FF8040},
      {"ambient at a negative brightness passes black",
       "l.setLightType(0); uint* c = new uint[1]; c[0] = 0x00FF8040; l.setLightColor(c); l.setLightBrightness(-1.0);", 1,
       0},
      {"a directional light passes its colour whatever the brightness",
       "l.setLightType(2); l.setLightBrightness(0.25); uint* c = new uint[1]; c[0] = 0x01FF8040; l.setLightColor(c);", 2,
       0x01FF8040},
      {"a type change does not rescale a set colour",
       "uint* c = new uint[1]; c[0] = 0x00FF8040; l.setLightColor(c); l.setLightBrightness(0.5); l.setLightType(0);", 1,
       0x00FF8040},
      {"the reverse change keeps the scaled colour, a later brightness too",
       "l.setLightType(0); l.setLightBrightness(0.5); uint* c = new uint[1]; c[0] = 0x00FF8040; l.setLightColor(c);"
       "l.setLightType(2); l.setLightBrightness(1.0);", 2, 0x007F4020},
      {"a spot light with shadows", "l.setLightType(4); l.enableShadowMapping(true);", 0x80000006u, 0},
      {"then a point light keeps the shadows",
       "l.setLightType(4); l.enableShadowMapping(true); l.setLightType(3);", 0x80000004u, 0},
      {"types outside the six change nothing",
       "l.setLightType(5); l.setLightType(6); l.setLightType(-1); l.setLightType(4294967296 + 7);"
       "Console.print(\"\" + l.getLightType());",
       8, 0},
  };
  for (const Row &row : rows) {
    const std::string out = RunLightProgram(row.program);
    // Looked up again for each row, because the run has just built a new composition.
    const Light *lit = ProbeLight();
    ASSERT_NE(lit, nullptr) << row.name;
    EXPECT_EQ(lit->entry_.typeLight, row.typeLight) << row.name;
    EXPECT_EQ(lit->entry_.rgbColor, row.rgbColor) << row.name;
    // Code 8 singles out the row that prints its type: after the refused 6, -1 and 2^32 + 7 the
    // getter must still say 5. Another row expecting 8 would have to print 5 as well.
    if (row.typeLight == 8) {
      EXPECT_EQ(out, "5") << row.name;
    }
  }
}

TEST(SorvathSceneLight, PositionDirectionAndShadowRecordMoveAsTheyAre) {
  // 0.1 returns as 0.100000001 because the direction passes through single precision, while 1.5
  // and -2 are exact in it. Shadow word 0 reads back as 1 though 0 was passed; words 1 and 12
  // return as given. Arrays that are too short (16 of 18 words, 2 of 3 doubles) raise the same
  // exception as null, and the position printed afterwards shows that the refused call wrote
  // nothing. After drop() the script still holds `l`, but a call on it throws.
  EXPECT_EQ(RunLightProgram(
                "double* d = new double[3]; d[0] = 0.1; d[2] = 1.0; l.setLightDirection(d);"
                "Console.print(v3((double*) l.getLightDirection()) + \" \");"
                "double* p = new double[3]; p[0] = 1.5; p[1] = -2.0; l.setLightPosition(p);"
                "Console.print(v3((double*) l.getLightPosition()) + \" \" + v3((double*) l.getItemPosition()) + \" \");"
                "uint* s = new uint[18]; s[0] = 0; s[1] = 256; s[12] = 3; l.setShadowMappingParam(s);"
                "uint* back = new uint[18]; l.getShadowMappingParam(back);"
                "Console.print(\"\" + back[0] + \",\" + back[1] + \",\" + back[12] + \" \");"
                "l.setAttenuationPower(2.5); Console.print(\"\" + l.getAttenuationPower() + \" \");"
                "try { l.getShadowMappingParam(new uint[16]); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "try { l.setLightPosition(new double[2]); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "try { l.setLightColor(null); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "Console.print(v3((double*) l.getLightPosition()) + \" \");"
                "SceneProbe.drop();"
                "try { l.getLightType(); } catch (Exception e) { Console.print(cls(e)); }"),
            "0.100000001,0.,1. 1.5,-2.,0. 1.5,-2.,0. 1,256,3 2.5 NullPointerException NullPointerException "
            "NullPointerException 1.5,-2.,0. NullPointerException");
}

}  // namespace
}  // namespace sorvath_scene_test
