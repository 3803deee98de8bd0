// The common base of the graphics library's retained objects (sprites and their companions,
// devices, resource and skin managers, scene items), and the object stream: the record by
// which an object is written with its class name and created again from it, and the
// reference record by which a shared object is written as a name a mapper resolves.
#pragma once

#include <atomic>
#include <cstdint>

#include "system/object/s_object.h"

namespace SSystem {
class SFileInterface;
}

namespace MovenaGL {

class MGLObjectOwner;
class MGLObjectSavingMapper;

class MGLObject : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLObject)

 public:
  MGLObject() = default;
  // A copy has no owner of its own until a binding links one.
  MGLObject(const MGLObject &source) : SObject(source) {}
  MGLObject &operator=(const MGLObject &source) {
    SObject::operator=(source);
    return *this;
  }
  ~MGLObject() override = default;

  // What owns the object from above (see MGLObjectHold), or null; set by the binding that
  // owns it, before the object is shared with another thread.
  MGLObjectOwner *GetHoldOwner() const { return holdOwner_.load(std::memory_order_acquire); }
  void SetHoldOwner(MGLObjectOwner *owner) { holdOwner_.store(owner, std::memory_order_release); }

  // A new, independent copy, or null where the class cannot be copied.
  virtual MGLObject *Duplicate();
  // Writes the object's state (the record's body); 0 on success.
  virtual int32_t SaveObject(SSystem::SFileInterface *stream);
  // Reads what SaveObject wrote; 0 on success.
  virtual int32_t LoadObject(SSystem::SFileInterface *stream);
  // Called once after a whole tree of objects was loaded; 0 on success.
  virtual int32_t FinishLoading();

  // The object record: 0 on success, 1 when the class name was not written in full, else
  // what SaveObject returned. Null writes the record of no object (four zero bytes).
  static int32_t WriteObject(MGLObject *object, SSystem::SFileInterface *stream);
  // A new object (not yet referenced; the caller takes it over), or null.
  static MGLObject *ReadObject(SSystem::SFileInterface *stream);
  // The reference record: the mapper's name of the object, or (with embed and no name) the
  // object record right behind an empty name. 0 on success.
  static int32_t WriteObjectReference(MGLObjectSavingMapper *mapper, SSystem::SFileInterface *stream,
                                      MGLObject *object, bool embed);
  // The mapper's object of the name read (owned by whoever the mapper got it from), or an
  // embedded object (owned by the caller), or null.
  static MGLObject *ReadObjectReference(MGLObjectSavingMapper *mapper, SSystem::SFileInterface *stream,
                                        bool embed);

 private:
  std::atomic<MGLObjectOwner *> holdOwner_{nullptr};
};

// Translates between shared objects and names while a tree is saved or loaded. Saving and
// loading code stores the mapper in use in the thread's named storage under kStorageName.
class MGLObjectSavingMapper : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLObjectSavingMapper)

 public:
  static constexpr const wchar_t *kStorageName = L"MGLObjectSavingMapper";

  // The name the object is known by (zero-terminated), or null.
  virtual const wchar_t *GetObjectName(MGLObject *object) = 0;
  // The object of that name, or null.
  virtual SSystem::SObject *FindObjectByName(const wchar_t *name) = 0;

  // The mapper stored for the calling thread, or null.
  static MGLObjectSavingMapper *GetCurrent();
};

}  // namespace MovenaGL
