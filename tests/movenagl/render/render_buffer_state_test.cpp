/*
 * Checks the state a render buffer carries between calls: the transformation stack with the
 * options tied to its nodes, the composition of matrices, colours and transparency, and the choice
 * of shading program. Most tests set a value and read it back through the matching getter, so
 * nothing has to be drawn. One test goes further: it records two triangles with a change between
 * them, replays the buffer into a recording target and counts the states sent. Order matters
 * throughout, because an option applies to what is recorded after it and a node keeps the options
 * that were in force when it was saved.
 */
#include <gtest/gtest.h>

#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "common/movenagl/render/s3d_custom_shader.h"
#include "recording_target.h"

namespace {

using namespace MovenaGL;

constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
constexpr double kZero[3] = {0, 0, 0};

// The -1 start value shows up in the caller's check if the getter writes nothing, since the tests
// expect only modes of 0 or more. The trailing 4 is the size of the result in bytes.
int32_t BlendOf(S3DRenderBuffer &buffer) {
  int32_t blend = -1;
  buffer.GetOptionalFeature(featureBlendOperation, 0, &blend, 4);
  return blend;
}

TEST(RenderBufferState, PushAndPopRestoreTheOptionsOfTheNodeBelow) {
  S3DRenderBuffer buffer;
  EXPECT_EQ(buffer.PopTransformation(), 1) << "empty stack";

  // On an empty stack this makes the bottom node. Phong is set only afterwards, so the push has to
  // save the current options for the pop to bring Phong back.
  buffer.SetMatrixTransformation(kIdentity, kZero, nullptr, 0);
  buffer.SetShadingFlag(shadingMethodPhong);
  ASSERT_EQ(buffer.PushTransformation(), 0);
  buffer.SetShadingFlag(shadingMethodToon);
  buffer.SetOptionalFeature(featureBlendOperation, 2, nullptr, 0);
  EXPECT_EQ(BlendOf(buffer), 2);
  ASSERT_EQ(buffer.PopTransformation(), 0);
  EXPECT_EQ(buffer.GetShadingFlag(), shadingMethodPhong);
  EXPECT_EQ(BlendOf(buffer), 0);

  // With no node below, nothing is restored: what was set after the push stays in force.
  S3DRenderBuffer bare;
  ASSERT_EQ(bare.PushTransformation(), 0);
  bare.SetShadingFlag(shadingMethodPhong);
  bare.SetOptionalFeature(featureBlendOperation, 3, nullptr, 0);
  ASSERT_EQ(bare.PopTransformation(), 0);
  EXPECT_EQ(bare.GetShadingFlag(), shadingMethodPhong);
  EXPECT_EQ(BlendOf(bare), 3);

  // Reset goes back to the bottom node, which here holds the defaults.
  S3DRenderBuffer fresh;
  // The bottom node is made here, before toon and the depth mask are set, so the reset returns to
  // the default flags 0x402 and not to toon.
  fresh.SetMatrixTransformation(kIdentity, kZero, nullptr, 0);
  fresh.SetShadingFlag(shadingMethodToon);
  fresh.SetOptionalFeature(featureDepthMask, 3, nullptr, 0);
  ASSERT_EQ(fresh.ResetTransformation(), 0);
  EXPECT_EQ(fresh.GetShadingFlag(), 0x402u);
  int32_t depthMask = -1;
  fresh.GetOptionalFeature(featureDepthMask, 0, &depthMask, 4);
  EXPECT_EQ(depthMask, 0);
}

// Transparency runs from 0 to 256, and what is composed is the part that still shows: two appends
// of 128 leave 128 * 128 / 256 = 64, so the result is 256 - 64 = 192. A value above the range,
// such as 300, ends at 256.
TEST(RenderBufferState, AppendedTransparencyAndColourCompose) {
  struct Case {
    std::vector<uint32_t> appends;
    uint32_t expected;
  } cases[] = {{{256}, 256}, {{128, 128}, 192}, {{0}, 0}, {{300}, 256}};
  for (const Case &c : cases) {
    S3DRenderBuffer buffer;
    buffer.SetMatrixTransformation(kIdentity, kZero, nullptr, 0);
    for (uint32_t t : c.appends) buffer.AppendMatrixTransformation(kIdentity, kZero, nullptr, t);
    // 99 is none of the expected results, so a getter that leaves it untouched fails the check.
    uint32_t transparency = 99;
    buffer.GetMatrixTransformation(nullptr, nullptr, nullptr, &transparency);
    EXPECT_EQ(transparency, c.expected) << c.appends.size() << " appends of " << c.appends[0];
  }

  S3DRenderBuffer buffer;
  buffer.SetMatrixTransformation(kIdentity, kZero, nullptr, 0);
  const Color3D colour{0x00FFFFFF, 0x00101010};
  Color3D out{};
  // A white multiplier leaves the earlier addend as it was, so each append adds 0x10 per channel:
  // 0x10 after the first, 0x20 after the second.
  buffer.AppendMatrixTransformation(kIdentity, kZero, &colour, 0);
  buffer.GetMatrixTransformation(nullptr, nullptr, &out, nullptr);
  EXPECT_EQ(out.rgbMul, 0x00FFFFFFu);
  EXPECT_EQ(out.rgbAdd, 0x00101010u);
  buffer.AppendMatrixTransformation(kIdentity, kZero, &colour, 0);
  buffer.GetMatrixTransformation(nullptr, nullptr, &out, nullptr);
  EXPECT_EQ(out.rgbAdd, 0x00202020u);

  // The alpha byte of the addend is scaled, not accumulated.
  const Color3D opaque{0xFFFFFFFF, 0};
  const Color3D withAlpha{0xFFFFFFFF, 0x40101010};
  // Starts from a multiplier whose alpha is 0xFF. After two appends the colour channels of the
  // addend reach 0x20, while its alpha byte still reads 0x40 and not 0x80.
  buffer.SetMatrixTransformation(kIdentity, kZero, &opaque, 0);
  buffer.AppendMatrixTransformation(kIdentity, kZero, &withAlpha, 0);
  buffer.AppendMatrixTransformation(kIdentity, kZero, &withAlpha, 0);
  buffer.GetMatrixTransformation(nullptr, nullptr, &out, nullptr);
  EXPECT_EQ(out.rgbMul, 0xFFFFFFFFu);
  EXPECT_EQ(out.rgbAdd, 0x40202020u);
}

TEST(RenderBufferState, AppendComposesPositionThenMatrix) {
  S3DRenderBuffer buffer;
  const double rotate[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};  // 90 degrees about z
  const double p1[3] = {10, 0, 0};
  buffer.SetMatrixTransformation(rotate, p1, nullptr, 0);
  const double scale[9] = {2, 0, 0, 0, 2, 0, 0, 0, 2};
  const double p2[3] = {1, 0, 0};
  // The appended position is turned by the current matrix before it is added: (10, 0, 0) plus the
  // rotated (1, 0, 0), which is (0, 1, 0), gives (10, 1, 0). Composed the other way round, x would
  // be 2 * 10 + 1 = 21. Matrices are stored row by row, so m[1] is -1 * 2 and m[3] is 1 * 2.
  buffer.AppendMatrixTransformation(scale, p2, nullptr, 0);
  double m[9], p[3];
  buffer.GetMatrixTransformation(m, p, nullptr, nullptr);
  EXPECT_DOUBLE_EQ(p[0], 10);
  EXPECT_DOUBLE_EQ(p[1], 1) << "T + C p";
  EXPECT_DOUBLE_EQ(m[1], -2);
  EXPECT_DOUBLE_EQ(m[3], 2);
}

// A shader object without a program: the buffer only watches it and orders it by address.
class StubShader : public S3DCustomShader {
 public:
  const SSystem::SString &GetInfoLog() const override { return text_; }
  const SSystem::SString &GetFailedSource() const override { return text_; }
  void DeclareUniform(const wchar_t *, uint32_t, uint64_t) override {}
  // No name is ever found and SetUniform answers with a nonzero status, so no result here can
  // depend on a uniform reaching the shader.
  int64_t FindUniform(const wchar_t *) const override { return -1; }
  int32_t SetUniform(int64_t, uint32_t, const void *, uint64_t) override { return 1; }

