// Images into the owner model's texture library, textures with their sampler flags, and
// materials into engine materials.
#include "scene3d/model_files/gltf/s3d_gltf_conversion_steps.h"

namespace MovenaGL {

void S3DModelGLTFImporter::ImportImages() {}
void S3DModelGLTFImporter::ImportTextures() {}
void S3DModelGLTFImporter::ImportMaterials() {}

}  // namespace MovenaGL
