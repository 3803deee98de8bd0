// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_system ruxal_base
// Byte-driven model meshes (texture width, height and kind bytes, a step count, the steps, then
// the merge list and the atlas choice): adds of any type, counts and indices, positions inside or outside
// the pool, updates, sub lists, orientation, strips and bones over two materials; then a shared
// copy, a rebuild, a merge of listed meshes and a material atlas. Every record must keep indices
// below its vertex count and the render buffer as many meshes as there are records.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/movenagl/image/mgl_smart_image.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "system/thread/system_locks.h"

namespace {

// Hands out the fuzz input one value at a time. Once the bytes run out, Byte() keeps returning 0,
// so a step that has begun still completes with defined values and callers need no length checks.
struct Bytes {
  const uint8_t *data;
  size_t size;
  uint8_t Byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  uint32_t Small() { return Byte() % 24; }
  // About one value in sixteen is four raw bytes reinterpreted as a float, so NaN, infinities and
  // denormals can occur. The rest are quarter steps: byte 0 gives -32, 128 gives 0 and 255 gives
  // 31.75. On exhausted input the raw branch is taken and yields 0.
  float Value() {
    if (Byte() < 16) {
      float value;
      // A braced list is evaluated left to right, so these four reads take the bytes in input
      // order, which keeps a saved input reproducible.
      uint8_t raw[4] = {Byte(), Byte(), Byte(), Byte()};
      std::memcpy(&value, raw, sizeof value);
      return value;
    }
    return (static_cast<int>(Byte()) - 128) / 4.0f;
  }
};

// Traps when the render buffer and the records disagree on the number of meshes. A model without a
// render buffer, or one that shares another model's data, is not compared.
void Check(MovenaGL::S3DModelBuffer &model) {
  if (model.GetRenderBuffer() != nullptr && model.sharedSource == nullptr &&
      model.GetRenderBuffer()->GetMeshCount() != model.meshRecords.size()) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  Bytes in{data, size};
  // The materials and the texture live on the stack and the model points at them, so the model is
  // deleted before this function returns.
  MovenaGL::S3DMaterial materials[2];
  MovenaGL::MGLSmartImage texture;
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = 1 + in.Byte() % 8;
  info.height = 1 + in.Byte() % 8;
  texture.CreateBuffer(&info, 0, 1, 0);
  // Only the first material gets a texture, so later steps, the atlas included, meet both a
  // textured and an untextured one.
  materials[0].SetTexture(&texture, 0, in.Byte() % 10, L"t", 1.0f, 0.0f);
  auto *model = new MovenaGL::S3DModelBuffer;
  model->materialLibrary.AddMaterialAs(L"m0", &materials[0]);
  model->materialLibrary.AddMaterialAs(L"m1", &materials[1]);
  const uint32_t steps = in.Byte() % 48;
  for (uint32_t step = 0; step < steps && in.size != 0; ++step) {
    const uint8_t op = in.Byte() % 8;
    MovenaGL::S3DMaterial *material = &materials[in.Byte() & 1];
    // Geometry is drawn for every operation, even those that ignore it, so the byte layout up to
    // the switch does not depend on op.
    const uint32_t vertices = in.Small();
    std::vector<float> positions(vertices * 4), normals(vertices * 4), uvs(vertices * 2);
    for (float &v : positions) v = in.Value();
    for (float &v : normals) v = in.Value();
    for (float &v : uvs) v = in.Value();
    std::vector<uint32_t> indices(in.Small());
    // The first form gives huge indices and, by unsigned wrap, small ones: an added byte of 15
    // gives 0xFFFFFFFF, 16 gives 0. The second gives 0 to 25 while there are at most 23 vertices,
    // so slightly too large indices also turn up.
    for (uint32_t &index : indices) index = in.Byte() < 8 ? 0xFFFFFFF0u + in.Byte() : in.Byte() % 26;
    // A quarter of the byte values pick a source inside the model's own pool, at a whole
    // four-float position. The pointer is taken afresh in each step because earlier operations may
    // have resized the pool.
    const float *pool = in.Byte() < 64 && !model->positionPool.empty()
                            ? model->positionPool.data() + 4 * (in.Byte() % (model->positionPool.size() / 4))
                            : positions.data();
    const uint32_t flags = in.Byte() < 128 ? 0x800 : 0;
    switch (op) {
      case 0:
        model->AddIndexedTriangleList(material, flags, static_cast<uint32_t>(indices.size() / 3), vertices, pool,
                                      normals.data(), uvs.data(), nullptr, indices.data());
        break;
      case 1:
        // The primitive type runs from -2 to 9, so negative and unknown types are passed too.
        model->AddIndexedPrimitiveList(material, flags, static_cast<int32_t>(in.Byte() % 12) - 2, indices.size(),
                                       vertices, pool, normals.data(), uvs.data(), nullptr, indices.data());
        break;
      case 2:
        // A strip of n triangles needs n + 2 vertices: 5 vertices make 3 triangles. Without the
        // guard, 1 vertex would wrap the unsigned subtraction to a huge count.
        if (vertices >= 3) model->AddTriangleStrip(material, 0, vertices - 2, pool, nullptr, uvs.data(), nullptr);
        break;
      case 3:
        // Mesh numbers are 0 to 7 whatever the model holds, so updates also name meshes that do
        // not exist.
        model->UpdateIndexedTriangleList(in.Byte() % 8, 0, indices.size() / 3, vertices, positions.data(), nullptr,
                                         uvs.data(), nullptr, indices.data());
        model->UpdateSubIndexedTriangleList(in.Byte() % 8, in.Byte() % 6, 0, indices.size() / 3, indices.data());
        break;
      case 4:
        model->OrientTriangleLists();
        break;
      case 5: {
        auto *bone = new MovenaGL::S3DModelBoneSpace;
        MovenaGL::S3DScene::Space *parent = &model->skeletonRoot;
        // Hanging a bone under the first registered one builds nested skeletons; otherwise it goes
        // under the root.
        if (model->boneIndex.GetCount() != 0 && (in.Byte() & 1)) parent = model->boneIndex.GetAt(0)->object;
        parent->AddChildSpace(bone);
        bone->AttachModelBuffer(model);
        // With only two names to choose from, empty and duplicate registrations are common.
        model->RegisterBoneName(in.Byte() & 1 ? L"" : L"bone1", bone);
        bone->weightMap.ExtendWindow(in.Byte(), in.Small());
        const float w[4] = {in.Value(), in.Value(), 0.5f, 0};
        bone->weightMap.WriteValues(in.Byte(), w, 4);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        bone->SetMeshBinding(in.Byte() % 8, identity, identity);
        break;
      }
      case 6: {
        const uint64_t mesh = in.Byte() % 8, width = in.Byte() % 5, limit = in.Small();
        const std::vector<float> values(width * limit, 0.5f);  // the caller's array holds width x limit
        model->SetExtendVertexAttribute(mesh, width, limit, values.data());
        break;
      }
      default:
        // Grows the pool by 0 to 23 positions of four floats each, without adding a mesh.
        model->SetPositionPoolSize(model->positionPool.size() / 4 + in.Small());
        break;
    }
    Check(*model);
  }
  // The sharing copy is built and deleted while its source is still alive, and the source is then
  // used further, so damage done through the copy would show up below.
  auto *copy = new MovenaGL::S3DModelBuffer;
  copy->ShareFrom(model);
  copy->BuildBoneWeights();
  delete copy;
  model->BuildBoneWeights();
  model->RebuildRenderBuffer();
  Check(*model);
  std::vector<uint64_t> listed;
  // Up to five mesh numbers from 0 to 9, which may repeat or lie past the last record.
  for (uint32_t n = in.Byte() % 6; n > 0; --n) listed.push_back(in.Byte() % 10);
  model->MergeMeshes(listed.data(), listed.size());
  model->MergeMeshesOfMaterial(&materials[in.Byte() & 1]);
  Check(*model);
  // Runs after both merges, so joined records are covered as well as untouched ones. Null records
  // and other primitive types are skipped.
  for (const auto &record : model->meshRecords) {
    if (record == nullptr || record->primitiveType != 4) continue;
    for (uint32_t index : record->indices) {
      if (index >= record->vertexCount) __builtin_trap();
    }
  }
  MovenaGL::S3DMaterial *both[] = {&materials[0], &materials[1]};
  // Passes either the first material alone or both.
  model->BuildMaterialAtlas(both, 1 + (in.Byte() & 1), L"atlas_", L"back_");
  Check(*model);
  delete model;
  return 0;
}
