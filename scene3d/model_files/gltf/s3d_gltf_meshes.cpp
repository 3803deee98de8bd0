// Primitives into meshes, groups and morph meshes.
#include "scene3d/model_files/gltf/s3d_gltf_conversion_steps.h"

namespace MovenaGL {

int32_t S3DModelGLTFImporter::ImportMesh(int64_t, int64_t, const double *) { return 0; }

}  // namespace MovenaGL
