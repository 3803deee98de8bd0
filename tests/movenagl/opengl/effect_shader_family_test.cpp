// The effect-shader family made by name on Mesa: every member builds and is registered once,
// declares its uniforms, and hands its parameters to render contexts and parameter tables by
// name with the values its setters stored. A render context double records what it receives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_smart_image.h"
#include "common/movenagl/opengl/device/opengl_settings.h"
#include "common/movenagl/opengl/device/stereo_view_layout.h"
#include "common/movenagl/opengl/effect/effect_shader_factory.h"
#include "common/movenagl/opengl/effect/mgl_opengl_compute_shader.h"
#include "common/movenagl/opengl/effect/mgl_opengl_delay_light_shader.h"
#include "common/movenagl/opengl/effect/mgl_opengl_depth_sampling_shaders.h"
#include "common/movenagl/opengl/effect/mgl_opengl_gaussian_blur_shader.h"
#include "common/movenagl/opengl/effect/mgl_opengl_simple_effect_shaders.h"
#include "common/movenagl/opengl/effect/mgl_opengl_simple_water_shader.h"
#include "common/movenagl/opengl/effect/mgl_opengl_ssgi_shaders.h"
#include "common/movenagl/render/s3d_render_buffer_interface.h"
#include "common/movenagl/render/s3d_shader_parameter_table.h"
#include "common/movenagl/render/s3d_shader_value.h"
#include "tools/gl_rig/gl_rig.h"

