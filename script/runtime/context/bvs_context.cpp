/*
 * Keeps a script context's reusable temporaries in one pool per pooled kind, turns results into
 * text, and holds the execution state and the last composed message. The constructor makes the
 * pools, TakeTemporary picks one through PoolIndexOfKind and hands out its top object, and the
 * destructor deletes the pools with whatever they still hold. Results travel as plain character
 * pointers that may be null, a small code or a real text, so they must be classified before they
 * are read as a string.
 */
#include "script/runtime/context/bvs_context.h"

#include "script/runtime/image/bvs_execution_image.h"
#include "script/runtime/setup/script_runtime.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSContext, "BVSContext", BVSMovena2Processor::ContextShell)

const char BVSContext::kInvalidOpcode[] = "不正な命令コードです。";
const char BVSContext::kCodeOutOfRange[] = "instruction outside the code image";
const char BVSContext::kVoidObject[] = "void なオブジェクトは生成できません。";
const char BVSContext::kInvalidTypeInfo[] = "不正な型情報です。";
const char BVSContext::kClassCreationFailed[] = " クラスオブジェクトの生成に失敗しました。";
const char BVSContext::kObjectCreationFailed[] = " オブジェクトの生成に失敗しました。";
const char BVSContext::kIntegerArgument[] = "整数型引数に不正な型のオブジェクトが渡されました。";
const char BVSContext::kRealArgument[] = "実数型引数に不正な型のオブジェクトが渡されました。";
const char BVSContext::kStringArgument[] = "文字列型引数に不正な型のオブジェクトが渡されました。";

// Each pointer leaves the vector before its object is deleted, so the stack never lists a dead
// object, not even while that object's destructor runs.
BVSContext::ETemporaryStack::~ETemporaryStack() {
  while (!objects_.empty()) {
    BVSObject *last = objects_.back();
    objects_.pop_back();
    delete last;
  }
}

// Ownership passes to the caller with the pointer: the pool forgets the object and will no longer
// delete it.
BVSObject *BVSContext::ETemporaryStack::Take() {
  if (objects_.empty()) return nullptr;
  BVSObject *last = objects_.back();
  objects_.pop_back();
  return last;
}

// The cases must agree with the PoolIndex order and with the kinds table in the constructor.
// Callers have to test for -1 before they index the pools.
int32_t BVSContext::PoolIndexOfKind(int32_t kind) {
  switch (kind) {
    case BVSKind::kReference:
      return kReferencePool;
    case BVSKind::kInteger:
      return kIntegerPool;
    case BVSKind::kReal:
      return kRealPool;
    case BVSKind::kString:
      return kStringPool;
    case BVSKind::kPointer:
      return kPointerPool;
    case BVSKind::kPointerReference:
      return kPointerReferencePool;
    default:
      return -1;
  }
}

const char *BVSContext::ResultText(const char *result) {
  // Null has to be caught first, because its value 0 lies inside the code range and success would
  // otherwise be looked up as code 0.
  if (result == nullptr) return nullptr;
  if (!IsResultCode(result)) return result;
  // The pointer's value is the code itself: ResultCode(-1) comes back here as -1. Such a pointer
  // must never be read as text.
  return BVSRuntime::LegacyCodeMessage(static_cast<int32_t>(reinterpret_cast<intptr_t>(result)));
}

BVSContext::BVSContext() {
  // Same order as PoolIndex, since the position in this table becomes the pool's index: kString
  // stands at 3, which is kStringPool. A new pooled kind needs an entry here, in the enum and in
  // PoolIndexOfKind.
  static const int32_t kinds[kPoolCount] = {BVSKind::kReference, BVSKind::kInteger,
                                            BVSKind::kReal,      BVSKind::kString,
                                            BVSKind::kPointer,   BVSKind::kPointerReference};
  for (int i = 0; i < kPoolCount; ++i) pools[i] = new ETemporaryStack(kinds[i]);
}

BVSContext::~BVSContext() {
  // The loop variable is a reference to the array slot, so the null below is written into pools
  // itself and not into a copy.
  for (auto *&pool : pools) {
    delete pool;
    pool = nullptr;
  }
}

