#include "calmeth/values/class/cm_class.h"

#include <cstdio>
#include <mutex>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth/values/number/cm_integer.h"
#include "calmeth/values/objects/cm_dynamic_object.h"
#include "calmeth/values/objects/cm_script_instance.h"
#include "calmeth/values/reference/cm_reference.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMClass, "Calmeth::CMClass", CMNamespace)

namespace {
// Chains are short; the bound only stops a cycle a broken set-up left behind.
constexpr int32_t kMaxClassDepth = 256;

void Release(CMContext *ctx, CMObject *value) {
  if (ctx != nullptr) {
    ctx->ReleaseObject(value);
  } else {
    CMObject::ReleaseDirect(value);
  }
}

// Stores value (counted by the caller) in slot and releases what was there.
template <typename T>
void Replace(CMContext *ctx, T *&slot, T *value) {
  T *old = slot;
  slot = value;
  Release(ctx, old);
}

}  // namespace

CMClass::CMClass(CMClass *metaClass, const wchar_t *name, CMObject *enclosing, int32_t flags,
                 CMObject *outer)
    : CMNamespace(enclosing, flags, outer, metaClass, kKindClass), name_(name) {}

CMClass::~CMClass() {
  DropLinks(nullptr, true);
  methods_.ClearMembers();
  for (CMInstanceLayout *layout : layouts_) layout->Release();
}

CMInstanceLayout *CMClass::TakeInstanceLayout(CMContext *ctx) {
  if (template_ == nullptr) return nullptr;
  CMInstanceLayout *layout = layout_.load(std::memory_order_acquire);
  if (layout == nullptr || !layout->Describes(template_)) {
    static std::mutex building;
    std::lock_guard<std::mutex> hold(building);
    // Threads that met the same change at once build it once: the rest take the first's.
    layout = layout_.load(std::memory_order_acquire);
    if (layout == nullptr || !layout->Describes(template_)) {
      layout = CMInstanceLayout::Build(ctx, template_);
      layouts_.push_back(layout);
      layout_.store(layout, std::memory_order_release);
    }
  }
  if (!layout->compact) return nullptr;
  layout->AddRef();
  return layout;
}

void CMClass::DropLinks(CMContext *ctx, bool cachedClasses) {
  ForgetInstanceLayout();
  Replace<CMObject>(ctx, template_, nullptr);
  Replace<CMFunctionObject>(ctx, constructor_, nullptr);
  Replace<CMFunctionObject>(ctx, finalizer_, nullptr);
  std::vector<CMClass *> interfaces;
  interfaces.swap(interfaces_);
  for (CMClass *each : interfaces) Release(ctx, each);
  Replace<CMClass>(ctx, base_, nullptr);
  if (cachedClasses) {
    Replace<CMClass>(ctx, arrayClass_, nullptr);
    Replace<CMClass>(ctx, hashMapClass_, nullptr);
  }
}

SSystem::SString CMClass::GetFullName() const {
  SSystem::SString out;
  int32_t depth = 0;
  std::vector<const CMClass *> chain;
  for (const CMClass *each = this; each != nullptr && depth < kMaxClassDepth; each = each->enclosing_, ++depth) {
    chain.push_back(each);
  }
  for (size_t i = chain.size(); i-- > 0;) {
    out += chain[i]->name_;
    if (i != 0) out += L".";
  }
  return out;
}

void CMClass::SetInstanceTemplate(CMContext *ctx, CMObject *instanceTemplate) {
  ForgetInstanceLayout();
  Replace(ctx, template_, instanceTemplate);
}

void CMClass::SetFinalizer(CMFunctionObject *function) {
  CMObject::AddRef(function);
  Replace<CMFunctionObject>(nullptr, finalizer_, function);
}

void CMClass::SetCachedArrayClass(CMClass *cls) {
  CMObject::AddRef(cls);
  Replace<CMClass>(nullptr, arrayClass_, cls);
}