namespace {

using MovenaGL::MGLImageBufferInfo;
using MovenaGL::MGLImageObject;
using MovenaGL::MGLOpenGLCustomShader;
using MovenaGL::MGLOpenGLDefaultShader;
using MovenaGL::MGLOpenGLDelayLightShader;
using MovenaGL::MGLOpenGLDepthBlenderShader;
using MovenaGL::MGLOpenGLDrawWithDepthShader;
using MovenaGL::MGLOpenGLGaussianBlurShader;
using MovenaGL::MGLOpenGLGaussianRadialBlurShader;
using MovenaGL::MGLOpenGLSSGIComposerShader;
using MovenaGL::MGLOpenGLSSGISamplingShader;
using MovenaGL::MGLOpenGLShaderProgram;
using MovenaGL::MGLOpenGLSimpleMosaicShader;
using MovenaGL::MGLOpenGLSimpleWaterShader;
using MovenaGL::MGLSmartImage;
using MovenaGL::S3DCustomShader;
using MovenaGL::S3DGaussianBlurShaderInterface;
using MovenaGL::S3DGaussianRadialBlurShaderInterface;
using MovenaGL::S3DRenderBufferInterface;
using MovenaGL::S3DShaderParameterTable;
using MovenaGL::Light;
using MovenaGL::SimpleWaveParameter;
using MovenaGL::formatARGB;
using MovenaGL::mglComputeGaussianBlurWeights;
using MovenaGL::mglPrepareStereoComposer;
using MovenaGL::viewAnaglyph;
using MovenaGL::viewInterleaved;
using MovenaGL::viewSideBySide;
using MovenaGL::ShaderValueElementSize;

// A render context that only records the custom-shader uniforms it receives, in order.
class UniformRecordingContext : public S3DRenderBufferInterface {
 public:
  // One received uniform. The bytes are a private copy, so a record keeps the values of its moment
  // even when the shader changes its storage later, which the before and after comparisons of the
  // water test rely on.
  struct Record {
    std::wstring name;
    uint32_t kind;
    uint64_t count;
    std::vector<uint8_t> bytes;
  };
  // The byte size is derived from the kind and count, so data must point to at least
  // ShaderValueElementSize(kind) x count bytes. For an image uniform those bytes are the image
  // pointer itself, which Pointer() reads back.
  int32_t SetCustomShaderUniform(const wchar_t *name, uint32_t kind, const void *data, uint64_t count) override {
    Record r{name, kind, count, {}};
    const uint64_t size = ShaderValueElementSize(kind) * count;
    r.bytes.assign(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + size);
    records.push_back(r);
    return 0;
  }
  std::vector<std::wstring> Names() const {
    std::vector<std::wstring> names;
    for (const Record &r : records) names.push_back(r.name);
    return names;
  }
  // Answers the first record of that name, or null when there is none. The pointer refers into the
  // records vector, so a further uniform received by this context may invalidate it.
  const Record *Find(const wchar_t *name) const {
    for (const Record &r : records) {
      if (r.name == name) return &r;
    }
    return nullptr;
  }
  // A missing record, or one too short for element i, gives NaN, which compares unequal to
  // everything and so fails EXPECT_EQ as well as EXPECT_NEAR. Element 7, for example, needs at
  // least 32 bytes.
  float Float(const wchar_t *name, size_t i = 0) const {
    const Record *r = Find(name);
    float v = std::numeric_limits<float>::quiet_NaN();
    if (r && r->bytes.size() >= (i + 1) * 4) std::memcpy(&v, r->bytes.data() + i * 4, 4);
    return v;
  }
  // The fallback -12345 is a value that no test here expects, so a missing uniform is not mistaken
  // for a 0.
  int32_t Int(const wchar_t *name) const {
    const Record *r = Find(name);
    int32_t v = -12345;
    if (r && r->bytes.size() >= 4) std::memcpy(&v, r->bytes.data(), 4);
    return v;
  }
  // Null comes back both for a recorded null image and for a uniform that was not received; where
  // that difference matters, the names or the number of records have to be compared as well.
  const void *Pointer(const wchar_t *name) const {
    const Record *r = Find(name);
    const void *v = nullptr;
    if (r && r->bytes.size() >= sizeof(v)) std::memcpy(&v, r->bytes.data(), sizeof(v));
    return v;
  }
  // Records pile up over repeated applies while Find() stops at the first match, so the tests take
  // a fresh context for each ApplyToRenderBuffer call whose values they read.
  std::vector<Record> records;
};

// The float value the program itself keeps for a uniform (element i).
float FamilyProgramFloat(MGLOpenGLShaderProgram *program, const wchar_t *name, size_t i = 0) {
  MGLOpenGLShaderProgram::UniformEntry *entry = program->GetUniformEntry(program->FindUniform(name));
  float v = std::numeric_limits<float>::quiet_NaN();
  // Reads the program's own copy of the value without asking GL. A null entry, an entry without a
  // value or too few bytes leave the NaN in place, so the comparison in the test fails instead of
  // reading past the end.
  if (entry && entry->value && entry->value->GetByteSize() >= (i + 1) * 4) std::memcpy(&v, entry->value->data + i * 4, 4);
  return v;
}
// Integer counterpart of FamilyProgramFloat, reading the first element, with -12345 standing for a
// uniform that is missing or too short.
int32_t FamilyProgramInt(MGLOpenGLShaderProgram *program, const wchar_t *name) {
  MGLOpenGLShaderProgram::UniformEntry *entry = program->GetUniformEntry(program->FindUniform(name));
  int32_t v = -12345;
  if (entry && entry->value && entry->value->GetByteSize() >= 4) std::memcpy(&v, entry->value->data, 4);
  return v;
}

// Builds the named effect, or fetches it when the device has it already, and casts it to the class
// the test needs. The result may be null, so callers assert it before use, and they do not release
// it.
template <class T>
T *FamilyEffect(gltest::Rig &rig, const wchar_t *name) {
  return BSLCast<T>(rig.producer->CreateEffectShader(name));
}

TEST(EffectShaderFamily, EveryMemberBuildsOnceAndDeclaresItsUniforms) {
  const struct {
    const wchar_t *name;
    const char *className;
    std::vector<const wchar_t *> uniforms;
  } rows[] = {
      {L"DRAW_WITH_DEPTH", "MovenaGL::MGLOpenGLDrawWithDepthShader", {L"u_samplerDepth", L"u_mat4SamplePers"}},
      {L"DELAY_LIGHT",
       "MovenaGL::MGLOpenGLDelayLightShader",
       {L"u_samplerDepth", L"u_samplerNormal", L"u_samplerSpecular", L"u_mat4SamplePers", L"u_fpDiffusion",
        L"u_fpSpecular", L"u_fpAirScattering", L"u_fpAirRcpUnit", L"u_typeDLighting", L"u_vDLPosition",
        L"u_vDLDirection", L"u_vDLColor", L"u_fpDLBrightness", L"u_fpDLAttenuationPower", L"u_fpDLAngle",
        L"u_fpDLGradation"}},
      {L"DEFAULT_SSGI_SAMPPLER",
       "MovenaGL::MGLOpenGLSSGISamplingShader",
       {L"u_samplerDepth", L"u_samplerNormal", L"u_samplerEmission", L"u_samplerDiffusion", L"u_samplerSpecular",
        L"u_mat4SamplePers", L"u_fpReachAO", L"u_fpReachAObyZ", L"u_nAOSamplingCount", L"u_nGISamplingCount",
        L"u_fpDiffusionLuminousness", L"u_bWith3WayMapping", L"u_sampler3WayComposed", L"u_sampler3WayEmission",
        L"u_sampler3WayDepth", L"u_mat4Sample3WayPers"}},
      {L"DEFAULT_SSGI_COMPOSER",
       "MovenaGL::MGLOpenGLSSGIComposerShader",
       {L"u_samplerComposed", L"u_samplerAmbient", L"u_vSamplingScale", L"u_fpBlendAO", L"u_fpBlendGI",
        L"u_rgbAOShadeColor"}},
      {L"GAUSSIAN_BLUR_1X9", "MovenaGL::MGLOpenGLGaussianBlurShader", {L"u_fpGaussianWeight", L"u_vSamplingDirection"}},
      {L"GAUSSIAN_RADIAL_BLUR_X9",
       "MGLOpenGLGaussianRadialBlurShader",
       {L"u_fpGaussianWeight", L"u_vRadialCenter", L"u_fpSamplingUnit", L"u_fpBlurScale", L"u_fpBlurPower"}},
      {L"DEPTH_BLENDER",
       "MovenaGL::MGLOpenGLDepthBlenderShader",
       {L"u_samplerDepth", L"u_vDepthTextureScale", L"u_fpFocusDepth", L"u_fpFocusNearRange", L"u_fpFocusFarRange",
        L"u_fpPersM22", L"u_fpPersM23"}},
      {L"SIMPLE_MOSAIC", "MovenaGL::MGLOpenGLSimpleMosaicShader", {L"u_vMosaicSize"}},
      {L"SIMPLE_WATER",
       "MovenaGL::MGLOpenGLSimpleWaterShader",
       {L"u_fpAmplitude", L"u_fpNormalAmp", L"u_vAmplitude", L"u_vBumpAmplitude", L"u_vFrequency",
        L"u_vBumpFrequency", L"u_vTime", L"u_vBumpTime", L"u_vDirection", L"u_vBumpDirection", L"u_vWaterAxisX",
        L"u_vWaterAxisY", L"u_fpCascadeFarZ", L"u_fpCascadePhase1", L"u_fpCascadeAmplitude1"}},
      {L"SIMPLE_WIRE_FRAME", "MovenaGL::MGLOpenGLSimpleTriangle2LineShader", {}},
      {L"SIMPLE_UV_WIRE_FRAME", "MovenaGL::MGLOpenGLSimpleTriangle2UVLineShader", {}},
  };
  gltest::Rig rig;
  for (const auto &row : rows) {
    // Held as a std::string so that the comparison with GetClassName() below compares the
    // characters and not two pointers.
    const std::string name(row.className);
    S3DCustomShader *shader = rig.producer->CreateEffectShader(row.name);
    ASSERT_NE(shader, nullptr) << name;
    // The match is exact, prefix included: the radial blur's row has no MovenaGL:: in front while
    // the other rows have it, so changing a class record's name means changing its row.
    EXPECT_EQ(name, shader->GetClassName());
    // The second request must answer the same object, which shows that the first one registered it
    // under the name.
    EXPECT_EQ(rig.producer->CreateEffectShader(row.name), shader) << name;
    auto *program = BSLCast<MGLOpenGLCustomShader>(shader);
    ASSERT_NE(program, nullptr) << name;
    EXPECT_TRUE(shader->IsKindOf(&MGLOpenGLDefaultShader::kClassRecord)) << name;
    for (const wchar_t *uniform : row.uniforms) {
      // An index of 0 or more means the program knows the uniform. The wire-frame rows list no
      // uniforms, so this loop does nothing for them.
      EXPECT_GE(program->FindUniform(uniform), 0) << name << " lacks a uniform";
    }
  }
  // The wire frames link their geometry stage on this device.
  EXPECT_FALSE(BSLCast<MGLOpenGLShaderProgram>(rig.producer->GetCustomShaderAs(L"SIMPLE_WIRE_FRAME"))
                   ->GetStageSource(2)
                   .empty());
  // The default names answer the default shaders; compute is off, so the filter is not made.
  S3DCustomShader *phong = rig.producer->CreateEffectShader(L"DEFAULT_PHONG");
  ASSERT_NE(phong, nullptr);
  // A default name leads to the device's own default shader, number 2 here, and not to a newly
  // registered effect; that is why the cast to the custom shader class on the next line must give
  // null.
  EXPECT_EQ(phong, rig.producer->GetDefaultShader(2));
  EXPECT_EQ(BSLCast<MGLOpenGLCustomShader>(phong), nullptr);
  EXPECT_EQ(rig.producer->CreateEffectShader(L"SHADOWMAP_FILTER_5X5"), nullptr);
  // A request that was refused must leave nothing registered under its name either.
  EXPECT_EQ(rig.producer->GetCustomShaderAs(L"SHADOWMAP_FILTER_5X5"), nullptr);
}

}  // namespace

