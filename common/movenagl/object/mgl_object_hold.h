// What keeps an engine object alive for as long as one of the engine's own passes uses it. A
// pass that calls out of the engine (a timer, a listener, a command, a scene update) may reach
// a script that lets go of the object it runs on; the engine holds the object's owner from its
// dispatch site until its own last use, so the object ends only then.
//
// The owner is whatever owns the object from above (a script object, through its binding). The
// binding links it to the object; an object without a link is owned by the engine itself and
// needs no hold.
#pragma once

#include <cstdint>

#include "system/object/s_smart_object.h"

namespace SSystem {
class SSyncReference;
}

namespace MovenaGL {

class MGLObject;

// The link from an engine object to what owns it. It lives at least as long as the object.
class MGLObjectOwner {
 public:
  // Adds a hold; false when the owner is already letting go (the object is ending).
  virtual bool HoldOwner() = 0;
  // Gives one hold back: the object, and this link with it, may end here.
  virtual void DropOwner() = 0;

 protected:
  ~MGLObjectOwner() = default;
};

// A hold for one scope: nothing for an object without an owner, or one whose owner is going.
class MGLObjectHold {
 public:
  explicit MGLObjectHold(MGLObject *object);
  ~MGLObjectHold();
  MGLObjectHold(const MGLObjectHold &) = delete;
  MGLObjectHold &operator=(const MGLObjectHold &) = delete;

 private:
  MGLObjectOwner *owner_ = nullptr;
};

// The owning box a binding puts an engine object in when a script object owns it: the object
// ends with the box's last reference, and a hold is one more reference.
class MGLOwningBox : public SSystem::SSmartObject, public MGLObjectOwner {
  BSL_DECLARE_RUNTIME_CLASS(MGLOwningBox)

 public:
  // Takes ownership of object and links it to its owner: this box, or what owns the box (which
  // then lives as long as the box does). The link goes when the box hands the object over or
  // ends.
  explicit MGLOwningBox(MGLObject *object, MGLObjectOwner *owner = nullptr);
  ~MGLOwningBox() override;

  bool HoldOwner() override;
  void DropOwner() override;

 protected:
  void OnHandedOver(BSLObject *wrapped) override;

 private:
  // Attached while any hold is out; both change under the reference lock.
  SSystem::SSyncReference *holdReference_ = nullptr;
  uint32_t holds_ = 0;
};

// The box for an engine object a script object owns: an owning box for a graphics object (linked
// to owner, or to itself), a plain smart holder for anything else.
SSystem::SObject *MakeOwningBox(BSLObject *made, MGLObjectOwner *owner = nullptr);

}  // namespace MovenaGL
