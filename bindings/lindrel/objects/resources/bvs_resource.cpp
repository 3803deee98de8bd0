// The Resource object: its life, its media slots, loading, playback and volumes.
#include "bindings/lindrel/objects/resources/bvs_resource.h"

#include <cmath>
#include <cstring>
#include <new>
#include <set>
#include <thread>

#include "base/bsl_file_object.h"
#include "common/movenagl/audio/mgl_audio_player.h"
#include "common/movenagl/audio/mgl_audio_streams.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/movie/mgl_media_player_interface.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/files/bvs_file.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/context_services.h"
#include "bindings/lindrel/objects/resources/legacy_volume_envelope.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "vm/environment/environment_vm.h"
#include "system/file/s_bsl_file_interface.h"
#include "system/platform/port_log.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSResource, "BVSResource", BVSObject)

const char BVSResource::kUnknownMethod[] = "Unknown Resource method";
const char BVSResource::kUnknownMethodIndex[] = "Unknown Resource method index";
const char BVSResource::kRealArgument[] = "実数型引数に不正な型のオブジェクトが渡されました。";
const char BVSResource::kMidiUnavailable[] =
    "Resource.LoadMidi is not implemented by the current media backend";
const char BVSResource::kPixelBufferUnported[] =
    "This Resource pixel/wave buffer operation is not ported yet";
const char BVSResource::kMasterVolumeFailed[] = "Media master volume query failed";
const char BVSResource::kAssignmentNeedsResource[] = "Resource assignment requires a Resource";
const char BVSResource::kNoUnary[] = "Resource has no unary operator";
const char BVSResource::kNoArithmetic[] = "Resource has no arithmetic operator";
const char BVSResource::kNoComparison[] = "Resource has no value comparison";
const char BVSResource::kEnvelopeNeedsVectors[] =
    "Resource.SetVolumeEnvelope requires an array of Vector2D-compatible structures";

namespace {

const char *ResourceCode(int32_t code) { return BVSContext::ResultCode(code); }

// Every live Resource (sprites and players included), ordered by address; the same mutex
// guards the total volumes while one changes.
struct ResourceRegistry {
  // Lock order: this mutex first, then a Resource's mediaMutex_, as SetTotalVolume takes them.
  // Code that holds a mediaMutex_ must not take this one.
  std::mutex mutex;
  std::set<BVSResource *> members;
  // Atomic so that TotalVolumeFactor can read them under a mediaMutex_ without the registry mutex;
  // locking the registry there would reverse the order above and could deadlock.
  std::atomic<float> totalVolumes[BVSResource::kTotalVolumeClasses];
  ResourceRegistry() {
    for (auto &volume : totalVolumes) volume.store(1.0f);
  }
};

ResourceRegistry &ResourceRegistryOf() {
  // Never deleted, so a Resource destroyed late in process exit can still take itself out of the
  // set.
  static auto *registry = new ResourceRegistry;
  return *registry;
}

// isfinite turns away NaN and the infinities. There is no upper limit: 0.0 and 1.5 pass, -0.1 does
// not.
bool IsValidResourceVolume(double value) { return std::isfinite(value) && !(value < 0.0); }

// Takes both media mutexes without risk of deadlock against a thread taking them the other way.
void LockBothMedia(std::mutex &own, std::mutex &other) {
  // Blocks only while holding neither mutex: the second is merely tried, and on failure the first
  // is given back. The next round waits on the mutex that was busy. The two must be different
  // mutexes, since a thread may not try a std::mutex it already holds.
  for (;;) {
    own.lock();
    if (other.try_lock()) return;
    own.unlock();
    std::this_thread::yield();
    other.lock();
    if (own.try_lock()) return;
    other.unlock();
    std::this_thread::yield();
  }
}

}  // namespace

