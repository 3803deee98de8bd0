// Small images and scenes for the software renderer's tests: 32-bit targets and float
// z-buffers read back pixel by pixel, and flat triangles placed by their screen coordinates.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenagl/render/s3d_render_buffer_interface.h"
#include "system/thread/system_locks.h"

namespace software_test {

inline void EnsureSoftwareLocks() {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
}

struct SoftImage {
  MovenaGL::MGLImage image;
  SoftImage(uint32_t width, uint32_t height, uint32_t format = MovenaGL::formatARGB, uint32_t fill = 0) {
    MovenaGL::MGLImageBufferInfo info{};
    info.format = format;
    info.depth = 32;
    info.width = width;
    info.height = height;
    image.CreateBuffer(&info, 0, 1, 0);
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) Set(x, y, fill);
    }
  }
  MovenaGL::MGLImageMemory *Block() { return image.GetImageMemory(); }
  uint32_t At(uint32_t x, uint32_t y) {
    uint32_t v;
    std::memcpy(&v, Block()->pixels + y * Block()->info.pitchLine + 4 * x, 4);
    return v;
  }
  float Z(uint32_t x, uint32_t y) {
    float v;
    std::memcpy(&v, Block()->pixels + y * Block()->info.pitchLine + 4 * x, 4);
    return v;
  }
  void Set(uint32_t x, uint32_t y, uint32_t v) {
    std::memcpy(Block()->pixels + y * Block()->info.pitchLine + 4 * x, &v, 4);
  }
  void SetZ(uint32_t x, uint32_t y, float v) {
    std::memcpy(Block()->pixels + y * Block()->info.pitchLine + 4 * x, &v, 4);
  }
  std::vector<uint32_t> Pixels() {
    std::vector<uint32_t> all;
    for (uint32_t y = 0; y < Block()->info.height; ++y) {
      for (uint32_t x = 0; x < Block()->info.width; ++x) all.push_back(At(x, y));
    }
    return all;
  }
};

// Lighting off, white base, black add: vertex colours pass through unchanged.
inline void MakeFlatMaterial(MovenaGL::S3DMaterial *material, uint64_t flags = 0) {
  MovenaGL::SurfaceAttribute attribute = MovenaGL::DefaultSurfaceAttribute();
  attribute.flagsShading = flags;
  attribute.colorBase = {0xFFFFFF, 0};
  attribute.colorShade = {0, 0};
  attribute.nTransparency = 0;
  attribute.nDeepness = 0;
  material->SetSurfaceAttribute(attribute);
}

// The projection the scenes use: centre (8, 8), focal length 8, so a point at depth 8 lands on
// the pixel (8 + x, 8 + y).
constexpr float kSoftCentre = 8.0f;
constexpr float kSoftFocal = 8.0f;

// A triangle given by its screen corners at one camera depth, in one opaque colour (the pair
// black base, colour add: the untextured stage writes the add colour with alpha 255).
inline int32_t AddScreenTriangle(MovenaGL::S3DRenderBufferInterface *target, MovenaGL::S3DMaterial *material,
                                 const float screen[6], float depth, uint32_t rgb, uint32_t flags = 0) {
  float positions[12];
  for (int k = 0; k < 3; ++k) {
    positions[4 * k] = (screen[2 * k] - kSoftCentre) * depth / kSoftFocal;
    positions[4 * k + 1] = (screen[2 * k + 1] - kSoftCentre) * depth / kSoftFocal;
    positions[4 * k + 2] = depth;
    positions[4 * k + 3] = 0;
  }
  const uint32_t colours[6] = {0, rgb, 0, rgb, 0, rgb};
  const uint32_t indices[3] = {0, 1, 2};
  return target->AddIndexedPrimitiveList(material, flags, 4, 3, 3, positions, nullptr, nullptr, colours, indices);
}

}  // namespace software_test
