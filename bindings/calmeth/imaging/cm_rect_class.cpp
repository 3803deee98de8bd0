// `Rect`: an integer rectangle whose right and bottom edges are x + w - 1 and y + h - 1, all in
// signed 32-bit arithmetic that wraps. The position and size methods go by member name; the
// geometry methods need 16 bytes and answer false or null quietly without them.
#include <algorithm>
#include <cstring>

#include "bindings/calmeth/cm_structure_bytes.h"
#include "bindings/calmeth/cm_structure_fields.h"
#include "bindings/calmeth/imaging/cm_imaging_classes.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMRectClass, "Calmeth::CMRectClass", CMStructuredPointerClass)

namespace rect_members {

constexpr uint64_t kRectBytes = 16;

int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

struct Edges {
  int32_t x, y, r, b;
};

Edges EdgesOf(const uint8_t *at) {
  const int32_t x = LoadInt32(at), y = LoadInt32(at + 4), w = LoadInt32(at + 8), h = LoadInt32(at + 12);
  return {x, y, Wrap(int64_t{x} + w - 1), Wrap(int64_t{y} + h - 1)};
}

bool Disjoint(const Edges &a, const Edges &b) { return b.x > a.r || b.y > a.b || a.x > b.r || a.y > b.b; }

// The argument's bytes: dereferenced twice, as a reference to a reference may come in.
const uint8_t *RectArgument(CMObject **arguments, uint32_t count) {
  CMObject *value = CMNativeArguments(arguments, count).GetObject(0);
  return value != nullptr ? ViewBytes(value->Dereference(), kRectBytes) : nullptr;
}

// A new Rect made by its class with no arguments, its fields written by name.
CMObject *NewRect(CMContext *ctx, int32_t x, int32_t y, int32_t w, int32_t h) {
  CMObject *made = ctx->NewObjectByTypeName(L"Rect");
  if (made == nullptr) return nullptr;
  WriteMemberInteger(ctx, made, L"x", x);
  WriteMemberInteger(ctx, made, L"y", y);
  WriteMemberInteger(ctx, made, L"w", w);
  WriteMemberInteger(ctx, made, L"h", h);
  return made;
}

CMObject *NewPair(CMContext *ctx, const wchar_t *className, const wchar_t *first, const wchar_t *second,
                  int64_t a, int64_t b) {
  CMObject *made = ctx->NewObjectByTypeName(className);
  if (made == nullptr) return nullptr;
  WriteMemberInteger(ctx, made, first, a);
  WriteMemberInteger(ctx, made, second, b);
  return made;
}

CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return ConstructInt32Fields(ctx, self, arguments, count, L"Rect", 4);
}

CMObject *GetPosition(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  return NewPair(ctx, L"Point", L"x", L"y", ReadMemberInteger(ctx, self, L"x"), ReadMemberInteger(ctx, self, L"y"));
}

CMObject *GetSize(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  return NewPair(ctx, L"Size", L"w", L"h", ReadMemberInteger(ctx, self, L"w"), ReadMemberInteger(ctx, self, L"h"));
}

void SetPair(CMContext *ctx, CMObject *self, CMObject **arguments, uint32_t count, const wchar_t *first,
             const wchar_t *second) {
  const CMNativeArguments args(arguments, count);
  WriteMemberInteger(ctx, self, first, static_cast<int32_t>(args.GetInteger(0, 0)));
  WriteMemberInteger(ctx, self, second, static_cast<int32_t>(args.GetInteger(1, 0)));
}

CMObject *SetPosition(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  SetPair(ctx, self, arguments, count, L"x", L"y");
  return nullptr;
}

CMObject *SetSize(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  SetPair(ctx, self, arguments, count, L"w", L"h");
  return nullptr;
}

CMObject *Clear(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  for (const wchar_t *name : {L"x", L"y", L"w", L"h"}) WriteMemberInteger(ctx, self, name, 0);
  return nullptr;
}

