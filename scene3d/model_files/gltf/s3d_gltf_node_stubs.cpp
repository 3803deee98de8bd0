// Placeholders for the node, skin, VRM and animation steps until they are built.
#include "scene3d/model_files/gltf/s3d_gltf_conversion_steps.h"

namespace MovenaGL {

struct S3DModelGLTFImporter::AnimationRecord {};

int32_t S3DModelGLTFImporter::ImportNode(int64_t, const tinygltf::Node &, const double *, S3DModelBoneSpace *,
                                         uint32_t) {
  return 0;
}
int32_t S3DModelGLTFImporter::BindSkin(S3DModelBoneSpace *) { return 0; }
void S3DModelGLTFImporter::ApplyBonePhysicsMaterial(S3DModelBoneSpace *, const S3DPhysMaterialParam &) {}
void S3DModelGLTFImporter::ImportVRM() {}
int32_t S3DModelGLTFImporter::ImportAnimation(const tinygltf::Animation &) { return 0; }
void S3DModelGLTFImporter::DeleteAnimationRecord(AnimationRecord *record) { delete record; }

}  // namespace MovenaGL