// Goes from the context to its image and on to that image's environment VM. A null at any step
// comes out as null, so callers need no checks of their own.
SSystem::SEnvironmentInterface *BVSResource::FileOpenerOf(BVSContextServices *context) {
  // The image of the execution context itself: only a running context has a real one.
  BVSContext *execution = BVSFile::ExecutionContextOf(context);
  BVSExecutionImage *image = execution != nullptr ? execution->GetImage() : nullptr;
  BVSMovena2::EnvironmentVM *environment = image != nullptr ? image->GetEnvironmentVM() : nullptr;
  return environment != nullptr ? static_cast<SSystem::SEnvironment *>(environment) : nullptr;
}

BVSResource::BVSResource() {
  ResourceRegistry &registry = ResourceRegistryOf();
  std::lock_guard<std::mutex> hold(registry.mutex);
  registry.members.insert(this);
}

// The curve is stopped first and the registry left before the members are destroyed. Taking the
// registry mutex also waits for a running SetTotalVolume, which could otherwise reach an object
// already being torn down.
BVSResource::~BVSResource() {
  {
    std::lock_guard<std::mutex> hold(envelopeMutex_);
    StopEnvelopeLocked();
  }
  attachment_.SetReference(nullptr, nullptr);
  {
    ResourceRegistry &registry = ResourceRegistryOf();
    std::lock_guard<std::mutex> hold(registry.mutex);
    registry.members.erase(this);
  }
  envelope_.reset();
}

const wchar_t *BVSResource::GetTypeName() const { return L"Resource"; }

// GetTypeName is virtual, so a derived class that overrides it answers to its own name as well as
// to "Resource".
BVSObject *BVSResource::IsTypeOf(const wchar_t *name) {
  if (name == nullptr) return nullptr;
  if (std::wcscmp(name, L"Resource") == 0 || std::wcscmp(name, GetTypeName()) == 0) return this;
  return nullptr;
}

// ClonePlayer returns a bare pointer, which is this function's to delete until SetInnerPlayer
// passes it to the handle; hence the delete when the handle cannot be allocated.
std::shared_ptr<MovenaGL::MGLAudioPlayer> BVSResource::ClonePlayerOf(MovenaGL::MGLAudioPlayer &player) {
  MovenaGL::MGLAudioPlayerInterface *inner = player.ClonePlayer();
  if (inner == nullptr) return nullptr;
  auto handle = std::shared_ptr<MovenaGL::MGLAudioPlayer>(new (std::nothrow) MovenaGL::MGLAudioPlayer);
  if (handle == nullptr) {
    delete inner;
    return nullptr;
  }
  handle->SetInnerPlayer(inner, true);
  return handle;
}

// image_ and imageSource_ are copied as a pair because the image was given only a raw pointer to
// its stream. Only this object's mutex is taken, so no other thread may be using copy's player
// yet.
void BVSResource::CopyMediaInto(BVSResource &copy) {
  copy.image_ = image_;
  copy.imageSource_ = imageSource_;
  {
    std::lock_guard<std::mutex> hold(mediaMutex_);
    if (player_ != nullptr) copy.player_ = ClonePlayerOf(*player_);
  }
  copy.fileName_ = fileName_;
}

// Only stores the values: the copy's player hears the new volumes at the copy's next ApplyVolume.
void BVSResource::CopyPlaybackInto(BVSResource &copy) const {
  copy.volumeLeft_.store(volumeLeft_.load());
  copy.volumeRight_.store(volumeRight_.load());
  copy.totalVolumeIndex_.store(totalVolumeIndex_.load());
  copy.loopStart_ = loopStart_;
  copy.startPosition_ = startPosition_;
  copy.endPosition_ = endPosition_;
  copy.loopMode_ = loopMode_;
}

// Media only: the copy keeps the constructor's volumes of 1.0, has no total-volume class and no
// attachment. Returns null when memory runs out.
BVSObject *BVSResource::Duplicate() {
  auto *copy = new (std::nothrow) BVSResource();
  if (copy != nullptr) CopyMediaInto(*copy);
  return copy;
}

