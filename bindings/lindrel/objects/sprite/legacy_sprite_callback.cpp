/*
 * Keeps, for each sprite with script callbacks, a state holding four procedure references, and
 * runs a procedure when the native sprite reports an event. The script sprite owns its state; a
 * map keyed by the native sprite holds it weakly, so Invoke can get from the native side back to
 * the script side. A second map keeps one execution context per image, made at the first callback
 * and reused afterwards. Saving and loading go through the same state: a loaded one stays disabled
 * until CommitCallbacks has resolved its references. Both maps are touched under the sprite system
 * lock.
 */
#include "bindings/lindrel/objects/sprite/legacy_sprite_callback.h"

#include <cstdint>
#include <map>
#include <new>

#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/control/legacy_engine_call.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/pointers/element_types.h"
#include "lindrel/runtime/setup/script_runtime.h"
#include "bindings/lindrel/objects/sprite/bvs_sprite.h"
#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"
#include "lindrel/runtime/structures/member_calls.h"
#include "system/platform/port_log.h"

namespace BVSSpriteObjects {

LegacySpriteCallbackState::LegacySpriteCallbackState() = default;

LegacySpriteCallbackState::~LegacySpriteCallbackState() {
  // The procedures let go of their targets with a null context, since the last owner of the state
  // may drop it where no context is at hand.
  for (BVSReference &procedure : procedures) procedure.SetReference(nullptr, nullptr);
}

namespace LegacySpriteCallback {

const char kNoImage[] = "Sprite callback requires an initialized execution image";
const char kCrossImage[] = "Sprite callback cannot cross execution images";
const char kTypeMismatch[] = "Sprite callback interface type mismatch";
const char kNoBoolean[] = "Sprite callback returned no Boolean value";

namespace {

constexpr char kCallbackLogTag[] = "KestrinVantle";
const char kCallbackNotFunction[] = "Sprite callback must resolve to a Lindrel object function";
const char kCallbackRecursion[] = "recursive sprite callback is not supported by the legacy runtime";
const char kCallbackStopped[] = "sprite callback not called: the game is stopping";

// One execution context per image, in which every callback of that image runs.
struct CallbackExecution {
  BVSContext context;
  // Set while a function runs in this context. It guards the single stack and instruction pointer,
  // which a nested call would disturb.
  bool busy = false;
  // Set when the entry leaves the map during a running callback; the context is then released by
  // the destructor, once Invoke drops the last pointer.
  bool releaseWhenIdle = false;

