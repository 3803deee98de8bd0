// The track class and starting interpolation of each parameter type.
#include "scene3d/composer/sequencer/s3d_boolean_sequencer.h"
#include "scene3d/composer/sequencer/s3d_command_sequencer.h"
#include "scene3d/composer/sequencer/s3d_integer_sequencer.h"
#include "scene3d/composer/sequencer/s3d_matrix_sequencer.h"
#include "scene3d/composer/sequencer/s3d_pose_sequencer.h"
#include "scene3d/composer/sequencer/s3d_rotation_sequencer.h"
#include "scene3d/composer/sequencer/s3d_sequencer.h"
#include "scene3d/composer/sequencer/s3d_scalar_sequencer.h"
#include "scene3d/composer/sequencer/s3d_vector_sequencer.h"
#include "scene3d/composer/sequencer/s3d_vector_x_sequencer.h"

namespace MovenaGL {

// The caller owns the new track and must expect nullptr for a type without one. A type added here
// needs a matching case in IsSequencerOfType, or its own tracks will be rejected there.
S3DSceneComposer::Sequencer *S3DSceneComposer::CreateSequencerOfType(int32_t type) {
  switch (type) {
    case typeMatrix: return new MatrixSequencer();
    // Position shares its class with direction, zoom and color and differs only in starting as a
    // spline; the mode can be changed later.
    case typePosition: return new VectorSequencer(Sequencer::interpolationSpline);
    case typeDirection:
    case typeZoom:
    case typeColor: return new VectorSequencer(Sequencer::interpolationLinear);
    case typeRotation: return new RotationSequencer();
    case typeScalar: return new ScalarSequencer();
    case typeInteger: return new IntegerSequencer();
    case typeBoolean: return new BooleanSequencer();
    case typeSelector: return new CommandSequencer(Sequencer::interpolationSelector);
    case typeCommand: return new CommandSequencer(Sequencer::interpolationSignal);
    case typePose: return new PoseSequencer();
    // The argument is the number of components, which IsSequencerOfType compares again.
    case typeMatrix4: return new VectorXSequencer(16);
    case typeVector4: return new VectorXSequencer(4);
    case typeVector2: return new VectorXSequencer(2);
    default: return nullptr;
  }
}

// Tests the class, not the interpolation, so types that share a class accept each other's tracks:
// one created for typePosition also passes for typeColor, and one for typeSelector passes for
// typeCommand.
bool S3DSceneComposer::IsSequencerOfType(int32_t type, const BSLObject *object) {
  if (object == nullptr) return false;
  switch (type) {
    case typeMatrix: return object->IsKindOf(BSL_RUNTIME_CLASS(MatrixSequencer));
    case typePosition:
    case typeDirection:
    case typeZoom:
    case typeColor: return object->IsKindOf(BSL_RUNTIME_CLASS(VectorSequencer));
    case typeRotation: return object->IsKindOf(BSL_RUNTIME_CLASS(RotationSequencer));
    case typeScalar: return object->IsKindOf(BSL_RUNTIME_CLASS(ScalarSequencer));
    case typeInteger: return object->IsKindOf(BSL_RUNTIME_CLASS(IntegerSequencer));
    case typeBoolean: return object->IsKindOf(BSL_RUNTIME_CLASS(BooleanSequencer));
    case typeSelector:
    case typeCommand: return object->IsKindOf(BSL_RUNTIME_CLASS(CommandSequencer));
    case typePose: return object->IsKindOf(BSL_RUNTIME_CLASS(PoseSequencer));
    case typeMatrix4:
    case typeVector4:
    case typeVector2: {
      // One class serves three types here, so the dimension has to tell them apart: a track of
      // dimension 4 passes for typeVector4 but fails for typeMatrix4, which wants 16. The null
      // test covers objects of another class.
      const auto *list = BSLCast<VectorXSequencer>(object);
      const uint32_t wanted = type == typeMatrix4 ? 16 : type == typeVector4 ? 4 : 2;
      return list != nullptr && list->GetDimension() == wanted;
    }
    default: return false;
  }
}

}  // namespace MovenaGL