// Takes over the image, sound and name of the Resource that source leads to. The volumes of this
// object stay as they are, and the play range returns to its defaults through ReleaseMedia.
const char *BVSResource::Assign(BVSContextServices *context, BVSObject *source) {
  BVSObject *followed = FollowReferences(source);
  auto *other = BSLCast<BVSResource>(followed);
  if (other == nullptr) return kAssignmentNeedsResource;
  // Must come before ReleaseMedia, which would otherwise empty the very media to be copied; it
  // also keeps LockBothMedia from getting one mutex twice.
  if (other == this) return nullptr;
  ReleaseMedia();
  image_ = other->image_;
  imageSource_ = other->imageSource_;
  LockBothMedia(mediaMutex_, other->mediaMutex_);
  if (other->player_ != nullptr) player_ = ClonePlayerOf(*other->player_);
  other->mediaMutex_.unlock();
  mediaMutex_.unlock();
  fileName_ = other->fileName_;
  if (context != nullptr) context->ReleaseTemporary(source);
  return nullptr;
}

const char *BVSResource::UnaryOperation(BVSContextServices *, uint32_t) { return kNoUnary; }

const char *BVSResource::BinaryOperation(BVSContextServices *, uint32_t, BVSObject *) {
  return kNoArithmetic;
}

const char *BVSResource::Compare(BVSContextServices *, int32_t *, uint32_t, BVSObject *) {
  return kNoComparison;
}

BVSObject *BVSResource::GetElementAt(int32_t elementIndex) {
  return elementIndex == -1 ? &attachment_ : nullptr;
}

// The held object links its own children before it is placed under attachment_, which is then
// placed under this object at -1, the index GetElementAt answers to.
void BVSResource::LinkChildren() {
  if (BVSObject *held = attachment_.GetHeld()) {
    held->LinkChildren();
    held->SetParent(&attachment_, -1);
  }
  attachment_.SetParent(this, -1);
}

void BVSResource::NotifyReferences(BVSContextServices *context) {
  attachment_.NotifyReferences(context);
  BVSObject::NotifyReferences(context);
}

void BVSResource::Recycle(BVSContextServices *) { ReleaseMedia(); }

MovenaGL::MGLImageObject *BVSResource::GetImage() { return image_.get(); }

const char *BVSResource::OpenFile(const wchar_t *path, BVSContextServices *context) {
  if (path == nullptr || context == nullptr) return ResourceCode(3);
  BVSContext *execution = BVSFile::ExecutionContextOf(context);
  BSLFileObject *file = execution != nullptr ? execution->OpenFile(path, 18) : nullptr;
  if (file == nullptr) return ResourceCode(1);
  // The path may be this object's own name buffer, which a successful load empties.
  const EWideString name(path);
  // Points into the local name, so it has to be reset before this function returns.
  openingPath_ = name.GetText();
  const char *result = OpenImageFile(file);
  openingPath_ = nullptr;
  // Set after the load because OpenImageFile empties fileName_ through ReleaseMedia. After a
  // failed load the old image and its name both stay.
  if (result == nullptr) fileName_ = name;
  delete file;
  return result;
}

