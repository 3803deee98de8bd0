// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_media ruxal_system ruxal_base
// The Boolean and reduction controllers over meshes read from bytes, then the mesh built.
// Layout: byte 0 the Boolean operation (mod 7); byte 1 bit 0 each operation, bit 1 the
// reduction after it, bits 2-5 its repetition, bits 6-7 a replacement slot from -1 to 2;
// byte 2 the owner's mesh flags (bits 0-2, 5), bit 7 the operand given as text (each byte one
// character, as a script would pass it), bit 6 the operand handed through the other form to a
// second controller that then runs; then the running mesh's block list in binary form, "--8<--",
// and the operand. After the chain every patch's arrays must agree with its counts and every
// triangle index lie below its vertices, an operand read whole from bytes must write the same
// text again after a pass through that text, and the build must take the mesh.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/items/meshes/data/s3d_mesh_data_block_list.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor_interface.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor_object.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "scene3d/mesh_modifiers/boolean/s3d_boolean_mesh_controller.h"
#include "scene3d/mesh_modifiers/reduction/s3d_simple_mesh_reduction_controller.h"

namespace {

using namespace MovenaGL;
using Patch = S3DMeshEditor::Patch;

void Fail(int line) {
  std::fprintf(stderr, "rule at line %d broken\n", line);
  std::abort();
}
#define Check(holds) ((holds) ? (void)0 : Fail(__LINE__))

const S3DSceneComposer::ParameterDescriptorTable kNoParameters{nullptr, 0, nullptr};

class Owner : public S3DSceneComposer::ItemSerializer, public S3DMeshEditorInterface {
  BSL_DECLARE_RUNTIME_CLASS(Owner)

 public:
  Owner() : ItemSerializer(L"mesh_editor", &kNoParameters) {}
  const S3DMeshEditor *GetMeshEditor() const override { return &mesh; }
  S3DMeshEditor *GetMeshEditor() override { return &mesh; }
  S3DMeshEditorObject mesh;
};

BSL_IMPLEMENT_RUNTIME_CLASS(Owner, "fuzz::Owner", S3DSceneComposer::ItemSerializer, S3DMeshEditorInterface)

void CheckEditor(const S3DMeshEditor &editor) {
  for (uint32_t i = 0; i < editor.GetPatchCount(); ++i) {
    const Patch &patch = *editor.GetPatch(i);
    const uint64_t v = patch.GetVertexCount();
    Check(patch.normals.count == v && patch.texCoords.count == v && patch.colors.count == v &&
          patch.weightMaps.count == patch.weightMapCount * v);
    Check(patch.faceMaps.count == patch.GetGridSize() + patch.triangles.count / 3);
    for (uint32_t t = 0; t < patch.triangles.count; ++t) Check(patch.triangles[t] < v);
  }
}

const uint8_t *FindSeparator(const uint8_t *from, const uint8_t *end) {
  static const char kSeparator[] = "--8<--";
  for (const uint8_t *p = from; p + 6 <= end; ++p)
    if (std::memcmp(p, kSeparator, 6) == 0) return p;
  return end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3) return 0;
  const uint8_t *end = data + size;
  const uint8_t *first = data + 3;
  const uint8_t *split = FindSeparator(first, end);
  const uint8_t *second = split + 6 <= end ? split + 6 : end;

  Owner owner;
  owner.mesh.buildOptions.flags = data[2] & 0x27u;  // edge method, angle welds, each edge once
  owner.mesh.buildOptions.edgeAngle = 60.0f;
  S3DMeshDataBlockList list;
  list.ReadBinary(first, static_cast<uint64_t>(split - first));
  S3DMeshEditor work;
  work.ReadMeshData(list);

  S3DBooleanMeshController given;
  given.SetOwner(&owner);
  const bool asText = (data[2] & 0x80) != 0;
  bool accepted = false;  // our writer's text then stands for bytes the reader took whole
  if (asText) {
    std::wstring text(second, end);
    given.SetStringValue(S3DBooleanMeshController::indexMesh, text.c_str());
  } else {
    const auto size = static_cast<uint32_t>(end - second);
    accepted = size != 0 && given.SetValue(S3DBooleanMeshController::indexMesh, second, size) == size;
  }
  const wchar_t *written = given.GetStringValue(S3DBooleanMeshController::indexMesh);
  const std::wstring givenText = written != nullptr ? written : L"";

  // The controller that runs: the one given the operand, or a second one given its other form.
  S3DBooleanMeshController copy;
  const bool handOn = (data[2] & 0x40) != 0;
  if (handOn) {
    if (asText) {
      const uint32_t size = given.GetValue(nullptr, 0, S3DBooleanMeshController::indexMesh);
      std::vector<uint8_t> bytes(size);
      if (size != 0) Check(given.GetValue(bytes.data(), size, S3DBooleanMeshController::indexMesh) == size);
      copy.SetValue(S3DBooleanMeshController::indexMesh, bytes.data(), size);
    } else {
      copy.SetStringValue(S3DBooleanMeshController::indexMesh, givenText.c_str());
    }
    const wchar_t *again = copy.GetStringValue(S3DBooleanMeshController::indexMesh);
    if (accepted) Check(givenText == (again != nullptr ? again : L""));
  }
  S3DBooleanMeshController &boolean = handOn ? copy : given;
  boolean.SetOwner(&owner);
  static const wchar_t *const kWords[] = {L"nothing", L"cut", L"cut_out", L"and", L"gouge_out", L"or", L"material"};
  boolean.SetStringValue(S3DBooleanMeshController::indexBooleanType, kWords[data[0] % 7]);
  boolean.SetBooleanValue(S3DBooleanMeshController::indexEachOperation, (data[1] & 1) != 0);
  boolean.SetIntegerValue(S3DBooleanMeshController::indexReplaceMaterial, ((data[1] >> 6) & 3) - 1);
  S3DMeshEditor *mesh = boolean.ApplyToMesh(&work, &owner.mesh);
  Check(mesh == &work);
  CheckEditor(work);

  if ((data[1] & 2) != 0) {
    S3DSimpleMeshReductionController reduction;
    reduction.SetOwner(&owner);
    reduction.SetIntegerValue(S3DSimpleMeshReductionController::indexRepetition, (data[1] >> 2) & 15);
    Check(reduction.ApplyToMesh(&work, &owner.mesh) == &work);
    CheckEditor(work);
    reduction.SetOwner(nullptr);
  }

  std::unique_ptr<S3DRenderBuffer> buffers[4];
  S3DVertexBufferInterface *targets[4];
  for (int k = 0; k < 4; ++k) {
    buffers[k] = std::make_unique<S3DRenderBuffer>();
    targets[k] = buffers[k].get();
  }
  S3DMaterial *const materials[4] = {nullptr, nullptr, nullptr, nullptr};
  uint64_t counts[4];
  work.BuildLayerMeshes(targets, materials, counts, owner.mesh.buildOptions, 0);
  given.SetOwner(nullptr);
  copy.SetOwner(nullptr);
  return 0;
}
