// A mimic sprite copied, assigned, saved and restored. The player lives in the runtime and is
// never saved: the record holds what reopens it (path, device reference, transform, timelines,
// physics settings), and the commit after a load reopens the player and brings it back.
//
// Record, after the Sprite's own and the device reference's: width, height, scale, x, y;
// extended: reserved 0, physics animation, physics weight; path; extended: default timeline;
// current timeline; queued label count and labels. The record names no form of its own: the
// running game's declaration of MimicSprite decides it, for writing and reading alike.
#include <atomic>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <utility>
#include <exception>
#include <memory>

#include "base/bsl_file_object.h"
#include "base/e_wide_string.h"
#include "bindings/lindrel/objects/motion/bvs_mimic_device.h"
#include "bindings/lindrel/objects/motion/bvs_mimic_sprite.h"
#include "bindings/lindrel/objects/motion/legacy_motion_service.h"
#include "bindings/lindrel/objects/motion/mimic_sprite_call.h"
#include "bindings/lindrel/objects/motion/motion_text.h"
#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "motion/runtime/kestrin_motion.h"

using BVSSpriteObjects::SpriteSystemLockHold;

namespace {

// Our builds of 2026 began an extended record with this word (larger than any screen side, so
// no width reads as it): such saves still read as the extended form.
constexpr uint32_t kEarlierExtendedMarker = 0x3258494Du;  // "MIX2"

const char *Code(int32_t code) { return BVSContext::ResultCode(code); }

// Writes the record's fields and keeps the first failure in result. After a failure later calls
// write nothing, so Serialize can list its fields in a row and check once at the end.
struct RecordWriter {
  BSLFileObject *file;
  const char *result = nullptr;

  void Bytes(const void *data, size_t n) {
    if (result == nullptr && file->Write(data, n) != n) result = Code(1);
  }
  void U32(uint32_t v) {
    // Split by shifts, so the low byte comes first whatever the machine's byte order.
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    Bytes(b, 4);
  }
  void F32(float v) {
    uint32_t bits;
    // The bit pattern is copied, not the value converted: 1.0f is 0x3F800000 and is stored as 00
    // 00 80 3F.
    std::memcpy(&bits, &v, 4);
    U32(bits);
  }
  void F64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    // Low half first, the order in which RecordReader::F64 puts it together.
    U32(uint32_t(bits));
    U32(uint32_t(bits >> 32));
  }
  void Text(const std::string &utf8) {
    // Text does not go through Bytes, so it has to check for an earlier failure itself.
    if (result != nullptr) return;
    const std::wstring wide = BVSMotionObjects::Utf8ToWide(utf8);
    if (!file->WriteWideString(EWideString(wide.c_str()))) result = Code(1);
  }
};

// Counterpart of RecordWriter with the same rule: the first failure stays in result and stops
// further reading. Numbers then come back as 0 and texts empty, so values may be used only once
// result has been checked.
struct RecordReader {
  BSLFileObject *file;
  const char *result = nullptr;

  uint64_t Left() {
    const uint64_t length = file->GetLargeLength();
    const uint64_t position = file->GetLargePosition();
    // A position at or past the end gives 0; a bare subtraction would wrap to a huge count.
    return position < length ? length - position : 0;
  }
  bool Bytes(void *data, size_t n) {
    if (result != nullptr) return false;
    if (file->Read(data, n) != n) result = Code(1);
    return result == nullptr;
  }
  uint32_t U32() {
    uint8_t b[4] = {};
    if (!Bytes(b, 4)) return 0;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  }
  float F32() {
    const uint32_t bits = U32();
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
  }
  double F64() {
    // Read in a statement of its own: the operands of | have no fixed order of evaluation, so two
    // U32 calls in one expression could swap the halves.
    const uint64_t low = U32();
    const uint64_t bits = low | uint64_t(U32()) << 32;
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
  }
  // A u32 count of UTF-16 units, then the units: too many units is invalid, more than the
  // stream holds or broken UTF-16 is a read failure.
  std::string Text() {
    const uint32_t count = U32();
    if (result != nullptr) return {};
    // Both limits are tested before memory is set aside, so a damaged count cannot ask for a huge
    // buffer.
    if (count > BVSMimicSprite::kMaxSavedUnits) {
      result = Code(3);
      return {};
    }
    // Widened to 64 bits first, because doubling a count such as 0x80000000 in 32 bits would give
    // 0.
    if (uint64_t(count) * 2 > Left()) {
      result = Code(1);
      return {};
    }
    std::u16string units(count, u'\0');
    std::vector<uint8_t> raw(size_t(count) * 2);
    if (!Bytes(raw.data(), raw.size())) return {};
    for (uint32_t i = 0; i < count; ++i) units[i] = char16_t(raw[2 * i] | (raw[2 * i + 1] << 8));
    std::string utf8;
    if (!BVSMotionObjects::Utf16ToUtf8(units, utf8)) result = Code(1);
    return utf8;
  }
  void Invalid() {
    // An earlier failure is kept, so a read error is not reported as an invalid value.
    if (result == nullptr) result = Code(3);
  }
};

