/*
 * Keeps shader variants keyed by a feature word and limits their number by evicting the least
 * recently used. A counter advanced by Find and Add orders the entries. Nothing is deleted here:
 * pointers leaving through eviction or TakeAll are handed to the caller.
 */
#include "common/movenagl/opengl/shader/default/draw_variant_cache.h"

#include <algorithm>

#include "common/movenagl/opengl/shader/default/mgl_opengl_default_shader.h"

namespace MovenaGL {

MGLOpenGLDefaultShader *MGLDrawVariantCache::Find(uint32_t features) {
  for (Entry &entry : entries_) {
    if (entry.features != features) continue;
    entry.lastUse = ++clock_;
    return entry.shader;
  }
  return nullptr;
}

bool MGLDrawVariantCache::HasFailed(uint32_t features) const {
  return std::find(failed_.begin(), failed_.end(), features) != failed_.end();
}

void MGLDrawVariantCache::MarkFailed(uint32_t features) {
  // Keys are a mode and sixteen feature bits: the list stays bounded.
  if (!HasFailed(features)) failed_.push_back(features);
}

void MGLDrawVariantCache::Add(uint32_t features, MGLOpenGLDefaultShader *shader, const MGLOpenGLShaderProgram *current,
                              std::vector<MGLOpenGLDefaultShader *> *evicted) {
  entries_.push_back({features, shader, std::make_shared<char>(), ++clock_});
  // With capacity 2 and entries last used at 3 and 5, adding one at 6 evicts the entry at 3, or
  // the one at 5 if the first is held or current.
  while (entries_.size() > capacity_) {
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      // Copies are made here only (on the render thread); another thread may only drop one,
      // so a count read above one at worst keeps an entry a little longer.
      if (it->shader == shader || it->hold.use_count() > 1 || it->shader == current) continue;
      if (oldest == entries_.end() || it->lastUse < oldest->lastUse) oldest = it;
    }
    // Every entry is exempt, so the cache stays over capacity until a later Add can shrink it.
    if (oldest == entries_.end()) break;
    evicted->push_back(oldest->shader);
    entries_.erase(oldest);
  }
}

bool MGLDrawVariantCache::Contains(const MGLOpenGLShaderProgram *program) const {
  if (program == nullptr) return false;
  for (const Entry &entry : entries_) {
    if (static_cast<const MGLOpenGLShaderProgram *>(entry.shader) == program) return true;
  }
  return false;
}

// The returned copy raises the use count above one, which keeps Add from evicting the entry until
// the copy is dropped.
MGLDrawVariantCache::Hold MGLDrawVariantCache::HoldOf(const MGLOpenGLShaderProgram *program) const {
  if (program == nullptr) return nullptr;
  for (const Entry &entry : entries_) {
    if (static_cast<const MGLOpenGLShaderProgram *>(entry.shader) == program) return entry.hold;
  }
  return nullptr;
}

std::vector<MGLOpenGLDefaultShader *> MGLDrawVariantCache::TakeAll() {
  std::vector<MGLOpenGLDefaultShader *> all;
  for (const Entry &entry : entries_) all.push_back(entry.shader);
  entries_.clear();
  // Forgetting failures too makes HasFailed return false again for those keys.
  failed_.clear();
  return all;
}

}  // namespace MovenaGL