// Decodes into locals and replaces the current media only on success. The caller keeps file, since
// everything here works on a duplicate; the name is left empty for OpenFile to fill.
const char *BVSResource::OpenImageFile(BSLFileObject *file) {
  if (file == nullptr) return ResourceCode(1);
  BSLFileObject *copy = file->Duplicate();
  if (copy == nullptr) return ResourceCode(1);
  // From here the stream owns copy; only when the stream could not be allocated is copy deleted by
  // hand.
  std::shared_ptr<SBSLFileInterface> source(new (std::nothrow) SBSLFileInterface(copy, true));
  if (source == nullptr) {
    delete copy;
    return ResourceCode(1);
  }
  // Declared after source so that on failure the image is destroyed before the stream it was
  // reading.
  auto image = std::make_shared<MovenaGL::MGLImage>();
  if (image->ReadImage(source.get(), nullptr, 0) != 0) {
    // The answer is only 1: the log says why.
    kestrin::platform::sdl::LogMessage(3, "RuxalTez", "Cannot load the image %ls: no image decoder reads its data",
                                       openingPath_ != nullptr ? openingPath_ : L"(file object)");
    return ResourceCode(1);
  }
  ReleaseMedia();
  // The stream is kept beside the image for as long as the image lives, because ReadImage received
  // it without ownership.
  image_ = std::move(image);
  imageSource_ = std::move(source);
  return nullptr;
}

const char *BVSResource::LoadSound(const wchar_t *path, uint32_t loadOption,
                                   BVSContextServices *context) {
  if (path == nullptr || context == nullptr) return ResourceCode(3);
  auto player = std::make_shared<MovenaGL::MGLAudioPlayer>();
  // Opened before anything is released, so a missing or unreadable file leaves the current sound
  // in place.
  if (player->Open(path, 0, FileOpenerOf(context)) != 0) return ResourceCode(1);
  // Copied first because path may point into fileName_, which ReleaseMedia empties.
  const EWideString name(path);
  ReleaseMedia();
  {
    std::lock_guard<std::mutex> hold(mediaMutex_);
    player_ = std::move(player);
  }
  fileName_ = name;
  loadOption_ = loadOption;
  // The channel volumes outlive ReleaseMedia, so a volume set earlier, even with no sound loaded,
  // reaches the new player here. A refusal is returned although the sound stays loaded.
  return ApplyVolume();
}

// Like LoadSound but from a duplicate of an open file; no path is known, so fileName_ stays empty.
const char *BVSResource::LoadSoundFile(BSLFileObject *file, uint32_t loadOption) {
  if (file == nullptr) return ResourceCode(1);
  BSLFileObject *copy = file->Duplicate();
  if (copy == nullptr) return ResourceCode(1);
  auto *stream = new (std::nothrow) SBSLFileInterface(copy, true);
  if (stream == nullptr) {
    delete copy;
    return ResourceCode(1);
  }
  auto player = std::make_shared<MovenaGL::MGLAudioPlayer>();
  if (player->Create(stream, true, 1) != 0) {
    // A refused stream stays the caller's.
    delete stream;
    return ResourceCode(1);
  }
  ReleaseMedia();
  {
    std::lock_guard<std::mutex> hold(mediaMutex_);
    player_ = std::move(player);
  }
  loadOption_ = loadOption;
  return ApplyVolume();
}

void BVSResource::StopEnvelopeLocked() {
  if (envelope_ != nullptr) envelope_->Stop();
}

// Resets everything except the two channel volumes. The envelope lock is released before the media
// lock is taken, so the two are not nested here. Callers must hold neither, as std::mutex is not
// recursive.
const char *BVSResource::ReleaseMedia() {
  {
    std::lock_guard<std::mutex> hold(envelopeMutex_);
    StopEnvelopeLocked();
  }
  // Takes the player out under the lock but destroys it after the lock is gone, so a slow teardown
  // does not hold up other threads waiting for mediaMutex_.
  std::shared_ptr<MovenaGL::MGLAudioPlayer> dropped;
  {
    std::lock_guard<std::mutex> hold(mediaMutex_);
    dropped = std::move(player_);
  }
  dropped.reset();
  image_.reset();
  imageSource_.reset();
  fileName_ = EWideString();
  attachment_.SetReference(nullptr, nullptr);
  // With no class set, SetTotalVolume passes this object over and the factor is 1.0 until the next
  // play.
  totalVolumeIndex_.store(kNoTotalVolume);
  loadOption_ = 0xFFFFFFFFu;
  loopStart_ = -1;
  startPosition_ = 0;
  endPosition_ = -1;
  loopMode_ = 2;
  restorePending_ = false;
  savedMediaKind_ = 0;
  linked_ = false;
  return nullptr;
}

