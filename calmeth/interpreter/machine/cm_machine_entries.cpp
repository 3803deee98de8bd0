// The machine's ties to its hosts: the register machine it is attached to, and the table of
// named payloads.
#include <algorithm>
#include <cstring>

#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/interpreter/machine/cm_register_machine_link.h"
#include "calmeth/values/member/cm_script_owner.h"

namespace Calmeth {

void CMVirtualMachine::AttachRegisterMachine(BVSMovena2::StandardVM *machine) { link_->Attach(machine); }

BVSMovena2::StandardVM *CMVirtualMachine::GetRegisterMachine() const { return link_->GetMachine(); }

void CMVirtualMachine::AddOwnedModule(BVSMovena2::ExecutableModule *module) { link_->AddOwnedModule(module); }

// The link hands the group back as a plain 64-bit number, which is turned into a pointer again
// here. Both outputs are written only on success, so the caller's values survive a false result.
bool CMVirtualMachine::ResolveCodePosition(CMParenthesis *&group, uint64_t &characterIndex, uint64_t address) {
  uint64_t handle = 0;
  uint64_t index = 0;
  if (!link_->ResolveCodePosition(handle, index, address)) return false;
  group = reinterpret_cast<CMParenthesis *>(static_cast<uintptr_t>(handle));
  characterIndex = index;
  return true;
}

// Keeps entries_ sorted by CompareName, which the binary search here and in FindEntry depends on.
// A null name is the same key as an empty one, and a name already present gets its payload
// overwritten in place.
void CMVirtualMachine::SetEntry(const wchar_t *name, const uint8_t payload[16]) {
  const wchar_t *key = name != nullptr ? name : L"";
  auto place = std::lower_bound(entries_.begin(), entries_.end(), key, [](const EntryRecord &entry, const wchar_t *k) {
    return CMScriptOwner::CompareName(entry.name, k) < 0;
  });
  if (place == entries_.end() || CMScriptOwner::CompareName(place->name, key) != 0) {
    place = entries_.insert(place, EntryRecord{SSystem::SString(key), {}});
  }
  std::memcpy(place->payload, payload, sizeof place->payload);
}

// Returns 0 when the name is found and 1 when it isn't, in which case out is left untouched. A
// null out just tests for the name; otherwise it needs room for a whole payload.
int32_t CMVirtualMachine::FindEntry(void *out, void *, const wchar_t *name) {
  const wchar_t *key = name != nullptr ? name : L"";
  auto place = std::lower_bound(entries_.begin(), entries_.end(), key, [](const EntryRecord &entry, const wchar_t *k) {
    return CMScriptOwner::CompareName(entry.name, k) < 0;
  });
  if (place == entries_.end() || CMScriptOwner::CompareName(place->name, key) != 0) return 1;
  if (out != nullptr) std::memcpy(out, place->payload, sizeof place->payload);
  return 0;
}

}  // namespace Calmeth
