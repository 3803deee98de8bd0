#include "scene3d/model/s3d_model_buffer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <string>

#include "common/movenagl/render/buffer/s3d_render_vertex_buffer.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "common/movenagl/render/s3d_render_buffer_interface.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DModelBuffer, "MovenaGL::S3DModelBuffer", S3DVertexBuffer)

S3DModelBuffer::S3DModelBuffer() { materialLibrary.TextureLibrary = &textureLibrary; }

uint64_t S3DModelBuffer::NextBindingSerial() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

S3DModelBuffer::~S3DModelBuffer() {
  ReleaseSharedCopies();
  LeaveSources();
  // A root placed inside another model's bone must not stay in that bone's list.
  for (S3DScene::Space *space : {static_cast<S3DScene::Space *>(&skeletonRoot), static_cast<S3DScene::Space *>(&rootTransform)}) {
    if (S3DScene::Space *owner = space->GetOwnerSpace()) owner->DetachChildSpace(space);
  }
  ClearSkeleton();
  rootTransform.UnlinkChildSpaces();
  rootTransform.UnlinkItems();
}

// ---- tables ----

S3DModelBuffer::MorphMesh *S3DModelBuffer::FindMorphMesh(const wchar_t *name) const {
  const S3DModelBuffer *tables = sharedSource != nullptr ? sharedSource : this;
  auto *entry = tables->morphMeshTable.FindEntry(name);
  return entry != nullptr ? entry->object.get() : nullptr;
}

S3DModelBuffer::Division *S3DModelBuffer::FindDivision(const wchar_t *name) const {
  const S3DModelBuffer *tables = sharedSource != nullptr ? sharedSource : this;
  auto *entry = tables->divisionTable.FindEntry(name);
  return entry != nullptr ? entry->object.get() : nullptr;
}

S3DModelData::MarkerInfo *S3DModelBuffer::FindMarker(const wchar_t *name) const {
  const S3DModelBuffer *tables = sharedSource != nullptr ? sharedSource : this;
  auto *entry = tables->markerTable.FindEntry(name);
  return entry != nullptr ? entry->object.get() : nullptr;
}

S3DModelBoneSpace *S3DModelBuffer::FindBone(const wchar_t *name) const {
  auto *entry = boneIndex.FindEntry(name);
  return entry != nullptr ? entry->object : nullptr;
}

uint32_t S3DModelBuffer::RegisterBoneName(const wchar_t *name, S3DModelBoneSpace *bone) {
  return boneIndex.Insert(name, bone);
}

uint32_t S3DModelBuffer::RegisterMeshName(const wchar_t *name, MorphMesh *morph) {
  return morphMeshTable.Insert(name, std::unique_ptr<MorphMesh>(morph));
}

uint32_t S3DModelBuffer::InsertGroup(const wchar_t *name, const GroupRecord &record) {
  return groupTable.Insert(name, record);
}

void S3DModelBuffer::RemoveGroups(uint32_t index, uint32_t count) { groupTable.RemoveRange(index, count); }

void S3DModelBuffer::RemoveBones(uint32_t index, uint32_t count) {
  if (index >= boneIndex.GetCount()) return;
  const uint32_t n = std::min(count, boneIndex.GetCount() - index);
  // A bone registered under two names is deleted once; every link to it goes first, since
  // the space lists hold plain pointers.
  std::set<S3DModelBoneSpace *> bones;
  for (uint32_t i = index; i < index + n; ++i) {
    if (S3DModelBoneSpace *bone = boneIndex.GetAt(i)->object) bones.insert(bone);
  }
  for (uint32_t i = 0; i < boneIndex.GetCount(); ++i) {
    if (i >= index && i < index + n) continue;
    bones.erase(boneIndex.GetAt(i)->object);  // still registered under another name
  }
  for (S3DModelBoneSpace *bone : bones) {
    if (S3DScene::Space *owner = bone->GetOwnerSpace()) owner->DetachChildSpace(bone);
    bone->UnlinkChildSpaces();
    bone->UnlinkItems();
  }
  boneIndex.RemoveRange(index, n);
  for (S3DModelBoneSpace *bone : bones) delete bone;
}

void S3DModelBuffer::ClearSkeleton() {
  skeletonRoot.UnlinkChildSpaces();
  skeletonRoot.UnlinkItems();
  RemoveBones(0, boneIndex.GetCount());
}

