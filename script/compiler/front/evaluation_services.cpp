#include "script/compiler/front/evaluation_services.h"

#include "base/e_wide_string.h"
#include "script/runtime/objects/bvs_object.h"
#include "script/runtime/strings/bvs_string.h"

namespace {

constexpr char kNotAtCompileTime[] = "定数式の評価中には使用できない操作です。";

}  // namespace

EvaluationServices::~EvaluationServices() { ReleaseTemporary(pushed_); }

BVSObject* EvaluationServices::TakePushed() {
  BVSObject* object = pushed_;
  pushed_ = nullptr;
  return object;
}

BVSObject* EvaluationServices::TakeTemporary(int32_t) { return nullptr; }

void EvaluationServices::ReleaseTemporary(BVSObject* object) {
  if (object == nullptr) return;
  object->NotifyReferences(this);
  delete object;
}

void EvaluationServices::PushObject(BVSObject* object) {
  ReleaseTemporary(pushed_);
  pushed_ = object;
}

const char* EvaluationServices::GetStringArgument(EWideString& out, const ObjectList& arguments, uint32_t number,
                                                  const wchar_t* defaultText) {
  if (number >= arguments.count) {
    out = defaultText != nullptr ? defaultText : L"";
    return nullptr;
  }
  BVSObject* value = FollowReferences(arguments.items[number]);
  if (value == nullptr) {
    out = L"";
    return nullptr;
  }
  if (value->GetKind() == BVSKind::kString) {
    out = static_cast<BVSString*>(value)->GetText();
    return nullptr;
  }
  return value->ToString(&out);
}

BVSObject* EvaluationServices::CreateObject(const wchar_t*) { return nullptr; }
const char* EvaluationServices::WriteObject(BSLFileObject*, BVSObject*) { return kNotAtCompileTime; }
const char* EvaluationServices::ReadObject(BSLFileObject*, BVSObject**) { return kNotAtCompileTime; }

const wchar_t* EvaluationServices::FindNamedString(const wchar_t* text) {
  const std::wstring key = text != nullptr ? text : L"";
  for (const std::wstring& kept : namedStrings_) {
    if (kept == key) return kept.c_str();
  }
  namedStrings_.push_back(key);
  return namedStrings_.back().c_str();
}

bool EvaluationServices::ReadNakedStringZ(EWideString&, BVSObject*, uint32_t) { return false; }
bool EvaluationServices::ReadNakedString(EWideString&, BVSObject*, uint32_t, uint32_t) { return false; }
const char* EvaluationServices::CallNativeByName(const wchar_t*, BVSObject*, uint32_t) { return kNotAtCompileTime; }
BVSObject* EvaluationServices::GetStorageRoot(int32_t) { return nullptr; }
BVSMovena2::Object* EvaluationServices::GetHeapEntry(int32_t, uint32_t) { return nullptr; }
int32_t EvaluationServices::ObjectStackIndex(const BVSObject*) { return -1; }
BVSContextServices::StopFields EvaluationServices::GetStopFields() { return {}; }

BVSContextServices* EvaluationServices::CreateThreadContext(ThreadHooks*) { return nullptr; }
BVSExecutionImage* EvaluationServices::GetImage() { return nullptr; }
BVSRuntime::LegacyResult EvaluationServices::InitializeContext(BVSExecutionImage*) {
  return BVSRuntime::LegacyResult::Message(kNotAtCompileTime);
}
void EvaluationServices::ReleaseContext() {}
bool EvaluationServices::FindFunctionEntry(const wchar_t*, uint32_t*) { return false; }
BVSMovena2::Object* EvaluationServices::GetImageObject(uint32_t) { return nullptr; }
const char* EvaluationServices::CallFunction(uint32_t, const ObjectList&) { return kNotAtCompileTime; }
BVSRuntime::LegacyResult EvaluationServices::Execute(int32_t) {
  return BVSRuntime::LegacyResult::Message(kNotAtCompileTime);
}
BVSRuntime::LegacyResult EvaluationServices::ExecuteBaseInstruction() {
  return BVSRuntime::LegacyResult::Message(kNotAtCompileTime);
}
int32_t EvaluationServices::SetBaseExecutionState(int32_t) { return kFinished; }
int32_t EvaluationServices::SetExecutionState(int32_t) { return kFinished; }
int32_t EvaluationServices::GetExecutionState() { return kFinished; }
void EvaluationServices::SetInstructionPosition(uint32_t) {}
BVSStack* EvaluationServices::GetStack() { return nullptr; }
BVSArray* EvaluationServices::GetArgumentArray() { return nullptr; }
BVSObject* EvaluationServices::GetReturnValue() { return nullptr; }
void EvaluationServices::ReleaseReturnValue() {}
BSLSyncObject* EvaluationServices::GetEvent(ContextEvent) { return nullptr; }
void EvaluationServices::ResetWaitEvent() {}
int32_t EvaluationServices::WaitForObject(BSLSyncObject*, int32_t, uint32_t) { return 1; }
const char* EvaluationServices::WriteProcessorState(BSLFileObject*) { return kNotAtCompileTime; }
const char* EvaluationServices::ReadProcessorState(BSLFileObject*) { return kNotAtCompileTime; }
uint64_t EvaluationServices::GetSavedNakedStackHandle() { return 0; }
void EvaluationServices::SetNakedStack(BVSBuffer*) {}
BVSThread** EvaluationServices::ThreadListHead() { return &threads_; }
