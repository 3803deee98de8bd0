// The natives of RuxalTez4.VertexBuffer, declared for the class's registration table, and what
// its two source files share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

#include "bindings/sorvath/frame/native_frame.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "sorvath/vm/l_context.h"

namespace Sorvath {

namespace vertex_buffer {

// Slots of a vertex buffer's wrapper: what its engine object points at without a reference.
constexpr size_t kKeptMaterials = 0;  // the meshes' materials
constexpr size_t kKeptInstances = 1;  // the variants of the instance list
constexpr size_t kKeptSource = 2;     // a reference buffer's source buffer
constexpr size_t kKeptDefaultMaterial = 3;
// Slot 4 keeps vertex buffers recorded into this one, as a render context's does; slot 5 the
// charges of its meshes (mesh_memory.h).

inline MovenaGL::S3DVertexBufferInterface *This(LNativeArgs &args) {
  return args.NeedEngineObject<MovenaGL::S3DVertexBufferInterface>();
}
inline void ResultStatus(LContext &context, int32_t status) { context.SetResultBoolean(status == 0); }
inline LOwningReference *OwningOf(const std::shared_ptr<Object> &held) {
  return dynamic_cast<LOwningReference *>(held.get());
}
// Keeps held in the wrapper's list at slot (nothing for a wrapper that owns nothing).
void KeepIn(const std::shared_ptr<Object> &self, size_t slot, std::shared_ptr<Object> held);
// count × each bytes; the largest count for a negative count or an overflow (no pointer
// covers it).
inline uint64_t Bytes(int64_t count, uint64_t each) {
  if (count < 0 || (each != 0 && static_cast<uint64_t>(count) > std::numeric_limits<uint64_t>::max() / each)) {
    return std::numeric_limits<uint64_t>::max();
  }
  return static_cast<uint64_t>(count) * each;
}
// A kept engine object in a new wrapper of classPath as the result (the null object for null).
void ReturnReferred(LContext &context, const char32_t *classPath, SSystem::SObject *object);

}  // namespace vertex_buffer

// Meshes, primitive buffers, rendering, bounds and counts.
SORVATH_NATIVE(RuxalTez4_VertexBuffer_init);
SORVATH_NATIVE(RuxalTez4_VertexBuffer_getBufferControlFlags);
SORVATH_NATIVE(RuxalTez4_VertexBuffer_setBufferControlFlags);
SORVATH_NATIVE(RuxalTez4_VertexBuffer_getDefaultMaterial);
SORVATH_NATIVE(RuxalTez4_VertexBuffer_attachDefaultMaterial);
SORVATH_NATIVE(RuxalTez4_VertexBuffer_allocatePrimitiveBuffer);
SORVATH_NATIVE(RuxalTez4_VertexBuffer_addPrimitiveBuffer);
SORVATH_NATIVE(RuxalTez4_VertexBuffer_freePrimitiveBuffer);
SORVATH_NATIVE(RuxalTez4_VertexBuffer_getMeshCount);
SORVATH_NATIVE(RuxalTez4_VertexBuffer_getMeshInfoAt);
SORVATH_NATIVE(RuxalTez4_VertexBuffer_updateIndexedPrimitive);
SORVATH_NATIVE(RuxalTez4_VertexBuffer_setExtendVertexAttribute);
SORVATH_NATIVE(RuxalTez4_VertexBuffer_renderBufferTo);
SORVATH_NATIVE(RuxalTez4_VertexBuffer_isModelIntoView);
SORVATH_NATIVE(RuxalTez4_VertexBuffer_clearBuffer);
SORVATH_NATIVE(RuxalTez4_VertexBuffer_releaseAllDeviceResources);
SORVATH_NATIVE(RuxalTez4_VertexBuffer_setBufferUnitSize);
SORVATH_NATIVE(RuxalTez4_VertexBuffer_getCircumscribedSphere);
SORVATH_NATIVE(RuxalTez4_VertexBuffer_getCircumscribedParallelepiped);
SORVATH_NATIVE(RuxalTez4_VertexBuffer_countOfTotalPolygons);
SORVATH_NATIVE(RuxalTez4_VertexBuffer_countOfTotalVertices);

// Bones, morphing, variants and instancing.
SORVATH_NATIVE(RuxalTez4_VertexBuffer_setBoneWeightMap);
SORVATH_NATIVE(RuxalTez4_VertexBuffer_setBoneJointMap);
SORVATH_NATIVE(RuxalTez4_VertexBuffer_allocateMorphing);
SORVATH_NATIVE(RuxalTez4_VertexBuffer_setMorphingTargetMesh);
SORVATH_NATIVE(RuxalTez4_VertexBuffer_setMorphingTargetWeight);
SORVATH_NATIVE(RuxalTez4_VertexBuffer_createVariantBuffer);
SORVATH_NATIVE(RuxalTez4_VertexBuffer_updateVertexVariant);
SORVATH_NATIVE(RuxalTez4_VertexBuffer_newReferenceVariantBuffer);
SORVATH_NATIVE(RuxalTez4_VertexBuffer_enableMultiInstancingMode);
SORVATH_NATIVE(RuxalTez4_VertexBuffer_isMultiInstancingMode);
SORVATH_NATIVE(RuxalTez4_VertexBuffer_getInstancingCount);
SORVATH_NATIVE(RuxalTez4_VertexBuffer_getInstancingEntries);
SORVATH_NATIVE(RuxalTez4_VertexBuffer_clearAllInstance);
SORVATH_NATIVE(RuxalTez4_VertexBuffer_addInstanceVariant);

}  // namespace Sorvath
