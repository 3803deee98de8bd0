// A Resource in a saved script state: where its media came from (a file name or the Resource
// whose sound it shares), its playback and its volumes; never pixels or samples. Restoring
// reopens the media by name, and the link step after the whole state was read re-attaches
// shared sounds and resumes playback.
#include <cmath>
#include <cstring>
#include <vector>

#include "base/bsl_file_object.h"
#include "base/e_memory_file.h"
#include "common/movenagl/audio/mgl_audio_player.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "bindings/lindrel/objects/resources/bvs_resource.h"
#include "bindings/lindrel/objects/resources/legacy_volume_envelope.h"

// These texts are failure results in themselves: the methods below return a pointer to one of them
// or to a context result text, and a null return means success.
const char BVSResource::kAnonymousMedia[] =
    "Resource cannot save anonymous or generated media without a restorable source";
const char BVSResource::kRestoreNotCommitted[] =
    "Resource cannot save before its loaded references and playback have been committed";
const char BVSResource::kMidiNotRestorable[] = "Saved Resource MIDI has no Android playback backend";
const char BVSResource::kImageWithoutName[] = "Saved Resource image has no restorable filename";
const char BVSResource::kAttachmentCycle[] =
    "Saved Resource attachments form a cycle without a media source";
const char BVSResource::kAttachmentConflict[] = "Saved Resource attachment conflicts with its media type";
const char BVSResource::kSoundNotRestorable[] =
    "Saved Resource sound has neither a reopenable file nor a resolved attachment";

