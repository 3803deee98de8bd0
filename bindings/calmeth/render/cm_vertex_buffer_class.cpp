// `VertexBuffer`'s class object: its base and interface, the nested `MeshInfo` and
// `PrimitiveBuffer`, the buffer control flags and the method table.
#include "bindings/calmeth/render/cm_vertex_buffer_class.h"

#include "bindings/calmeth/cm_integer_constants.h"
#include "bindings/calmeth/render/cm_vertex_buffer_members.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/native/cm_native_object.h"
#include "calmeth/values/objects/cm_generic_object.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"

namespace Calmeth {

// Builds the script-side class for vertex buffers. Initialize links the base class and the
// interface by name before the generic initialization runs. DeclareMembers then adds two nested
// record classes, the control flags and the methods, whose signatures are given as text and whose
// work is done in `vertex_buffer_members`. The nested classes are both made from PlainClass, which
// turns a list of member descriptions into an instance template.
BSL_IMPLEMENT_RUNTIME_CLASS(CMVertexBufferClass, "Calmeth::CMVertexBufferClass", CMGenericNativeObjectClass)

namespace vertex_buffer_class {

// Describes one member of a nested record. `integer` counts only when `pointerClass` is null,
// where it chooses between an integer and a floating-point number.
struct Member {
  const wchar_t *name;
  const wchar_t *pointerClass;  // null: a number
  bool integer;
};

// A plain nested class whose instances copy the members of its template. A template that is a
// native object can carry what the bindings keep on this side (a primitive allocation).
class PlainClass : public CMClass {
 public:
  // Copies the list into a vector, because the array behind an initializer_list lasts only as long
  // as the constructor call's full expression, while DeclareMembers reads the members later.
  PlainClass(CMClass *meta, const wchar_t *name, std::initializer_list<Member> members, bool native)
      : CMClass(meta, name), members_(members), native_(native) {}
  void DeclareMembers(CMContext *ctx) override {
    // The cast gives both branches a common type; the two object classes are unrelated pointer
    // types to the conditional operator. The native template starts with no engine object.
    CMObject *made = native_ ? static_cast<CMObject *>(new CMNativeObject(this, nullptr)) : new CMGenericObject(this);
    for (const Member &member : members_) {
      CMObject *value = nullptr;
      // Picks the starting value. `pMaterial` becomes a null pointer typed as Material, `typeMesh`
      // the integer 0 and `fpRadius` the number 0.0.
      if (member.pointerClass != nullptr) {
        value = ctx->NewPointer(nullptr, ctx->FindClass(member.pointerClass));
      } else {
        value = member.integer ? ctx->NewInteger(0, 7) : ctx->NewNumber(0.0);
      }
      made->DefineMember(ctx, member.name, value);
      ctx->ReleaseObject(value);  // the member holds its own reference
    }
    // Set last, once all members are defined, so the template is complete before instances can
    // copy it.
    SetInstanceTemplate(ctx, made);
  }

