/*
 * Saves and restores a light item as three consecutive parts: the base item's data, the light
 * entry and the shadow-map parameters, the last two as raw bytes.
 */
#include "scene3d/scene/graph/s3d_scene_light.h"

#include "system/file/s_file_interface.h"

namespace MovenaGL {

namespace {

BSLObject *CreateLight() { return static_cast<MGLObject *>(new S3DScene::Light); }

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DScene::Light, "MovenaGL::S3DScene::Light", CreateLight, S3DScene::Item)

S3DScene::Light::Light() { renderClass_ = 1; }

int32_t S3DScene::Light::SaveObject(SSystem::SFileInterface *stream) {
  if (Item::SaveObject(stream) != 0) return 1;
  if (stream->Write(&entry_, sizeof entry_) != sizeof entry_) return 1;
  return stream->Write(&shadowParameter_, sizeof shadowParameter_) == sizeof shadowParameter_ ? 0 : 1;
}

int32_t S3DScene::Light::LoadObject(SSystem::SFileInterface *stream) {
  // The parts are read in the order SaveObject wrote them. If the stream ends before the
  // parameters, the new entry stays beside the old parameters.
  if (Item::LoadObject(stream) != 0) return 1;
  // Each record arrives whole or not at all.
  MovenaGL::Light entry;
  if (stream->Read(&entry, sizeof entry) != sizeof entry) return 1;
  entry_ = entry;
  S3DShadowMapParameter parameter;
  if (stream->Read(&parameter, sizeof parameter) != sizeof parameter) return 1;
  shadowParameter_ = parameter;
  return 0;
}

}  // namespace MovenaGL
