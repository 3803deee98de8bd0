#include "rxs2/core/rxs_native_class.h"

#include <mutex>
#include <utility>
#include <vector>

#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_global_string_map.h"
#include "rxs2/core/rxs_message.h"
#include "rxs2/core/rxs_hash_table.h"

namespace RXS {

namespace {

bool TextEquals(const char16_t *a, const char16_t *b) { return CompareStrings(a, b) == 0; }

std::vector<tRXSString> &ClassNames() {
  static std::vector<tRXSString> names;
  return names;
}

std::mutex &ClassNamesMutex() {
  static std::mutex mutex;
  return mutex;
}

// Lists the members of a class that its instances get: every one but the static ones.
class tTemplateCallback : public tRXSDispatch {
 public:
  tTemplateCallback(tRXSMemberTemplate *members, bool oneThread) : members_(members), oneThread_(oneThread) {}
  int32_t FuncCall(uint32_t, const char16_t *membername, uint32_t *, tRXSVariant *result, int32_t numparams,
                   tRXSVariant **params, iRXSDispatch2 *) override {
    if (membername) return MemberNotFound;
    if (numparams >= 3) {
      uint32_t flags = uint32_t(params[1]->AsInteger());
      if (!(flags & MemberFlag::StaticMember)) {
        tRXSMemberTemplate::Entry e;
        if (tRXSVariantString *name = params[0]->StringRecord()) {
          // A shared class's list is read on every engine's thread: its names are the
          // process's records, never one only the member's setter reaches.
          if (oneThread_ || name->IsProcessWide()) {
            name->AddHolder();
            e.Name = tRXSString::Adopt(name);
          } else {
            e.Name = InternGlobalString(tRXSString::Adopt(CopyTextRecord(name)));
          }
        }
        e.Hash = HashText(e.Name.c_str(), TextLength(e.Name.c_str()));
        e.Flags = flags;
        const tRXSVariantString *text = params[2]->Type() == tRXSVariant::kString ? params[2]->StringRecord() : nullptr;
        if (!oneThread_ && text && !text->IsProcessWide()) {
          tRXSVariantString *copy = CopyTextRecord(text);
          copy->MakeProcessWide();
          e.Value.SetStringRecord(copy);
        } else {
          e.Value.Assign(*params[2]);
        }
        members_->Add(std::move(e));
      }
    }
    if (result) result->SetInteger(1);
    return Ok;
  }

