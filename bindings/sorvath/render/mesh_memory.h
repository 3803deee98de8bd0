// What a script's vertex buffer holds beyond script memory (meshes, morph targets, per-vertex
// maps and attributes), counted against the image memory budget: a loop that adds meshes, or
// morph targets to meshes of one vertex, runs into the budget instead of the process's memory.
// The charges stay with the buffer's wrapper until clearBuffer or the buffer's end.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "common/movenagl/image/mgl_image_memory_charge.h"
#include "sorvath/objects/object.h"

namespace Sorvath {

class LMeshMemory : public Object {
 public:
  // What the engine allocates once per mesh (until the buffer is cleared).
  enum Part { kMorphTargets, kWeightMaps, kJointMaps, kExtendAttributes };

  void AddMesh(MovenaGL::MGLImageMemoryCharge charge);
  bool Holds(Part part, int64_t mesh);
  void Set(Part part, int64_t mesh, MovenaGL::MGLImageMemoryCharge charge);

 private:
  std::mutex m_mutex;
  std::vector<MovenaGL::MGLImageMemoryCharge> m_vecMeshes;
  std::map<std::pair<Part, int64_t>, MovenaGL::MGLImageMemoryCharge> m_mapParts;
};

// The charges of the wrapper whose reference is self (made on first use).
std::shared_ptr<LMeshMemory> MeshMemoryOf(const std::shared_ptr<Object> &self);
// Drops them (the buffer was cleared).
void ForgetMeshMemory(const std::shared_ptr<Object> &self);

// Runs allocate, the engine call that allocates part of mesh, with bytes counted for it the
// first time: a refusal of the budget answers 3 (out of memory) without calling the engine,
// and the count stays only when the engine succeeded.
template <class Allocate>
int32_t ChargedOnce(const std::shared_ptr<Object> &self, LMeshMemory::Part part, int64_t mesh, uint64_t bytes,
                    Allocate allocate) {
  std::shared_ptr<LMeshMemory> memory = MeshMemoryOf(self);
  if (!memory || bytes == 0 || memory->Holds(part, mesh)) return allocate();
  MovenaGL::MGLImageMemoryCharge charge;
  if (!charge.Take(bytes)) return 3;
  const int32_t status = allocate();
  if (status == 0) memory->Set(part, mesh, std::move(charge));
  return status;
}

}  // namespace Sorvath