void CMClass::SetCachedHashMapClass(CMClass *cls) {
  CMObject::AddRef(cls);
  Replace<CMClass>(nullptr, hashMapClass_, cls);
}

bool CMClass::Reaches(const CMClass *cls, int32_t depth) const {
  if (this == cls) return true;
  if (depth >= kMaxClassDepth) return false;
  if (base_ != nullptr && base_->Reaches(cls, depth + 1)) return true;
  for (const CMClass *each : interfaces_) {
    if (each != nullptr && each->Reaches(cls, depth + 1)) return true;
  }
  return false;
}

bool CMClass::ReachesName(const wchar_t *name, int32_t depth) const {
  if (name_.Compare(name) == 0) return true;
  if (depth >= kMaxClassDepth) return false;
  if (base_ != nullptr && base_->ReachesName(name, depth + 1)) return true;
  for (const CMClass *each : interfaces_) {
    if (each != nullptr && each->ReachesName(name, depth + 1)) return true;
  }
  return false;
}

bool CMClass::IsDerivedFrom(const CMClass *cls) const { return cls != nullptr && Reaches(cls, 0); }

bool CMClass::IsDerivedFromName(const wchar_t *name) const {
  return ReachesName(name != nullptr ? name : L"", 0);
}

void CMClass::PickSpecialMethods() {
  auto pick = [this](const wchar_t *name) -> CMFunctionObject * {
    CMObject *found = methods_.GetMemberValue(name);
    if (found != nullptr && found->GetKind() == kKindFunction) return static_cast<CMFunctionObject *>(found);
    CMObject::ReleaseDirect(found);
    return nullptr;
  };
  Replace<CMFunctionObject>(nullptr, constructor_, pick(L"<init>"));
  Replace<CMFunctionObject>(nullptr, finalizer_, pick(L"finalize"));
}

void CMClass::SetBaseClass(CMContext *ctx, CMClass *base) {
  if (base == nullptr) return;
  if (base_ != nullptr) {
    Raise(ctx, L"クラスの多重派生は出来ません");
    return;
  }
  if (base->IsDerivedFrom(this) || IsDerivedFrom(base)) {
    Raise(ctx, L"派生元クラスが循環しています");
    return;
  }
  if (!base->IsInitialized()) {
    Raise(ctx, L"派生元クラスが未定義です");
    return;
  }
  base->AddRef();
  Replace<CMClass>(ctx, base_, base);
  ForgetInstanceLayout();
  Replace<CMObject>(ctx, template_, nullptr);
  if (base->template_ != nullptr) {
    CMObject *copy = base->template_->CloneDeep(ctx);
    if (copy != nullptr) {
      copy->SetClassField(this);
      // Copies of values do not carry their declarations: the fields take them over here,
      // a private one as private of a base class.
      auto *members = BSLCast<CMScriptOwner>(copy);
      auto *source = BSLCast<CMScriptOwner>(base->template_);
      if (members != nullptr && source != nullptr) {
        for (uint32_t i = 0; i < members->GetMemberCount() && i < source->GetMemberCount(); ++i) {
          CMObject *value = members->GetEntry(i)->value;
          CMObject *original = source->GetEntry(i)->value;
          if (value == nullptr || original == nullptr || value == original) continue;
          uint32_t flags = original->GetDeclarationFlags();
          if ((flags & kDeclAccessMask) == kDeclPrivate) flags = (flags & ~kDeclAccessMask) | kDeclInheritedPrivate;
          value->SetDeclaration(flags, original->GetDeclarationNote());
        }
      }
    }
    template_ = copy;
  }
  methods_.CloneMembersFrom(ctx, base->methods_);
  for (uint32_t i = 0; i < methods_.GetMemberCount(); ++i) {
    CMObject *value = methods_.GetEntry(i)->value;
    if (value != nullptr && value->GetKind() == kKindFunction) {
      static_cast<CMFunctionObject *>(value)->SetOwnerClass(this);
    }
  }
  PickSpecialMethods();
}

