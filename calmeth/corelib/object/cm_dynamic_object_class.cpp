#include "calmeth/corelib/object/cm_dynamic_object_class.h"

#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/object/cm_generic_hash_map_class.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth/values/object/cm_value_kind.h"
#include "calmeth/values/string/cm_string.h"
#include "calmeth/values/objects/cm_dynamic_object.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMDynamicObjectClass, "Calmeth::CMDynamicObjectClass", CMClass)
BSL_IMPLEMENT_RUNTIME_CLASS(CMGenericHashMapClass, "Calmeth::CMGenericHashMapClass", CMDynamicObjectClass)

namespace {

// The wide text of a map method's key; a missing key means the entry with the empty name. A
// String key lends its own wide form, cached on it, while values stay with one thread (no
// script code runs while a method uses the key); any other key is copied.
class HashMapKey {
 public:
  explicit HashMapKey(const CMNativeArguments &args) {
    if (CMString *text = args.GetStringInPlace(0)) {
      wide_ = text->GetText().GetWideCharArray();
      return;
    }
    copy_ = args.GetTextOrEmpty(0);
    wide_ = copy_.GetWideCharArray();
  }
  HashMapKey(const HashMapKey &) = delete;
  HashMapKey &operator=(const HashMapKey &) = delete;
  const wchar_t *Wide() const { return wide_; }

 private:
  SSystem::SString copy_;
  const wchar_t *wide_ = nullptr;
};

CMDynamicObject *HashMapMapOf(CMContext *ctx, CMObject *thisValue, const wchar_t *method) {
  auto *map = BSLCast<CMDynamicObject>(thisValue);
  if (map == nullptr) RaiseWrongThis(ctx, L"HashMap", method);
  return map;
}

CMObject *HashMapConstruct(CMContext *, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  auto *map = BSLCast<CMDynamicObject>(thisValue);
  if (map == nullptr) return nullptr;
  CMObject *cls = CMNativeArguments(arguments, count).GetObject(0);
  map->SetMemberValueClass(cls != nullptr && cls->GetKind() == kKindClass ? static_cast<CMClass *>(cls) : nullptr);
  return nullptr;
}

CMObject *HashMapConstructTyped(CMContext *, void *, CMObject *thisValue, CMObject **, uint32_t) {
  auto *map = BSLCast<CMDynamicObject>(thisValue);
  auto *cls = map != nullptr ? BSLCast<CMGenericHashMapClass>(static_cast<CMObject *>(map->GetClassField())) : nullptr;
  if (cls != nullptr) map->SetMemberValueClass(cls->GetValueClass());
  return nullptr;
}

CMObject *HashMapKeyAt(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  if (thisValue == nullptr) return nullptr;
  const int64_t index = CMNativeArguments(arguments, count).GetInteger(0, 0);
  const wchar_t *name = nullptr;
  if (index >= 0 && index < static_cast<int64_t>(thisValue->GetElementCount())) {
    name = thisValue->GetElementName(static_cast<int32_t>(index));
  }
  return ctx->NewString(name != nullptr ? name : L"");
}

CMObject *HashMapKeys(CMContext *ctx, void *, CMObject *thisValue, CMObject **, uint32_t) {
  if (thisValue == nullptr) return nullptr;
  CMObject *keys = ctx->NewArray(0x7FFFFFFF, ctx->GetCachedClass(kCachedString));
  const uint32_t n = thisValue->GetElementCount();
  for (uint32_t i = 0; i < n; ++i) {
    const wchar_t *name = thisValue->GetElementName(static_cast<int32_t>(i));
    StoreResultElement(ctx, keys, static_cast<int32_t>(i), ctx->NewString(name != nullptr ? name : L""));
  }
  return keys;
}

CMObject *HashMapSize(CMContext *ctx, void *, CMObject *thisValue, CMObject **, uint32_t) {
  if (thisValue == nullptr) return nullptr;
  return ctx->NewInteger(thisValue->GetElementCount(), 7);
}

CMObject *HashMapClear(CMContext *ctx, void *, CMObject *thisValue, CMObject **, uint32_t) {
  // Emptied under the map lock; values the map shares with others live on.
  if (auto *map = BSLCast<CMDynamicObject>(thisValue)) {
    map->LockedClearMembers();
  } else {
    ctx->ResetReleased(thisValue);
  }
  return nullptr;
}

CMObject *HashMapRemove(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  CMDynamicObject *map = HashMapMapOf(ctx, thisValue, L"remove");
  if (map == nullptr) return nullptr;
  const HashMapKey key(CMNativeArguments(arguments, count));
  return map->RemoveMember(ctx, key.Wide());
}

CMObject *HashMapFreeze(CMContext *ctx, void *, CMObject *thisValue, CMObject **, uint32_t) {
  CMDynamicObject *map = HashMapMapOf(ctx, thisValue, L"freeze");
  if (map != nullptr) map->SetChangeMode(CMDynamicObject::kFrozen);
  return nullptr;
}

CMObject *HashMapIsEmpty(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  CMDynamicObject *map = HashMapMapOf(ctx, thisValue, L"isEmpty");
  if (map == nullptr) return nullptr;
  const HashMapKey key(CMNativeArguments(arguments, count));
  CMObject *entry = map->LockedGetMemberValue(key.Wide());
  const bool empty = entry == nullptr;
  ctx->ReleaseObject(entry);
  return ctx->NewBoolean(empty);
}

CMObject *HashMapGet(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  CMDynamicObject *map = HashMapMapOf(ctx, thisValue, L"get");
  if (map == nullptr) return nullptr;
  const HashMapKey key(CMNativeArguments(arguments, count));
  return map->LockedGetMemberValue(key.Wide());
}

CMObject *HashMapPut(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  CMDynamicObject *map = HashMapMapOf(ctx, thisValue, L"put");
  if (map == nullptr) return nullptr;
  CMNativeArguments args(arguments, count);
  const HashMapKey key(args);
  CMObject *value = count >= 2 ? args.GetObject(1) : nullptr;
  CMObject::AddRef(value);
  // A typed map takes the value as a store of a member does: converted, or refused with the
  // entry kept (the change mode is not asked: a frozen map still takes new keys here).
  bool refused = false;
  value = map->ConvertForMember(ctx, value, refused);
  if (refused) return nullptr;
  const wchar_t *name = key.Wide();
  CMObject *previous = map->LockedGetMemberValue(name);
  // An existing entry's pointer is retargeted in place, so previous then shows the new value.
  ctx->ReleaseObject(map->LockedSetMemberPointer(ctx, name, value));
  return previous;
}

}  // namespace

