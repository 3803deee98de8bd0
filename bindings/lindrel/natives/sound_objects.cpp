/*
 * Gives machine code a handle for a sound player and one for a sound recorder, each wrapping an
 * engine object that it creates and deletes. A stream request travels from the player to
 * OnStreamRequest, which reads the atomic listener address and calls that object inside the
 * machine. SetListener, LoadObject and ReleaseResources keep that address and the player's own
 * listener hook in step. Both handles also answer class queries on behalf of the engine object
 * they hold, after their own classes.
 */
#include "bindings/lindrel/natives/sound_objects.h"

#include "common/movenagl/object/mgl_deferred_ends.h"
#include "vm/machine/standard_vm.h"
#include "vm/objects/stream_io.h"

BSL_IMPLEMENT_RUNTIME_CLASS(MovenaGL::MGLSoundRecorderInterface, "MovenaGL::MGLSoundRecorderInterface", SSystem::SObject)
BSL_IMPLEMENT_RUNTIME_CLASS(MovenaGL::MGLSoundRecorder, "MovenaGL::MGLSoundRecorder",
                            MovenaGL::MGLSoundRecorderInterface)

const BSLClassRecord BVSMovena2::SoundPlayerObject::kClassRecord{
    "BVSMovena2::SoundPlayerObject", &BVSMovena2::BVSVolatileObject::kClassRecord, nullptr};
const BSLClassRecord BVSMovena2::SoundRecorderObject::kClassRecord{
    "BVSMovena2::SoundRecorderObject", &BVSMovena2::BVSVolatileObject::kClassRecord, nullptr};

namespace MovenaGL {

MGLSoundRecorder::~MGLSoundRecorder() {
  // platform_ is deleted only when the flag says so; with the defaults, null and false, nothing
  // happens here.
  if (ownsPlatform_) delete platform_;
}

uint64_t MGLSoundRecorder::EnumerateDevices(char16_t *names, uint64_t length) {
  if (platform_ != nullptr) return platform_->EnumerateDevices(names, length);
  // With room for at least one code unit the caller gets an empty zero-terminated list, so reading
  // names after a result of 0 is still well defined.
  if (names != nullptr && length != 0) names[0] = 0;
  return 0;
}
MGLError MGLSoundRecorder::Open(int64_t device, const MGLSoundFormat *format) {
  // The value without a platform differs by method: -1 here, 0 from Close and 1 from the other
  // operations that return an MGLError.
  return platform_ != nullptr ? platform_->Open(device, format) : -1;
}
MGLError MGLSoundRecorder::Close() { return platform_ != nullptr ? platform_->Close() : 0; }
MGLError MGLSoundRecorder::PrepareStream(uint64_t size) {
  return platform_ != nullptr ? platform_->PrepareStream(size) : 1;
}
uint64_t MGLSoundRecorder::Read(void *buffer, uint64_t size) {
  return platform_ != nullptr ? platform_->Read(buffer, size) : 0;
}
MGLError MGLSoundRecorder::Start(uint64_t flags) { return platform_ != nullptr ? platform_->Start(flags) : 1; }
MGLError MGLSoundRecorder::Stop() { return platform_ != nullptr ? platform_->Stop() : 1; }
MGLError MGLSoundRecorder::GetVolume(float *volumes, uint32_t count) {
  return platform_ != nullptr ? platform_->GetVolume(volumes, count) : 1;
}
MGLError MGLSoundRecorder::SetVolume(const float *volumes, uint32_t count) {
  return platform_ != nullptr ? platform_->SetVolume(volumes, count) : 1;
}
bool MGLSoundRecorder::IsRecording() { return platform_ != nullptr && platform_->IsRecording(); }

}  // namespace MovenaGL

