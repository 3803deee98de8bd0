// RuxalTez4.RenderBuffer on a software renderer, from whole programs: the transformation
// stack, uniforms and features, with every record that would carry an engine address refused.
#include <gtest/gtest.h>

#include <string>

#include "package_run.h"

namespace sorvath_image_test {
namespace {

std::string WithRenderer(const std::string &body) {
  return "RuxalTez4.SoftwareRenderDevice dev = new RuxalTez4.SoftwareRenderDevice();"
         "RuxalTez4.RenderContext rc = dev.newRenderer();"
         "void out(String s) { Console.print(s + \" \"); }"
         "String npe(Exception e) { return e.getClass().toString(); }" +
         body;
}

TEST(SorvathRenderBuffer, TransformationsStackAndNeedTheirRecords) {
  const auto ran = RunWithPackage(WithRenderer(
      "double* m = new double[9]; m[0] = 1; m[4] = 1; m[8] = 1; double* p = new double[3];"
      "out(\"\" + rc.popTransformation() + rc.setMatrixTransformation(m, p) + rc.pushTransformation()"
      "  + rc.popTransformation() + rc.resetTransformation());"
      "rc.setShadingFlag(0x100000004); out(\"\" + (rc.getShadingFlag() == 0x100000004));"
      "try { rc.appendMatrixTransformation(new double[8], p); } catch (Exception e) { out(npe(e)); }"
      "try { rc.appendMatrixTransformation(m, new double[2]); } catch (Exception e) { out(npe(e)); }"));
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "01111 1 NullPointerException NullPointerException ");
}

// Uniform values of image kinds and feature records carry engine addresses: only objects may
// supply them, never script bytes.
TEST(SorvathRenderBuffer, ForgedAddressesAreRefused) {
  const auto ran = RunWithPackage(WithRenderer(
      "long* forged = new long[8]; forged[0] = 0x7FFF12345678;"
      "out(\"\" + rc.setCustomShaderUniform(\"t\", RuxalTez4.RenderBuffer.uniformTexture, forged, 1)"
      "  + rc.setCustomShaderUniform(\"t\", 11, forged, 1) + rc.setCustomShaderUniform(\"t\", 12, forged, 1));"
      "RuxalTez4.Image img = new RuxalTez4.Image(); img.createImage(2, 2, RuxalTez4.Image.formatARGB, 32);"
      "out(\"\" + rc.setCustomShaderUniformImage(\"t\", RuxalTez4.RenderBuffer.uniformFloat, img));"
      // An environment map from bytes, a context set naming a shader not attached, a size without data.
      "out(\"\" + rc.setOptionalFeature(RuxalTez4.RenderBuffer.featureEnvMap, 0, forged, 64)"
      "  + rc.getOptionalFeature(RuxalTez4.RenderBuffer.featureEnvMap, 0, forged, 64));"
      "forged[0] = RuxalTez4.RenderBuffer.optionCustomShader; forged[2] = 0x7FFF12345678;"
      "out(\"\" + rc.setOptionalFeature(RuxalTez4.RenderBuffer.featureContextSet, 0, forged, 64)"
      "  + rc.setOptionalFeature(RuxalTez4.RenderBuffer.featureOffsetBorder, 0, null, 12));"
      "try { rc.setCustomShaderUniform(\"t\", RuxalTez4.RenderBuffer.uniformMatrix3x3, new float[17], 2); }"
      "catch (Exception e) { out(npe(e)); }"
      "try { rc.setCustomShaderUniformImage(\"t\", RuxalTez4.RenderBuffer.uniformTexture, null); }"
      "catch (Exception e) { out(npe(e)); }"));
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "000 0 00 00 NullPointerException NullPointerException ");
}

TEST(SorvathRenderBuffer, PrimitivesNeedTheirVertices) {
  const auto ran = RunWithPackage(WithRenderer(
      "float* v = new float[12]; v[4] = 1; v[9] = 1; v[3] = 1; v[7] = 1; v[11] = 1;"
      "out(\"\" + rc.addIndexedPrimitive(null, 0, RuxalTez4.RenderBuffer.primitiveTriangle, 3, 3, v) + rc.flush());"
      "try { rc.addIndexedPrimitive(null, 0, RuxalTez4.RenderBuffer.primitiveTriangle, 3, 4, v); }"
      "catch (Exception e) { out(npe(e)); }"
      "try { rc.addVertexBuffer(0, null); } catch (Exception e) { out(npe(e)); }"
      // The renderer answers the environment map it keeps, none yet.
      "RuxalTez4.RenderBuffer.EnvMapping env = new RuxalTez4.RenderBuffer.EnvMapping();"
      "out(\"\" + rc.getOptionalFeature(RuxalTez4.RenderBuffer.featureEnvMap, 0, null, 0, env) + (env.image == null));"));
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "11 NullPointerException NullPointerException 11 ");
}

// On a software renderer the environment map set is the one read back, its 3x3 matrix through
// the engine's rows of four. An object without environment mapping leaves the structure alone.
TEST(SorvathRenderBuffer, TheEnvironmentMapSetIsReadBack) {
  const auto ran = RunWithPackage(WithRenderer(
      "RuxalTez4.Image img = new RuxalTez4.Image(); img.createImage(2, 2, RuxalTez4.Image.formatARGB, 32);"
      "RuxalTez4.RenderBuffer.EnvMapping set = new RuxalTez4.RenderBuffer.EnvMapping();"
      "float* m = new float[9]; m[0] = 1; m[1] = 1; m[4] = 1; m[8] = 2;"  // invertible: the engine keeps the inverse
      "set.image = img; set.typeMap = 3; set.matMap = m;"
      "RuxalTez4.RenderBuffer.EnvMapping got = new RuxalTez4.RenderBuffer.EnvMapping();"
      "float* back = new float[9]; got.matMap = back;"
      "out(\"\" + rc.setOptionalFeature(RuxalTez4.RenderBuffer.featureEnvMap, 0, null, 0, set)"
      "  + rc.getOptionalFeature(RuxalTez4.RenderBuffer.featureEnvMap, 0, null, 0, got)"
      "  + (got.image != null) + got.typeMap);"
      "String rows = \"\"; for (int i = 0; i < 9; i++) rows = rows + (int)back[i]; out(rows);"
      "RuxalTez4.VertexBuffer vb = new RuxalTez4.VertexBuffer();"
      "RuxalTez4.RenderBuffer.EnvMapping kept = new RuxalTez4.RenderBuffer.EnvMapping();"
      "kept.typeMap = 7; kept.image = img;"
      "out(\"\" + vb.getOptionalFeature(RuxalTez4.RenderBuffer.featureEnvMap, 0, null, 0, kept) + kept.typeMap"
      "  + (kept.image != null));"));
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1113 110010002 071 ");
}

}  // namespace
}  // namespace sorvath_image_test
