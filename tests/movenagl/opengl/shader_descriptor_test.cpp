// Shader descriptors read from XML, and the 5x5 filter weights.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/movenagl/opengl/shader/s3d_compute_shader_interface.h"
#include "common/movenagl/opengl/shader/s3d_shader_descriptor.h"
#include "tools/gl_rig/gl_rig.h"
#include "system/file/s_memory_reference_file.h"

namespace {

using namespace MovenaGL;
using Descriptor = S3DRenderDevice::ShaderDescriptor;

// Reads "<shader>inner</shader>" into a new descriptor.
void ReadShader(Descriptor *descriptor, const std::string &inner) {
  std::string text = "<shader>" + inner + "</shader>";
  SSystem::SMemoryReferenceFile file(text.data(), text.size());
  SSystem::SXMLDocument document;
  // ASSERT_EQ returns from this void helper, not from the test: if the XML does not parse, the
  // caller goes on with the descriptor as it was.
  ASSERT_EQ(document.ReadDocument(&file, nullptr, 1), 0) << inner;
  const SSystem::SXMLDocument *shader = document.FindElement(SSystem::SXMLDocument::xmlTag, L"shader");
  ASSERT_NE(shader, nullptr);
  // The document and the text end with this function, yet the tests read the descriptor
  // afterwards, so whatever it keeps must outlive both.
  EXPECT_EQ(descriptor->ReadDescription(shader), 0);
}

TEST(ShaderDescriptor, FeatureRows) {
  gltest::EnsureSystemLocks();
  EXPECT_EQ(Descriptor().features, 0x00880500u);
  // Rows compare the whole feature word, so one stray bit fails. The third row differs from the
  // default 0x00880500 in bit 0x200 alone. The base shader is 4 while no base_shader is given, and
  // an unknown name such as 'nothing' gives 0.
  const struct {
    const char *xml;
    uint32_t features;
    int32_t baseShader;
  } rows[] = {
      {"<feature texture='normal|specular,3d'/>", 0x00920112, 4},
      {"<feature base_shader='nothing'/>", 0x00900000 | 0x800000, 0},
      {"<feature base_shader='gouraud' multi_shaped_draw='true' limit_bone='24' limit_light='+3'/>", 0x00880700, 2},
      {"<feature multi_render_target='1' morphing='false' compute_depth='true'/>", 0x02140100, 4},
      {"<feature texture='all_environment array unknown'/><geometry_shader/>", 0x04B1F100, 4},
      {"<uniforms/>", 0x00880500, 4},
  };
  for (const auto &row : rows) {
    // A new descriptor for each row keeps the bits of one row out of the next.
    Descriptor descriptor;
    ReadShader(&descriptor, row.xml);
    EXPECT_EQ(descriptor.features, row.features) << row.xml << std::hex << " got " << descriptor.features;
    EXPECT_EQ(descriptor.baseShader, row.baseShader) << row.xml;
  }
  Descriptor limits;
  // A leading space or plus sign is accepted in a limit; text that is no number, such as 'x',
  // gives 0 and does not fail the read.
  ReadShader(&limits, "<feature limit_bone=' 24' limit_light='+3' limit_shadowmap='x'/>");
  EXPECT_EQ(limits.boneLimit, 24);
  EXPECT_EQ(limits.lightLimit, 3);
  EXPECT_EQ(limits.shadowMapLimit, 0);
}

TEST(ShaderDescriptor, StagesUniformsAndCompute) {
  gltest::EnsureSystemLocks();
  Descriptor descriptor;
  ReadShader(&descriptor,
             "<feature program_type='shader'/>"
             "<vertex_shader src='v.glsl'>ignored text</vertex_shader>"
             "<fragment_shader><![CDATA[void main() {}]]></fragment_shader>"
             "<lighting_shader sub_shader='lighting|fogging,sampling_normal'>x</lighting_shader>"
             "<compute_shader local_size_x='8' local_size_y='4'>c</compute_shader>"
             "<uniforms><uniform type='vec4' name='u_color'/><uniform type='sampler' name='u_tex' count='3'/>"
             "<uniform type='float' name='u_huge' count='70000'/><uniform type='float' name='u_none' count='0'/>"
             "<uniform type='nonsense' name='u_default'/></uniforms>");
  // A src attribute wins over the element's text: the piece stays null and the path, the 6
  // characters of v.glsl, is kept.
  EXPECT_EQ(descriptor.pieces[Descriptor::stageVertex].text, nullptr);
  EXPECT_EQ(descriptor.srcs[Descriptor::stageVertex].GetLength(), 6u);
  ASSERT_NE(descriptor.pieces[Descriptor::stageFragment].text, nullptr);
  EXPECT_STREQ(descriptor.pieces[Descriptor::stageFragment].text, "void main() {}");
  // Both '|' and ',' separate names; the three names give three bits, 0x40 + 0x04 + 0x01 = 0x45.
  EXPECT_EQ(descriptor.subShaderFlags, 0x45);
  EXPECT_EQ(descriptor.programType, 1);
  EXPECT_EQ(descriptor.localSize[0], 8);
  EXPECT_EQ(descriptor.localSize[1], 4);
  // local_size_z was not given and reads 0, not 1.
  EXPECT_EQ(descriptor.localSize[2], 0);
  // Counts outside 1..65536 drop the uniform.
  ASSERT_EQ(descriptor.uniforms.count, 3u);
  // With u_huge and u_none dropped, the others close up in document order, so index 2 is
  // u_default, whose unknown type is kept as kind 0.
  EXPECT_EQ(descriptor.uniforms.items[0]->kind, 4);
  EXPECT_EQ(descriptor.uniforms.items[1]->kind, 8);
  EXPECT_EQ(descriptor.uniforms.items[1]->count, 3);
  EXPECT_EQ(descriptor.uniforms.items[2]->kind, 0);
}

TEST(GaussianWeights5x5, DeviationRows) {
  float kernel[25];
  mglComputeGaussianWeights5x5(3.0f, kernel);
  // One-dimensional weights a2, a1, a0, a1, a2 recovered from the middle row.
  const float a0 = std::sqrt(kernel[12]);
  // Entry 12 is row 2, column 2, thus a0 * a0; entries 11 and 10 are a0 * a1 and a0 * a2, so
  // dividing by a0 gives the other weights. Together 0.3559 + 2 * 0.2282 + 2 * 0.0938 is 0.9999.
  EXPECT_NEAR(a0, 0.3559f, 1e-4f);
  EXPECT_NEAR(kernel[11] / a0, 0.2282f, 1e-4f);
  EXPECT_NEAR(kernel[10] / a0, 0.0938f, 1e-4f);
  EXPECT_NEAR(kernel[12], 0.1267f, 1e-4f);
  float sum = 0;
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) {
      sum += kernel[i * 5 + j];
      // The kernel equals its transpose and its upside-down image; the two together make left and
      // right equal as well.
      EXPECT_FLOAT_EQ(kernel[i * 5 + j], kernel[j * 5 + i]);
      EXPECT_FLOAT_EQ(kernel[i * 5 + j], kernel[(4 - i) * 5 + j]);
    }
  }
  EXPECT_NEAR(sum, 1.0f, 1e-5f);
  // The one-dimensional weights are divided by their sum; a reciprocal multiply is an ulp off.
  mglComputeGaussianWeights5x5(1.0f, kernel);
  // Entry 1 is a2 * a1. EXPECT_EQ wants the exact float, where EXPECT_FLOAT_EQ would let 4 ulps
  // pass.
  EXPECT_EQ(kernel[1], 1.04719945e-07f);
  mglComputeGaussianWeights5x5(0.75f, kernel);
  EXPECT_EQ(kernel[0], 2.94229204e-19f);
  mglComputeGaussianWeights5x5(0.0f, kernel);
  // With no deviation the whole weight sits in the centre. A NaN from a division by zero would
  // fail here, since it equals nothing.
  for (int k = 0; k < 25; ++k) EXPECT_EQ(kernel[k], k == 12 ? 1.0f : 0.0f) << k;
}

// A parameter interface that is no compute shader answers 1 without touching the device.
TEST(ComputeParameterInterface, NotAComputeShader) {
  struct Parameters : S3DComputeShaderParameterInterface {
    void ApplyToRenderBuffer(S3DRenderBufferInterface *) override {}
    void WriteParameters(S3DShaderParameterTable *) override { ++writes; }
    void GetDispatchSize(uint64_t groups[3]) override { groups[0] = groups[1] = groups[2] = 1; }
    int writes = 0;
  } parameters;
  EXPECT_EQ(parameters.Execute(nullptr, 0), 1);
  EXPECT_EQ(parameters.writes, 0);
}

}  // namespace
