// A two-bone arm whose forearm bone is turned a quarter turn, drawn through the OpenGL renderer
// on llvmpipe and through the software renderer: the GPU skin must land where the CPU skin does,
// for a plain render buffer and for a reference variant buffer posed on its own (the source keeps
// its straight pose), with weight maps or joint maps, through the vertex texture llvmpipe uses;
// and the same arm lowered by a morph target, which that texture carries too, on the buffer or
// on a reference variant alone.
#include <gtest/gtest.h>

#include <GLES3/gl32.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/opengl/device/opengl_settings.h"
#include "common/movenagl/opengl/renderer/s3d_opengl_directly_renderer.h"
#include "common/movenagl/opengl/shader/default/mgl_opengl_default_shader.h"
#include "common/movenagl/opengl/vertex/mgl_opengl_vertex_buffer.h"
#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenagl/render/software/s3d_software_renderer.h"
#include "tools/gl_rig/gl_rig.h"
#include "renderer_test_images.h"
#include "tests/movenagl/render/software_test_support.h"

namespace {

constexpr int kArmSize = 64;
constexpr uint32_t kArmColour = 0x20C040;

// Seven columns of two vertices along x (-24..24, y -3..3) at the screen distance: the left half
// on bone 0, the right half on bone 1, the elbow column shared half and half.
struct ArmMesh {
  std::vector<float> positions;
  std::vector<uint32_t> colours, indices;
  std::vector<float> upper, fore;  // weights of bone 0 and bone 1
  std::vector<uint32_t> joints0, joints1;
  ArmMesh() {
    for (int c = 0; c < 7; ++c) {
      const float x = -24.0f + 8.0f * static_cast<float>(c);
      for (float y : {-3.0f, 3.0f}) {
        positions.insert(positions.end(), {x, y, 512.0f, 0.0f});
        colours.insert(colours.end(), {0xFF000000u, kArmColour});
        const float w = c < 3 ? 1.0f : c == 3 ? 0.5f : 0.0f;
        upper.push_back(w);
        fore.push_back(1.0f - w);
        joints0.push_back(0);
        joints1.push_back(1);
      }
    }
    for (uint32_t c = 0; c < 6; ++c) {
      const uint32_t a = 2 * c;
      indices.insert(indices.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
    }
  }
  uint64_t VertexCount() const { return positions.size() / 4; }
};

// Bone 0 straight; bone 1 turned about the elbow at the origin so the forearm points down the
// screen (view y grows downwards), or straight too.
void ArmPose(bool bent, float matrices[2][12], float translations[2][3]) {
  for (int b = 0; b < 2; ++b) {
    for (int k = 0; k < 12; ++k) matrices[b][k] = 0.0f;
    matrices[b][0] = matrices[b][5] = matrices[b][10] = 1.0f;
    for (int k = 0; k < 3; ++k) translations[b][k] = 0.0f;
  }
  if (bent) {
    // (x, y) -> (-y, x)
    matrices[1][0] = 0.0f;
    matrices[1][1] = -1.0f;
    matrices[1][4] = 1.0f;
    matrices[1][5] = 0.0f;
  }
  translations[1][1] = bent ? 2.0f : 0.0f;  // a translation the skin must carry too
}

struct ArmCase {
  const char *name;
  bool variant;      // posed through a reference variant buffer, the source left straight
  bool joints;       // joint maps with two weight columns instead of one map per bone
  bool sourceFirst;  // the source drawn first in its own pose, so that the GL buffer it gets is shared
  bool morph = false;  // no bones: a morph target lowers the forearm instead
};

void BuildArm(MovenaGL::S3DRenderBuffer &owner, MovenaGL::S3DMaterial &material, const ArmMesh &arm, bool joints,
              bool morph) {
  software_test::MakeFlatMaterial(&material);
  ASSERT_EQ(owner.AddIndexedPrimitiveList(&material, 0, MovenaGL::primitiveTriangle, arm.indices.size(),
                                          arm.VertexCount(), arm.positions.data(), nullptr, nullptr,
                                          arm.colours.data(), arm.indices.data()),
            0);
  if (morph) {
    // The target: the forearm's columns 12 pixels lower, the upper arm where it is.
    std::vector<float> lowered = arm.positions;
    for (size_t v = 0; v < arm.VertexCount(); ++v) lowered[v * 4 + 1] += 12.0f * arm.fore[v];
    ASSERT_EQ(owner.AllocateMorphing(0, 2), 0);
    ASSERT_EQ(owner.SetMorphingTargetMesh(0, 1, arm.VertexCount(), lowered.data(), nullptr, nullptr, nullptr), 0);
    return;
  }
  const float *maps[2] = {arm.upper.data(), arm.fore.data()};
  if (joints) {
    const uint32_t *jointMaps[2] = {arm.joints0.data(), arm.joints1.data()};
    ASSERT_EQ(owner.SetBoneJointMap(0, 2, 2, jointMaps), 0);
  }
  ASSERT_EQ(owner.SetBoneWeightMap(0, 2, maps), 0);
}

// Poses the buffer (or a reference variant of it) and answers what to draw.
MovenaGL::S3DVertexBufferInterface *PoseArm(MovenaGL::S3DRenderBuffer &owner,
                                            std::unique_ptr<MovenaGL::S3DVertexBufferInterface> &reference,
                                            bool variant, bool morph) {
  if (morph) {
    // Target 1 of two, so that the slot and the target index differ.
    const int64_t targets[1] = {1};
    const float weights[1] = {1.0f};
    if (!variant) {
      EXPECT_EQ(owner.SetMorphingApplication(0, targets, weights, 1), 0);
      return &owner;
    }
    // The source stays at its base shape; the variant alone is lowered.
    EXPECT_EQ(owner.SetMorphingApplication(0, nullptr, nullptr, 0), 0);
    reference.reset(owner.NewReferenceVariantBuffer());
    EXPECT_EQ(reference->SetMorphingApplication(0, targets, weights, 1), 0);
    return reference.get();
  }
  float matrices[2][12], translations[2][3];
  if (!variant) {
    ArmPose(true, matrices, translations);
    EXPECT_EQ(owner.SetBoneMatrix(0, 2, &matrices[0][0], &translations[0][0]), 0);
    return &owner;
  }
  ArmPose(false, matrices, translations);
  EXPECT_EQ(owner.SetBoneMatrix(0, 2, &matrices[0][0], &translations[0][0]), 0);
  reference.reset(owner.NewReferenceVariantBuffer());
  ArmPose(true, matrices, translations);
  EXPECT_EQ(reference->SetBoneMatrix(0, 2, &matrices[0][0], &translations[0][0]), 0);
  return reference.get();
}

template <class Renderer>
int32_t DrawArm(Renderer &renderer, MovenaGL::S3DVertexBufferInterface *buffer) {
  const float screen[3] = {32, 32, 512};
  renderer.SetProjectionScreen(screen, 1.0, 1.0);
  renderer.SetShadingFlag(0);
  renderer.Begin3DRenderer(0);
  renderer.FillClearTarget(0xFF000000u, 0);
  MovenaGL::S3DMaterial material;
  software_test::MakeFlatMaterial(&material);
  const int32_t result = renderer.AddVertexBuffer(&material, 0, buffer, 0, -1, 0, nullptr, nullptr);
  renderer.End3DRenderer(0);
  renderer.Finish();
  return result;
}

std::vector<uint32_t> SoftwareArm(const ArmCase &row) {
  const ArmMesh arm;
  MovenaGL::S3DMaterial material;
  MovenaGL::S3DRenderBuffer owner;
  BuildArm(owner, material, arm, row.joints, row.morph);
  std::unique_ptr<MovenaGL::S3DVertexBufferInterface> reference;
  MovenaGL::S3DVertexBufferInterface *drawn = PoseArm(owner, reference, row.variant, row.morph);
  software_test::SoftImage target(kArmSize, kArmSize);
  MovenaGL::S3DSoftwareRenderer renderer;
  EXPECT_EQ(renderer.AttachTargetImage(&target.image, nullptr, nullptr), 0);
  DrawArm(renderer, drawn);  // the picture is what counts here
  renderer.DetachTargetImage();
  return target.Pixels();
}

std::vector<uint32_t> OpenGLArm(gltest::Rig &rig, const ArmCase &row) {
  gltest::RendererImage target(kArmSize, kArmSize);
  EXPECT_TRUE(target.ok);
  rig.RunGL([&] {
    const ArmMesh arm;
    MovenaGL::S3DMaterial material;
    MovenaGL::S3DRenderBuffer owner;
    BuildArm(owner, material, arm, row.joints, row.morph);
    std::unique_ptr<MovenaGL::S3DVertexBufferInterface> reference;
    MovenaGL::S3DVertexBufferInterface *drawn = PoseArm(owner, reference, row.variant, row.morph);
    MovenaGL::S3DOpenGLDirectlyRenderer renderer;
    renderer.AttachTargetImage(&target.image, nullptr, nullptr);
    // The source first, in its own pose: it gets its GL buffer, which the variant shares, and
    // its pose must not stick to the variant.
    if (drawn != &owner && row.sourceFirst) {
      EXPECT_EQ(DrawArm(renderer, &owner), 0) << row.name;
    }
    EXPECT_EQ(DrawArm(renderer, drawn), 0) << row.name;
    renderer.DetachTargetImage();
    reference.reset();
    owner.ReleaseAllDeviceResources();
  });
  std::vector<uint32_t> pixels;
  for (uint32_t y = 0; y < kArmSize; ++y) {
    for (uint32_t x = 0; x < kArmSize; ++x) pixels.push_back(target.At(x, y));
  }
  return pixels;
}

bool Within(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {16, 8, 0}) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

TEST(SkinnedArmPixelsGL, TheTurnedForearmLandsWhereTheSoftwareRendererDrawsIt) {
  const ArmCase rows[] = {
      {"render buffer, weight maps", false, false, false},
      {"render buffer, joint maps", false, true, false},
      {"reference variant, weight maps, source drawn first", true, false, true},
      {"reference variant, joint maps, source drawn first", true, true, true},
      {"reference variant drawn alone", true, false, false},
      {"morph target instead of bones", false, false, false, true},
      {"morph target on a reference variant, source drawn first", true, false, true, true},
      {"morph target on a reference variant drawn alone", true, false, false, true},
  };
  for (const ArmCase &row : rows) {
    gltest::Rig rig;
    ASSERT_TRUE(rig.window->HasContext()) << rig.window->ContextError();
    ASSERT_TRUE(rig.producer->GetFeatures().multiVariantDraw) << "llvmpipe draws skinned meshes from the vertex texture";
    const std::vector<uint32_t> soft = SoftwareArm(row);
    const std::vector<uint32_t> gl = OpenGLArm(rig, row);
    ASSERT_EQ(soft.size(), gl.size());
    // The software picture itself shows the bent arm: upper arm left, forearm below the elbow
    // (or, morphed, lowered by 12 pixels).
    const uint32_t forearm = row.morph ? 44 * kArmSize + 48 : 50 * kArmSize + 32;
    EXPECT_TRUE(Within(soft[32 * kArmSize + 16], kArmColour, 8)) << row.name;
    EXPECT_TRUE(Within(soft[forearm], kArmColour, 8)) << row.name;
    EXPECT_TRUE(Within(soft[32 * kArmSize + 48], 0, 8)) << row.name;
    size_t near = 0;
    for (size_t i = 0; i < gl.size(); ++i) near += Within(gl[i], soft[i], 8) ? 1 : 0;
    EXPECT_GE(near * 100, gl.size() * 98) << row.name << ": " << near << " of " << gl.size();
    EXPECT_TRUE(Within(gl[forearm], kArmColour, 8)) << row.name << std::hex << " " << gl[forearm];
    EXPECT_TRUE(Within(gl[32 * kArmSize + 48], 0, 8)) << row.name << std::hex << " " << gl[32 * kArmSize + 48];
  }
}

}  // namespace

namespace {

using MovenaGL::MGLOpenGLVertexBuffer;

// The default shader drawing the arm straight from clip space (identity matrices) on the two
// paths llvmpipe does not take by itself: bones as attributes and uniforms, and skinning on the
// CPU when the vertex texture cannot carry six weight maps. A reference variant in its own pose
// (bones, or the weights of a morph target) shares the source's GL buffer; each draw shows its
// own pose, the source's again afterwards.
TEST(SkinnedArmPixelsGL, EachBufferShowsItsOwnPoseOnTheAttributeAndCPUPaths) {
  gltest::Rig rig;
  const ArmMesh arm;
  std::vector<float> clip = arm.positions;
  for (size_t v = 0; v < arm.VertexCount(); ++v) {
    clip[v * 4] /= 32.0f;
    clip[v * 4 + 1] /= 32.0f;
    clip[v * 4 + 2] = 0.0f;
    clip[v * 4 + 3] = 1.0f;
  }
  const std::vector<float> none(arm.VertexCount(), 0.0f);
  const float *maps[6] = {arm.upper.data(), arm.fore.data(), none.data(), none.data(), none.data(), none.data()};
  float straight[6][12] = {}, bent[6][12] = {}, translations[6][3] = {};
  for (int b = 0; b < 6; ++b) straight[b][0] = straight[b][5] = straight[b][10] = 1.0f;
  std::memcpy(bent, straight, sizeof(bent));
  bent[1][0] = 0.0f, bent[1][1] = -1.0f, bent[1][4] = 1.0f, bent[1][5] = 0.0f;  // (x, y) -> (-y, x): up
  const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  bool ran = false;
  rig.RunGL([&] {
    const bool savedVariants = rig.producer->GetFeatures().multiVariantDraw;
    const bool savedGate = MovenaGL::mglGates().multiVariantDraw;
    for (bool onCPU : {false, true}) {
      const std::string how = onCPU ? "on the CPU" : "by attributes";
      rig.producer->GetFeaturesForTesting().multiVariantDraw = onCPU;
      MovenaGL::mglGates().multiVariantDraw = onCPU;
      MovenaGL::S3DRenderBuffer owner;
      ASSERT_EQ(owner.AddIndexedPrimitiveList(nullptr, 0, MovenaGL::primitiveTriangle, arm.indices.size(),
                                              arm.VertexCount(), clip.data(), nullptr, nullptr, arm.colours.data(),
                                              arm.indices.data()),
                0);
      ASSERT_EQ(owner.SetBoneWeightMap(0, 6, maps), 0);
      ASSERT_EQ(owner.SetBoneMatrix(0, 6, &straight[0][0], &translations[0][0]), 0);
      std::unique_ptr<MovenaGL::S3DVertexBufferInterface> variant(owner.NewReferenceVariantBuffer());
      ASSERT_EQ(variant->SetBoneMatrix(0, 6, &bent[0][0], &translations[0][0]), 0);
      GLuint frame = 0, colour = 0;
      glGenFramebuffers(1, &frame);
      glGenRenderbuffers(1, &colour);
      glBindRenderbuffer(GL_RENDERBUFFER, colour);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 40, 40);
      glBindFramebuffer(GL_FRAMEBUFFER, frame);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
      glViewport(0, 0, 40, 40);
      MovenaGL::MGLOpenGLDefaultShader shader(rig.producer);
      ASSERT_EQ(shader.BuildDefaultShaderSource(0, nullptr), 0);
      ASSERT_EQ(shader.vertexTexture, onCPU);
      ASSERT_EQ(shader.BeginProgram(), 0);
      MovenaGL::S3DMaterial material;
      shader.SetMaterial(&material, false, 0, 0);
      // Green where the arm is: right of the elbow when straight, above it when bent.
      const auto armAt = [](int x, int y) {
        uint8_t rgba[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return rgba[1] > 0x80;
      };
      const auto draw = [&](MovenaGL::S3DVertexBufferInterface *buffer) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(shader.DrawVertexBuffer(identity, nullptr, 0, buffer, 0, -1, 0, nullptr, nullptr, nullptr), 0) << how;
      };
      draw(&owner);
      auto *device = static_cast<MGLOpenGLVertexBuffer *>(owner.FindDeviceBufferOf(&MGLOpenGLVertexBuffer::kClassRecord));
      ASSERT_NE(device, nullptr);
      MGLOpenGLVertexBuffer::MeshEntry entry;
      ASSERT_TRUE(device->GetEntry(0, &entry));
      EXPECT_EQ(entry.cpuProcessing != 0, onCPU);
      EXPECT_TRUE(armAt(30, 20)) << how << ": the source, straight";
      EXPECT_FALSE(armAt(20, 34)) << how;
      draw(variant.get());
      EXPECT_TRUE(armAt(20, 34)) << how << ": the variant, bent";
      EXPECT_FALSE(armAt(30, 20)) << how;
      EXPECT_TRUE(armAt(10, 20)) << how << ": its upper arm stays";
      draw(&owner);
      EXPECT_TRUE(armAt(30, 20)) << how << ": the source again, straight";
      EXPECT_FALSE(armAt(20, 34)) << how;
      // A morph target applied on a variant alone lowers its forearm by 7.5 pixels; the source
      // keeps its base shape before and after.
      MovenaGL::S3DRenderBuffer morphed;
      ASSERT_EQ(morphed.AddIndexedPrimitiveList(nullptr, 0, MovenaGL::primitiveTriangle, arm.indices.size(),
                                                arm.VertexCount(), clip.data(), nullptr, nullptr, arm.colours.data(),
                                                arm.indices.data()),
                0);
      std::vector<float> lowered = clip;
      for (size_t v = 0; v < arm.VertexCount(); ++v) lowered[v * 4 + 1] -= 0.375f * arm.fore[v];
      ASSERT_EQ(morphed.AllocateMorphing(0, 2), 0);
      ASSERT_EQ(morphed.SetMorphingTargetMesh(0, 1, arm.VertexCount(), lowered.data(), nullptr, nullptr, nullptr), 0);
      ASSERT_EQ(morphed.SetMorphingApplication(0, nullptr, nullptr, 0), 0);
      std::unique_ptr<MovenaGL::S3DVertexBufferInterface> keyed(morphed.NewReferenceVariantBuffer());
      const int64_t target[1] = {1};
      const float full[1] = {1.0f};
      ASSERT_EQ(keyed->SetMorphingApplication(0, target, full, 1), 0);
      for (MovenaGL::S3DVertexBufferInterface *buffer : {static_cast<MovenaGL::S3DVertexBufferInterface *>(&morphed),
                                                         keyed.get(), static_cast<MovenaGL::S3DVertexBufferInterface *>(&morphed)}) {
        const bool lower = buffer == keyed.get();
        draw(buffer);
        EXPECT_EQ(armAt(30, 12), lower) << how << (lower ? ": the variant, lowered" : ": the source, at rest");
        EXPECT_EQ(armAt(30, 20), !lower) << how;
      }
      keyed.reset();
      morphed.ReleaseAllDeviceResources();
      shader.SetMaterial(nullptr, false, 0, 0);
      rig.producer->UseShaderProgram(nullptr);
      shader.ReleaseProgram();
      variant.reset();
      owner.ReleaseAllDeviceResources();
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glDeleteRenderbuffers(1, &colour);
      glDeleteFramebuffers(1, &frame);
    }
    rig.producer->GetFeaturesForTesting().multiVariantDraw = savedVariants;
    MovenaGL::mglGates().multiVariantDraw = savedGate;
    ran = true;
  });
  ASSERT_TRUE(ran);
}

}  // namespace
