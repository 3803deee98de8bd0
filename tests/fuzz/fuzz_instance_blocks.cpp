// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_media ruxal_system ruxal_base
// The instance block as the four instancing owners take it: the first byte picks the owner
// (bits 0-1: multi-instance item, physics instancing, mesh buffer, multi-model) and the way in
// (bit 2: the binary set, else the instances text, which is the base64 of the rest, or with bit
// 3 the rest itself as text); the rest is the block. Whatever was taken must read back whole:
// the static tables agree, the binary query answers the block of the static count, and that
// block given to a fresh owner of the same kind reads back byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "scene3d/items/instancing/s3d_instance_record.h"
#include "scene3d/items/instancing/s3d_item_instancing_serializer.h"
#include "scene3d/items/instancing/s3d_multi_instance_serializer.h"
#include "scene3d/items/instancing/s3d_physics_instancing_controller.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "scene3d/items/models/s3d_multi_model_serializer.h"
#include "system/string/s_string.h"

namespace {

using namespace MovenaGL;
using Parameters = S3DSceneComposer::ParameterProperty;

void Fail(int line) {
  std::fprintf(stderr, "rule at line %d broken\n", line);
  std::abort();
}
#define Check(holds) ((holds) ? (void)0 : Fail(__LINE__))

// One owner with the index of its instance parameter and its record.
struct Owner {
  std::unique_ptr<S3DMultiInstanceSerializer> multi;
  std::unique_ptr<S3DOPhysicsInstancingController> physics;
  std::unique_ptr<S3DMeshBufferItemSerializer> mesh;
  std::unique_ptr<S3DMultiModelSerializer> model;
  Parameters *parameters = nullptr;
  int64_t index = 0;
  const S3DItemInstancingSerializer *record = nullptr;

  explicit Owner(uint32_t kind) {
    switch (kind & 3) {
      case 0:
        multi = std::make_unique<S3DMultiInstanceSerializer>();
        parameters = multi.get();
        index = S3DMultiInstanceSerializer::indexInstancing;
        record = multi->GetInstancingRecord();
        break;
      case 1:
        physics = std::make_unique<S3DOPhysicsInstancingController>();
        parameters = physics.get();
        index = S3DOPhysicsInstancingController::indexInstancing;
        break;
      case 2:
        mesh = std::make_unique<S3DMeshBufferItemSerializer>();
        parameters = mesh.get();
        index = S3DMeshBufferItemSerializer::indexInstancing;
        record = mesh->GetInstancingRecord();
        break;
      default:
        model = std::make_unique<S3DMultiModelSerializer>();
        parameters = model.get();
        index = S3DMultiModelSerializer::indexInstancing;
        record = model->GetInstancingRecord();
        break;
    }
  }

  // The static count the binary query reports, after checking its sizes.
  uint32_t CheckedCount(std::vector<uint8_t> &block) {
    const uint32_t size = parameters->GetValue(nullptr, 0, index);
    Check(size >= 20 && (size - 20) % 72 == 0);
    const uint32_t count = (size - 20) / 72;
    if (record != nullptr) {
      Check(record->staticMatrices.count == count && record->staticColours.count == count &&
            record->staticLocalParts.count == count);
    }
    uint32_t header[4] = {0, 0, 0, 0};
    Check(parameters->GetValue(header, 16, index) == 16);
    Check(header[0] == kInstanceBlockTag && header[2] == 4 + 72 * count);
    block.assign(size, 0);
    Check(parameters->GetValue(block.data(), size, index) == size);
    uint32_t stored = 0;
    std::memcpy(&stored, block.data() + 16, 4);
    Check(stored == count);
    if (size > 20) Check(parameters->GetValue(block.data(), size - 1, index) == 0);
    return count;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  const uint8_t *rest = data + 1;
  const size_t length = size - 1;
  Owner owner(mode);
  if ((mode & 4) != 0) {
    const uint32_t taken = owner.parameters->SetValue(owner.index, rest, static_cast<uint32_t>(length));
    Check(taken <= length);
    // Every owner answers the bytes its block covers, not what it was handed.
    if (taken != 0) {
      std::vector<uint8_t> kept;
      owner.CheckedCount(kept);
      Check(taken == kept.size());
    }
  } else if ((mode & 8) != 0) {
    // The bytes themselves as the text, one character each.
    std::wstring text(rest, rest + length);
    owner.parameters->SetStringValue(owner.index, text.c_str());
  } else {
    SSystem::SString text;
    text.EncodeBase64(rest, static_cast<uint32_t>(length));
    owner.parameters->SetStringValue(owner.index, text.GetWideCharArray());
  }
  std::vector<uint8_t> block;
  const uint32_t count = owner.CheckedCount(block);

  // The block taken by a fresh owner reads back unchanged, and so does the text it keeps.
  Owner copy(mode);
  Check(copy.parameters->SetValue(copy.index, block.data(), static_cast<uint32_t>(block.size())) == block.size());
  std::vector<uint8_t> again;
  Check(copy.CheckedCount(again) == count && again == block);
  if (count > 0) {
    const wchar_t *text = copy.parameters->GetStringValue(copy.index);
    Owner fromText(mode);
    fromText.parameters->SetStringValue(fromText.index, text);
    std::vector<uint8_t> third;
    Check(fromText.CheckedCount(third) == count && third == block);
  }
  return 0;
}
