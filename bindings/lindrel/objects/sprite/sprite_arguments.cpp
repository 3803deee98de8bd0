/*
 * Reads one entry of a script call's argument list as an object, integer, real, text or structure.
 * The scalar readers share one path: the entry is looked up and its references followed, an absent
 * one takes the caller's default, the exact kind is read directly and anything else goes through
 * the object's own conversion. They return null on success or a message for the script, and the
 * value travels through the out pointer.
 */
#include "bindings/lindrel/objects/sprite/sprite_arguments.h"

#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/structures/bvs_structure.h"

namespace BVSSpriteObjects {

const char kSpriteRealArgument[] = "実数型引数に不正な型のオブジェクトが渡されました。";
const char kSpriteStringArgument[] = "文字列型引数に不正な型のオブジェクトが渡されました。";

BVSObject *SpriteArgumentObject(const ObjectList &arguments, uint32_t n) {
  // Both a short list and an empty reference chain end as null, so callers treat an omitted
  // argument and an empty one alike.
  if (n >= arguments.count) return nullptr;
  return FollowReferences(arguments.items[n]);
}

const char *SpriteIntegerArgument(const ObjectList &arguments, uint32_t n, int32_t defaultValue,
                                  int32_t *out) {
  BVSObject *object = SpriteArgumentObject(arguments, n);
  if (object == nullptr) {
    *out = defaultValue;
    return nullptr;
  }
  if (object->GetKind() == BVSKind::kInteger) {
    *out = static_cast<int32_t>(static_cast<BVSInteger *>(object)->GetValue());
    return nullptr;
  }
  // The conversion fills a local, so a refused argument leaves the caller's variable as it was.
  int64_t value = 0;
  if (object->ToInteger(&value) != nullptr) return BVSMessage::kIntegerArgument;
  *out = static_cast<int32_t>(value);
  return nullptr;
}

const char *SpriteRealArgument(const ObjectList &arguments, uint32_t n, double defaultValue,
                               double *out) {
  BVSObject *object = SpriteArgumentObject(arguments, n);
  if (object == nullptr) {
    *out = defaultValue;
    return nullptr;
  }
  if (object->GetKind() == BVSKind::kReal) {
    *out = static_cast<BVSReal *>(object)->GetValue();
    return nullptr;
  }
  double value = 0;
  if (object->ToReal(&value) != nullptr) return kSpriteRealArgument;
  *out = value;
  return nullptr;
}

const char *SpriteStringArgument(BVSContextServices *context, const ObjectList &arguments,
                                 uint32_t n, const wchar_t *defaultText, EWideString *out) {
  // With a context the whole job is delegated to it, default included; the steps below serve
  // callers that pass null.
  if (context != nullptr) return context->GetStringArgument(*out, arguments, n, defaultText);
  BVSObject *object = SpriteArgumentObject(arguments, n);
  if (object == nullptr) {
    *out = defaultText != nullptr ? defaultText : L"";
    return nullptr;
  }
  if (object->GetKind() == BVSKind::kString) {
    *out = static_cast<BVSString *>(object)->GetText();
    return nullptr;
  }
  EWideString text;
  if (object->ToString(&text) != nullptr) return kSpriteStringArgument;
  *out = text;
  return nullptr;
}

BVSStructure *SpriteAsStructure(BVSObject *object, const wchar_t *typeName) {
  BVSObject *target = FollowReferences(object);
  if (target == nullptr) return nullptr;
  // The name test comes first because it can refuse a structure of another class, which the cast
  // below would accept.
  if (typeName != nullptr && target->IsTypeOf(typeName) == nullptr) return nullptr;
  return static_cast<BVSStructure *>(target->DynamicCast(BSL_RUNTIME_CLASS(BVSStructure)));
}

BVSStructure *SpriteStructureArgument(const ObjectList &arguments, uint32_t n,
                                      const wchar_t *typeName) {
  return SpriteAsStructure(SpriteArgumentObject(arguments, n), typeName);
}

}  // namespace BVSSpriteObjects
