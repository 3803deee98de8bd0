/*
 * Makes the special sprites by class name and routes script calls to their own methods. Creation
 * comes either through a factory row for one class or through the system objects' factory, which
 * passes the name to CreateNamedSprite; both end in NewNamed. For a call, ResolveMemberFunction
 * turns a method name into a number, and InvokeMemberFunction turns that number back into a table
 * position for CallNamedMethod, under the system lock. Names and numbers outside the table go to
 * the base sprite. The scroll sprite does the same two steps itself for its single method.
 */
#include "bindings/lindrel/objects/message/named_sprite.h"

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <new>

#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"
#include "bindings/lindrel/objects/dialogs/lspi_object.h"
#include "bindings/lindrel/objects/message/effect_sprite.h"
#include "lindrel/runtime/setup/script_runtime.h"
#include "bindings/lindrel/objects/sprite/legacy_callback_sprite.h"
#include "bindings/lindrel/objects/sprite/sprite_arguments.h"
#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"
#include "bindings/lindrel/objects/sprite/super/bvs_super_sprite.h"
#include "system/platform/port_log.h"

// The sprites derived below declare no runtime class of their own; IsTypeOf tells them apart by
// className.
BSL_IMPLEMENT_RUNTIME_CLASS(NamedSprite, "NamedSprite", BVSSprite)

namespace {

using FormedCallbackSprite = BVSSpriteObjects::LegacyCallbackSprite<MovenaGL::MGLSpriteFormed>;

// A name's position in its table is the n that CallNamedMethod receives, and the count given to
// the constructor must match the table's length.
const wchar_t *const kTransitionMethods[] = {L"SetTransition"};
// AttachVoice resolves to 8192 and PlayVoiceAnime to 8193.
const wchar_t *const kSyncVoiceMethods[] = {L"AttachVoice", L"PlayVoiceAnime"};

// Set by the first SetTransition of the process, under the system lock.
std::atomic<bool> g_transitionLogged{false};

// The rule-mask wipe was never ported: the call is accepted and changes nothing.
class TransitionSprite : public NamedSprite {
 public:
  TransitionSprite() : NamedSprite(new FormedCallbackSprite(), L"TransitionSprite", kTransitionMethods, 1) {}
  const char *CallNamedMethod(BVSContextServices *context, int32_t, ObjectList &) override {
    // The exchange returns the old value, so only the call that finds false writes the note.
    // Relaxed order is enough because the flag guards no other data.
    if (!g_transitionLogged.exchange(true, std::memory_order_relaxed)) {
      kestrin::platform::sdl::LogMessage(3, "LegacyLindrel",
                                         "TransitionSprite.SetTransition: the rule-mask wipe shows as a fade");
    }
    return PushIntegerResult(context, 0);
  }
};

// Lip-sync voices are not played by this engine; both methods answer 0.
class SyncVoiceSprite : public NamedSprite {
 public:
  SyncVoiceSprite() : NamedSprite(new FormedCallbackSprite(), L"SyncVoiceSprite", kSyncVoiceMethods, 2) {}
  // Neither the method number nor the arguments are looked at, so one body serves both names.
  const char *CallNamedMethod(BVSContextServices *context, int32_t, ObjectList &) override {
    return PushIntegerResult(context, 0);
  }
};

class EyeAnimeSprite : public NamedSprite {
 public:
  // With a count of 0 the null table is never read, and every call goes to the base sprite.
  EyeAnimeSprite() : NamedSprite(new FormedCallbackSprite(), L"EyeAnimeSprite", nullptr, 0) {}
};

// The super sprite's tiled view, driven by one legacy call.
class ScrollSprite : public BVSSuperSprite {
 public:
  // Tested before the super sprite sees the index, so a super sprite function with this same
  // number would be hidden.
  static constexpr int32_t kSetScrollInfo = NamedSprite::kFirstNamedMethod;

  const wchar_t *GetTypeName() const override { return L"ScrollSprite"; }
  BVSObject *IsTypeOf(const wchar_t *name) override {
    if (name != nullptr && std::wcscmp(name, L"ScrollSprite") == 0) return this;
    return BVSSuperSprite::IsTypeOf(name);
  }
  const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                    const wchar_t *name) override {
    if (name != nullptr && std::wcscmp(name, L"SetScrollInfo") == 0) {
      *functionIndex = kSetScrollInfo;
      return nullptr;
    }
    return BVSSuperSprite::ResolveMemberFunction(context, functionIndex, name);
  }
  const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                   ObjectList &arguments) override {
    if (functionIndex != kSetScrollInfo) return BVSSuperSprite::InvokeMemberFunction(context, functionIndex, arguments);
    BVSSpriteObjects::SpriteSystemLockHold hold;
    // speedX, speedY, viewWidth, viewHeight, an unused word, interval.
    int32_t values[6] = {};
    // Reads argument positions 1 to 6 before anything changes, so a bad argument leaves the
    // current scroll alone. The unused fifth one is converted too and can still fail the call.
    for (uint32_t i = 0; i < 6; ++i) {
      if (const char *failed = BVSSpriteObjects::SpriteIntegerArgument(arguments, i + 1, 0, &values[i])) return failed;
    }
    const MovenaGL::MGLSprite::ImageSize image = native_->GetImageSize();
    // A view size below 1 means the image's own: a 640 by 480 image with a requested view of 0 by
    // 200 scrolls in 640 by 200.
    const int32_t width = values[2] < 1 ? image.width : values[2];
    const int32_t height = values[3] < 1 ? image.height : values[3];
    // A size still 0 here came from the image; the call then starts no scroll and still answers 0.
    // A negative interval is passed on as 0.
    if (width != 0 && height != 0) {
      if (const char *failed = ApplyTileScroll(values[0], values[1], width, height, std::max(values[5], 0))) {
        return failed;
      }
    }
    return PushIntegerResult(context, 0);
  }
};