 private:
  std::vector<Member> members_;
  bool native_;
};

// Separate bits, so a script can combine them: both together give 0x3.
constexpr CMIntegerConstant kConstants[] = {{L"bufferAutoMerge", 0x1}, {L"bufferKeepDeviceBuffer", 0x2}};

}  // namespace vertex_buffer_class

// Connects the class to RenderBuffer and VertexVariantBuffer. A name that is not found is passed
// over without an error, so both classes must be registered before this runs.
void CMVertexBufferClass::Initialize(CMContext *ctx) {
  // A base that is already set is kept; the lookup happens only when there is none.
  if (GetBaseClass() == nullptr) {
    if (CMClass *base = ctx->FindClass(L"RenderBuffer")) SetBaseClass(ctx, base);
  }
  if (CMClass *variant = ctx->FindClass(L"VertexVariantBuffer")) AddInterface(ctx, variant, false);
  // Runs after the links are made, so the generic initialization sees the base and the interface.
  CMGenericNativeObjectClass::Initialize(ctx);
}

void CMVertexBufferClass::DeclareMembers(CMContext *ctx) {
  using namespace vertex_buffer_members;
  using vertex_buffer_class::PlainClass;
  MakeNativeTemplate(ctx);
  CMNativeDeclarer declare(ctx, this);
  CMClass *meta = ctx->GetCachedClass(kCachedClass);
  // MeshInfo is a plain record that `getMeshInfoAt` takes as its first argument. The false at the
  // end selects a generic template, as it has no native data to carry.
  declare.NestedClass(new PlainClass(meta, L"MeshInfo",
                                     {{L"pMaterial", L"Material", false},
                                      {L"typeMesh", nullptr, true},
                                      {L"countPrimitive", nullptr, true},
                                      {L"countVertex", nullptr, true},
                                      {L"vCenter", L"Vector3D", false},
                                      {L"fpRadius", nullptr, false},
                                      {L"pvVertex", L"Vector3D4", false},
                                      {L"pvNormal", L"Vector3D4", false},
                                      {L"pvUVMap", L"Vector2D", false},
                                      {L"pColor", L"Color3D", false},
                                      {L"pIndexedList", L"Uint32Pointer", false}},
                                     false));
  // The true at the end gives PrimitiveBuffer a native template, which lets an instance hold its
  // allocation between `allocatePrimitiveBuffer` and the add or free call.
  declare.NestedClass(new PlainClass(meta, L"PrimitiveBuffer",
                                     {{L"pvVertex", L"Vector3D4", false},
                                      {L"pvNormal", L"Vector3D4", false},
                                      {L"pvUVMap", L"Vector2D", false},
                                      {L"pColor", L"Color3D", false},
                                      {L"pIndexedList", L"Uint32Pointer", false}},
                                     true));
  DeclareIntegerConstants(declare, vertex_buffer_class::kConstants);
  // Four array parameters shared by `updatePrimitiveList` and `setMorphingTargetMesh`. Changing
  // their number or order shifts the argument positions in both callbacks.
  const wchar_t *const arrays = L"Vector3D4 vVertex, Vector3D4 vNormal, Vector2D vUVMap, Color3D pColor";
  declare.Constructor(L"", &Construct);
  declare.Method(L"getBufferControlFlags", L"int", L"", &GetBufferControlFlags, kNativeConst);
  declare.Method(L"setBufferControlFlags", nullptr, L"int nFlags", &SetBufferControlFlags);
  declare.Method(L"getDefaultMaterial", L"Material", L"", &GetDefaultMaterial, kNativeConst);
  declare.Method(L"attachDefaultMaterial", nullptr, L"Material material", &AttachDefaultMaterial);
  declare.Method(L"allocatePrimitiveBuffer", L"boolean",
                 L"VertexBuffer.PrimitiveBuffer prmbuf, int typePrimitive, int countIndex, int countVertex",
                 &AllocatePrimitiveBuffer);
  // The adjacent literals join into one signature; the space that ends the first one separates
  // `prmbuf,` from `int countIndex`.
  declare.Method(L"addPrimitiveBuffer", L"boolean",
                 L"Material material, int nFlags, int typePrimitive, VertexBuffer.PrimitiveBuffer prmbuf, "
                 L"int countIndex, int countVertex",
                 &AddPrimitiveBuffer);
  declare.Method(L"freePrimitiveBuffer", L"boolean", L"VertexBuffer.PrimitiveBuffer prmbuf", &FreePrimitiveBuffer);
  declare.Method(L"getMeshCount", L"int", L"", &GetMeshCount, kNativeConst);
  declare.Method(L"getMeshInfoAt", L"boolean", L"VertexBuffer.MeshInfo info, int iMesh, int nCopyVerteics",
                 &GetMeshInfoAt, kNativeConst);
  // Put together in three steps: the counts, the shared arrays and the index pointer. The finished
  // list has nine parameters, with `pIndex` last.
  SSystem::SString update(L"int iMesh, int nFlags, int countIndex, int countVertex, ");
  update += arrays;
  update += L", Uint32Pointer pIndex";
  // The text belongs to the local `update`, which ends with this function, so the declarer has to
  // take what it needs during the call.
  declare.Method(L"updatePrimitiveList", L"boolean", update.GetWideCharArray(), &UpdatePrimitiveList);
  declare.Method(L"setBoneWeightMap", L"boolean", L"int iMesh, int nCount, Float32Pointer pWeightMaps", &SetBoneWeightMap);
  declare.Method(L"setBoneJointMap", L"boolean", L"int iMesh, int nBoneCount, int nJointCount, Uint32Pointer pJointMaps",
                 &SetBoneJointMap);
  declare.Method(L"allocateMorphing", L"boolean", L"int iMesh, int nTargetCount", &AllocateMorphing);
  // Here the shared arrays close the list, giving seven parameters: three integers, then the four
  // arrays.
  SSystem::SString target(L"int iMesh, int iMorphTarget, int countVertex, ");
  target += arrays;
  declare.Method(L"setMorphingTargetMesh", L"boolean", target.GetWideCharArray(), &SetMorphingTargetMesh);
  declare.Method(L"setMorphingTargetWeight", L"boolean", L"int iMesh, int iMorphTarget, int countVertex, Float32Pointer pWeight",
                 &SetMorphingTargetWeight);
  declare.Method(L"createVariantBuffer", L"VertexVariantBuffer", L"", &CreateVariantBuffer);
  declare.Method(L"newReferenceVariantBuffer", L"VertexVariantBuffer", L"", &NewReferenceVariantBuffer);
  declare.Method(L"updateVertexVariant", L"boolean", L"VertexVariantBuffer vvb, int iFirst = 0, int iEnd = -1",
                 &UpdateVertexVariant);
  declare.Method(L"clearBuffer", nullptr, L"", &ClearBuffer);
  declare.Method(L"getCircumscribedParallelepiped", L"boolean", L"Vector3D vMin, Vector3D vMax",
                 &GetCircumscribedParallelepiped, kNativeConst);
  declare.Method(L"countOfTotalPolygons", L"int", L"", &CountOfTotalPolygons, kNativeConst);
  declare.Method(L"countOfTotalVertices", L"int", L"", &CountOfTotalVertices, kNativeConst);
  declare.Method(L"enableMultiInstancingMode", L"boolean", L"boolean flagEnable", &EnableMultiInstancingMode);
  declare.Method(L"isMultiInstancingMode", L"boolean", L"", &IsMultiInstancingMode, kNativeConst);
  declare.Method(L"clearAllInstance", L"boolean", L"", &ClearAllInstance);
  declare.Method(L"addInstanceVariant", L"boolean", L"VertexVariantBuffer vvb, Matrix4D matrix, Color3D color",
                 &AddInstanceVariant);
}

// Tests for the interface rather than one concrete buffer class, so any engine object that
// implements it is accepted. Null gives false.
bool CMVertexBufferClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::S3DVertexBufferInterface>(object) != nullptr;
}

}  // namespace Calmeth
