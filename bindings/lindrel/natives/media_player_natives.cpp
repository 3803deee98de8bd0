// The MediaPlayer class natives (the audio player natives work on these objects too): the video
// size, where the player shows or draws its video, and the notification listener.
#include <cstring>

#include "common/movenagl/movie/mgl_media_player.h"
#include "common/movenagl/object/mgl_deferred_ends.h"
#include "common/movenagl/paint/mgl_paint_context_interface.h"
#include "common/movenagl/window/mgl_abstract_window.h"
#include "bindings/lindrel/natives/graphics_natives.h"
#include "bindings/lindrel/natives/media_player_object.h"
#include "bindings/lindrel/natives/player_native_hold.h"
#include "vm/machine/standard_vm.h"
#include "vm/natives/family_support.h"
#include "vm/natives/native_tables.h"
#include "vm/objects/stream_io.h"

// The runtime class is written out by hand here, with the audio player as its parent. The four
// functions below must stay in step with this record.
const BSLClassRecord BVSMovena2::MediaPlayerObject::kClassRecord{
    "BVSMovena2::MediaPlayerObject", &BVSMovena2::AudioPlayerObject::kClassRecord, nullptr};

namespace BVSMovena2 {

// ---- the object

const BSLClassRecord *MediaPlayerObject::GetRuntimeClass() const { return &kClassRecord; }
const char *MediaPlayerObject::GetClassName() const { return kClassRecord.name; }

// Tests this class first and leaves the rest of the chain to the audio player; a null class
// matches nothing.
bool MediaPlayerObject::IsKindOf(const BSLClassRecord *cls) const {
  return cls != nullptr && (cls == &kClassRecord || AudioPlayerObject::IsKindOf(cls));
}

void *MediaPlayerObject::DynamicCast(const BSLClassRecord *cls) {
  return cls == &kClassRecord ? this : AudioPlayerObject::DynamicCast(cls);
}

MediaPlayerObject::MediaPlayerObject(StandardVM *machine)
    : AudioPlayerObject(L"MovenaGL::MediaPlayer", &EndAfterNotification), machine_(machine) {
  // Inside the constructor this call reaches this class's NewPlayer, so the object starts with a
  // media player of its own.
  player_.reset(NewPlayer());
}

MediaPlayerObject::~MediaPlayerObject() {
  // The player goes first: no notification may reach a half-destroyed object.
  if (MovenaGL::MGLMediaPlayerInterface *media = GetMediaPlayer()) media->SetNotificationListener(nullptr);
  DropPlayer();
}

MovenaGL::MGLAudioPlayerInterface *MediaPlayerObject::NewPlayer() { return new MovenaGL::MGLMediaPlayer; }

// Null when there is no player, so callers test the answer before using it.
MovenaGL::MGLMediaPlayerInterface *MediaPlayerObject::GetMediaPlayer() const {
  return player_ != nullptr ? BSLCast<MovenaGL::MGLMediaPlayerInterface>(player_.get()) : nullptr;
}

// The engine is given this object as its listener, never the script's address, which stays in
// listener_ for Notify to read. The address is stored before the engine is told: a first
// notification finds it, and after a change to 0 one already on its way returns early.
uint64_t MediaPlayerObject::SetNotificationListener(uint64_t listener) {
  const uint64_t previous = listener_.exchange(listener);
  if (MovenaGL::MGLMediaPlayerInterface *media = GetMediaPlayer()) {
    media->SetNotificationListener(listener != 0 ? this : nullptr);
  }
  return previous;
}

AudioPlayerObject *MediaPlayerObject::ClonePlayer() {
  auto *clone = new MediaPlayerObject(machine_);
  clone->typeName_ = typeName_;
  // Replaces the player the constructor made, which reset deletes. Without a player to copy, the
  // clone keeps that new one. The listener is not carried over.
  if (player_ != nullptr) clone->player_.reset(player_->ClonePlayer());
  return clone;
}

namespace {

// The player whose notification this thread is running, if any.
thread_local const MediaPlayerObject *notifyingPlayer = nullptr;

// Marks the player being notified on this thread and puts the outer one back at the end. If B
// notifies while A's listener runs on the same thread, the mark goes from A to B and back to A.
// ReleaseResources relies on it.
class NotifyingScope {
 public:
  explicit NotifyingScope(const MediaPlayerObject *player) : outer_(notifyingPlayer) { notifyingPlayer = player; }
  ~NotifyingScope() { notifyingPlayer = outer_; }
  NotifyingScope(const NotifyingScope &) = delete;
  NotifyingScope &operator=(const NotifyingScope &) = delete;

