// The run-time class of a player handle that wraps another player: the handle answers for
// its own classes, and any other class is asked of the wrapped player, so code that holds
// only the handle reaches the wrapped player's further interfaces.
#pragma once

#include "base/bsl_object.h"

// Use in place of BSL_IMPLEMENT_RUNTIME_CLASS; `inner` names the member holding the wrapped
// player (may be null).
#define MGL_IMPLEMENT_FORWARDING_RUNTIME_CLASS(Class, NameText, Base, inner)                          \
  const BSLClassRecord Class::kClassRecord{NameText, BSLRuntimeClassDetail::PrimaryRecord<Base>(),  \
                                           nullptr};                                                 \
  const BSLClassRecord *Class::GetRuntimeClass() const { return &kClassRecord; }                    \
  const char *Class::GetClassName() const { return kClassRecord.name; }                             \
  bool Class::IsKindOf(const BSLClassRecord *cls) const {                                           \
    if (BSLRuntimeClassDetail::KindOf<Class, Base>(this, cls)) return true;                         \
    return inner != nullptr && static_cast<const void *>(inner) != static_cast<const void *>(this) && \
           inner->IsKindOf(cls);                                                                     \
  }                                                                                                  \
  void *Class::DynamicCast(const BSLClassRecord *cls) {                                             \
    if (void *self = BSLRuntimeClassDetail::Cast<Class, Base>(this, cls)) return self;              \
    if (inner == nullptr || static_cast<const void *>(inner) == static_cast<const void *>(this)) {  \
      return nullptr;                                                                                \
    }                                                                                                \
    return inner->DynamicCast(cls);                                                                  \
  }