// ---- first cut: filled in next ----
const char *BVSContext::InitializeContext(BVSExecutionImage *bound, bool) {
  image = bound;
  return nullptr;
}
const char *BVSContext::RunPrologues() { return nullptr; }
void BVSContext::ReleaseContext(bool) {}
const char *BVSContext::RunEpilogues() { return nullptr; }
const char *BVSContext::CallFunction(uint32_t, const ObjectList &) { return ResultCode(-1); }
const char *BVSContext::CallNakedFunction(uint32_t, const uint64_t *, int32_t) {
  return ResultCode(-1);
}
const char *BVSContext::Execute(uint32_t) { return ResultCode(-1); }
const char *BVSContext::ExecuteInstruction() { return ResultCode(-1); }
SSystem::SFileInterface *BVSContext::OpenFile(const wchar_t *, uint32_t) { return nullptr; }
// One atomic exchange both stores the new state and yields the old one, so a caller can restore
// exactly what it replaced. With kRun stored, a call with kPause leaves 2 and returns 1.
uint32_t BVSContext::SetExecutionState(uint32_t state) {
  return static_cast<uint32_t>(runState.exchange(static_cast<int32_t>(state)));
}
int32_t BVSContext::WaitForObject(BSLSyncObject *, uint32_t, uint32_t) { return 1; }
int32_t BVSContext::SetWaitEvent() { return 0; }
int32_t BVSContext::ResetWaitEvent() { return 0; }
int32_t BVSContext::Suspend(uint32_t) { return 1; }
int32_t BVSContext::Resume() { return 0; }
BVSObject *BVSContext::CreateObject(uint32_t, const wchar_t *, int32_t *constructor) {
  // The output is optional; the overload that takes just a type name passes null for it.
  if (constructor != nullptr) *constructor = -1;
  return nullptr;
}
BVSObject *BVSContext::CreateSystemObject(const wchar_t *) { return nullptr; }
BVSObject *BVSContext::CreateClassObject(BVSClassInfo *) { return nullptr; }
const char *BVSContext::CreateObjectFromType(BVSObject **out, BVSObject *) {
  *out = nullptr;
  return kInvalidTypeInfo;
}
BVSStructureInterface *BVSContext::CreateStructure(BVSClassInfo *) { return nullptr; }
int32_t BVSContext::InitializeStructure(BVSStructure *, BVSClassInfo *) { return 1; }
BVSStructureInterface *BVSContext::CreateStructureByName(const wchar_t *) { return nullptr; }
BVSStructure *BVSContext::CreateStructureOrEmpty(const wchar_t *) { return nullptr; }
BVSPointer *BVSContext::CreateTemporaryPointer(BVSPointerReference *) { return nullptr; }
BVSObject *BVSContext::NewTemporary(int32_t) { return nullptr; }
void BVSContext::AddNamedString(const wchar_t *, uint32_t, BVSString *) {}
BVSString *BVSContext::FindNamedStringObject(const wchar_t *) { return nullptr; }
void BVSContext::ClearArguments() {}
const char *BVSContext::GetIntegerArgument(int32_t &out, const ObjectList &, uint32_t,
                                           int32_t defaultValue) {
  out = defaultValue;
  return nullptr;
}
const char *BVSContext::GetRealArgument(double &out, const ObjectList &, uint32_t,
                                        double defaultValue) {
  out = defaultValue;
  return nullptr;
}
BVSObject *BVSContext::GetObjectArgument(const ObjectList &, uint32_t, const wchar_t *) {
  return nullptr;
}
// The result points at the text held by errorText, not at the argument, so it belongs to the
// context and a later SetErrorText replaces it.
const char *BVSContext::SetErrorText(const char *text) {
  errorText = text;
  return GetErrorText();
}
const char *BVSContext::SetErrorText(const EString &text) {
  errorText = text;
  return GetErrorText();
}
// Null means either a kind without a pool or a pool that is empty; nothing is created here. The
// index is tested first because -1 would read in front of the array. The caller owns the object it
// gets.
BVSObject *BVSContext::TakeTemporary(int32_t kind) {
  int32_t index = PoolIndexOfKind(kind);
  return index < 0 ? nullptr : pools[index]->Take();
}
// Ends the object's life, so the caller must not use the pointer afterwards; null has no effect.
void BVSContext::ReleaseTemporary(BVSObject *object) { delete object; }
void BVSContext::PushObject(BVSObject *) {}
const char *BVSContext::GetStringArgument(EWideString &, const ObjectList &, uint32_t,
                                          const wchar_t *) {
  return nullptr;
}
// Kind 0 selects creation by type name. The call goes through the virtual overload, so a derived
// context that overrides that one changes this path too.
BVSObject *BVSContext::CreateObject(const wchar_t *typeName) {
  return CreateObject(0, typeName, nullptr);
}
const wchar_t *BVSContext::FindNamedString(const wchar_t *) { return L""; }
BVSObject *BVSContext::GetStorageRoot(int32_t) { return nullptr; }
BVSMovena2::Object *BVSContext::GetHeapEntry(int32_t, uint32_t) { return nullptr; }
int32_t BVSContext::ObjectStackIndex(const BVSObject *) { return -1; }
BVSContextServices::StopFields BVSContext::GetStopFields() {
  StopFields fields;
  // The flag goes out by address, so its holder sees later changes and must not outlive the
  // context. The two events are the pointers as they stand now; if they are replaced, the fields
  // have to be fetched again.
  fields.abortFlag = &abortFlag;
  fields.processor = this;
  fields.waitAbortEvent = waitEvent;
  fields.stateEvent = stateEvent;
  return fields;
}
// Goes from the processor state to the shell around it, then checks the shell's runtime class, so
// a shell that is not a BVSContext gives null instead of a wrongly typed pointer.
BVSContext *BVSContext::FromProcessor(BVSMovena2Processor::Context *processor) {
  return processor == nullptr
             ? nullptr
             : static_cast<BVSContext *>(
                   BVSMovena2Processor::ShellOf(processor)->DynamicCast(&BVSContext::kClassRecord));
}
BVSContext *BVSContext::PrimaryContext() { return nullptr; }
void BVSContext::CreateMissingEvents() {}
void BVSContext::TakeSegmentEntry() {}
void BVSContext::ReleaseSegmentEntry() {}
const char *BVSContext::RaiseScriptException(const char *result) { return result; }
void BVSContext::ParkWhilePaused() {}
