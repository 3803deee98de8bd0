// `VirtualInput`'s class object and methods. The engine device is shared with the window's
// input and timer callbacks: every table or queue operation done here runs under its lock.
#include "bindings/calmeth/ui/cm_virtual_input_class.h"

#include "bindings/calmeth/cm_member_value.h"
#include "bindings/calmeth/cm_structure_bytes.h"
#include "bindings/calmeth/system/stream/cm_stream_access.h"
#include "bindings/calmeth/ui/cm_virtual_input_constants.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/native/cm_native_object.h"
#include "calmeth/values/objects/cm_generic_object.h"
#include "common/movenaglx/sprite/input/mglx_virtual_input.h"
#include "common/movenaglx/sprite/window/mglx_window_sprite.h"
#include "system/file/s_file_interface.h"

namespace Calmeth {

// The two nested classes are registered directly over CMClass because their instances are plain
// records of script members; only VirtualInput itself wraps an engine object.
BSL_IMPLEMENT_RUNTIME_CLASS(CMVirtualInputClass, "Calmeth::CMVirtualInputClass", CMGenericNativeObjectClass)
BSL_IMPLEMENT_RUNTIME_CLASS(CMVirtualInputClass::InputEventClass, "Calmeth::CMVirtualInputClass::InputEventClass",
                            CMClass)
BSL_IMPLEMENT_RUNTIME_CLASS(CMVirtualInputClass::CommandClass, "Calmeth::CMVirtualInputClass::CommandClass", CMClass)

namespace virtual_input_members {

using MovenaGL::MGLVirtualInput;
using InputEvent = MGLVirtualInput::InputEvent;

// Holds the device lock for the length of a scope, so every way out of that scope, including an
// early return, releases it. It keeps a bare pointer that it neither owns nor tests, so the input
// must be non-null and outlive the scope. Copying is deleted because a second copy would call
// Unlock twice for one Lock.
class InputLock {
 public:
  explicit InputLock(MGLVirtualInput *input) : input_(input) { input_->Lock(-1); }
  ~InputLock() { input_->Unlock(); }
  InputLock(const InputLock &) = delete;
  InputLock &operator=(const InputLock &) = delete;

