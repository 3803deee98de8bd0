/*
 * Binds a context to an execution image, starts and stops it, and runs script functions in it from
 * native code. InitializeContext resets the state, then optionally starts the image and runs its
 * prologues; ReleaseContext undoes this, with the epilogues first on a full release. Both startup
 * lists go through CallFunction and CallNakedFunction, which enter the run loop and may nest.
 * Values travel on the object stack and in the argument array, with number, string and reference
 * temporaries recycled through per-kind pools. Failures come back as const char pointers holding
 * either a message or a small code.
 */
#include "lindrel/runtime/context/bvs_context.h"
#include "system/memory/script_limits.h"

#include <SDL3/SDL_timer.h>

#include "lindrel/runtime/context/context_segment_table.h"
#include "lindrel/runtime/context/context_text.h"
#include "lindrel/runtime/context/image_startup.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/threads/bvs_thread.h"
#include "lindrel/runtime/setup/script_runtime.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSContext, "BVSContext", BVSMovena2Processor::ContextShell)

const char BVSContext::kInvalidOpcode[] = "不正な命令コードです。";
const char BVSContext::kCodeOutOfRange[] = "instruction outside the code image";
const char BVSContext::kVoidObject[] = "void なオブジェクトは生成できません。";
const char BVSContext::kInvalidTypeInfo[] = "不正な型情報です。";
const char BVSContext::kClassCreationFailed[] = " クラスオブジェクトの生成に失敗しました。";
const char BVSContext::kObjectCreationFailed[] = " オブジェクトの生成に失敗しました。";
const char BVSContext::kRealArgument[] = "実数型引数に不正な型のオブジェクトが渡されました。";
const char BVSContext::kStringArgument[] = "文字列型引数に不正な型のオブジェクトが渡されました。";

// The pool owns what it holds. Take gives null once the count reaches zero, which ends the loop.
BVSContext::ETemporaryStack::~ETemporaryStack() {
  while (BVSObject *last = Take()) delete last;
}


// A result may be a small integer stored in the pointer itself, so the range test must come before
// anything reads it as text: a pointer value of 3 becomes the message for code 3. Null is tested
// first because 0 also lies in the code range and means that there is no text.
const char *BVSContext::ResultText(const char *result) {
  if (result == nullptr) return nullptr;
  if (!IsResultCode(result)) return result;
  return BVSRuntime::LegacyCodeMessage(static_cast<int32_t>(reinterpret_cast<intptr_t>(result)));
}

namespace {

// The code addresses of a prologue or epilogue list.
std::vector<uint32_t> StartupAddresses(const ImageNumberList &list) {
  // Callers walk this copy while the listed functions run, so the loop does not depend on the
  // image's list during script execution.
  std::vector<uint32_t> addresses;
  for (uint32_t i = 0; i < list.GetLength(); ++i) addresses.push_back(list.GetAt(i));
  return addresses;
}

BVSContext *LookUpContext(BVSMovena2::ProcessorContext *processor) {
  return BVSContext::FromProcessor(processor);
}

// BVSContextServices is the second base class, so the implicit conversion adjusts the address. A
// null context stays null.
BVSContextServices *LookUpServices(BVSMovena2::ProcessorContext *processor) {
  return LookUpContext(processor);
}

}  // namespace

BVSContext::BVSContext() {
  // The order must match PoolIndex, because PoolIndexOfKind turns a kind into a slot of this
  // array. A swapped pair would hand out objects of the wrong class, which PushNewInteger and
  // PushNewString cast without a check.
  static const int32_t kinds[kPoolCount] = {BVSKind::kReference, BVSKind::kInteger,
                                            BVSKind::kReal,      BVSKind::kString,
                                            BVSKind::kPointer,   BVSKind::kPointerReference};
  for (int i = 0; i < kPoolCount; ++i) pools[i] = new ETemporaryStack(kinds[i]);
  // Passing the standard table also turns on joined steps and the handlers' own step tracing.
  UseLegacyHandlers(LegacyInstructionTable());
  InstallContextServicesLookup(&LookUpServices);
  plainSystemCall = &RunPlainSystemCall;
}