  ~CallbackExecution() {
    if (releaseWhenIdle) context.ReleaseContext(false);
  }
};

using CallbackStateMapType = std::map<const MovenaGL::MGLSprite *, std::weak_ptr<LegacySpriteCallbackState>>;
using CallbackExecutionMapType = std::map<const BVSExecutionImage *, std::shared_ptr<CallbackExecution>>;

// The map is allocated once and not destroyed at exit, so a sprite that goes away during static
// destruction can still erase its entry.
CallbackStateMapType &CallbackStateMap() {
  static auto *map = new CallbackStateMapType();
  return *map;
}

CallbackExecutionMapType &CallbackExecutionMap() {
  static auto *map = new CallbackExecutionMapType();
  return *map;
}

// Indexed by callback kind, so the order must match LegacySpriteCallbackKind and the method names
// in CallbackKindOf.
const wchar_t *const kCallbackTypeNames[4] = {L"SpriteHitTestProcedure", L"SpriteTimerProcedure",
                                              L"SpriteMouseInterface", L"SpriteKeyInterface"};

// The position in the name table is the kind: SetMouseInterface is at index 2, which is
// kCallbackMouse. A null or unknown name gives -1, which SetCallback reports as not handled.
int32_t CallbackKindOf(const wchar_t *name) {
  if (name == nullptr) return -1;
  static const wchar_t *const kNames[4] = {L"SetHitTestProcedure", L"SetTimerProcedure",
                                           L"SetMouseInterface", L"SetKeyInterface"};
  for (int32_t kind = 0; kind < 4; ++kind) {
    if (std::wcscmp(name, kNames[kind]) == 0) return kind;
  }
  return -1;
}

// An error pointer may carry a result code instead of text, so it is tested before anything reads
// it as a string. Null becomes an empty string, which keeps the %s of the log call valid.
const char *CallbackMessageText(const char *message) {
  if (message == nullptr) return "";
  if (BVSContext::IsResultCode(message)) {
    return BVSRuntime::GetLegacyErrorMessage(BVSContext::LegacyResultOf(message));
  }
  return message;
}

void LogCallbackFailure(const char *step, int32_t kind, int32_t ordinal, uint32_t ip,
                        const char *message) {
  kestrin::platform::sdl::LogMessage(4, kCallbackLogTag,
                                     "Lindrel sprite callback %s: kind=%d ordinal=%d ip=0x%08x error=%s",
                                     step, kind, ordinal, ip, CallbackMessageText(message));
}

// An event value the way the script's Integer takes it: truncated toward zero into 64 bits, so an
// unsigned tick length or a far point arrives whole (NaN as 0, the ends held).
int64_t WholeInteger(double value) { return BVSElementType::TruncateToInteger(value); }

}  // namespace

BVSReference *NewReference(BVSContextServices *context, BVSObject *object) {
  BVSObject *pooled = context != nullptr ? context->TakeTemporary(BVSKind::kReference) : nullptr;
  auto *reference = pooled != nullptr
                        ? static_cast<BVSReference *>(pooled->DynamicCast(BSL_RUNTIME_CLASS(BVSReference)))
                        : nullptr;
  if (reference == nullptr) {
    // A pooled object that turns out not to be a BVSReference goes back to the pool before a new
    // one is made, otherwise it would be lost.
    if (pooled != nullptr && context != nullptr) context->ReleaseTemporary(pooled);
    reference = new BVSReference();
  }
  if (object != nullptr) reference->SetReference(object, context, 0, -1, 0, nullptr, -1);
  return reference;
}

// Appends a point (sprite coordinates, made global, truncated) as two integers.
void PushPoint(BVSContextServices *context, ObjectList &arguments, MovenaGL::MGLSprite *native,
               double x, double y) {
  double point[2] = {x, y};
  // LocalToGlobal changes the pair in place, so truncation comes after the transformation: a
  // global 12.7 is passed as 12 and -3.9 as -3. Without a native sprite the coordinates stay
  // local.
  if (native != nullptr) native->LocalToGlobal(point);
  arguments.Add(BVSInteger::Create(context, WholeInteger(point[0]), BVSInteger::kFull));
  arguments.Add(BVSInteger::Create(context, WholeInteger(point[1]), BVSInteger::kFull));
}

void AppendInteger(BVSContextServices *context, ObjectList &arguments, int64_t value) {
  arguments.Add(BVSInteger::Create(context, value, BVSInteger::kFull));
}

const char *SetCallback(BVSContextServices *context, BVSSprite *sprite, const wchar_t *name,
                        ObjectList &arguments, bool *handled) {
  const int32_t kind = CallbackKindOf(name);
  // Set before the argument checks, so a known method name with wrong arguments is reported as
  // handled and failed, not as unknown.
  if (handled != nullptr) *handled = kind >= 0;
  if (kind < 0) return nullptr;
  if (arguments.count != 2) return BVSMessage::kArgumentCount;
  BVSExecutionImage *image = context != nullptr ? context->GetImage() : nullptr;
  if (image == nullptr) return kNoImage;
  SpriteSystemLockHold hold;
  // The state is made at the first Set call and registered under the native sprite. It keeps the
  // image it was made for, and later calls from another image are refused.
  if (!sprite->callbackState) {
    auto state = std::make_shared<LegacySpriteCallbackState>();
    state->owner = sprite;
    state->image = image;
    state->enabled = true;
    sprite->callbackState = state;
    CallbackStateMap()[sprite->GetNative()] = state;
  }
  std::shared_ptr<LegacySpriteCallbackState> state = sprite->callbackState;
  if (state->image != image) return kCrossImage;
  BVSReference &procedure = state->procedures[static_cast<size_t>(kind)];
  int64_t result = 0;
  // The second argument is the procedure or interface. One that leads to no object clears the
  // callback of this kind, and Invoke then reports that kind as not handled.
  BVSObject *target = FollowReferences(arguments.GetAt(1));
  if (target != nullptr) {
    const wchar_t *typeName = kCallbackTypeNames[kind];
    if (target->IsTypeOf(typeName) == nullptr) return kTypeMismatch;
    CastResult cast{};
    const char *failed = target->CastTo(&cast, typeName);
    if (failed == nullptr && cast.object != nullptr) {
      procedure.SetReference(cast.object, context, cast.memberOffset, cast.memberCount,
                             cast.functionOffset);
    } else {
      // A failed cast is not returned as an error: the script gets a nonzero integer and the
      // earlier procedure stays in place. The number is the result code when the failure carries
      // one, otherwise 1. A zero is raised to 1 because 0 means success here.
      result = failed != nullptr && BVSContext::IsResultCode(failed)
                   ? reinterpret_cast<intptr_t>(failed)
                   : 1;
      if (result == 0) result = 1;
    }
  } else {
    procedure.SetReference(nullptr, context);
  }
  // Also switches a state back on that DetachCallbacks had disabled.
  state->enabled = true;
  return BVSSprite::PushIntegerResult(context, result);
}

// Returns the script's Boolean answer, and false for any failure as well; handled is what tells a
// missing callback from one that answered false or failed. The steps are: find the state, get the
// image's context, resolve the function by ordinal, build the arguments, call, read the value, and
// restore the context.
bool Invoke(MovenaGL::MGLSprite *native, int32_t kind, int32_t ordinal, bool *handled, double a0,
            double a1, double a2) {
  SpriteSystemLockHold hold;
  if (handled != nullptr) *handled = false;
  if (kind < 0 || kind > 3) return false;
  auto &states = CallbackStateMap();
  auto found = states.find(native);
  if (found == states.end()) return false;
  // The shared pointer taken here keeps the state alive for the whole call, even if the script
  // clears the sprite's callbacks meanwhile.
  std::shared_ptr<LegacySpriteCallbackState> state = found->second.lock();
  if (!state || !state->enabled || state->owner == nullptr || state->image == nullptr) return false;
  BVSReference &procedure = state->procedures[static_cast<size_t>(kind)];
  if (procedure.GetTarget() == nullptr) return false;
  // From here on a callback exists, so handled stays true even when the context, the resolving or
  // the call fails.
  if (handled != nullptr) *handled = true;

  auto &executions = CallbackExecutionMap();
  std::shared_ptr<CallbackExecution> execution;
  if (auto existing = executions.find(state->image); existing != executions.end()) {
    execution = existing->second;
  } else {
    execution = std::make_shared<CallbackExecution>();
    // A context that fails to initialize is released and not entered in the map, so the next
    // callback tries again with a new one.
    if (const char *failed = execution->context.InitializeContext(state->image, false)) {
      LogCallbackFailure("initialize", kind, ordinal, 0, failed);
      execution->context.ReleaseContext(false);
      return false;
    }
    executions[state->image] = execution;
  }
  BVSContext &context = execution->context;
  if (execution->busy) {
    LogCallbackFailure("reentry", kind, ordinal, context.ip, kCallbackRecursion);
    return false;
  }
  execution->busy = true;
  MemberFunctionHandle function{};
  const char *resolved = procedure.GetMemberFunctionAt(&context, &function, ordinal);
  // A procedure can resolve without error and still not be a callable object function, so the kind
  // is checked too. This exit has to clear busy itself, or later callbacks in this context would
  // be refused as recursion.
  if (resolved != nullptr || function.kind != 1) {
    LogCallbackFailure("resolve", kind, ordinal, context.ip,
                       resolved != nullptr ? resolved : kCallbackNotFunction);
    execution->busy = false;
    return false;
  }

  ObjectList arguments;
  // The argument order is the receiver, the sprite, then the event values. The receiver is aimed
  // at the member part that the resolving found, not at the whole object.
  BVSReference *receiver = NewReference(&context, nullptr);
  receiver->SetReference(function.Object(), &context, function.memberOffset, function.memberCount,
                         function.functionOffset);
  arguments.Add(receiver);
  arguments.Add(NewReference(&context, state->owner));
  // The timer and mouse function 1 are called for their effect: their answer is false and a
  // missing value is not logged.
  const bool valueUsed = !(kind == kCallbackTimer || (kind == kCallbackMouse && ordinal == 1));
  switch (kind) {
    case kCallbackHitTest:
      PushPoint(&context, arguments, native, a0, a1);
      break;
    case kCallbackTimer:
    case kCallbackKey:
      AppendInteger(&context, arguments, WholeInteger(a0));
      break;
    case kCallbackMouse:
      if (ordinal == 2) {
        // The division drops the fraction toward zero: 768 gives 3, -300 gives -1 and 100 gives 0.
        // The point then comes from a1 and a2, because a0 holds the wheel delta.
        AppendInteger(&context, arguments, WholeInteger(a0) / 256);
        PushPoint(&context, arguments, native, a1, a2);
      } else if (ordinal != 1) {
        PushPoint(&context, arguments, native, a0, a1);
      }
      break;
    default:
      break;
  }

  // The marker -1 is the call's return address: a returning function takes it off and leaves
  // its value (if any) in its place, so a value is whatever lies above the depth before it.
  const uint32_t savedIp = context.ip;
  ObjectList &stack = context.objectStack.Elements();
  // With a depth of 5 before the call, the marker makes it 6. A count still above 5 afterwards
  // means a value was left, and a count of 5 means none.
  const uint32_t baseDepth = stack.count;
  context.PushObject(BVSInteger::Create(&context, -1, BVSInteger::kFull));
  context.ReleaseReturnValue();
  // Stands as the error if the engine call is refused, so the code below takes the failure path
  // without CallFunction having run.
  const char *called = kCallbackStopped;
  {
    // Counted while it runs: the game's stop reaches a handler that loops for ever.
    BVSRuntime::LegacyEngineCall call(&context);
    if (call) called = context.CallFunction(static_cast<uint32_t>(function.functionIndex), arguments);
  }

  bool answer = false;
  BVSObject *popped = nullptr;
  if (called != nullptr) {
    LogCallbackFailure("execute", kind, ordinal, context.ip, called);
  } else {
    // A function called from outside legacy code hands its value back as the context's
    // result; a value left on the stack above the marker counts the same.
    BVSObject *value = nullptr;
    if (stack.count > baseDepth) {
      popped = context.PopAboveFrame();
      value = popped;
    } else if (context.resultObject != nullptr) {
      popped = context.resultObject;
      // The context's pointer is cleared as the value is taken over, so the value has one holder
      // and is released once below.
      context.resultObject = nullptr;
      value = popped;
    }
    if (!valueUsed) {
      answer = false;
    } else if (value == nullptr) {
      LogCallbackFailure("execute", kind, ordinal, context.ip, kNoBoolean);
    } else {
      // The script may return a reference to a value, so the conversion works on the object at its
      // end. A reference to nothing counts as no Boolean.
      BVSObject *object = FollowReferences(value);
      int32_t truth = 0;
      const char *converted = object != nullptr ? object->ToBoolean(&truth) : kNoBoolean;
      if (converted != nullptr) {
        LogCallbackFailure("execute", kind, ordinal, context.ip, converted);
      } else {
        answer = truth != 0;
      }
    }
  }
  // The value is released after the conversion because it was read through this pointer.
  if (popped != nullptr) context.ReleaseTemporary(popped);
  // Back to the depth before the marker.
  while (stack.count > baseDepth) {
    BVSObject *extra = stack.items[stack.count - 1];
    stack.items[--stack.count] = nullptr;
    if (extra != nullptr) context.ReleaseTemporary(extra);
  }
  // The context drops its view of the arguments before they are released one by one.
  context.ClearArguments();
  for (uint32_t i = 0; i < arguments.count; ++i) context.ReleaseTemporary(arguments.items[i]);
  arguments.Clear();
  context.ip = savedIp;
  // If the context was discarded during the call, the local pointer is now the last one, and
  // leaving this function releases the context.
  execution->busy = false;
  return answer;
}

// The map entry is found by the native sprite's address, so this has to run while the sprite still
// has its native. The state is blanked as well as dropped, because a running Invoke may still hold
// it.
void ClearCallbacks(BVSSprite *sprite) {
  if (sprite == nullptr) return;
  SpriteSystemLockHold hold;
  CallbackStateMap().erase(sprite->GetNative());
  std::shared_ptr<LegacySpriteCallbackState> state = std::move(sprite->callbackState);
  sprite->callbackState.reset();
  if (state) {
    state->enabled = false;
    state->owner = nullptr;
    state->image = nullptr;
  }
}

void LinkReferences(BVSSprite *sprite) {
  SpriteSystemLockHold hold;
  std::shared_ptr<LegacySpriteCallbackState> state = sprite->callbackState;
  if (!state) return;
  // Each kind has its own link number: the hit test gets -7 and the key interface -10.
  for (int32_t kind = 0; kind < 4; ++kind) {
    BVSReference &procedure = state->procedures[static_cast<size_t>(kind)];
    procedure.LinkChildren();
    procedure.SetParent(sprite, -7 - kind);
  }
}

const char *SaveCallbacks(BVSSprite *sprite, BSLFileObject *file, BVSContextServices *context) {
  SpriteSystemLockHold hold;
  std::shared_ptr<LegacySpriteCallbackState> state = sprite->callbackState;
  BVSReference empty;
  for (size_t kind = 0; kind < 4; ++kind) {
    // The empty reference keeps the record at four entries, which is the number LoadCallbacks
    // reads back.
    BVSReference &procedure = state ? state->procedures[kind] : empty;
    if (const char *failed = procedure.Serialize(file, context)) return failed;
  }
  return nullptr;
}

// The old callbacks go first, so a failed read leaves the sprite with none. After a good read the
// state is registered but still disabled, and Invoke ignores it until the commit.
const char *LoadCallbacks(BVSSprite *sprite, BSLFileObject *file, BVSContextServices *context) {
  ClearCallbacks(sprite);
  SpriteSystemLockHold hold;
  auto state = std::make_shared<LegacySpriteCallbackState>();
  state->owner = sprite;
  state->image = context != nullptr ? context->GetImage() : nullptr;
  for (BVSReference &procedure : state->procedures) {
    if (const char *failed = procedure.Deserialize(file, context)) return failed;
  }
  sprite->callbackState = state;
  CallbackStateMap()[sprite->GetNative()] = state;
  return nullptr;
}

// Unlike ClearCallbacks, this keeps the state, its owner and its image; it disables the callbacks
// and has the procedures notify their references.
void DetachCallbacks(BVSSprite *sprite, BVSContextServices *context) {
  SpriteSystemLockHold hold;
  std::shared_ptr<LegacySpriteCallbackState> state = sprite->callbackState;
  if (!state) return;
  state->enabled = false;
  for (BVSReference &procedure : state->procedures) procedure.NotifyReferences(context);
}

const char *CommitCallbacks(BVSSprite *sprite, BVSContextServices *context) {
  SpriteSystemLockHold hold;
  std::shared_ptr<LegacySpriteCallbackState> state = sprite->callbackState;
  if (!state) return nullptr;
  // Disabled while the references are being resolved. If one fails the state stays off, so a
  // half-restored set is not called.
  state->enabled = false;
  for (BVSReference &procedure : state->procedures) {
    if (const char *failed = procedure.ResolveLoadedReferences(context)) return failed;
  }
  state->image = context != nullptr ? context->GetImage() : nullptr;
  state->enabled = true;
  return nullptr;
}

void DiscardExecution(BVSExecutionImage *image, BVSContext *current) {
  SpriteSystemLockHold hold;
  auto &executions = CallbackExecutionMap();
  auto found = executions.find(image);
  // The current context is left in place, since its own caller is still using it.
  if (found == executions.end() || &found->second->context == current) return;
  std::shared_ptr<CallbackExecution> execution = found->second;
  // Removed from the map even when busy, so the next callback of this image starts with a new
  // context.
  executions.erase(found);
  if (execution->busy) {
    execution->releaseWhenIdle = true;
  } else {
    execution->context.ReleaseContext(false);
  }
}

void ReleaseImage(BVSExecutionImage *image) {
  SpriteSystemLockHold hold;
  // The states belong to their sprites and may outlive the image, so they are disabled and lose
  // the image pointer instead of being erased.
  for (auto &entry : CallbackStateMap()) {
    std::shared_ptr<LegacySpriteCallbackState> state = entry.second.lock();
    if (state && state->image == image) {
      state->enabled = false;
      state->image = nullptr;
    }
  }
  auto &executions = CallbackExecutionMap();
  auto found = executions.find(image);
  if (found == executions.end()) return;
  std::shared_ptr<CallbackExecution> execution = found->second;
  executions.erase(found);
  if (execution->busy) {
    execution->releaseWhenIdle = true;
  } else {
    execution->context.ReleaseContext(false);
  }
}

bool HoldsExecutionFor(const BVSExecutionImage *image) {
  SpriteSystemLockHold hold;
  return CallbackExecutionMap().count(image) != 0;
}

}  // namespace LegacySpriteCallback

}  // namespace BVSSpriteObjects
