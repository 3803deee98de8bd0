#include "scene3d/model/s3d_model_marker_info.h"

namespace MovenaGL {
namespace S3DModelData {

BSL_IMPLEMENT_RUNTIME_CLASS(MarkerInfo, "MovenaGL::S3DModelData::MarkerInfo", SSystem::SObject)

}  // namespace S3DModelData
}  // namespace MovenaGL