BVSContext::~BVSContext() {
  ReleaseContext(false);
  delete resultObject;
  resultObject = nullptr;
  {
    // GetStopFields copies two of these pointers under the same lock, so it reads either an event
    // that still exists or null.
    std::lock_guard<std::mutex> hold(BSLSyncWaitLock());
    for (BSLSyncObject **object : {&waitEvent, &idleEvent, &stateEvent, &suspendMutex}) {
      delete *object;
      *object = nullptr;
    }
  }
  DetachScriptThreads();
  for (NamedString &entry : namedStrings_) delete entry.string;
  namedStrings_.clear();
  ForgetCodeNames();
  for (auto *&pool : pools) {
    delete pool;
    pool = nullptr;
  }
  arguments.DeleteElements();
  objectStack.Clear();
}

// The static_cast relies on DynamicCast having checked the shell against this class's record.
BVSContext *BVSContext::FromProcessor(BVSMovena2Processor::Context *processor) {
  if (processor == nullptr) return nullptr;
  return static_cast<BVSContext *>(
      BVSMovena2Processor::ShellOf(processor)->DynamicCast(&BVSContext::kClassRecord));
}

// Null when there is no main context or when it is of another class.
BVSContext *BVSContext::PrimaryContext() {
  return dynamic_cast<BVSContext *>(BVSRuntime::MainContext());
}

const char *BVSContext::InitializeContext(BVSExecutionImage *bound, bool runGlobals) {
  image = bound;
  ForgetCodeNames();
  BindCode();
  objectStack.Clear();
  ClearArguments();
  ip = 0;
  // RunStartupLists takes a state other than halt after a call as a reason to stop, so the context
  // has to be halted before the prologues run.
  SetExecutionState(kHalt);
  errorText = "";
  CreateMissingEvents();
  if (!runGlobals) {
    // A tag that is already set means that this context holds a segment entry, so binding again
    // without a start does not take a second one.
    if (stackSegmentTag == 0) TakeSegmentEntry();
    return PrepareNakedStack();
  }
  lastSampleTime = MonotonicMilliseconds();
  if (BVSRuntime::MainContext() == nullptr) BVSRuntime::SetMainContext(this);
  if (image != nullptr) {
    // The start empties the machine's heaps: a naked stack from an earlier binding is made anew.
    ReleaseNakedStack();
    if (const char *failure = ImageStartup::InitializeImage(*image, *this)) return failure;
  }
  // The segment entry and the naked stack come after the image's start and before the prologues,
  // which are the first listed functions to run on them.
  TakeSegmentEntry();
  if (const char *failure = PrepareNakedStack()) return failure;
  return RunPrologues();
}

void BVSContext::ReleaseContext(bool full) {
  objectStack.Clear();
  DropSpareStructure();
  ClearArguments();
  ip = 0;
  SetExecutionState(kHalt);
  errorText = "";
  // The epilogues are script code, so they run while the segment entry, the naked stack and the
  // image's objects still exist. Moving any of the releases below above this line would take that
  // state away from them.
  if (full) RunEpilogues();
  ReleaseSegmentEntry();
  if (nakedStackAddress != 0 && image != nullptr) ReleaseNakedStack();
  if (!full) return;
  if (image != nullptr) ImageStartup::ReleaseImage(*image, *this);
  // The epilogues and the globals' release may keep class objects of this image.
  DropSpareStructure();
  {
    std::lock_guard<std::mutex> hold(BSLSyncWaitLock());
    delete waitEvent;
    waitEvent = nullptr;
  }
  if (BVSRuntime::MainContext() == this) BVSRuntime::SetMainContext(nullptr);
}

