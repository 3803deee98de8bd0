// Methods shared by the structures that are a row of floats (vectors, quaternions): each
// instantiated with a traits type naming the class, its float count and its byte size.
//   struct Traits { static constexpr const wchar_t *kName; static constexpr int kFloats; };
#pragma once

#include <cstdint>
#include <cstring>

#include "bindings/calmeth/cm_structure_bytes.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/memory/cm_element_type.h"

namespace Calmeth {

// "<Class>.<method> 関数の引数が不正です", raised once; answers null.
CMObject *RaiseBadArgument(CMContext *ctx, const wchar_t *className, const wchar_t *method);

template <class T>
constexpr uint64_t FloatBytes() {
  return static_cast<uint64_t>(T::kFloats) * 4;
}

template <class T>
uint8_t *FloatThis(CMContext *ctx, CMObject *self) {
  return StructureThis(ctx, self, T::kName, FloatBytes<T>());
}

// The first argument as a structure of T's size, or null after the method's message.
template <class T>
const uint8_t *FloatArgument(CMContext *ctx, CMObject **arguments, uint32_t count, const wchar_t *method) {
  const uint8_t *at = StructureArgument(CMNativeArguments(arguments, count), 0, FloatBytes<T>());
  if (at == nullptr) RaiseBadArgument(ctx, T::kName, method);
  return at;
}

template <class T>
CMObject *FloatConstruct(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = ConstructStructure(ctx, self, T::kName);
  if (at == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  for (int i = 0; i < T::kFloats; ++i) StoreFloat(at + 4 * i, ToFloat(args.GetNumber(i, 0.0)));
  return nullptr;
}

template <class T>
CMObject *FloatClone(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const uint8_t *at = FloatThis<T>(ctx, self);
  if (at == nullptr) return nullptr;
  uint8_t *bytes = nullptr;
  CMObject *made = NewStructureResult(ctx, T::kName, bytes);
  if (made != nullptr) std::memmove(bytes, at, FloatBytes<T>());
  return made;
}

template <class T>
CMObject *FloatCopy(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = FloatThis<T>(ctx, self);
  if (at == nullptr) return nullptr;
  const uint8_t *from = FloatArgument<T>(ctx, arguments, count, L"copy");
  if (from == nullptr) return nullptr;
  std::memmove(at, from, FloatBytes<T>());
  return ReturnThis(self);
}

// this[i] = this[i] op other[i] for the structure's floats.
template <class T, class Op>
CMObject *FloatCombine(CMContext *ctx, CMObject *self, CMObject **arguments, uint32_t count, const wchar_t *method,
                       Op op) {
  uint8_t *at = FloatThis<T>(ctx, self);
  if (at == nullptr) return nullptr;
  const uint8_t *from = FloatArgument<T>(ctx, arguments, count, method);
  if (from == nullptr) return nullptr;
  float a[T::kFloats], b[T::kFloats];
  LoadFloats(at, a, T::kFloats);
  LoadFloats(from, b, T::kFloats);
  for (int i = 0; i < T::kFloats; ++i) a[i] = op(a[i], b[i]);
  StoreFloats(at, a, T::kFloats);
  return ReturnThis(self);
}

template <class T>
CMObject *FloatAdd(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return FloatCombine<T>(ctx, self, arguments, count, L"add", [](float a, float b) { return a + b; });
}

template <class T>
CMObject *FloatSub(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return FloatCombine<T>(ctx, self, arguments, count, L"sub", [](float a, float b) { return a - b; });
}

// this[i] = this[i] op s, with the number argument narrowed to float (0 when missing).
template <class T, class Op>
CMObject *FloatScale(CMContext *ctx, CMObject *self, CMObject **arguments, uint32_t count, Op op) {
  uint8_t *at = FloatThis<T>(ctx, self);
  if (at == nullptr) return nullptr;
  const float s = ToFloat(CMNativeArguments(arguments, count).GetNumber(0, 0.0));
  float a[T::kFloats];
  LoadFloats(at, a, T::kFloats);
  for (int i = 0; i < T::kFloats; ++i) a[i] = op(a[i], s);
  StoreFloats(at, a, T::kFloats);
  return ReturnThis(self);
}

template <class T>
CMObject *FloatMul(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return FloatScale<T>(ctx, self, arguments, count, [](float a, float s) { return a * s; });
}

template <class T>
CMObject *FloatDiv(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return FloatScale<T>(ctx, self, arguments, count, [](float a, float s) { return a / s; });
}

// Field by field equality as floats; a bad `this` raises and gives false, a bad argument false.
template <class T>
CMObject *FloatEquals(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const uint8_t *at = FloatThis<T>(ctx, self);
  if (at == nullptr) return ctx->NewBoolean(false);
  const uint8_t *from = StructureArgument(CMNativeArguments(arguments, count), 0, FloatBytes<T>());
  if (from == nullptr) return ctx->NewBoolean(false);
  float a[T::kFloats], b[T::kFloats];
  LoadFloats(at, a, T::kFloats);
  LoadFloats(from, b, T::kFloats);
  bool same = true;
  for (int i = 0; i < T::kFloats; ++i) same = same && a[i] == b[i];
  return ctx->NewBoolean(same);
}

}  // namespace Calmeth