CMObject *IsBounds(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const uint8_t *at = LooseStructureThis(self, kRectBytes);
  if (at == nullptr) return ctx->NewBoolean(false);
  const CMNativeArguments args(arguments, count);
  const int32_t px = static_cast<int32_t>(args.GetInteger(0, 0)), py = static_cast<int32_t>(args.GetInteger(1, 0));
  const int32_t x = LoadInt32(at), y = LoadInt32(at + 4), w = LoadInt32(at + 8), h = LoadInt32(at + 12);
  return ctx->NewBoolean(x <= px && px < Wrap(int64_t{x} + w) && y <= py && py < Wrap(int64_t{y} + h));
}

CMObject *Test(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const uint8_t *at = LooseStructureThis(self, kRectBytes);
  const uint8_t *other = RectArgument(arguments, count);
  if (at == nullptr || other == nullptr) return ctx->NewBoolean(false);
  return ctx->NewBoolean(!Disjoint(EdgesOf(at), EdgesOf(other)));
}

CMObject *And(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const uint8_t *at = LooseStructureThis(self, kRectBytes);
  const uint8_t *other = RectArgument(arguments, count);
  if (at == nullptr || other == nullptr) return nullptr;
  const Edges a = EdgesOf(at), b = EdgesOf(other);
  if (Disjoint(a, b)) return NewRect(ctx, 0, 0, 0, 0);
  const int32_t left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  const int32_t right = std::min(a.r, b.r), bottom = std::min(a.b, b.b);
  return NewRect(ctx, left, top, Wrap(int64_t{right} - left + 1), Wrap(int64_t{bottom} - top + 1));
}

CMObject *Or(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const uint8_t *at = LooseStructureThis(self, kRectBytes);
  const uint8_t *other = RectArgument(arguments, count);
  if (at == nullptr || other == nullptr) return nullptr;
  const Edges a = EdgesOf(at), b = EdgesOf(other);
  const int32_t left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  const int32_t right = std::max(a.r, b.r), bottom = std::max(a.b, b.b);
  return NewRect(ctx, left, top, Wrap(int64_t{right} - left + 1), Wrap(int64_t{bottom} - top + 1));
}

CMObject *Clone(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const uint8_t *at = LooseStructureThis(self, kRectBytes);
  if (at == nullptr) return nullptr;
  return NewRect(ctx, LoadInt32(at), LoadInt32(at + 4), LoadInt32(at + 8), LoadInt32(at + 12));
}

CMObject *Copy(CMContext *, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = LooseStructureThis(self, kRectBytes);
  const uint8_t *other = RectArgument(arguments, count);
  if (at == nullptr || other == nullptr) return nullptr;
  uint8_t copy[kRectBytes];
  std::memcpy(copy, other, kRectBytes);  // an overlapping view is read whole first
  std::memcpy(at, copy, kRectBytes);
  return ReturnThis(self);
}

}  // namespace rect_members

void CMRectClass::DeclareMembers(CMContext *ctx) {
  CMStructuredPointerClass::DeclareMembers(ctx);
  DeclareNumberFields(ctx, this, kCachedInt, {L"x", L"y", L"w", L"h"});
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"int x, int y = 0, int w = 0, int h = 0", &rect_members::Construct);
  declare.Method(L"getPosition", L"Point", L"", &rect_members::GetPosition, kNativeConst);
  declare.Method(L"getSize", L"Size", L"", &rect_members::GetSize, kNativeConst);
  declare.Method(L"setPosition", nullptr, L"int x, int y", &rect_members::SetPosition);
  declare.Method(L"setSize", nullptr, L"int w, int h", &rect_members::SetSize);
  declare.Method(L"isEmpty", L"boolean", L"", &SizeIsEmptyByName, kNativeConst);
  declare.Method(L"clear", nullptr, L"", &rect_members::Clear);
  declare.Method(L"isBounds", L"boolean", L"int x, int y", &rect_members::IsBounds, kNativeConst);
  declare.Method(L"test", L"boolean", L"Rect rect", &rect_members::Test, kNativeConst);
  declare.Method(L"and", L"Rect", L"Rect rect", &rect_members::And, kNativeConst);
  declare.Method(L"or", L"Rect", L"Rect rect", &rect_members::Or, kNativeConst);
  declare.Method(L"clone", L"Rect", L"", &rect_members::Clone, kNativeConst);
  declare.Method(L"copy", L"Rect", L"Rect rect", &rect_members::Copy);
}

}  // namespace Calmeth
