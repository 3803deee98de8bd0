/*
 * Combines the running mesh with a stored operand mesh according to the chosen operation. A run
 * turns both meshes into work buffers, crosses their edges in both directions, rebuilds the
 * triangles on the sides the operation keeps, and only then replaces the patches of the running
 * mesh. Up to the replacement the running mesh keeps its patches, so a refused or failed run can
 * simply return it. The engine is a member reused between runs and has to be reset at the start of
 * each. Requests from the operand's editor are passed on to the owner.
 */
#include "scene3d/mesh_modifiers/boolean/s3d_boolean_mesh_controller.h"

#include <cmath>

#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "scene3d/mesh_modifiers/owner/s3d_mesh_controller_owner.h"
#include "scene3d/mesh_modifiers/stored/s3d_stored_mesh_parameter.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;
using Editor = S3DBooleanMeshEditor;
using Patch = S3DMeshEditor::Patch;

BSLObject *CreateBooleanMeshController() { return static_cast<S3DMeshController *>(new S3DBooleanMeshController); }

// Kept in the order of the Index enum, because the accessors tell parameters apart by those
// values.
const C::ParameterDescriptor kBooleanEntries[] = {
    {L"mesh_editor", C::typeBinary, C::attrConstant, L"メッシュ", nullptr, 0, 1},
    {L"boolean_type", C::typeSelector, 0xD, L"ブーリアン", nullptr, 0, 1},
    {L"each_operation", C::typeBoolean, C::attrConstant, L"当たり判定別処理", nullptr, 0, 1},
    {L"replace_material", C::typeInteger, C::attrConstant, L"置き換えマテリアル", nullptr, 0, 1},
};

// Indexed by Operation, for reading and for writing, so a new word must take the same place as its
// enum value. For example "cut_out" is entry 2, which is operationCutOut.
const wchar_t *const kOperationWords[S3DBooleanMeshController::operationCount] = {
    L"nothing", L"cut", L"cut_out", L"and", L"gouge_out", L"or", L"material"};

// The side of the running mesh each operation keeps (1 outside the operand, -1 inside).
constexpr int32_t kRunningSign[S3DBooleanMeshController::operationCount] = {0, 1, -1, -1, 1, 1, 1};

// The union of two sets' boxes; a set without triangles adds nothing.
void UnionBox(const Editor::OperandSet &a, const Editor::OperandSet &b, float low[3], float high[3]) {
  // GetBox writes zeros for a set without triangles, so two empty sets give a box of zero size at
  // the origin. With x ranges 0 to 2 and 1 to 5 the union is 0 to 5.
  float l2[3], h2[3];
  const bool hasA = a.GetBox(low, high);
  const bool hasB = b.GetBox(l2, h2);
  for (int i = 0; i < 3; ++i) {
    if (!hasA) {
      low[i] = l2[i], high[i] = h2[i];
    } else if (hasB) {
      low[i] = std::fmin(low[i], l2[i]), high[i] = std::fmax(high[i], h2[i]);
    }
  }
}

// One ten-thousandth of the diagonal of the set's own box: a box of 3 by 4 by 12 has a diagonal of
// 13 and gives 0.0013. An empty set gives 0. The differences are taken in double, so that large
// floats do not overflow when squared.
float OwnTolerance(const Editor::OperandSet &set) {
  float low[3], high[3];
  set.GetBox(low, high);
  double d = 0;
  for (int i = 0; i < 3; ++i) d += (double{high[i]} - low[i]) * (double{high[i]} - low[i]);
  return static_cast<float>(1e-4 * std::sqrt(d));
}

// All slots of a set share one tolerance, taken from the whole set, so a small slot is treated
// like its larger neighbours.
void Rebuild(Editor &engine, Editor::OperandSet &set, int32_t sign, bool flip) {
  const float tolerance = OwnTolerance(set);
  for (Editor::MeshWorkBuffer *buffer : set.buffers) engine.RebuildFaces(*buffer, sign, flip, tolerance);
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DBooleanMeshController, "MovenaGL::S3DBooleanMeshController",
                              CreateBooleanMeshController, S3DMeshController, S3DMeshEditorInterface)

S3DBooleanMeshController::S3DBooleanMeshController() : S3DMeshController(L"boolean_mesh") {
  for (const C::ParameterDescriptor &d : kBooleanEntries) AppendParameter(d);
  // Makes this controller the operand's delegate; the calls it answers are passed on to the owner
  // further down.
  operand_.outputDelegate = this;
}

S3DBooleanMeshController::~S3DBooleanMeshController() { operand_.storedBlocks.Clear(); }

int32_t S3DBooleanMeshController::GetIntegerValue(int64_t index) {
  return index == indexReplaceMaterial ? replaceMaterial_ : 0;
}

