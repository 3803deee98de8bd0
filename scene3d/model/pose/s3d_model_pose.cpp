/*
 * Keeps the tables of a pose in step with its binding caches and records which poses are alive.
 * Constructors enter the object's address in a set shared by the whole process and the destructor
 * takes it out, which is what IsLivePose consults. Changes to a table set boundModel to null, and
 * the next BindToModel then rebuilds the caches.
 */
#include "scene3d/model/pose/s3d_model_pose.h"

#include <mutex>
#include <unordered_set>

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DModelPose, "MovenaGL::S3DModelPose", SSystem::SObject)

namespace {

// Every pose alive. Never destroyed: poses of static storage may end after it would.
struct LivePoses {
  std::mutex lock;
  std::unordered_set<const void *> addresses;
};

LivePoses &Live() {
  static LivePoses *const live = new LivePoses;
  return *live;
}

void Enter(const S3DModelPose *pose) {
  LivePoses &live = Live();
  std::lock_guard<std::mutex> hold(live.lock);
  live.addresses.insert(pose);
}

}  // namespace

// Looks the address up without following it, so any value may be passed. The answer holds only for
// the moment of the call, since another thread may end the pose right after.
bool S3DModelPose::IsLivePose(const void *address) {
  if (address == nullptr) return true;
  LivePoses &live = Live();
  std::lock_guard<std::mutex> hold(live.lock);
  return live.addresses.count(address) != 0;
}

S3DModelPose::S3DModelPose() { Enter(this); }

S3DModelPose::~S3DModelPose() {
  LivePoses &live = Live();
  std::lock_guard<std::mutex> hold(live.lock);
  live.addresses.erase(this);
}

// The source's caches are not taken over: boundModel starts null, so the copy binds itself on its
// first application.
S3DModelPose::S3DModelPose(const S3DModelPose &source) : SSystem::SObject(), metaInfo(source.metaInfo) {
  Enter(this);
  animationTable.CopyFrom(source.animationTable);
  morphingTable.CopyFrom(source.morphingTable);
  meshSelectorTable.CopyFrom(source.meshSelectorTable);
  materialSelectorTable.CopyFrom(source.materialSelectorTable);
}

void S3DModelPose::Assign(const S3DModelPose &source) {
  if (this == &source) return;
  metaInfo = source.metaInfo;
  animationTable.CopyFrom(source.animationTable);
  morphingTable.CopyFrom(source.morphingTable);
  meshSelectorTable.CopyFrom(source.meshSelectorTable);
  materialSelectorTable.CopyFrom(source.materialSelectorTable);
  boundModel = nullptr;
}

void S3DModelPose::Clear() {
  SSystem::SCriticalSection::ScopedLock lock(&poseLock);
  metaInfo = MetaInfo{};
  animationTable.Clear();
  morphingTable.Clear();
  meshSelectorTable.Clear();
  materialSelectorTable.Clear();
  boundModel = nullptr;
}

// The lock covers the search, not the use of the result. Entries are allocated one by one, so the
// pointer survives later insertions but not the entry's removal, Clear or Assign.
S3DModelPose::AnimationEntry *S3DModelPose::FindAnimationEntry(const wchar_t *name) {
  SSystem::SCriticalSection::ScopedLock lock(&poseLock);
  return animationTable.Find(name);
}

S3DModelPose::MorphingEntry *S3DModelPose::FindMorphingEntry(const wchar_t *name) {
  SSystem::SCriticalSection::ScopedLock lock(&poseLock);
  return morphingTable.Find(name);
}

S3DModelPose::MeshSelectorEntry *S3DModelPose::FindMeshSelectorEntry(const wchar_t *name) {
  SSystem::SCriticalSection::ScopedLock lock(&poseLock);
  return meshSelectorTable.Find(name);
}

uint32_t S3DModelPose::AddAnimationEntry(const wchar_t *name, const AnimationEntry &entry) {
  SSystem::SCriticalSection::ScopedLock lock(&poseLock);
  // The caches pair with the table by index, and an insertion shifts all entries behind it: after
  // one at 0, jointTargets[0] would still name the bone of the entry now at 1.
  boundModel = nullptr;
  return animationTable.Insert(name, entry);
}

uint32_t S3DModelPose::AddMorphingEntry(const wchar_t *name, const MorphingEntry &entry) {
  SSystem::SCriticalSection::ScopedLock lock(&poseLock);
  boundModel = nullptr;
  return morphingTable.Insert(name, entry);
}

uint32_t S3DModelPose::AddMeshSelectorEntry(const wchar_t *name, const MeshSelectorEntry &entry) {
  SSystem::SCriticalSection::ScopedLock lock(&poseLock);
  boundModel = nullptr;
  return meshSelectorTable.Insert(name, entry);
}

uint32_t S3DModelPose::AddMaterialSelectorEntry(const wchar_t *name, const MaterialSelectorEntry &entry) {
  SSystem::SCriticalSection::ScopedLock lock(&poseLock);
  boundModel = nullptr;
  return materialSelectorTable.Insert(name, entry);
}

void S3DModelPose::RemoveMeshSelectorEntry(const wchar_t *name) {
  SSystem::SCriticalSection::ScopedLock lock(&poseLock);
  bool found = false;
  const uint32_t at = meshSelectorTable.Search(name, &found);
  // Removes one entry; others of the same name stay.
  if (found) meshSelectorTable.RemoveAt(at);
  boundModel = nullptr;
}

S3DModelPose::MaterialSelectorEntry *S3DModelPose::FindMaterialSelectorEntry(const wchar_t *name) {
  SSystem::SCriticalSection::ScopedLock lock(&poseLock);
  return materialSelectorTable.Find(name);
}

S3DModelPose::MaterialSelectorEntry *S3DModelPose::DetachMaterialSelectorEntry(const wchar_t *name) {
  SSystem::SCriticalSection::ScopedLock lock(&poseLock);
  // Held by a unique_ptr until the end, so the early return for a missing name frees it.
  auto detached = std::make_unique<MaterialSelectorEntry>();
  if (!materialSelectorTable.Take(name, *detached)) return nullptr;
  boundModel = nullptr;
  return detached.release();
}

}  // namespace MovenaGL