 private:
  // Both text getters return a reference to this member, so the string has to live as long as the
  // shader.
  SSystem::SString text_;
};

TEST(RenderBufferState, CustomShadersKeepTheIndexOfTheirFirstAttach) {
  // Elements of one array have a defined address order, which makes the first shader certain to be
  // the lower one. The loop then attaches them in both orders to show that the index follows the
  // order of attachment and not the address.
  StubShader shaders[2];
  S3DCustomShader *low = &shaders[0];
  S3DCustomShader *high = &shaders[1];
  for (bool highFirst : {true, false}) {
    S3DRenderBuffer buffer;
    S3DCustomShader *b = highFirst ? high : low;
    S3DCustomShader *a = highFirst ? low : high;
    // Custom programs are numbered from 4, after the indices 0 to 3 that the flag table below
    // covers.
    buffer.AttachCustomShader(b);
    EXPECT_EQ(buffer.GetShadingProgramIndex(), 4);
    buffer.AttachCustomShader(a);
    EXPECT_EQ(buffer.GetShadingProgramIndex(), 5);
    // Attaching a known shader again returns to its earlier index and takes no new one.
    buffer.AttachCustomShader(b);
    EXPECT_EQ(buffer.GetShadingProgramIndex(), 4);
    buffer.AttachCustomShader(a);
    EXPECT_EQ(buffer.GetShadingProgramIndex(), 5);
    buffer.AttachCustomShader(nullptr);
    EXPECT_EQ(buffer.GetShadingProgramIndex(), 1) << "back to the Gouraud default";
  }
  // Toon counts only together with Phong: the pair gives 3, while toon alone gives 0, the same as
  // no method at all.
  const struct {
    uint64_t flags;
    int32_t index;
  } methods[] = {{0, 0}, {shadingMethodGouraud, 1}, {shadingMethodPhong, 2},
                 {shadingMethodPhong | shadingMethodToon, 3}, {shadingMethodToon, 0}};
  for (const auto &m : methods) {
    S3DRenderBuffer buffer;
    buffer.SetShadingFlag(m.flags == 0 ? 1 : 0);  // make the next call a change
    buffer.SetShadingFlag(m.flags);
    EXPECT_EQ(buffer.GetShadingProgramIndex(), m.index) << m.flags;
  }
}

TEST(RenderBufferState, OptionalFeaturesCheckSizes) {
  S3DRenderBuffer buffer;
  int64_t wide = 0;
  // Status 3 reports a size that does not fit the feature, here 8 bytes for a 4-byte value.
  // Reading back a whole context set, or setting sRGB, is answered with 1.
  EXPECT_EQ(buffer.GetOptionalFeature(featureFaceCulling, 0, &wide, 8), 3);
  EXPECT_EQ(buffer.GetOptionalFeature(featureContextSet, 0, &wide, 8), 1);
  OffsetBorderParam border{};
  EXPECT_EQ(buffer.SetOptionalFeature(featureOffsetBorder, 0, &border, 8), 3);
  EXPECT_EQ(buffer.SetOptionalFeature(featureSRGB, 0, nullptr, 0), 1);

  OptionalContextSet set = DefaultContextSet();
  // Only the fields chosen by the mask are taken over, so blend becomes 6 while the depth mask
  // keeps its 0 despite the 4 in the struct.
  set.nOptionMask = optionBlendOperation;
  set.blendOp = 6;
  set.depthMask = 4;  // not selected by the mask
  // 63 is one byte short of the size accepted on the next call.
  EXPECT_EQ(buffer.SetOptionalFeature(featureContextSet, 0, &set, 63), 3);
  ASSERT_EQ(buffer.SetOptionalFeature(featureContextSet, 0, &set, 64), 0);
  EXPECT_EQ(BlendOf(buffer), 6);
  int32_t depthMask = -1;
  buffer.GetOptionalFeature(featureDepthMask, 0, &depthMask, 4);
  EXPECT_EQ(depthMask, 0);

  const float width = 3.5f;
  // Float features travel through the pointer, with the integer argument left at 0, whereas the
  // blend mode above is passed as the integer with a null pointer.
  buffer.SetOptionalFeature(featureLineWidth, 0, &width, 4);
  float read = 0;
  buffer.GetOptionalFeature(featureLineWidth, 0, &read, 4);
  EXPECT_EQ(read, 3.5f);
}

// Has the signature of the table's change functions so that two rows can share it. Those rows
// differ only in whether border drawing is switched on.
void SetContextSetBorder(S3DRenderBuffer &buffer, S3DCustomShader *, const float *, const OffsetBorderParam *border) {
  OptionalContextSet set = DefaultContextSet();
  set.nOptionMask = optionBorderParam;
  set.opbBorder = *border;
  buffer.SetOptionalFeature(featureContextSet, 0, &set, sizeof(set));
}

// Primitives recorded under unchanged options share one state; every option that changes
// between two of them gives the second its own, which the replay sends.
TEST(RenderBufferState, ChangedOptionsReachTheNextPrimitive) {
  StubShader shader;
  const float four = 4.0f;
  const OffsetBorderParam border{0x123456, 2.0f, 3.0f};
  const struct {
    const char *name;
    // A plain function pointer accepts only lambdas that capture nothing, so the shader, the float
    // and the border are handed in as arguments.
    void (*change)(S3DRenderBuffer &, S3DCustomShader *, const float *, const OffsetBorderParam *);
    int states;
    uint64_t shading = 0x402;  // in force for both primitives
  } rows[] = {
      {"nothing", [](S3DRenderBuffer &, S3DCustomShader *, const float *, const OffsetBorderParam *) {}, 1},
      {"the same culling again",
       [](S3DRenderBuffer &b, S3DCustomShader *, const float *, const OffsetBorderParam *) {
         // Culling is already 0, so setting it again is no change and both triangles keep one
         // state.
         b.SetOptionalFeature(featureFaceCulling, 0, nullptr, 0);
       },
       1},
      {"culling", [](S3DRenderBuffer &b, S3DCustomShader *, const float *, const OffsetBorderParam *) {
         b.SetOptionalFeature(featureFaceCulling, 1, nullptr, 0);
       }, 2},
      {"depth mask", [](S3DRenderBuffer &b, S3DCustomShader *, const float *, const OffsetBorderParam *) {
         b.SetOptionalFeature(featureDepthMask, 2, nullptr, 0);
       }, 2},
      {"blend", [](S3DRenderBuffer &b, S3DCustomShader *, const float *, const OffsetBorderParam *) {
         b.SetOptionalFeature(featureBlendOperation, 2, nullptr, 0);
       }, 2},
      {"point size", [](S3DRenderBuffer &b, S3DCustomShader *, const float *v, const OffsetBorderParam *) {
         b.SetOptionalFeature(featurePointSize, 0, v, 4);
       }, 2},
      {"line width", [](S3DRenderBuffer &b, S3DCustomShader *, const float *v, const OffsetBorderParam *) {
         b.SetOptionalFeature(featureLineWidth, 0, v, 4);
       }, 2},
      {"shading flags", [](S3DRenderBuffer &b, S3DCustomShader *, const float *, const OffsetBorderParam *) {
         b.SetShadingFlag(shadingMethodPhong);
       }, 2},
      {"custom shader", [](S3DRenderBuffer &b, S3DCustomShader *s, const float *, const OffsetBorderParam *) {
         b.AttachCustomShader(s);
       }, 2},
      {"border while borders are drawn", [](S3DRenderBuffer &b, S3DCustomShader *, const float *, const OffsetBorderParam *o) {
         b.SetOptionalFeature(featureOffsetBorder, 0, o, sizeof(*o));
       }, 2, 0x402 | shadingDrawOffsetBorder},
      {"depth mask through a context set", [](S3DRenderBuffer &b, S3DCustomShader *, const float *, const OffsetBorderParam *) {
         OptionalContextSet set = DefaultContextSet();
         set.nOptionMask = optionDepthMask;
         set.depthMask = 3;
         b.SetOptionalFeature(featureContextSet, 0, &set, sizeof(set));
       }, 2},
      {"a context set's border without border drawing",
       SetContextSetBorder,
       1},
      {"a context set's border while borders are drawn",
       SetContextSetBorder,
       2, 0x402 | shadingDrawOffsetBorder},
  };
  const float p[12] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0};
  for (const auto &row : rows) {
    S3DRenderBuffer buffer;
    buffer.SetMatrixTransformation(kIdentity, kZero, nullptr, 0);
    buffer.SetShadingFlag(row.shading);
    ASSERT_EQ(buffer.AddIndexedPrimitiveList(nullptr, 0, primitiveTriangle, 3, 3, p, nullptr, nullptr, nullptr, nullptr), 0);
    // The change has to fall between two identical lists, so that a second state can come only
    // from the changed option.
    row.change(buffer, &shader, &four, &border);
    ASSERT_EQ(buffer.AddIndexedPrimitiveList(nullptr, 0, primitiveTriangle, 3, 3, p, nullptr, nullptr, nullptr, nullptr), 0);
    render_test::RecordingTarget target;
    target.reportsContextSet = false;
    ASSERT_EQ(buffer.RenderBufferTo(&target, 0, 0, -1, 0, nullptr, nullptr), 0);
    // Both lists must arrive. Otherwise a lost triangle could pass for a shared state in the rows
    // that expect 1.
    EXPECT_EQ(target.Count("list"), 2) << row.name;
    EXPECT_EQ(target.Count("feature 6"), row.states) << row.name;
  }
}

TEST(RenderBufferState, UniformsOfAnUnknownKindAreRefused) {
  S3DRenderBuffer buffer;
  const float value[16] = {};
  EXPECT_EQ(buffer.SetCustomShaderUniform(L"u", 12, value, 1), 1);
  EXPECT_EQ(buffer.SetCustomShaderUniform(L"u", 1, nullptr, 4), 1);
  // No shader is attached, yet a known kind with a value is accepted. An unknown kind or a null
  // value is refused with 1.
  EXPECT_EQ(buffer.SetCustomShaderUniform(L"u", 1, value, 1), 0);
  EXPECT_EQ(buffer.ResetCustomShaderUniform(), 0);
}

}  // namespace
