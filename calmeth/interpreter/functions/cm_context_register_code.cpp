// Calls of functions compiled into register-machine code: one machine thread per context,
// the script values passed as they are, errors raised at the source place of the fault.
#include <vector>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_function_prototype.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "script/vm/machine/heap_access_scope.h"
#include "script/vm/machine/standard_vm.h"
#include "script/vm/threads/thread_object.h"

namespace Calmeth {

void CMContext::ReleaseRegisterThread() {
  if (registerThread_ == nullptr) return;
  BVSMovena2::ThreadObject *thread = registerThread_;
  registerThread_ = nullptr;
  // Only while its machine is still the attached one: a detached machine may be gone.
  if (registerMachine_ != nullptr && machine_ != nullptr && machine_->GetRegisterMachine() == registerMachine_) {
    registerMachine_->RemoveObject(BVSMovena2::MakeAddress(thread->GetSelector(), 0), nullptr);
  }
  registerMachine_ = nullptr;
}

CMObject *CMContext::RunRegisterCode(CMFunctionPrototype *prototype, CMObject *object, CMObject **arguments,
                                     uint32_t count) {
  BVSMovena2::StandardVM *vm = machine_->GetRegisterMachine();
  if (registerThread_ != nullptr && registerMachine_ != vm) ReleaseRegisterThread();
  if (registerThread_ == nullptr) {
    auto *thread = new BVSMovena2::ThreadObject;
    {
      BVSMovena2::HeapAccessScope access;
      thread->AttachToMachine(vm);
    }
    if (thread->GetSelector() == 0) {
      delete thread;
      thread = nullptr;
    }
    registerThread_ = thread;
    registerMachine_ = vm;
    if (registerThread_ == nullptr) {
      ThrowException(L"スレッドを作成できません", nullptr);
      return nullptr;
    }
  }
  const uint32_t parameters = prototype->GetParameterCount();
  if (count > parameters) {
    ThrowException(L"引数が多すぎます", nullptr);
    return nullptr;
  }
  std::vector<uint64_t> words(parameters);
  std::vector<CMObject *> made;
  for (uint32_t i = 0; i < parameters; ++i) {
    CMObject *value;
    if (i < count) {
      value = arguments[i];
    } else {
      CMObject *fallback = prototype->GetDefaultValue(i);
      CMObject *target = fallback != nullptr ? fallback->Dereference() : nullptr;
      value = fallback != nullptr ? (target != nullptr ? target->CloneDeep(this) : nullptr) : NewPointer(nullptr, nullptr);
      made.push_back(value);
    }
    words[i] = reinterpret_cast<uintptr_t>(value);
  }
  BVSMovena2::ThreadObject *thread = registerThread_;
  thread->registers[BVSMovena2Processor::Register::kTp] = reinterpret_cast<uintptr_t>(object);
  currentGroup_ = static_cast<CMParenthesis *>(const_cast<void *>(prototype->body));
  currentIndex_ = 0;
  const wchar_t *failure =
      thread->CallFunction(static_cast<uint64_t>(prototype->codeAddress), words.data(), parameters);
  CMObject *result = nullptr;
  if (failure != nullptr) {
    // The fault's place: its module and the offset of the instruction before the position.
    const uint64_t at = (static_cast<uint64_t>(thread->codeSelector) << 32) | ((thread->ip - 1) & 0xFFFFFFFFu);
    CMParenthesis *group = nullptr;
    uint64_t index = 0;
    if (machine_->ResolveCodePosition(group, index, at)) {
      currentGroup_ = group;
      currentIndex_ = index;
    }
    ThrowException(failure, nullptr);
  } else {
    result = reinterpret_cast<CMObject *>(static_cast<uintptr_t>(thread->registers[BVSMovena2Processor::Register::kAcc]));
    // A default handed back keeps the reference it was made with; an argument gets one.
    bool own = false;
    for (CMObject *&value : made) {
      if (value == result && result != nullptr) {
        value = nullptr;
        own = true;
      }
    }
    if (!own) CMObject::AddRef(result);
  }
  for (CMObject *value : made) ReleaseObject(value);
  thread->runState.store(1);
  return result;
}

}  // namespace Calmeth
