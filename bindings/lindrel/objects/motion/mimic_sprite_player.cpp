// Loading and releasing a mimic sprite's player, and the voice that drives its mouth.
#include <chrono>
#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

#include "bindings/lindrel/objects/media/audio_pcm.h"
#include "bindings/lindrel/objects/motion/bvs_mimic_device.h"
#include "bindings/lindrel/objects/motion/bvs_mimic_sprite.h"
#include "bindings/lindrel/objects/motion/legacy_motion_service.h"
#include "bindings/lindrel/objects/motion/mimic_sprite_call.h"
#include "bindings/lindrel/objects/motion/motion_text.h"
#include "bindings/lindrel/objects/sprite/sprite_arguments.h"
#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"
#include "common/movenagl/audio/mgl_audio_player.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/strings/string_members.h"
#include "motion/runtime/kestrin_motion.h"
#include "system/platform/port_log.h"
#include "system/thread/system_locks.h"

using BVSSpriteObjects::SpriteSystemLockHold;

namespace {

// Capability bit OpenPlayer insists on: a service without it gets -1, before any project is
// loaded.
constexpr uint32_t kSharedRenderer = 0x10;

// Gives a project back when a load does not keep it; the runtime's refusal is not the caller's.
void UnloadQuietly(LegacyMotionService &service, uint64_t project) {
  try {
    service.Unload(project);
  } catch (const std::exception &e) {
    kestrin::platform::sdl::LogMessage(4, "KestrinVantle", "Motion project release: %s", e.what());
  }
}

}  // namespace

// One mouth level per window, 0 to 1: the mean absolute step between neighbouring samples, its
// fourth root, then a division by the largest level. Samples 16, 0, 1, 0 with a window of 2 give
// means 16 and 1, roots 2 and 1, and so levels 1.0 and 0.5. No whole sample or a zero window gives
// an empty list.
std::vector<double> AnalyzeVoiceLevels(const std::vector<uint8_t> &bytes, uint32_t window) {
  std::vector<double> levels;
  const size_t count = bytes.size() / 2;
  if (count == 0 || window == 0) return levels;
  levels.reserve((count + window - 1) / window);
  // Low byte first; the pass through int16_t brings the sign back, so bytes FF FF read as -1 and
  // not 65535.
  auto sample = [&](size_t i) { return double(int16_t(uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8)))); };
  // Carried from one window into the next, so a jump across a window border still counts. The very
  // first sample is measured against 0.
  double previous = 0.0;
  double largest = 0.0;
  for (size_t start = 0; start < count; start += window) {
    // The last window may be short, which is why the mean below divides by end - start and not by
    // window.
    const size_t end = std::min(count, start + window);
    double sum = 0.0;
    for (size_t i = start; i < end; ++i) {
      const double s = sample(i);
      sum += std::fabs(s - previous);
      previous = s;
    }
    const double level = std::pow(sum / double(end - start), 0.25);
    largest = std::max(largest, level);
    levels.push_back(level);
  }
  // Constant zero input leaves largest at 0; dividing then would turn the levels into NaN.
  if (largest > 0.0) {
    for (double &level : levels) level /= largest;
  }
  return levels;
}