bool FiniteFloat(float v) { return std::isfinite(v); }

// -1 leaves the choice to the class declaration, 0 forces the plain record, and a value above 0
// the extended one.
std::atomic<int> g_extended_for_testing{-1};

}  // namespace

void BVSMimicSprite::SetExtendedRecordForTesting(int mode) { g_extended_for_testing = mode; }

// Tells which record form is in use: extended if the image's MimicSprite class declares a member
// function DefaultTimeline. With no context, image or class it answers plain. Serialize and
// Deserialize both ask here, so they agree as long as the declaration is the same.
bool BVSMimicSprite::UsesExtendedRecord(BVSContextServices *context) {
  if (const int forced = g_extended_for_testing.load(); forced >= 0) return forced != 0;
  BVSExecutionImage *image = context != nullptr ? context->GetImage() : nullptr;
  BVSClassInfo *info = image != nullptr ? image->FindClassInfo(L"MimicSprite") : nullptr;
  if (info == nullptr) return false;
  for (uint32_t i = 0; i < info->MemberFunctions.GetLength(); ++i) {
    const BVSClassInfo::MemberFunction *function = info->MemberFunctions.GetAt(i);
    const wchar_t *name = function != nullptr ? function->Name.GetText() : nullptr;
    if (name != nullptr && std::wcscmp(name, L"DefaultTimeline") == 0) return true;
  }
  return false;
}

// Makes an independent sprite with its own runtime player, sharing the service and the project.
// The caller owns the result; nullptr means failure, and then nothing made on the way is kept.
// Assign builds on this to have the new player ready before it gives up the old one.
BVSObject *BVSMimicSprite::Duplicate() {
  SpriteSystemLockHold hold;
  // The copy's player is made on the main thread, the system lock given up meanwhile: the
  // sprite's end waits for it, as for every call of the sprite that waits there.
  MimicSpriteCall inFlight(*this);
  if (!inFlight.Admitted()) return nullptr;
  std::unique_ptr<BVSMimicSprite> copy(new (std::nothrow) BVSMimicSprite());
  if (copy == nullptr) return nullptr;
  copy->screenWidth = screenWidth;
  copy->screenHeight = screenHeight;
  copy->path = path;
  copy->scale = scale;
  copy->x = x;
  copy->y = y;
  copy->currentTimeline = currentTimeline;
  copy->defaultTimeline = defaultTimeline;
  copy->timelineQueue = timelineQueue;
  copy->physicsWeight = physicsWeight;
  copy->physicsAnimation = physicsAnimation;
  copy->advanceOnce = advanceOnce;
  // On failure the unique_ptr deletes the half-filled copy, which holds no player yet.
  if (copy->CopyFrom(this) != nullptr) return nullptr;
  // Without a player there is nothing to duplicate in the runtime, and the copy carries only the
  // saved state.
  if (!service || playerId == 0) return copy.release();
  const std::shared_ptr<LegacyMotionService> held = service;
  const double weight = physicsWeight;
  uint64_t twin = 0;
  try {
    twin = held->Call([&](KestrinMotionRuntime *rt) -> uint64_t {
      const uint64_t made = kestrin_motion_duplicate_player(rt, playerId);
      // The weight is set within the same runtime call, and if that is refused the new player is
      // destroyed there, so a nonzero result is a finished player.
      if (made != 0 && kestrin_motion_set_physics_weight(rt, made, weight) == 0) {
        kestrin_motion_destroy_player(rt, made);
        return 0;
      }
      return made;
    });
    if (twin == 0) return nullptr;
    // Original and copy will each unload the project in their own ReleaseMotionPlayer, so the copy
    // needs a hold of its own. If it gets none, the twin is destroyed by hand, since no sprite
    // owns it yet.
    if (!held->Retain(projectId)) {
      held->Call([&](KestrinMotionRuntime *rt) { return kestrin_motion_destroy_player(rt, twin); });
      return nullptr;
    }
  } catch (const std::exception &) {
    return nullptr;
  }
  // Handed over only once both the player and the hold on the project exist; on the earlier
  // returns the copy has nothing to release.
  copy->service = held;
  copy->projectId = projectId;
  copy->playerId = twin;
  copy->deviceRef.SetReference(deviceRef.GetTarget(), nullptr);
  copy->voiceRef.SetReference(voiceRef.GetTarget(), nullptr);
  copy->voiceVariable = voiceVariable;
  copy->voiceLevels = voiceLevels;
  copy->samplesPerLevel = samplesPerLevel;
  copy->voiceGain = voiceGain;
  copy->voiceActive = voiceActive;
  return copy.release();
}