void CMClass::AddInterface(CMContext *ctx, CMClass *interface, bool strict) {
  if (interface == nullptr) return;
  if (interface->IsDerivedFrom(this) || IsDerivedFrom(interface)) {
    Raise(ctx, L"実装インターフェースが循環しています");
    return;
  }
  if (!interface->IsInitialized()) {
    Raise(ctx, L"派生元クラスが未定義です");
    return;
  }
  interface->AddRef();
  interfaces_.push_back(interface);
  if (interface->template_ != nullptr && interface->template_->GetElementCount() > 0) {
    Raise(ctx, L"実装インターフェースにメンバ変数が含まれています");
    return;
  }
  CMScriptOwner &table = interface->methods_;
  for (uint32_t i = 0; i < table.GetMemberCount(); ++i) {
    const CMScriptOwner::Entry *entry = table.GetEntry(i);
    if (entry->value == nullptr || entry->value->GetKind() != kKindFunction) continue;
    auto *function = static_cast<CMFunctionObject *>(entry->value);
    SSystem::SString name(entry->name);
    for (uint32_t j = 0; j < function->GetPrototypeCount(); ++j) {
      CMFunctionPrototype *overload = function->GetPrototype(j);
      if (overload == nullptr) continue;
      const uint32_t index =
          AddMethodPrototype(ctx, name.GetWideCharArray(), new CMFunctionPrototype(*overload), false);
      if (strict && index != j) {
        SSystem::SString message(L"仮想関数 '");
        message += name;
        message += L"' のオーバーライドは '";
        message += interface->GetFullName();
        message += L"' の関数指標に適合しません";
        Raise(ctx, message.GetWideCharArray());
      }
    }
  }
}

uint32_t CMClass::AddMethodPrototype(CMContext *ctx, const wchar_t *name,
                                     CMFunctionPrototype *prototype, bool replace) {
  CMObject *found = methods_.GetMemberValue(name);
  CMFunctionObject *function = nullptr;
  if (found != nullptr && found->GetKind() == kKindFunction) {
    function = static_cast<CMFunctionObject *>(found);
  } else {
    Release(ctx, found);
    function = new CMFunctionObject(ctx != nullptr ? ctx->GetCachedClass(kCachedFunction) : nullptr, name);
    function->SetOwnerClass(this);
    methods_.SetMemberValue(ctx, name, function);
  }
  const uint32_t index = function->AddPrototype(prototype, replace);
  if (name != nullptr && SSystem::CompareWideText(name, L"<init>") == 0) {
    function->AddRef();
    Replace(ctx, constructor_, function);
  } else if (name != nullptr && SSystem::CompareWideText(name, L"finalize") == 0) {
    function->AddRef();
    Replace(ctx, finalizer_, function);
  }
  Release(ctx, function);
  return index;
}

void CMClass::SetMethodObject(CMContext *ctx, const wchar_t *name, CMFunctionObject *function) {
  if (function == nullptr) return;
  if (name != nullptr) {
    function->GetName().AssignWide(name);
  } else {
    function->GetName().SetNull();
  }
  function->SetOwnerClass(this);
  methods_.SetMemberValue(ctx, name, function);
  if (name != nullptr && SSystem::CompareWideText(name, L"<init>") == 0) {
    function->AddRef();
    Replace(ctx, constructor_, function);
  } else if (name != nullptr && SSystem::CompareWideText(name, L"finalize") == 0) {
    function->AddRef();
    Replace(ctx, finalizer_, function);
  }
  // The table took a reference of its own; the caller's goes.
  Release(ctx, function);
}

const SSystem::SString *CMClass::AddDocumentation(const wchar_t *text) {
  documentation_.push_back(std::make_unique<SSystem::SString>(text));
  return documentation_.back().get();
}