namespace BVSMovena2 {

// ---- sound player

const BSLClassRecord *SoundPlayerObject::GetRuntimeClass() const { return &kClassRecord; }
const char *SoundPlayerObject::GetClassName() const { return kClassRecord.name; }

bool SoundPlayerObject::IsKindOf(const BSLClassRecord *cls) const {
  if (cls == nullptr) return false;
  if (cls == &kClassRecord || BVSVolatileObject::IsKindOf(cls)) return true;
  // The class record names only BVSVolatileObject as its base, so the listener base has to be
  // tested by hand.
  if (cls == &MovenaGL::MGLSoundPlayerListener::kClassRecord) return true;
  return player_ != nullptr && player_->IsKindOf(cls);
}

// Must accept the same classes as IsKindOf. The handle's own classes come before the player's, so
// a class both of them have resolves to the handle.
void *SoundPlayerObject::DynamicCast(const BSLClassRecord *cls) {
  if (cls == nullptr) return nullptr;
  if (cls == &kClassRecord) return this;
  if (void *own = BVSVolatileObject::DynamicCast(cls)) return own;
  // The listener part lies at an offset of its own: a caller reaching it by class needs it.
  if (cls == &MovenaGL::MGLSoundPlayerListener::kClassRecord) return static_cast<MovenaGL::MGLSoundPlayerListener *>(this);
  return player_ != nullptr ? player_->DynamicCast(cls) : nullptr;
}

SoundPlayerObject::SoundPlayerObject(StandardVM *machine) : machine_(machine), player_(new MovenaGL::MGLSoundPlayer) {}

SoundPlayerObject::~SoundPlayerObject() {
  // Unhooked first, so that the player has no listener to call while it is being deleted.
  if (player_ != nullptr) player_->SetListener(nullptr);
  delete player_;
}

void SoundPlayerObject::Discard() {
  // When LetGo answers false a native still holds the object and the delete is left to that hold.
  // After this call the object may be gone.
  if (owner_.LetGo()) delete this;
}

uint64_t SoundPlayerObject::SetListener(uint64_t listener) {
  // The address is stored before the player is hooked up, so the first request already finds it.
  // The exchange yields the old value and sets the new one in one step.
  const uint64_t previous = listener_.exchange(listener);
  player_->SetListener(listener != 0 ? this : nullptr);
  return previous;
}

void SoundPlayerObject::OnStreamRequest(MovenaGL::MGLSoundPlayerInterface *) {
  // Read once into a local, because another thread may change it: the test for 0 and the call then
  // use the same address.
  const uint64_t listener = listener_;
  if (listener == 0 || machine_ == nullptr) return;
  // The listener may delete this object (its player's output ends after the request); the
  // call goes on in the machine until it returns, and the engine's end waits for it.
  MovenaGL::MGLNotificationScope notification;
  // Machine code knows this object by its selector, so it gets an address built from that and not
  // the host pointer.
  const uint64_t arguments[2] = {listener, MakeAddress(GetSelector(), 0)};
  machine_->CallVirtualFunctionOnPooledThread(listener, 0, arguments, 2);
}

int32_t SoundPlayerObject::SaveObject(SSystem::SFileInterface *stream, VirtualMachine *, ProcessorContext *) {
  return WriteU64(stream, GetVolatileInterface()) && WriteU64(stream, listener_.load()) ? 0 : 1;
}

int32_t SoundPlayerObject::LoadObject(SSystem::SFileInterface *stream, VirtualMachine *machine, ProcessorContext *) {
  uint64_t volatileInterface = 0, listener = 0;
  // Both values are read before either is applied, so a short record leaves the object as it was.
  // The order must match SaveObject.
  if (!ReadU64(stream, volatileInterface) || !ReadU64(stream, listener)) return 1;
  SetVolatileInterface(volatileInterface);
  // A machine given at construction is kept. If the cast yields null, OnStreamRequest returns
  // without calling anything.
  if (machine_ == nullptr) machine_ = BSLCast<StandardVM>(machine);
  SetListener(listener);
  return 0;
}

void SoundPlayerObject::ReleaseResources(VirtualMachine *machine, ProcessorContext *context) {
  // Cleared before the player is touched, so a request that reads the address from here on finds 0
  // and returns.
  listener_ = 0;
  if (player_ != nullptr) {
    player_->SetListener(nullptr);
    player_->Stop();
  }
  BVSVolatileObject::ReleaseResources(machine, context);
}

// ---- sound recorder

const BSLClassRecord *SoundRecorderObject::GetRuntimeClass() const { return &kClassRecord; }
const char *SoundRecorderObject::GetClassName() const { return kClassRecord.name; }

bool SoundRecorderObject::IsKindOf(const BSLClassRecord *cls) const {
  if (cls == nullptr) return false;
  if (cls == &kClassRecord || BVSVolatileObject::IsKindOf(cls)) return true;
  return recorder_ != nullptr && recorder_->IsKindOf(cls);
}

void *SoundRecorderObject::DynamicCast(const BSLClassRecord *cls) {
  if (cls == nullptr) return nullptr;
  if (cls == &kClassRecord) return this;
  if (void *own = BVSVolatileObject::DynamicCast(cls)) return own;
  // Recorder classes are reached through the held recorder, whose pointer is handed out; it stays
  // owned by this object and dies with it.
  return recorder_ != nullptr ? recorder_->DynamicCast(cls) : nullptr;
}

SoundRecorderObject::~SoundRecorderObject() { delete recorder_; }

}  // namespace BVSMovena2