 private:
  MGLVirtualInput *input_;
};

// Turns the script's receiver into the engine device. The result can be null, and each method
// below returns at once in that case, before it reads arguments or takes the lock; a new method
// has to do the same.
MGLVirtualInput *This(CMContext *ctx, CMObject *self) {
  return ResolveEngineThis<MGLVirtualInput>(ctx, self, CMThisForm::kPlain, L"VirtualInput", nullptr);
}

// Adds one member to a template record while the class is being declared. DefineMember hands back
// an object that nobody here needs, so it is released at once. An exception left pending is
// cleared so that one failed definition does not carry over into the next.
void Define(CMContext *ctx, CMObject *object, const wchar_t *name, CMObject *value) {
  ctx->ReleaseObject(object->DefineMember(ctx, name, value));
  if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
}

CMObject *Long(CMContext *ctx, int64_t value) { return ctx->NewInteger(value, 7); }

// A script InputEvent as the engine record; a null event reads as the empty record.
InputEvent ReadEvent(CMContext *ctx, CMObject *script) {
  InputEvent event;
  if (script == nullptr) return event;
  // Preset to zero so that the three values are defined whatever the member reads manage to
  // deliver.
  int64_t type = 0, number = 0, code = 0;
  CMMemberValue(ctx, script, L"typeDevice").ReadInteger(type);
  CMMemberValue(ctx, script, L"numDevice").ReadInteger(number);
  CMMemberValue(ctx, script, L"codeKey").ReadInteger(code);
  // Only the device type is narrowed, to its low 32 bits: 0x100000002 would arrive as 2. The
  // device number and key code are assigned without a cast.
  event.typeDevice = static_cast<int32_t>(type);
  event.numDevice = number;
  event.codeKey = code;
  // Notes whether an exception was already waiting before the text is read. Only one that appears
  // during GetMemberText is dropped afterwards; an earlier one stays pending for the script to
  // see.
  const bool pending = ctx->GetPendingException() != nullptr;
  event.strCommand = CMObject::GetMemberText(script, ctx, L"strCommand", L"", nullptr);
  if (!pending && ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
  return event;
}

// The counterpart of ReadEvent, using the same four member names; a field added to one must be
// added to the other and to the template in InputEventClass. It assigns into an existing object,
// so callers test the script pointer first.
void WriteEvent(CMContext *ctx, CMObject *script, InputEvent &event) {
  AssignMember(ctx, script, L"typeDevice", Long(ctx, event.typeDevice));
  AssignMember(ctx, script, L"numDevice", Long(ctx, event.numDevice));
  AssignMember(ctx, script, L"codeKey", Long(ctx, event.codeKey));
  AssignMember(ctx, script, L"strCommand", NewStringResult(ctx, event.strCommand));
}

// In range when both indices, read as unsigned, name one of the table's words.
bool ButtonInRange(const CMNativeArguments &args, uint32_t &button, uint32_t &stick) {
  // The unsigned cast lets one comparison reject both ends: -1 becomes 0xFFFFFFFF, which is not
  // below the key count. Both outputs are written even when the answer is false, so callers must
  // look at the result before they index with them.
  button = static_cast<uint32_t>(args.GetInteger(0));
  stick = static_cast<uint32_t>(args.GetInteger(1));
  return button < MGLVirtualInput::kJoyKeyCount && stick < MGLVirtualInput::kJoyStickCount;
}

// The engine device is created only once the wrapper is known, so nothing is allocated when the
// receiver does not resolve. Ownership then passes to the wrapper, and this function keeps no
// pointer to it.
CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMNativeObject *wrapper = WrapperConstructorThis(ctx, self, L"VirtualInput");
  if (wrapper != nullptr) AttachOwnedObject(wrapper, static_cast<MovenaGL::MGLObject *>(new MGLVirtualInput()));
  return nullptr;
}

// Gives null both when the argument has no engine object and when that object is not a window
// sprite. Attach and detach treat either case as a request to do nothing and raise no error.
MovenaGL::MGLWindowSprite *WindowArgument(const CMNativeArguments &args) {
  SSystem::SObject *engine = ResolveEngineObject(args.GetObject(0));
  return engine != nullptr ? BSLCast<MovenaGL::MGLWindowSprite>(engine) : nullptr;
}

CMObject *AttachPostListener(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLVirtualInput *input = This(ctx, self);
  if (input == nullptr) return nullptr;
  if (auto *window = WindowArgument(CMNativeArguments(arguments, count))) input->AttachPostListenerToWindow(window);
  return nullptr;
}

CMObject *DetachPostListener(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLVirtualInput *input = This(ctx, self);
  if (input == nullptr) return nullptr;
  if (auto *window = WindowArgument(CMNativeArguments(arguments, count))) input->DetachPostListenerToWindow(window);
  return nullptr;
}

// The engine answers with a status where 0 means success, so the comparison turns it round for the
// script: 0 gives true, any other code gives false.
CMObject *PollJoyStick(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLVirtualInput *input = This(ctx, self);
  return input != nullptr ? ctx->NewBoolean(input->PollJoyStick() == 0) : nullptr;
}

CMObject *GetAnalogJoyPosition(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLVirtualInput *input = This(ctx, self);
  if (input == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  // Sixteen bytes are four floats of four bytes each. The size is checked before the engine is
  // asked, because StoreFloats below writes all four into the script's own buffer; a shorter one
  // raises the exception instead.
  uint8_t *bytes = StructureArgument(args, 0, 16);
  if (bytes == nullptr) return RaiseOnce(ctx, L"Vector4D 引数の有効配列長が不足しています");
  float axes[4] = {0, 0, 0, 0};
  const bool read = input->GetAnalogJoyPosition(axes, static_cast<uint32_t>(args.GetInteger(1)));
  // Stored whether or not the read succeeded. The axes start at zero, so if the engine leaves them
  // alone the script's vector is overwritten with zeros and the boolean alone tells the
  // difference.
  StoreFloats(bytes, axes, 4);
  return ctx->NewBoolean(read);
}

CMObject *IsJoyButtonPushing(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLVirtualInput *input = This(ctx, self);
  if (input == nullptr) return nullptr;
  uint32_t button = 0, stick = 0;
  const bool inRange = ButtonInRange(CMNativeArguments(arguments, count), button, stick);
  // The && stops at a failed range check, so the engine is never asked about a button or stick
  // outside its table; such a query simply reads as not pushed.
  return ctx->NewBoolean(inRange && input->IsJoyButtonPushing(button, stick));
}

CMObject *GetJoyButtonPushed(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLVirtualInput *input = This(ctx, self);
  if (input == nullptr) return nullptr;
  uint32_t button = 0, stick = 0;
  const bool inRange = ButtonInRange(CMNativeArguments(arguments, count), button, stick);
  // An index outside the table gives 0, so the script cannot tell it from a button whose stored
  // value is 0.
  return Long(ctx, inRange ? input->GetJoyButtonPushed(button, stick) : 0);
}

CMObject *ResetJoyButtonPushed(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLVirtualInput *input = This(ctx, self);
  if (input == nullptr) return nullptr;
  uint32_t button = 0, stick = 0;
  // Out-of-range indices are ignored without taking the lock. In range, the lock covers the reset
  // because the window's callbacks work on the same table.
  if (ButtonInRange(CMNativeArguments(arguments, count), button, stick)) {
    InputLock hold(input);
    input->ResetJoyButtonPushed(button, stick);
  }
  return nullptr;
}

// The engine method is a template argument rather than a runtime one, so each instantiation is an
// ordinary function with the native signature and its address can go straight into the declaration
// table. It serves the operations without arguments that clear a whole table or queue.
template <void (MGLVirtualInput::*Operation)()>
CMObject *LockedCall(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  if (MGLVirtualInput *input = This(ctx, self)) {
    InputLock hold(input);
    (input->*Operation)();
  }
  return nullptr;
}

// Runs an engine operation that takes one event. The script object is copied into a local record
// first, and a null argument still reaches the engine, as the empty record.
template <void (MGLVirtualInput::*Operation)(const InputEvent &)>
CMObject *EventCall(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLVirtualInput *input = This(ctx, self);
  if (input == nullptr) return nullptr;
  const InputEvent event = ReadEvent(ctx, CMNativeArguments(arguments, count).GetObject(0));
  (input->*Operation)(event);
  return nullptr;
}

// Like EventCall, but for operations that relate two events. The order matters: argument 0 is the
// event to be matched and argument 1 is what it is turned into, as evIn and evOut in the declared
// signature.
template <void (MGLVirtualInput::*Operation)(const InputEvent &, const InputEvent &)>
CMObject *PairCall(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLVirtualInput *input = This(ctx, self);
  if (input == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  const InputEvent in = ReadEvent(ctx, args.GetObject(0));
  const InputEvent out = ReadEvent(ctx, args.GetObject(1));
  (input->*Operation)(in, out);
  return nullptr;
}

// A null argument takes nothing from the queue.
CMObject *GetInputEvent(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLVirtualInput *input = This(ctx, self);
  if (input == nullptr) return nullptr;
  CMObject *target = CMNativeArguments(arguments, count).GetObject(0);
  if (target == nullptr) return ctx->NewBoolean(false);
  InputEvent event;
  // A non-zero status means no event was delivered. The script's object is written only after
  // success, so on false it keeps its previous contents.
  if (input->GetInputEvent(event) != 0) return ctx->NewBoolean(false);
  WriteEvent(ctx, target, event);
  return ctx->NewBoolean(true);
}

CMObject *SetInputQueueLimit(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLVirtualInput *input = This(ctx, self);
  if (input == nullptr) return nullptr;
  int64_t limit = 0;
  if (!CMNativeArguments(arguments, count).TryGetInteger(0, limit)) return nullptr;
  // Only the low 32 bits count, and they are then sign-extended to the engine's 64-bit type. A
  // limit of 0x100000005 becomes 5, 0x100000000 becomes 0 and is ignored, and -1 becomes the
  // largest unsigned value. A missing or unreadable argument also leaves the limit as it was.
  const auto low = static_cast<int32_t>(limit);
  if (low != 0) input->SetInputQueueLimit(static_cast<uint64_t>(static_cast<int64_t>(low)));
  return nullptr;
}

CMObject *AddCommand(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLVirtualInput *input = This(ctx, self);
  if (input == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  SSystem::SString text;
  // Keeps a missing string apart from an empty one: the first is passed on as a null pointer, the
  // second as a pointer to an empty text. That pointer belongs to the local string, so it is valid
  // only until this function returns.
  const bool hasText = args.GetText(0, text);
  input->AddCommand(hasText ? text.GetWideCharArray() : nullptr, static_cast<int32_t>(args.GetInteger(1)),
                    static_cast<int32_t>(args.GetInteger(2)), static_cast<int32_t>(args.GetInteger(3)),
                    args.GetBoolean(4));
  return nullptr;
}

CMObject *GetCommand(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLVirtualInput *input = This(ctx, self);
  if (input == nullptr) return nullptr;
  CMObject *target = CMNativeArguments(arguments, count).GetObject(0);
  // Tested before the engine is asked, so a null argument cannot take a command out of the queue
  // with nowhere to put it.
  if (target == nullptr) return ctx->NewBoolean(false);
  MGLVirtualInput::Command command;
  if (input->GetCommand(command) != 0) return ctx->NewBoolean(false);
  // From here on the script object is filled with the six members that CommandClass puts in its
  // template; the names must stay equal in both places.
  AssignMember(ctx, target, L"strFullID", NewStringResult(ctx, command.strFullID));
  AssignMember(ctx, target, L"strID", NewStringResult(ctx, command.strID));
  AssignMember(ctx, target, L"nParam", Long(ctx, command.nParam));
  AssignMember(ctx, target, L"nCode", Long(ctx, command.nCode));
  AssignMember(ctx, target, L"nPriority", Long(ctx, command.nPriority));
  AssignMember(ctx, target, L"fOverwritable", ctx->NewBoolean(command.fOverwritable));
  return ctx->NewBoolean(true);
}

// The mapped event copied under the lock, as a new InputEvent; null when there is none.
template <const InputEvent *(MGLVirtualInput::*Lookup)(const InputEvent &)>
CMObject *FindMapped(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLVirtualInput *input = This(ctx, self);
  if (input == nullptr) return nullptr;
  const InputEvent in = ReadEvent(ctx, CMNativeArguments(arguments, count).GetObject(0));
  // Declared outside the locked block so that the copy outlives the lock. The pointer from the
  // lookup refers to the engine's own entry, which another thread may change or remove as soon as
  // the lock is released.
  InputEvent found;
  {
    InputLock hold(input);
    const InputEvent *mapped = (input->*Lookup)(in);
    if (mapped == nullptr) return nullptr;
    found = *mapped;
  }
  // The script object is built after the lock is gone, so allocation and member assignment do not
  // keep the input callbacks waiting.
  CMObject *result = ctx->NewObjectByTypeName(L"VirtualInput.InputEvent");
  if (result != nullptr) WriteEvent(ctx, result, found);
  return result;
}

// Paths open through the file layer's roots, never as a plain file outside them.
template <int32_t (MGLVirtualInput::*Read)(SSystem::SFileInterface *)>
CMObject *LoadFilter(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLVirtualInput *input = This(ctx, self);
  if (input == nullptr) return nullptr;
  SSystem::SString path;
  if (!CMNativeArguments(arguments, count).GetText(0, path)) return ctx->NewBoolean(false);
  // Opened before the lock is taken, so only the parsing holds up other users of the device. The
  // file belongs to this function, which deletes it after the read whatever the status was.
  SSystem::SFileInterface *file = OpenScriptPath(path, 0x12);
  if (file == nullptr) return ctx->NewBoolean(false);
  int32_t code = 1;
  {
    InputLock hold(input);
    code = (input->*Read)(file);
  }
  delete file;
  return ctx->NewBoolean(code == 0);
}

template <int32_t (MGLVirtualInput::*Read)(SSystem::SFileInterface *)>
CMObject *ReadFilter(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLVirtualInput *input = This(ctx, self);
  if (input == nullptr) return nullptr;
  // The stream stays the property of the script object, so unlike in LoadFilter it is not deleted
  // here.
  SSystem::SFileInterface *file = FileOf(CMNativeArguments(arguments, count).GetObject(0));
  if (file == nullptr) return ctx->NewBoolean(false);
  InputLock hold(input);
  return ctx->NewBoolean((input->*Read)(file) == 0);
}

}  // namespace virtual_input_members

void CMVirtualInputClass::InputEventClass::DeclareMembers(CMContext *ctx) {
  using namespace virtual_input_members;
  // Builds the record that serves as the pattern for new InputEvent objects, with zero numbers and
  // an empty command. It is installed only after its four members are defined.
  auto *record = new CMGenericObject(this);
  Define(ctx, record, L"typeDevice", Long(ctx, 0));
  Define(ctx, record, L"numDevice", Long(ctx, 0));
  Define(ctx, record, L"codeKey", Long(ctx, 0));
  Define(ctx, record, L"strCommand", ctx->NewString(L""));
  SetInstanceTemplate(ctx, record);
}

void CMVirtualInputClass::CommandClass::DeclareMembers(CMContext *ctx) {
  using namespace virtual_input_members;
  auto *record = new CMGenericObject(this);
  Define(ctx, record, L"strFullID", ctx->NewString(L""));
  Define(ctx, record, L"strID", ctx->NewString(L""));
  Define(ctx, record, L"nParam", Long(ctx, 0));
  Define(ctx, record, L"nCode", Long(ctx, 0));
  Define(ctx, record, L"nPriority", Long(ctx, 0));
  Define(ctx, record, L"fOverwritable", ctx->NewBoolean(false));
  SetInstanceTemplate(ctx, record);
  CMNativeDeclarer declare(ctx, this);
  // The left column is the constant's name on the class and the right column the command text it
  // holds, so Command.AppExit gives "ID_APP_EXIT".
  static const wchar_t *const kCommands[][2] = {
      {L"AppExit", L"ID_APP_EXIT"},           {L"AppBack", L"ID_APP_BACK"},
      {L"AppSuspend", L"ID_APP_SUSPEND"},     {L"AppResume", L"ID_APP_RESUME"},
      {L"AppDestroy", L"ID_APP_DESTROY"},     {L"WindowActive", L"ID_WINDOW_ACTIVE"},
      {L"WindowInactive", L"ID_WINDOW_INACTIVE"}, {L"WindowSizeChanged", L"ID_WINDOW_SIZE_CHANGED"},
  };
  for (const auto &row : kCommands) declare.Constant(row[0], ctx->NewString(row[1]));
}

void CMVirtualInputClass::DeclareMembers(CMContext *ctx) {
  namespace m = virtual_input_members;
  using MovenaGL::MGLVirtualInput;
  CMNativeDeclarer declare(ctx, this);
  // Both nested types are declared ahead of the methods, whose signatures refer to them by their
  // qualified names.
  declare.NestedClass(new InputEventClass(ctx->GetCachedClass(kCachedClass), L"InputEvent"));
  declare.NestedClass(new CommandClass(ctx->GetCachedClass(kCachedClass), L"Command"));
  MakeNativeTemplate(ctx);
  DeclareIntegerConstants(declare, kVirtualInputConstants);
  constexpr const wchar_t *kEvent = L"VirtualInput.InputEvent evIn";
  constexpr const wchar_t *kPair = L"VirtualInput.InputEvent evIn, VirtualInput.InputEvent evOut";
  // Signature texts shared by several methods. The handlers fetch arguments by position, so the
  // order here must match theirs. The default in the text supplies the stick:
  // isJoyButtonPushing(4) asks for joyButton1 on joyStickId1, since those constants are 4 and 0.
  constexpr const wchar_t *kButton = L"int joyButton, int joyStick = 0";
  declare.Constructor(L"", &m::Construct);
  declare.Method(L"attachPostListenerToWindow", nullptr, L"WindowSprite window", &m::AttachPostListener);
  declare.Method(L"detachPostListenerToWindow", nullptr, L"WindowSprite window", &m::DetachPostListener);
  declare.Method(L"pollJoyStick", L"boolean", L"", &m::PollJoyStick);
  declare.Method(L"getAnalogJoyPosition", L"boolean", L"Vector3D4 vPos, int joyStick = 0", &m::GetAnalogJoyPosition);
  declare.Method(L"isJoyButtonPushing", L"boolean", kButton, &m::IsJoyButtonPushing);
  declare.Method(L"getJoyButtonPushed", L"int", kButton, &m::GetJoyButtonPushed);
  declare.Method(L"resetJoyButtonPushed", nullptr, kButton, &m::ResetJoyButtonPushed);
  declare.Method(L"resetAllJoyButtonPushed", nullptr, L"", &m::LockedCall<&MGLVirtualInput::ResetAllJoyButtonPushed>);
  declare.Method(L"pressInputEvent", nullptr, kEvent, &m::EventCall<&MGLVirtualInput::PressInputEvent>);
  declare.Method(L"releaseInputEvent", nullptr, kEvent, &m::EventCall<&MGLVirtualInput::ReleaseInputEvent>);
  // Declared twice, as it always has been.
  declare.Method(L"getInputEvent", L"boolean", L"VirtualInput.InputEvent ev", &m::GetInputEvent);
  declare.Method(L"getInputEvent", L"boolean", L"VirtualInput.InputEvent ev", &m::GetInputEvent);
  declare.Method(L"setInputQueueLimit", nullptr, L"int nLimit", &m::SetInputQueueLimit);
  declare.Method(L"flushInputQueue", nullptr, L"", &m::LockedCall<&MGLVirtualInput::FlushInputQueue>);
  declare.Method(L"addCommand", nullptr,
                 L"String strCmd, int nParam = 0, int nCode = 0, int nPriority = Sprite.commandNormal, "
                 L"boolean fOverwritable = false",
                 &m::AddCommand);
  declare.Method(L"getCommand", L"boolean", L"VirtualInput.Command cmd", &m::GetCommand);
  declare.Method(L"flushCommandQueue", nullptr, L"", &m::LockedCall<&MGLVirtualInput::FlushCommandQueue>);
  declare.Method(L"addFilter", nullptr, kPair, &m::PairCall<&MGLVirtualInput::AddFilter>);
  declare.Method(L"removeFilter", nullptr, kEvent, &m::EventCall<&MGLVirtualInput::RemoveFilter>);
  declare.Method(L"removeAllFilter", nullptr, L"", &m::LockedCall<&MGLVirtualInput::RemoveAllFilter>);
  // The two lookups, here and for input maps, are marked kNativeConst; they return a fresh copy,
  // so changing the result does not change the table.
  declare.Method(L"getFilterAs", L"VirtualInput.InputEvent", kEvent, &m::FindMapped<&MGLVirtualInput::GetFilterAs>,
                 kNativeConst);
  declare.Method(L"addInputMap", nullptr, kPair, &m::PairCall<&MGLVirtualInput::AddInputMap>);
  declare.Method(L"removeInputMap", nullptr, kEvent, &m::EventCall<&MGLVirtualInput::RemoveInputMap>);
  declare.Method(L"removeAllInputMap", nullptr, L"", &m::LockedCall<&MGLVirtualInput::RemoveAllInputMap>);
  declare.Method(L"getInputMapAs", L"VirtualInput.InputEvent", kEvent,
                 &m::FindMapped<&MGLVirtualInput::GetInputMapAs>, kNativeConst);
  // The load and read forms share one engine parser per filter and differ only in where the file
  // comes from: a path opened for the call, or a stream the script already holds.
  declare.Method(L"loadPrefilter", L"boolean", L"String sFilterFile", &m::LoadFilter<&MGLVirtualInput::ReadPrefilter>);
  declare.Method(L"readPrefilter", L"boolean", L"InputStream isFilter", &m::ReadFilter<&MGLVirtualInput::ReadPrefilter>);
  declare.Method(L"loadPostfilter", L"boolean", L"String sFilterFile",
                 &m::LoadFilter<&MGLVirtualInput::ReadPostfilter>);
  declare.Method(L"readPostfilter", L"boolean", L"InputStream isFilter",
                 &m::ReadFilter<&MGLVirtualInput::ReadPostfilter>);
}

// Accepts an engine object only if the runtime cast finds a virtual input in it; null is refused
// before the cast.
bool CMVirtualInputClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::MGLVirtualInput>(object) != nullptr;
}

}  // namespace Calmeth
