// Custom shaders a buffer names that their device deletes meanwhile. The buffer watches every
// shader it was given with a reference the shader's death empties; before the buffer hands a
// shader on (a replay, GetCustomShader) it drops the deleted ones, so nothing draws with or
// hands out a freed program. Entries stay until the records that may name them are cleared.
#include <algorithm>
#include <cstdint>

#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "common/movenagl/render/s3d_custom_shader.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

namespace {

bool Names(const std::vector<S3DCustomShader *> &deleted, const S3DCustomShader *shader) {
  return shader != nullptr && std::find(deleted.begin(), deleted.end(), shader) != deleted.end();
}

}  // namespace

const S3DRenderBuffer::ShaderEntry &S3DRenderBuffer::WatchShader(S3DCustomShader *shader) {
  auto at = std::lower_bound(shaderTable_.begin(), shaderTable_.end(), shader,
                             [](const ShaderEntry &e, S3DCustomShader *s) {
                               return reinterpret_cast<uintptr_t>(e.shader) < reinterpret_cast<uintptr_t>(s);
                             });
  if (at != shaderTable_.end() && at->shader == shader) {
    // A live shader at a deleted one's address: watched afresh.
    SSystem::SCriticalSection::ScopedLock references(SSystem::ReferenceLock);
    if (at->watch->GetTarget() == nullptr) at->watch->Attach(shader);
    return *at;
  }
  watchesShaders_.store(true, std::memory_order_relaxed);
  return *shaderTable_.insert(at, ShaderEntry{shader, nextShaderProgram_++,
                                              std::make_unique<SSystem::SSyncReference>(shader)});
}

std::vector<S3DCustomShader *> S3DRenderBuffer::DeletedShaders() {
  std::vector<S3DCustomShader *> deleted;
  SSystem::SCriticalSection::ScopedLock references(SSystem::ReferenceLock);
  for (const ShaderEntry &entry : shaderTable_) {
    if (entry.watch->GetTarget() == nullptr) deleted.push_back(entry.shader);
  }
  return deleted;
}

void S3DRenderBuffer::DropFromRecords(const std::vector<S3DCustomShader *> &deleted) {
  for (Primitive *record : records_) {
    if (record == nullptr) continue;
    if (record->state != nullptr && Names(deleted, record->state->contextSet.pShader)) {
      record->state->contextSet.pShader = nullptr;
    }
    if (record->snapshot != nullptr && Names(deleted, record->snapshot->contextSet.pShader)) {
      record->snapshot->contextSet.pShader = nullptr;
    }
  }
}

void S3DRenderBuffer::ForgetDeletedShadersInRecords() {
  if (!watchesShaders_.load(std::memory_order_relaxed)) return;
  std::vector<S3DCustomShader *> deleted;
  {
    SSystem::SCriticalSection::ScopedLock lock(&lock_);
    deleted = DeletedShaders();
  }
  if (deleted.empty()) return;
  // A progressive replay reads the states without the lock.
  SSystem::SCriticalSection::ScopedLock lock(nullptr);
  LockWithoutReplays();
  lock.section_ = &lock_;
  DropFromRecords(deleted);
}

void S3DRenderBuffer::ForgetDeletedShaders() {
  if (!watchesShaders_.load(std::memory_order_relaxed)) return;
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  const std::vector<S3DCustomShader *> deleted = DeletedShaders();
  if (deleted.empty()) return;
  for (TransformationNode *node = current_; node != nullptr; node = node->next) {
    if (Names(deleted, node->contextSet.pShader)) {
      node->contextSet.pShader = nullptr;
      node->stateRecord = nullptr;
    }
  }
  if (Names(deleted, contextSet_.pShader)) {
    contextSet_.pShader = nullptr;
    RecomputeProgramIndex();
    ClearCurrentStateRecord();
  }
}

S3DCustomShader *S3DRenderBuffer::GetCustomShader() {
  ForgetDeletedShaders();
  return contextSet_.pShader;
}

void S3DRenderBuffer::ForgetDeletedShaderEntries() {
  // The records are gone; the state and stack drop the deleted shaders, then the table does.
  ForgetDeletedShaders();
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  const std::vector<S3DCustomShader *> deleted = DeletedShaders();
  if (deleted.empty()) return;
  std::erase_if(shaderTable_, [&](const ShaderEntry &entry) { return Names(deleted, entry.shader); });
}

}  // namespace MovenaGL
