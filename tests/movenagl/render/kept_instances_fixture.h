// A reference variant buffer in multi-instancing mode with two instances of its own, for the
// renderers' pixel tests: a 16 x 16 quad in one colour wholly on one bone, kept twice 28 pixels
// right of where it was recorded (pixels 36-52 across), once in the buffer's pose (24-40 down)
// and once naming a bare variant whose bone lowers it 20 pixels (44-60 down).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "tests/movenagl/render/software_test_support.h"

namespace kept_instances {

constexpr int kSize = 64;
constexpr uint32_t kColour = 0x20C040;

inline void Shift(std::vector<float> &matrices, float x) {
  const float m[16] = {1, 0, 0, x, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  matrices.insert(matrices.end(), m, m + 16);
}

struct KeptInstances {
  MovenaGL::S3DMaterial material;
  MovenaGL::S3DRenderBuffer owner;
  std::unique_ptr<MovenaGL::S3DVertexVariantBuffer> lowered;
  std::unique_ptr<MovenaGL::S3DVertexBufferInterface> variant;

  // Asserts inside: call through ASSERT_NO_FATAL_FAILURE.
  void Build() {
    software_test::MakeFlatMaterial(&material);
    // At the screen distance, left of the centre: pixels 8-24 across, 24-40 down.
    const float positions[16] = {-24, -8, 512, 0, -8, -8, 512, 0, -8, 8, 512, 0, -24, 8, 512, 0};
    uint32_t colours[8];
    for (int v = 0; v < 4; ++v) colours[2 * v] = 0xFF000000u, colours[2 * v + 1] = kColour;
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_EQ(owner.AddIndexedPrimitiveList(&material, 0, MovenaGL::primitiveTriangle, 6, 4, positions, nullptr,
                                            nullptr, colours, indices),
              0);
    const float weights[4] = {1, 1, 1, 1};
    const float *maps[1] = {weights};
    ASSERT_EQ(owner.SetBoneWeightMap(0, 1, maps), 0);
    const float straight[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    const float none[3] = {0, 0, 0};
    ASSERT_EQ(owner.SetBoneMatrix(0, 1, straight, none), 0);
    lowered.reset(owner.CreateVariantBuffer());
    ASSERT_NE(lowered, nullptr);
    const float down[3] = {0, 20, 0};
    ASSERT_EQ(lowered->SetBoneMatrix(0, 1, straight, down), 0);
    variant.reset(owner.NewReferenceVariantBuffer());
    ASSERT_NE(variant, nullptr);
    ASSERT_EQ(variant->EnableMultiInstancingMode(true), 0);
    std::vector<float> kept;
    Shift(kept, 28);
    Shift(kept, 28);
    const MovenaGL::Color3D plain{0xFFFFFFFFu, 0};
    ASSERT_EQ(variant->AddInstanceVariant(nullptr, &kept[0], &plain), 0);
    ASSERT_EQ(variant->AddInstanceVariant(lowered.get(), &kept[16], &plain), 0);
  }
};

}  // namespace kept_instances