// Moves player, project and state out of `from`, which is left without them. This sprite must have
// released its own player before, or the old ids would be overwritten and never given back; Assign
// calls ReleaseMedia for that.
void BVSMimicSprite::TakeOver(BVSMimicSprite &from, BVSContextServices *context) {
  screenWidth = from.screenWidth;
  screenHeight = from.screenHeight;
  path = std::move(from.path);
  scale = from.scale;
  x = from.x;
  y = from.y;
  service = std::move(from.service);
  // Zeroed in `from` so that its end does not unload the project or destroy the player now owned
  // here.
  projectId = std::exchange(from.projectId, 0);
  playerId = std::exchange(from.playerId, 0);
  deviceRef.SetReference(from.deviceRef.GetTarget(), context);
  voiceRef.SetReference(from.voiceRef.GetTarget(), context);
  voiceVariable = std::move(from.voiceVariable);
  voiceLevels = std::move(from.voiceLevels);
  samplesPerLevel = from.samplesPerLevel;
  voiceGain = from.voiceGain;
  voiceActive = from.voiceActive;
  currentTimeline = std::move(from.currentTimeline);
  timelineQueue = std::move(from.timelineQueue);
  defaultTimeline = std::move(from.defaultTimeline);
  physicsWeight = from.physicsWeight;
  physicsAnimation = from.physicsAnimation;
  advanceOnce = from.advanceOnce;
}

// Replaces this sprite by a duplicate of the source, in the order duplicate, release, copy the
// base part, take over. The temporary source is released only on success.
const char *BVSMimicSprite::Assign(BVSContextServices *context, BVSObject *source) {
  auto *other = BSLCast<BVSMimicSprite>(FollowReferences(source));
  if (other == nullptr) return kAssignRequires;
  // Assigning a sprite to itself changes nothing, so the costly duplicate and release are skipped.
  if (other == this) {
    if (context != nullptr) context->ReleaseTemporary(source);
    return nullptr;
  }
  SpriteSystemLockHold hold;
  // The new player is made first: a failure leaves this sprite as it was.
  std::unique_ptr<BVSMimicSprite> twin(static_cast<BVSMimicSprite *>(other->Duplicate()));
  if (twin == nullptr) return kDuplicationFailed;
  // Must come before TakeOver: it clears the path, timelines, voice and transform that TakeOver
  // then fills.
  ReleaseMedia();
  if (const char *failed = CopyFrom(twin.get())) return failed;
  TakeOver(*twin, context);
  if (context != nullptr) context->ReleaseTemporary(source);
  return nullptr;
}

void BVSMimicSprite::LinkChildren() {
  BVSSprite::LinkChildren();
  deviceRef.LinkChildren();
  deviceRef.SetParent(this, -11);
  voiceRef.LinkChildren();
  voiceRef.SetParent(this, -12);
}

