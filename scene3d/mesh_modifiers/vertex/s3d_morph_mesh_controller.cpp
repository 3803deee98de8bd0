/*
 * Keeps a second mesh, the target, and blends the running mesh toward it by its difference from
 * the source. The target is saved and loaded through its stored blocks, and it can be edited
 * itself, with this controller acting as its bridge and passing requests on to the owning item.
 * The target's first weight map links the two notification methods: edits of the target raise
 * weights there, and edits arriving from another mesh are held back where those weights are high.
 * The same map scales the blend in S3DBlendMorphTarget.
 */
#include "scene3d/mesh_modifiers/vertex/s3d_morph_mesh_controller.h"

#include <cstring>
#include <vector>

#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_vertex_sample.h"
#include "scene3d/mesh_modifiers/owner/s3d_mesh_controller_owner.h"
#include "scene3d/mesh_modifiers/support/s3d_mesh_modifier_support.h"
#include "scene3d/mesh_modifiers/vertex/s3d_mesh_vertex_blends.h"

namespace MovenaGL {

namespace {

// Made through its controller part, the one a scene deletes it by.
BSLObject *CreateMorphMeshController() { return static_cast<S3DMeshController *>(new S3DMorphMeshController); }

// The caller must have checked v against the vertex count, since positions are read without a
// test. Normals, coordinates and colours the patch doesn't hold stay zero. Weights are left out,
// so samples made here never carry weight maps from one mesh to the other.
S3DMeshEditor::VertexSample MorphSampleOf(const S3DMeshEditor::Patch &patch, uint64_t v) {
  S3DMeshEditor::VertexSample sample{};
  const uint32_t i = static_cast<uint32_t>(v);
  const auto p = patch.positions[i];
  sample.position[0] = p.x, sample.position[1] = p.y, sample.position[2] = p.z;
  if (i < patch.normals.count) {
    sample.normal[0] = patch.normals[i].x, sample.normal[1] = patch.normals[i].y, sample.normal[2] = patch.normals[i].z;
  }
  if (i < patch.texCoords.count) sample.texCoord[0] = patch.texCoords[i].u, sample.texCoord[1] = patch.texCoords[i].v;
  if (i < patch.colors.count) sample.color[0] = patch.colors[i].first, sample.color[1] = patch.colors[i].second;
  sample.weightCount = 0;
  sample.weights = nullptr;
  return sample;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DMorphMeshController, "MovenaGL::S3DMorphMeshController", CreateMorphMeshController,
                              S3DMeshController, S3DMeshEditorBridge)

S3DMorphMeshController::S3DMorphMeshController() : S3DMeshController(L"morph_mesh") {
  using C = S3DSceneComposer;
  AppendParameter({L"mesh_editor", C::typeBinary, 0x1, L"メッシュエディタ", nullptr, 0.0, 1.0});
  AppendParameter({L"blend_param", C::typeScalar, 0x40, L"適用度", nullptr, 0.0, 1.0});
  AppendParameter({L"auto_sync_mesh", C::typeBoolean, 0x1, L"メッシュ同期", nullptr, 0.0, 1.0});
  // Makes this controller the receiver of what the target mesh reports. The cast picks the bridge
  // base, as the class has two bases.
  target_.outputDelegate = static_cast<S3DMeshEditorBridge *>(this);
}

// The target is a member and is destroyed only after this body has run. Clearing the pointer first
// keeps its teardown from calling back into a controller that is already being destroyed.
S3DMorphMeshController::~S3DMorphMeshController() { target_.outputDelegate = nullptr; }

S3DMeshEditor *S3DMorphMeshController::ApplyToMesh(S3DMeshEditor *work, S3DMeshEditor *source) {
  if (work == nullptr || source == nullptr) return work;
  // The blend is made from the live target mesh, not from the stored blocks, so edits show before
  // they are written to the blocks.
  return S3DBlendMorphTarget(*work, *source, target_, blend_);
}

const wchar_t *S3DMorphMeshController::GetDisplayName(int64_t selector) const {
  return selector == 0 ? L"モーフィング" : nullptr;
}

double S3DMorphMeshController::GetRealValue(int64_t index) { return index == indexBlend ? blend_ : 0.0; }

bool S3DMorphMeshController::GetBooleanValue(int64_t index) { return index == indexAutoSync && autoSync_; }

void S3DMorphMeshController::SetRealValue(int64_t index, double value) {
  if (index == indexBlend) blend_ = value;
}

void S3DMorphMeshController::SetBooleanValue(int64_t index, bool value) {
  if (index == indexAutoSync) autoSync_ = value;
}

void S3DMorphMeshController::UpdateStoredForm() {
  // Both getters of the saved form call this first; without it they would hand out blocks older
  // than the last edit.
  if (target_.unsavedMark != 0) target_.WriteMeshData(target_.storedBlocks);
}

const wchar_t *S3DMorphMeshController::GetStringValue(int64_t index) {
  if (index != indexMeshEditor) return nullptr;
  UpdateStoredForm();
  return target_.storedBlocks.Serialize().text.GetWideCharArray();
}

void S3DMorphMeshController::SetStringValue(int64_t index, const wchar_t *text) {
  if (index != indexMeshEditor) return;
  // Blocks first, mesh second: ReadMeshData builds the target from what was just decoded. Null
  // text is read as empty.
  target_.storedBlocks.ReadBase64Text(text != nullptr ? text : L"");
  target_.ReadMeshData(target_.storedBlocks);
}

uint32_t S3DMorphMeshController::GetValue(void *buffer, uint32_t size, int64_t index) {
  if (index != indexMeshEditor) return 0;
  UpdateStoredForm();
  uint32_t directory = 0;
  const uint64_t total = target_.storedBlocks.MeasureBinary(&directory);
  // The result has to fit 32 bits, with 0 kept for failure. The lower limit keeps total - 16 below
  // from wrapping.
  if (total > UINT32_MAX || total < 16) return 0;
  if (buffer == nullptr) return static_cast<uint32_t>(total);
  // A caller asking for 16 bytes gets the header alone: 8 bytes of tag, the length that follows
  // it, and a zero word. For a form of 1040 bytes the length is 1024. The copies go through
  // memcpy, so the buffer needs no alignment.
  if (size == 16) {
    const uint64_t tag = kStoredFormTag;
    const uint32_t words[2] = {static_cast<uint32_t>(total - 16), 0};
    std::memcpy(buffer, &tag, 8);
    std::memcpy(static_cast<uint8_t *>(buffer) + 8, words, 8);
    return 16;
  }
  // A size other than the measured one is refused, so a caller asks with a null buffer first and
  // comes back with exactly that number.
  if (size != total) return 0;
  return target_.storedBlocks.WriteBinary(static_cast<uint8_t *>(buffer), size, directory) ? size : 0;
}

uint32_t S3DMorphMeshController::SetValue(int64_t index, const void *buffer, uint32_t size) {
  if (index != indexMeshEditor) return 0;
  // A null buffer is read as zero bytes whatever size says, so the pointer is not followed.
  target_.storedBlocks.ReadBinary(static_cast<const uint8_t *>(buffer), buffer != nullptr ? size : 0);
  target_.ReadMeshData(target_.storedBlocks);
  return size;
}

uint64_t S3DMorphMeshController::RefreshOutput(uint64_t first, uint64_t second) {
  // The target has no output of its own, so the request goes to the owning item; a controller
  // without an owner answers 0.
  S3DMeshEditorInterface *owner = S3DMeshControllerOwner::GetInterface(*this);
  return owner != nullptr ? owner->RefreshOutput(first, second) : 0;
}

S3DMaterial *S3DMorphMeshController::GetMaterial(uint64_t slot) {
  // Materials are asked of the owner's bridge class, where the other forwards go through its edit
  // interface.
  auto *owner = BSLCast<S3DMeshEditorBridge>(static_cast<BSLObject *>(GetOwner()));
  return owner != nullptr ? owner->GetMaterial(slot) : nullptr;
}

void S3DMorphMeshController::GetEditTransformation(S3DSceneComposer::Matrix3 &matrix,
                                                   S3DSceneComposer::Vector3 &translation) {
  if (S3DMeshEditorInterface *owner = S3DMeshControllerOwner::GetInterface(*this)) {
    owner->GetEditTransformation(matrix, translation);
    return;
  }
  // Without an owner the outputs are still set, to default-constructed values, so the caller never
  // reads what was in them before.
  matrix = S3DSceneComposer::Matrix3();
  translation = S3DSceneComposer::Vector3();
}

// Records which target vertices have been edited by raising their weight in the first map. Points
// that can't be recorded are skipped here, but the whole set still goes on to the bridge at the
// end.
void S3DMorphMeshController::NotifyUpdateVertex(const SSystem::SArraySet<SelectPoint> &points) {
  for (uint32_t i = 0; i < points.GetLength(); ++i) {
    S3DMeshEditor::Patch *patch = target_.FindPatch(points[i].patch);
    if (patch == nullptr || patch->weightMapCount == 0) continue;
    // Only the patch's own vertices: an index from outside must not size the array.
    const uint64_t v = points[i].vertex;
    if (v >= patch->GetVertexCount()) continue;
    // Maps are stored one after another, so item v belongs to map 0. Growing to v + 1 is enough to
    // reach this one entry.
    if (patch->weightMaps.count <= v && !patch->weightMaps.SetLength(static_cast<uint32_t>(v + 1))) continue;
    float &stored = patch->weightMaps.items[v];
    // Weights only rise: an edit of 0.3 on a vertex stored at 0.7 leaves 0.7, so a light touch
    // doesn't undo a stronger earlier one.
    if (points[i].weight > stored) {
      stored = points[i].weight;
      patch->changed = 1;
    }
  }
  S3DMeshEditorBridge::NotifyUpdateVertex(points);
}

// Copies vertex edits made in another mesh into the target, matched by patch and vertex index. The
// strength is the edit's weight, reduced by how far the target vertex has been shaped on its own.
void S3DMorphMeshController::OnNotifyUpdateVertex(const SSystem::SArraySet<IndexedPoint> &points,
                                                  const S3DMeshEditor *sender) {
  if (sender == nullptr) return;
  for (uint32_t i = 0; i < points.GetLength(); ++i) {
    const IndexedPoint &entry = points[i];
    if (entry.patch < 0) continue;
    S3DMeshEditor::Patch *own = target_.GetPatch(static_cast<uint64_t>(entry.patch));
    const S3DMeshEditor::Patch *from = sender->GetPatch(static_cast<uint64_t>(entry.patch));
    // The vertex must exist in both meshes, as it is read from the sender and written to the
    // target; the sender is tested just below.
    if (own == nullptr || from == nullptr || entry.vertex >= own->GetVertexCount()) continue;
    if (entry.vertex >= from->GetVertexCount()) continue;
    float w = entry.weight;
    // With an edit weight of 1 and a target weight of 0.75, w becomes 0.25: the vertex takes a
    // quarter of the sender's value and keeps three quarters of its own. At a target weight of 1
    // it doesn't follow at all.
    if (own->weightMapCount > 0) w *= 1.0f - S3DMeshModifier::WeightAt(*own, 0, entry.vertex);
    // Negated so that NaN is skipped along with weights too small to matter.
    if (!(w > 1e-5f)) continue;
    S3DMeshEditor::VertexSample sample = MorphSampleOf(*from, entry.vertex);
    // The sample starts as the sender's vertex and is pulled back toward the target's by the
    // remaining share. From 0.99999 up the sender's values are taken as they are.
    if (w < 0.99999f) sample.InterpolateTo(MorphSampleOf(*own, entry.vertex), 1.0f - w);
    // Normals, coordinates and colours are written by index below, so they must reach the vertex
    // count. On failure the vertex is left whole, with not even its position changed.
    if (!S3DMeshModifier::GrowVertexArrays(*own)) continue;
    const uint32_t v = static_cast<uint32_t>(entry.vertex);
    own->positions[v] = {sample.position[0], sample.position[1], sample.position[2]};
    own->normals[v] = {sample.normal[0], sample.normal[1], sample.normal[2]};
    own->texCoords[v] = {sample.texCoord[0], sample.texCoord[1]};
    own->colors[v] = {sample.color[0], sample.color[1]};
    own->geometryChanged = own->faceMapsChanged = own->changed = 1;
  }
  // Called once after the loop rather than per vertex, and also when no point was applied.
  target_.MarkEdited();
}

}  // namespace MovenaGL
