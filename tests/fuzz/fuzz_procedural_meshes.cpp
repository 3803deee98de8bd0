// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_media ruxal_system ruxal_base
// Path curves and the path, lightning and model-reference mesh controllers driven by bytes.
// The first byte picks the target; the rest is, in turn, a curve block (read as bytes and as
// base64 text, whose points must survive a write and a second read), or the parameters of a
// controller followed by a curve block, which is then built into real vertex buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/serializer/s3d_space_serializer.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "scene3d/items/meshes/builders/s3d_model_ref_mesh_controller.h"
#include "scene3d/items/meshes/builders/s3d_thunder_mesh_controller.h"
#include "scene3d/items/meshes/data/s3d_path_curve.h"
#include "scene3d/items/meshes/paths/s3d_mesh_bezier_path_controller.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "system/object/s_smart_object.h"

using namespace MovenaGL;

namespace {

// Once the input runs out, Byte returns 0 and the cursor stays put, so a short input still gives
// every parameter a defined value. The cursor never passes size, which keeps RestSize from
// wrapping.
struct Bytes {
  const uint8_t *data;
  size_t size, at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  int32_t Int() {
    int32_t v = 0;
    // Takes the bytes most significant first: 00 00 01 02 gives 258 and FF FF FF FF gives -1. The
    // shift is done unsigned because shifting a negative signed value is undefined before C++20.
    for (int i = 0; i < 4; ++i) v = static_cast<int32_t>(static_cast<uint32_t>(v) << 8 | Byte());
    return v;
  }
  double Real() {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = bits << 8 | Byte();
    double v;
    // Copies the bit pattern instead of converting a number, so NaN, infinities and denormals come
    // out too. 3F F0 followed by six zero bytes gives 1.0.
    std::memcpy(&v, &bits, 8);
    return v;
  }
  const uint8_t *Rest() const { return data + at; }
  uint32_t RestSize() const { return static_cast<uint32_t>(size - at); }
};

class Root : public S3DSceneComposer::SpaceSerializer {
 public:
  // Keeps a plain pointer, so the composer must outlive this object. Scene sees to that by
  // declaring composer before root, since members are destroyed in reverse order.
  explicit Root(S3DSceneComposer *composer) : composer_(composer) {}
  bool IsCompositionRoot() const override { return true; }
  S3DSceneComposer *GetComposer() override { return composer_; }

 private:
  S3DSceneComposer *composer_;
};

// A composer holding model "m" of two named triangle meshes, and a mesh buffer under it.
struct Scene {
  S3DSceneComposer composer{nullptr};
  Root root{&composer};
  S3DMeshBufferItemSerializer *item = new S3DMeshBufferItemSerializer;
  S3DModelBuffer *model = new S3DModelBuffer;