CMFunctionObject *CMClass::FindMethodFunction(const wchar_t *name) {
  if (name == nullptr) return nullptr;
  // Names in the table are unique: the entry at the remembered place, when it has the name,
  // is the one a search finds.
  // Each call's name text is its own, and those of one loop lie close together: the address is
  // mixed so that they spread over the places.
  const auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(name));
  std::atomic<uint32_t> &memo = methodMemo_[((bits * 0x9E3779B97F4A7C15ull) >> 40) % kMethodMemoCount];
  uint32_t position = memo.load(std::memory_order_relaxed);
  const CMScriptOwner::Entry *entry = methods_.GetEntry(position);
  if (entry == nullptr || CMScriptOwner::CompareName(entry->name, name) != 0) {
    if (!methods_.Search(name, position)) return nullptr;
    memo.store(position, std::memory_order_relaxed);
    entry = methods_.GetEntry(position);
  }
  CMObject *found = entry != nullptr ? entry->value : nullptr;
  CMObject::AddRef(found);
  if (found != nullptr && found->GetKind() == kKindFunction) return static_cast<CMFunctionObject *>(found);
  CMObject::ReleaseDirect(found);
  return nullptr;
}

CMObject *CMClass::EmptyFinalize(CMContext *, void *, CMObject *, CMObject **, uint32_t) { return nullptr; }

void CMClass::Initialize(CMContext *ctx) {
  CMClass *object = ctx != nullptr ? ctx->GetCachedClass(kCachedObject) : nullptr;
  if (base_ == nullptr && object != nullptr && object != this) SetBaseClass(ctx, object);
  DeclareMembers(ctx);
  initialized_ = 1;
}

void CMClass::DeclareMembers(CMContext *) {}
void CMClass::FinishLayout(CMContext *) {}
bool CMClass::CastNativeObject(BSLObject *) { return false; }

CMObject *CMClass::NewBareInstance(CMContext *ctx) {
  if (CMInstanceLayout *layout = TakeInstanceLayout(ctx)) {
    return CMScriptInstance::Make(ctx, template_->GetClassField(), layout, template_);
  }
  return template_ != nullptr ? template_->CloneDeep(ctx) : new CMDynamicObject(this);
}

CMObject *CMClass::NewInstance(CMContext *ctx, CMObject *arguments) {
  CMObject *instance = NewBareInstance(ctx);
  if (instance == nullptr || constructor_ == nullptr) return instance;
  CMObject *result = nullptr;
  if (arguments == nullptr || arguments->GetElementCount() == 0) {
    // Nothing to read: the overload that takes no arguments is called, when there is one.
    CMFunctionPrototype *prototype = constructor_->FindPrototype(nullptr, 0);
    if (prototype != nullptr) result = ctx->CallPrototype(prototype, instance, nullptr, 0, 0);
  } else {
    bool matched = false;
    result = ctx->InvokeFunction(constructor_, instance, arguments, 0, &matched);
    if (!matched) Raise(ctx, L"構築関数の呼び出しで引数がプロトタイプに一致しません");
  }
  if (result != nullptr) {
    ctx->ReleaseObject(instance);
    instance = result;
  }
  return instance;
}

CMObject *CMClass::NewInstanceWithoutScript(CMContext *) { return nullptr; }

bool CMClass::HasFinalizerToCall() const {
  if (finalizer_ == nullptr) return false;
  if (finalizer_->GetPrototypeCount() != 1) return true;
  const CMFunctionPrototype *only = finalizer_->GetPrototype(0);
  return only == nullptr || only->callback != &CMClass::EmptyFinalize;
}

CMObject *CMClass::NewDefaultValue(CMContext *ctx) { return ctx->NewPointer(nullptr, this); }

bool CMClass::AcceptsValue(CMObject *value, bool) {
  if (value == nullptr) return true;
  CMObject *designated = value->Dereference();
  if (designated == nullptr) return true;
  CMClass *cls = designated->GetClassField();
  return cls != nullptr && cls->IsDerivedFrom(this);
}

CMObject *CMClass::CastObject(CMContext *ctx, CMObject *value, bool) {
  CMObject *designated = value != nullptr ? value->Dereference() : nullptr;
  if (designated == nullptr) return ctx->NewPointer(nullptr, this);
  CMClass *cls = designated->GetClassField();
  if (cls == nullptr || !cls->IsDerivedFrom(this)) return nullptr;
  designated->AddRef();
  return designated;
}

