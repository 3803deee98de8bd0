// The machine's movie player: the audio player object with a movie player in place of the
// audio player, and frame and end notifications passed to a machine-side listener object.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/movenagl/movie/mgl_media_player_interface.h"
#include "bindings/lindrel/natives/audio_objects.h"
#include "bindings/lindrel/natives/machine_object_owner.h"

namespace BVSMovena2 {

class StandardVM;

class MediaPlayerObject : public AudioPlayerObject, public MovenaGL::MGLMediaPlayerFrameNotification {
  BSL_DECLARE_RUNTIME_CLASS(MediaPlayerObject)

 public:
  // A new, empty movie player.
  explicit MediaPlayerObject(StandardVM *machine);
  ~MediaPlayerObject() override;

  // The volatile interface, then the listener.
  int32_t SaveObject(SSystem::SFileInterface *stream, VirtualMachine *machine, ProcessorContext *context) override;
  // A short record fails the load; the listener is offered to the new player.
  int32_t LoadObject(SSystem::SFileInterface *stream, VirtualMachine *machine, ProcessorContext *context) override;
  // The player forgets the listener and stops before the object goes (while a notification or
  // a native runs on it, the stop comes with its end, after that call, from another thread).
  void ReleaseResources(VirtualMachine *machine, ProcessorContext *context) override;
  AudioPlayerObject *ClonePlayer() override;

  // Function 0 (a frame) or 1 (the end) of the listener, with (listener, this object).
  void OnFrameNotify(MovenaGL::MGLMediaPlayerInterface *player) override;
  void OnPlayEnd(MovenaGL::MGLMediaPlayerInterface *player) override;

  MovenaGL::MGLMediaPlayerInterface *GetMediaPlayer() const;
  uint64_t GetListener() const { return listener_.load(); }
  // The previous listener.
  uint64_t SetNotificationListener(uint64_t listener);

 protected:
  MovenaGL::MGLAudioPlayerInterface *NewPlayer() override;

 private:
  void Notify(int32_t function);
  // The end left to the last hold (a notification's or a native's): the notifying thread is the
  // player's own, whose loop goes on over the player after the call, so another thread stops
  // and deletes it.
  static void EndAfterNotification(Object *object);

  StandardVM *machine_;
  // Read on the movie player's playing thread.
  std::atomic<uint64_t> listener_{0};
};

}  // namespace BVSMovena2