void BVSMimicSprite::NotifyReferences(BVSContextServices *context) {
  SpriteSystemLockHold hold;
  voiceRef.NotifyReferences(context);
  deviceRef.NotifyReferences(context);
  BVSSprite::NotifyReferences(context);
}

// Writes the record in exactly the order Deserialize reads it; any change to the fields has to be
// made in both.
const char *BVSMimicSprite::Serialize(BSLFileObject *file, BVSContextServices *context) {
  SpriteSystemLockHold hold;
  // Between Deserialize and the commit the sprite has saved values but no restored player, so
  // saving is refused.
  if (restorationPending) return kSaveBeforeCommit;
  // Checked before the first byte is written, and against the same limit as the reader, so a queue
  // that was saved can be read back.
  if (timelineQueue.size() > kMaxQueuedLabels) return Code(3);
  TraceMotion("saving");
  // The frame image is made from the player: it is never part of the save.
  std::shared_ptr<MovenaGL::MGLImageObject> frame;
  if (playerId != 0) frame = std::move(image_);
  const char *base = BVSSprite::Serialize(file, context);
  // Put back before the base result is looked at, so a failed save does not cost the sprite its
  // frame.
  if (frame != nullptr) image_ = std::move(frame);
  if (base != nullptr) return base;
  RecordWriter out{file};
  // A failure of the device reference becomes the writer's result, which turns all the writes
  // below into no-ops.
  out.result = deviceRef.Serialize(file, context);
  const bool extended = UsesExtendedRecord(context);
  out.U32(screenWidth);
  out.U32(screenHeight);
  out.F32(scale);
  out.F32(x);
  out.F32(y);
  if (extended) {
    // The reserved word: Deserialize refuses a record in which it is not 0.
    out.U32(0);
    out.U32(physicsAnimation ? 1 : 0);
    out.F64(physicsWeight);
  }
  out.Text(BVSMotionObjects::WideToUtf8(path.c_str()));
  if (extended) out.Text(defaultTimeline);
  out.Text(currentTimeline);
  out.U32(uint32_t(timelineQueue.size()));
  for (const std::string &label : timelineQueue) out.Text(label);
  return out.result;
}

// Reads and checks the mimic part into locals and changes those fields only when all of it is
// valid. No player is opened here, as references are not resolved yet; restorationPending leaves
// that to ResolveLoadedReferences.
const char *BVSMimicSprite::Deserialize(BSLFileObject *file, BVSContextServices *context) {
  SpriteSystemLockHold hold;
  if (const char *base = BVSSprite::Deserialize(file, context)) return base;
  RecordReader in{file};
  in.result = deviceRef.Deserialize(file, context);
  uint32_t width = in.U32();
  const bool marked = in.result == nullptr && width == kEarlierExtendedMarker;
  // The marker stood in the place of the width, so the real width is the next word.
  if (marked) width = in.U32();
  // A marked record is read as extended even if the class does not declare DefaultTimeline.
  const bool extended = marked || UsesExtendedRecord(context);
  const uint32_t height = in.U32();
  const float savedScale = in.F32();
  if (in.result == nullptr && !FiniteFloat(savedScale)) in.Invalid();
  const float savedX = in.F32();
  if (in.result == nullptr && !FiniteFloat(savedX)) in.Invalid();
  const float savedY = in.F32();
  if (in.result == nullptr && !FiniteFloat(savedY)) in.Invalid();
  // Used for the plain record, which carries no physics settings; ReleaseMedia resets to the same
  // values.
  bool animation = true;
  double weight = 1.0;
  if (extended) {
    if (in.U32() != 0) in.Invalid();
    const uint32_t on = in.U32();
    if (on > 1) in.Invalid();
    animation = on != 0;
    weight = in.F64();
    // The weight must also fit a float: 1e300 is finite as a double but becomes infinite as a
    // float, and is refused.
    if (in.result == nullptr && (!std::isfinite(weight) || !std::isfinite(float(weight)))) in.Invalid();
  }
  const std::string savedPath = in.Text();
  const std::string savedDefault = extended ? in.Text() : std::string();
  const std::string savedCurrent = in.Text();
  const uint32_t count = in.U32();
  if (in.result == nullptr && count > kMaxQueuedLabels) in.Invalid();
  // Each label takes at least its four count bytes.
  if (in.result == nullptr && uint64_t(count) * 4 > in.Left()) in.result = Code(1);
  std::deque<std::string> queue;
  // Stops at the first bad label; the partly filled queue is a local and is dropped by the return
  // below.
  for (uint32_t i = 0; in.result == nullptr && i < count; ++i) queue.push_back(in.Text());
  if (in.result == nullptr && !ScreenSizeFits(width, height)) in.Invalid();
  if (in.result != nullptr) return in.result;
  screenWidth = width;
  screenHeight = height;
  scale = savedScale;
  x = savedX;
  y = savedY;
  path = BVSMotionObjects::Utf8ToWide(savedPath);
  currentTimeline = savedCurrent;
  timelineQueue = std::move(queue);
  defaultTimeline = savedDefault;
  physicsWeight = weight;
  physicsAnimation = animation;
  advanceOnce = !animation;
  restorationPending = true;
  return nullptr;
}