float BVSResource::TotalVolumeFactor() const {
  const uint32_t index = totalVolumeIndex_.load();
  return index < kTotalVolumeClasses ? ResourceRegistryOf().totalVolumes[index].load() : 1.0f;
}

const char *BVSResource::ApplyVolumeLocked() {
  if (player_ == nullptr) return nullptr;
  const float factor = TotalVolumeFactor();
  // A left volume of 0.5 in a class whose total is 0.8 sends 0.4. The stored channel volumes stay
  // unscaled, so repeated calls do not compound the factor.
  const float volumes[2] = {volumeLeft_.load() * factor, volumeRight_.load() * factor};
  const int32_t result = player_->SetVolume(volumes, 2);
  return result == 0 ? nullptr : ResourceCode(result);
}

const char *BVSResource::ApplyVolume() {
  std::lock_guard<std::mutex> hold(mediaMutex_);
  return ApplyVolumeLocked();
}

// Both channels are stored and sent under one lock, so two concurrent calls cannot mix their
// pairs. Without a player the values are only kept and the result is success.
const char *BVSResource::SetVolume(float left, float right) {
  if (!IsValidResourceVolume(left) || !IsValidResourceVolume(right)) return ResourceCode(3);
  std::lock_guard<std::mutex> hold(mediaMutex_);
  volumeLeft_.exchange(left);
  volumeRight_.exchange(right);
  return ApplyVolumeLocked();
}

float BVSResource::GetTotalVolume(uint32_t index) {
  return index < kTotalVolumeClasses ? ResourceRegistryOf().totalVolumes[index].load() : 1.0f;
}

// Stores the total and sends it on to the Resources of that class. The registry mutex is held
// throughout, so none of them can leave the set during the walk.
const char *BVSResource::SetTotalVolume(uint32_t index, double volume, int32_t *integerResult) {
  *integerResult = 0;
  if (index >= kTotalVolumeClasses || !IsValidResourceVolume(volume)) return ResourceCode(3);
  ResourceRegistry &registry = ResourceRegistryOf();
  std::lock_guard<std::mutex> hold(registry.mutex);
  registry.totalVolumes[index].store(static_cast<float>(volume));
  for (BVSResource *resource : registry.members) {
    if (resource->totalVolumeIndex_.load() != index) continue;
    // ApplyVolume takes the Resource's mediaMutex_, so the caller must not hold one. The first
    // refusal ends the walk, with the new total already stored.
    if (resource->ApplyVolume() != nullptr) return ResourceCode(1);
  }
  return nullptr;
}

// Calls the player outside mediaMutex_, so a Stop that takes time does not block volume changes or
// queries; the copied pointer keeps the player alive meanwhile. Having no player counts as success
// here, unlike in Pause and Restart.
const char *BVSResource::Stop() {
  std::shared_ptr<MovenaGL::MGLAudioPlayer> player;
  {
    std::lock_guard<std::mutex> hold(mediaMutex_);
    player = player_;
  }
  if (player != nullptr && player->Stop() != 0) return ResourceCode(1);
  // Leaves the class only after a successful stop, so later changes of that total no longer touch
  // this Resource.
  totalVolumeIndex_.store(kNoTotalVolume);
  return nullptr;
}

const char *BVSResource::Pause() {
  std::lock_guard<std::mutex> hold(mediaMutex_);
  if (player_ == nullptr) return ResourceCode(1);
  return player_->Pause() == 0 ? nullptr : ResourceCode(1);
}

const char *BVSResource::Restart() {
  std::lock_guard<std::mutex> hold(mediaMutex_);
  if (player_ == nullptr) return ResourceCode(1);
  return player_->Restart() == 0 ? nullptr : ResourceCode(1);
}

