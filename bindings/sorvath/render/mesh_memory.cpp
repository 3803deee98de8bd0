/*
 * Keeps the memory charges of a vertex buffer as one LMeshMemory in the buffer's kept-object slot,
 * guarded by its own mutex.
 */
#include "bindings/sorvath/render/mesh_memory.h"

#include "bindings/sorvath/render/kept_objects.h"

namespace Sorvath {

void LMeshMemory::AddMesh(MovenaGL::MGLImageMemoryCharge charge) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_vecMeshes.push_back(std::move(charge));
}

bool LMeshMemory::Holds(Part part, int64_t mesh) {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_mapParts.count({part, mesh}) != 0;
}

void LMeshMemory::Set(Part part, int64_t mesh, MovenaGL::MGLImageMemoryCharge charge) {
  std::lock_guard<std::mutex> hold(m_mutex);
  // A second charge for the same part and mesh replaces the first, where AddMesh only ever
  // appends.
  m_mapParts[{part, mesh}] = std::move(charge);
}

std::shared_ptr<LMeshMemory> MeshMemoryOf(const std::shared_ptr<Object> &self) {
  if (auto kept = std::dynamic_pointer_cast<LMeshMemory>(KeptFor(self, kVertexBufferKeptMeshMemory))) return kept;
  auto made = std::make_shared<LMeshMemory>();
  KeepFor(self, kVertexBufferKeptMeshMemory, made);
  return made;
}

// The next MeshMemoryOf starts empty, so Holds answers false again and ChargedOnce counts mesh 0
// anew.
void ForgetMeshMemory(const std::shared_ptr<Object> &self) { KeepFor(self, kVertexBufferKeptMeshMemory, nullptr); }

}  // namespace Sorvath
