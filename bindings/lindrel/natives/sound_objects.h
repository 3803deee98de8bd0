// Machine objects for raw PCM: a sound player that machine code feeds, whose stream requests
// go to a machine-side listener object, and a sound recorder. This platform records nothing:
// the recorder handle has no platform recorder and answers every operation with its
// "none" value.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/movenagl/audio/mgl_sound_player.h"
#include "bindings/lindrel/natives/machine_object_owner.h"
#include "vm/objects/volatile_object.h"

namespace MovenaGL {

class MGLSoundRecorderInterface : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLSoundRecorderInterface)

 public:
  // names: UTF-16 names, each zero-terminated; length in code units.
  virtual uint64_t EnumerateDevices(char16_t *names, uint64_t length) = 0;
  virtual MGLError Open(int64_t device, const MGLSoundFormat *format) = 0;
  virtual MGLError Close() = 0;
  virtual MGLError PrepareStream(uint64_t size) = 0;
  virtual uint64_t Read(void *buffer, uint64_t size) = 0;
  virtual MGLError Start(uint64_t flags) = 0;
  virtual MGLError Stop() = 0;
  virtual MGLError GetVolume(float *volumes, uint32_t count) = 0;
  virtual MGLError SetVolume(const float *volumes, uint32_t count) = 0;
  virtual bool IsRecording() = 0;
};

// Forwards to a platform recorder; without one every operation gives its "none" value.
class MGLSoundRecorder : public MGLSoundRecorderInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLSoundRecorder)

 public:
  MGLSoundRecorder() = default;
  ~MGLSoundRecorder() override;

  uint64_t EnumerateDevices(char16_t *names, uint64_t length) override;
  MGLError Open(int64_t device, const MGLSoundFormat *format) override;
  MGLError Close() override;
  MGLError PrepareStream(uint64_t size) override;
  uint64_t Read(void *buffer, uint64_t size) override;
  MGLError Start(uint64_t flags) override;
  MGLError Stop() override;
  MGLError GetVolume(float *volumes, uint32_t count) override;
  MGLError SetVolume(const float *volumes, uint32_t count) override;
  bool IsRecording() override;

 private:
  MGLSoundRecorderInterface *platform_ = nullptr;
  bool ownsPlatform_ = false;
};

}  // namespace MovenaGL

namespace BVSMovena2 {

class StandardVM;

class SoundPlayerObject : public BVSVolatileObject, public MovenaGL::MGLSoundPlayerListener {
  BSL_DECLARE_RUNTIME_CLASS(SoundPlayerObject)

 public:
  explicit SoundPlayerObject(StandardVM *machine);
  ~SoundPlayerObject() override;

  const wchar_t *GetTypeName() const override { return L"MovenaGL::SoundPlayer"; }
  // The volatile interface, then the listener.
  int32_t SaveObject(SSystem::SFileInterface *stream, VirtualMachine *machine, ProcessorContext *context) override;
  // A short record fails the load; the listener is handed to the player again.
  int32_t LoadObject(SSystem::SFileInterface *stream, VirtualMachine *machine, ProcessorContext *context) override;
  // The player forgets the listener and stops before the object goes.
  void ReleaseResources(VirtualMachine *machine, ProcessorContext *context) override;
  // Deleted now, or by the last hold out on it (a native still running on another thread).
  void Discard() override;
  // What a native holds for its call.
  MachineObjectOwner &GetOwner() { return owner_; }

  // Calls function 0 of the listener object with (listener, this object).
  void OnStreamRequest(MovenaGL::MGLSoundPlayerInterface *player) override;

  MovenaGL::MGLSoundPlayer *GetPlayer() const { return player_; }
  uint64_t GetListener() const { return listener_.load(); }
  // The previous listener.
  uint64_t SetListener(uint64_t listener);

 private:
  StandardVM *machine_;
  MovenaGL::MGLSoundPlayer *player_;
  // Read on the player's feeder thread.
  std::atomic<uint64_t> listener_{0};
  MachineObjectOwner owner_{this};
};

class SoundRecorderObject : public BVSVolatileObject {
  BSL_DECLARE_RUNTIME_CLASS(SoundRecorderObject)

 public:
  SoundRecorderObject() : recorder_(new MovenaGL::MGLSoundRecorder) {}
  ~SoundRecorderObject() override;

  const wchar_t *GetTypeName() const override { return L"MovenaGL::SoundRecorder"; }

 private:
  MovenaGL::MGLSoundRecorderInterface *recorder_;
};

}  // namespace BVSMovena2