// Runs the object list first, then the naked one, and stops at the first failure. Each call should
// leave the context halted again; if it does not, the remaining entries are skipped and null is
// returned, so null does not prove that the whole list ran.
const char *BVSContext::RunStartupLists(bool epilogue) {
  if (image == nullptr) return nullptr;
  const auto objectList =
      epilogue ? BVSExecutionImage::kObjectEpilogue : BVSExecutionImage::kObjectPrologue;
  const auto nakedList =
      epilogue ? BVSExecutionImage::kNakedEpilogue : BVSExecutionImage::kNakedPrologue;
  ObjectList none;
  for (uint32_t address : StartupAddresses(image->GetStartupList(objectList))) {
    const char *failure = CallFunction(address, none);
    if (failure != nullptr) return failure;
    if (GetExecutionState() != kHalt) return nullptr;
  }
  for (uint32_t address : StartupAddresses(image->GetStartupList(nakedList))) {
    const char *failure = CallNakedFunction(address, nullptr, 0);
    if (failure != nullptr) return failure;
    if (GetExecutionState() != kHalt) return nullptr;
  }
  return nullptr;
}

const char *BVSContext::RunPrologues() { return RunStartupLists(false); }
const char *BVSContext::RunEpilogues() { return RunStartupLists(true); }

void BVSContext::TakeSegmentEntry() {
  if (image == nullptr) return;
  const uint32_t entry = ContextSegmentTable::Of(image).Take(&objectStack.Elements());
  // The entry index sits in the top byte, so entry 3 gives 0x0300000000000000 and
  // ReleaseSegmentEntry gets 3 back by shifting right by 56. A tag of 0 stands for no entry.
  stackSegmentTag = uint64_t{entry} << 56;
}

void BVSContext::ReleaseSegmentEntry() {
  if (stackSegmentTag == 0) return;
  if (image != nullptr) {
    ContextSegmentTable::Of(image).Release(static_cast<uint32_t>(stackSegmentTag >> 56),
                                           &objectStack.Elements());
  }
  stackSegmentTag = 0;
}

// References and pointer references are rebuilt as temporaries aimed at the same target, so the
// callee can write through them to the caller's object. Other kinds are duplicated, and the callee
// changes its own copy. Null when no temporary could be made.
BVSObject *BVSContext::CopyArgument(BVSObject *argument) {
  const int32_t kind = argument->GetKind();
  if (kind != BVSKind::kReference && kind != BVSKind::kPointerReference) {
    return argument->Duplicate();
  }
  auto *source = static_cast<BVSReference *>(argument);
  auto *copy = static_cast<BVSReference *>(NewTemporary(kind));
  if (copy == nullptr) return nullptr;
  copy->SetReference(source->GetTarget(), this, source->GetMemberOffset(), source->GetMemberCount(),
                     source->GetFunctionOffset());
  // The reference part alone would lose the position inside the target and the element type, so a
  // pointer reference carries these over as well.
  if (kind == BVSKind::kPointerReference) {
    auto *from = static_cast<BVSPointerReference *>(argument);
    auto *to = static_cast<BVSPointerReference *>(copy);
    to->SetByteOffset(from->GetByteOffset());
    to->SetElementType(from->GetElementType());
    to->SetFlag(from->GetFlag());
  }
  return copy;
}

const char *BVSContext::CallFunction(uint32_t address, const ObjectList &list) {
  // Each nested run takes room on the host thread's stack: a script that recurses through
  // native code (operator hooks, handlers) stops with a stack overflow instead of crashing.
  if (nativeNesting >= SSystem::MaxScriptNativeNesting()) {
    SSystem::NoteScriptLimitReached(SSystem::ScriptLimit::kNativeNesting, SSystem::ScriptLanguage::kLindrel);
    return "スタックオーバーフロー例外が発生しました";
  }
  ++nativeNesting;
  const char *result = CallFunctionNested(address, list);
  --nativeNesting;
  return result;
}

