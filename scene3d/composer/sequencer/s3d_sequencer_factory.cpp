// The track class and starting interpolation of each parameter type.
#include "scene3d/composer/sequencer/s3d_matrix_sequencer.h"
#include "scene3d/composer/sequencer/s3d_rotation_sequencer.h"
#include "scene3d/composer/sequencer/s3d_sequencer.h"
#include "scene3d/composer/sequencer/s3d_vector_sequencer.h"

namespace MovenaGL {

S3DSceneComposer::Sequencer *S3DSceneComposer::CreateSequencerOfType(int32_t type) {
  switch (type) {
    case typeMatrix: return new MatrixSequencer();
    case typePosition: return new VectorSequencer(Sequencer::interpolationSpline);
    case typeDirection:
    case typeZoom:
    case typeColor: return new VectorSequencer(Sequencer::interpolationLinear);
    case typeRotation: return new RotationSequencer();
    default: return nullptr;
  }
}

bool S3DSceneComposer::IsSequencerOfType(int32_t type, const BSLObject *object) {
  if (object == nullptr) return false;
  switch (type) {
    case typeMatrix: return object->IsKindOf(BSL_RUNTIME_CLASS(MatrixSequencer));
    case typePosition:
    case typeDirection:
    case typeZoom:
    case typeColor: return object->IsKindOf(BSL_RUNTIME_CLASS(VectorSequencer));
    case typeRotation: return object->IsKindOf(BSL_RUNTIME_CLASS(RotationSequencer));
    default: return false;
  }
}

}  // namespace MovenaGL