bool S3DBooleanMeshController::GetBooleanValue(int64_t index) {
  return index == indexEachOperation && eachOperation_;
}

const wchar_t *S3DBooleanMeshController::GetStringValue(int64_t index) {
  if (index == indexMesh) return S3DStoredMeshParameter::GetText(operand_);
  if (index == indexBooleanType) {
    // The range check keeps operationCount, or a value outside the enum, from reading past the
    // word table.
    return operation_ >= 0 && operation_ < operationCount ? kOperationWords[operation_] : nullptr;
  }
  return nullptr;
}

uint32_t S3DBooleanMeshController::GetValue(void *buffer, uint32_t size, int64_t index) {
  return index == indexMesh ? S3DStoredMeshParameter::GetBinary(operand_, buffer, size) : 0;
}

void S3DBooleanMeshController::SetIntegerValue(int64_t index, int32_t value) {
  if (index == indexReplaceMaterial) replaceMaterial_ = value;
}

void S3DBooleanMeshController::SetBooleanValue(int64_t index, bool value) {
  if (index == indexEachOperation) eachOperation_ = value;
}

void S3DBooleanMeshController::SetStringValue(int64_t index, const wchar_t *text) {
  if (index == indexMesh) {
    S3DStoredMeshParameter::SetText(operand_, text);
    return;
  }
  // A null text is ignored here and leaves the operation unchanged, whereas for the mesh parameter
  // it has already gone to the helper above.
  if (index != indexBooleanType || text == nullptr) return;
  // Exact words only: another letter case leaves the operation as it was.
  for (int32_t i = 0; i < operationCount; ++i) {
    if (std::wcscmp(text, kOperationWords[i]) == 0) {
      operation_ = static_cast<Operation>(i);
      return;
    }
  }
}

uint32_t S3DBooleanMeshController::SetValue(int64_t index, const void *buffer, uint32_t size) {
  return index == indexMesh ? S3DStoredMeshParameter::SetBinary(operand_, buffer, size) : 0;
}

bool S3DBooleanMeshController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index != indexBooleanType) return false;
  // The words are offered in enum order and are the very strings SetStringValue accepts. For other
  // parameters the list is left untouched.
  for (const wchar_t *word : kOperationWords) choices.AddCopy(SSystem::SString(word));
  return true;
}

const wchar_t *S3DBooleanMeshController::GetDisplayName(int64_t selector) const {
  return selector == 0 ? L"ブーリアン" : nullptr;
}

uint64_t S3DBooleanMeshController::RefreshOutput(uint64_t first, uint64_t second) {
  S3DMeshEditorInterface *owner = S3DMeshControllerOwner::GetInterface(*this);
  return owner != nullptr ? owner->RefreshOutput(first, second) : 0;
}

S3DMaterial *S3DBooleanMeshController::GetMaterial(uint64_t slot) {
  S3DMeshEditorInterface *owner = S3DMeshControllerOwner::GetInterface(*this);
  return owner != nullptr && slot < S3DMeshEditor::kLayerCount ? owner->GetMaterial(slot) : nullptr;
}

void S3DBooleanMeshController::GetEditTransformation(Matrix3 &matrix, Vector3 &translation) {
  S3DMeshControllerOwner::GetTransformation(*this, matrix, translation);
}

