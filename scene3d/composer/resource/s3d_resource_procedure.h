// The bases of the objects that build a resource from others while a scene loads (atlases,
// generated images, baked compositions). The concrete procedures live with the texture
// procedures; the composer only drives them through these operations.
#pragma once

#include <cstdint>
#include <vector>

#include "base/bsl_object.h"
#include "scene3d/composer/s3d_scene_composer.h"

namespace SSystem {
class SXMLDocument;
}

namespace MovenaGL {

struct MGLImageMemory;

class S3DSceneComposer::ResourceProcedure : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(ResourceProcedure)

 public:
  // BuildResource's answer while a resource it needs is still pending.
  static constexpr uint32_t kNotReady = 5;

  virtual void AttachComposer(S3DSceneComposer *composer) = 0;
  virtual void ReadXML(const SSystem::SXMLDocument &element) = 0;
  virtual void WriteXML(SSystem::SXMLDocument &element) = 0;
  // 0: built, `result` holds the new object (the caller takes it); 1: cannot be built;
  // kNotReady: try again later.
  virtual uint32_t BuildResource(BSLObject *&result, ResourceAssets &assets) = 0;
};

class S3DSceneComposer::ImageRsrcProcedure : public S3DSceneComposer::ResourceProcedure {
  BSL_DECLARE_RUNTIME_CLASS(ImageRsrcProcedure)

 public:
  // Appends the image memories the result is made from; kNotReady while one is pending.
  virtual uint32_t CollectSourceMemories(ResourceAssets &assets, std::vector<MGLImageMemory *> &list) = 0;
};

}  // namespace MovenaGL