 private:
  tRXSMemberTemplate *members_;
  const bool oneThread_;
};

// Making and dropping a class's member list is rare; one lock serves every class.
std::mutex g_templateMutex;

}  // namespace

int32_t RegisterNativeClassName(const char16_t *name) {
  // Engines on several threads register their classes' names at once.
  std::lock_guard<std::mutex> lock(ClassNamesMutex());
  auto &names = ClassNames();
  bool empty = !name || !name[0];
  for (size_t i = 0; i < names.size(); ++i) {
    if (empty ? !names[i].Record() : (names[i].Record() && TextEquals(names[i].c_str(), name))) return int32_t(i);
  }
  names.push_back(InternGlobalString(tRXSString(empty ? nullptr : name)));
  return int32_t(names.size() - 1);
}

void tRXSNativeClass::SetClassId(int32_t id) {
  classId_ = id;
  // The list of class names keeps its records until the process ends: an instance of a class
  // named as its id names it holds that record without counting it.
  keptName_ = nullptr;
  if (id < 0 || !className_.Record()) return;
  static std::mutex &mutex = ClassNamesMutex();
  std::lock_guard<std::mutex> lock(mutex);
  auto &names = ClassNames();
  if (size_t(id) < names.size() && names[size_t(id)].Record() && TextEquals(names[size_t(id)].c_str(), className_.c_str()))
    keptName_ = names[size_t(id)].Record();
}

int32_t tRXSNativeClassMethod::Run(tRXSVariant *result, int32_t numparams, tRXSVariant **params,
                                   iRXSDispatch2 *objthis) {
  if (result) result->Clear();
  return method_(result, numparams, params, objthis);
}

int32_t tRXSNativeClassMethod::FuncCall(uint32_t, const char16_t *membername, uint32_t *, tRXSVariant *result,
                                        int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  if (membername) return MemberNotFound;
  if (!objthis) return NativeClassCrash;
  // A callback given no result may skip its work, checks included: a call whose result goes
  // unused must fail and act as one whose result is kept.
  if (!result && skipsUnused_) return Run(nullptr, numparams, params, objthis);
  tRXSVariant unused;
  return Run(result ? result : &unused, numparams, params, objthis);
}

int32_t tRXSNativeClassMethod::IsInstanceOf(uint32_t, const char16_t *membername, uint32_t *,
                                            const char16_t *classname, iRXSDispatch2 *) {
  if (membername) return MemberNotFound;
  return classname && TextEquals(classname, u"Function") ? True : NotImplemented;
}

int32_t tRXSNativeClassConstructor::FuncCall(uint32_t, const char16_t *membername, uint32_t *, tRXSVariant *result,
                                             int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  if (membername) return MemberNotFound;
  tRXSVariant unused;
  return Run(result ? result : &unused, numparams, params, objthis);
}

int32_t tRXSNativeClassProperty::PropGet(uint32_t, const char16_t *membername, uint32_t *, tRXSVariant *result,
                                         iRXSDispatch2 *objthis) {
  if (membername) return MemberNotFound;
  if (!objthis) return NativeClassCrash;
  if (!result || !getter_) return Fail;
  return getter_(result, objthis);
}

int32_t tRXSNativeClassProperty::PropSet(uint32_t, const char16_t *membername, uint32_t *, const tRXSVariant *param,
                                         iRXSDispatch2 *objthis) {
  if (membername) return MemberNotFound;
  if (!objthis) return NativeClassCrash;
  if (!param || !setter_) return Fail;
  return setter_(param, objthis);
}

int32_t tRXSNativeClassProperty::IsInstanceOf(uint32_t, const char16_t *membername, uint32_t *,
                                              const char16_t *classname, iRXSDispatch2 *) {
  if (membername) return MemberNotFound;
  return classname && TextEquals(classname, u"Property") ? True : NotImplemented;
}

tRXSNativeClass::tRXSNativeClass(const tRXSString &className)
    : tRXSExtendableObject(3), className_(InternGlobalString(className)) {
  tRXSVariant off;
  tRXSCustomObject::ClassInstanceInfo(2, 0, &off);
}

void tRXSNativeClass::RegisterNCM(const char16_t *name, iRXSDispatch2 *member, const char16_t *, int,
                                  uint32_t flags) {
  tRXSString interned = InternGlobalString(tRXSString(name));
  tRXSVariant value;
  value.SetObject(member, nullptr);
  if (member) member->Release();  // the value took the caller's reference over
  uint32_t setFlags = flags | MemberFlag::MemberEnsure | MemberFlag::IgnoreProperty;
  if (PropSetByString(setFlags, interned.Record(), &value, this) == NotImplemented)
    PropSet(setFlags, name, nullptr, &value, this);
}

tRXSNativeClass::~tRXSNativeClass() { DropTemplate(); }

void tRXSNativeClass::DropTemplate() {
  if (!template_.load(std::memory_order_relaxed)) return;
  tRXSMemberTemplate *members;
  {
    std::lock_guard<std::mutex> lock(g_templateMutex);
    members = template_.exchange(nullptr, std::memory_order_acq_rel);
  }
  if (members) members->Release();
}

tRXSCustomObject *tRXSNativeClass::AsCustomObject(iRXSDispatch2 *object) {
  if (!object) return nullptr;
  const std::type_info *type = &typeid(*object);
  if (type == customType_.load(std::memory_order_relaxed)) return static_cast<tRXSCustomObject *>(object);
  auto *custom = dynamic_cast<tRXSCustomObject *>(object);
  if (custom) customType_.store(type, std::memory_order_relaxed);
  return custom;
}

tRXSMemberTemplate *tRXSNativeClass::InstanceTemplate() {
  if (oneThread_) {
    // No other thread drops the list between the read and the count.
    tRXSMemberTemplate *members = template_.load(std::memory_order_relaxed);
    if (members && members->ClassMembers() == MemberCount()) [[likely]] {
      members->AddRef();
      return members;
    }
    std::lock_guard<std::mutex> lock(g_templateMutex);
    return HeldTemplateLocked();
  }
  // Another thread may drop the list it finds here: it is counted before the lock that guards
  // the list goes.
  std::lock_guard<std::mutex> lock(g_templateMutex);
  return HeldTemplateLocked();
}

tRXSMemberTemplate *tRXSNativeClass::HeldTemplateLocked() {
  tRXSMemberTemplate *members = template_.load(std::memory_order_relaxed);
  if (!members || members->ClassMembers() != MemberCount()) {
    // Threads that meet a missing or stale list at once make one between them; the list they
    // replace stays alive for whoever still holds it.
    tRXSMemberTemplate *stale = members;
    members = new tRXSMemberTemplate(MemberCount(), oneThread_);
    auto *callback = new tTemplateCallback(members, oneThread_);
    ObjectClosure closure{callback, nullptr};
    try {
      EnumMembers(MemberFlag::IgnoreProperty, &closure, this);
    } catch (...) {
      callback->Release();
      members->Release();
      throw;
    }
    callback->Release();
    members->SetDirectConstructor(directInstances_ && !Super() ? PlainConstructor() : nullptr);
    template_.store(members, std::memory_order_release);
    if (stale) stale->Release();
  }
  members->AddRef();
  return members;
}

NativeMethodFunction tRXSNativeClass::PlainConstructor() {
  if (!className_.Record() || IsInvalidated()) return nullptr;
  Member *m = Find(className_.c_str(), nullptr);
  if (!m || m->Value.Type() != tRXSVariant::kObject || m->Value.Context()) return nullptr;
  iRXSDispatch2 *o = m->Value.Object();
  if (!o || typeid(*o) != typeid(tRXSNativeClassConstructor)) return nullptr;
  return static_cast<tRXSNativeClassConstructor *>(o)->Function();
}

int32_t tRXSNativeClass::PropSet(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                 const tRXSVariant *param, iRXSDispatch2 *objthis) {
  DropTemplate();
  return tRXSExtendableObject::PropSet(flags, membername, hint, param, objthis);
}

int32_t tRXSNativeClass::PropSetByString(uint32_t flags, tRXSVariantString *membername, const tRXSVariant *param,
                                         iRXSDispatch2 *objthis) {
  DropTemplate();
  return tRXSExtendableObject::PropSetByString(flags, membername, param, objthis);
}

int32_t tRXSNativeClass::DeleteMember(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                      iRXSDispatch2 *objthis) {
  DropTemplate();
  return tRXSExtendableObject::DeleteMember(flags, membername, hint, objthis);
}

int32_t tRXSNativeClass::Operation(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result,
                                   const tRXSVariant *param, iRXSDispatch2 *objthis) {
  DropTemplate();
  return tRXSExtendableObject::Operation(flags, membername, hint, result, param, objthis);
}

iRXSDispatch2 *tRXSNativeClass::MakeBaseObject() {
  if (Super()) return new tRXSExtendableObject(3);
  return new tRXSCustomObject(3);
}

int32_t tRXSNativeClass::FuncCall(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result,
                                  int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  if (IsInvalidated()) return InvalidObject;
  if (membername) return tRXSExtendableObject::FuncCall(flags, membername, hint, result, numparams, params, objthis);
  if (!objthis) return InvalidParam;
  tRXSVariant name;
  if (className_.Record()) {
    className_.Record()->AddHolder();
    name.SetStringRecord(className_.Record());
  } else {
    name.SetStringRecord(nullptr);
  }
  objthis->ClassInstanceInfo(1, 0, &name);
  iRXSNativeInstance *native = MakeNativeInstanceFor(objthis);
  objthis->NativeInstanceSupport(1, classId_, &native);
  GiveMembers(InstanceTemplate(), AsCustomObject(objthis), objthis);
  return Ok;
}

void tRXSNativeClass::GiveMembers(tRXSMemberTemplate *members, tRXSCustomObject *target, iRXSDispatch2 *objthis) {
  // An instance with no member yet takes the class's list and copies from it when it first
  // needs a member: most are made, filled by number and dropped without one.
  if (!members->Entries().empty() && target && target->TakeMemberTemplate(members)) return;
  // The caller's reference holds the list while it is copied: storing a member can run script
  // code that changes the class.
  tRXSMemberTemplateHold hold{members};
  if (!members->Entries().empty()) members->CopyInto(objthis);
}

int32_t tRXSNativeClass::CreateDirectly(tRXSMemberTemplate *members, NativeMethodFunction construct,
                                        iRXSDispatch2 **result, int32_t numparams, tRXSVariant **params) {
  // The caller's reference on the list goes to the instance, or is let go of when making it fails.
  struct tUntilGiven {
    tRXSMemberTemplate *members;
    ~tUntilGiven() {
      if (members) members->Release();
    }
  } until{members};
  iRXSDispatch2 *made = MakeBaseObject();
  tRXSCustomObject *instance = AsCustomObject(made);
  try {
    if (!instance) ThrowError(RXSNativeClassCrash().GetText());
    instance->ReserveMembers(instanceMemberHint_.load(std::memory_order_relaxed));
    if (keptName_)
      instance->AdoptNativeClassKeptName(keptName_, classId_, MakeNativeInstanceFor(instance));
    else
      instance->AdoptNativeClass(className_, classId_, MakeNativeInstanceFor(instance));
    GiveMembers(std::exchange(until.members, nullptr), instance, instance);
    if (!instance->HasPendingMembers())
      instanceMemberHint_.store(instance->MemberCount(), std::memory_order_relaxed);
    int32_t code = Ok;
    if (numparams != 0 || construct != idleConstructor_) {
      // As the constructor member's own call makes it: a result the caller drops.
      tRXSVariant unused;
      code = construct(&unused, numparams, params, instance);
    }
    if (code < 0) {
      made->Release();
      return code;
    }
    if (result)
      *result = made;
    else
      made->Release();
    return code;
  } catch (...) {
    made->Release();
    throw;
  }
}

int32_t tRXSNativeClass::CreateNew(uint32_t flags, const char16_t *membername, uint32_t *hint, iRXSDispatch2 **result,
                                   int32_t numparams, tRXSVariant **params, iRXSDispatch2 *) {
  if (IsInvalidated()) return InvalidObject;
  if (directInstances_ && !membername && !Super()) {
    tRXSMemberTemplate *members = InstanceTemplate();
    if (NativeMethodFunction construct = members->DirectConstructor())
      return CreateDirectly(members, construct, result, numparams, params);
    members->Release();
  }
  iRXSDispatch2 *superInstance = nullptr;
  iRXSDispatch2 *instance = nullptr;
  auto releaseAll = [&] {
    if (instance) instance->Release();
    if (superInstance) superInstance->Release();
    instance = superInstance = nullptr;
  };
  try {
    if (Super() && !membername) {
      if (Super()->CreateNew(flags, nullptr, hint, &superInstance, numparams, params, nullptr) < 0)
        superInstance = nullptr;
    }
    instance = MakeBaseObject();
    tRXSCustomObject *table = AsCustomObject(instance);
    if (table) table->ReserveMembers(instanceMemberHint_.load(std::memory_order_relaxed));
    int32_t code = FuncCall(0, nullptr, nullptr, nullptr, 0, nullptr, instance);
    if (table && code >= 0 && !table->HasPendingMembers())
      instanceMemberHint_.store(table->MemberCount(), std::memory_order_relaxed);
    if (code < 0) {
      releaseAll();
      return code;
    }
    if (superInstance) {
      tRXSVariant s;
      s.SetObject(superInstance, superInstance);
      instance->ClassInstanceInfo(4, 0, &s);
      superInstance->Release();
      superInstance = nullptr;
    }
    code = tRXSExtendableObject::FuncCall(0, className_.c_str(),
                                          className_.Record() ? &className_.Record()->HashHint : nullptr, nullptr,
                                          numparams, params, instance);
    if (code == MemberNotFound) code = Ok;
    if (code < 0) {
      releaseAll();
      return code;
    }
    if (result)
      *result = instance;
    else
      instance->Release();
    return code;
  } catch (...) {
    releaseAll();
    throw;
  }
}

int32_t tRXSNativeClass::IsInstanceOf(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                      const char16_t *classname, iRXSDispatch2 *objthis) {
  if (!membername && classname && !IsInvalidated()) {
    if (TextEquals(classname, u"Class") || (className_.Record() && TextEquals(classname, className_.c_str())))
      return True;
  }
  return tRXSExtendableObject::IsInstanceOf(flags, membername, hint, classname, objthis);
}

}  // namespace RXS
