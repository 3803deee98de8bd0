// The scene composer's class and the names nested in it that the parameter and track classes
// share. The nested classes are defined in their own headers.
#pragma once

#include <cstddef>
#include <cstdint>

class BSLObject;

namespace MovenaGL {

class S3DModelPose;

class S3DSceneComposer {
 public:
  enum ParameterType : int32_t {
    typeInvalid = -1,
    typeMatrix = 0,
    typePosition = 1,
    typeDirection = 2,
    typeZoom = 3,
    typeRotation = 4,
    typeColor = 5,
    typeScalar = 6,
    typeInteger = 7,
    typeBoolean = 8,
    typeSelector = 9,
    typeCommand = 10,
    typePose = 11,
    typeBinary = 12,
    typeMatrix4 = 13,
    typeVector4 = 14,
    typeVector2 = 15,
  };

  // The byte form of a pose parameter: pose A at time A, then pose B at time B blended over it
  // by the weight. The poses are not owned.
  struct PoseValue {
    S3DModelPose *poseA = nullptr;
    S3DModelPose *poseB = nullptr;
    double timeA = 0;
    double timeB = 0;
    double weight = 0;
  };

  struct Matrix3 {
    double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  };
  struct Vector3 {
    double v[3] = {0, 0, 0};
  };

  class Parameter;
  class Sequencer;
  class MatrixSequencer;
  class RotationSequencer;
  class VectorSequencer;
  class ScalarSequencer;
  class IntegerSequencer;
  class BooleanSequencer;
  class VectorXSequencer;
  class CommandSequencer;
  class PoseSequencer;
  class ItemCreator;
  class BSLItemCreator;

  // The track made for a parameter type with its starting interpolation, or null (binary and
  // unknown types).
  static Sequencer *CreateSequencerOfType(int32_t type);
  // Whether the object is of the track class that the type gets.
  static bool IsSequencerOfType(int32_t type, const BSLObject *object);
};

static_assert(sizeof(S3DSceneComposer::PoseValue) == 40);
static_assert(offsetof(S3DSceneComposer::PoseValue, timeA) == 16);
static_assert(offsetof(S3DSceneComposer::PoseValue, weight) == 32);

}  // namespace MovenaGL