bool BVSResource::IsPlaying() {
  std::lock_guard<std::mutex> hold(mediaMutex_);
  return player_ != nullptr && player_->IsPlaying();
}

// Works out the loop range from the argument and the loop marks stored in the file, then leaves
// the checks and the start to PlayFrom. Without an audio stream only the argument counts, and -1
// then plays once.
const char *BVSResource::Play(int32_t loopPosition, uint32_t totalVolumeIndex) {
  std::shared_ptr<MovenaGL::MGLAudioPlayer> player;
  {
    std::lock_guard<std::mutex> hold(mediaMutex_);
    player = player_;
  }
  if (player == nullptr) return ResourceCode(1);
  if (const char *stopped = Stop()) return stopped;
  bool loop = loopPosition >= 0;
  int32_t loopStart = loopPosition >= 0 ? loopPosition : 0;
  int32_t end = -1;
  if (MovenaGL::MGLAudioInputStream *stream = player->GetAudioStream()) {
    MovenaGL::MGLMediaOptionalInfo info;
    const bool read = stream->GetAudioOptinalInfo(info) == 0;
    // Handed back before the result is looked at, so a failed read does not keep the stream.
    player->ReleaseAudioStream(stream);
    bool fileHasLoopStart = false;
    int64_t fileLoopStart = 0, fileLoopEnd = -1;
    if (read) {
      if ((info.m_nFlags & MovenaGL::MGLMediaOptionalInfo::flagLoopStart) != 0) {
        fileHasLoopStart = true;
        fileLoopStart = info.m_nLoopStart;
      }
      if ((info.m_nFlags & MovenaGL::MGLMediaOptionalInfo::flagLoopEnd) != 0) fileLoopEnd = info.m_nLoopEnd;
    }
    // An explicit position overrides the file's loop start, but a loop end in the file still
    // applies. With marks 44100 and 88200, -1 loops from 44100 to 88200 and 1000 loops from 1000
    // to 88200.
    loop = loopPosition >= 0 || (loopPosition != -2 && fileHasLoopStart);
    loopStart = loopPosition >= 0 ? loopPosition : static_cast<int32_t>(fileLoopStart);
    end = fileLoopEnd >= 0 ? static_cast<int32_t>(fileLoopEnd) : -1;
  }
  return PlayFrom(0, end, loop, loopStart, totalVolumeIndex);
}

