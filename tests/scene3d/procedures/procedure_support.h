// Images of given pixels in a resource table, and pixel reads.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_image_memory.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "system/object/s_smart_object.h"

namespace procedure_test {

using MovenaGL::MGLImage;
using MovenaGL::MGLImageMemory;
using Assets = MovenaGL::S3DSceneComposer::ResourceAssets;

// An ARGB image whose pixel (x, y) of frame f is pixel(x, y, f).
template <class Pixel>
MGLImage *MakeImage(uint32_t width, uint32_t height, Pixel pixel, uint32_t frames = 1) {
  auto *image = new MGLImage;
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = width;
  info.height = height;
  if (image->CreateBuffer(&info, 0, frames, 0) != 0) {
    delete image;
    return nullptr;
  }
  for (uint32_t f = 0; f < frames; ++f) {
    image->SelectFrame(f, 0);
    MovenaGL::MGLImageBufferInfo locked{};
    auto *bytes = static_cast<uint8_t *>(image->LockBuffer(&locked, MovenaGL::lockWrite, nullptr));
    if (bytes == nullptr) continue;
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) {
        const uint32_t argb = pixel(x, y, f);
        std::memcpy(bytes + static_cast<int64_t>(locked.pitchLine) * y + 4 * x, &argb, 4);
      }
    image->UnlockBuffer(MovenaGL::lockWrite);
  }
  image->SelectFrame(0, 0);
  return image;
}

// The pixel (x, y) of a memory as 0xAARRGGBB (0 outside).
inline uint32_t PixelOf(const MGLImageMemory *memory, uint32_t x, uint32_t y) {
  if (memory == nullptr || memory->pixels == nullptr || x >= memory->info.width || y >= memory->info.height) return 0;
  uint32_t argb = 0;
  std::memcpy(&argb, memory->pixels + static_cast<int64_t>(memory->info.pitchLine) * y +
                         static_cast<int64_t>(memory->info.pitchPixel) * x, 4);
  return argb;
}

// Puts an image under an id (the table takes it); pending marks the entry as still to build.
inline void AddImage(Assets &assets, const wchar_t *id, MovenaGL::MGLImageObject *image, bool pending = false) {
  auto *container = new MovenaGL::S3DSceneComposer::ResourceContainer(
      image != nullptr ? new SSystem::SSmartObject(image) : nullptr, L"image", nullptr, nullptr, nullptr);
  container->procedurePending = pending;
  assets.SetResource(id, container);
}

inline MovenaGL::MGLImageBufferInfo InfoOf(BSLObject *object) {
  MovenaGL::MGLImageBufferInfo info{};
  auto *image = object != nullptr ? BSLCast<MovenaGL::MGLImageObject>(object) : nullptr;
  if (image != nullptr) image->GetImageInfo(&info);
  return info;
}

}  // namespace procedure_test
