// A counted reference to an LObject.
#pragma once

#include <utility>

#include "sorvath/objects/l_object.h"

namespace Sorvath {

class LObjPtr {
 public:
  LObjPtr() = default;
  // Takes over a reference handed over by a creating operation.
  static LObjPtr Adopt(LObject *object) {
    LObjPtr ptr;
    ptr.m_pObject = object;
    return ptr;
  }
  // Adds a reference to a borrowed pointer.
  explicit LObjPtr(LObject *object) : m_pObject(object) {
    if (m_pObject != nullptr) m_pObject->AddRef();
  }
  LObjPtr(const LObjPtr &other) : LObjPtr(other.m_pObject) {}
  LObjPtr(LObjPtr &&other) noexcept : m_pObject(std::exchange(other.m_pObject, nullptr)) {}
  LObjPtr &operator=(LObjPtr other) noexcept {
    std::swap(m_pObject, other.m_pObject);
    return *this;
  }
  // Most holders of the compiler's values hold nothing: they skip the call.
  ~LObjPtr() {
    if (m_pObject != nullptr) LObject::ReleaseRef(&m_pObject);
  }

  LObject *Get() const { return m_pObject; }
  LObject *operator->() const { return m_pObject; }
  explicit operator bool() const { return m_pObject != nullptr; }
  // Hands the reference to the caller.
  LObject *Detach() { return std::exchange(m_pObject, nullptr); }

 private:
  LObject *m_pObject = nullptr;
};

}  // namespace Sorvath