// Returns 0 when the player is open, 1 when the load failed or was overtaken, -1 when the service
// lacks the needed capability. The sprite's present player and fields stay untouched until the new
// player exists and has passed the checks after the load. `wanted` must not refer to this sprite's
// own path, which ReleaseMotionPlayer empties before it is assigned.
int32_t BVSMimicSprite::OpenPlayer(BVSContextServices *context, BVSMimicDevice *device, const std::wstring &wanted) {
  const auto started = std::chrono::steady_clock::now();
  SpriteSystemLockHold hold;
  MimicSpriteCall inFlight(*this);
  if (!inFlight.Admitted()) return 1;
  // A counted reference of our own: the service outlives the load even if the device goes away
  // meanwhile.
  const std::shared_ptr<LegacyMotionService> shared = device->GetService();
  // The device may go while the lock is dropped: the reference lets go of it then.
  BVSReference keep(device);
  uint32_t caps = 0;
  try {
    caps = shared->Capabilities();
  } catch (const std::exception &e) {
    kestrin::platform::sdl::LogMessage(4, "KestrinVantle", "MimicSprite load: %s", e.what());
    return 1;
  }
  if ((caps & kSharedRenderer) == 0) return -1;
  // Marks this load as the newest. If load A takes 1 and load B takes 2 while A waits without the
  // lock, A finds 2 on its return and gives its results back.
  const uint64_t generation = ++loadGeneration;
  uint64_t project = 0;
  uint64_t player = 0;
  try {
    {
      // The inner block ends the drop, so the system lock is held again before the project is
      // looked at.
      BVSMotionObjects::SystemLockDrop drop;
      project = shared->Load(wanted.c_str());
    }
    if (project == 0) return 1;
    player = shared->Call([&](KestrinMotionRuntime *runtime) -> uint64_t {
      const uint64_t made = kestrin_motion_create_player(runtime, project);
      if (made == 0) {
        kestrin::platform::sdl::LogMessage(4, "KestrinVantle", "Motion create Player: %s",
                                           shared->LastError().c_str());
      }
      return made;
    });
  } catch (const std::exception &e) {
    // No return here: the project may already be loaded, and the check below gives it back because
    // player is still 0.
    kestrin::platform::sdl::LogMessage(4, "KestrinVantle", "MimicSprite load: %s", e.what());
  }
  // Looked up again through the reference, since the raw `device` pointer may no longer be valid
  // after the wait.
  auto *stillThere = BSLCast<BVSMimicDevice>(FollowReferences(keep.GetTarget()));
  if (player == 0 || generation != loadGeneration || stillThere == nullptr) {
    // A later load won, or the device went meanwhile: this one keeps nothing.
    if (player != 0) {
      // The player goes before the project it was made from, and a failure here must not keep the
      // project from being unloaded.
      try {
        shared->Call([&](KestrinMotionRuntime *runtime) { return kestrin_motion_destroy_player(runtime, player); });
      } catch (const std::exception &) {
      }
    }
    if (project != 0) UnloadQuietly(*shared, project);
    return 1;
  }
  // A load that started earlier and finished first gives way to this one.
  if (playerId != 0) ReleaseMotionPlayer();
  // Filled in only after the release above, which clears these same fields along with path and
  // deviceRef.
  service = shared;
  projectId = project;
  playerId = player;
  path = wanted;
  // A new player starts with a neutral transform; ResolveLoadedReferences writes the saved scale
  // and position back after this call.
  scale = 1.0f;
  x = 0.0f;
  y = 0.0f;
  advanceOnce = true;
  deviceRef.SetReference(stillThere, context);
  if (native()->IsVisible()) native()->PostUpdateToParent();
  const double elapsed =
      double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started).count()) /
      1000000.0;
  kestrin::platform::sdl::LogMessage(2, "KestrinVantle", "MimicSprite loaded real Player from KVA: %s; load_total_ms=%.1f",
                                     BVSMotionObjects::WideToUtf8(path.c_str()).c_str(), elapsed);
  TraceMotion("opened");
  return 0;
}

// Lets go of the player, its project and what was drawn from them. With no service held it only
// clears fields, so repeated calls do no harm. The path is cleared too: a caller that means to
// reopen copies it first.
void BVSMimicSprite::ReleaseMotionPlayer() {
  SpriteSystemLockHold hold;
  // The player is destroyed on the main thread, the system lock given up meanwhile: an end of
  // the sprite on another thread waits for this (the end's own release is not counted).
  MimicSpriteCall inFlight(*this);
  native()->AttachImage(nullptr, nullptr);
  image_.reset();
  // The fields are emptied before the runtime is called, so whoever gets the lock during that wait
  // finds no player and cannot release the same one twice.
  const std::shared_ptr<LegacyMotionService> held = std::move(service);
  const uint64_t player = playerId;
  const uint64_t project = projectId;
  service.reset();
  playerId = 0;
  projectId = 0;
  if (held) {
    try {
      if (player != 0) {
        held->Call([&](KestrinMotionRuntime *runtime) { return kestrin_motion_destroy_player(runtime, player); });
      }
    } catch (const std::exception &e) {
      // Only logged: the project is still unloaded and the fields below are still cleared.
      kestrin::platform::sdl::LogMessage(4, "KestrinVantle", "MimicSprite release: %s", e.what());
    }
    if (project != 0) UnloadQuietly(*held, project);
  }
  path.clear();
  frameFailure = false;
  drawCount = 0;
  advanceCount = 0;
  pixels.clear();
  deviceRef.SetReference(nullptr, nullptr);
}

