// `RenderBuffer`'s optional features and shader uniforms. Native addresses inside what a
// script passes (an environment image, a context set's shader, texture uniforms) reach the
// engine only when they name a live object the bindings handed to this machine's scripts.
#include <cstdint>
#include <cstring>
#include <vector>

#include "bindings/calmeth/cm_structure_bytes.h"
#include "bindings/calmeth/render/cm_native_address_table.h"
#include "bindings/calmeth/render/cm_render_buffer_members.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/object/cm_object.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/render/buffer/s3d_render_types.h"
#include "common/movenagl/render/s3d_custom_shader.h"
#include "common/movenagl/render/s3d_render_buffer_interface.h"
#include "common/movenagl/render/s3d_shader_value.h"

namespace Calmeth {

namespace render_buffer_members {

namespace {

using MovenaGL::S3DRenderBufferInterface;

// These two codes have payloads that hold native addresses, so the methods below handle them apart
// from the rest. They match the script constants featureEnvMap and featureContextSet.
constexpr int64_t kFeatureEnvMap = 1;
constexpr int64_t kFeatureContextSet = 6;
constexpr uint64_t kEnvRecordBytes = 64;
// Taken from the engine's structure, so the offset follows any change in its layout.
constexpr size_t kShaderAt = offsetof(MovenaGL::OptionalContextSet, pShader);

// The engine's environment-mapping record: image, type, three rows of four floats.
struct EnvRecord {
  uint64_t image;
  int32_t type;
  float rows[3][4];
  // The fields before it take 8 + 4 + 48 = 60 bytes, so 4 remain to reach the 64 that are passed
  // to the engine as the record's size.
  uint8_t padding[kEnvRecordBytes - 8 - 4 - 48];
};
static_assert(sizeof(EnvRecord) == kEnvRecordBytes);

// The exception of a failed lookup is dropped, so callers only have to test for null. They release
// the member they get.
CMObject *Member(CMContext *ctx, CMObject *value, const wchar_t *name) {
  CMObject *member = value->GetMember(ctx, name);
  ctx->ClearPendingException();
  return member;
}

// Fails only when there is no object to read. An image address that doesn't resolve becomes 0 and
// a missing matrix leaves the rows zero, and both still count as success.
bool ReadEnvRecord(CMContext *ctx, CMObject *param, EnvRecord &record) {
  std::memset(&record, 0, sizeof(record));
  CMObject *value = param != nullptr ? param->Dereference() : nullptr;
  if (value == nullptr) return false;
  const uint64_t address = static_cast<uint64_t>(ReadMemberInteger(ctx, value, L"pImage"));
  auto *image = ResolveHandedAddressAs<MovenaGL::MGLImageObject>(ctx, address);
  record.image = image != nullptr ? static_cast<uint64_t>(reinterpret_cast<uintptr_t>(image)) : 0;
  record.type = static_cast<int32_t>(ReadMemberInteger(ctx, value, L"typeMap"));
  if (CMObject *matrix = Member(ctx, value, L"matMap")) {
    CMObject *list[1] = {matrix};
    // The script's matrix is 9 packed floats, 36 bytes, with row r starting at 12 * r (row 2 at
    // byte 24). The engine's rows have four floats, so they are filled one by one and the fourth
    // stays zero.
    if (const uint8_t *m = StructureArgument(CMNativeArguments(list, 1), 0, 36)) {
      for (int r = 0; r < 3; ++r) LoadFloats(m + 12 * r, record.rows[r], 3);
    }
    ctx->ReleaseObject(matrix);
  }
  return true;
}

void WriteEnvRecord(CMContext *ctx, CMObject *param, const EnvRecord &record) {
  CMObject *value = param != nullptr ? param->Dereference() : nullptr;
  if (value == nullptr) return;
  auto *image = reinterpret_cast<SSystem::SObject *>(static_cast<uintptr_t>(record.image));
  // Handing the address out registers the image for this machine, which lets ReadEnvRecord accept
  // the same number later while the image lives. A null image is written as 0.
  WriteMemberInteger(ctx, value, L"pImage", static_cast<int64_t>(HandOutAddress(ctx, image)));
  // Going through uint32_t prevents sign extension: a type of -1 is written as 4294967295, and the
  // narrowing in ReadEnvRecord turns that back into -1.
  WriteMemberInteger(ctx, value, L"typeMap", static_cast<int64_t>(static_cast<uint32_t>(record.type)));
  if (CMObject *matrix = Member(ctx, value, L"matMap")) {
    CMObject *list[1] = {matrix};
    if (uint8_t *m = StructureArgument(CMNativeArguments(list, 1), 0, 36)) {
      for (int r = 0; r < 3; ++r) StoreFloats(m + 12 * r, record.rows[r], 3);
    }
    ctx->ReleaseObject(matrix);
  }
}

struct FeatureArguments {
  // The engine takes 32-bit feature codes: a wider code names none of its features, and
  // narrowed it would reach a feature whose addresses were never checked.
  bool known;
  // Meaningful only when known is true, so callers test that first.
  int32_t feature;
  int32_t param1;
  uint8_t *data = nullptr;
  int64_t size = 0;
};

FeatureArguments ReadFeatureArguments(const CMNativeArguments &args) {
  FeatureArguments out;
  const int64_t code = args.GetInteger(0);
  // For example, 4294967297 (0x100000001) would narrow to 1, the code of featureEnvMap; here it
  // leaves known false and the callers return false.
  out.known = code >= INT32_MIN && code <= INT32_MAX;
  out.feature = static_cast<int32_t>(code);
  out.param1 = static_cast<int32_t>(args.GetInteger(1));
  // With fewer than three arguments, data stays null and size 0, for features that need only
  // param1.
  if (args.GetCount() >= 3) {
    out.size = static_cast<int32_t>(args.GetInteger(3));
    out.data = StructureArgument(args, 2, static_cast<uint64_t>(out.size));
  }
  return out;
}

}  // namespace

// Takes one of three routes: an environment map is rebuilt from the object's members, a full
// context set is copied with its shader address replaced, and other input goes to the engine as it
// is. The engine's 0 means success and becomes true.
CMObject *SetOptionalFeature(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderBufferInterface *buffer = BufferThis(ctx, self);
  if (buffer == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  FeatureArguments in = ReadFeatureArguments(args);
  if (!in.known) return ctx->NewBoolean(false);
  // This branch reads the parameter object by member name, so the script's size argument has no
  // effect and the engine is given 64 bytes.
  if (in.feature == kFeatureEnvMap) {
    EnvRecord record;
    // Without a parameter object there is nothing to read: refused before the engine.
    if (!ReadEnvRecord(ctx, args.GetRaw(2), record)) return ctx->NewBoolean(false);
    return ctx->NewBoolean(buffer->SetOptionalFeature(in.feature, in.param1, &record, kEnvRecordBytes) == 0);
  }
  if (in.feature == kFeatureContextSet && in.data != nullptr &&
      static_cast<uint64_t>(in.size) >= sizeof(MovenaGL::OptionalContextSet)) {
    // The engine reads the shader address: a copy carries the trusted one, or none.
    std::vector<uint8_t> copy(in.data, in.data + in.size);
    // Only the copy is patched, so the script's own record keeps the number it wrote. An address
    // that doesn't resolve becomes 0.
    uint64_t address;
    std::memcpy(&address, copy.data() + kShaderAt, 8);
    auto *shader = ResolveHandedAddressAs<MovenaGL::S3DCustomShader>(ctx, address);
    address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(shader));
    std::memcpy(copy.data() + kShaderAt, &address, 8);
    return ctx->NewBoolean(buffer->SetOptionalFeature(in.feature, in.param1, copy.data(), copy.size()) == 0);
  }
  return ctx->NewBoolean(
      buffer->SetOptionalFeature(in.feature, in.param1, in.data, in.data != nullptr ? static_cast<uint64_t>(in.size) : 0) == 0);
}

CMObject *GetOptionalFeature(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderBufferInterface *buffer = BufferThis(ctx, self);
  if (buffer == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  FeatureArguments in = ReadFeatureArguments(args);
  if (!in.known) return ctx->NewBoolean(false);
  if (in.feature == kFeatureEnvMap) {
    CMObject *param = args.GetRaw(2);
    // Checked before the engine is asked, because WriteEnvRecord returns silently without an
    // object and the script would get true with nothing written.
    if (param == nullptr || param->Dereference() == nullptr) return ctx->NewBoolean(false);
    EnvRecord record{};
    if (buffer->GetOptionalFeature(in.feature, in.param1, &record, kEnvRecordBytes) != 0) return ctx->NewBoolean(false);
    WriteEnvRecord(ctx, param, record);
    return ctx->NewBoolean(true);
  }
  // For the other features the engine writes straight into the script's memory, so nothing is
  // copied back afterwards.
  const bool done =
      buffer->GetOptionalFeature(in.feature, in.param1, in.data, in.data != nullptr ? static_cast<uint64_t>(in.size) : 0) == 0;
  if (done && in.feature == kFeatureContextSet && in.data != nullptr &&
      static_cast<uint64_t>(in.size) >= kShaderAt + 8) {
    // The shader the engine wrote back becomes an address scripts may hand in again.
    uint64_t address;
    // The record itself isn't changed. The call below is made only to register the address, so its
    // result is dropped.
    std::memcpy(&address, in.data + kShaderAt, 8);
    HandOutAddress(ctx, reinterpret_cast<SSystem::SObject *>(static_cast<uintptr_t>(address)));
  }
  return ctx->NewBoolean(done);
}

CMObject *SetCustomShaderUniform(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DRenderBufferInterface *buffer = BufferThis(ctx, self);
  if (buffer == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  SSystem::SString name;
  const bool named = args.GetText(0, name);
  const auto kind = static_cast<uint32_t>(args.GetInteger(1));
  // The count passes through uint32_t, so its product with the 32-bit element size can't overflow
  // 64 bits.
  uint64_t elements = static_cast<uint32_t>(args.GetInteger(3));
  const uint32_t element = MovenaGL::ShaderValueElementSize(kind);
  // The view must cover what the engine copies; a texture uniform is one address.
  if (kind == MovenaGL::uniformTexture) elements = 1;
  const uint8_t *data = element != 0 ? StructureArgument(args, 2, elements * element) : nullptr;
  if (data == nullptr) elements = 0;
  // Declared outside the branch because data points into this vector until the engine call at the
  // end.
  std::vector<uint64_t> objects;
  if (data != nullptr && kind >= MovenaGL::uniformTexture) {
    // Elements that are object addresses: only trusted ones pass, the rest as none.
    for (uint64_t i = 0; i < elements; ++i) {
      uint64_t address;
      std::memcpy(&address, data + 8 * i, 8);
      SSystem::SObject *object = ResolveHandedAddressAs<MovenaGL::MGLImageObject>(ctx, address);
      objects.push_back(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object)));
    }
    data = reinterpret_cast<const uint8_t *>(objects.data());
  }
  // The pointer belongs to name, which therefore has to live until the call returns. A first
  // argument that isn't text gives the engine a null name.
  const wchar_t *wide = named ? name.GetWideCharArray() : nullptr;
  return ctx->NewBoolean(buffer->SetCustomShaderUniform(wide, kind, data, elements) == 0);
}

}  // namespace render_buffer_members

}  // namespace Calmeth
