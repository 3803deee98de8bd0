/*
 * Wraps engine audio in two machine objects, one around a decoder and one around a player. Type
 * queries first try the object's own classes and then fall through to the wrapped engine object,
 * so a lookup by an engine class succeeds on the wrapper. The decoder object also keeps a growable
 * block of zero-ended UTF-16 texts, which it exposes as its memory segment. The player object
 * reads from a private file copy, so the player has to be gone, or reading something else, before
 * that copy is freed.
 */
#include "bindings/lindrel/natives/audio_objects.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/movenagl/audio/mgl_audio_decoding_player.h"
#include "system/file/s_file_interface.h"
#include "vm/machine/heap_access_scope.h"

const BSLClassRecord BVSMovena2::AudioDecoderObject::kClassRecord{
    "BVSMovena2::AudioDecoderObject", &BVSMovena2::BVSVolatileObject::kClassRecord, nullptr};
const BSLClassRecord BVSMovena2::AudioPlayerObject::kClassRecord{
    "BVSMovena2::AudioPlayerObject", &BVSMovena2::BVSVolatileObject::kClassRecord, nullptr};

namespace BVSMovena2 {

namespace {
// Room for `needed` bytes: the larger of 1.5 times the old room and the need, each rounded up
// to 8 bytes.
uint64_t AudioTextRoom(uint64_t capacity, uint64_t needed) {
  // With capacity 100 and needed 110, grown is 152 and exact is 112, so 152 wins. From an empty
  // block, grown is 0 and exact decides.
  const uint64_t grown = (capacity + capacity / 2 + 7) & ~uint64_t{7};
  const uint64_t exact = (needed + 7) & ~uint64_t{7};
  return std::max(grown, exact);
}
}  // namespace

// ---- decoder

const BSLClassRecord *AudioDecoderObject::GetRuntimeClass() const { return &kClassRecord; }
const char *AudioDecoderObject::GetClassName() const { return kClassRecord.name; }

bool AudioDecoderObject::IsKindOf(const BSLClassRecord *cls) const {
  if (cls == nullptr) return false;
  if (cls == &kClassRecord || BVSVolatileObject::IsKindOf(cls)) return true;
  // The comparison with this stops endless recursion when the decoder is this very object.
  return decoder_ != nullptr && static_cast<const BSLObject *>(decoder_) != this && decoder_->IsKindOf(cls);
}

void *AudioDecoderObject::DynamicCast(const BSLClassRecord *cls) {
  if (cls == nullptr) return nullptr;
  if (cls == &kClassRecord) return this;
  // The object's own bases win over the decoder's, so a class both share yields this object.
  if (void *own = BVSVolatileObject::DynamicCast(cls)) return own;
  return decoder_ != nullptr && static_cast<BSLObject *>(decoder_) != this ? decoder_->DynamicCast(cls) : nullptr;
}

AudioDecoderObject::~AudioDecoderObject() { SetDecoder(nullptr, false); }

void AudioDecoderObject::SetDecoder(MovenaGL::MGLAudioDecoderInterface *decoder, bool owns) {
  // Setting the same pointer again deletes nothing and just changes who owns it. A null decoder is
  // never marked as owned.
  if (ownsDecoder_ && decoder_ != decoder) delete decoder_;
  decoder_ = decoder;
  ownsDecoder_ = decoder != nullptr && owns;
}

SegmentDescriptor *AudioDecoderObject::GetMemoryBlock(SegmentDescriptor &descriptor) {
  // Tests the room, not the used bytes: after ClearTexts the segment still exists with length 0,
  // while before the first append there is none.
  if (texts_.empty()) return nullptr;
  descriptor.base = 0;
  descriptor.length = used_;
  descriptor.host = texts_.data();
  return &descriptor;
}

int64_t AudioDecoderObject::AppendText(const std::u16string &text) {
  const uint64_t bytes = 2 * (uint64_t{text.size()} + 1);
  const uint64_t needed = uint64_t{used_} + bytes;
  // This limit keeps used_ within 32 bits. Growth starts from less than this, so 1.5 times the
  // room also fits the 32-bit TextRoom.
  if (needed > 0x7FFFFFF8u) return -1;
  if (needed > texts_.size()) {
    // The block is this object's segment, which other processors may hold translated: it
    // moves with every processor paused, so each translates it afresh.
    HeapAccessScope access;
    try {
      texts_.resize(AudioTextRoom(texts_.size(), needed), 0);
    } catch (const std::bad_alloc &) {
      // A failed resize leaves the old block and used_ as they were, so earlier offsets stay
      // valid.
      return -1;
    }
  }
  // Texts lie back to back: "ab" goes to offset 0 and takes 6 bytes, so a following "c" gets
  // offset 6 and used_ becomes 10.
  const uint32_t offset = used_;
  std::memcpy(texts_.data() + offset, text.data(), 2 * text.size());
  // The end unit is written explicitly because room reused after ClearTexts still holds old bytes.
  std::memset(texts_.data() + offset + 2 * text.size(), 0, 2);
  used_ = static_cast<uint32_t>(needed);
  return offset;
}

// ---- player

const BSLClassRecord *AudioPlayerObject::GetRuntimeClass() const { return &kClassRecord; }
const char *AudioPlayerObject::GetClassName() const { return kClassRecord.name; }

bool AudioPlayerObject::IsKindOf(const BSLClassRecord *cls) const {
  if (cls == nullptr) return false;
  // GetRuntimeClass is virtual, so a derived object also matches its own record here without
  // overriding this method.
  if (cls == GetRuntimeClass() || cls == &kClassRecord || BVSVolatileObject::IsKindOf(cls)) return true;
  const BSLObject *player = player_.get();
  return player != nullptr && player != this && player->IsKindOf(cls);
}

void *AudioPlayerObject::DynamicCast(const BSLClassRecord *cls) {
  if (cls == nullptr) return nullptr;
  if (cls == GetRuntimeClass() || cls == &kClassRecord) return this;
  if (void *own = BVSVolatileObject::DynamicCast(cls)) return own;
  BSLObject *player = player_.get();
  return player != nullptr && player != this ? player->DynamicCast(cls) : nullptr;
}

// Members are destroyed in reverse order, which would free file_ before player_; dropping them
// here first keeps the file alive for as long as the player.
AudioPlayerObject::~AudioPlayerObject() { DropPlayer(); }

void AudioPlayerObject::Discard() {
  if (owner_.LetGo()) delete this;
}

void AudioPlayerObject::DropPlayer() {
  player_.reset();
  file_.reset();
}

void AudioPlayerObject::ReleaseResources(VirtualMachine *machine, ProcessorContext *context) {
  // With a native or a notification still running on the player (on another thread), the stop
  // comes with the end the last hold gives, rather than race that call or wait for it.
  if (player_ != nullptr && !owner_.IsHeld()) player_->Stop();
  BVSVolatileObject::ReleaseResources(machine, context);
}

MovenaGL::MGLAudioPlayerInterface *AudioPlayerObject::NewPlayer() { return new MovenaGL::MGLAudioDecodingPlayer; }

int32_t AudioPlayerObject::Open(const wchar_t *path, int64_t flags, SSystem::SEnvironmentInterface *environment) {
  if (player_ != nullptr) {
    // An existing player is tried first. If it refuses, it is dropped and a new one gets a single
    // attempt, whose status is the one returned; after a failure the object has no player.
    if (player_->Open(path, flags, environment) == 0) {
      file_.reset();
      return 0;
    }
    DropPlayer();
  }
  player_.reset(NewPlayer());
  const int32_t status = player_->Open(path, flags, environment);
  if (status != 0) DropPlayer();
  return status;
}

int32_t AudioPlayerObject::Create(SSystem::SFileInterface *file, int64_t flags) {
  if (file == nullptr) return 1;
  std::unique_ptr<SSystem::SFileInterface> copy(DuplicateAtPosition(file));
  if (copy == nullptr) return 1;
  // Remembered because a failed first attempt may move the copy's position; the second attempt
  // must start from the same place.
  const uint64_t position = copy->GetPosition();
  // The player takes the next sound itself, keeping what the script set on it; it lets go of
  // the copy it read before it reads the new one.
  if (player_ != nullptr) {
    if (player_->Create(copy.get(), false, flags) == 0) {
      // The assignment frees the previous copy, so it waits until the player has accepted the new
      // one.
      file_ = std::move(copy);
      return 0;
    }
    DropPlayer();
    copy->Seek(static_cast<int64_t>(position), SSystem::SeekBegin);
  }
  player_.reset(NewPlayer());
  const int32_t status = player_->Create(copy.get(), false, flags);
  if (status != 0) {
    // The player goes before the local copy is destroyed on return, as it may still refer to it.
    DropPlayer();
    return status;
  }
  file_ = std::move(copy);
  return 0;
}

AudioPlayerObject *AudioPlayerObject::ClonePlayer() {
  auto *clone = new AudioPlayerObject(typeName_);
  if (player_ != nullptr) clone->player_.reset(player_->ClonePlayer());
  return clone;
}

// Leaves player_ and file_ in place, so a later Open or Create can reuse the player.
int32_t AudioPlayerObject::Close() { return player_ != nullptr ? player_->Close() : 0; }

SSystem::SFileInterface *DuplicateAtPosition(SSystem::SFileInterface *file) {
  SSystem::SFileInterface *copy = file->Duplicate();
  if (copy != nullptr) copy->Seek(static_cast<int64_t>(file->GetPosition()), SSystem::SeekBegin);
  return copy;
}

}  // namespace BVSMovena2