// Stops the sound, checks the range against its length, then sets loop, position, class and volume
// before starting. The range fields change only once the player has started.
const char *BVSResource::PlayFrom(uint32_t start, int32_t end, bool loop, int32_t loopStart,
                                  uint32_t totalVolumeIndex) {
  std::shared_ptr<MovenaGL::MGLAudioPlayer> player;
  {
    std::lock_guard<std::mutex> hold(mediaMutex_);
    player = player_;
  }
  if (player == nullptr) return ResourceCode(1);
  if (const char *stopped = Stop()) return stopped;
  const int64_t total = player->GetTotalLength();
  if (total <= 0) return ResourceCode(3);
  // -1 means the end of the sound. Other negative values turn into large unsigned ones, -2 into
  // 4294967294, and fail the check against the length below.
  const uint64_t endPosition = end == -1 ? static_cast<uint64_t>(total) : static_cast<uint32_t>(end);
  // -1 loops back to the start position: start 1000, end -1 and loopStart -1 on a sound of 100000
  // loop over 1000 to 100000.
  const uint64_t effectiveLoopStart =
      loopStart == -1 ? start : static_cast<uint64_t>(static_cast<uint32_t>(loopStart));
  if (endPosition <= start || endPosition > static_cast<uint64_t>(total) ||
      (loop && endPosition <= effectiveLoopStart)) {
    return ResourceCode(3);
  }
  // A single pass can only run to the end of the sound: end 50000 of 100000 without a loop is
  // answered as not supported.
  if (endPosition != static_cast<uint64_t>(total) && !loop) return ResourceCode(-1);
  if (loop && effectiveLoopStart != 0) {
    // A sound held whole in one buffer loops only from its start.
    auto *reader = BSLCast<MovenaGL::MGLAudioBufferReader>(player->GetInnerPlayer());
    if (reader != nullptr && reader->GetBufferLength() != 0) return ResourceCode(-1);
  }
  // A loop sets its range directly. For a single pass the range is first set to the whole sound
  // and looping is then switched off; a refusal of either call gives 1.
  if (loop) {
    if (player->SetLoop(true, static_cast<int64_t>(effectiveLoopStart), static_cast<int64_t>(endPosition)) != 0) {
      return ResourceCode(1);
    }
  } else if (player->SetLoop(true, 0, total) != 0 || player->SetLoop(false, -1, -1) != 0) {
    return ResourceCode(1);
  }
  player->SeekPosition(start);
  // Stored after Stop, which clears the class, and before ApplyVolume, which needs it for the
  // factor.
  totalVolumeIndex_.store(totalVolumeIndex);
  if (ApplyVolume() != nullptr) return ResourceCode(1);
  // Taken only now because Stop and ApplyVolume lock it themselves. player_ is tested again since
  // another thread may have released the media after the pointer was copied.
  std::lock_guard<std::mutex> hold(mediaMutex_);
  if (player_ == nullptr || player_->Play(0) != 0) return ResourceCode(1);
  startPosition_ = start;
  endPosition_ = end;
  loopStart_ = loopStart;
  loopMode_ = loop ? 1 : 0;
  return nullptr;
}

// Clones before releasing, so a source without sound leaves this object unchanged. The source's
// mutex is given up before this object's is taken, so two Resources attaching to each other cannot
// deadlock.
const char *BVSResource::AttachSound(BVSResource *source, BVSContextServices *context) {
  if (source == nullptr) return ResourceCode(3);
  // ReleaseMedia drops attachment_, which may already refer to source; this second reference holds
  // source across that.
  BVSReference keep(source);
  std::shared_ptr<MovenaGL::MGLAudioPlayer> clone;
  {
    std::lock_guard<std::mutex> hold(source->mediaMutex_);
    if (source->player_ == nullptr) return ResourceCode(3);
    clone = ClonePlayerOf(*source->player_);
  }
  if (clone == nullptr) return ResourceCode(1);
  ReleaseMedia();
  {
    std::lock_guard<std::mutex> hold(mediaMutex_);
    player_ = std::move(clone);
  }
  // Set after ReleaseMedia, which clears the attachment.
  attachment_.SetReference(source, context);
  return ApplyVolume();
}

const char *BVSResource::AttachSkinResource(BSLObject *item, const std::shared_ptr<void> &owner) {
  if (item == nullptr) return ResourceCode(-1);
  if (auto *image = BSLCast<MovenaGL::MGLImageObject>(item)) {
    ReleaseMedia();
    // Aliasing constructor: the pointer leads to the image while the reference count is owner's,
    // so the skin stays alive as long as this image is used and the image is never deleted on its
    // own.
    image_ = std::shared_ptr<MovenaGL::MGLImageObject>(owner, image);
    return nullptr;
  }
  if (auto *player = BSLCast<MovenaGL::MGLAudioPlayer>(item)) {
    ReleaseMedia();
    std::lock_guard<std::mutex> hold(mediaMutex_);
    player_ = ClonePlayerOf(*player);
    return nullptr;
  }
  return ResourceCode(-1);
}

