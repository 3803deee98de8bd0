// The root of every Sorvath runtime object. Objects live in the plug-in's own heap: the
// machine hands them across its native layer, where they are freed with the allocator that
// made them (this class's delete, through the virtual destructor).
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

  // Blocks the thread let go of, kept by size class for the next objects (a loop's temporary
  // texts, an Integer replaced in a Map), else the heap. Sized, so that a release finds its
  // class without a header: a delete through the virtual destructor passes the size of the
  // object's own class.
  static void *operator new(std::size_t size);
  static void operator delete(void *memory, std::size_t size) noexcept;
};

}  // namespace Sorvath