// The commit after a load: resolves the references, reopens the player and brings back its state.
// On every failure restorationPending stays set, so Serialize goes on refusing to save a sprite
// that is only half restored.
const char *BVSMimicSprite::ResolveLoadedReferences(BVSContextServices *context) {
  SpriteSystemLockHold hold;
  if (const char *failure = BVSSprite::ResolveLoadedReferences(context)) return failure;
  if (const char *failure = deviceRef.ResolveLoadedReferences(context)) return failure;
  if (const char *failure = voiceRef.ResolveLoadedReferences(context)) return failure;
  if (!restorationPending) return nullptr;
  // An empty path means no motion was loaded when the sprite was saved, so the restore is already
  // complete.
  if (path.empty()) {
    restorationPending = false;
    return nullptr;
  }
  auto *device = BSLCast<BVSMimicDevice>(FollowReferences(deviceRef.GetTarget()));
  if (device == nullptr) return kNoSavedDevice;
  // The device stays alive while the lock is dropped for the load.
  BVSReference keep(device);
  // Copies are needed: ReleaseMotionPlayer clears the path, and OpenPlayer resets scale, x and y.
  const std::wstring savedPath = path;
  const float savedScale = scale, savedX = x, savedY = y;
  ReleaseMotionPlayer();
  const int32_t opened = OpenPlayer(context, device, savedPath);
  if (opened != 0) {
    // The release dropped path and device; both are put back so the sprite still says what it was
    // meant to load. The device is looked up again because it may have gone during the load.
    path = savedPath;
    if (auto *still = BSLCast<BVSMimicDevice>(FollowReferences(keep.GetTarget()))) deviceRef.SetReference(still, context);
    return Code(opened);
  }
  scale = savedScale;
  x = savedX;
  y = savedY;
  const double weight = physicsWeight;
  const std::string current = currentTimeline;
  const std::string fallback = defaultTimeline;
  const bool skip = !physicsAnimation;
  const double s = scale, px = x, py = y;
  const bool ok = RunStep([&](KestrinMotionRuntime *rt, uint64_t player) {
    // Each step runs only if the one before succeeded. An empty label, or physics animation being
    // on, passes over its step without counting as a failure. The advance by 0.0 comes last, after
    // all settings are in place, and adds no time.
    return kestrin_motion_set_controller_scale(rt, player, s, 0, 0) != 0 &&
           kestrin_motion_set_controller_coordinate(rt, player, px, py, 0, 0) != 0 &&
           kestrin_motion_set_physics_weight(rt, player, weight) != 0 &&
           (current.empty() || kestrin_motion_play_timeline(rt, player, current.c_str(), 1) != 0) &&
           (fallback.empty() || kestrin_motion_play_timeline(rt, player, fallback.c_str(), 2) != 0) &&
           (!skip || kestrin_motion_skip_timeline(rt, player) != 0) &&
           kestrin_motion_advance_player(rt, player, 0.0) != 0;
  });
  if (!ok) return kNotReconstructed;
  TraceMotion("committed");
  restorationPending = false;
  // OpenPlayer has set this to true, so the value that belongs to the saved physics setting is
  // written again.
  advanceOnce = !physicsAnimation;
  return nullptr;
}
