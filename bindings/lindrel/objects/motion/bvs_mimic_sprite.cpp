/*
 * Lets scripts load and steer a motion player through a Sprite. Method names resolve to indices
 * that continue past the Sprite's own; InvokeMemberFunction applies the lock and the player check,
 * and CallMimicMethod reads the arguments, updates the sprite's fields and sends the runtime work
 * through RunStep. Scale, position, physics settings and the default timeline are kept in fields,
 * so they can be set with no player loaded. Since a runtime call may give up the system lock while
 * it waits, each one is counted, and the destructor waits until that count is zero before it
 * releases anything.
 */
#include "bindings/lindrel/objects/motion/bvs_mimic_sprite.h"

#include <cmath>
#include <cwchar>
#include <exception>
#include <new>

#include "bindings/lindrel/objects/motion/bvs_mimic_device.h"
#include "bindings/lindrel/objects/motion/legacy_motion_service.h"
#include "bindings/lindrel/objects/motion/mimic_sprite_call.h"
#include "bindings/lindrel/objects/motion/motion_text.h"
#include "bindings/lindrel/objects/sprite/sprite_arguments.h"
#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/strings/string_members.h"
#include "motion/runtime/kestrin_motion.h"
#include "system/platform/port_log.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSMimicSprite, "BVSMimicSprite", BVSSprite)

const char BVSMimicSprite::kInvalidIndex[] = "Invalid MimicSprite method index";
const char BVSMimicSprite::kRequiresDevice[] = "LoadPlayer requires MimicDevice";
const char BVSMimicSprite::kNoPlayer[] = "MimicSprite has no loaded Player";
const char BVSMimicSprite::kQueryFailed[] = "MimicSprite timeline query failed";
const char BVSMimicSprite::kVoiceFormat[] = "Mimic voice analysis currently requires mono 16-bit PCM";
const char BVSMimicSprite::kVoiceSource[] = "AttachVoiceSync requires a Resource or null";
const char BVSMimicSprite::kAssignRequires[] = "MimicSprite assignment requires a MimicSprite";
const char BVSMimicSprite::kDuplicationFailed[] = "MimicSprite actor-state duplication failed";
const char BVSMimicSprite::kSaveBeforeCommit[] = "MimicSprite cannot save before player restoration is committed";
const char BVSMimicSprite::kNoSavedDevice[] = "Saved MimicSprite has no initialized MimicDevice reference";
const char BVSMimicSprite::kNotReconstructed[] = "Saved MimicSprite transform or timeline cannot be reconstructed";

using BVSSpriteObjects::SpriteSystemLockHold;

namespace {

// ResolveMemberFunction adds the position in this table to kLoadPlayer, so the order here must
// stay that of the method constants; a new name needs its constant at the same place.
const wchar_t *const kMimicMethods[] = {
    L"LoadPlayer",        L"ReleasePlayer",   L"SetScreenSize",   L"SetScale",
    L"SetCoord",          L"PlayTimeline",    L"PostTimeline",    L"IsPlayingTimeline",
    L"AttachVoiceSync",   L"SetPhysWeight",   L"EnablePhysAnimation", L"DefaultTimeline",
    L"SkipTimeline"};

// A range test that relies on the order of the constants: PlayTimeline, PostTimeline,
// IsPlayingTimeline and AttachVoiceSync fall within it. Methods outside it handle a missing player
// themselves.
bool NeedsPlayer(int32_t index) {
  return index >= BVSMimicSprite::kPlayTimeline && index <= BVSMimicSprite::kAttachVoiceSync;
}

// The counts of the argument array (one leading element) each method takes.
bool CountFits(int32_t index, uint32_t count) {
  // Because of the leading element, LoadPlayer with a device and a name counts as 3. SetScale
  // takes 2 or 3 and SetCoord 3 or 4, as their time is optional; the default covers the methods
  // with exactly one argument.
  switch (index) {
    case BVSMimicSprite::kLoadPlayer:
    case BVSMimicSprite::kSetScreenSize:
      return count == 3;
    case BVSMimicSprite::kReleasePlayer:
    case BVSMimicSprite::kSkipTimeline:
      return count == 1;
    case BVSMimicSprite::kSetScale:
    case BVSMimicSprite::kPlayTimeline:
      return count == 2 || count == 3;
    case BVSMimicSprite::kSetCoord:
      return count == 3 || count == 4;
    case BVSMimicSprite::kAttachVoiceSync:
      return count == 4;
    default:
      return count == 2;
  }
}

// Both forms are tested because narrowing can overflow: 1e39 is finite as a double but becomes
// infinity as a float.
bool FiniteAsFloat(double v) { return std::isfinite(v) && std::isfinite(static_cast<float>(v)); }

const char *Code(int32_t code) { return BVSContext::ResultCode(code); }

std::string Utf8Argument(const EWideString &text) {
  return BVSMotionObjects::WideToUtf8(text.GetText() != nullptr ? text.GetText() : L"");
}

}  // namespace

