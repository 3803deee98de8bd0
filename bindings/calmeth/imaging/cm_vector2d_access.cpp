/*
 * Moves a pair of floats between native code and script objects, so that callers need not know how
 * the object stores them. Reading and writing follow the same path: dereference the value, use the
 * raw bytes if it is a typed-array view, and otherwise go through the members by name. NewVector2D
 * builds on the writer to fill a fresh object.
 */
#include "bindings/calmeth/imaging/cm_vector2d_access.h"

#include "bindings/calmeth/cm_structure_bytes.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/memory/cm_element_type.h"
#include "calmeth/values/memory/cm_typed_array_pointer.h"

namespace Calmeth {

namespace {

constexpr uint64_t kVectorBytes = 8;

}  // namespace

bool ReadVector2D(CMContext *ctx, CMObject *value, Vector2DValue &out) {
  CMObject *designated = value != nullptr ? value->Dereference() : nullptr;
  if (designated == nullptr) return false;
  if (BSLCast<CMTypedArrayPointer>(designated) != nullptr) {
    const uint8_t *at = ViewBytes(designated, kVectorBytes);
    // A refused view leaves out as the caller set it.
    if (at == nullptr) return false;
    out.x = LoadFloat(at);
    out.y = LoadFloat(at + 4);
    return true;
  }
  // This branch reports true whatever the member reads yield; only null and short views count as
  // missing.
  out.x = ToFloat(ReadMemberNumber(ctx, designated, L"x"));
  out.y = ToFloat(ReadMemberNumber(ctx, designated, L"y"));
  return true;
}

bool WriteVector2D(CMContext *ctx, CMObject *value, const Vector2DValue &v) {
  CMObject *designated = value != nullptr ? value->Dereference() : nullptr;
  if (designated == nullptr) return false;
  if (BSLCast<CMTypedArrayPointer>(designated) != nullptr) {
    uint8_t *at = ViewBytes(designated, kVectorBytes);
    if (at == nullptr) return false;
    StoreFloat(at, v.x);
    StoreFloat(at + 4, v.y);
    return true;
  }
  WriteMemberNumber(ctx, designated, L"x", v.x);
  WriteMemberNumber(ctx, designated, L"y", v.y);
  return true;
}

CMObject *NewVector2D(CMContext *ctx, const Vector2DValue &v) {
  CMObject *made = ctx->NewObjectByTypeName(L"Vector2D");
  // A failed creation skips the write and passes the null on to the caller.
  if (made != nullptr) WriteVector2D(ctx, made, v);
  return made;
}

}  // namespace Calmeth
