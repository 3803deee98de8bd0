// A code context as a script object: calling runs it, a property runs its handlers, a class
// is instantiated, and a class answers for the members of its super classes.
#include <typeinfo>

#include "rxs2/compiler/rxs_inter_code_context.h"
#include "rxs2/core/rxs_engine.h"
#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_hot_code.h"
#include "rxs2/core/rxs_limits.h"
#include "rxs2/core/rxs_message.h"
#include "rxs2/core/rxs_script_block.h"
#include "rxs2/core/rxs_variant.h"
#include "rxs2/vm/rxs_class_body_steps.h"

namespace RXS {

namespace {

bool IsClassWithSupers(const tRXSInterCodeContext &c) {
  return c.ContextKind == kContextClass && c.SuperClassProxy;
}

// Asks each super class, the last extends clause first, until one answers other than
// "member not found".
template <typename Ask>
int32_t SearchSuperClasses(tRXSInterCodeContext &c, iRXSDispatch2 *objthis, Ask ask) {
  if (!IsClassWithSupers(c)) return MemberNotFound;
  tRXSInterCodeContext *proxy = c.SuperClassProxy;
  const std::vector<int32_t> &routines = proxy->SuperClassRoutines;
  for (size_t i = routines.size(); i-- > 0;) {
    tRXSVariant super;
    proxy->RunAsFunction(nullptr, nullptr, 0, &super, routines[i]);
    if (super.Type() != tRXSVariant::kObject) ThrowVariantConvertError(super, tRXSVariant::kObject);
    if (!super.Object()) ThrowError(RXSNullAccess().GetText());
    iRXSDispatch2 *t = super.Context() ? super.Context() : objthis ? objthis : super.Object();
    int32_t hr = ask(super.Object(), t);
    if (hr != MemberNotFound) return hr;
  }
  return MemberNotFound;
}

constexpr uint32_t Reduced(uint32_t flags) {
  return (flags & MemberFlag::IgnoreProperty) ? flags : (flags & ~MemberFlag::MemberEnsure);
}

// The constructor of a new instance run as FuncCall of the class's name would run it, when
// that member is a script function of the class's own (no super class asked, no context bound
// to it): found through the class's remembered records and run on the instance's method frame.
// False, with nothing run, for anything else, which FuncCall takes.
bool RunConstructorDirectly(tRXSInterCodeContext &c, tRXSClassInstance *instance, int32_t numparams,
                            tRXSVariant **params) {
  if (IsClassWithSupers(c)) return false;
  if (c.ConstructorName.IsEmpty()) c.ConstructorName = tRXSString(c.ContextName.c_str());
  tRXSVariantString *name = c.ConstructorName.Record();
  if (!name) return false;
  tRXSCustomObject::Member *member = c.FindRemembered(name, &name->HashHint);
  const tRXSVariant *value = member ? &member->Value : nullptr;
  if (!value || value->Type() != tRXSVariant::kObject || value->Context() || !value->Object()) return false;
  iRXSDispatch2 *object = value->Object();
  if (&typeid(*object) != &typeid(tRXSInterCodeContext)) return false;
  auto *constructor = static_cast<tRXSInterCodeContext *>(object);
  if (constructor->IsInvalidated() ||
      (constructor->ContextKind != kContextFunction && constructor->ContextKind != kContextExpressionFunction))
    return false;
  // Stores run no script and let go of no object, so nothing can replace the constructor
  // while they are made: it is held only for a run.
  if (RunConstructorAsStores(*constructor, *instance, numparams, params)) return true;
  // Held for the call, as FuncCall holds the member's value: the constructor may replace it.
  const tRXSVariant held(*value);
  constructor->RunAsMethod(instance, params, numparams, nullptr);
  return true;
}

// Where the body run on a new instance would take a method's frame of the top segment with
// nothing traced and the nesting below its limit, a body of fields is run as its steps: the
// same members made in the same order, with no frame to set up.
bool RunsBodyAsSteps(tRXSInterCodeContext &c) {
  tRXS *engine = c.OwnerBlock ? c.OwnerBlock->Owner() : nullptr;
  if (!engine || c.MethodCallEngine != engine || !HasClassBodySteps(c) || engine->CallStackTrace() ||
      engine->CallNesting >= MaxCallNesting())
    return false;
  if (engine->ScriptStopRequested()) throw eRXSSilent();
  return true;
}

}  // namespace

// A member call, apart from the plain call so that a call of the context itself, the common
// case, sets up no more than it needs.
static int32_t CallMemberOfContext(tRXSInterCodeContext &c, uint32_t flags, const char16_t *membername,
                                   uint32_t *hint, tRXSVariant *result, int32_t numparams, tRXSVariant **params,
                                   iRXSDispatch2 *objthis);

int32_t tRXSInterCodeContext::FuncCall(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                       tRXSVariant *result, int32_t numparams, tRXSVariant **params,
                                       iRXSDispatch2 *objthis) {
  if (IsInvalidated()) return InvalidObject;
  if (!membername) {
    switch (ContextKind) {
      case kContextTopLevel:
        RunAsFunction(objthis ? objthis : OwnerBlock->Owner()->GetGlobal(), nullptr, 0, result, 0);
        return Ok;
      case kContextProperty: return InvalidType;
      case kContextSuperClassGetter: return Ok;
      default: RunAsFunction(objthis, params, numparams, result, 0); return Ok;
    }
  }
  return CallMemberOfContext(*this, flags, membername, hint, result, numparams, params, objthis);
}

__attribute__((noinline)) static int32_t CallMemberOfContext(tRXSInterCodeContext &c, uint32_t flags,
                                                             const char16_t *membername, uint32_t *hint,
                                                             tRXSVariant *result, int32_t numparams,
                                                             tRXSVariant **params, iRXSDispatch2 *objthis) {
  int32_t hr = c.tRXSCustomObject::FuncCall(flags, membername, hint, result, numparams, params, objthis);
  if (hr != MemberNotFound) return hr;
  return SearchSuperClasses(c, objthis, [&](iRXSDispatch2 *o, iRXSDispatch2 *t) {
    return o->FuncCall(flags, membername, hint, result, numparams, params, t);
  });
}

int32_t tRXSInterCodeContext::PropGet(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                      tRXSVariant *result, iRXSDispatch2 *objthis) {
  if (IsInvalidated()) return InvalidObject;
  if (!membername && ContextKind == kContextProperty) {
    if (!PropertyGetter) return AccessDenied;
    return PropertyGetter->FuncCall(0, nullptr, nullptr, result, 0, nullptr, objthis);
  }
  int32_t hr = tRXSCustomObject::PropGet(flags, membername, hint, result, objthis);
  if (hr != MemberNotFound || !membername) return hr;
  return SearchSuperClasses(*this, objthis, [&](iRXSDispatch2 *o, iRXSDispatch2 *t) {
    return o->PropGet(flags, membername, hint, result, t);
  });
}

int32_t tRXSInterCodeContext::PropSet(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                      const tRXSVariant *param, iRXSDispatch2 *objthis) {
  if (IsInvalidated()) return InvalidObject;
  if (!membername && ContextKind == kContextProperty) {
    if (!PropertySetter) return AccessDenied;
    tRXSVariant value;
    if (param) value = *param;
    tRXSVariant *args[1] = {&value};
    return PropertySetter->FuncCall(0, nullptr, nullptr, nullptr, 1, args, objthis);
  }
  if (!membername || !IsClassWithSupers(*this))
    return tRXSCustomObject::PropSet(flags, membername, hint, param, objthis);
  const uint32_t reduced = Reduced(flags);
  int32_t hr = tRXSCustomObject::PropSet(reduced, membername, hint, param, objthis);
  if (hr != MemberNotFound) return hr;
  hr = SearchSuperClasses(*this, objthis, [&](iRXSDispatch2 *o, iRXSDispatch2 *t) {
    return o->PropSet(reduced, membername, hint, param, t);
  });
  if (hr == MemberNotFound && (flags & MemberFlag::MemberEnsure))
    return tRXSCustomObject::PropSet(flags, membername, hint, param, objthis);
  return hr;
}

int32_t tRXSInterCodeContext::PropSetByString(uint32_t flags, tRXSVariantString *membername, const tRXSVariant *param,
                                              iRXSDispatch2 *objthis) {
  // Where PropSet stores straight into this table, the store keeps the caller's name record (a
  // member made takes it, as an interned name's, so that reads by that record find it by its
  // address); a property's setter and a class with supers go through PropSet.
  if (IsInvalidated() || !membername || ContextKind == kContextProperty || IsClassWithSupers(*this))
    return NotImplemented;
  return tRXSCustomObject::PropSetByString(flags, membername, param, objthis);
}

int32_t tRXSInterCodeContext::GetCount(int32_t *result, const char16_t *, uint32_t *, iRXSDispatch2 *) {
  if (IsInvalidated()) return InvalidObject;
  if (!result) return InvalidParam;
  *result = MemberCount();
  return Ok;
}

int32_t tRXSInterCodeContext::DeleteMember(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                           iRXSDispatch2 *objthis) {
  if (IsInvalidated()) return InvalidObject;
  if (!membername) return MemberNotFound;
  if (Remove(membername)) return Ok;
  return SearchSuperClasses(*this, objthis, [&](iRXSDispatch2 *o, iRXSDispatch2 *t) {
    return o->DeleteMember(flags, membername, hint, t);
  });
}

int32_t tRXSInterCodeContext::Invalidate(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                         iRXSDispatch2 *objthis) {
  int32_t hr = tRXSCustomObject::Invalidate(flags, membername, hint, objthis);
  if (hr != MemberNotFound || !membername) return hr;
  return SearchSuperClasses(*this, objthis, [&](iRXSDispatch2 *o, iRXSDispatch2 *t) {
    return o->Invalidate(flags, membername, hint, t);
  });
}

int32_t tRXSInterCodeContext::IsValid(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                      iRXSDispatch2 *objthis) {
  int32_t hr = tRXSCustomObject::IsValid(flags, membername, hint, objthis);
  if (hr != MemberNotFound || !membername) return hr;
  return SearchSuperClasses(*this, objthis, [&](iRXSDispatch2 *o, iRXSDispatch2 *t) {
    return o->IsValid(flags, membername, hint, t);
  });
}

RXS_HOT_CODE int32_t tRXSInterCodeContext::CreateNew(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                        iRXSDispatch2 **result, int32_t numparams, tRXSVariant **params,
                                        iRXSDispatch2 *objthis) {
  if (IsInvalidated()) return InvalidObject;
  if (membername) {
    int32_t hr = tRXSCustomObject::CreateNew(flags, membername, hint, result, numparams, params, objthis);
    if (hr != MemberNotFound) return hr;
    return SearchSuperClasses(*this, objthis, [&](iRXSDispatch2 *o, iRXSDispatch2 *t) {
      return o->CreateNew(flags, membername, hint, result, numparams, params, t);
    });
  }
  if (ContextKind != kContextClass) return InvalidType;
  // The instance, and what its body and constructor make, are the class's engine's: a `new` by
  // the host or by another engine's code lists them there first.
  if (t_listingRegistry != ListingRegistry && ListingRegistry) [[unlikely]] {
    tRXSListingScope listing(ListingRegistry);
    return CreateNew(flags, membername, hint, result, numparams, params, objthis);
  }
  auto *instance = new tRXSClassInstance;
  try {
    // An instance given the class's fresh image makes its table from the image.
    if (RunsBodyAsSteps(*this)) {
      if (!FreshInstance) instance->ReserveMembers(InstanceMemberHint);
      RunClassBody(*this, *instance);
    } else {
      instance->ReserveMembers(InstanceMemberHint);
      RunAsMethod(instance, nullptr, 0, nullptr);
    }
    InstanceMemberHint = instance->OwnMemberCount();
    if (!RunConstructorDirectly(*this, instance, numparams, params)) {
      // A class without a constructor member is fine; any other failure of the call is raised.
      const int32_t hr = FuncCall(0, ContextName.c_str(), &ContextNameHint, nullptr, numparams, params, instance);
      if (hr < 0 && hr != MemberNotFound) ThrowFromErrorCode(hr, ContextName.c_str());
    }
  } catch (...) {
    instance->Release();
    throw;
  }
  *result = instance;
  return Ok;
}

int32_t tRXSInterCodeContext::IsInstanceOf(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                           const char16_t *classname, iRXSDispatch2 *objthis) {
  if (IsInvalidated()) return InvalidObject;
  if (!membername && classname) {
    const std::u16string_view name(classname);
    if (name == u"Function" && (ContextKind == kContextFunction || ContextKind == kContextExpressionFunction))
      return True;
    if (name == u"Property" && ContextKind == kContextProperty) return True;
    if (name == u"Class" && ContextKind == kContextClass) return True;
  }
  int32_t hr = tRXSCustomObject::IsInstanceOf(flags, membername, hint, classname, objthis);
  if (hr != MemberNotFound || !membername) return hr;
  return SearchSuperClasses(*this, objthis, [&](iRXSDispatch2 *o, iRXSDispatch2 *t) {
    return o->IsInstanceOf(flags, membername, hint, classname, t);
  });
}

int32_t tRXSInterCodeContext::Operation(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                        tRXSVariant *result, const tRXSVariant *param, iRXSDispatch2 *objthis) {
  if (!membername) {
    if (ContextKind == kContextProperty)
      return tRXSDispatch::Operation(flags, membername, hint, result, param, objthis);
    return tRXSCustomObject::Operation(flags, membername, hint, result, param, objthis);
  }
  if (!IsClassWithSupers(*this)) return tRXSCustomObject::Operation(flags, membername, hint, result, param, objthis);
  const uint32_t reduced = Reduced(flags);
  int32_t hr = tRXSCustomObject::Operation(reduced, membername, hint, result, param, objthis);
  if (hr != MemberNotFound) return hr;
  hr = SearchSuperClasses(*this, objthis, [&](iRXSDispatch2 *o, iRXSDispatch2 *t) {
    return o->Operation(reduced, membername, hint, result, param, t);
  });
  if (hr == MemberNotFound) return tRXSCustomObject::Operation(flags, membername, hint, result, param, objthis);
  return hr;
}

}  // namespace RXS