// The product is taken in 64 bits, since 65536 by 65536 would wrap to 0 in 32 bits and pass the
// pixel limit. Zero sides are refused.
bool BVSMimicSprite::ScreenSizeFits(uint32_t width, uint32_t height) {
  return width >= 1 && width <= BVSMimicSprite::kMaxSide && height >= 1 && height <= BVSMimicSprite::kMaxSide &&
         uint64_t(width) * height <= BVSMimicSprite::kMaxPixels;
}

// The native is created here and handed to the Sprite base; its owner pointer leads back to this
// object and is cleared again in the destructor.
BVSMimicSprite::BVSMimicSprite() : BVSSprite(new MotionNative()) {
  SpriteSystemLockHold hold;
  native()->owner = this;
}

BVSMimicSprite::~BVSMimicSprite() {
  SpriteSystemLockHold hold;
  {
    // A call of this sprite that waits on the main thread has given up the system lock: wait
    // for it (without the lock, which it takes back when it returns) before anything goes.
    BVSMotionObjects::SystemLockDrop drop;
    // Declared after the drop, so callsLock_ is released before the system lock is taken back at
    // the end of the block. Setting ending_ under the same mutex that admits calls means a call is
    // either counted already and waited for, or refused.
    std::unique_lock<std::mutex> calls(callsLock_);
    ending_ = true;
    callsDone_.wait(calls, [&] { return callsInFlight_ == 0; });
  }
  ReleaseMedia();
  // The native may still be ticked until the Sprite lets go of it.
  native()->owner = nullptr;
}

BVSObject *BVSMimicSprite::Create(BVSContextServices *) { return new (std::nothrow) BVSMimicSprite(); }

const wchar_t *BVSMimicSprite::GetTypeName() const { return L"MimicSprite"; }

// Also answers to the names Sprite and Resource, so the object is accepted where a script call
// asks for either of them.
BVSObject *BVSMimicSprite::IsTypeOf(const wchar_t *name) {
  if (name == nullptr) return nullptr;
  if (std::wcscmp(name, L"MimicSprite") == 0 || std::wcscmp(name, L"Sprite") == 0 ||
      std::wcscmp(name, L"Resource") == 0) {
    return this;
  }
  return nullptr;
}

BVSObject *BVSMimicSprite::GetElementAt(int32_t elementIndex) {
  // The two references of this class use -11 and -12; other indices go to the Sprite, so these
  // numbers must not collide with its own.
  if (elementIndex == -11) return &deviceRef;
  if (elementIndex == -12) return &voiceRef;
  return BVSSprite::GetElementAt(elementIndex);
}

// Admission and counting happen under one lock. Once ending_ is set the count can only fall, which
// lets the destructor's wait finish.
MimicSpriteCall::MimicSpriteCall(BVSMimicSprite &sprite) : sprite_(sprite) {
  std::lock_guard<std::mutex> calls(sprite_.callsLock_);
  admitted_ = !sprite_.ending_;
  if (admitted_) ++sprite_.callsInFlight_;
}

// A refused call was never counted and must not lower the count. The notification is sent with the
// mutex held, so the waiting destructor cannot go on and destroy the condition variable while it
// is still in use.
MimicSpriteCall::~MimicSpriteCall() {
  if (!admitted_) return;
  std::lock_guard<std::mutex> calls(sprite_.callsLock_);
  if (--sprite_.callsInFlight_ == 0) sprite_.callsDone_.notify_all();
}