  Scene() {
    root.AddChildObject(&root, item, nullptr);
    item->SetIntegerValue(S3DMeshBufferItemSerializer::indexMaterialCount, 2);
    item->SetStringValue(S3DMeshBufferItemSerializer::indexDynamicMesh, L"updatable");
    const float positions[] = {-0.5f, 0, 0, 1, 0.5f, 0, 0, 1, 0, 0, 1, 1};
    const float normals[] = {0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0};
    const uint32_t indices[] = {0, 1, 2};
    for (const wchar_t *name : {L"a", L"b"}) {
      S3DModelBuffer::GroupRecord group;
      // The count is read before the mesh is added, so it is the index the new mesh will get: 0
      // for "a" and 1 for "b".
      group.firstMesh = static_cast<int32_t>(model->GetMeshRecordCount());
      group.meshCount = 1;
      model->AddIndexedTriangleList(nullptr, 0, 1, 3, positions, normals, nullptr, nullptr, indices);
      model->InsertGroup(name, group);
    }
    // Registered as "m", the name FuzzPath and FuzzReference set as their model reference. The
    // scene keeps its own pointer, through which FuzzReference alters the model afterwards.
    composer.GetResourceAssets().SetResource(
        L"m", new S3DSceneComposer::ResourceContainer(
                  new SSystem::SSmartObject(static_cast<BSLObject *>(model->DynamicCast(&BSLObject::kClassRecord))),
                  L"model", nullptr, nullptr, nullptr));
  }
  // Callers set every parameter first, because the controller has to be complete when the item is
  // prepared here.
  void Build(S3DSceneComposer::Controller *controller) {
    item->AddController(controller);
    item->CollectSequenceFlags(0, 1);
    item->PrepareInScene(nullptr);
  }
};

void FuzzCurve(Bytes &in) {
  S3DPathCurve curve;
  if (curve.SetBinary(in.Rest(), in.RestSize()) != 0) {
    std::vector<uint8_t> block(curve.GetBinary(nullptr, 0));
    if (curve.GetBinary(block.data(), static_cast<uint32_t>(block.size())) != block.size()) abort();
    S3DPathCurve again;
    const std::wstring text(curve.GetText());
    again.ReadText(text.c_str());
    if (again.GetPointCount() != curve.GetPointCount()) abort();
    // Points are compared bitwise, so a NaN coordinate matches itself and a lost sign on zero is
    // noticed. An empty curve has nothing to compare and is skipped.
    if (curve.GetPointCount() != 0 &&
        std::memcmp(again.GetPoints(), curve.GetPoints(), curve.GetPointCount() * sizeof(S3DPathCurve::Point)) != 0) {
      abort();
    }
    float p[3];
    curve.Evaluate(p, 1.0);
  }
  // The bytes as text: mostly not base64, which must be kept as given.
  std::wstring text(in.Rest(), in.Rest() + in.RestSize());
  for (wchar_t &c : text) {
    // A zero would end the string early at c_str(), and the comparison below would then fail for
    // text that was kept correctly. Bytes 41 00 42 become "AAB".
    if (c == 0) c = L'A';
  }
  curve.ReadText(text.c_str());
  if (curve.GetPointCount() == 0 && std::wstring(curve.GetText()) != text) abort();
}

void FuzzPath(Bytes &in) {
  Scene scene;
  auto *path = new S3DMeshBezierPathController;
  path->SetRealValue(S3DMeshBezierPathController::indexUnitLength, in.Real());
  path->SetIntegerValue(S3DMeshBezierPathController::indexMaterialCount, in.Int());
  path->SetIntegerValue(S3DMeshBezierPathController::indexMeshCount, in.Byte() % 8);
  path->SetStringValue(S3DMeshBezierPathController::indexRefModel, L"m");
  // Slots run from 0 to 15 while the mesh count is at most 7, so names also land past the count,
  // and a slot may be set twice.
  for (int i = 0; i < 4; ++i) path->SetStringValue(S3DMeshBezierPathController::indexRefMesh + in.Byte() % 16, in.Byte() & 1 ? L"a" : L"b");
  // Has to be the last read: Rest does not move the cursor, so later reads would reuse the curve's
  // bytes.
  path->SetValue(S3DMeshBezierPathController::indexPathCurve, in.Rest(), in.RestSize());
  scene.Build(path);
}

void FuzzThunder(Bytes &in) {
  Scene scene;
  auto *thunder = new S3DThunderMeshController;
  static const wchar_t *const shapes[] = {L"sphere", L"sphere_v", L"sphere_h", L"ring", L"radial", L"curve"};
  thunder->SetStringValue(S3DThunderMeshController::indexGenShape, shapes[in.Byte() % 6]);
  thunder->SetRandomState(static_cast<uint32_t>(in.Int()));
  // The remainder keeps the sign, giving -63 to 63 (-65 gives -1). The maximum below takes the
  // full range, so it can be smaller than the minimum.
  thunder->SetIntegerValue(S3DThunderMeshController::indexGenMinCount, in.Int() % 64);
  thunder->SetIntegerValue(S3DThunderMeshController::indexGenMaxCount, in.Int());
  for (int64_t index : {S3DThunderMeshController::indexGenCount, S3DThunderMeshController::indexGenRadius,
                        S3DThunderMeshController::indexThunderLife, S3DThunderMeshController::indexThunderFadeout,
                        S3DThunderMeshController::indexThunderLength, S3DThunderMeshController::indexJointLength,
                        S3DThunderMeshController::indexThunderThickness, S3DThunderMeshController::indexTipLength}) {
    thunder->SetRealValue(index, in.Real());
  }
  const double elapsed = static_cast<double>(in.Byte()) * 8;
  thunder->SetValue(S3DThunderMeshController::indexGenCurve, in.Rest(), in.RestSize());
  // The second frame runs on the state the first one left behind.
  for (int frame = 0; frame < 2; ++frame) thunder->PrepareFrame(nullptr, nullptr, elapsed);
  scene.Build(thunder);
}

void FuzzReference(Bytes &in) {
  Scene scene;
  auto *ref = new S3DModelRefMeshController;
  ref->SetIntegerValue(S3DModelRefMeshController::indexOutBuffer, in.Byte() % 4 - 1);
  S3DModelMeshRecord *mesh = scene.model->GetMeshRecord(in.Byte() & 1);
  // Changed after the triangle was added, so the record may point at positions and normals the
  // model does not hold. The index list is then resized to 0 to 4 entries, where a triangle needs
  // three.
  mesh->positionIndex = in.Int();
  mesh->normalIndex = in.Int();
  mesh->indices.resize(in.Byte() % 5);
  S3DModelBuffer::GroupRecord run;
  // The group may start at a negative index or run far past the model's two meshes.
  run.firstMesh = in.Int();
  run.meshCount = in.Int();
  scene.model->InsertGroup(L"run", run);
  ref->SetStringValue(S3DModelRefMeshController::indexRefModel, L"m");
  ref->SetStringValue(S3DModelRefMeshController::indexRefMesh, in.Byte() & 1 ? L"run" : L"a");
  scene.Build(ref);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1 << 20)) return 0;
  Bytes in{data, size};
  // Empty input reads as 0 and goes to FuzzCurve with no bytes left, so the empty curve block is
  // covered too.
  switch (in.Byte() % 4) {
    case 0: FuzzCurve(in); break;
    case 1: FuzzPath(in); break;
    case 2: FuzzThunder(in); break;
    default: FuzzReference(in); break;
  }
  return 0;
}
