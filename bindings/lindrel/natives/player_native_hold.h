// The object a player native runs on, looked up and held for the native's call. A script may
// delete the player meanwhile, on another thread or from the player's own listener: the script
// loses it at once, and the object is stopped and ends when the native has returned.
// The look-up and the hold are one step under the machine's lock, under which a deletion takes
// the object out of its heap, so a native either finds no object or holds the one it found.
#pragma once

#include <cstdint>

#include "vm/machine/standard_vm.h"

namespace BVSMovena2 {

class MachineObjectOwner;

// The hold on a player object's owner; none for an object that is no player (it has no
// owner to hold and the machine deletes it at once).
class PlayerNativeHold {
 public:
  PlayerNativeHold(ProcessorContext *context, uint64_t address);
  ~PlayerNativeHold();
  PlayerNativeHold(const PlayerNativeHold &) = delete;
  PlayerNativeHold &operator=(const PlayerNativeHold &) = delete;

  // The object as T (its own classes, or its player's), or null.
  template <class T>
  T *As() const {
    return object_ != nullptr ? BSLCast<T>(object_) : nullptr;
  }

 private:
  Object *object_ = nullptr;
  MachineObjectOwner *owner_ = nullptr;
};

}  // namespace BVSMovena2