const char *BVSResource::CreateInfoRecord(BVSContextServices *context, bool sound) {
  BVSContext *execution = BVSFile::ExecutionContextOf(context);
  // Reuses a temporary reference from the context if there is one and allocates otherwise, so the
  // script receives a null value instead of an error.
  auto pushNull = [&]() -> const char * {
    BVSObject *none = context->TakeTemporary(BVSKind::kReference);
    if (none == nullptr) none = new (std::nothrow) BVSReference();
    if (none == nullptr) return ResourceCode(1);
    context->PushObject(none);
    return nullptr;
  };
  auto makeRecord = [&](const wchar_t *name) -> BVSStructure * {
    if (execution != nullptr) return execution->CreateStructureOrEmpty(name);
    return new (std::nothrow) BVSStructure(name);
  };
  if (sound) {
    std::shared_ptr<MovenaGL::MGLAudioPlayer> player;
    {
      std::lock_guard<std::mutex> hold(mediaMutex_);
      player = player_;
    }
    if (player == nullptr) return pushNull();
    MovenaGL::MGLAudioInputStream *stream = player->GetAudioStream();
    if (stream == nullptr) return ResourceCode(1);
    MovenaGL::MGLSoundFormat format{};
    const bool formatRead = stream->GetAudioFormat(format) == 0;
    // Returned before the format result is examined, so both outcomes give the stream back. The
    // local player pointer keeps its owner alive until then.
    player->ReleaseAudioStream(stream);
    if (!formatRead) return ResourceCode(1);
    BVSStructure *record = makeRecord(L"SoundInfo");
    if (record == nullptr) return ResourceCode(1);
    // The length counts samples per channel, so 88200 samples of 16-bit stereo give 88200 * 2 * 16
    // / 8 = 352800 bytes.
    const int64_t total = player->GetTotalLength();
    record->SetMemberInteger(L"nSamplesPerSec", static_cast<int32_t>(format.frequency));
    record->SetMemberInteger(L"nChannelCount", static_cast<int32_t>(format.channels));
    record->SetMemberInteger(L"nBitsPerSample", static_cast<int32_t>(format.bitsPerSample));
    record->SetMemberInteger(
        L"nResourceBytes",
        static_cast<int32_t>(total * static_cast<int64_t>(format.channels) * format.bitsPerSample / 8));
    record->SetMemberInteger(L"nSampleCount", static_cast<int32_t>(total));
    record->SetMemberInteger(L"nRewoundPosition", 0);
    context->PushObject(record);
    return nullptr;
  }
  // Goes through the virtual GetImage, so a derived class reports the image it supplies rather
  // than image_.
  MovenaGL::MGLImageObject *image = GetImage();
  if (image == nullptr) return pushNull();
  MovenaGL::MGLImageBufferInfo info{};
  if (image->GetImageInfo(&info) != 0) return ResourceCode(1);
  BVSStructure *record = makeRecord(L"ImageInfo");
  if (record == nullptr) return ResourceCode(1);
  // A line pitch may be negative, and the byte count needs its size. Widening before the negation
  // keeps the smallest 32-bit value from overflowing. A pitch of -2560 with 480 lines and 2 frames
  // gives 2457600 bytes.
  const int64_t pitch = info.pitchLine < 0 ? -static_cast<int64_t>(info.pitchLine) : info.pitchLine;
  const uint32_t frames = image->GetFrameCount();
  record->SetMemberInteger(L"nFormatType", static_cast<int32_t>(info.format));
  record->SetMemberInteger(L"nImageWidth", static_cast<int32_t>(info.width));
  record->SetMemberInteger(L"nImageHeight", static_cast<int32_t>(info.height));
  record->SetMemberInteger(L"nBitsPerPixel", static_cast<int32_t>(info.depth));
  record->SetMemberInteger(L"nFrameCount", static_cast<int32_t>(frames));
  record->SetMemberInteger(L"xHotSpot", info.ptOriginX);
  record->SetMemberInteger(L"yHotSpot", info.ptOriginY);
  record->SetMemberInteger(L"nResourceBytes",
                           static_cast<int32_t>(pitch * static_cast<int64_t>(info.height) * frames));
  context->PushObject(record);
  return nullptr;
}