namespace {

// A 32-bit ARGB image of the given size.
void MakeFamilyImage(MGLSmartImage &image, uint32_t width, uint32_t height) {
  MGLImageBufferInfo info{};
  info.format = formatARGB;
  info.depth = 32;
  info.width = width;
  info.height = height;
  // ASSERT_EQ can only stand in a function returning void, which is why the image comes back
  // through a reference parameter. A failure leaves this helper and marks the calling test as
  // failed.
  ASSERT_EQ(image.CreateBuffer(&info, 0, 1, 0), 0);
}

// Weight 0 belongs to the centre and weight k to the samples k steps away on both sides. The rows
// fall off as w[0] x exp(-2k(k + 1) / deviation²): with deviation 2, w[1] = 0.543365 x e^-1 =
// 0.199893 and w[2] = 0.543365 x e^-3 = 0.027053. A deviation of 0, NaN or infinity has no usable
// curve and must put everything on the centre.
TEST(EffectShaderFamily, BlurWeights) {
  const struct {
    double deviation, scale;
    float weights[9];
  } rows[] = {
      {1.0, 1.0, {0.964652f, 0.017668f, 0.000006f, 0, 0, 0, 0, 0, 0}},
      {2.0, 1.0, {0.543365f, 0.199893f, 0.027053f, 0.001347f, 0.000025f, 0, 0, 0, 0}},
      {4.0, 1.0, {0.239672f, 0.186657f, 0.113213f, 0.053478f, 0.019673f, 0.005637f, 0.001258f, 0.000219f, 0.000030f}},
      {1.0, 2.0, {1.929304f, 0.035336f, 0.000012f, 0, 0, 0, 0, 0, 0}},
      {0.0, 1.0, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {std::numeric_limits<double>::quiet_NaN(), 1.0, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {std::numeric_limits<double>::infinity(), 1.0, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto &row : rows) {
    float w[9];
    mglComputeGaussianBlurWeights(row.deviation, row.scale, w);
    float sum = w[0];
    for (int k = 0; k < 9; ++k) {
      // The tolerance covers the rounding of the table to six decimals.
      EXPECT_NEAR(w[k], row.weights[k], 2e-6) << "deviation " << row.deviation << " weight " << k;
      // Each weight but the centre's counts twice, once per side. For deviation 2 the sum is
      // 0.543365 + 2 x (0.199893 + 0.027053 + 0.001347 + 0.000025), which is 1 within the
      // tolerance; with scale 2 the first row's weights double and sum to 2.
      if (k > 0) sum += 2 * w[k];
    }
    EXPECT_NEAR(sum, row.scale, 1e-5) << "deviation " << row.deviation;
  }
}

TEST(EffectShaderFamily, BlurParametersReachTheContextAndTheProgram) {
  gltest::Rig rig;
  auto *blur = FamilyEffect<MGLOpenGLGaussianBlurShader>(rig, L"GAUSSIAN_BLUR_1X9");
  ASSERT_NE(blur, nullptr);
  // Built: the program's own weights are those of the stored deviation before any setter.
  EXPECT_NEAR(FamilyProgramFloat(blur, L"u_fpGaussianWeight", 0), 0.964652f, 1e-6);
  EXPECT_NEAR(FamilyProgramFloat(blur, L"u_fpGaussianWeight", 1), 0.017668f, 1e-6);
  S3DGaussianBlurShaderInterface *face = BSLCast<S3DGaussianBlurShaderInterface>(static_cast<S3DCustomShader *>(blur));
  // The interface is a base class of its own, so its address inside the object may differ from
  // that of the custom shader base. The cast by class record must arrive at the same address as
  // the compiler's static_cast.
  ASSERT_EQ(face, static_cast<S3DGaussianBlurShaderInterface *>(blur));
  face->SetDeviation(2.0);
  face->SetSamplingDirection(0.0, 1.0);
  EXPECT_NEAR(FamilyProgramFloat(blur, L"u_fpGaussianWeight", 0), 0.543365f, 1e-6);
  EXPECT_EQ(FamilyProgramFloat(blur, L"u_vSamplingDirection", 1), 1.0f);
  UniformRecordingContext context;
  face->ApplyToRenderBuffer(&context);
  // The order of sending is part of the check, and records[0] on the next line depends on the
  // weights coming first.
  EXPECT_EQ(context.Names(), (std::vector<std::wstring>{L"u_fpGaussianWeight", L"u_vSamplingDirection"}));
  // The nine weights travel as one uniform with a count of 9, not as nine uniforms.
  EXPECT_EQ(context.records[0].count, 9u);
  EXPECT_NEAR(context.Float(L"u_fpGaussianWeight", 1), 0.199893f, 1e-6);
  EXPECT_EQ(context.Float(L"u_vSamplingDirection", 0), 0.0f);
  EXPECT_EQ(context.Float(L"u_vSamplingDirection", 1), 1.0f);
  // The same values go into a parameter table.
  S3DShaderParameterTable table;
  face->WriteParameters(&table);
  ASSERT_EQ(table.GetCount(), 2u);
  const int64_t at = table.Find(L"u_fpGaussianWeight");
  ASSERT_GE(at, 0);
  float exported[9];
  // Copies 36 bytes, the nine floats of the entry. The index was asserted to be 0 or more before,
  // since a negative one would turn into a huge position when cast to uint32_t.
  std::memcpy(exported, table.GetAt(static_cast<uint32_t>(at))->value->data, sizeof(exported));
  EXPECT_NEAR(exported[0], 0.543365f, 1e-6);
  // Scaling: the same scale changes nothing (not even an upload over a value put there since),
  // another one recomputes and uploads.
  MGLOpenGLShaderProgram::UniformEntry *weights = blur->GetUniformEntry(blur->FindUniform(L"u_fpGaussianWeight"));
  ASSERT_NE(weights, nullptr);
  const float marker = 7.0f;
  // Overwrites the program's stored first weight behind the shader's back. Any upload replaces the
  // 7, so its survival shows that the setter returned without one.
  std::memcpy(weights->value->data, &marker, sizeof marker);
  face->SetWeightScale(1.0);
  EXPECT_EQ(FamilyProgramFloat(blur, L"u_fpGaussianWeight", 0), marker);
  // Unlike the weight scale, setting the deviation again to its current value does recompute and
  // upload, which replaces the marker with the true weight.
  face->SetDeviation(2.0);
  EXPECT_NEAR(FamilyProgramFloat(blur, L"u_fpGaussianWeight", 0), 0.543365f, 1e-6);
  // The scale multiplies the finished weights: 0.543365 x 0.5 = 0.2716825.
  face->SetWeightScale(0.5);
  EXPECT_NEAR(FamilyProgramFloat(blur, L"u_fpGaussianWeight", 0), 0.2716825f, 1e-6);
  face->SetWeightScale(1.0);

  auto *radial = FamilyEffect<MGLOpenGLGaussianRadialBlurShader>(rig, L"GAUSSIAN_RADIAL_BLUR_X9");
  ASSERT_NE(radial, nullptr);
  auto *radialFace = BSLCast<S3DGaussianRadialBlurShaderInterface>(static_cast<S3DCustomShader *>(radial));
  ASSERT_NE(radialFace, nullptr);
  // The scale is kept as its reciprocal, 1 / 4 = 0.25, while the power is kept as given.
  radialFace->SetBlurScale(4.0, 2.0);
  EXPECT_EQ(radial->GetBlurScale(), 0.25f);
  EXPECT_EQ(radial->GetBlurPower(), 2.0f);
  radialFace->SetSamplingUnit(0.5f);
  radialFace->SetRadialCenter(0.25, 0.75);
  EXPECT_EQ(FamilyProgramFloat(radial, L"u_fpSamplingUnit"), 0.5f);
  EXPECT_EQ(FamilyProgramFloat(radial, L"u_fpBlurScale"), 0.25f);
  UniformRecordingContext radialContext;
  radialFace->ApplyToRenderBuffer(&radialContext);
  // Four uniforms are expected here. The sampling unit set above is found in the program but is
  // not among those handed to the render context.
  EXPECT_EQ(radialContext.Names(), (std::vector<std::wstring>{L"u_fpGaussianWeight", L"u_vRadialCenter",
                                                              L"u_fpBlurScale", L"u_fpBlurPower"}));
  EXPECT_EQ(radialContext.Float(L"u_vRadialCenter", 1), 0.75f);
}

TEST(EffectShaderFamily, DepthSamplingParameters) {
  // Declared before the rig and therefore destroyed after it: the shader holds a pointer to the
  // image, not a copy, and the rig's device holds the shader.
  MGLSmartImage depthImage;
  MakeFamilyImage(depthImage, 1280, 720);
  gltest::Rig rig;
  auto *blender = FamilyEffect<MGLOpenGLDepthBlenderShader>(rig, L"DEPTH_BLENDER");
  ASSERT_NE(blender, nullptr);
  UniformRecordingContext fresh;
  blender->ApplyToRenderBuffer(&fresh);
  EXPECT_EQ(fresh.Names(), (std::vector<std::wstring>{L"u_samplerDepth", L"u_vDepthTextureScale", L"u_fpFocusDepth",
                                                      L"u_fpFocusNearRange", L"u_fpFocusFarRange", L"u_fpPersM22",
                                                      L"u_fpPersM23"}));
  // Both focus ranges are kept as reciprocals, so a fresh blender's 10 and 0.01 stand for a near
  // range of 0.1 and a far range of 100. In the same way SetFocusRange(0.5, 20) below gives 2 and
  // 0.05.
  EXPECT_EQ(fresh.Float(L"u_fpFocusDepth"), 1.0f);
  EXPECT_EQ(fresh.Float(L"u_fpFocusNearRange"), 10.0f);
  EXPECT_EQ(fresh.Float(L"u_fpFocusFarRange"), 0.01f);
  blender->SetFocusRange(0.5, 20.0);
  EXPECT_EQ(blender->GetFocusNearRange(), 2.0f);
  EXPECT_EQ(blender->GetFocusFarRange(), 0.05f);
  blender->SetDepthTexture(&depthImage);
  // The scale is the size of one texel in texture coordinates: 1 / 1280 = 0.00078125 across and 1
  // / 720 = 0.00138889 down.
  EXPECT_FLOAT_EQ(blender->GetDepthTextureScale()[0], 0.00078125f);
  EXPECT_FLOAT_EQ(blender->GetDepthTextureScale()[1], 0.0013888889f);
  EXPECT_FLOAT_EQ(FamilyProgramFloat(blender, L"u_vDepthTextureScale", 1), 0.0013888889f);
  UniformRecordingContext applied;
  blender->ApplyToRenderBuffer(&applied);
  // The recorded bytes hold a base class pointer, so the expected address is converted to
  // MGLImageObject before the comparison with a void pointer.
  EXPECT_EQ(applied.Pointer(L"u_samplerDepth"), static_cast<MGLImageObject *>(&depthImage));
  blender->SetDepthTexture(nullptr);
  // Taking the texture away must not leave the last image's scale behind; with no size to divide
  // by, both reciprocals become infinite.
  EXPECT_TRUE(std::isinf(blender->GetDepthTextureScale()[0]));
  EXPECT_TRUE(std::isinf(blender->GetDepthTextureScale()[1]));

  auto *drawer = FamilyEffect<MGLOpenGLDrawWithDepthShader>(rig, L"DRAW_WITH_DEPTH");
  ASSERT_NE(drawer, nullptr);
  const float matrix[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  drawer->SetSamplePerspective(matrix);
  drawer->SetSamplePerspective(nullptr);  // no matrix: the stored one stays
  UniformRecordingContext drawn;
  drawer->ApplyToRenderBuffer(&drawn);
  EXPECT_EQ(drawn.Names(), (std::vector<std::wstring>{L"u_samplerDepth", L"u_mat4SamplePers"}));
  // The elements run from 1 to 16 in memory order, so element 7 holding 8 shows that the matrix is
  // passed on without being transposed; a transposed one would have 14 there.
  EXPECT_EQ(drawn.Float(L"u_mat4SamplePers", 7), 8.0f);
}

TEST(EffectShaderFamily, DelayLightTakesTheLightRecord) {
  MGLSmartImage images[6];
  for (MGLSmartImage &image : images) MakeFamilyImage(image, 4, 4);
  MGLSmartImage depth;
  MakeFamilyImage(depth, 4, 4);
  gltest::Rig rig;
  auto *light = FamilyEffect<MGLOpenGLDelayLightShader>(rig, L"DELAY_LIGHT");
  ASSERT_NE(light, nullptr);
  Light record{};
  record.typeLight = 0x1206;  // only the low byte is the type
  record.rgbColor = (255u << 16) | (128u << 8) | 0u;  // bytes blue 0, green 128, red 255
  record.fpBrightness = 2.0f;
  record.fpAttenuationPower = 1.5f;
  record.vecDirection[2] = 2.0f;
  record.fpAngle = 0.5f;
  record.fpGradation = 0.25f;
  light->SetLight(&record);
  UniformRecordingContext context;
  light->ApplyToRenderBuffer(&context);
  EXPECT_EQ(context.records.size(), 16u);
  // 0x1206 reduced to its low byte is 0x06.
  EXPECT_EQ(context.Int(L"u_typeDLighting"), 6);
  // The colour is sent red first, the reverse of its byte order in memory, with each channel
  // divided by 255: 255 gives 1, 128 gives 0.50196 and 0 gives 0.
  EXPECT_NEAR(context.Float(L"u_vDLColor", 0), 1.0f, 1e-6);
  EXPECT_NEAR(context.Float(L"u_vDLColor", 1), 0.50196f, 1e-5);
  EXPECT_NEAR(context.Float(L"u_vDLColor", 2), 0.0f, 1e-6);
  // The direction (0, 0, 2) is brought to length 1 on its way in.
  EXPECT_EQ(context.Float(L"u_vDLDirection", 2), 1.0f);
  // The angle sent is the sum of the record's angle and gradation, 0.5 + 0.25, while the gradation
  // itself goes out unchanged.
  EXPECT_EQ(context.Float(L"u_fpDLAngle"), 0.75f);
  EXPECT_EQ(context.Float(L"u_fpDLGradation"), 0.25f);
  EXPECT_EQ(FamilyProgramFloat(light, L"u_fpDLAngle"), 0.75f);
  // Five images: the normal image is entry 2, no specular image.
  MGLImageObject *list[6] = {&images[0], &images[1], &images[2], &images[3], &images[4], &images[5]};
  // The list has six entries, but the count of 5 decides: entry 5, the specular image, must be
  // left out although it could be read.
  light->SetSourceImages(list, 5, &depth);
  UniformRecordingContext sources;
  light->ApplyToRenderBuffer(&sources);
  EXPECT_EQ(sources.Pointer(L"u_samplerDepth"), static_cast<MGLImageObject *>(&depth));
  EXPECT_EQ(sources.Pointer(L"u_samplerNormal"), list[2]);
  EXPECT_EQ(sources.Pointer(L"u_samplerSpecular"), nullptr);
  light->SetSourceImages(list, 6, &depth);
  UniformRecordingContext six;
  light->ApplyToRenderBuffer(&six);
  EXPECT_EQ(six.Pointer(L"u_samplerSpecular"), list[5]);
  light->SetSourceImages(nullptr, 0, nullptr);
  // A direction of length 0 stays as it is.
  Light still{};
  light->SetLight(&still);
  UniformRecordingContext zero;
  light->ApplyToRenderBuffer(&zero);
  // Dividing by the length without a check would give NaN here, which this comparison would catch.
  EXPECT_EQ(zero.Float(L"u_vDLDirection", 2), 0.0f);
  // The air's unit is kept as its reciprocal.
  light->SetAirScattering(0.5f, 4.0f);
  UniformRecordingContext air;
  light->ApplyToRenderBuffer(&air);
  EXPECT_EQ(air.Float(L"u_fpAirScattering"), 0.5f);
  // A unit of 4 is stored and sent as 1 / 4.
  EXPECT_EQ(air.Float(L"u_fpAirRcpUnit"), 0.25f);
  EXPECT_EQ(FamilyProgramFloat(light, L"u_fpAirRcpUnit"), 0.25f);
}

TEST(EffectShaderFamily, IlluminationParameters) {
  MGLSmartImage images[6];
  for (MGLSmartImage &image : images) MakeFamilyImage(image, 4, 4);
  MGLSmartImage depth;
  MakeFamilyImage(depth, 4, 4);
  MGLImageObject *list[6] = {&images[0], &images[1], &images[2], &images[3], &images[4], &images[5]};
  gltest::Rig rig;
  auto *sampler = FamilyEffect<MGLOpenGLSSGISamplingShader>(rig, L"DEFAULT_SSGI_SAMPPLER");
  ASSERT_NE(sampler, nullptr);
  UniformRecordingContext fresh;
  sampler->ApplyToRenderBuffer(&fresh);
  EXPECT_EQ(fresh.Int(L"u_nAOSamplingCount"), 8);
  EXPECT_EQ(fresh.Int(L"u_nGISamplingCount"), 8);
  EXPECT_EQ(fresh.Float(L"u_fpReachAO"), 1.0f);
  EXPECT_EQ(fresh.Float(L"u_fpReachAObyZ"), 1.0f);
  const std::vector<std::wstring> names = fresh.Names();
  // Asserted because the next check steps 12 names into the list, which would run past the end of
  // a shorter one.
  ASSERT_EQ(names.size(), 16u);
  EXPECT_EQ(std::vector<std::wstring>(names.begin() + 12, names.end()),
            (std::vector<std::wstring>{L"u_sampler3WayComposed", L"u_sampler3WayDepth", L"u_sampler3WayEmission",
                                       L"u_mat4Sample3WayPers"}));
  // Entry 1 is the emission image, 2 the normal, 3 the diffusion and 5 the specular image, each
  // used when the count exceeds its index. The row with count 1 follows the one with 6, so images
  // set earlier have to be cleared and not merely left alone. The depth image comes separately and
  // is set at every count.
  const struct {
    uint32_t count;
    bool normal, emission, diffusion, specular;
  } rows[] = {{2, false, true, false, false}, {3, true, true, false, false}, {4, true, true, true, false},
              {6, true, true, true, true}, {1, false, false, false, false}};
  for (const auto &row : rows) {
    sampler->SetSourceImages(list, row.count, &depth);
    UniformRecordingContext c;
    sampler->ApplyToRenderBuffer(&c);
    EXPECT_EQ(c.Pointer(L"u_samplerDepth"), static_cast<MGLImageObject *>(&depth)) << row.count;
    EXPECT_EQ(c.Pointer(L"u_samplerNormal"), row.normal ? list[2] : nullptr) << row.count;
    EXPECT_EQ(c.Pointer(L"u_samplerEmission"), row.emission ? list[1] : nullptr) << row.count;
    EXPECT_EQ(c.Pointer(L"u_samplerDiffusion"), row.diffusion ? list[3] : nullptr) << row.count;
    EXPECT_EQ(c.Pointer(L"u_samplerSpecular"), row.specular ? list[5] : nullptr) << row.count;
  }
  sampler->SetSourceImages(nullptr, 0, nullptr);

  auto *composer = FamilyEffect<MGLOpenGLSSGIComposerShader>(rig, L"DEFAULT_SSGI_COMPOSER");
  ASSERT_NE(composer, nullptr);
  UniformRecordingContext composed;
  composer->ApplyToRenderBuffer(&composed);
  EXPECT_EQ(composed.Float(L"u_fpBlendAO"), 0.5f);
  EXPECT_EQ(composed.Float(L"u_fpBlendGI"), 1.0f);
  composer->SetAOShadeColor(0xFFFF0000u);  // bytes blue 0, green 0, red 255, alpha 255
  UniformRecordingContext shaded;
  composer->ApplyToRenderBuffer(&shaded);
  EXPECT_NEAR(shaded.Float(L"u_rgbAOShadeColor", 0), 1.0f, 1e-6);
  EXPECT_EQ(shaded.Float(L"u_rgbAOShadeColor", 1), 0.0f);
  EXPECT_EQ(shaded.Float(L"u_rgbAOShadeColor", 2), 0.0f);
  composer->SetSourceImages(list, 4);
  UniformRecordingContext four;
  composer->ApplyToRenderBuffer(&four);
  EXPECT_EQ(four.Pointer(L"u_samplerComposed"), list[0]);
  // The ambient image is entry 4, just past the four sources given, so it stays null.
  EXPECT_EQ(four.Pointer(L"u_samplerAmbient"), nullptr);
  composer->SetSourceImages(nullptr, 0);
}

TEST(EffectShaderFamily, WaterAndMosaicParameters) {
  gltest::Rig rig;
  auto *water = FamilyEffect<MGLOpenGLSimpleWaterShader>(rig, L"SIMPLE_WATER");
  ASSERT_NE(water, nullptr);
  EXPECT_EQ(water->maxLight, 2u);  // the configured light limit
  UniformRecordingContext fresh;
  water->ApplyToRenderBuffer(&fresh);
  // One record for each uniform named in the SIMPLE_WATER row of the first test.
  EXPECT_EQ(fresh.records.size(), 15u);
  EXPECT_EQ(fresh.Float(L"u_fpCascadeFarZ"), 300.0f);
  EXPECT_EQ(fresh.Float(L"u_fpCascadePhase1"), 0.05f);
  EXPECT_EQ(fresh.Float(L"u_fpCascadeAmplitude1"), 0.5f);
  // Zeroed first, so the few fields set below are the only ones that differ from 0.
  SimpleWaveParameter p{};
  p.waves[2].amplitude = 0.3f;
  p.waves[2].frequency = 2.0f;
  p.waves[2].direction[0] = 0.6f;
  p.bumps[1].time = 7.0f;
  p.axisY[1] = 1.0f;
  p.cascadeFarZ = 120.0f;
  water->SetWaveParameter(&p);
  UniformRecordingContext set;
  water->ApplyToRenderBuffer(&set);
  EXPECT_EQ(set.Float(L"u_vAmplitude", 2), 0.3f);
  EXPECT_EQ(set.Float(L"u_vFrequency", 2), 2.0f);
  // Fields of each wave are gathered into one array per uniform. A direction takes two floats, so
  // wave 2 starts at element 2 x 2 = 4, whereas its amplitude and frequency sit at element 2.
  EXPECT_EQ(set.Float(L"u_vDirection", 4), 0.6f);
  EXPECT_EQ(set.Float(L"u_vBumpTime", 1), 7.0f);
  EXPECT_EQ(set.Float(L"u_vWaterAxisY", 1), 1.0f);
  EXPECT_EQ(set.Float(L"u_fpCascadeFarZ"), 120.0f);
  EXPECT_EQ(FamilyProgramFloat(water, L"u_vAmplitude", 2), 0.3f);
  // Wave times change only the two time uniforms.
  const float times[4] = {1, 2, 3, 4}, bumpTimes[4] = {5, 6, 7, 8};
  // The new times differ from the stored ones, (0, 0, 0, 0) for the waves and (0, 7, 0, 0) for the
  // bumps, so both time records are bound to change.
  water->SetWaveTime(times, bumpTimes);
  UniformRecordingContext timed;
  water->ApplyToRenderBuffer(&timed);
  for (size_t i = 0; i < set.records.size(); ++i) {
    const bool time = set.records[i].name == L"u_vTime" || set.records[i].name == L"u_vBumpTime";
    // Pairs the records by position, which relies on both applies sending the same uniforms in the
    // same order. A record's bytes must differ if it is one of the two time uniforms and match if
    // it is not.
    EXPECT_EQ(set.records[i].bytes != timed.records[i].bytes, time) << std::string(set.records[i].name.begin(), set.records[i].name.end());
  }
  EXPECT_EQ(FamilyProgramFloat(water, L"u_vBumpTime", 3), 8.0f);

  auto *mosaic = FamilyEffect<MGLOpenGLSimpleMosaicShader>(rig, L"SIMPLE_MOSAIC");
  ASSERT_NE(mosaic, nullptr);
  UniformRecordingContext cells;
  mosaic->ApplyToRenderBuffer(&cells);
  EXPECT_EQ(cells.Names(), std::vector<std::wstring>{L"u_vMosaicSize"});
  EXPECT_EQ(cells.Float(L"u_vMosaicSize", 0), 0.05f);
  EXPECT_EQ(cells.Float(L"u_vMosaicSize", 1), 0.05f);
}

TEST(EffectShaderFamily, StereoComposersAreRegisteredOnceWithTheirOption) {
  gltest::Rig rig;
  S3DCustomShader *anaglyph = mglPrepareStereoComposer(rig.producer, viewAnaglyph, 0);
  ASSERT_NE(anaglyph, nullptr);
  EXPECT_STREQ(anaglyph->GetClassName(), "MovenaGL::MGLOpenGLAnaglyphShader");
  EXPECT_EQ(rig.producer->GetCustomShaderAs(L"ANAGLYPH"), anaglyph);
  // A repeated request finds the composer registered under its name instead of building a second
  // one.
  EXPECT_EQ(mglPrepareStereoComposer(rig.producer, viewAnaglyph, 0), anaglyph);
  // Bit 0 of the option selects vertical lines and bit 1 the odd ones: option 2 gives vertical 0
  // and odd 1. Counting down from 3 to 0 makes later rows clear flags that earlier ones had set in
  // the same shader.
  const struct {
    uint32_t option;
    int32_t vertical, odd;
  } rows[] = {{3, 1, 1}, {2, 0, 1}, {1, 1, 0}, {0, 0, 0}};
  S3DCustomShader *first = nullptr;
  for (const auto &row : rows) {
    S3DCustomShader *interleave = mglPrepareStereoComposer(rig.producer, viewInterleaved, row.option);
    ASSERT_NE(interleave, nullptr);
    if (first == nullptr) first = interleave;
    // The option changes uniforms and not the shader's identity, so all four requests share one
    // object and each sees the flags of the latest request.
    EXPECT_EQ(interleave, first);
    auto *program = BSLCast<MGLOpenGLShaderProgram>(interleave);
    EXPECT_EQ(FamilyProgramInt(program, L"u_bVertical"), row.vertical) << row.option;
    EXPECT_EQ(FamilyProgramInt(program, L"u_bOddLine"), row.odd) << row.option;
  }
  // Side-by-side viewing gets no composer shader, and a null device is answered with null as well.
  EXPECT_EQ(mglPrepareStereoComposer(rig.producer, viewSideBySide, 0), nullptr);
  EXPECT_EQ(mglPrepareStereoComposer(nullptr, viewAnaglyph, 0), nullptr);
}

}  // namespace