// ---- pools ----

namespace {

// Pools past the limit come from damaged files: refused, the pool as it was.
int32_t ResizePool(std::vector<float> &pool, uint64_t count) {
  if (count > S3DModelBuffer::kMaxPoolEntries) return 1;
  pool.resize(static_cast<size_t>(count) * 4, 0.0f);
  return 0;
}

void RaiseMark(uint64_t &mark, uint64_t poolCount, uint64_t start, uint64_t count) {
  if (start >= poolCount || mark < start) return;
  const uint64_t end = start + std::min(count, poolCount - start);
  if (end > mark) mark = end;
}

}  // namespace

int32_t S3DModelBuffer::SetPositionPoolSize(uint64_t count) { return ResizePool(positionPool, count); }
int32_t S3DModelBuffer::SetNormalPoolSize(uint64_t count) { return ResizePool(normalPool, count); }
void S3DModelBuffer::MarkPositionRange(uint64_t start, uint64_t count) {
  RaiseMark(positionMark, positionPool.size() / 4, start, count);
}
void S3DModelBuffer::MarkNormalRange(uint64_t start, uint64_t count) {
  RaiseMark(normalMark, normalPool.size() / 4, start, count);
}

// ---- clearing, sharing and the skeleton copy ----

void S3DModelBuffer::ReleaseSharedCopies() {
  std::vector<S3DModelBuffer *> copies;
  copies.swap(sharedCopies_);
  for (S3DModelBuffer *copy : copies) copy->ForgetSource(this);
}

void S3DModelBuffer::ForgetSource(S3DModelBuffer *source) {
  shareSources_.erase(std::remove(shareSources_.begin(), shareSources_.end(), source), shareSources_.end());
  // Mesh records name the source's materials and the storage may be its render buffer.
  if (sharedSource != nullptr) ClearBuffer();
  if (textureLibrary.GetParentLibrary() == &source->textureLibrary) textureLibrary.SetParentLibrary(nullptr);
  if (materialLibrary.GetParentLibrary() == &source->materialLibrary) materialLibrary.SetParentLibrary(nullptr);
  if (poseLibrary.parent.Get() == &source->poseLibrary) poseLibrary.parent = nullptr;
}

void S3DModelBuffer::LeaveSources() {
  for (S3DModelBuffer *source : shareSources_) {
    auto &list = source->sharedCopies_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (textureLibrary.GetParentLibrary() == &source->textureLibrary) textureLibrary.SetParentLibrary(nullptr);
    if (materialLibrary.GetParentLibrary() == &source->materialLibrary) materialLibrary.SetParentLibrary(nullptr);
    if (poseLibrary.parent.Get() == &source->poseLibrary) poseLibrary.parent = nullptr;
  }
  shareSources_.clear();
}

int32_t S3DModelBuffer::ClearBuffer() {
  int32_t result = 0;
  bindingSerial_ = NextBindingSerial();
  // Copies drawing through this model's storage and materials let go of them first.
  ReleaseSharedCopies();
  if (sharedSource != nullptr) {
    // The copy drew through the source's storage; from now on it draws through its own.
    ReplaceStorage(new S3DRenderVertexBuffer, true);
    sharedSource = nullptr;
  } else {
    result = S3DVertexBuffer::ClearBuffer();
  }
  meshRecords.clear();
  std::vector<float>().swap(positionPool);
  std::vector<float>().swap(normalPool);
  textureLibrary.GetEntries().RemoveRange(0, textureLibrary.GetEntries().GetCount());
  materialLibrary.GetEntries().RemoveRange(0, materialLibrary.GetEntries().GetCount());
  poseLibrary.RemovePoseRange(0, poseLibrary.GetPoseCount());
  RemoveGroups(0, groupTable.GetCount());
  morphMeshTable.Clear();
  physMaterialPalette.Clear();
  ClearSkeleton();
  positionMark = 0;
  normalMark = 0;
  return result;
}