namespace {

// The 36-byte record, little-endian.
struct SavedResourceRecord {
  uint8_t mediaKind;
  uint8_t zero[3];
  int32_t totalVolumeIndex;
  uint32_t loadOption;
  int32_t loopStart;
  uint32_t startPosition;
  int32_t endPosition;
  uint32_t loopMode;
  float volumeLeft;
  float volumeRight;
};
// EncodeSavedResource and DecodeSavedResource write these same offsets as plain numbers, so the
// asserts make a moved or resized field stop the build before struct and byte layout drift apart.
static_assert(sizeof(SavedResourceRecord) == 36);
static_assert(offsetof(SavedResourceRecord, totalVolumeIndex) == 4);
static_assert(offsetof(SavedResourceRecord, loadOption) == 8);
static_assert(offsetof(SavedResourceRecord, loopStart) == 12);
static_assert(offsetof(SavedResourceRecord, startPosition) == 16);
static_assert(offsetof(SavedResourceRecord, endPosition) == 20);
static_assert(offsetof(SavedResourceRecord, loopMode) == 24);
static_assert(offsetof(SavedResourceRecord, volumeLeft) == 28);
static_assert(offsetof(SavedResourceRecord, volumeRight) == 32);

// Shifting puts the low byte first whatever the byte order of the machine: 0x01020304 at offset 4
// fills bytes 4 to 7 with 04 03 02 01.
void PutSavedWord(uint8_t *bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetSavedWord(const uint8_t *bytes, size_t offset) {
  uint32_t value = 0;
  // The byte is widened to unsigned before the shift; as a promoted int, 0x80 or more shifted by
  // 24 would run into the sign bit.
  for (int i = 0; i < 4; ++i) value |= uint32_t{bytes[offset + i]} << (8 * i);
  return value;
}

// Copies the bit pattern, so 1.0f travels as 0x3F800000 and comes back exactly; a numeric cast
// would turn 0.5f into 0.
uint32_t SavedFloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return bits;
}

float SavedBitsFloat(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

void EncodeSavedResource(const SavedResourceRecord &record, uint8_t (&bytes)[36]) {
  // No field write below covers bytes 1 to 3, so clearing the buffer is what makes them zero.
  std::memset(bytes, 0, sizeof bytes);
  bytes[0] = record.mediaKind;
  PutSavedWord(bytes, 4, static_cast<uint32_t>(record.totalVolumeIndex));
  PutSavedWord(bytes, 8, record.loadOption);
  PutSavedWord(bytes, 12, static_cast<uint32_t>(record.loopStart));
  PutSavedWord(bytes, 16, record.startPosition);
  PutSavedWord(bytes, 20, static_cast<uint32_t>(record.endPosition));
  PutSavedWord(bytes, 24, record.loopMode);
  PutSavedWord(bytes, 28, SavedFloatBits(record.volumeLeft));
  PutSavedWord(bytes, 32, SavedFloatBits(record.volumeRight));
}

// Decodes without judging: the range checks are in Deserialize, and bytes 1 to 3 are ignored.
SavedResourceRecord DecodeSavedResource(const uint8_t (&bytes)[36]) {
  SavedResourceRecord record{};
  record.mediaKind = bytes[0];
  record.totalVolumeIndex = static_cast<int32_t>(GetSavedWord(bytes, 4));
  record.loadOption = GetSavedWord(bytes, 8);
  record.loopStart = static_cast<int32_t>(GetSavedWord(bytes, 12));
  record.startPosition = GetSavedWord(bytes, 16);
  record.endPosition = static_cast<int32_t>(GetSavedWord(bytes, 20));
  record.loopMode = GetSavedWord(bytes, 24);
  record.volumeLeft = SavedBitsFloat(GetSavedWord(bytes, 28));
  record.volumeRight = SavedBitsFloat(GetSavedWord(bytes, 32));
  return record;
}

// NaN and infinity fail the first test. There is no upper limit, so 1.5 is accepted.
bool IsSavedVolume(float value) { return std::isfinite(value) && !(value < 0.0f); }

const char *SavingCode(int32_t code) { return BVSContext::ResultCode(code); }

// Attachments are linked recursively; a chain longer than this is treated as a cycle.
constexpr int kSavedAttachmentDepth = 256;
// Counts the nested ResolveLoadedReferences calls of one thread over all resources, so loads on
// different threads do not add up.
thread_local int t_savedAttachmentDepth = 0;

}  // namespace

// Writes the 36-byte record, then the file name, then the attachment reference; Deserialize reads
// them in that order. The checks that can refuse the resource all come before the first write.
const char *BVSResource::Serialize(BSLFileObject *file, BVSContextServices *context) {
  std::shared_ptr<MovenaGL::MGLAudioPlayer> player;
  {
    std::lock_guard<std::mutex> hold(mediaMutex_);
    // The copy keeps the player alive for GetPosition below, after the lock has been released.
    player = player_;
  }
  const bool named = fileName_.GetLength() != 0;
  SavedResourceRecord record{};
  // An image decides the kind even when a player exists too. With neither, the kind stays 0.
  if (image_ != nullptr) {
    if (!named) return kAnonymousMedia;
    record.mediaKind = 1;
  } else if (player != nullptr) {
    // A sound without a name is still restorable when it is attached, because the link step can
    // take the sound from the target.
    if (!named && attachment_.GetTarget() == nullptr) return kAnonymousMedia;
    record.mediaKind = 2;
  }
  // Between Deserialize and ResolveLoadedReferences an attached sound is not joined and playback
  // has not resumed, so the state is not yet one worth saving.
  if (restorePending_) return kRestoreNotCommitted;
  {
    // Both locks are held together, curve first and media second; code taking them in the opposite
    // order could deadlock with a save.
    std::lock_guard<std::mutex> curve(envelopeMutex_);
    std::lock_guard<std::mutex> media(mediaMutex_);
    record.volumeLeft = volumeLeft_.load();
    record.volumeRight = volumeRight_.load();
    // A running curve is saved at the volume it is heading for.
    if (envelope_ != nullptr && envelope_->IsRunning() && !envelope_->GetPoints().empty()) {
      // A fade from 1.0 to 0.0 caught halfway is saved as 0.0, and the restored sound starts there
      // without a curve.
      record.volumeLeft = envelope_->GetPoints().back().left;
      record.volumeRight = envelope_->GetPoints().back().right;
    }
  }
  record.totalVolumeIndex = -1;
  record.startPosition = startPosition_;
  const uint32_t index = totalVolumeIndex_.load();
  if (index != kNoTotalVolume) {
    // A sound that has a volume class but is not playing at this moment is saved as -1, so the
    // link step will not start it.
    record.totalVolumeIndex = IsPlaying() ? static_cast<int32_t>(index) : -1;
    // A sound that does not loop resumes where it had got to, while a looping one keeps its
    // configured start position.
    if (player != nullptr && loopMode_ == 0) {
      const int64_t position = player->GetPosition();
      // The record has 32 unsigned bits for the position: 4294967295 still fits, and one more
      // fails the save instead of wrapping to 0.
      if (position < 0 || position > 0xFFFFFFFFll) return SavingCode(-1);
      record.startPosition = static_cast<uint32_t>(position);
    }
  }
  record.loadOption = loadOption_;
  record.loopStart = loopStart_;
  record.endPosition = endPosition_;
  record.loopMode = loopMode_;
  // The attachment is written into memory first: a target outside every storage area fails
  // the save before anything reaches the stream.
  EMemoryFile attachment;
  if (attachment.SetBufferLength(256) != 0) return SavingCode(1);
  if (const char *failure = attachment_.Serialize(&attachment, context)) return failure;
  uint8_t bytes[36];
  EncodeSavedResource(record, bytes);
  // From here on a failure can leave part of the resource in the stream.
  if (file->Write(bytes, sizeof bytes) != sizeof bytes) return SavingCode(1);
  if (!file->WriteWideString(fileName_)) return SavingCode(1);
  const uint64_t length = attachment.GetLength();
  std::vector<uint8_t> staged(length);
  // Writing left the memory file at its end, so it is rewound before being copied out.
  attachment.Seek(0, 0);
  if (attachment.Read(staged.data(), length) != length) return SavingCode(1);
  if (file->Write(staged.data(), length) != length) return SavingCode(1);
  return nullptr;
}

// Does the first half of a restore: it reads and checks the data, reopens named media and stores
// the playback values. Nothing is played yet; restorePending_ tells ResolveLoadedReferences to
// finish the work.
const char *BVSResource::Deserialize(BSLFileObject *file, BVSContextServices *context) {
  uint8_t bytes[36];
  if (file->Read(bytes, sizeof bytes) != sizeof bytes) return SavingCode(1);
  const SavedResourceRecord record = DecodeSavedResource(bytes);
  // Kinds 0 to 3 and loop modes 0 to 2 pass, and -1 is a valid volume index. The playback
  // positions are not checked here.
  if (record.mediaKind > 3 || record.totalVolumeIndex < -1 ||
      record.totalVolumeIndex >= static_cast<int32_t>(kTotalVolumeClasses) || record.loopMode > 2 ||
      !IsSavedVolume(record.volumeLeft) || !IsSavedVolume(record.volumeRight)) {
    return SavingCode(3);
  }
  // Kind 3 passes the range check so that it can be refused with its own message.
  if (record.mediaKind == 3) return kMidiNotRestorable;
  EWideString name;
  if (!file->ReadWideString(name)) return SavingCode(1);
  const bool named = name.GetLength() != 0;
  // An image needs a name and an empty resource must not have one. A nameless sound goes on, since
  // its attachment may supply it.
  if ((record.mediaKind == 1 && !named) || (record.mediaKind == 0 && named)) return kImageWithoutName;
  // The refusals above leave the present media in place; from here on it is gone even if the new
  // media fails to open.
  ReleaseMedia();
  if (named) {
    const char *opened = record.mediaKind == 1 ? OpenFile(name.GetText(), context)
                                               : LoadSound(name.GetText(), record.loadOption, context);
    if (opened != nullptr) return opened;
  }
  if (const char *failure = attachment_.Deserialize(file, context)) return failure;
  // Stored after the media was opened, so the saved values replace whatever opening left in these
  // fields.
  loadOption_ = record.loadOption;
  loopStart_ = record.loopStart;
  startPosition_ = record.startPosition;
  endPosition_ = record.endPosition;
  loopMode_ = record.loopMode;
  totalVolumeIndex_.store(static_cast<uint32_t>(record.totalVolumeIndex));
  if (const char *failure = SetVolume(record.volumeLeft, record.volumeRight)) return failure;
  savedMediaKind_ = record.mediaKind;
  restorePending_ = true;
  return nullptr;
}

// Links the target before this resource, so the sound to share exists. With A attached to B and B
// to C, a call on A first finishes C, then B, then A; their own later calls return at once through
// linked_.
const char *BVSResource::ResolveLoadedReferences(BVSContextServices *context) {
  if (linked_) return nullptr;
  // Meeting a resource whose linking_ is still set means the chain has come back to it, as in A to
  // B to A. The depth limit stops the 257th nested call.
  if (linking_ || t_savedAttachmentDepth >= kSavedAttachmentDepth) return kAttachmentCycle;
  struct LinkingGuard {
    bool &flag;
    explicit LinkingGuard(bool &f) : flag(f) {
      flag = true;
      ++t_savedAttachmentDepth;
    }
    // Runs on every return path, so a failed link does not leave the resource looking as if it
    // were part of a cycle.
    ~LinkingGuard() {
      flag = false;
      --t_savedAttachmentDepth;
    }
  } guard(linking_);
  if (const char *failure = attachment_.ResolveLoadedReferences(context)) return failure;
  if (!restorePending_) return nullptr;
  // AttachSound works on this same object, so the saved values are copied first and written back
  // after it.
  const uint32_t index = totalVolumeIndex_.load();
  const uint32_t kind = savedMediaKind_;
  const int32_t loopStart = loopStart_, end = endPosition_;
  const uint32_t start = startPosition_, loopMode = loopMode_;
  auto holdsSound = [this] {
    std::lock_guard<std::mutex> hold(mediaMutex_);
    return player_ != nullptr;
  };
  auto *source = BSLCast<BVSResource>(FollowReferences(attachment_.GetTarget()));
  if (source != nullptr) {
    if (kind != 2) return kAttachmentConflict;
    // A source that is itself being linked is entered on purpose: its own check then returns the
    // cycle message.
    if (source->restorePending_ || source->linking_) {
      if (const char *failure = source->ResolveLoadedReferences(context)) return failure;
    }
    if (const char *failure = AttachSound(source, context)) return failure;
    totalVolumeIndex_.store(index);
    loopStart_ = loopStart;
    endPosition_ = end;
    startPosition_ = start;
    loopMode_ = loopMode;
    // Still pending until playback has resumed, so a failure below keeps Serialize refusing.
    restorePending_ = true;
    savedMediaKind_ = 2;
    if (!holdsSound()) return kSoundNotRestorable;
  } else if (kind == 2 && !holdsSound()) {
    return kSoundNotRestorable;
  }
  // Resumes looping sounds of any volume class but other sounds only in class 0: loop mode 0 with
  // index 2 stays silent, and with index 0 it plays on from the saved position.
  if (index != kNoTotalVolume && (loopMode != 0 || index == 0)) {
    if (const char *failure = PlayFrom(start, end, loopMode != 0, loopStart, index)) return failure;
  }
  restorePending_ = false;
  linked_ = true;
  return nullptr;
}
