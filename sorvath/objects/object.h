// The root of every Sorvath runtime object. Objects live in the C heap: the machine hands
// them across its native layer, where they are freed with the allocator that made them.
#pragma once

#include <cstddef>

namespace Sorvath {

class LObject;

class Object {
 public:
  Object() = default;
  Object(const Object &) = default;
  Object &operator=(const Object &) = default;
  virtual ~Object();

  // A script disposed of a wrapper holding this; other holders may keep it alive.
  virtual void OnScriptDispose() {}
  // The script objects an engine object behind a native object keeps counted outside any
  // container (a composition keeping its owner): a cycle collection follows them as the
  // native object's elements. Nothing by default.
  using HeldObjectVisit = void (*)(LObject *object, void *data);
  virtual void VisitHeldObjects(HeldObjectVisit /*visit*/, void * /*data*/) {}
  // Whether VisitHeldObjects may ever find one: a native object holding such an engine object
  // joins the collection's list even without elements of its own.
  virtual bool MayHoldObjects() const { return false; }

  static void *operator new(std::size_t size);
  static void operator delete(void *memory) noexcept;
};

}  // namespace Sorvath
