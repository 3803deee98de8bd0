// The context's scope stack: records pushed by entry points, calls and blocks, the current
// this they imply, and the environment a function closes over.
#include <cstdlib>
#include <cstring>
#include <new>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/objects/cm_namespace.h"

namespace Calmeth {

void CMContext::PushScope(CMObject *thisObject, CMObject *scope, int32_t access, uint8_t boundary,
                          CMFunctionPrototype *prototype) {
  if (thisObject != nullptr) {
    thisObject->AddRef();
    CMObject *old = currentThis_;
    currentThis_ = thisObject;
    ReleaseObject(old);
  }
  if (scopeCount_ + 1 > scopeCapacity_) {
    uint64_t grown = (static_cast<uint64_t>(scopeCapacity_) + scopeCapacity_ / 2 + 7) & ~uint64_t{7};
    if (grown < scopeCount_ + 1ull) grown = (scopeCount_ & ~uint32_t{7}) + 8ull;
    if (grown > UINT32_MAX) throw std::bad_alloc();
    auto *records = static_cast<SScope *>(std::realloc(scopes_, sizeof(SScope) * grown));
    if (records == nullptr) throw std::bad_alloc();
    scopes_ = records;
    scopeCapacity_ = static_cast<uint32_t>(grown);
  }
  CMNamespace *plain = nullptr;
  if (thisObject == nullptr && scope != nullptr && scope->GetKind() == kKindNamespace) {
    auto *space = static_cast<CMNamespace *>(scope);
    if (space->GetScopeObject() == nullptr && space->GetOuterNamespace() == nullptr &&
        space->GetClassField() == nullptr) {
      plain = space;
    }
  }
  scopes_[scopeCount_++] = SScope{prototype, boundary, scope, thisObject, access, ++scopeStamp_, plain};
}

void CMContext::PopScope() {
  if (scopeCount_ == 0) return;
  SScope record = scopes_[--scopeCount_];
  ReleaseObject(record.scope);
  if (record.thisObject != nullptr && record.thisObject == currentThis_) {
    currentThis_ = nullptr;
    ReleaseObject(record.thisObject);  // the current this's own reference
  }
  ReleaseObject(record.thisObject);
  for (uint32_t i = scopeCount_; i > 0; --i) {
    const SScope &outer = scopes_[i - 1];
    if (outer.thisObject != nullptr) {
      outer.thisObject->AddRef();
      CMObject *old = currentThis_;
      currentThis_ = outer.thisObject;
      ReleaseObject(old);
      break;
    }
    if (outer.boundary != 0) break;
  }
}

CMObject *CMContext::CaptureScope() {
  if (scopeCount_ == 0) return nullptr;
  uint32_t first = scopeCount_ - 1;
  while (first > 0 && scopes_[first].boundary == 0) --first;
  const SScope &innermost = scopes_[scopeCount_ - 1];
  if (machine_ != nullptr) {
    for (uint32_t i = first; i < scopeCount_; ++i) machine_->KeepClosureScope(scopes_[i].scope);
  }
  if (first == scopeCount_ - 1 && innermost.thisObject == nullptr) {
    CMObject::AddRef(innermost.scope);
    return innermost.scope;
  }
  CMObject *chain = nullptr;
  for (uint32_t i = first; i < scopeCount_; ++i) {
    const SScope &record = scopes_[i];
    if (record.thisObject != nullptr) chain = NewScopeLink(record.thisObject, record.access, chain);
    if (record.scope != nullptr) chain = NewScopeLink(record.scope, record.access, chain);
  }
  return chain;
}

void CMContext::ReplaceBoundObject(CMObject *object) {
  CMObject::AddRef(object);
  CMObject *old = boundObject_;
  boundObject_ = object;
  ReleaseObject(old);
}

}  // namespace Calmeth
