// Calls of functions compiled into register-machine code: one machine thread per context,
// the script values passed as they are, errors raised at the source place of the fault.
#include <cstring>
#include <vector>

#include "calmeth/interpreter/cm_context.h"

#include "calmeth/corelib/machine/cm_value_words.h"
#include "calmeth/interpreter/cm_function_prototype.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "vm/machine/heap_access_scope.h"
#include "vm/machine/standard_vm.h"
#include "vm/threads/thread_object.h"

namespace Calmeth {

namespace {

using BVSMovena2Processor::Register::kXp;
using BVSMovena2Processor::Register::kYp;

// What a call changes in the thread and puts back afterwards, so register code that calls a
// script function that calls register code again finds its own state on return.
constexpr int kFirstSaved = 3;
constexpr int kSavedCount = 13;  // r3 to r15: stack, frame, this and the handler chains
// A chain that points back into itself must not hold the call for ever.
constexpr uint32_t kMaxUnwindEntries = 1u << 20;

struct SavedRegisters {
  uint32_t ip;
  uint32_t codeSelector;
  uint64_t registers[kSavedCount];
};

SavedRegisters SaveRegisters(const BVSMovena2::ThreadObject &thread) {
  SavedRegisters saved{thread.ip, thread.codeSelector, {}};
  std::memcpy(saved.registers, thread.registers + kFirstSaved, sizeof saved.registers);
  return saved;
}

void RestoreRegisters(BVSMovena2::ThreadObject &thread, const SavedRegisters &saved) {
  thread.ip = saved.ip;
  thread.codeSelector = saved.codeSelector;
  std::memcpy(thread.registers + kFirstSaved, saved.registers, sizeof saved.registers);
}

}  // namespace

BVSMovena2::ThreadObject *CMContext::GetRegisterThread() const { return registerThread_; }

void CMContext::UnwindRegisterChain(BVSMovena2::ThreadObject &thread) {
  // Each entry is three words in machine memory: the next entry, a kind, an object. Kind 0
  // is a register-machine object handle, any other a script value the code held.
  uint64_t at = thread.registers[kYp];
  for (uint32_t step = 0; at != 0 && step < kMaxUnwindEntries; ++step) {
    BVSMovena2Processor::SegmentDescriptor segment{};
    if (!BVSMovena2Processor::ContextShell::TranslateLocked(thread, segment, at)) break;
    const uint8_t *bytes = BVSMovena2::SegmentBytes(segment, BVSMovena2::OffsetOf(at), 24);
    if (bytes == nullptr) break;
    uint64_t entry[3];
    std::memcpy(entry, bytes, sizeof entry);
    if (entry[1] == 0) {
      if (thread.vm != nullptr) thread.vm->RemoveObject(entry[2], nullptr);
    } else {
      ReleaseObject(reinterpret_cast<CMObject *>(static_cast<uintptr_t>(entry[2])));
    }
    at = entry[0];
  }
  thread.registers[kYp] = 0;
}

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
    words[i] = GetValueWords().Lend(this, value);
  }
  BVSMovena2::ThreadObject *thread = registerThread_;
  // The natives find this context through the thread; they trust only what it handed out.
  thread->SetClientWord(this);
  GetValueWords().Lend(this, object);
  GetValueWords().AllowPrototype(prototype);
  GetValueWords().AllowGroup(prototype->body);
  const SavedRegisters saved = SaveRegisters(*thread);
  thread->registers[BVSMovena2Processor::Register::kTp] = reinterpret_cast<uintptr_t>(object);
  thread->registers[kXp] = 0;
  thread->registers[kYp] = 0;
  currentGroup_ = static_cast<CMParenthesis *>(const_cast<void *>(prototype->body));
  currentIndex_ = 0;
  const wchar_t *failure =
      thread->CallFunction(static_cast<uint64_t>(prototype->codeAddress), words.data(), parameters);
  CMObject *result = nullptr;
  if (failure != nullptr) {
    UnwindRegisterChain(*thread);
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
  RestoreRegisters(*thread, saved);
  thread->runState.store(1);
  return result;
}

}  // namespace Calmeth