// Runs one step against the runtime and reports plain success or failure. The service and player
// id are copied first, because the members may change while the call waits without the system
// lock; the shared pointer also keeps the service alive for that time. No player, a sprite that is
// ending and a thrown std::exception all give false.
bool BVSMimicSprite::RunStep(const std::function<bool(KestrinMotionRuntime *, uint64_t)> &step) {
  const std::shared_ptr<LegacyMotionService> held = service;
  const uint64_t player = playerId;
  if (!held || player == 0) return false;
  MimicSpriteCall inFlight(*this);
  if (!inFlight.Admitted()) return false;
  try {
    return held->Call([&](KestrinMotionRuntime *runtime) { return step(runtime, player); });
  } catch (const std::exception &e) {
    kestrin::platform::sdl::LogMessage(4, "KestrinVantle", "MimicSprite motion call: %s", e.what());
    return false;
  }
}

// Own names are tried first and matched exactly, case included; anything else, a null name too, is
// left to the Sprite.
const char *BVSMimicSprite::ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                                  const wchar_t *name) {
  if (name != nullptr) {
    for (int32_t i = 0; i <= kLastMimicMethod - kLoadPlayer; ++i) {
      if (std::wcscmp(kMimicMethods[i], name) == 0) {
        *functionIndex = kLoadPlayer + i;
        return nullptr;
      }
    }
  }
  return BVSSprite::ResolveMemberFunction(context, functionIndex, name);
}

const char *BVSMimicSprite::InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                                 ObjectList &arguments) {
  if (functionIndex < kLoadPlayer) return BVSSprite::InvokeMemberFunction(context, functionIndex, arguments);
  if (functionIndex > kLastMimicMethod) return kInvalidIndex;
  // These two are dispatched without taking the system lock here, unlike the methods below.
  if (functionIndex == kLoadPlayer || functionIndex == kReleasePlayer) {
    return CallMimicMethod(context, functionIndex, arguments);
  }
  SpriteSystemLockHold hold;
  // Checked ahead of the argument count, so PlayTimeline without a player reports kNoPlayer even
  // when its arguments are wrong too.
  if (NeedsPlayer(functionIndex) && (!service || playerId == 0)) return kNoPlayer;
  return CallMimicMethod(context, functionIndex, arguments);
}

