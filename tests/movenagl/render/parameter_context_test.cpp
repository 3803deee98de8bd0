/*
 * Drives the render parameter context through RecordingContext and reads its state back. The tests
 * cover the transformation stack with its saved context set, lights and shadow maps, viewport
 * clipping, optional features, environment maps, stereo targets and buffer copies. Several of them
 * finish with CopyRenderParametersTo, which must rebuild the same state in a second context from
 * what the first one keeps. Return codes carry meaning throughout: 0 is success, 1 answers a
 * request such as popping an empty stack, 3 refuses a bad argument and -1 an unsupported feature.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "tests/movenagl/render/recording_context.h"

namespace {

using MovenaGL::Light;
using MovenaGL::MGLAffine;
using MovenaGL::MGLRect;
using MovenaGL::OptionalContextSet;
using render_test::RecordingContext;

// Gives the image a 32-bit ARGB buffer of the wanted size and returns the same pointer; the caller
// keeps ownership.
MovenaGL::MGLImage *MakeParameterImage(MovenaGL::MGLImage *image, uint32_t width, uint32_t height) {
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = width;
  info.height = height;
  image->CreateBuffer(&info, 0, 1, 0);
  return image;
}

TEST(RenderParameterContext, FreshState) {
  RecordingContext context;
  float screen[3];
  // Zero differs from the expected 1.0, so the checks below also prove that both values were
  // written.
  double zScale = 0, aspect = 0;
  context.GetProjectionScreen(screen, &zScale, &aspect);
  EXPECT_EQ(screen[0], 320);
  EXPECT_EQ(screen[1], 240);
  EXPECT_EQ(screen[2], 512);
  EXPECT_EQ(zScale, 1.0);
  EXPECT_EQ(aspect, 1.0);
  EXPECT_EQ(context.GetParallax(), 0.0);
  EXPECT_EQ(context.CurrentParallaxView(), -1);
  EXPECT_EQ(context.GetShadingFlag(), 0x402u);
  EXPECT_EQ(context.GetPaintFlags(), 0x10u);
  EXPECT_EQ(context.AmbientMultiplier(), 0x00FFFFFFu);
  EXPECT_EQ(context.GetRenderDeviceObject(), nullptr);
  EXPECT_EQ(context.AttachRenderDevice(nullptr), 1);
  EXPECT_EQ(context.SetCustomShaderUniform(L"x", 0, nullptr, 0), 1);
  // The whole-state copy hands the z range over.
  RecordingContext other;
  context.CopyRenderParametersTo(&other);
  EXPECT_EQ(other.zNear, 0.1);
  EXPECT_EQ(other.zFar, 3000.0);
  // Both interfaces reach one implementation.
  MovenaGL::S3DRenderBufferInterface *buffer = &context;
  buffer->SetShadingFlag(0x77);
  EXPECT_EQ(context.GetShadingFlag(), 0x77u);
  EXPECT_TRUE(context.IsKindOf(BSL_RUNTIME_CLASS(MovenaGL::S3DRenderBufferInterface)));
  // The expected address is that of the interface part, not of the whole object: with several
  // bases the two can differ, and a cast that returned the wrong one would break calls made
  // through it.
  EXPECT_EQ(context.DynamicCast(BSL_RUNTIME_CLASS(MovenaGL::S3DRenderBufferInterface)), static_cast<void *>(buffer));
}

TEST(RenderParameterContext, TransformationStackSavesTheContextSet) {
  MGLAffine affine{};
  {
    RecordingContext context;
    EXPECT_EQ(context.PopTransformation(), 1);
    // An empty stack is reported with 1, yet the identity is still written: the affine was zeroed
    // before, so the ones in a11 and a22 come from this call.
    EXPECT_EQ(context.CurrentAffine(&affine), 1);
    EXPECT_EQ(affine.a11, 1);
    EXPECT_EQ(affine.a22, 1);
  }
  {
    // From an empty stack the change survives the pop.
    RecordingContext context;
    context.PushTransformation();
    context.SetShadingFlag(0x1);
    EXPECT_EQ(context.PopTransformation(), 0);
    EXPECT_EQ(context.GetShadingFlag(), 0x1u);
  }
  {
    // Over a node the pop restores shading and shader.
    RecordingContext context;
    context.SetTransformation(MGLAffine{1, 0, 0, 1, 5, 6}, 0);
    context.SetShadingFlag(0x3);  // after the node was made: the push keeps it for the pop
    context.PushTransformation();
    context.SetShadingFlag(0x1);
    // The address merely serves as a non-null value to be replaced by the pop. It is no shader
    // object, so nothing may call through it while it is attached.
    context.AttachCustomShader(reinterpret_cast<MovenaGL::S3DCustomShader *>(&affine));
    // The push copied the node below it, so the new level still carries the shift of 5.
    EXPECT_EQ(context.CurrentAffine(&affine), 0);
    EXPECT_EQ(affine.a13, 5);
    EXPECT_EQ(context.PopTransformation(), 0);
    EXPECT_EQ(context.GetShadingFlag(), 0x3u);
    EXPECT_EQ(context.GetCustomShader(), nullptr);
  }
  {
    // Reset after pushes from empty restores the set of the first push.
    RecordingContext context;
    context.SetShadingFlag(0x5);
    context.PushTransformation();
    context.SetShadingFlag(0x6);
    context.PushTransformation();
    context.SetShadingFlag(0x7);
    // Unlike a single pop, which keeps 0x1 in the case above, the reset goes back past both pushes
    // to the 0x5 that was current before the first. The failing pop afterwards shows that the
    // stack is empty.
    context.ResetTransformation();
    EXPECT_EQ(context.GetShadingFlag(), 0x5u);
    EXPECT_EQ(context.PopTransformation(), 1);
  }
  {
    // A set on an empty stack carries the initial set.
    RecordingContext context;
    context.SetShadingFlag(0x5);
    // Here the reset does not return to the 0x5 set just before, but to the 0x402 of a fresh
    // context. Whether a stack was started by a set or by a push therefore decides what a reset
    // restores.
    context.SetTransformation(MGLAffine{1, 0, 0, 1, 0, 0}, 0);
    context.ResetTransformation();
    EXPECT_EQ(context.GetShadingFlag(), 0x402u);
    // Also after an earlier stack was started by a push and emptied again.
    context.SetShadingFlag(0x8);
    // The pair leaves the stack empty but has passed through a push with 0x8 current. That value
    // must not linger as the one to restore, or the reset below would give 0x8.
    context.PushTransformation();
    context.PopTransformation();
    context.SetTransformation(MGLAffine{1, 0, 0, 1, 0, 0}, 0);
    context.ResetTransformation();
    EXPECT_EQ(context.GetShadingFlag(), 0x402u);
  }
}

TEST(RenderParameterContext, TransparencyAndAffinesCompose) {
  // The expected values follow 256 - (256 - node) * (256 - given) / 256, with the given value held
  // to 256. For 128 and 128 that is 256 - 128 * 128 / 256 = 192, and 300 counts as 256, which
  // makes the result fully 256 whatever the node had.
  struct TransparencyRow {
    uint32_t node, given, expected;
  } rows[] = {{100, 300, 256}, {128, 128, 192}, {0, 0, 0}, {0, 64, 64}};
  for (const auto &row : rows) {
    RecordingContext context;
    context.SetTransformation(MGLAffine{1, 0, 0, 1, 0, 0}, row.node);
    context.AppendTransformation(MGLAffine{1, 0, 0, 1, 0, 0}, row.given);
    EXPECT_EQ(context.CurrentTransparency(), static_cast<int32_t>(row.expected)) << row.node << " + " << row.given;
  }
  // The appended affine applies first: scale 2 then shift (10, 20).
  RecordingContext context;
  context.SetTransformation(MGLAffine{1, 0, 0, 1, 10, 20}, 0);
  // A point x becomes 2x + 1 and then 2x + 11, hence a13 = 11 and a23 = 21. Composed the other way
  // round the shifts would be 21 and 41.
  context.AppendTransformation(MGLAffine{2, 0, 0, 2, 1, 1}, 0);
  MGLAffine a{};
  context.CurrentAffine(&a);
  EXPECT_FLOAT_EQ(a.a11, 2);
  EXPECT_FLOAT_EQ(a.a13, 11);
  EXPECT_FLOAT_EQ(a.a23, 21);
}

TEST(RenderParameterContext, MatrixTransformationComposesPositionAndColours) {
  RecordingContext context;
  const double turn[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};  // a quarter turn about z
  const double at[3] = {1, 2, 3};
  const MovenaGL::Color3D colour{0x00FFFFFF, 0x00000010};
  // The transparency of 400 is cut to 256 when it is set, not first when something is appended.
  context.SetMatrixTransformation(turn, at, &colour, 400);
  double m[9], p[3];
  MovenaGL::Color3D got{};
  uint32_t transparency = 0;
  context.GetMatrixTransformation(m, p, &got, &transparency);
  EXPECT_EQ(transparency, 256u);
  const double step[3] = {1, 0, 0};
  const MovenaGL::Color3D half{0x00808080, 0x00202020};
  // Sets the level again with transparency 0, so that the append below yields exactly the 128 it
  // is given.
  context.SetMatrixTransformation(turn, at, &colour, 0);
  context.AppendMatrixTransformation(turn, step, &half, 128);
  context.GetMatrixTransformation(m, p, &got, &transparency);
  // Position moves by the old matrix applied to the step: (1, 2, 3) + (0, 1, 0).
  EXPECT_EQ(p[0], 1);
  EXPECT_EQ(p[1], 3);
  EXPECT_EQ(p[2], 3);
  // Two quarter turns make a half turn.
  EXPECT_EQ(m[0], -1);
  EXPECT_EQ(m[4], -1);
  // add = (255 + 1) * 0x20 >> 8 plus the old 0x10 of the blue byte; mul = 256 * 0x80 >> 8.
  EXPECT_EQ(got.rgbAdd, 0x00202030u);
  EXPECT_EQ(got.rgbMul, 0x00808080u);
  EXPECT_EQ(transparency, 128u);

  // The alpha byte of the offset is scaled by the old multiplier but not added to the old
  // offset's alpha: (0x80 + 1) * 0x20 >> 8 = 0x10.
  const MovenaGL::Color3D alpha{0x80FFFFFF, 0x10000010};
  const MovenaGL::Color3D more{0x40808080, 0x20202020};
  const double same[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double still[3] = {0, 0, 0};
  context.SetMatrixTransformation(turn, at, &alpha, 0);
  context.AppendMatrixTransformation(same, still, &more, 0);
  context.GetMatrixTransformation(m, p, &got, &transparency);
  EXPECT_EQ(got.rgbAdd, 0x10202030u);
  // The multiplier's alpha is scaled like its colours: (0x80 + 1) * 0x40 >> 8 = 0x20, while each
  // colour gives 256 * 0x80 >> 8 = 0x80.
  EXPECT_EQ(got.rgbMul, 0x20808080u);

  // A push starts the new level from the present one, colours and transparency included.
  context.AppendMatrixTransformation(same, still, nullptr, 64);
  context.PushTransformation();
  MovenaGL::Color3D pushed{};
  double pm[9], pp[3];
  context.GetMatrixTransformation(pm, pp, &pushed, &transparency);
  EXPECT_EQ(pushed.rgbAdd, 0x10202030u);
  EXPECT_EQ(pushed.rgbMul, 0x20808080u);
  EXPECT_EQ(transparency, 64u);
  EXPECT_EQ(pm[1], -1);
  EXPECT_EQ(pp[1], 2);
}

TEST(RenderParameterContext, LightsAmbientsAndShadowMaps) {
  RecordingContext context;
  // Two ambient lights stand around a vector light, and a spot light comes last, so that sorting
  // them into separate lists loses the order unless each entry remembers its index.
  Light lights[4] = {};
  lights[0].typeLight = MovenaGL::lightTypeAmbient;
  lights[0].rgbColor = 0x00808080;
  lights[1].typeLight = MovenaGL::lightTypeVector;
  lights[2].typeLight = MovenaGL::lightTypeAmbient;
  lights[2].rgbColor = 0xFFA0A0A0;
  lights[3].typeLight = MovenaGL::lightTypeSpot | MovenaGL::lightShadowMapping;
  context.SetLightEntries(lights, 4);
  // The two ambient colours are added per channel and held at the top: 0x80 + 0xA0 = 0x120 becomes
  // 0xFF. The alpha byte of the second light does not reach the sum.
  EXPECT_EQ(context.AmbientColor(), 0x00FFFFFFu);
  ASSERT_EQ(context.VectorLights().size(), 1u);
  ASSERT_EQ(context.PointLights().size(), 1u);
  // A spot light is kept among the point lights, even with the shadow flag set in its type. Its
  // nReserved2[0] holds the index it had in the caller's array.
  EXPECT_EQ(context.PointLights()[0].nReserved2[0], 3u);

  MovenaGL::ShadowMapInfo info{};
  MovenaGL::MGLImage imageA, imageB;
  MovenaGL::MGLImageObject *a = &imageA, *b = &imageB;
  context.SetShadowMap(1, a, &info, nullptr);
  context.SetShadowMap(2, b, &info, nullptr);
  // Light 1 gets a second map in place of its first, not beside it, and the null depth image
  // further down takes its entry away. Lights 2 and 3 remain, in the order they were set.
  context.SetShadowMap(1, b, &info, nullptr);
  context.SetShadowMap(3, a, &info, nullptr);
  context.SetShadowMap(1, nullptr, nullptr, nullptr);
  ASSERT_EQ(context.ShadowMaps().size(), 2u);
  EXPECT_EQ(context.ShadowMaps()[0].lightId, 2);
  EXPECT_EQ(context.ShadowMaps()[1].lightId, 3);

  // The whole-state copy puts each light back where it was, the ambient sum in the first gap.
  RecordingContext copy;
  context.CopyRenderParametersTo(&copy);
  ASSERT_EQ(copy.VectorLights().size(), 1u);
  EXPECT_EQ(copy.VectorLights()[0].nReserved2[0], 1u);
  EXPECT_EQ(copy.PointLights()[0].nReserved2[0], 3u);
  EXPECT_EQ(copy.AmbientColor(), 0x00FFFFFFu);
  // Index 0 takes the summed ambient light, 1 and 3 the lights that were there, and index 2, where
  // the second ambient light stood, is filled with type 0.
  EXPECT_EQ(copy.lightTypes, (std::vector<uint32_t>{MovenaGL::lightTypeAmbient, MovenaGL::lightTypeVector, 0,
                                                    MovenaGL::lightTypeSpot | MovenaGL::lightShadowMapping}));
  EXPECT_EQ(copy.ShadowMaps().size(), 2u);

  Light multiplier{};
  multiplier.typeLight = MovenaGL::lightTypeAmbientMul;
  multiplier.rgbColor = 0x007F7F7F;
  // Setting lights replaces the whole state: the earlier shadow maps go as well, so they have to
  // be set after the lights they belong to.
  context.SetLightEntries(&multiplier, 1);
  EXPECT_EQ(context.AmbientMultiplier(), 0x007F7F7Fu);
  EXPECT_TRUE(context.ShadowMaps().empty());
  context.SetShadowMap(4, a, &info, nullptr);
  // An empty list is a valid call that clears the shadow maps and brings the multiplier back to
  // 0x00FFFFFF.
  context.SetLightEntries(nullptr, 0);
  EXPECT_TRUE(context.ShadowMaps().empty());
  EXPECT_EQ(context.AmbientMultiplier(), 0x00FFFFFFu);
}

TEST(RenderParameterContext, AttachClipsTheViewport) {
  MovenaGL::MGLImage image;
  MakeParameterImage(&image, 640, 480);
  struct ClipRow {
    const char *name;
    bool clip;
    // A clip is cut to the 640 by 480 image: from x = 600 there are 40 columns left, and from y =
    // 400 there are 80 rows. A negative origin moves to 0 and the size shrinks by the same amount,
    // so -20 with width 40 leaves 20. An empty result is zeroed entirely, its origin included.
    MGLRect given, expected;
  } rows[] = {
      {"no clip", false, {}, {0, 0, 640, 480}},
      {"bottom right corner", true, {600, 400, 100, 100}, {600, 400, 40, 80}},
      {"right of the image", true, {700, 0, 10, 10}, {0, 0, 0, 0}},
      {"above and left", true, {-20, -30, 40, 50}, {0, 0, 20, 20}},
      {"ends just left of it", true, {-10, 0, 10, 10}, {0, 0, 0, 0}},
  };
  for (const auto &row : rows) {
    RecordingContext context;
    EXPECT_EQ(context.AttachTargetImage(&image, nullptr, row.clip ? &row.given : nullptr), 0);
    MGLRect view{};
    context.GetViewPort(&view);
    EXPECT_EQ(view.x, row.expected.x) << row.name;
    EXPECT_EQ(view.y, row.expected.y) << row.name;
    EXPECT_EQ(view.width, row.expected.width) << row.name;
    EXPECT_EQ(view.height, row.expected.height) << row.name;
    EXPECT_EQ(context.GetTargetImage(), &image);
  }
  // Without a target a clip is taken as it is.
  RecordingContext context;
  const MGLRect given{-5, 7, 9, 11};
  context.AttachTargetImage(nullptr, nullptr, &given);
  MGLRect view{};
  context.GetViewPort(&view);
  EXPECT_EQ(view.x, -5);
  EXPECT_EQ(view.height, 11);
}

TEST(RenderParameterContext, OptionalFeatures) {
  RecordingContext context;
  const MovenaGL::OffsetBorderParam border{0x123456, 2.0f, 3.0f};
  struct FeatureRow {
    const char *name;
    int32_t feature;
    uint64_t size;
    int32_t expected;
  } rows[] = {
      {"border, wrong size", MovenaGL::featureOffsetBorder, 16, 3},
      {"border", MovenaGL::featureOffsetBorder, 12, 0},
      {"order priority is not kept here", MovenaGL::featureOrderPriority, 4, -1},
      {"unknown", 99, 4, -1},
      {"context set, wrong size", MovenaGL::featureContextSet, 12, 3},
      {"point size, wrong size", MovenaGL::featurePointSize, 8, 3},
  };
  // The same 12-byte border block is passed for each feature, so a wrong size must be refused
  // before the data is read as some larger type.
  for (const auto &row : rows) {
    EXPECT_EQ(context.SetOptionalFeature(row.feature, 0, &border, row.size), row.expected) << row.name;
  }
  EXPECT_EQ(context.ContextSet().opbBorder.rgbBorder, 0x123456u);
  // A parameter block the script layer could not translate arrives as null.
  EXPECT_EQ(context.SetOptionalFeature(MovenaGL::featureContextSet, 0, nullptr, 64), 3);

  context.SetShadingFlag(0x9);
  // Face culling travels in the parameter itself and needs no data block, whereas the line width
  // is read from a 4-byte float.
  context.SetOptionalFeature(MovenaGL::featureFaceCulling, 2, nullptr, 0);
  const float width = 3.5f;
  context.SetOptionalFeature(MovenaGL::featureLineWidth, 0, &width, 4);
  OptionalContextSet saved{};
  ASSERT_EQ(context.GetOptionalFeature(MovenaGL::featureContextSet, 0, &saved, sizeof(saved)), 0);
  // Bits 0 to 8 are set: a set that is read out marks its members as valid, so it can be handed
  // straight back to restore the state.
  EXPECT_EQ(saved.nOptionMask, 0x1FFu);
  // This has to be a copy, since ContextSet gives access to the live state and the comparison
  // would otherwise be of the state with itself.
  OptionalContextSet before = context.ContextSet();
  ASSERT_EQ(context.SetOptionalFeature(MovenaGL::featureContextSet, 0, &saved, sizeof(saved)), 0);
  EXPECT_EQ(std::memcmp(&before, &context.ContextSet(), sizeof(before)), 0);

  // Only the masked members of a set are taken.
  OptionalContextSet partial = saved;
  // Bit 0 stands for the shading flags alone, so 0x2 is taken while the face culling of 3 is
  // ignored and stays 2.
  partial.nOptionMask = 0x1;
  partial.nShadingFlags = 0x2;
  partial.faceCulling = 3;
  context.SetOptionalFeature(MovenaGL::featureContextSet, 0, &partial, sizeof(partial));
  EXPECT_EQ(context.GetShadingFlag(), 0x2u);
  EXPECT_EQ(context.ContextSet().faceCulling, 2);

  // Both variables start at 7, so a read that wrote nothing would show. The value can be fetched
  // as one byte or as four; a size of 2 is refused with 3.
  uint8_t one = 7;
  uint32_t four = 7;
  context.SetOptionalFeature(MovenaGL::featureSRGB, 1, nullptr, 0);
  EXPECT_EQ(context.GetOptionalFeature(MovenaGL::featureSRGB, 0, &one, 1), 0);
  EXPECT_EQ(one, 1);
  EXPECT_EQ(context.GetOptionalFeature(MovenaGL::featureSRGB, 0, &four, 4), 0);
  EXPECT_EQ(four, 1u);
  EXPECT_EQ(context.GetOptionalFeature(MovenaGL::featureSRGB, 0, &four, 2), 3);
  EXPECT_EQ(context.GetOptionalFeature(7, 0, &four, 4), -1);
}

TEST(RenderParameterContext, EnvironmentMapsKeepTheInverse) {
  RecordingContext context;
  // A 3 by 4 matrix whose scale factors sit at indexes 0, 5 and 10. Unequal factors reveal an
  // inverse handed out by mistake: it would read 0.5, 0.25 and 0.125.
  const float scale[12] = {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0};
  context.SetEnvironmentMappingMatrix(scale);
  MovenaGL::MGLImage first, third;
  context.SetEnvironmentMappingImage(&first, 1);
  MovenaGL::EnvMappingParam got{};
  ASSERT_EQ(context.GetOptionalFeature(MovenaGL::featureEnvMap, 0, &got, sizeof(got)), 0);
  EXPECT_EQ(got.pImage, &first);
  EXPECT_EQ(got.typeMap, 1u);
  EXPECT_FLOAT_EQ(got.matMap[0], 2);
  EXPECT_FLOAT_EQ(got.matMap[5], 4);
  EXPECT_FLOAT_EQ(got.matMap[10], 8);
  // Refraction: the flag 0x100 is added on the way in and taken off on the way out.
  MovenaGL::EnvMappingParam refraction{nullptr, 3, {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0}};
  ASSERT_EQ(context.SetOptionalFeature(MovenaGL::featureEnvMap, 0x100, &refraction, sizeof(refraction)), 0);
  ASSERT_EQ(context.GetOptionalFeature(MovenaGL::featureEnvMap, 0x100, &got, sizeof(got)), 0);
  EXPECT_EQ(got.typeMap, 3u);
  EXPECT_FLOAT_EQ(got.matMap[5], 2);
  // The third image (0x200, the OpenGL renderer's viewport depth) wins over the refraction
  // flag and leaves the other two images alone.
  context.SetEnvironmentMappingImage(&third, 0x300);
  ASSERT_EQ(context.GetOptionalFeature(MovenaGL::featureEnvMap, 0x200, &got, sizeof(got)), 0);
  EXPECT_EQ(got.pImage, &third);
  ASSERT_EQ(context.GetOptionalFeature(MovenaGL::featureEnvMap, 0x100, &got, sizeof(got)), 0);
  EXPECT_EQ(got.pImage, nullptr);
  EXPECT_EQ(got.typeMap, 3u);
  // The whole-state copy restores the caller's matrix and hands on all three images.
  RecordingContext copy;
  context.CopyRenderParametersTo(&copy);
  ASSERT_EQ(copy.GetOptionalFeature(MovenaGL::featureEnvMap, 0, &got, sizeof(got)), 0);
  EXPECT_FLOAT_EQ(got.matMap[10], 8);
  EXPECT_EQ(got.pImage, &first);
  ASSERT_EQ(copy.GetOptionalFeature(MovenaGL::featureEnvMap, 0x200, &got, sizeof(got)), 0);
  EXPECT_EQ(got.pImage, &third);
  ASSERT_EQ(copy.GetOptionalFeature(MovenaGL::featureEnvMap, 0x100, &got, sizeof(got)), 0);
  EXPECT_EQ(got.typeMap, 3u);
}

// A program or a scene may free an image the context still names (an environment map, the
// refraction or viewport-depth image, a shadow map's two images): from then on the context
// names none, reads it nowhere and hands it on to no other context.
TEST(RenderParameterContext, ImagesThatEndAreNamedNoLonger) {
  RecordingContext context;
  // The images live on the heap so that the test can end them while the context still names them.
  const auto made = [] {
    auto *image = new MovenaGL::MGLImage;
    MakeParameterImage(image, 4, 4);
    return image;
  };
  MovenaGL::MGLImage *env = made(), *depthView = made(), *refraction = made(), *depth = made(), *second = made();
  context.SetEnvironmentMappingImage(env, 1);
  context.SetEnvironmentMappingImage(depthView, 0x200);
  MovenaGL::EnvMappingParam set{refraction, 2, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}};
  ASSERT_EQ(context.SetOptionalFeature(MovenaGL::featureEnvMap, MovenaGL::envMappingRefraction, &set, sizeof(set)), 0);
  MovenaGL::ShadowMapInfo info{};
  ASSERT_EQ(context.SetShadowMap(5, depth, &info, second), 0);
  // A shadow map whose second image ends keeps its depth image.
  delete second;
  // Losing the second image clears just that pointer: the entry stays usable with its depth image.
  ASSERT_EQ(context.ShadowMaps().size(), 1u);
  EXPECT_EQ(context.ShadowMaps()[0].depth, depth);
  EXPECT_EQ(context.ShadowMaps()[0].second, nullptr);
  for (MovenaGL::MGLImage *image : {env, depthView, refraction, depth}) delete image;

  const struct {
    int32_t param;
    const char *what;
  } slots[] = {{0, "environment"}, {0x200, "viewport depth"}, {MovenaGL::envMappingRefraction, "refraction"}};
  for (const auto &slot : slots) {
    MovenaGL::EnvMappingParam got{};
    // A non-null marker, so the null checked below must have been written by the call and is not
    // left over from the initialisation.
    got.pImage = &got;
    ASSERT_EQ(context.GetOptionalFeature(MovenaGL::featureEnvMap, slot.param, &got, sizeof(got)), 0);
    EXPECT_EQ(got.pImage, nullptr) << slot.what;
  }
  // The entry itself stays in the list with a null depth image; the copy below leaves such an
  // entry out.
  ASSERT_EQ(context.ShadowMaps().size(), 1u);
  EXPECT_EQ(context.ShadowMaps()[0].depth, nullptr);
  RecordingContext copy;
  context.CopyRenderParametersTo(&copy);
  EXPECT_TRUE(copy.ShadowMaps().empty());
  for (const auto &slot : slots) {
    MovenaGL::EnvMappingParam got{};
    got.pImage = &got;
    ASSERT_EQ(copy.GetOptionalFeature(MovenaGL::featureEnvMap, slot.param, &got, sizeof(got)), 0);
    EXPECT_EQ(got.pImage, nullptr) << slot.what;
  }
}

// A temporary object that notes its deletion.
class ParameterTemporary : public BSLObject {
 public:
  // The log is borrowed, so it must outlive the object. Each destructor appends its id, which
  // records the order of deletion as well as the fact.
  explicit ParameterTemporary(std::vector<int> *log, int id) : log_(log), id_(id) {}
  ~ParameterTemporary() override { log_->push_back(id_); }

 private:
  std::vector<int> *log_;
  int id_;
};

TEST(RenderParameterContext, DetachDeletesTemporaryObjects) {
  // Declared outside the inner block because the context's destructor still writes to it at the
  // block's end.
  std::vector<int> log;
  {
    RecordingContext context;
    context.AddTemporaryObject(new ParameterTemporary(&log, 1));
    context.AddTemporaryObject(new ParameterTemporary(&log, 2));
    EXPECT_EQ(context.DetachTargetImage(), 0);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    EXPECT_EQ(context.TemporaryObjectCount(), 0u);
    // Added after the detach and never detached itself, so it is left for the context's destructor
    // to delete.
    context.AddTemporaryObject(new ParameterTemporary(&log, 3));
  }
  EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
}

}  // namespace

namespace {

// The value starts at 0, so a pixel that could not be read counts as 0.
uint32_t ParameterPixel(MovenaGL::MGLImage *image, int32_t x, int32_t y) {
  uint32_t value = 0;
  MovenaGL::MGLImage::GetPixel(image, &value, x, y);
  return value;
}

TEST(RenderParameterContext, CopyBufferFromCopiesTargets) {
  MovenaGL::MGLImage from, to, depthFrom;
  MakeParameterImage(&from, 4, 4);
  MakeParameterImage(&to, 8, 8);
  MakeParameterImage(&depthFrom, 4, 4);
  MovenaGL::MGLImageBufferInfo info{};
  auto *pixels = static_cast<uint8_t *>(from.LockBuffer(&info, 3, nullptr));
  ASSERT_NE(pixels, nullptr);
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < 4; ++x) {
      // Each pixel carries its own position, y * 4 + x, under an opaque alpha, so a copied value
      // tells where it came from.
      const uint32_t v = 0xFF000000u | (y * 4 + x);
      // Rows are stepped by the buffer's pitch, which need not equal width times 4.
      std::memcpy(pixels + y * info.pitchLine + 4 * x, &v, 4);
    }
  }
  from.UnlockBuffer(3);
  RecordingContext source, target;
  source.AttachTargetImage(&from, nullptr, nullptr);
  target.AttachTargetImage(&to, nullptr, nullptr);
  const MGLRect rect{1, 1, 2, 2};
  // Copies colour alone: the 2 by 2 block at (1, 1) lands at (3, 4). Source pixel (1, 1) has the
  // value 5, and (2, 2) has 10, which arrives at (4, 5); column 5 lies outside the block and stays
  // 0.
  EXPECT_EQ(target.CopyBufferFrom(&source, 1, 3, 4, &rect), 0);
  // The source is asked once to finish its drawing, as pending work would otherwise be missing
  // from the copied pixels.
  EXPECT_EQ(source.finishes, 1);
  EXPECT_EQ(ParameterPixel(&to, 3, 4), 0xFF000005u);
  EXPECT_EQ(ParameterPixel(&to, 4, 5), 0xFF00000Au);
  EXPECT_EQ(ParameterPixel(&to, 5, 5), 0u);
  // Depth asked for but absent on both sides: nothing copied.
  EXPECT_EQ(target.CopyBufferFrom(&source, 2, 0, 0, nullptr), 3);
  EXPECT_EQ(target.CopyBufferFrom(nullptr, 0, 0, 0, nullptr), 3);
  // No flags means colour and depth: the colour copy is made.
  EXPECT_EQ(target.CopyBufferFrom(&source, 0, 0, 0, nullptr), 0);
  EXPECT_EQ(ParameterPixel(&to, 1, 0), 0xFF000001u);
}

TEST(RenderParameterContext, ParallaxViewsSelectTheirEyesTargets) {
  MovenaGL::MGLImage right, left;
  MakeParameterImage(&right, 4, 4);
  MakeParameterImage(&left, 6, 6);
  // Index 0 is the right eye and index 1 the left, matching the numbers of the views.
  MovenaGL::MGLImageObject *const targets[2] = {&right, &left};
  MovenaGL::MGLImageObject *const depths[2] = {nullptr, nullptr};
  RecordingContext context;
  EXPECT_EQ(context.SelectParallaxView(1), 0);  // no stereo pair: only the index is kept
  EXPECT_EQ(context.GetTargetImage(), nullptr);
  context.SetStereoTargets(true, targets, depths);
  context.AttachTargetImage(&right, nullptr, nullptr);
  struct Row {
    int32_t view;
    // The rows return from the left eye twice, once to view 0 and once to -1, which means no view.
    // Both must bring back the right image, so switching must not lose the target that was
    // attached.
    MovenaGL::MGLImageObject *target;
  } rows[] = {{1, &left}, {0, &right}, {1, &left}, {-1, &right}};
  for (const Row &row : rows) {
    EXPECT_EQ(context.SelectParallaxView(row.view), 0);
    EXPECT_EQ(context.GetTargetImage(), row.target) << row.view;
    EXPECT_EQ(context.CurrentParallaxView(), row.view);
  }
}

}  // namespace