int32_t S3DModelBuffer::ShareFrom(S3DModelBuffer *source) {
  if (source == nullptr || source == this || source->sharedSource == this) return 1;
  ClearBuffer();
  LeaveSources();
  sharedSource = source->sharedSource != nullptr ? source->sharedSource : source;
  for (S3DModelBuffer *linked : {source, sharedSource}) {
    if (std::find(shareSources_.begin(), shareSources_.end(), linked) != shareSources_.end()) continue;
    shareSources_.push_back(linked);
    linked->sharedCopies_.push_back(this);
  }
  S3DVertexBufferInterface *reference = source->NewReferenceVariantBuffer();
  if (reference == nullptr) reference = new S3DRenderVertexBuffer;
  ReplaceStorage(reference, true);
  if (textureLibrary.GetParentLibrary() != &source->textureLibrary) textureLibrary.SetParentLibrary(&source->textureLibrary);
  if (materialLibrary.GetParentLibrary() != &source->materialLibrary) {
    materialLibrary.SetParentLibrary(&source->materialLibrary);
  }
  if (poseLibrary.parent.Get() != &source->poseLibrary) poseLibrary.parent = &source->poseLibrary;

  BoneMap map;
  CopyBoneTree(map, &skeletonRoot, source, &source->skeletonRoot);
  for (uint32_t i = 0; i < boneIndex.GetCount(); ++i) {
    auto *entry = boneIndex.GetAt(i);
    if (entry->object != nullptr) entry->object->boneName = entry->name;
  }
  ResizeMeshRecords(source->meshRecords.size());
  for (size_t i = 0; i < source->meshRecords.size(); ++i) {
    const MeshRecord *from = source->meshRecords[i].get();
    if (from == nullptr) {
      meshRecords[i].reset();
      continue;
    }
    auto copy = std::make_unique<MeshRecord>();
    copy->material = from->material;
    copy->primitiveType = from->primitiveType;
    copy->primitiveCount = from->primitiveCount;
    std::copy(std::begin(from->subListTriangles), std::end(from->subListTriangles), copy->subListTriangles);
    copy->density = from->density;
    copy->vertexCount = from->vertexCount;
    copy->positionIndex = from->positionIndex;
    copy->normalIndex = from->normalIndex;
    copy->morphTargetNames.reserve(from->morphTargetNames.size());
    for (const SSystem::SString &name : from->morphTargetNames) copy->morphTargetNames.emplace_back(name);
    copy->morphTargets = from->morphTargets;
    copy->morphWeights = from->morphWeights;
    for (const MeshRecord::BoneBinding &binding : from->boneBindings) {
      auto mapped = map.find(binding.bone);
      if (mapped == map.end()) continue;
      MeshRecord::BoneBinding moved = binding;
      moved.bone = mapped->second;
      copy->boneBindings.push_back(moved);
    }
    meshRecords[i] = std::move(copy);
  }
  return 0;
}

void S3DModelBuffer::CopyBoneTree(BoneMap &map, S3DScene::Space *destination, const S3DModelBuffer *source,
                                  const S3DScene::Space *sourceSpace) {
  CopyBoneTreeAt(map, destination, source, sourceSpace, 0);
}

void S3DModelBuffer::CopyBoneTreeAt(BoneMap &map, S3DScene::Space *destination, const S3DModelBuffer *source,
                                    const S3DScene::Space *sourceSpace, uint32_t depth) {
  if (destination == nullptr || source == nullptr || sourceSpace == nullptr) return;
  if (depth >= S3DModelBoneSpace::kMaxBoneDepth) return;
  const auto &children = sourceSpace->Children();
  for (uint32_t c = 0; c < children.count; ++c) {
    S3DScene::Space *child = children.items[c];
    auto *from = child != nullptr ? static_cast<S3DModelBoneSpace *>(child->DynamicCast(&S3DModelBoneSpace::kClassRecord))
                                  : nullptr;
    if (from == nullptr) continue;
    SSystem::SString name;
    for (uint32_t i = 0; i < source->boneIndex.GetCount(); ++i) {
      auto *entry = source->boneIndex.GetAt(i);
      if (entry->object == from) {
        name = entry->name;
        break;
      }
    }
    if (name.IsEmpty()) {
      for (uint64_t j = 1;; ++j) {
        SSystem::SString candidate(L"bone");
        candidate += SSystem::SString(static_cast<int64_t>(j), 0, 10);
        auto *taken = boneIndex.FindEntry(candidate.GetWideCharArray());
        if (taken == nullptr || taken->object == nullptr) {
          name = std::move(candidate);
          break;
        }
      }
    }
    auto *bone = new S3DModelBoneSpace;
    bone->SetMatrix(from->SpaceInfo::matrix);
    bone->SetPosition(from->SpaceInfo::position);
    bone->shadingOverride = from->shadingOverride;
    bone->transparency = from->transparency;
    bone->colorMultiplier = from->colorMultiplier;
    bone->changedFlags = 0;
    bone->boneFlags = from->boneFlags;
    std::memcpy(bone->boneOffset, from->boneOffset, sizeof(bone->boneOffset));
    std::memcpy(bone->boneHandle, from->boneHandle, sizeof(bone->boneHandle));
    bone->ik = from->ik;
    bone->physics = from->physics;
    bone->physicsWeight = from->physicsWeight;
    bone->physicsMaterialReference = from->physicsMaterialReference;
    bone->AttachModelBuffer(this);
    RegisterBoneName(name.GetWideCharArray(), bone);
    destination->AddChildSpace(bone);
    if ((bone->boneFlags & S3DModelBoneSpace::bonePhysics) != 0) hasPhysicsBones = 1;
    map[from] = bone;
    CopyBoneTreeAt(map, bone, source, from, depth + 1);
  }
}

