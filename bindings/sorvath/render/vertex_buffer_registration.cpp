// The registration of RuxalTez4.VertexBuffer's natives, in the class's order.
#include "bindings/sorvath/render/vertex_buffer_natives.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

namespace {

// Pairs the script-side name of each VertexBuffer native with the C++ function that implements it,
// and hands the pairs to the machine's registration while static objects are initialised. Control
// runs from the table to the initialiser below it, which walks the rows in order, so no explicit
// call from other code starts it. Nothing checks a name against the function beside it: a misspelt
// string or swapped pointer still compiles, while a row whose function has no definition fails at
// link time. A new native therefore needs its declaration, its definition and a row here. The
// constructor's row is the one where the names differ, because "<init>" cannot be part of a C++
// identifier.
LNativeFuncEntry vertexBufferNatives[] = {
    {U"RuxalTez4_VertexBuffer_<init>", &sorvath_func_RuxalTez4_VertexBuffer_init, nullptr},
    {U"RuxalTez4_VertexBuffer_getBufferControlFlags", &sorvath_func_RuxalTez4_VertexBuffer_getBufferControlFlags, nullptr},
    {U"RuxalTez4_VertexBuffer_setBufferControlFlags", &sorvath_func_RuxalTez4_VertexBuffer_setBufferControlFlags, nullptr},
    {U"RuxalTez4_VertexBuffer_getDefaultMaterial", &sorvath_func_RuxalTez4_VertexBuffer_getDefaultMaterial, nullptr},
    {U"RuxalTez4_VertexBuffer_attachDefaultMaterial", &sorvath_func_RuxalTez4_VertexBuffer_attachDefaultMaterial, nullptr},
    {U"RuxalTez4_VertexBuffer_allocatePrimitiveBuffer", &sorvath_func_RuxalTez4_VertexBuffer_allocatePrimitiveBuffer, nullptr},
    {U"RuxalTez4_VertexBuffer_addPrimitiveBuffer", &sorvath_func_RuxalTez4_VertexBuffer_addPrimitiveBuffer, nullptr},
    {U"RuxalTez4_VertexBuffer_freePrimitiveBuffer", &sorvath_func_RuxalTez4_VertexBuffer_freePrimitiveBuffer, nullptr},
    {U"RuxalTez4_VertexBuffer_getMeshCount", &sorvath_func_RuxalTez4_VertexBuffer_getMeshCount, nullptr},
    {U"RuxalTez4_VertexBuffer_getMeshInfoAt", &sorvath_func_RuxalTez4_VertexBuffer_getMeshInfoAt, nullptr},
    {U"RuxalTez4_VertexBuffer_updateIndexedPrimitive", &sorvath_func_RuxalTez4_VertexBuffer_updateIndexedPrimitive, nullptr},
    {U"RuxalTez4_VertexBuffer_setExtendVertexAttribute", &sorvath_func_RuxalTez4_VertexBuffer_setExtendVertexAttribute, nullptr},
    {U"RuxalTez4_VertexBuffer_setBoneWeightMap", &sorvath_func_RuxalTez4_VertexBuffer_setBoneWeightMap, nullptr},
    {U"RuxalTez4_VertexBuffer_setBoneJointMap", &sorvath_func_RuxalTez4_VertexBuffer_setBoneJointMap, nullptr},
    {U"RuxalTez4_VertexBuffer_allocateMorphing", &sorvath_func_RuxalTez4_VertexBuffer_allocateMorphing, nullptr},
    {U"RuxalTez4_VertexBuffer_setMorphingTargetMesh", &sorvath_func_RuxalTez4_VertexBuffer_setMorphingTargetMesh, nullptr},
    {U"RuxalTez4_VertexBuffer_setMorphingTargetWeight", &sorvath_func_RuxalTez4_VertexBuffer_setMorphingTargetWeight, nullptr},
    {U"RuxalTez4_VertexBuffer_createVariantBuffer", &sorvath_func_RuxalTez4_VertexBuffer_createVariantBuffer, nullptr},
    {U"RuxalTez4_VertexBuffer_updateVertexVariant", &sorvath_func_RuxalTez4_VertexBuffer_updateVertexVariant, nullptr},
    {U"RuxalTez4_VertexBuffer_newReferenceVariantBuffer", &sorvath_func_RuxalTez4_VertexBuffer_newReferenceVariantBuffer, nullptr},
    {U"RuxalTez4_VertexBuffer_renderBufferTo", &sorvath_func_RuxalTez4_VertexBuffer_renderBufferTo, nullptr},
    {U"RuxalTez4_VertexBuffer_isModelIntoView", &sorvath_func_RuxalTez4_VertexBuffer_isModelIntoView, nullptr},
    {U"RuxalTez4_VertexBuffer_clearBuffer", &sorvath_func_RuxalTez4_VertexBuffer_clearBuffer, nullptr},
    {U"RuxalTez4_VertexBuffer_releaseAllDeviceResources", &sorvath_func_RuxalTez4_VertexBuffer_releaseAllDeviceResources, nullptr},
    {U"RuxalTez4_VertexBuffer_setBufferUnitSize", &sorvath_func_RuxalTez4_VertexBuffer_setBufferUnitSize, nullptr},
    {U"RuxalTez4_VertexBuffer_getCircumscribedSphere", &sorvath_func_RuxalTez4_VertexBuffer_getCircumscribedSphere, nullptr},
    {U"RuxalTez4_VertexBuffer_getCircumscribedParallelepiped", &sorvath_func_RuxalTez4_VertexBuffer_getCircumscribedParallelepiped, nullptr},
    {U"RuxalTez4_VertexBuffer_countOfTotalPolygons", &sorvath_func_RuxalTez4_VertexBuffer_countOfTotalPolygons, nullptr},
    {U"RuxalTez4_VertexBuffer_countOfTotalVertices", &sorvath_func_RuxalTez4_VertexBuffer_countOfTotalVertices, nullptr},
    {U"RuxalTez4_VertexBuffer_enableMultiInstancingMode", &sorvath_func_RuxalTez4_VertexBuffer_enableMultiInstancingMode, nullptr},
    {U"RuxalTez4_VertexBuffer_isMultiInstancingMode", &sorvath_func_RuxalTez4_VertexBuffer_isMultiInstancingMode, nullptr},
    {U"RuxalTez4_VertexBuffer_getInstancingCount", &sorvath_func_RuxalTez4_VertexBuffer_getInstancingCount, nullptr},
    {U"RuxalTez4_VertexBuffer_getInstancingEntries", &sorvath_func_RuxalTez4_VertexBuffer_getInstancingEntries, nullptr},
    {U"RuxalTez4_VertexBuffer_clearAllInstance", &sorvath_func_RuxalTez4_VertexBuffer_clearAllInstance, nullptr},
    {U"RuxalTez4_VertexBuffer_addInstanceVariant", &sorvath_func_RuxalTez4_VertexBuffer_addInstanceVariant, nullptr},
};

// The flag exists for its initialiser: a namespace-scope variable is a way to run a loop before
// main without a caller, and the value is true whatever the registrations did. It must stay below
// the table, since objects in one source file are initialised in order of definition and the loop
// needs finished rows. Entries are taken by non-const reference, so registration receives the
// table's own rows, not copies; keep the reference and keep the table non-const. The rows have
// static storage and stay valid after the loop, whereas each link object is destroyed at the end
// of its own pass, before the next row is taken.
const bool vertexBufferRegistered = [] {
  for (LNativeFuncEntry &entry : vertexBufferNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
