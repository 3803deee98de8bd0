// The machine's side of the game-script runtime's register machine: the exception handler it
// installs there, the modules it owns, and the map from code addresses to source places.
#pragma once

#include <cstdint>
#include <vector>

#include "vm/machine/standard_vm.h"

namespace BVSMovena2 {
class ExecutableModule;
}

namespace Calmeth {

class CMRegisterMachineLink : public BVSMovena2::ExceptionHandler {
 public:
  CMRegisterMachineLink() = default;
  ~CMRegisterMachineLink() override;
  CMRegisterMachineLink(const CMRegisterMachineLink &) = delete;
  CMRegisterMachineLink &operator=(const CMRegisterMachineLink &) = delete;

  // A Calmeth machine reports its own errors: the register machine skips its report.
  bool HandleException(BVSMovena2::StandardVM *machine, BVSMovena2::ProcessorContext *context,
                       const wchar_t *message) override;

  // Replaces the attached machine; the earlier one loses its handler link.
  void Attach(BVSMovena2::StandardVM *machine);
  // Clears the handler link and takes every owned module out of the machine and deletes it.
  void Detach();
  BVSMovena2::StandardVM *GetMachine() const { return machine_; }
  // Owned from now on; removed and deleted by Detach.
  void AddOwnedModule(BVSMovena2::ExecutableModule *module);

  // The place of a code address: its high 32 bits name a made module, the low ones an offset
  // in it. False (outputs untouched) when no attached module has that identifier.
  bool ResolveCodePosition(uint64_t &codeGroup, uint64_t &characterIndex, uint64_t address);

 private:
  BVSMovena2::StandardVM *machine_ = nullptr;
  std::vector<BVSMovena2::ExecutableModule *> owned_;
};

}  // namespace Calmeth