// Bad arguments end in an error text, while a runtime step that fails is mostly pushed as the
// integer 1, with 0 for success. IsPlayingTimeline differs, as its integer is the answer itself.
const char *BVSMimicSprite::CallMimicMethod(BVSContextServices *context, int32_t index, ObjectList &arguments) {
  using BVSSpriteObjects::SpriteIntegerArgument;
  using BVSSpriteObjects::SpriteRealArgument;
  using BVSSpriteObjects::SpriteStringArgument;
  using BVSStringMembers::PushInteger;
  if (!CountFits(index, arguments.count)) return BVSMessage::kArgumentCount;
  const bool withPlayer = service && playerId != 0;
  switch (index) {
    case kLoadPlayer: {
      BVSObject *target = FollowReferences(arguments.items[1]);
      BVSObject *typed = target != nullptr ? target->IsTypeOf(L"MimicDevice") : nullptr;
      auto *device = BSLCast<BVSMimicDevice>(typed);
      if (device == nullptr) return kRequiresDevice;
      EWideString text;
      if (const char *failure = SpriteStringArgument(context, arguments, 2, L"", &text)) return failure;
      const std::wstring wanted(text.GetText() != nullptr ? text.GetText() : L"");
      // The old player is released only after device and name have been read, so a call with bad
      // arguments leaves it loaded.
      ReleaseMotionPlayer();
      return PushInteger(context, OpenPlayer(context, device, wanted));
    }
    case kReleasePlayer:
      ReleaseMedia();
      return PushInteger(context, 0);
    case kSetScreenSize: {
      int32_t width = 0, height = 0;
      if (const char *failure = SpriteIntegerArgument(arguments, 1, 0, &width)) return failure;
      if (const char *failure = SpriteIntegerArgument(arguments, 2, 0, &height)) return failure;
      // Negative sides turn into very large unsigned numbers by the cast, so the upper limit
      // refuses them along with oversized ones. The fields change only after the check.
      if (!ScreenSizeFits(uint32_t(width), uint32_t(height))) return Code(3);
      screenWidth = uint32_t(width);
      screenHeight = uint32_t(height);
      frameFailure = false;
      return PushInteger(context, 0);
    }
    case kSetScale:
    case kSetCoord: {
      const bool isScale = index == kSetScale;
      // The time follows the values: SetScale reads it at index 2, SetCoord at index 3. SetCoord
      // with 10, 20 and 500 therefore gives v as 10 and 20 and time as 500.
      const uint32_t values = isScale ? 1 : 2;
      double v[2] = {0, 0}, time = 0;
      for (uint32_t i = 0; i < values; ++i) {
        if (const char *failure = SpriteRealArgument(arguments, 1 + i, 0.0, &v[i])) return failure;
        if (!FiniteAsFloat(v[i])) return Code(3);
      }
      if (const char *failure = SpriteRealArgument(arguments, 1 + values, 0.0, &time)) return failure;
      if (!std::isfinite(time)) return Code(3);
      // The fields are stored before the runtime is asked, so the new value remains when there is
      // no player or the step fails. Without a player the time has no effect.
      if (isScale) {
        scale = float(v[0]);
      } else {
        x = float(v[0]);
        y = float(v[1]);
      }
      if (!withPlayer) return PushInteger(context, 0);
      const bool ok = RunStep([&](KestrinMotionRuntime *rt, uint64_t player) {
        return isScale ? kestrin_motion_set_controller_scale(rt, player, v[0], time, 0) != 0
                       : kestrin_motion_set_controller_coordinate(rt, player, v[0], v[1], time, 0) != 0;
      });
      frameFailure = false;
      TraceMotion(isScale ? "set-scale" : "set-coord");
      return PushInteger(context, ok ? 0 : 1);
    }
    case kPlayTimeline: {
      EWideString text;
      int32_t unused = 0;
      if (const char *failure = SpriteStringArgument(context, arguments, 1, L"", &text)) return failure;
      // A second argument has to be of integer kind or the call is refused, but its value does not
      // change how the timeline is played.
      if (arguments.count == 3) {
        BVSObject *second = FollowReferences(arguments.items[2]);
        if (second == nullptr || second->GetKind() != BVSKind::kInteger) return BVSMessage::kIntegerArgument;
        if (const char *failure = SpriteIntegerArgument(arguments, 2, 0, &unused)) return failure;
      }
      const std::string label = Utf8Argument(text);
      const bool skip = !physicsAnimation;
      // The steps form a chain that ends at the first failure: stop, play, then skip if physics
      // animation is off.
      const bool ok = RunStep([&](KestrinMotionRuntime *rt, uint64_t player) {
        return kestrin_motion_stop_timeline(rt, player, "") != 0 &&
               kestrin_motion_play_timeline(rt, player, label.c_str(), 1) != 0 &&
               (!skip || kestrin_motion_skip_timeline(rt, player) != 0);
      });
      // The current label, the queue and the flags change only on success. An explicit play
      // discards labels posted earlier, and advanceOnce is set only when the timeline was skipped.
      if (ok) {
        currentTimeline = label;
        timelineQueue.clear();
        frameFailure = false;
        if (skip) advanceOnce = true;
      }
      return PushInteger(context, ok ? 0 : 1);
    }
    case kPostTimeline: {
      EWideString text;
      if (const char *failure = SpriteStringArgument(context, arguments, 1, L"", &text)) return failure;
      // Posting only appends to the queue and makes no runtime call, so the 0 says that the label
      // was stored, not that such a timeline exists.
      timelineQueue.push_back(Utf8Argument(text));
      return PushInteger(context, 0);
    }
    case kIsPlayingTimeline: {
      EWideString text;
      if (const char *failure = SpriteStringArgument(context, arguments, 1, L"", &text)) return failure;
      const std::string label = Utf8Argument(text);
      int playing = 0;
      const bool ok = RunStep([&](KestrinMotionRuntime *rt, uint64_t player) {
        return kestrin_motion_query_timeline(rt, player, label.c_str(), &playing) != 0;
      });
      // A failed query is an error text rather than a number, so a script cannot mistake it for
      // the 0 that means not playing; -1 means playing.
      if (!ok) return kQueryFailed;
      return PushInteger(context, playing != 0 ? -1 : 0);
    }
    case kAttachVoiceSync:
      return AttachVoiceSync(context, arguments);
    case kSetPhysWeight: {
      double weight = 1.0;
      if (const char *failure = SpriteRealArgument(arguments, 1, 1.0, &weight)) return failure;
      if (!FiniteAsFloat(weight)) return Code(3);
      // The field keeps the weight rounded to float precision, so 0.1 is stored as about
      // 0.1000000015, while the runtime receives the double as given. It is stored with or without
      // a player.
      physicsWeight = double(float(weight));
      if (!withPlayer) return PushInteger(context, 0);
      const bool ok = RunStep([&](KestrinMotionRuntime *rt, uint64_t player) {
        return kestrin_motion_set_physics_weight(rt, player, weight) != 0;
      });
      return PushInteger(context, ok ? 0 : 1);
    }
    case kEnablePhysAnimation: {
      int32_t on = 0;
      if (const char *failure = SpriteIntegerArgument(arguments, 1, 0, &on)) return failure;
      const bool wanted = on != 0;
      bool ok = true;
      if (withPlayer) {
        // The previous state decides the work: switching off skips the timeline, switching on from
        // off plays the default timeline if one is set, and switching on again does nothing. Both
        // values are copied before the step because the system lock may be given up during it.
        const bool wasOn = physicsAnimation;
        const std::string fallback = defaultTimeline;
        ok = RunStep([&](KestrinMotionRuntime *rt, uint64_t player) {
          if (!wanted) return kestrin_motion_skip_timeline(rt, player) != 0;
          if (!wasOn && !fallback.empty()) return kestrin_motion_play_timeline(rt, player, fallback.c_str(), 2) != 0;
          return true;
        });
      }
      // The wish is recorded even if the step failed, as later PlayTimeline and DefaultTimeline
      // calls read it to decide whether to skip. advanceOnce needs a skip that succeeded.
      physicsAnimation = wanted;
      if (ok && !wanted && withPlayer) advanceOnce = true;
      return PushInteger(context, ok ? 0 : 1);
    }
    case kDefaultTimeline: {
      EWideString text;
      if (const char *failure = SpriteStringArgument(context, arguments, 1, L"", &text)) return failure;
      // Stored first, so that without a player the label is still there for EnablePhysAnimation to
      // play later.
      defaultTimeline = Utf8Argument(text);
      if (!withPlayer) return PushInteger(context, 0);
      const std::string label = defaultTimeline;
      const bool skip = !physicsAnimation;
      // After the play, physics animation decides the path: when off, the timeline is skipped;
      // when on, two blend calls follow in this order. A failure at one step leaves out the rest
      // and gives 1.
      const bool ok = RunStep([&](KestrinMotionRuntime *rt, uint64_t player) {
        if (kestrin_motion_play_timeline(rt, player, label.c_str(), 2) == 0) return false;
        if (skip) return kestrin_motion_skip_timeline(rt, player) != 0;
        return kestrin_motion_blend_timeline(rt, player, label.c_str(), 0, 0.0, 0.0, 0.0) != 0 &&
               kestrin_motion_blend_timeline(rt, player, label.c_str(), 0, 1.0, 60.0, 1.0) != 0;
      });
      if (ok) {
        frameFailure = false;
        if (skip) advanceOnce = true;
      }
      return PushInteger(context, ok ? 0 : 1);
    }
    // InvokeMemberFunction has already refused indices above the last method, so the default
    // branch is left for SkipTimeline. Having no player counts as success, since there is nothing
    // to skip.
    default: {  // SkipTimeline
      if (!withPlayer) return PushInteger(context, 0);
      const bool ok = RunStep(
          [&](KestrinMotionRuntime *rt, uint64_t player) { return kestrin_motion_skip_timeline(rt, player) != 0; });
      return PushInteger(context, ok ? 0 : 1);
    }
  }
}