void CMClass::WriteDeclaration(CMContext *ctx, SSystem::SString &out) {
  out = SSystem::SString(L"class ");
  out += name_;
  if (base_ != nullptr) {
    out += L"\textends ";
    out += base_->GetFullName();
  }
  for (size_t i = 0; i < interfaces_.size(); ++i) {
    out += i == 0 ? L"\timplements " : L", ";
    out += interfaces_[i]->GetFullName();
  }
  out += L"\r\n{\r\n";
  WriteStaticDeclarations(ctx, out);
  WriteMemberDeclarations(ctx, out);
  WriteMethodDeclarations(ctx, out);
  out += L"\r\n}";
}

namespace {

void WriteEntries(CMContext *ctx, SSystem::SString &out, CMObject *holder, uint32_t extra) {
  if (holder == nullptr) return;
  const uint32_t n = holder->GetElementCount();
  for (uint32_t i = 0; i < n; ++i) {
    const wchar_t *name = holder->GetElementName(static_cast<int32_t>(i));
    if (name == nullptr) continue;
    // The name is read again: the element's fetch may reach other tables.
    SSystem::SString kept(name);
    CMObject *value = holder->GetElement(ctx, static_cast<int32_t>(i));
    if (value == nullptr) continue;
    SSystem::SString text;
    CMClass::FormatMemberDeclaration(ctx, text, kept.GetWideCharArray(), value, extra);
    CMClass::AppendIndented(out, text, L"\t");
    out += L" ;\r\n";
    ctx->ReleaseObject(value);
  }
}

void WriteTable(CMContext *ctx, SSystem::SString &out, CMScriptOwner &table, uint32_t extra) {
  for (uint32_t i = 0; i < table.GetMemberCount(); ++i) {
    const CMScriptOwner::Entry *entry = table.GetEntry(i);
    if (entry->value == nullptr || entry->name.IsEmpty()) continue;
    SSystem::SString name(entry->name);
    CMObject *value = entry->value;
    value->AddRef();
    SSystem::SString text;
    CMClass::FormatMemberDeclaration(ctx, text, name.GetWideCharArray(), value, extra);
    CMClass::AppendIndented(out, text, L"\t");
    out += L" ;\r\n";
    ctx->ReleaseObject(value);
  }
}

}  // namespace

void CMClass::WriteStaticDeclarations(CMContext *ctx, SSystem::SString &out) {
  WriteTable(ctx, out, *this, kDeclStatic);
}

void CMClass::WriteMemberDeclarations(CMContext *ctx, SSystem::SString &out) {
  WriteEntries(ctx, out, template_, 0);
}

void CMClass::WriteMethodDeclarations(CMContext *ctx, SSystem::SString &out) {
  WriteTable(ctx, out, methods_, 0);
}

void CMClass::FormatMemberDeclaration(CMContext *ctx, SSystem::SString &out, const wchar_t *name,
                                      CMObject *value, uint32_t extra) {
  out = SSystem::SString();
  if (value == nullptr) return;
  if (value->GetKind() == kKindClass) {
    static_cast<CMClass *>(value)->WriteDeclaration(ctx, out);
    return;
  }
  if (value->GetKind() == kKindFunction) {
    auto *function = static_cast<CMFunctionObject *>(value);
    const uint32_t base = (extra | value->GetDeclarationFlags()) & ~(kDeclAccessMask | kDeclConst);
    for (uint32_t i = 0; i < function->GetPrototypeCount(); ++i) {
      const CMFunctionPrototype *overload = function->GetPrototype(i);
      if (overload == nullptr) continue;
      uint32_t flags = base;
      if ((overload->flags & kProtoSynchronized) != 0) flags |= kDeclSynchronized;
      if ((overload->flags & kProtoAbstract) != 0) flags |= kDeclAbstract;
      if ((overload->flags & kProtoConst) != 0) flags |= kDeclConst;
      if ((overload->flags & (kProtoProtected | kProtoPrivate)) == kProtoPrivate) {
        flags |= kDeclPrivate;
      } else if ((overload->flags & kProtoProtected) != 0) {
        flags |= kDeclProtected;
      }
      out += FormatModifiers(flags);
      out += L" ";
      out += overload->resultClass != nullptr ? overload->resultClass->GetFullName() : SSystem::SString(L"void");
      out += L" ";
      out += name;
      out += L"( ";
      out += overload->ToText();
      out += L" )";
    }
    return;
  }
  out += FormatModifiers(extra | value->GetDeclarationFlags());
  out += L" ";
  CMClass *type = nullptr;
  if (value->GetKind() == kKindPointer) type = static_cast<CMPointer *>(value)->GetDeclaredClass();
  if (type == nullptr) type = value->GetClassField();
  if (type == nullptr) return;
  out += type->GetFullName();
  out += L" ";
  out += name;
  SSystem::SString initial = FormatInitialValue(value);
  if (!initial.IsEmpty()) {
    out += L" = ";
    out += initial;
  }
}

