// The scene composer's class and the names nested in it that the parameter and track classes
// share. The nested classes are defined in their own headers.
#pragma once

#include <cstddef>
#include <cstdint>

#include <vector>

class BSLObject;
struct BSLClassRecord;

namespace SSystem {
class SStringArray;
}

namespace MovenaGL {

class MGLImageMemory;
class S3DMaterialLibrary;
class S3DModelPose;
class S3DModelPoseLibrary;
class S3DTextureLibrary;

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

  // Attribute bits of a parameter descriptor (the script constants of the same values).
  enum ParameterAttribute : uint32_t {
    attrConstant = 0x1,
    attrNoLocalTransform = 0x2,
    attrStringEnumeration = 0x4,
    attrUIOnlyEnumeration = 0x8,
    attrDynamicValidation = 0x10,
    attrFlagSetInteger = 0x20,
    attrUIScalarSlider = 0x40,
    attrEditUpdateFrame = 0x80,
    attrEditorCommand = 0x100,
    attrGlobalTransform = 0x200,
    attrReadOnlyParam = 0x400,
    attrNoSerializeFlags = 0x500,
    attrCategoryMask = 0xF000,
    attrCategory1 = 0x1000,
    attrCategory2 = 0x2000,
    attrCategory3 = 0x3000,
    attrCategory4 = 0x4000,
    attrCategory5 = 0x5000,
    attrCategory6 = 0x6000,
    attrCategory7 = 0x7000,
    attrConstant1 = 0x1001,
    attrConstant2 = 0x2001,
    attrConstant3 = 0x3001,
    attrConstant4 = 0x4001,
    attrConstant5 = 0x5001,
    attrConstant6 = 0x6001,
    attrConstant7 = 0x7001,
    attrAppExtension1 = 0x1000000,
    attrAppExtension2 = 0x2000000,
    attrAppExtension3 = 0x4000000,
    attrAppExtension4 = 0x8000000,
    attrAppExtension5 = 0x10000000,
    attrAppExtension6 = 0x20000000,
    attrAppExtension7 = 0x40000000,
    attrAppExtension8 = 0x80000000,
  };
  static constexpr uint32_t attrCategoryShift = 12;

  struct Matrix3 {
    double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  };
  struct Vector3 {
    double v[3] = {0, 0, 0};
  };

  class Parameter;
  class ParameterProperty;
  struct ParameterDescriptor;
  struct ParameterDescriptorTable;
  class ParameterDescriptorArray;
  class ParameterDescriptorChain;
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
  class ResourceContainer;
  class ResourceAssets;
  class ResourceProcedure;
  class ImageRsrcProcedure;
  class CompositionInfo;
  class ItemCreator;
  class BSLItemCreator;

  // The track made for a parameter type with its starting interpolation, or null (binary and
  // unknown types).
  static Sequencer *CreateSequencerOfType(int32_t type);
  // Whether the object is of the track class that the type gets.
  static bool IsSequencerOfType(int32_t type, const BSLObject *object);

  // Lists over resource tables and libraries; each appends and never clears.
  static void ListResourceIDsOfClass(ResourceAssets &table, SSystem::SStringArray &list,
                                     const BSLClassRecord *cls, bool recurse);
  static void ListResourceIDsOfKind(ResourceAssets &table, SSystem::SStringArray &list,
                                    uint32_t kind, bool recurse);
  static void ListObjectEntryNames(SSystem::SStringArray &list, S3DTextureLibrary &library);
  static void ListMaterialNames(SSystem::SStringArray &list, S3DMaterialLibrary &library);
  static void ListPoseIDs(SSystem::SStringArray &list, const S3DModelPoseLibrary &library);
  // The table's texture names, sorted; duplicates stay.
  static void ListSortedTextureNames(ResourceAssets &table, SSystem::SStringArray &list);
  // Sorted, each text once.
  static void SortStringList(SSystem::SStringArray &list);
  // The memories of every frame of the id's image; 5 while the id's procedure is pending.
  static uint32_t CollectImageFrames(ResourceAssets &table, std::vector<MGLImageMemory *> &list,
                                     const wchar_t *id);
};

static_assert(sizeof(S3DSceneComposer::PoseValue) == 40);
static_assert(offsetof(S3DSceneComposer::PoseValue, timeA) == 16);
static_assert(offsetof(S3DSceneComposer::PoseValue, weight) == 32);

}  // namespace MovenaGL
