/*
 * Checks, mostly to the exact byte, the colours that the software shader computes for a vertex.
 * SetLights sorts the lights into vector, positional and ambient data, and ComputeVertexColors
 * then writes two colours per vertex: a base holding the diffuse and ambient part, and an add
 * colour holding specular light, the material's add and fog. Factors count 256 as full while
 * colour bytes end at 255, and products are shifted right by 8, so white lit by white gives (255 x
 * 255) >> 8 = 254. Lights, fog and surface must be set before the colours are computed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/movenagl/render/software/s3d_rendering_shader.h"

namespace {

using MovenaGL::Light;
using MovenaGL::S3DRenderingShader;
using MovenaGL::SurfaceAttribute;

// Lighting on, white base, no add, no emission, ambient level 0, full diffusion.
SurfaceAttribute ShaderLitSurface() {
  SurfaceAttribute s = MovenaGL::DefaultSurfaceAttribute();
  // This value turns lighting on and 0 turns it off. Tests OR further bits into it, so it has to
  // be in place before they do.
  s.flagsShading = 2;
  s.colorBase = {0xFFFFFF, 0};
  s.colorShade = {0, 0};
  s.nAmbient = 0;
  s.nDiffusion = 256;
  s.nSpecular = 0;
  s.nTransparency = 0;
  s.nDeepness = 0;
  return s;
}

Light ShaderLight(uint32_t kind, uint32_t rgb, float brightness) {
  // Everything not passed in starts at zero, including position, direction, angle and gradation.
  // Tests set just the fields their kind of light needs.
  Light light{};
  light.typeLight = kind;
  light.rgbColor = rgb;
  light.fpBrightness = brightness;
  return light;
}

// One vertex at (0, 0, 1) whose normal faces the eye.
struct ShaderVertex {
  // The eye looks along +z, so a normal of -1 faces it and a light whose direction is +1 strikes
  // the front.
  MovenaGL::MGLVector4 normal{0, 0, -1, 0};
  MovenaGL::MGLVector4 position{0, 0, 1, 0};
};

// Unlit, the given vertex colours combine with the material's colours as OpenGL draws them
// (keeping their alpha bytes); with the material's default colours they come through unchanged.
TEST(RenderingShader, LightingOffCombinesVertexColoursWithTheMaterialAsOpenGLDoes) {
  // Base is given base x mul, and add is given add x mul plus the material's add, each product
  // divided by 255 and rounded. For green in the first row, 0x22 x 0x34 / 255 = 6.93 gives 7, and
  // 0x55 x 0x34 / 255 = 17.3 gives 0x11, which with 0x43 makes 0x54. The alpha bytes 0x80 and 0x7F
  // pass through.
  struct Row {
    const char *name;
    uint32_t mul, add, expectedBase, expectedAdd;
  } rows[] = {
      {"coloured material", 0x123456, 0x654321, 0x80010711, 0x7F6A5443},
      {"default material", 0xFFFFFF, 0, 0x80112233, 0x7F445566},
  };
  for (const Row &row : rows) {
    S3DRenderingShader shader;
    SurfaceAttribute surface = ShaderLitSurface();
    surface.flagsShading = 0;
    surface.colorBase = {row.mul, row.add};
    const uint32_t given[2] = {0x80112233, 0x7F445566};
    uint32_t pairs[2] = {0, 0};
    ShaderVertex v;
    shader.ComputeVertexColors(pairs, surface, &v.normal, &v.position, given, 1);
    EXPECT_EQ(pairs[0], row.expectedBase) << row.name;
    EXPECT_EQ(pairs[1], row.expectedAdd) << row.name;
  }
}

TEST(RenderingShader, LightTables) {
  S3DRenderingShader shader;
  Light lights[4] = {ShaderLight(MovenaGL::lightTypeVector, 0x00C8C8C8, 2.0f),
                     ShaderLight(MovenaGL::lightTypeAmbient, 0x00010203, 1.0f),
                     ShaderLight(MovenaGL::lightTypeVector, 0x00C8C8C8, std::numeric_limits<float>::quiet_NaN()),
                     ShaderLight(MovenaGL::lightTypeAmbientMul, 0x00FFFFFF, 1.0f)};
  // A length other than 1 shows that the table stores a normalised direction: 5 becomes 1.
  lights[0].vecDirection[2] = 5;
  shader.SetLights(lights, 4);
  // Both vector lights get an entry, even the one whose brightness is not a number; that one
  // merely ends up black.
  ASSERT_EQ(shader.VectorTable().size(), 2u);
  EXPECT_EQ(shader.VectorTable()[0].red, 256) << "200 x 2 is limited to 256";
  EXPECT_FLOAT_EQ(shader.VectorTable()[0].direction[2], 1.0f);
  EXPECT_EQ(shader.VectorTable()[1].red, 0) << "a brightness that is not finite counts as 0";
  EXPECT_EQ(shader.Ambient()[0], 1) << "red";
  EXPECT_EQ(shader.Ambient()[2], 3) << "blue";
  EXPECT_TRUE(shader.PositionalTable().empty()) << "multiplying ambient is ignored";
}

// The light sits at z = 0.5 and the vertex at z = 1, so the distance is 0.5 and the light points
// straight at the vertex, giving a cosine of 1. Each expected byte is the light's colour, 100,
// times its factor, cut to a whole number, then multiplied by 255 and shifted right by 8. For the
// fog light, 100 x 1.414 gives 141 and (255 x 141) >> 8 = 140.
TEST(RenderingShader, PositionalLights) {
  struct ShaderRow {
    const char *name;
    uint32_t kind;
    float brightness, power, angle, gradation;
    uint32_t expectedBase;  // blue byte of base
  } rows[] = {
      // Distance 0.5, power 2: att 4 becomes sqrt(4) = 2; colour 100 x 2 = 200; (255 x 200) >> 8.
      {"point light reduced to 2", MovenaGL::lightTypePoint, 1.0f, 2.0f, 0, 0, 199},
      {"spot exactly on its cone limit", MovenaGL::lightTypeSpot, 1.0f, 0.0f, 1.0f, 0.5f, 0},
      // Inside the cone by 0.5 with gradation 1: half of min(att, 1), colour 50.
      {"spot inside the soft edge", MovenaGL::lightTypeSpot, 1.0f, 0.0f, 0.5f, 1.0f, 49},
      // A fog light's factor is 1 / brightness: 1 / 0.5 = 2, reduced to sqrt(2).
      {"fog light", MovenaGL::lightTypeFog, 0.5f, 0.0f, 0, 0, 140},
      {"fog light of brightness 0", MovenaGL::lightTypeFog, 0.0f, 0.0f, 0, 0, 0},
  };
  for (const ShaderRow &row : rows) {
    S3DRenderingShader shader;
    Light light = ShaderLight(row.kind, 0x00646464, row.brightness);
    light.vecPosition[2] = 0.5f;
    light.vecDirection[2] = 1.0f;
    light.fpAttenuationPower = row.power;
    // The angle is compared as a cosine, not as degrees: 1.0 puts the vertex exactly on the limit,
    // and 0.5 leaves it inside by 0.5.
    light.fpAngle = row.angle;
    light.fpGradation = row.gradation;
    shader.SetLights(&light, 1);
    ShaderVertex v;
    uint32_t pairs[2];
    shader.ComputeVertexColors(pairs, ShaderLitSurface(), &v.normal, &v.position, nullptr, 1);
    EXPECT_EQ(pairs[0] & 0xFF, row.expectedBase) << row.name;
  }
  // A spot that looks past the vertex takes nothing from the light beside it.
  Light lights[2] = {ShaderLight(MovenaGL::lightTypePoint, 0x00646464, 1.0f),
                     ShaderLight(MovenaGL::lightTypeSpot, 0x00646464, 1.0f)};
  for (Light &light : lights) {
    light.vecPosition[2] = 0.5f;
    light.vecDirection[2] = 1.0f;
  }
  lights[0].fpAttenuationPower = 2.0f;
  // No cosine reaches 1.5, so the vertex is outside by 0.5. Without a lower limit of 0 the spot's
  // share would be negative and would darken the point light's 199.
  lights[1].fpAngle = 1.5f;
  lights[1].fpGradation = 1.0f;
  S3DRenderingShader shader;
  shader.SetLights(lights, 2);
  ShaderVertex v;
  uint32_t pairs[2];
  shader.ComputeVertexColors(pairs, ShaderLitSurface(), &v.normal, &v.position, nullptr, 1);
  EXPECT_EQ(pairs[0] & 0xFF, 199u);
}

// Diffusion is off, so the light can show only in the add colour. With a factor of 256 its 0x80
// arrives whole as 128; with 0 nothing is added.
TEST(RenderingShader, SpecularOnlyWithAFactor) {
  for (int32_t specular : {0, 256}) {
    S3DRenderingShader shader;
    // A light shining straight at the vertex along the view ray reflects back into the eye.
    Light light = ShaderLight(MovenaGL::lightTypeVector, 0x00808080, 1.0f);
    light.vecDirection[2] = 1.0f;
    shader.SetLights(&light, 1);
    SurfaceAttribute surface = ShaderLitSurface();
    surface.nSpecular = specular;
    surface.nDiffusion = 0;
    ShaderVertex v;
    uint32_t pairs[2];
    shader.ComputeVertexColors(pairs, surface, &v.normal, &v.position, nullptr, 1);
    EXPECT_EQ(pairs[1] & 0xFF, specular == 0 ? 0u : 128u) << "specular " << specular;
  }
}

// Which side of a surface a light reaches: a single-sided surface only from the front; a
// double-sided one also from behind when its normal faces away from the eye.
TEST(RenderingShader, FacingOfSingleAndDoubleSidedSurfaces) {
  struct Row {
    const char *name;
    bool singleSided;
    float normalZ, lightZ;
    uint32_t expectedBase;  // blue byte of base
  } rows[] = {
      {"single-sided, lit from the front", true, -1.0f, 1.0f, 254},
      {"single-sided, normal away from the light", true, 1.0f, 1.0f, 0},
      {"double-sided, normal away from the eye", false, 1.0f, 1.0f, 254},
      {"double-sided facing the eye, lit from behind", false, -1.0f, -1.0f, 0},
  };
  for (const Row &row : rows) {
    S3DRenderingShader shader;
    Light light = ShaderLight(MovenaGL::lightTypeVector, 0x00FFFFFF, 1.0f);
    light.vecDirection[2] = row.lightZ;
    shader.SetLights(&light, 1);
    SurfaceAttribute surface = ShaderLitSurface();
    // This bit marks the surface as single-sided. Without it, a normal that faces away from the
    // eye is treated as if turned round, so the third row is lit although the second, with the
    // same directions, is dark.
    if (row.singleSided) surface.flagsShading |= 0x10000;
    ShaderVertex v;
    v.normal.z = row.normalZ;
    uint32_t pairs[2];
    shader.ComputeVertexColors(pairs, surface, &v.normal, &v.position, nullptr, 1);
    EXPECT_EQ(pairs[0] & 0xFF, row.expectedBase) << row.name;
  }
}

// White ambient light: a surface's ambient level is then its ambient light.
void LightWhiteAmbient(S3DRenderingShader &shader) {
  // Together with an ambient level of 256 this passes the surface's base colour through unchanged,
  // so the opacity and fog results can be worked out from the material alone.
  MovenaGL::Light ambient{};
  ambient.typeLight = MovenaGL::lightTypeAmbient;
  ambient.rgbColor = 0x00FFFFFF;
  shader.SetLights(&ambient, 1);
}

TEST(RenderingShader, OpacityAndFog) {
  ShaderVertex v;
  {
    S3DRenderingShader shader;
    LightWhiteAmbient(shader);
    SurfaceAttribute surface = ShaderLitSurface();
    surface.nAmbient = 256;
    surface.colorBase = {0x00404040, 0x00303030};
    surface.nTransparency = 256;
    uint32_t pairs[2];
    shader.ComputeVertexColors(pairs, surface, &v.normal, &v.position, nullptr, 1);
    EXPECT_EQ(pairs[0], 0xFFFFFFFFu) << "invisible: the base lets everything through";
    EXPECT_EQ(pairs[1], 0u);
    // With this bit set, full transparency no longer clears the add colour. The bit stays set for
    // the edge factor case that follows.
    surface.flagsShading |= 0x1000;
    shader.ComputeVertexColors(pairs, surface, &v.normal, &v.position, nullptr, 1);
    EXPECT_EQ(pairs[1], 0x00303030u) << "a textured surface's transparency is not applied here";
    surface.nTransparency = 0;
    surface.nDeepness = 128;
    shader.ComputeVertexColors(pairs, surface, &v.normal, &v.position, nullptr, 1);
    // Alpha is 256 - 129 = 127, or 0x7F. Each base channel is (64 x 129) >> 8 = 32 plus the same
    // 127, making 159 or 0x9F, and the add is (48 x 129) >> 8 = 24, or 0x18.
    EXPECT_EQ(pairs[0], 0x7F9F9F9Fu) << "seen face-on, an edge factor of 128 leaves opacity 129";
    EXPECT_EQ(pairs[1], 0x00181818u);
  }
  {
    S3DRenderingShader shader;
    LightWhiteAmbient(shader);
    // The range runs from 0 to 2, so the vertex at z = 1 lies halfway. The base is only dimmed,
    // 200 to 100, while the fog's colour comes in through the add: (160 x 128 + 32 x 128) >> 8 =
    // 96.
    shader.SetFog(0x00A0A0A0, 0.0f, 2.0f);
    shader.EnableFog(true);
    SurfaceAttribute surface = ShaderLitSurface();
    surface.nAmbient = 256;
    surface.colorBase = {0x00C8C8C8, 0x00202020};
    uint32_t pairs[2];
    shader.ComputeVertexColors(pairs, surface, &v.normal, &v.position, nullptr, 1);
    EXPECT_EQ(pairs[0], 0x00646464u) << "t = 0.5: w = 128 halves the base";
    EXPECT_EQ(pairs[1], 0x00606060u) << "add is the average of the fog (160) and the add (32)";
    // At z = 3 the vertex is beyond the end of the range, so the fog weight stops at full: no base
    // remains and the add is the plain fog colour.
    MovenaGL::MGLVector4 far{0, 0, 3, 0};
    shader.ComputeVertexColors(pairs, surface, &v.normal, &far, nullptr, 1);
    EXPECT_EQ(pairs[0], 0u);
    EXPECT_EQ(pairs[1], 0x00A0A0A0u);
    // Both limits become 0, which leaves a range of no length. The base then comes through without
    // fog.
    shader.SetFog(0x00A0A0A0, std::nanf(""), std::numeric_limits<float>::infinity());
    shader.ComputeVertexColors(pairs, surface, &v.normal, &v.position, nullptr, 1);
    EXPECT_EQ(pairs[0], 0x00C8C8C8u) << "fog values that are not finite count as 0";
  }
}

}  // namespace