SSystem::SString CMClass::FormatModifiers(uint32_t flags) {
  const uint32_t access = flags & kDeclAccessMask;
  SSystem::SString out(access == kDeclPrivate ? L"private" : access == kDeclProtected ? L"protected" : L"public");
  if ((flags & kDeclStatic) != 0) out += L" static";
  if ((flags & kDeclAbstract) != 0) out += L" abstract";
  if ((flags & kDeclConst) != 0) out += L" const";
  if ((flags & kDeclNative) != 0) out += L" native";
  if ((flags & kDeclSynchronized) != 0) out += L" synchronized";
  return out;
}

namespace {

SSystem::SString Quoted(const SSystem::SString &text) {
  SSystem::SString out(L"\"");
  out += text;
  out += L"\"";
  return out;
}

SSystem::SString HexComment(int64_t v, bool wide) {
  const char *format = nullptr;
  if (v >= 17 && v < 0x10000) {
    format = " /* 0x%04lx */";
  } else if (v >= 0x10000 && v <= 0x7fffffff) {
    format = " /* 0x%08lx */";
  } else if (v > 0x7fffffff) {
    format = " /* 0x%lx */";
  } else if (v <= -17) {
    format = wide ? " /* 0x%lx */" : " /* 0x%8lx */";
  }
  if (format == nullptr) return SSystem::SString();
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, format, static_cast<unsigned long>(v));
  return SSystem::SString(buffer);
}

}  // namespace

SSystem::SString CMClass::FormatInitialValue(CMObject *value) {
  // Untyped pointers are followed to what they designate; the bound stops a loop of them.
  for (int32_t depth = 0; value != nullptr && depth < kMaxClassDepth; ++depth) {
    if (value->GetKind() == kKindPointer) {
      auto *pointer = static_cast<CMPointer *>(value);
      CMObject *target = pointer->GetTarget();
      if (target == nullptr) return SSystem::SString(L"null");
      if (pointer->GetDeclaredClass() == nullptr) {
        value = target;
        continue;
      }
      if (target->GetKind() == kKindString) {
        SSystem::SString text;
        target->ToText(text);
        return Quoted(text);
      }
      CMClass *cls = target->GetClassField();
      if (cls == nullptr) return SSystem::SString();
      SSystem::SString out(L"new ");
      out += cls->GetFullName();
      if (!cls->IsArrayClass()) out += L"()";
      return out;
    }
    SSystem::SString text;
    if (value->GetClassField() == nullptr || !value->ToText(text)) return SSystem::SString();
    if (value->GetKind() == kKindString) return Quoted(text);
    if (value->GetKind() == kKindInteger) {
      auto *integer = static_cast<CMInteger *>(value);
      text += HexComment(integer->GetValue(), integer->GetIntegerKind() == 7);
    }
    return text;
  }
  return SSystem::SString();
}