 private:
  const MediaPlayerObject *outer_;
};

}  // namespace

void MediaPlayerObject::Notify(int32_t function) {
  // Loaded once, so the address tested is the one called even if the listener is changed
  // meanwhile.
  const uint64_t listener = listener_.load();
  if (listener == 0 || machine_ == nullptr) return;
  // The listener may delete this object: it ends after the call (the scopes outlive the hold),
  // and the engine's end waits for the call and for the end the hold hands over.
  MovenaGL::MGLNotificationScope notification;
  // Must be declared before the hold. Locals end in reverse order, so the hold, which may end this
  // object, goes first; this scope then touches only its own saved pointer.
  NotifyingScope scope(this);
  MachineObjectHold hold(GetOwner());
  // The listener comes first as the callee's own object, followed by the player's machine address,
  // built from its selector with offset 0.
  const uint64_t arguments[2] = {listener, MakeAddress(GetSelector(), 0)};
  machine_->CallVirtualFunctionOnPooledThread(listener, function, arguments, 2);
}

// Called by the owner link when the last hold is given back after the machine let go. That can be
// the hold in Notify, on the player's own thread, and a thread cannot join itself; hence the other
// thread.
void MediaPlayerObject::EndAfterNotification(Object *object) {
  // The player's destructor signals its thread and joins it once it has left the player; the
  // engine's end waits for this deletion before it takes the audio system down.
  MovenaGL::mglEndOnOtherThread([](void *ended) { delete static_cast<Object *>(ended); }, object);
}

// The number selects the virtual function in the listener: 0 for a frame, 1 for the end of play.
// Script listener classes depend on these positions.
void MediaPlayerObject::OnFrameNotify(MovenaGL::MGLMediaPlayerInterface *) { Notify(0); }
void MediaPlayerObject::OnPlayEnd(MovenaGL::MGLMediaPlayerInterface *) { Notify(1); }

// Two 8-byte values, the volatile interface and then the listener's address; LoadObject reads them
// in this order. What the player has open is not part of the record.
int32_t MediaPlayerObject::SaveObject(SSystem::SFileInterface *stream, VirtualMachine *, ProcessorContext *) {
  return WriteU64(stream, GetVolatileInterface()) && WriteU64(stream, listener_.load()) ? 0 : 1;
}

int32_t MediaPlayerObject::LoadObject(SSystem::SFileInterface *stream, VirtualMachine *machine, ProcessorContext *) {
  uint64_t volatileInterface = 0, listener = 0;
  // Both values are read before either is applied, so a short record leaves the object as it was.
  if (!ReadU64(stream, volatileInterface) || !ReadU64(stream, listener)) return 1;
  SetVolatileInterface(volatileInterface);
  // An object made without a machine takes the loading one; while machine_ is null, Notify returns
  // without calling the listener.
  if (machine_ == nullptr) machine_ = BSLCast<StandardVM>(machine);
  // Goes through the setter so that the new engine player is told to notify as well.
  SetNotificationListener(listener);
  return 0;
}

void MediaPlayerObject::ReleaseResources(VirtualMachine *machine, ProcessorContext *context) {
  // Cleared before the engine is told, so a notification that starts in between finds no listener
  // and returns.
  listener_.store(0);
  if (MovenaGL::MGLMediaPlayerInterface *media = GetMediaPlayer()) media->SetNotificationListener(nullptr);
  // A stop on the player's own thread would leave that thread running over a deleted player.
  if (notifyingPlayer == this) {
    // Taken when a listener releases the very player that is notifying it. The audio player's
    // part, which stops the player, is passed over; the destructor drops the player later, on the
    // thread EndAfterNotification uses.
    BVSVolatileObject::ReleaseResources(machine, context);
  } else {
    // Also taken when a listener releases some other player, since the mark then names a different
    // object.
    AudioPlayerObject::ReleaseResources(machine, context);
  }
}

// ---- natives

namespace {

void SetMediaResult(ProcessorContext *context, int32_t result) {
  ResultRegister(context) = static_cast<uint64_t>(static_cast<int64_t>(result));
}

// Answered for a null record or rectangle: the operation needs one, so it is not done.
constexpr int32_t kAbsentRecordStatus = 1;

// A video rectangle at a pointer that is not null; one that does not translate is refused.
bool MediaRectangle(ProcessorContext *c, uint64_t address, MovenaGL::MGLRect &rect) {
  // Four 32-bit fields make the 16 bytes. Callers deal with a null address first, so false here
  // means a bad pointer and becomes an error message.
  const uint8_t *bytes = CheckPointer(c, address, 16);
  if (bytes == nullptr) return false;
  int32_t fields[4];
  std::memcpy(fields, bytes, 16);
  rect = MovenaGL::MGLRect{fields[0], fields[1], fields[2], fields[3]};
  return true;
}

// The machine comes from the creating context; without it the object could not call a listener.
Object *NewMediaPlayerObject(ProcessorContext *c, uint32_t) { return new MediaPlayerObject(MachineOf(c)); }

const wchar_t *MediaNative_GetVideoSize(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  // Keeps the player held until this native returns, so player must not be used beyond held's
  // scope. The other natives here follow the same pattern.
  PlayerNativeHold held(c, args[0]);
  auto *player = held.As<MovenaGL::MGLMediaPlayerInterface>();
  if (player == nullptr) return L"invalid this pointer at MediaPlayer::GetVideoSize";
  // A null record is an ordinary failure with status 1 in the result register, while a pointer
  // that does not translate ends the native with a message.
  if (args[1] == 0) {
    SetMediaResult(c, kAbsentRecordStatus);
    return nullptr;
  }
  uint8_t *bytes = CheckPointer(c, args[1], 8);
  if (bytes == nullptr) return L"invalid pointer for sizeVideo at MediaPlayer::GetVideoSize";
  uint32_t width = 0, height = 0;
  const int32_t status = player->GetVideoSize(width, height);
  // The size is written only on success; otherwise the script's record keeps its old bytes. A 1920
  // by 1080 video puts 1920 in bytes 0 to 3 and 1080 in bytes 4 to 7.
  if (status == 0) {
    std::memcpy(bytes, &width, 4);
    std::memcpy(bytes + 4, &height, 4);
  }
  SetMediaResult(c, status);
  return nullptr;
}

const wchar_t *MediaNative_SetVideoView(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  PlayerNativeHold held(c, args[0]);
  auto *player = held.As<MovenaGL::MGLMediaPlayerInterface>();
  if (player == nullptr) return L"invalid this pointer at MediaPlayer::SetVideoView";
  if (args[2] == 0) {
    SetMediaResult(c, kAbsentRecordStatus);
    return nullptr;
  }
  MovenaGL::MGLRect rect{};
  if (!MediaRectangle(c, args[2], rect)) return L"invalid pointer for rectVideo at MediaPlayer::SetVideoView";
  // A window that is not found is passed on as null without a message, and the player's status
  // decides the result.
  SetMediaResult(c, player->SetVideoView(LookUpObject<MovenaGL::MGLAbstractWindow>(c, args[1]), rect,
                                         static_cast<uint32_t>(args[3])));
  return nullptr;
}

const wchar_t *MediaNative_DrawVideo(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  PlayerNativeHold held(c, args[0]);
  auto *player = held.As<MovenaGL::MGLMediaPlayerInterface>();
  if (player == nullptr) return L"invalid this pointer at MediaPlayer::DrawVideo";
  if (args[2] == 0) {
    SetMediaResult(c, kAbsentRecordStatus);
    return nullptr;
  }
  MovenaGL::MGLRect rect{};
  if (!MediaRectangle(c, args[2], rect)) return L"invalid pointer for rectDst at MediaPlayer::DrawVideo";
  // The paint context is handled like the window above: a failed lookup reaches the player as
  // null.
  SetMediaResult(c, player->DrawVideo(LookUpObject<MovenaGL::MGLPaintContextInterface>(c, args[1]), rect,
                                      static_cast<uint32_t>(args[3]), static_cast<uint32_t>(args[4])));
  return nullptr;
}

const wchar_t *MediaNative_SetNotificationListener(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  PlayerNativeHold held(c, args[0]);
  // Asks for the machine object rather than the library's interface, because the listener's
  // address is kept there.
  auto *object = held.As<MediaPlayerObject>();
  if (object == nullptr) return L"invalid this pointer at MediaPlayer::SetNotificationListener";
  // The result is the previous listener's address, 0 if there was none, so a script can restore
  // it.
  ResultRegister(c) = object->SetNotificationListener(args[1]);
  return nullptr;
}

}  // namespace

void InstallMediaPlayerNatives() {
  InstallClassNativeRow(L"MovenaGL_MediaPlayer", NewMediaPlayerObject);
  const struct {
    const wchar_t *name;
    SystemCallNative function;
  } rows[] = {
      {L"MovenaGL_MediaPlayer_DrawVideo", MediaNative_DrawVideo},
      {L"MovenaGL_MediaPlayer_GetVideoSize", MediaNative_GetVideoSize},
      {L"MovenaGL_MediaPlayer_SetNotificationListener", MediaNative_SetNotificationListener},
      {L"MovenaGL_MediaPlayer_SetVideoView", MediaNative_SetVideoView},
  };
  // Adds the natives by name, after the class row that makes their objects.
  for (const auto &row : rows) InstallSystemCallRow(row.name, row.function);
}

}  // namespace BVSMovena2
