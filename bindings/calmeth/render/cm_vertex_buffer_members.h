// The callbacks of `VertexBuffer`.
#pragma once

#include <cstdint>

#include "bindings/calmeth/cm_callback_declaration.h"

namespace MovenaGL {
// Declares the callbacks that stand behind the script class `VertexBuffer`, along with two helpers
// they share. VertexThis finds the engine buffer behind a script value, and MemberArray gets at
// arrays held in an object's members; GetMeshInfoAt uses both.
class S3DVertexBufferInterface;
}

namespace Calmeth {

class CMContext;
class CMObject;

namespace vertex_buffer_members {

// Null when self does not resolve to an engine vertex buffer; callers test for this before using
// the result.
MovenaGL::S3DVertexBufferInterface *VertexThis(CMContext *ctx, CMObject *self);
// The bytes of an object's member when it is a view covering count elements of size bytes.
uint8_t *MemberArray(CMContext *ctx, CMObject *object, const wchar_t *name, int64_t count, uint64_t size);

// The definitions share one signature: context, an unnamed pointer, self, the argument array and
// its count. They read arguments by position.
RUXAL_CM_CALLBACK(Construct)
RUXAL_CM_CALLBACK(GetBufferControlFlags)
RUXAL_CM_CALLBACK(SetBufferControlFlags)
RUXAL_CM_CALLBACK(GetDefaultMaterial)
RUXAL_CM_CALLBACK(AttachDefaultMaterial)
RUXAL_CM_CALLBACK(AllocatePrimitiveBuffer)
RUXAL_CM_CALLBACK(AddPrimitiveBuffer)
RUXAL_CM_CALLBACK(FreePrimitiveBuffer)
RUXAL_CM_CALLBACK(GetMeshCount)
RUXAL_CM_CALLBACK(GetMeshInfoAt)
RUXAL_CM_CALLBACK(UpdatePrimitiveList)
RUXAL_CM_CALLBACK(SetBoneWeightMap)
RUXAL_CM_CALLBACK(SetBoneJointMap)
RUXAL_CM_CALLBACK(AllocateMorphing)
RUXAL_CM_CALLBACK(SetMorphingTargetMesh)
RUXAL_CM_CALLBACK(SetMorphingTargetWeight)
RUXAL_CM_CALLBACK(CreateVariantBuffer)
RUXAL_CM_CALLBACK(NewReferenceVariantBuffer)
RUXAL_CM_CALLBACK(UpdateVertexVariant)
RUXAL_CM_CALLBACK(ClearBuffer)
RUXAL_CM_CALLBACK(GetCircumscribedParallelepiped)
RUXAL_CM_CALLBACK(CountOfTotalPolygons)
RUXAL_CM_CALLBACK(CountOfTotalVertices)
RUXAL_CM_CALLBACK(EnableMultiInstancingMode)
RUXAL_CM_CALLBACK(IsMultiInstancingMode)
RUXAL_CM_CALLBACK(ClearAllInstance)
RUXAL_CM_CALLBACK(AddInstanceVariant)

}  // namespace vertex_buffer_members

}  // namespace Calmeth