template <class T>
BVSObject *NewNamed() {
  return new (std::nothrow) T();
}

BVSObject *CreateNamedSystemSprite(BVSContextServices *, const wchar_t *className) {
  return CreateNamedSprite(className);
}

// A platform factory row is called without a class name, so each class needs its own instance of
// this function.
template <class T>
BVSObject *CreateNamedPlatformSprite(BVSContextServices *) {
  return NewNamed<T>();
}

}  // namespace

// Keeps the name and table pointers without copying them, so they must outlive the object; the
// classes here pass literals and file-level tables.
NamedSprite::NamedSprite(MovenaGL::MGLSprite *native, const wchar_t *name, const wchar_t *const *names,
                         int32_t count)
    : BVSSprite(native), className(name), methodNames(names), methodCount(count) {}

const wchar_t *NamedSprite::GetTypeName() const { return className; }

BVSObject *NamedSprite::IsTypeOf(const wchar_t *name) {
  if (name == nullptr) return nullptr;
  if (std::wcscmp(name, className) == 0) return this;
  return BVSSprite::IsTypeOf(name);
}

// Works only for names CreateNamedSprite knows; a subclass left out of its list would duplicate to
// null.
BVSObject *NamedSprite::Duplicate() { return CreateNamedSprite(className); }

const char *NamedSprite::ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                               const wchar_t *name) {
  if (name != nullptr) {
    // The class's own names are searched first, so they win over a base method of the same name.
    for (int32_t n = 0; n < methodCount; ++n) {
      if (std::wcscmp(name, methodNames[n]) == 0) {
        *functionIndex = kFirstNamedMethod + n;
        return nullptr;
      }
    }
  }
  return BVSSprite::ResolveMemberFunction(context, functionIndex, name);
}

const char *NamedSprite::InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                              ObjectList &arguments) {
  // With two methods, 8193 becomes local number 1 and 8194 goes to the base sprite. The base call
  // is made before the lock is taken here.
  if (functionIndex < kFirstNamedMethod || functionIndex >= kFirstNamedMethod + methodCount) {
    return BVSSprite::InvokeMemberFunction(context, functionIndex, arguments);
  }
  BVSSpriteObjects::SpriteSystemLockHold hold;
  return CallNamedMethod(context, functionIndex - kFirstNamedMethod, arguments);
}

// Reached when a class passes a method table but does not override this.
const char *NamedSprite::CallNamedMethod(BVSContextServices *, int32_t, ObjectList &) {
  return kUnknownMethodIndex;
}

void ResetTransitionLogForTesting() { g_transitionLogged.store(false, std::memory_order_relaxed); }

// Null can also mean that memory ran out, not just that the name is unknown.
BVSObject *CreateNamedSprite(const wchar_t *className) {
  if (className == nullptr) return nullptr;
  if (std::wcscmp(className, L"EffectSprite") == 0) return NewNamed<EffectSprite>();
  if (std::wcscmp(className, L"TransitionSprite") == 0) return NewNamed<TransitionSprite>();
  if (std::wcscmp(className, L"SyncVoiceSprite") == 0) return NewNamed<SyncVoiceSprite>();
  if (std::wcscmp(className, L"EyeAnimeSprite") == 0) return NewNamed<EyeAnimeSprite>();
  if (std::wcscmp(className, L"ScrollSprite") == 0) return NewNamed<ScrollSprite>();
  return nullptr;
}

namespace BVSMessageObjects {

// A new class needs a row here as well as a branch in CreateNamedSprite, or one of the two
// creation routes will not find it.
void InstallNamedSprites() {
  // Declared in the prelude, the classes are native and come from the platform factory;
  // undeclared names reach the system objects' factory.
  BVSRuntime::InstallPlatformObjectFactory(L"EffectSprite", &CreateNamedPlatformSprite<EffectSprite>);
  BVSRuntime::InstallPlatformObjectFactory(L"TransitionSprite", &CreateNamedPlatformSprite<TransitionSprite>);
  BVSRuntime::InstallPlatformObjectFactory(L"SyncVoiceSprite", &CreateNamedPlatformSprite<SyncVoiceSprite>);
  BVSRuntime::InstallPlatformObjectFactory(L"EyeAnimeSprite", &CreateNamedPlatformSprite<EyeAnimeSprite>);
  BVSRuntime::InstallPlatformObjectFactory(L"ScrollSprite", &CreateNamedPlatformSprite<ScrollSprite>);
  // This factory receives the class name with each request, so one registration covers all five
  // classes.
  InstallNamedSpriteFactory(&CreateNamedSystemSprite);
}

}  // namespace BVSMessageObjects