const char *BVSContext::CallFunctionNested(uint32_t address, const ObjectList &list) {
  ip = address;
  codeSelector = kLegacyCodeSegment;
  // The number of blocks before the call serves both as the index just past the caller's innermost
  // block and as the catch floor. With 3 blocks, the mark goes on block 2 and the callee's blocks
  // start at 3.
  const uint32_t frames = objectStack.GetBlockCount();
  // The call's return clears the mark on the block below it. A call made while the code below
  // is itself in a call (leaving one, as a rule) finds the mark set for that call: it is set
  // again afterwards, so the call below still ends at its own frame.
  bool marked = false;
  if (frames != 0) {
    if (BVSStack::EStackBlock *innermost = objectStack.GetBlock(frames - 1)) {
      marked = (innermost->flags & BVSStack::EStackBlock::kFrameBegins) != 0;
      innermost->flags |= BVSStack::EStackBlock::kFrameBegins;
    }
  }
  ClearArguments();
  for (uint32_t i = 0; i < list.count; ++i) {
    // Null entries are skipped, not passed on, so later arguments move up: a list of a, null, b
    // reaches the callee as a, b.
    if (list.items[i] == nullptr) continue;
    BVSObject *copy = CopyArgument(list.items[i]);
    // The array owns a copy once Add succeeds; a negative index means it was not taken, so it is
    // deleted here.
    if (copy != nullptr && arguments.Elements().Add(copy) < 0) delete copy;
  }
  // The old floor is kept in a local because calls nest: when an inner run ends, the outer run
  // must get back its own limit for unwinding.
  const uint32_t floorBefore = catchFloor;
  catchFloor = frames;
  const char *result = ResultOf(Execute(kRun));
  catchFloor = floorBefore;
  // The callee may have unwound past the caller's block, so the count is checked before the block
  // is looked up again. A set mark implies that frames was at least 1, so frames - 1 cannot wrap.
  if (marked && objectStack.GetBlockCount() >= frames) {
    if (BVSStack::EStackBlock *below = objectStack.GetBlock(frames - 1)) {
      below->flags |= BVSStack::EStackBlock::kFrameBegins;
    }
  }
  return result;
}

// A negative count is treated as zero words.
const char *BVSContext::CallNakedFunction(uint32_t address, const uint64_t *words, int32_t count) {
  const uint32_t n = count > 0 ? static_cast<uint32_t>(count) : 0;
  const wchar_t *unhandled =
      ContextShell::CallFunction(uint64_t{kLegacyCodeSegment} << 32 | address, words, n);
  // The text is copied into errorText, so the returned pointer outlives the temporary UTF-8
  // string.
  if (unhandled != nullptr) return SetErrorText(BVSContextText::ToUtf8(unhandled).c_str());
  if (GetExecutionState() == kRun) {
    if (const char *failure = ResultOf(Execute(kRun))) return failure;
  } else {
    // No run follows on this path, so the stack pointer is moved up here past the argument words,
    // at 8 bytes each: 24 for three words.
    registers[BVSMovena2Processor::Register::kSp] += uint64_t{8} * n;
  }
  return nullptr;
}

// The returned pointer refers to errorText's own storage and holds only until that text is next
// changed.
const char *BVSContext::SetErrorText(const char *text) {
  errorText = text != nullptr ? text : "";
  return errorText.GetText();
}

const char *BVSContext::SetErrorText(const EString &text) {
  errorText = text;
  return errorText.GetText();
}

// ---- what script values ask of the context ----

void BVSContext::PushObject(BVSObject *object) {
  // The context takes the object over in either case: a failed push releases it, so the caller
  // must not use or delete it afterwards.
  if (objectStack.Elements().Add(object) < 0) ReleaseTemporary(object);
}