S3DMeshEditor *S3DBooleanMeshController::ApplyToMesh(S3DMeshEditor *work, S3DMeshEditor * /*source*/) {
  S3DMeshEditorObject *ownerMesh = S3DMeshControllerOwner::GetMeshObject(*this);
  // The build options and materials come from the owner's mesh, so without an owner there is
  // nothing to build with and the running mesh passes through.
  if (work == nullptr || ownerMesh == nullptr) return work;
  const S3DMeshEditor::BuildOptions &options = ownerMesh->buildOptions;
  // The engine cuts triangles only. A mesh set to draw as another primitive is returned as it is,
  // even for "nothing".
  if ((options.flags & S3DMeshEditor::kOtherPrimitives) != 0 && options.primitiveMode != primitiveTriangle) return work;

  if (operation_ == operationNothing) {
    // The operand keeps its own build options except for the flags and edge angle, which follow
    // the owner so that the appended patches are built like the rest.
    S3DMeshEditor::BuildOptions refresh = operand_.buildOptions;
    refresh.flags = options.flags;
    refresh.edgeAngle = options.edgeAngle;
    operand_.UpdateMesh(refresh);
    for (uint32_t i = 0; i < operand_.GetPatchCount(); ++i) {
      // Copies are inserted, so the operand keeps its own patches for the next run. A patch that
      // fails to copy is deleted and skipped, and the others are still appended.
      auto *copy = new Patch();
      if (!copy->CopyFrom(*operand_.GetPatch(i))) {
        delete copy;
        continue;
      }
      work->InsertPatchAt(work->GetPatchCount(), copy);
    }
    work->MarkEdited();
    return work;
  }

  S3DMaterial *materials[S3DMeshEditor::kLayerCount];
  S3DMeshControllerOwner::GetMaterials(*this, materials);
  // The sets are local, so every return below frees their buffers and collisions. Their cut chains
  // lie in the engine's pool, which stays until the next BeginRun.
  Editor::OperandSet src, dst, dst2, col;
  // Must come before the first BuildOperand, which refuses at once while the failure of an earlier
  // run is still marked.
  engine_.BeginRun();
  // "material" keeps both halves of the running mesh. A rebuild replaces a buffer's triangles, so
  // the inner half needs a second set, dst2, built from the same patches.
  const bool material = operation_ == operationMaterial;
  // A slot that cannot be taken whole, or a position that is not finite, leaves the mesh as
  // it was rather than lose those patches.
  if (!engine_.BuildOperand(src, operand_, options, 0, materials) ||
      !engine_.BuildOperand(dst, *work, options, S3DMeshEditor::kSelectNotLeftOut, materials) ||
      (material && !engine_.BuildOperand(dst2, *work, options, S3DMeshEditor::kSelectNotLeftOut, materials)) ||
      (eachOperation_ && !engine_.BuildOperand(col, *work, options,
                                               S3DMeshEditor::kSelectFlagged | S3DMeshEditor::kSelectNotLeftOut,
                                               materials))) {
    return work;
  }
  // Each call marks sides on its edge set only, so both directions are needed before either mesh
  // can be sorted into inside and outside. Both use the same joint box and therefore the same
  // tolerance.
  auto cross = [&](Editor::OperandSet &running) {
    float low[3], high[3];
    UnionBox(running, src, low, high);
    engine_.IntersectEdges(running, src, low, high);
    engine_.IntersectEdges(src, running, low, high);
  };
  cross(dst);
  if (material) cross(dst2);
  if (eachOperation_) cross(col);

  // All crossings must be finished by now, because rebuilding replaces the triangles that the edge
  // tables and cut chains refer to.
  const int32_t sign = kRunningSign[operation_];
  const bool withOperand = operation_ == operationAnd || operation_ == operationGougeOut || operation_ == operationOr;
  Rebuild(engine_, dst, sign, false);
  if (eachOperation_) Rebuild(engine_, col, sign, false);
  // "or" keeps the operand's outside, "and" and "gouge_out" its inside. For "gouge_out" that inner
  // part becomes the wall of the hollow and must face the other way, hence the flip.
  if (withOperand) Rebuild(engine_, src, operation_ == operationOr ? 1 : -1, operation_ == operationGougeOut);
  if (material) Rebuild(engine_, dst2, -1, false);
  // The last point at which the run can be given up with the running mesh intact.
  if (engine_.Failed()) return work;

  // Patches flagged kBuildLeftOut were not taken into dst, so the result does not contain them and
  // they have to stay in the mesh.
  bool exempt = false;
  for (uint32_t i = 0; i < work->GetPatchCount(); ++i) exempt = exempt || (work->GetPatch(i)->flags & Patch::kBuildLeftOut);
  if (exempt) {
    // Goes from the last patch to the first, so a removal does not shift the patches still to be
    // looked at.
    for (uint32_t i = work->GetPatchCount(); i-- > 0;)
      if ((work->GetPatch(i)->flags & Patch::kBuildLeftOut) == 0) work->RemovePatchAt(i);
  } else {
    work->RemoveAllPatches();
  }
  constexpr uint32_t kCollisionCopy = Patch::kBuildExcluded | Patch::kBuildFlagged;
  Editor::EmitPatches(*work, dst, L"bool_dst", 0, -1);
  if (eachOperation_) Editor::EmitPatches(*work, col, L"bool_col_dst", kCollisionCopy, -1);
  if (withOperand) {
    Editor::EmitPatches(*work, src, L"bool_src", 0, -1);
    // The same rebuilt triangles are emitted twice, once as normal patches and once with the
    // collision flags. This works because EmitPatches only reads the set.
    if (eachOperation_) Editor::EmitPatches(*work, src, L"bool_col_src", kCollisionCopy, -1);
  }
  if (material) {
    // The inner half goes to the replacement layer, but its name keeps the original slot: slot 2
    // with a replacement of 1 gives patch "bool_dst22" on layer 1. A negative replacement leaves
    // each patch on its own slot.
    Editor::EmitPatches(*work, dst2, L"bool_dst2", 0, replaceMaterial_);
    // The collision copy keeps its own slots, so the replacement material applies to the normal
    // patches alone.
    if (eachOperation_) Editor::EmitPatches(*work, dst2, L"bool_col_src", kCollisionCopy, -1);
  }
  work->MarkEdited();
  return work;
}

}  // namespace MovenaGL
