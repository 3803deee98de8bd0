#include "bindings/lindrel/natives/player_native_hold.h"

#include "bindings/lindrel/natives/audio_objects.h"
#include "bindings/lindrel/natives/machine_object_owner.h"
#include "bindings/lindrel/natives/sound_objects.h"
#include "system/file/s_file_interface.h"
#include "vm/natives/native_call.h"

namespace BVSMovena2 {

namespace {

MachineObjectOwner *PlayerOwner(Object *object) {
  if (auto *audio = BSLCast<AudioPlayerObject>(object)) return &audio->GetOwner();
  if (auto *sound = BSLCast<SoundPlayerObject>(object)) return &sound->GetOwner();
  return nullptr;
}

}  // namespace

PlayerNativeHold::PlayerNativeHold(ProcessorContext *context, uint64_t address) {
  StandardVM *machine = MachineOf(context);
  if (machine == nullptr || address == 0) return;
  MachineLock lock(machine);
  Object *object = machine->GetObject(SelectorOf(address));
  if (object == nullptr) return;
  MachineObjectOwner *owner = PlayerOwner(object);
  // An object in the heap has not been let go: its hold is always granted.
  if (owner != nullptr && !owner->HoldOwner()) return;
  object_ = object;
  owner_ = owner;
}

PlayerNativeHold::~PlayerNativeHold() {
  // The last hold of a deleted player ends it here.
  if (owner_ != nullptr) owner_->DropOwner();
}

}  // namespace BVSMovena2