int32_t S3DModelBuffer::RenameGroup(const wchar_t *oldName, const wchar_t *newName) {
  if (groupTable.GetCount() == 0 || groupTable.Find(newName) >= 0) return 1;
  const int64_t found = groupTable.Find(oldName);
  if (found < 0) return 1;
  const GroupRecord record = groupTable.GetAt(static_cast<uint32_t>(found))->object;
  RemoveGroups(static_cast<uint32_t>(found), 1);
  InsertGroup(newName, record);
  // Poses name meshes by group: their entries follow the new name.
  for (uint32_t i = 0; i < poseLibrary.GetPoseCount(); ++i) {
    S3DModelPose *pose = poseLibrary.GetEntryAt(i)->pose;
    if (pose == nullptr) continue;
    SSystem::SCriticalSection::ScopedLock lock(&pose->GetLock());
    S3DModelPose::MorphingEntry morph;
    if (pose->morphingTable.Take(oldName, morph)) pose->AddMorphingEntry(newName, morph);
    S3DModelPose::MeshSelectorEntry selector;
    const bool hadSelector = pose->meshSelectorTable.Take(oldName, selector);
    if (hadSelector) pose->AddMeshSelectorEntry(newName, selector);
    // A material selector follows only beside a mesh selector; alone it is dropped.
    S3DModelPose::MaterialSelectorEntry materials;
    if (pose->materialSelectorTable.Take(oldName, materials) && hadSelector) {
      pose->AddMaterialSelectorEntry(newName, materials);
    }
    pose->boundModel = nullptr;
  }
  return 0;
}

void S3DModelBuffer::ResizeMeshRecords(uint64_t count) {
  if (count > kMaxPoolEntries) return;
  meshRecords.resize(static_cast<size_t>(count));
}

// ---- drawing ----

int32_t S3DModelBuffer::RenderBufferTo(S3DRenderBufferInterface *target, uint64_t excludeMask, int64_t firstMesh,
                                       int64_t endMesh, uint64_t instanceCount, const float *instanceMatrices,
                                       const Color3D *instanceColours) {
  if (target == nullptr) return 1;
  if (boneMatricesDirty != 0) UpdateBoneMatrices();
  target->PushTransformation();
  double position[3];
  for (int i = 0; i < 3; ++i) position[i] = rootTransform.SpaceInfo::position[i] + rootTransform.boneOffset[i];
  target->AppendMatrixTransformation(rootTransform.SpaceInfo::matrix, position, nullptr, 0);
  const int32_t result =
      S3DVertexBuffer::RenderBufferTo(target, excludeMask, firstMesh, endMesh, instanceCount, instanceMatrices,
                                      instanceColours);
  target->PopTransformation();
  return result;
}

bool S3DModelBuffer::IsModelIntoView(S3DRenderContextInterface *context, double scale, double margin) {
  if (context == nullptr) return false;
  float centre[3];
  const double radius = GetCircumscribedSphere(centre);
  double at[3];
  for (int i = 0; i < 3; ++i) at[i] = centre[i] + rootTransform.SpaceInfo::position[i] + rootTransform.boneOffset[i];
  return context->IsSphereIntoView(at, radius * (scale + 1.0) + margin);
}

}  // namespace MovenaGL
