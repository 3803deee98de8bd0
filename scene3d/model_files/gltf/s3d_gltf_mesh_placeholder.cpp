// Mesh conversion comes with the mesh import; until then a node's mesh adds nothing.
#include "scene3d/model_files/gltf/s3d_model_gltf_importer.h"

namespace MovenaGL {

int32_t S3DModelGLTFImporter::ImportMesh(int64_t, int64_t, const double *) { return 0; }

}  // namespace MovenaGL