void CMClass::AppendIndented(SSystem::SString &out, const SSystem::SString &text, const wchar_t *prefix) {
  const uint32_t n = text.GetLength();
  const char16_t *units = text.GetText();
  uint32_t start = 0;
  out += prefix;
  while (start < n) {
    uint32_t end = start;
    while (end < n && units[end] != u'\n') ++end;
    if (end < n) ++end;  // the line end goes with its line
    out += text.Middle(start, end - start);
    if (units[end - 1] == u'\n') out += prefix;
    start = end;
  }
}

const wchar_t *CMClass::GetScriptClassName() { return GetWideName(); }

CMObject *CMClass::IsInstanceOfName(const wchar_t *className) {
  if (className != nullptr && SSystem::CompareWideText(className, L"Class") == 0) return this;
  CMClass *meta = GetClassField();
  return meta != nullptr && meta->IsDerivedFromName(className) ? this : nullptr;
}

CMObject *CMClass::IsInstanceOf(CMClass *cls) {
  CMClass *meta = GetClassField();
  return meta != nullptr && meta->IsDerivedFrom(cls) ? this : nullptr;
}

CMObject *CMClass::Clone(CMContext *) {
  // A class is one object shared by all its users.
  AddRef();
  return this;
}

CMObject *CMClass::CloneDeep(CMContext *) {
  AddRef();
  return this;
}

void CMClass::ResetForReuse(CMContext *ctx) {
  CMNamespace::ResetForReuse(ctx);
  std::vector<CMObject *> values;
  for (uint32_t i = 0; i < methods_.GetMemberCount(); ++i) {
    if (methods_.GetEntry(i)->value != nullptr) values.push_back(methods_.GetEntry(i)->value);
  }
  methods_.RemoveMembers(0, methods_.GetMemberCount());
  const bool deep = ctx->ResetsSharedMembers();
  for (CMObject *value : values) {
    if (deep) value->ResetForReuse(ctx);
    Release(ctx, value);
  }
  DropLinks(ctx, true);
}

void CMClass::ReleaseMembers() {
  for (uint32_t i = 0; i < GetMemberCount(); ++i) {
    CMObject *value = GetEntry(i)->value;
    // A class declared in this one's body holds it as its enclosing class.
    if (value != nullptr && value->GetKind() == kKindClass && value != this &&
        static_cast<CMClass *>(value)->enclosing_ == this) {
      static_cast<CMClass *>(value)->ReleaseMembers();
    }
    if (value != nullptr && value->GetKind() == kKindFunction) {
      static_cast<CMFunctionObject *>(value)->ReleaseClosures();
    }
  }
  for (uint32_t i = 0; i < methods_.GetMemberCount(); ++i) {
    CMObject *value = methods_.GetEntry(i)->value;
    if (value != nullptr && value->GetKind() == kKindFunction) {
      static_cast<CMFunctionObject *>(value)->ReleaseClosures();
    }
  }
  methods_.RemoveAllMembers();
  DropLinks(nullptr, false);
  ReleaseLinks(nullptr);
}

CMObject *CMClass::LookUp(CMContext *ctx, const wchar_t *name, int32_t depth) {
  CMObject *found = CMNamespace::GetMember(ctx, name);
  if (found != nullptr || depth >= kMaxClassDepth) return found;
  if (base_ != nullptr) {
    found = base_->LookUp(ctx, name, depth + 1);
    if (found != nullptr) return found;
  }
  for (CMClass *each : interfaces_) {
    found = each->LookUp(ctx, name, depth + 1);
    if (found != nullptr) return found;
  }
  return nullptr;
}

CMObject *CMClass::GetMember(CMContext *ctx, const wchar_t *name) { return LookUp(ctx, name, 0); }

CMObject *CMClass::DefineMember(CMContext *ctx, const wchar_t *name, CMObject *value) {
  CMObject *result = CMGenericObject::DefineMember(ctx, name, value);
  if (result != nullptr && result->GetKind() == kKindClass) static_cast<CMClass *>(result)->enclosing_ = this;
  return result;
}

}  // namespace Calmeth
