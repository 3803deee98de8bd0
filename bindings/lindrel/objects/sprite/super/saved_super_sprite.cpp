// A SuperSprite in a saved script state: the sprite's record, then the effect record and the
// Resource it was given. Reading only keeps the record; the commit makes the effect again once
// the sprite's own image is back.
#include <cstring>

#include "base/bsl_file_object.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_draw_state.h"
#include "bindings/lindrel/objects/sprite/sprite_resource_arguments.h"
#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"
#include "bindings/lindrel/objects/sprite/super/bvs_super_sprite.h"

const char BVSSuperSprite::kSaveBeforeEffectCommit[] = "SuperSprite cannot save before effect restoration is committed";
const char BVSSuperSprite::kTileNoProvenance[] = "SuperSprite tile image has no restorable Resource provenance";
const char BVSSuperSprite::kEffectImageNotResource[] = "Saved SuperSprite effect image is not a Resource";

namespace BVSSpriteObjects {

// The struct is copied out as 33 words and each word is written low byte first, so the saved form
// does not depend on the host's byte order: 258 becomes 02 01 00 00.
void SuperEffectRecord::ToBytes(uint8_t out[kSavedSize]) const {
  uint32_t words[kWordCount];
  std::memcpy(words, this, kSavedSize);
  // Word 12 is the reserved member. It is zeroed here and again in FromBytes, so a stray value
  // neither reaches a save nor comes back from one.
  words[12] = 0;
  for (uint32_t i = 0; i < kWordCount; ++i) {
    for (int b = 0; b < 4; ++b) out[4 * i + b] = static_cast<uint8_t>(words[i] >> (8 * b));
  }
}

// Bytes past kSavedSize are ignored and absent ones count as zero. With length 6, word 0 is full,
// word 1 has its low two bytes and the rest stay 0.
SuperEffectRecord SuperEffectRecord::FromBytes(const uint8_t *bytes, size_t length) {
  uint32_t words[kWordCount] = {};
  for (size_t at = 0; at < length && at < kSavedSize; ++at) words[at / 4] |= uint32_t{bytes[at]} << (8 * (at % 4));
  words[12] = 0;
  SuperEffectRecord record;
  std::memcpy(&record, words, kSavedSize);
  return record;
}

}  // namespace BVSSpriteObjects

namespace {

using BVSSpriteObjects::SpriteSystemLockHold;
using BVSSpriteObjects::SuperEffectRecord;

const char *Code(int32_t code) { return BVSContext::ResultCode(code); }

}  // namespace

// The ownership chain runs from this sprite to effectImageRef to the held object, so the held
// object's parent is the reference and not the sprite.
void BVSSuperSprite::LinkChildren() {
  SpriteSystemLockHold hold;
  BVSSprite::LinkChildren();
  if (BVSObject *held = effectImageRef.GetHeld()) {
    held->LinkChildren();
    held->SetParent(&effectImageRef, -1);
  }
  effectImageRef.SetParent(this, -11);
}

void BVSSuperSprite::NotifyReferences(BVSContextServices *context) {
  SpriteSystemLockHold hold;
  effectImageRef.NotifyReferences(context);
  BVSSprite::NotifyReferences(context);
}

// Each refusal comes before the base class writes, so a sprite refused here adds nothing to the
// file. Deserialize reads in this same order.
const char *BVSSuperSprite::Serialize(BSLFileObject *file, BVSContextServices *context) {
  SpriteSystemLockHold hold;
  if (effectRestorePending) return kSaveBeforeEffectCommit;
  if (const char *refused = CheckRecord(effectRecord)) return refused;
  // A tile image can only be found again through the sprite's own Resource or its image source
  // reference; with neither, the save is refused.
  if (tileMode && BVSResource::GetImage() == nullptr && imageSourceRef.GetTarget() == nullptr) return kTileNoProvenance;
  if (const char *failed = BVSSprite::Serialize(file, context)) return failed;
  // The length, 132, fits in the low byte of the little-endian word.
  uint8_t length[4] = {SuperEffectRecord::kSavedSize, 0, 0, 0};
  uint8_t bytes[SuperEffectRecord::kSavedSize];
  effectRecord.ToBytes(bytes);
  if (file->Write(length, 4) != 4 || file->Write(bytes, sizeof bytes) != sizeof bytes) return Code(1);
  return effectImageRef.Serialize(file, context);
}

// The record and the pending flag are set only after every read has succeeded. On failure both
// keep their former values, though the base part may already have been replaced.
const char *BVSSuperSprite::Deserialize(BSLFileObject *file, BVSContextServices *context) {
  SpriteSystemLockHold hold;
  if (const char *failed = BVSSprite::Deserialize(file, context)) return failed;
  uint8_t word[4];
  if (file->Read(word, 4) != 4) return Code(1);
  const uint32_t length = word[0] | uint32_t{word[1]} << 8 | uint32_t{word[2]} << 16 | uint32_t{word[3]} << 24;
  // A shorter record is accepted and filled up with zeros; a longer one would overrun the buffer
  // below.
  if (length > SuperEffectRecord::kSavedSize) return Code(3);
  uint8_t bytes[SuperEffectRecord::kSavedSize] = {};
  if (length != 0 && file->Read(bytes, length) != length) return Code(1);
  const SuperEffectRecord record = SuperEffectRecord::FromBytes(bytes, length);
  if (const char *refused = CheckRecord(record)) return refused;
  if (const char *failed = effectImageRef.Deserialize(file, context)) return failed;
  effectRecord = record;
  effectRestorePending = true;
  return nullptr;
}

const char *BVSSuperSprite::ResolveLoadedReferences(BVSContextServices *context) {
  SpriteSystemLockHold hold;
  if (effectRestorePending && CurrentEffect() == nullptr) {
    // The base commit finds the effect in place and gives it the restored degree.
    CreateBlendEffect(effectRecord, CurrentBlendDegree());
  }
  if (const char *failed = BVSSprite::ResolveLoadedReferences(context)) return failed;
  if (!effectRestorePending) return nullptr;
  if (const char *failed = effectImageRef.ResolveLoadedReferences(context)) return failed;
  BVSObject *target = FollowReferences(effectImageRef.GetTarget());
  BVSResource *image = nullptr;
  // No target is a valid state, an effect without an image. Only a target that is not a Resource
  // is an error.
  if (target != nullptr) {
    image = BVSSpriteObjects::AsSpriteResource(target);
    if (image == nullptr) return kEffectImageNotResource;
  }
  // The copy keeps the argument independent of the effectRecord member while ApplyEffect works on
  // this object.
  const SuperEffectRecord record = effectRecord;
  return ApplyEffect(record, image, context);
}