// Ends the mouth movement by dropping the sound and its levels. The variable name and gain stay;
// ReleaseMedia clears the name itself.
void BVSMimicSprite::ClearVoice(BVSContextServices *context) {
  voiceRef.SetReference(nullptr, context);
  voiceLevels.clear();
  voiceActive = false;
}

const char *BVSMimicSprite::ReleaseMedia() {
  // Spans the Sprite's part as well: the sprite stays until all of it is done.
  MimicSpriteCall inFlight(*this);
  {
    // Held for the mimic part only; the block ends before the base class releases its own media.
    SpriteSystemLockHold hold;
    ReleaseMotionPlayer();
    restorationPending = false;
    scale = 1.0f;
    x = 0.0f;
    y = 0.0f;
    currentTimeline.clear();
    defaultTimeline.clear();
    timelineQueue.clear();
    physicsWeight = 1.0;
    physicsAnimation = true;
    advanceOnce = false;
    ClearVoice(nullptr);
    voiceVariable.clear();
  }
  return BVSSprite::ReleaseMedia();
}

// Ties a sound to a model variable. A wrong object type, a non-finite gain or a format other than
// 16-bit mono is an error result; otherwise an integer is pushed: 0 for attached or detached, 1
// when no clone could be made, or the decoder's own code. The old voice stays in place until the
// new one is fully decoded and accepted.
const char *BVSMimicSprite::AttachVoiceSync(BVSContextServices *context, ObjectList &arguments) {
  BVSObject *target = FollowReferences(arguments.items[1]);
  BVSObject *typed = target != nullptr ? target->IsTypeOf(L"Resource") : nullptr;
  auto *resource = BSLCast<BVSResource>(typed);
  EWideString name;
  double gain = 5.0;
  if (const char *failure = BVSSpriteObjects::SpriteStringArgument(context, arguments, 2, L"", &name)) return failure;
  if (const char *failure = BVSSpriteObjects::SpriteRealArgument(arguments, 3, 5.0, &gain)) return failure;
  if (!std::isfinite(gain)) return BVSContext::ResultCode(3);
  MovenaGL::MGLAudioPlayer *source = resource != nullptr ? resource->GetPlayer().get() : nullptr;
  if (source == nullptr) {
    // An object that is no Resource is an error, while null, or a Resource without a player, means
    // detach.
    if (target != nullptr && resource == nullptr) return kVoiceSource;
    ClearVoice(context);
    return BVSStringMembers::PushInteger(context, 0);
  }
  // Decoding works on a clone, so the script's own player is not stopped or read through.
  std::unique_ptr<MovenaGL::MGLAudioPlayerInterface> clone(source->ClonePlayer());
  if (clone == nullptr) return BVSStringMembers::PushInteger(context, 1);
  clone->Stop();
  BVSMediaObjects::PCMBuffer pcm;
  if (const int32_t decoded = BVSMediaObjects::DecodeWholeSound(*clone, pcm)) {
    return BVSStringMembers::PushInteger(context, decoded);
  }
  // AnalyzeVoiceLevels takes each byte pair as one sample, which holds only for 16-bit mono.
  if (pcm.format.channels != 1 || pcm.format.bitsPerSample != 16) return kVoiceFormat;
  // Sixty levels a second, rounded up: 44100 Hz gives 735 samples, 22050 Hz gives 368 rather than
  // 367. A frequency of 0 gives 0, for which the analysis returns no levels.
  samplesPerLevel = (pcm.format.frequency + 59) / 60;
  voiceLevels = AnalyzeVoiceLevels(pcm.bytes, samplesPerLevel);
  voiceRef.SetReference(resource, context);
  voiceVariable = BVSMotionObjects::WideToUtf8(name.GetText() != nullptr ? name.GetText() : L"");
  voiceGain = gain;
  voiceActive = false;
  return BVSStringMembers::PushInteger(context, 0);
}
