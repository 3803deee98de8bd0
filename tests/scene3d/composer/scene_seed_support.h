// The scene-file fuzz seeds' writer: a composer's scene as a saved file holds it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "scene3d/composer/s3d_scene_composer.h"
#include "system/file/s_smart_buffer.h"

namespace scene_seed {

// The bytes SaveStream writes (UTF-8, with the declaration).
inline std::string WrittenScene(MovenaGL::S3DSceneComposer &composer) {
  SSystem::SSmartBuffer file;
  EXPECT_EQ(composer.SaveStream(&file, nullptr), 0u);
  std::string bytes(file.GetLength(), '\0');
  file.Seek(0, SSystem::SeekBegin);
  EXPECT_EQ(file.Read(bytes.data(), bytes.size()), bytes.size());
  return bytes;
}

}  // namespace scene_seed