CMObject *CMDynamicObjectClass::NewInstanceWithoutScript(CMContext *) {
  // As NewInstance makes an untyped map: no template, and a constructor that takes a class,
  // so is not called without arguments. A typed map's constructor, or members, a constructor
  // or a finalizer a script gave the class, take the general path.
  if (GetInstanceTemplate() != nullptr || HasFinalizerToCall()) return nullptr;
  CMFunctionObject *constructor = GetConstructor();
  if (constructor == nullptr) return new CMDynamicObject(this);
  // The map's own overload alone needs no look: its class has no default.
  const CMFunctionPrototype *only = constructor->GetPrototypeCount() == 1 ? constructor->GetPrototype(0) : nullptr;
  const bool own = only != nullptr && only->callback == &HashMapConstruct;
  if (!own && constructor->FindPrototype(nullptr, 0) != nullptr) return nullptr;
  return new CMDynamicObject(this);
}

void CMDynamicObjectClass::DeclareMembers(CMContext *ctx) {
  CMNativeDeclarer d(ctx, this);
  d.Constructor(L"Class cls", &HashMapConstruct);
  d.Method(L"keyAt", L"String", L"int index", &HashMapKeyAt, kNativeConst);
  d.Method(L"keys", L"String[]", L"", &HashMapKeys, kNativeConst);
  d.Method(L"size", L"int", L"", &HashMapSize, kNativeConst);
  d.Method(L"clear", nullptr, L"", &HashMapClear);
  d.Method(L"remove", L"Object", L"String key", &HashMapRemove);
  d.Method(L"freeze", nullptr, L"", &HashMapFreeze);
  d.Method(L"isEmpty", L"boolean", L"String key", &HashMapIsEmpty, kNativeConst);
  d.Method(L"get", L"Object", L"String key", &HashMapGet, kNativeConst);
  d.Method(L"put", L"Object", L"String key, Object obj", &HashMapPut);
}

void CMGenericHashMapClass::DeclareMembers(CMContext *ctx) {
  CMNativeDeclarer d(ctx, this);
  d.RemoveMethods({L"remove", L"get", L"put"});
  if (valueClass_ == nullptr) return;
  SSystem::SString type = valueClass_->GetFullName();
  SSystem::SString putPrototype(L"String key, ");
  putPrototype += type;
  putPrototype += L" obj";
  const wchar_t *typeName = type.GetWideCharArray();
  d.Constructor(L"", &HashMapConstructTyped);
  d.Method(L"remove", typeName, L"String key", &HashMapRemove);
  d.Method(L"get", typeName, L"String key", &HashMapGet, kNativeConst);
  d.Method(L"put", typeName, putPrototype.GetWideCharArray(), &HashMapPut);
}

}  // namespace Calmeth
