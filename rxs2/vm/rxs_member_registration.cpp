/*
 * Gives a destination object the members of a script class context. RegisterObjectMember first
 * tries two shortcuts for a plain class instance; if both decline, it enumerates the context, and
 * tCallback stores the members one call at a time, skipping static ones.
 */
#include "rxs2/compiler/rxs_inter_code_context.h"

#include <typeinfo>

#include "rxs2/core/rxs_custom_object.h"
#include "rxs2/core/rxs_variant.h"

namespace RXS {

namespace {

// Called by EnumMembers once per member with (name, flags, value).
class tCallback : public tRXSDispatch {
 public:
  explicit tCallback(iRXSDispatch2 *destination) : Destination(destination) {}

  int32_t FuncCall(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result,
                   int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) override {
    if (membername) return tRXSDispatch::FuncCall(flags, membername, hint, result, numparams, params, objthis);
    if (numparams < 3) return BadParamCount;
    const uint32_t memberFlags = uint32_t(params[1]->AsInteger());
    if (memberFlags & MemberFlag::StaticMember) {
      if (result) result->SetInteger(1);
      return Ok;
    }
    tRXSVariant copy(*params[2]);
    // Only the copy is rebound, not the class's own value, so a method taken from the class runs
    // with Destination as its this.
    if (copy.Type() == tRXSVariant::kObject) copy.SetObject(copy.Object(), Destination);
    const tRXSVariant &name = *params[0];
    // IgnoreProperty, here and in the enumeration, moves a property as an object without running
    // its getter or setter.
    const uint32_t storeFlags = memberFlags | MemberFlag::IgnoreProperty | MemberFlag::MemberEnsure;
    tRXSVariantString *record = name.Type() == tRXSVariant::kString ? name.StringRecord() : nullptr;
    if (name.Type() != tRXSVariant::kString && name.Type() != tRXSVariant::kVoid)
      ThrowVariantConvertError(name, tRXSVariant::kString);
    if (Destination->PropSetByString(storeFlags, record, &copy, Destination) == NotImplemented) {
      // A void name passes the check above with a null record, but PropSet needs text, so it
      // throws here; a string without a record is stored under the empty name.
      if (name.Type() != tRXSVariant::kString) ThrowVariantConvertError(name, tRXSVariant::kString);
      Destination->PropSet(storeFlags, record ? record->Text() : u"", nullptr, &copy, Destination);
    }
    if (result) result->SetInteger(1);
    return Ok;
  }

 private:
  iRXSDispatch2 *Destination;
};

}  // namespace

void tRXSInterCodeContext::RegisterObjectMember(iRXSDispatch2 *destination) {
  // A new instance of a script class, before any base has given it members, takes them as the
  // class's list, bound as they are reached, or else is filled directly.
  if (destination && typeid(*destination) == typeid(tRXSClassInstance)) {
    // The exact typeid match makes this cast valid; a derived type is enumerated below.
    auto &instance = *static_cast<tRXSClassInstance *>(destination);
    if (DeferMembersInto(instance, InstanceMembers) || CopyMembersIntoEmpty(instance)) return;
  }
  tCallback callback(destination);
  ObjectClosure closure{&callback, nullptr};
  EnumMembers(MemberFlag::IgnoreProperty, &closure, this);
}

}  // namespace RXS
