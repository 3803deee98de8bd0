#include "bindings/calmeth/render/cm_native_address_table.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "calmeth/interpreter/cm_context.h"
#include "system/object/s_reference.h"
#include "system/thread/system_locks.h"

namespace Calmeth {

namespace native_address_table {

struct Entry {
  const void *machine;
  uint64_t address;
  std::unique_ptr<SSystem::SSyncReference> reference;  // cleared when the object dies
};

std::mutex &TableLock() {
  static std::mutex lock;
  return lock;
}

// Never destroyed: objects that outlive static destruction still unlink their nodes from it.
std::vector<Entry> &Table() {
  static auto *table = new std::vector<Entry>();
  return *table;
}

// The target under the reference lock, which the dying object's clearing takes too.
SSystem::SObject *TargetOf(const SSystem::SSyncReference &reference) {
  if (SSystem::ReferenceLock != nullptr) SSystem::ReferenceLock->Lock();
  SSystem::SObject *target = reference.GetTarget();
  if (SSystem::ReferenceLock != nullptr) SSystem::ReferenceLock->Unlock();
  return target;
}

}  // namespace native_address_table

uint64_t HandOutAddress(CMContext *ctx, SSystem::SObject *object) {
  using namespace native_address_table;
  if (object == nullptr) return 0;
  const auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object));
  const void *machine = ctx->GetMachine();
  std::lock_guard<std::mutex> hold(TableLock());
  std::vector<Entry> &table = Table();
  // Dead entries go first, so the table holds no more than the objects alive.
  table.erase(std::remove_if(table.begin(), table.end(), [](const Entry &e) { return TargetOf(*e.reference) == nullptr; }),
              table.end());
  for (const Entry &entry : table) {
    if (entry.machine == machine && entry.address == address) return address;
  }
  table.push_back({machine, address, std::make_unique<SSystem::SSyncReference>(object)});
  return address;
}

SSystem::SObject *ResolveHandedAddress(CMContext *ctx, uint64_t address) {
  using namespace native_address_table;
  if (address == 0) return nullptr;
  const void *machine = ctx->GetMachine();
  std::lock_guard<std::mutex> hold(TableLock());
  for (const Entry &entry : Table()) {
    if (entry.machine != machine || entry.address != address) continue;
    SSystem::SObject *target = TargetOf(*entry.reference);
    if (target != nullptr && static_cast<uint64_t>(reinterpret_cast<uintptr_t>(target)) == address) return target;
  }
  return nullptr;
}

}  // namespace Calmeth
