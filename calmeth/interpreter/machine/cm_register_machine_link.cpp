/*
 * Ties a machine to a register machine: it installs itself as the exception handler, registers the
 * natives, keeps the modules it owns until detaching, and turns a code address into a source place
 * by searching the attached machine's modules.
 */
#include "calmeth/interpreter/machine/cm_register_machine_link.h"

#include "calmeth/corelib/machine/cm_register_natives.h"
#include "vm/module/executable_module_maker.h"

namespace Calmeth {

CMRegisterMachineLink::~CMRegisterMachineLink() { Detach(); }

bool CMRegisterMachineLink::HandleException(BVSMovena2::StandardVM *, BVSMovena2::ProcessorContext *,
                                            const wchar_t *) {
  return true;
}

void CMRegisterMachineLink::Attach(BVSMovena2::StandardVM *machine) {
  if (machine_ != nullptr && machine_->GetExceptionHandler() == this) machine_->SetExceptionHandler(nullptr);
  machine_ = machine;
  if (machine_ == nullptr) return;
  machine_->SetExceptionHandler(this);
  // Compiled Calmeth code reaches script values through these.
  RegisterCalmethNatives(*machine_);
}

// Modules leave the machine before they are deleted, so it isn't left holding pointers to freed
// ones. A second call finds nothing to do, which lets the destructor run it again.
void CMRegisterMachineLink::Detach() {
  if (machine_ != nullptr) {
    if (machine_->GetExceptionHandler() == this) machine_->SetExceptionHandler(nullptr);
    for (BVSMovena2::ExecutableModule *module : owned_) machine_->DetachModule(module);
  }
  for (BVSMovena2::ExecutableModule *module : owned_) delete module;
  owned_.clear();
  machine_ = nullptr;
}

void CMRegisterMachineLink::AddOwnedModule(BVSMovena2::ExecutableModule *module) {
  if (module != nullptr) owned_.push_back(module);
}

bool CMRegisterMachineLink::ResolveCodePosition(uint64_t &codeGroup, uint64_t &characterIndex, uint64_t address) {
  if (machine_ == nullptr) return false;
  // For address 0x0000000300000010 the identifier is 3 and the offset 0x10.
  const uint32_t identifier = static_cast<uint32_t>(address >> 32);
  const uint64_t offset = address & 0xFFFFFFFFu;
  const uint32_t count = machine_->GetModuleCount();
  for (uint32_t i = 0; i < count; ++i) {
    BVSMovena2::ExecutableModule *module = nullptr;
    machine_->LockMachine();
    // The count may have dropped since it was read, so the index is tested again under the
    // machine's lock.
    if (i < machine_->GetModuleCount()) module = machine_->GetModule(i);
    machine_->UnlockMachine();
    auto *made = module != nullptr ? BSLCast<BVSMovena2::ExecutableModuleMaker>(module) : nullptr;
    if (made == nullptr || made->GetIdentifier() != identifier) continue;
    BVSMovena2::ExecutableModuleMaker::SourcePosition position;
    // An identifier match without a source position doesn't end the search; a later module may
    // still answer.
    if (!made->FindSourcePosition(offset, position)) continue;
    codeGroup = position.codeGroup;
    characterIndex = position.characterIndex;
    return true;
  }
  return false;
}

}  // namespace Calmeth
