// The run-time class of the mesh controllers' base.
#include "scene3d/mesh_editor/editor/s3d_mesh_controller.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DMeshController, "MovenaGL::S3DMeshEditorSerializer::MeshController",
                            S3DSceneComposer::Controller)

}  // namespace MovenaGL