void BVSContext::PushNewInteger(int64_t value) {
  // Only Integers have that kind, and a pooled one may still have a narrow width.
  BVSObject *pooled = GetPool(kIntegerPool).Take();
  if (pooled == nullptr) return BVSContextServices::PushNewInteger(value);
  auto *integer = static_cast<BVSInteger *>(pooled);
  integer->Set(value, BVSInteger::kFull);
  if (objectStack.Elements().Add(integer) < 0) ReleaseTemporary(integer);
}

void BVSContext::PushNewString(const wchar_t *text, uint32_t length) {
  // Only Strings have that kind; a pooled one is empty (its storage parked) but keeps the
  // position it had.
  BVSObject *pooled = GetPool(kStringPool).Take();
  if (pooled == nullptr) return BVSContextServices::PushNewString(text, length);
  auto *string = static_cast<BVSString *>(pooled);
  string->Stream().AssignIntoEmpty(text, length);
  string->Stream().SetPosition(0);
  if (objectStack.Elements().Add(string) < 0) ReleaseTemporary(string);
}

BVSObject *BVSContext::CreateObject(const wchar_t *typeName) {
  // Kind 0 selects creation by type name. With a null constructor pointer, the caller does not
  // learn of a constructor that still has to be called.
  return CreateObject(0, typeName, nullptr);
}

BVSContextServices::StopFields BVSContext::GetStopFields() {
  StopFields fields;
  // The abort flag is handed out by address, so a stop acts on the live flag, while the events are
  // copies of the current pointers and may be null before a run has made them.
  fields.abortFlag = &abortFlag;
  fields.processor = this;
  {
    // The run makes its events lazily, under this lock, on its own thread; a stop comes from
    // another one.
    std::lock_guard<std::mutex> hold(BSLSyncWaitLock());
    fields.waitAbortEvent = waitEvent;
    fields.stateEvent = stateEvent;
  }
  return fields;
}

int32_t BVSContext::ObjectStackIndex(const BVSObject *object) {
  const ObjectList &elements = objectStack.Elements();
  // Searches from the bottom by address, so an object present twice gives its lowest index.
  for (uint32_t i = 0; i < elements.count; ++i) {
    if (elements.items[i] == object) return static_cast<int32_t>(i);
  }
  return -1;
}

// The 64-bit tick count is cut to 32 bits and wraps after about 49.7 days. Unsigned differences
// stay right across the wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
uint32_t BVSContext::MonotonicMilliseconds() { return static_cast<uint32_t>(SDL_GetTicks()); }

// ---- what script threads use ----

BVSContextServices *BVSContext::CreateThreadContext(ThreadHooks *hooks) {
  auto *context = new (std::nothrow) BVSContext();
  // With hooks set, ExecuteInstruction passes each instruction to the script thread before any
  // step runs.
  if (context != nullptr) context->threadHooks_ = hooks;
  return context;
}

BVSRuntime::LegacyResult BVSContext::InitializeContext(BVSExecutionImage *bound) {
  // A script thread's context binds to the image without starting it, so globals are not
  // initialised again and no prologues run.
  return LegacyResultOf(InitializeContext(bound, false));
}

bool BVSContext::FindFunctionEntry(const wchar_t *name, uint32_t *entry) {
  const FunctionEntry *function = image != nullptr ? image->FindFunction(name) : nullptr;
  // On failure the caller's entry value is left untouched.
  if (function == nullptr) return false;
  *entry = function->entry.address;
  return true;
}

BVSMovena2::Object *BVSContext::GetImageObject(uint32_t selector) {
  return image != nullptr ? image->GetObject(selector) : nullptr;
}

void BVSContext::ReleaseReturnValue() {
  BVSObject *value = resultObject;
  // The member is cleared before the release, so the context no longer points to an object that
  // may already be back in a pool for reuse.
  resultObject = nullptr;
  ReleaseTemporary(value);
}

void BVSContext::DetachScriptThreads() { BVSThread::ForgetContext(this); }
